/*
 * Paints an assistant's card by hand, with the avatar as a child widget on top. A change of
 * interaction reaches updateLook, which runs two animations, the lift and the disc, from their
 * present values towards 0 or 1. The geometry is worked out once for the card at rest, and
 * painting moves it up by the lift. While an animation runs the card is drawn afresh in every
 * paint; otherwise a kept picture is shown, so whatever changes texts or colours has to drop that
 * picture.
 */
#include "features/hub/views/agent_card.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/pressable_styles.h"
#include "features/agent_art/agent_avatar.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace {

constexpr qreal kRadius = 20;
constexpr qreal kPadding = 20;
constexpr int kAvatar = 56;
constexpr qreal kAvatarGap = 14;
constexpr qreal kDescriptionGap = 16;  // above and below the description
constexpr qreal kDescriptionLine = 21;
constexpr qreal kFooterLine = 18;
constexpr qreal kFooterGap = 14;  // between the divider and the footer's texts
constexpr qreal kDiscRadius = 84;
constexpr qreal kDiscGrowth = 1.4;
constexpr qreal kPillHeight = 24;
constexpr qreal kPillInset = 14;
constexpr int kPillIcon = 12;
constexpr int kArrow = 16;

// Layout and painting both take the font from here, so the measured widths include the letter
// spacing that is drawn. The capitals themselves come from the callers' toUpper.
QFont smallCaps(int pixelSize) {
    QFont f = Fonts::font(Fonts::inter, pixelSize, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

QFont descriptionFont() { return Fonts::font(Fonts::inter, 14, 400); }

// Lines of `text` broken to `width` (the first one to `firstWidth` when
// given), at most `maxLines`, the last one cut with an ellipsis when text
// remains. A word is broken only where it alone does not fit its line.
QStringList breakLines(const QString& text, const QFont& font, qreal width, int maxLines, qreal firstWidth = -1) {
    QStringList lines;
    if (maxLines < 1 || text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up before maxLines was reached.
        if (!line.isValid()) break;
        const qreal lineWidth = lines.isEmpty() && firstWidth >= 0 ? firstWidth : width;
        line.setLineWidth(lineWidth);
        if (lines.size() == maxLines - 1) {
            // The last permitted line takes all the text from its start, not just what fitted, so
            // that elidedText sees the overflow and adds the ellipsis; a rest that fits comes back
            // whole. simplified turns line breaks in it into blanks.
            const QString rest = text.mid(line.textStart()).simplified();
            QFontMetricsF fm(font);
            lines << fm.elidedText(rest, Qt::ElideRight, lineWidth);
            break;
        }
        // Trimming removes the blank left at the point of the break.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Whether the first word of `text` fits in `width` whole.
bool firstWordFits(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);  // a long word runs past the width instead of breaking
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    // With word wrap the first line holds at least one whole word, so its natural width exceeds
    // the limit just when that word is too long.
    const bool fits = line.naturalTextWidth() <= width;
    layout.endLayout();
    return fits;
}

void drawLines(QPainter& p, const QStringList& lines, const QFont& font, const QColor& color, QPointF topLeft,
               qreal lineHeight, qreal width) {
    p.setFont(font);
    p.setPen(color);
    for (const QString& line : lines) {
        // The slot has a fixed height and the text is centred in it, so the spacing follows
        // lineHeight and not the font's own height.
        p.drawText(QRectF(topLeft.x(), topLeft.y(), width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        topLeft.ry() += lineHeight;
    }
}

// A soft shadow under a rounded box: rings of falling alpha around it.
void paintShadow(QPainter& p, const QRectF& box, const QColor& color, qreal blur, qreal offsetY) {
    p.setPen(Qt::NoPen);
    constexpr int steps = 6;
    QColor c = color;
    // The rings lie over one another, so each gets a sixth of the alpha: 0.06 becomes 0.01 a ring,
    // adding up to about 0.06 where all six overlap.
    c.setAlphaF(color.alphaF() / steps);
    p.setBrush(c);
    for (int i = steps; i >= 1; --i) {
        // For a blur of 8 the spreads run from 8 down to 1.33. Half of a spread goes to each side,
        // so the shadow reaches 4 past the box, and the corner radius grows by the same half to
        // stay concentric.
        const qreal spread = blur * i / steps;
        p.drawRoundedRect(box.translated(0, offsetY).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                          kRadius + spread / 2, kRadius + spread / 2);
    }
}

// The shadow of the box at rest or lit, drawn once into a picture the size of the card.
QPixmap shadowPicture(QSize size, qreal dpr, const QRectF& box, const QColor& color, qreal blur, qreal offsetY) {
    // The picture is measured in device pixels: a width of 300 at a ratio of 1.5 takes 450.
    QPixmap picture((QSizeF(size) * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, box, color, blur, offsetY);
    return picture;
}

// Every card of one size casts the same shadow at rest in a theme: drawn
// once and shared, so a new card does not draw it again.
QPixmap restingShadow(QSize size, qreal dpr, const QRectF& box, const QColor& color) {
    // The key names what the picture depends on. The box is left out because it follows from the
    // size through boxMargins, and the colour with its alpha tells the themes apart.
    const QString key = QStringLiteral("agent-card-resting-shadow:%1x%2@%3:%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(color.rgba(), 8, 16);
    QPixmap picture;
    // The cache may discard pictures when it is full, so a miss simply draws the shadow again.
    if (!QPixmapCache::find(key, &picture)) {
        picture = shadowPicture(size, dpr, box, color, 8, 2);
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

}  // namespace

AgentCard::AgentCard(DornellAgent agent, bool hasAccess, AgentPhotoCache* photos, QWidget* parent)
    : PressableWidget(parent), m_agent(std::move(agent)), m_hasAccess(hasAccess),
      m_avatar(new AgentAvatar(m_agent, kAvatar, false, photos, this)), m_lift(new QVariantAnimation(this)),
      m_disc(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    enableRipple();
    setAccessibleName(m_agent.name);
    setAccessibleDescription(m_agent.description);
    m_lift->setEasingCurve(Motion::standard());
    m_lift->setStartValue(0.0);
    m_lift->setEndValue(1.0);
    // The lift goes through liftMoved because the avatar is a separate widget and has to travel
    // with the box; the disc is painted by the card and needs just a repaint.
    connect(m_lift, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_liftValue = v.toDouble();
        liftMoved();
    });
    m_disc->setStartValue(0.0);
    m_disc->setEndValue(1.0);
    connect(m_disc, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_discValue = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_hasAccess) return;
        // The resting box is reported, in global coordinates, so the rectangle is the same
        // whatever the lift was at the moment of the click.
        const QRect box = restingBox().toAlignedRect();
        Q_EMIT tapped(QRect(mapToGlobal(box.topLeft()), box.size()));
    });
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        dropCache();
        update();
    });
    // The flag is already stored; this call adds the cursor and the look that go with it.
    setHasAccess(hasAccess);
}

void AgentCard::setHasAccess(bool hasAccess) {
    m_hasAccess = hasAccess;
    m_layout.reset();  // the pill's text
    setCursor(hasAccess ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    // The kept picture shows the pill and the action text, and both depend on access.
    dropCache();
    updateLook();
    update();
}

QString AgentCard::actionText() const {
    return m_hasAccess ? QStringLiteral("Conversar") : QStringLiteral("Solicitar acesso");
}

// An empty text means no pill: layoutFor then leaves the pill's rectangle null and gives the name
// the full width.
QString AgentCard::pillText() const {
    if (!m_agent.restricted) return {};
    return m_hasAccess ? QStringLiteral("Restrito") : QStringLiteral("Sem acesso");
}

// Room for the shadow inside the widget: at rest it reaches 4 past the sides and, with its offset
// of 2, 6 below the box.
QMargins AgentCard::boxMargins() { return {6, 6, 6, 10}; }

QRectF AgentCard::restingBox() const { return QRectF(rect()).marginsRemoved(boxMargins()); }

QRectF AgentCard::currentBox() const { return restingBox().translated(0, -kLift * m_liftValue); }

int AgentCard::descriptionLines(qreal height) {
    // The gaps above and below come off first: a height of 100 leaves 68, or 3.24 lines, so 3.
    // Below 32 the result is negative and is raised to 0.
    const int n = int(std::floor((height - 2 * kDescriptionGap) / kDescriptionLine));
    return qMax(0, n);
}

// Like the other geometry getters, this gives the place at rest, without the lift.
QRectF AgentCard::descriptionArea() const { return restingLayout().description; }

QFont AgentCard::nameFont() { return Fonts::font(Fonts::fraunces, 20, 500); }

QStringList AgentCard::nameLines() const { return restingLayout().name; }

QRectF AgentCard::nameArea() const {
    const Layout& l = restingLayout();
    return QRectF(l.nameTopLeft, QSizeF(l.areaWidth, l.name.size() * l.nameLine));
}

QRectF AgentCard::pillBox() const { return restingLayout().pill; }

const AgentCard::Layout& AgentCard::restingLayout() const {
    // A new size shows up as a different box and rebuilds the layout by itself. A change of text
    // with the same box does not, so such a change has to reset m_layout.
    if (!m_layout || m_layout->box != restingBox()) m_layout = layoutFor(restingBox());
    return *m_layout;
}

QSize AgentCard::sizeHint() const { return {360, 300}; }

QSize AgentCard::minimumSizeHint() const {
    const QMargins m = boxMargins();
    // The body height counts the box alone, so the margins for the shadow, 16 in all, are added.
    return {200, kMinBodyHeight + m.top() + m.bottom()};
}

// The header is laid out from the top and the footer from the bottom; the description gets what
// lies between. Nothing here depends on the lift or on colours, so one layout serves every frame.
AgentCard::Layout AgentCard::layoutFor(const QRectF& box) const {
    Layout l;
    l.box = box;
    const QString pill = pillText();
    qreal pillReserve = 0;
    if (!pill.isEmpty()) {
        // The text is flanked by 10 on each side, with the icon of 12 and a gap of 4 before it: a
        // text 60 wide makes a pill of 96. paintCard uses the same insets.
        const qreal w = QFontMetricsF(smallCaps(10)).horizontalAdvance(pill.toUpper()) + kPillIcon + 4 + 20;
        l.pill = QRectF(box.right() - kPillInset - w, box.top() + kPillInset, w, kPillHeight);
        // The name stops 14 short of the pill: the 8 here, plus 6 because the pill sits 14 from
        // the edge and the text column 20.
        pillReserve = w + 8;
    }
    l.textTopLeft = QPointF(box.left() + kPadding + kAvatar + kAvatarGap, box.top() + kPadding);
    // In a card 360 wide the box is 348; the column starts 90 in and ends 20 before the edge,
    // which leaves 238.
    l.areaWidth = qMax<qreal>(0, box.right() - kPadding - l.textTopLeft.x());
    l.textWidth = qMax<qreal>(0, l.areaWidth - pillReserve);
    l.nameLine = QFontMetricsF(nameFont()).height();
    l.areaLine = QFontMetricsF(smallCaps(11)).height() + 2;
    // Lines below the pill have the column's whole width. A first word that
    // does not fit beside the pill starts the name below it.
    const QFont name = nameFont();
    l.nameTopLeft = l.textTopLeft;
    // The text starts 20 below the box's top and the pill ends at 38, so the second line is beside
    // the pill only when a line is less than 18 high.
    const bool secondBesidePill = !l.pill.isNull() && l.textTopLeft.y() + l.nameLine < l.pill.bottom();
    if (!l.pill.isNull() && !firstWordFits(m_agent.name, name, l.textWidth)) {
        while (l.nameTopLeft.y() < l.pill.bottom()) l.nameTopLeft.ry() += l.nameLine;
        l.name = breakLines(m_agent.name, name, l.areaWidth, 2);
    } else {
        // The last argument narrows the first line alone; it equals the full width when there is
        // no pill.
        l.name = breakLines(m_agent.name, name, secondBesidePill ? l.textWidth : l.areaWidth, 2, l.textWidth);
    }
    l.areaTopLeft = l.nameTopLeft + QPointF(0, l.name.size() * l.nameLine + 4);
    l.area = breakLines(m_agent.area.toUpper(), smallCaps(11), l.areaWidth, 2);
    const qreal textBottom = l.areaTopLeft.y() + l.area.size() * l.areaLine;
    // The avatar ends 76 below the box's top; a short name keeps that as the header's end, a
    // longer text pushes it down.
    const qreal headerBottom = qMax(box.top() + kPadding + kAvatar, textBottom);
    l.footer = QRectF(box.left() + kPadding, box.bottom() - kPadding - kFooterLine, box.width() - 2 * kPadding,
                      kFooterLine);
    l.dividerY = l.footer.top() - kFooterGap;
    // In a card 300 high the box is 284, the divider lies at 232 and a header ending at 76 leaves
    // 156, enough for 5 lines. A header that reaches the divider leaves 0 and no description.
    l.description = QRectF(box.left() + kPadding, headerBottom, box.width() - 2 * kPadding,
                           qMax<qreal>(0, l.dividerY - headerBottom));
    l.descriptionLines = breakLines(m_agent.description, descriptionFont(), l.description.width(),
                                    descriptionLines(l.description.height()));
    return l;
}

void AgentCard::paintCard(QPainter& p) const {
    const auto ds = DornellDesignSystemX::of(this);
    const ColorScheme& c = ds.colors();
    // A lit card stands on the assistant's light background in either theme,
    // so its texts take the light theme's colours.
    static const Theme light = buildTheme(Brightness::Light);
    const double k = m_liftValue;
    // Laid out at rest once, then moved up with the lift.
    const Layout& l = restingLayout();
    const QRectF box = l.box;
    const QColor accent = m_agent.accent;

    // The two shadows, each drawn once, cross-fade as the card rises (the lit
    // one where the risen box casts it, drawn the first time the card rises).
    const qreal dpr = p.device()->devicePixelRatioF();
    if (m_shadows.resting.isNull() || m_shadows.size != size() || m_shadows.dpr != dpr || m_shadows.dark != c.isDark()) {
        QColor resting = c.shadow;
        resting.setAlphaF(c.isDark() ? 0.30 : 0.06);
        // Replacing the whole record also empties the lit shadow, which is then drawn again when
        // next needed.
        m_shadows = {size(), dpr, c.isDark(), restingShadow(size(), dpr, box, resting), {}};
    }
    if (k < 1) {
        p.setOpacity(1 - k);
        p.drawPixmap(0, 0, m_shadows.resting);
    }
    p.setOpacity(1);
    // When the shadow is painted outside, drawing it here too would darken it twice.
    if (!m_litShadowOutside) paintLitShadow(p, QPoint(0, 0));

    p.save();
    // The shadows were drawn before this shift: the lit one already has the rise in its offset,
    // and the resting one stays on the ground.
    p.translate(0, -kLift * k);

    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(lerpColor(c.surfaceContainerLow, m_agent.bgLight, k));
    p.drawPath(shape);

    // The disc, cut by the card's edge: the card's shape filled with the
    // glow (clear past its radius) within the disc's square, which is far
    // cheaper in every frame of a lift than a clip by the rounded shape.
    p.save();
    // The radius goes from 84 at rest to 117.6 fully lit; halfway it is 100.8.
    const qreal r = kDiscRadius * (1 + (kDiscGrowth - 1) * m_discValue);
    const QPointF discCentre(box.right() - 18, box.top() + 18);
    QRadialGradient glow(discCentre, r);
    glow.setColorAt(0, withAlpha(accent, 0.22));
    glow.setColorAt(0.6, withAlpha(accent, 0.08));
    glow.setColorAt(1, withAlpha(accent, 0));
    // The square just limits the area to fill. The surrounding save and restore take the clip away
    // again, so the border and texts are not cut.
    p.setClipRect(QRectF(discCentre - QPointF(r, r), QSizeF(2 * r, 2 * r)), Qt::IntersectClip);
    p.fillPath(shape, glow);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(lerpColor(c.outlineVariant, accent, k), 1));
    // A pen 1 wide straddles its path, so half a unit inwards keeps the whole border within the
    // box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);

    const QColor ink = lerpColor(c.onSurface, light.colors.onSurface, k);
    const QColor quiet = lerpColor(c.onSurfaceVariant, light.colors.onSurfaceVariant, k);
    // Every line of the name was broken to fit its own width.
    drawLines(p, l.name, nameFont(), lerpColor(c.onSurface, m_agent.accentDeep, k), l.nameTopLeft, l.nameLine,
              l.areaWidth);
    drawLines(p, l.area, smallCaps(11), accent, l.areaTopLeft, l.areaLine, l.areaWidth);

    drawLines(p, l.descriptionLines, descriptionFont(), quiet, l.description.topLeft() + QPointF(0, kDescriptionGap), kDescriptionLine,
              l.description.width());

    p.setPen(QPen(lerpColor(c.outlineVariant, withAlpha(accent, 0.35), k), 1));
    p.drawLine(QPointF(box.left() + kPadding, l.dividerY + 0.5), QPointF(box.right() - kPadding, l.dividerY + 0.5));

    // Footer: category at the left, action at the right; when both do not
    // fit, a third of the room for the category and two thirds for the action.
    const QFont footFont = smallCaps(11);
    const QFontMetricsF fm(footFont);
    const QString category = m_agent.category.toUpper();
    const QString action = actionText();
    const QFont actionFont = Fonts::font(Fonts::inter, 13, 600);
    const QFontMetricsF am(actionFont);
    const qreal room = l.footer.width();
    const qreal categoryWant = fm.horizontalAdvance(category);
    const qreal actionWant = am.horizontalAdvance(action) + 4 + kArrow;
    qreal categoryWidth = categoryWant, actionWidth = actionWant;
    // With a room of 308, a category of 200 and an action of 120 need 332 with the gap of 12: the
    // category is cut to 102.67 and the action keeps its 120.
    if (categoryWant + actionWant + 12 > room) {
        categoryWidth = qMin(categoryWant, room / 3);
        actionWidth = qMin(actionWant, room - categoryWidth - 12);
        // This limit counts when the category is short: at 60 it would leave 236 of 308, but the
        // action gets at most 205.33.
        actionWidth = qMin(actionWidth, room * 2 / 3);
    }
    p.setFont(footFont);
    p.setPen(quiet);
    p.drawText(QRectF(l.footer.left(), l.footer.top(), categoryWidth, l.footer.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(category, Qt::ElideRight, categoryWidth));
    const QColor actionColor = lerpColor(m_hasAccess ? ink : quiet, accent, k);
    // The arrow and its gap of 4 keep their 20, so a narrow footer shortens the text and not the
    // arrow.
    const qreal actionTextWidth = qMax<qreal>(0, actionWidth - 4 - kArrow);
    const qreal actionLeft = l.footer.right() - actionWidth;
    p.setFont(actionFont);
    p.setPen(actionColor);
    p.drawText(QRectF(actionLeft, l.footer.top(), actionTextWidth, l.footer.height()),
               Qt::AlignLeft | Qt::AlignVCenter, am.elidedText(action, Qt::ElideRight, actionTextWidth));
    p.drawPixmap(QPointF(l.footer.right() - kArrow, l.footer.center().y() - kArrow / 2.0),
                 DornellIcons::pixmap(DornellIcons::Glyph::ArrowForward, kArrow, actionColor, p.device()->devicePixelRatioF()));

    if (!l.pill.isNull()) {
        // The accent reads better than its deep shade on the dark theme's surface.
        const QColor open = c.isDark() ? lerpColor(accent, m_agent.accentDeep, k) : m_agent.accentDeep;
        const QColor pillInk = m_hasAccess ? open : quiet;
        p.setPen(Qt::NoPen);
        p.setBrush(m_hasAccess ? withAlpha(accent, 0.14) : withAlpha(quiet, 0.12));
        p.drawRoundedRect(l.pill, kPillHeight / 2, kPillHeight / 2);
        p.drawPixmap(QPointF(l.pill.left() + 10, l.pill.center().y() - kPillIcon / 2.0),
                     DornellIcons::pixmap(DornellIcons::Glyph::Lock, kPillIcon, pillInk,
                                          p.device()->devicePixelRatioF()));
        p.setFont(smallCaps(10));
        p.setPen(pillInk);
        // The left inset of 26 skips the edge, the icon and the gap, as reckoned in layoutFor.
        p.drawText(l.pill.adjusted(10 + kPillIcon + 4, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   pillText().toUpper());
    }
    p.restore();
}

void AgentCard::paintContent(QPainter& painter) {
    // In motion a kept picture would be stale by the next frame. The last step of an animation
    // asks for a repaint, which comes after it has stopped and so fills the picture with the final
    // look.
    const bool moving = m_lift->state() == QAbstractAnimation::Running ||
                        m_disc->state() == QAbstractAnimation::Running;
    if (moving) paintCard(painter);
    else paintCached(painter);
    // A press on a card that opens spreads the accent's ripple.
    if (m_hasAccess) {
        // The ripple goes over the finished card and stays out of the kept picture; its shape
        // follows the lifted box.
        QPainterPath shape;
        shape.addRoundedRect(currentBox(), kRadius, kRadius);
        paintPressFeedback(painter, shape, m_agent.accent, PressFeedbackStyle{});
    }
}

// Size, pixel ratio and lit state are checked here; other changes, such as the theme or access,
// have to call dropCache. Half is enough to tell the states apart because a finished animation
// rests at 0 or 1.
void AgentCard::paintCached(QPainter& painter) {
    const qreal dpr = devicePixelRatioF();
    if (m_cache.isNull() || m_cache.deviceIndependentSize() != QSizeF(size()) || m_cache.devicePixelRatio() != dpr ||
        m_litShown != (m_liftValue > 0.5)) {
        m_cache = QPixmap((QSizeF(size()) * dpr).toSize());
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p);
        m_litShown = m_liftValue > 0.5;
    }
    painter.drawPixmap(0, 0, m_cache);
}

PressableWidget::RingShape AgentCard::focusRingShape() const {
    return {currentBox(), kRadius, FocusRing::color(this), false};
}

void AgentCard::interactionChanged() { updateLook(); }

void AgentCard::updateLook() {
    const bool lit = isLit();
    const double target = lit ? 1.0 : 0.0;
    m_avatar->setAnimate(lit);
    auto run = [target](QVariantAnimation* a, double now, int ms) {
        // A run already heading for this target is left alone, so repeated calls do not restart
        // its time.
        if (a->endValue().toDouble() == target && a->state() == QAbstractAnimation::Running) return;
        a->stop();
        if (now == target) return;
        // Starting from the present value avoids a jump: a lift turned back at 0.4 sinks from 0.4
        // to 0.
        a->setStartValue(now);
        a->setEndValue(target);
        a->setDuration(qMax(1, Motion::scaled(ms)));
        a->start();
    };
    run(m_lift, m_liftValue, kLiftMs);
    run(m_disc, m_discValue, kDiscMs);
    // When motion is scaled to nothing, both values go straight to the target. One liftMoved is
    // enough, as its repaint covers the disc too.
    if (Motion::scaled(kLiftMs) == 0) {
        m_lift->stop();
        m_disc->stop();
        m_liftValue = m_discValue = target;
        liftMoved();
    }
}

void AgentCard::liftMoved() {
    placeAvatar();
    update();
    // The area is in the parent's coordinates and includes the overflow, so whoever paints the
    // shadow can repaint all it covers.
    if (m_litShadowOutside) Q_EMIT litShadowChanged(geometry().marginsAdded(litShadowOverflow()));
}

// Blur 24 around the box, 6 below it (10 below the risen box), with room to spare.
QMargins AgentCard::litShadowOverflow() { return {8, 8, 8, 12}; }

void AgentCard::setLitShadowPaintedOutside(bool outside) {
    if (m_litShadowOutside == outside) return;
    m_litShadowOutside = outside;
    update();
}

const QPixmap& AgentCard::litShadow(qreal dpr) const {
    const QMargins m = litShadowOverflow();
    // Drawn on first use and again after a change of size or pixel ratio, so a card that was never
    // lit holds no such picture.
    if (m_shadows.lit.isNull() || !qFuzzyCompare(m_shadows.lit.devicePixelRatio(), dpr) ||
        m_shadows.lit.deviceIndependentSize() != QSizeF(size().grownBy(m))) {
        // The blur of 24 reaches 12 past the box and the offset is 6, so it extends 18 below and
        // 12 at the sides. Margins and overflow together give 22 and 14, so nothing is cut off.
        // The box is shifted because the picture starts outside the card.
        m_shadows.lit = shadowPicture(size().grownBy(m), dpr, restingBox().translated(m.left(), m.top()),
                                      withAlpha(m_agent.accent, 0.28), 24, 10 - kLift);
    }
    return m_shadows.lit;
}

// The point is where the card's top left corner falls in the painter's coordinates; the picture
// starts 8 further left and up.
void AgentCard::paintLitShadow(QPainter& painter, QPoint at) const {
    if (m_liftValue <= 0) return;
    const qreal opacity = painter.opacity();
    // The lift multiplies the opacity the caller had set, which is put back afterwards.
    painter.setOpacity(opacity * m_liftValue);
    painter.drawPixmap(at - QPoint(litShadowOverflow().left(), litShadowOverflow().top()),
                       litShadow(painter.device()->devicePixelRatioF()));
    painter.setOpacity(opacity);
}

void AgentCard::placeAvatar() {
    const QRectF box = currentBox();
    // The same padding as in layoutFor, taken from the lifted box and rounded, since a widget sits
    // on whole coordinates.
    m_avatar->move(QPointF(box.left() + kPadding, box.top() + kPadding).toPoint());
}

void AgentCard::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    // The layout needs no reset here: restingLayout notices the new box.
    dropCache();
    placeAvatar();
}

void AgentCard::changeEvent(QEvent* event) {
    PressableWidget::changeEvent(event);
    // Such a change can alter how the card is drawn while its size stays the same, which
    // paintCached would not notice.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) dropCache();
}
