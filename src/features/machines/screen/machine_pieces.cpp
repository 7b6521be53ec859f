/*
 * Draws the small parts of the machines screen in two ways: as widgets that lay out or paint
 * themselves, and as plain objects that a card paints into a box it hands them. The plain objects
 * expect their fonts and values first, then a width query where the card needs one, then paint.
 * They keep their text in shaped lines, whose measurements and glyph layout stay cached until
 * text, font or room changes. The chip flow computes its positions in one function that serves
 * both its height and its painting. Colours come from the design system, with status colours
 * picked through a role, and button clicks leave the header and the error view as signals.
 */
#include "features/machines/screen/machine_pieces.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/glow_dot.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStaticText>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace machines_screen {

namespace Outline {
// QStringLiteral builds the string data at compile time, so the paint code can ask for an outline
// on each repaint without allocating.
QString monitor() {
    return QStringLiteral(
        "M21 2H3c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h7v2H8v2h8v-2h-2v-2h7c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm0 14H3V4h18v12z");
}
QString computer() {
    return QStringLiteral(
        "M20 18c1.1 0 1.99-.9 1.99-2L22 6c0-1.1-.9-2-2-2H4c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2H0v2h24v-2h-4zM4 6h16v10H4V6z");
}
// Taken from the shared glyph set, so a change to that glyph shows here too.
QString search() { return ChatIcons::svgPath(ChatIcons::Glyph::Search); }
QString refresh() {
    return QStringLiteral(
        "M17.65 6.35C16.2 4.9 14.21 4 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 7.73-6h-2.08c-.82 "
        "2.33-3.04 4-5.65 4-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z");
}
QString window() {
    return QStringLiteral("M19 4H5c-1.11 0-2 .9-2 2v12c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.89-2-2-2zm0 14H5V8h14v10z");
}
QString clock() {
    return QStringLiteral(
        "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 "
        "8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z");
}
QString apps() {
    return QStringLiteral(
        "M4 8h4V4H4v4zm6 12h4v-4h-4v4zm-6 0h4v-4H4v4zm0-6h4v-4H4v4zm6 0h4v-4h-4v4zm6-10v4h4V4h-4zm-6 4h4V4h-4v4zm6 "
        "6h4v-4h-4v4zm0 6h4v-4h-4v4z");
}
// A chevron with its tip up at (12, 8). The applications footer shows it while expanded, and the
// downward one below while collapsed.
QString expandLess() { return QStringLiteral("M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z"); }
QString expandMore() { return QStringLiteral("M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z"); }
QString errorOutline() {
    return QStringLiteral(
        "M11 15h2v2h-2zm0-8h2v6h-2zm.99-5C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 "
        "20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z");
}
}  // namespace Outline

// A null widget is allowed and gives a pixel ratio of 1.
QPixmap outlinePixmap(const QString& path, int size, const QColor& color, const QWidget* widget) {
    return DornellIcons::pathPixmap(path, size, color, widget ? widget->devicePixelRatioF() : 1.0);
}

// Starts from the widget's own font, so family and style carry over and just size and weight are
// replaced. The widget must not be null, unlike in outlinePixmap.
QFont pixelFont(const QWidget* widget, int pixelSize, int weight) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void drawOutline(QPainter& p, const QWidget* w, const QString& path, const QRectF& box, int size, const QColor& color) {
    const QPixmap pix = outlinePixmap(path, size, color, w);
    // Centred by the logical size and not by pix.width(), which counts device pixels and can be
    // larger on a dense screen. A 24 pixel icon in a 44 by 44 box at the origin lands at (10, 10).
    p.drawPixmap(QPointF(box.center().x() - size / 2.0, box.center().y() - size / 2.0), pix);
}

// --- StatChip

StatChip::StatChip(const QString& label, StatusRole role, QWidget* parent)
    : QWidget(parent), m_label(label), m_role(role) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

// The count is stored before the accessible name is set because text() reads it. The size policy
// is fixed to the size hint, so a longer number such as 9 to 10 needs updateGeometry() as well as
// a repaint.
void StatChip::setCount(int count) {
    if (count == m_count) return;
    m_count = count;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString StatChip::text() const { return QString::number(m_count) + u' ' + m_label; }

QSize StatChip::sizeHint() const {
    const QFontMetrics fm(pixelFont(this, 12, QFont::DemiBold));
    // Left pad 10, dot 8, gap 6, the text, right pad 10. The first three add up to the 24 at which
    // paintEvent starts the text, so the two must change together, as must the font.
    return {10 + 8 + 6 + fm.horizontalAdvance(text()) + 10, 26};
}

void StatChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const StatusTone& tone = toneOf(DornellDesignSystemX::of(this).status(), m_role);
    p.setPen(Qt::NoPen);
    p.setBrush(tone.ground);
    // A radius of half the height makes the ends full half circles.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setBrush(tone.strong);
    p.drawEllipse(QRectF(10, height() / 2.0 - 4, 8, 8));
    p.setFont(pixelFont(this, 12, QFont::DemiBold));
    p.setPen(tone.ink);
    p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- ShapedLine

void ShapedLine::setFont(const QFont& font) {
    // Cards may set the same font on every repaint; returning early keeps the shaped text.
    if (font == m_font) return;
    m_font = font;
    m_natural = -1;
    m_lineHeight = -1;
    m_preparedRoom = -1;
}

bool ShapedLine::setText(const QString& text) {
    if (text == m_text) return false;
    m_text = text;
    m_natural = -1;
    m_preparedRoom = -1;
    return true;
}

int ShapedLine::naturalWidth() const {
    // Measured from the whole line shaped for drawing: one shaping serves both.
    if (m_natural < 0) {
        // The width is stored apart from the shaped text because a later draw in a narrower room
        // replaces m_shaped with the cut line, while the natural width stays valid.
        prepare(INT_MAX);
        m_natural = qRound(m_shaped.size().width());
    }
    return m_natural;
}

int ShapedLine::lineHeight() const {
    if (m_lineHeight < 0) m_lineHeight = QFontMetrics(m_font).height();
    return m_lineHeight;
}

// Keeps one shaping at a time, keyed by the room. The -1 that marks it stale can't be mistaken for
// a real room, because draw turns away rooms of 0 or less and naturalWidth passes INT_MAX.
void ShapedLine::prepare(int room) const {
    if (room == m_preparedRoom) return;
    m_preparedRoom = room;
    m_shaped.setTextFormat(Qt::PlainText);
    // Lets Qt keep more layout data per line, spending memory to make repeated drawing cheaper.
    m_shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    m_shaped.setText(room == INT_MAX ? m_text : QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, room));
    // Laid out for an untransformed painter. Under a scaled or rotated one Qt has to lay the text
    // out again when drawing.
    m_shaped.prepare(QTransform(), m_font);
}

// With a natural width of 80, rooms of 100 and 120 both use the whole shaping, while a room of 60
// shapes the cut text. Going back and forth between a fitting and a narrow room shapes anew each
// time. The pen is the caller's to set.
void ShapedLine::draw(QPainter& painter, QPointF topLeft, int room) {
    if (m_text.isEmpty() || room <= 0) return;
    // Any room the whole line fits in shows the same: shaped once for all of them.
    prepare(naturalWidth() <= room ? INT_MAX : room);
    // Has to be the font given to prepare; with another one Qt would discard the prepared layout
    // and redo it.
    painter.setFont(m_font);
    painter.drawStaticText(topLeft, m_shaped);
}

// --- StatBar

bool StatBar::set(const QString& label, const QString& caption, double fraction, double figure) {
    // Lets the card skip a repaint when a refresh brings the same values.
    if (label == m_label && caption == m_caption && fraction == m_fraction && figure == m_figure) return false;
    m_label = label;
    m_caption = caption;
    m_fraction = fraction;
    m_figure = figure;
    m_labelText.setText(label);
    // figureText() reads m_figure, so this must follow the assignment above.
    m_figureText.setText(figureText());
    m_captionText.setText(caption);
    return true;
}

void StatBar::setFonts(const QFont& labelFont, const QFont& captionFont) {
    m_labelText.setFont(labelFont);
    m_figureText.setFont(labelFont);
    m_captionText.setFont(captionFont);
}

double StatBar::clamped(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

// The limits belong to the higher level: exactly 0.7 is already a warning and exactly 0.9 is
// danger.
StatusRole StatBar::roleFor(double fraction) {
    const double f = clamped(fraction);
    if (f < 0.7) return StatusRole::success;
    if (f < 0.9) return StatusRole::warning;
    return StatusRole::danger;
}

QColor StatBar::colorFor(double fraction) {
    return toneOf(DornellDesignSystemX::of(nullptr).status(), roleFor(fraction)).strong;
}

// Rounded to a whole number but not clamped, and independent of the fraction: a figure of 130
// reads 130% beside a bar that stops at full width. A figure that is not finite reads 0%.
QString StatBar::figureText() const {
    const double figure = std::isfinite(m_figure) ? m_figure : 0;
    return QString::number(figure, 'f', 0) + u'%';
}

// Rows from the top of the box: label and figure in 0 to 18, the track in 23 to 29, the caption in
// 33 to 51, which fits the height of 52. Texts are centred in their 18 pixel rows by their line
// height.
void StatBar::paint(QPainter& p, const QRect& box, const QColor& ink, const QColor& muted) {
    const int figureWidth = m_figureText.naturalWidth();
    const qreal labelTop = box.top() + (18 - m_labelText.lineHeight()) / 2.0;
    p.setPen(ink);
    // The figure is measured first and is never shortened for the label; the label takes what is
    // left minus a gap of 6. In a box 120 wide with a figure of 30, the label gets 84 and is cut
    // beyond that.
    m_labelText.draw(p, QPointF(box.left(), labelTop), box.width() - figureWidth - 6);
    const StatusTone tone = toneOf(DornellDesignSystemX::of(nullptr).status(), roleFor(m_fraction));
    p.setPen(tone.ink);
    // QRect::right() is the last pixel inside the box, so 1 is added to reach its edge. The figure
    // shares the label's font, which is why it can share labelTop.
    m_figureText.draw(p, QPointF(box.right() + 1 - figureWidth, labelTop), figureWidth + 1);
    const QRectF track(box.left(), box.top() + 23, box.width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, 0.10));
    p.drawRoundedRect(track, 3, 3);
    // Skipped at 0 so that an empty share draws no fill at all.
    if (fraction() > 0) {
        p.setBrush(tone.strong);
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction(), track.height()), 3, 3);
    }
    p.setPen(muted);
    m_captionText.draw(p, QPointF(box.left(), box.top() + 33 + (18 - m_captionText.lineHeight()) / 2.0),
                       box.width());
}

// --- InfoBox

InfoBox::InfoBox(const QString& caption) { m_caption.setText(caption); }

void InfoBox::setFonts(const QFont& captionFont, const QFont& valueFont) {
    m_caption.setFont(captionFont);
    m_value.setFont(valueFont);
}

bool InfoBox::setValue(const QString& value) { return m_value.setText(value); }

// The value sits 18 to the right of the caption: 14 for the clock and 4 for the gap. The 20 is the
// padding of both sides. A caption of 80 and a value of 50 give max(80, 68) + 20 = 100.
int InfoBox::width() const { return std::max(m_caption.naturalWidth(), 18 + m_value.naturalWidth()) + 20; }

// The widget passed in serves for the theme and the pixel ratio; position and size come from the
// area.
void InfoBox::paint(QPainter& p, const QRect& area, const QWidget* on) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(on);
    // Half a pixel inward puts the 1 pixel border on pixel centres, so it stays crisp and inside
    // the area.
    const QRectF box = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerHigh);
    p.drawRoundedRect(box, 10, 10);
    const int x = area.left(), y = area.top();
    p.setPen(ds.colors().onSurfaceVariant);
    m_caption.draw(p, QPointF(x + 10, y + 6 + (18 - m_caption.lineHeight()) / 2.0), area.width() - 20);
    drawOutline(p, on, Outline::clock(), QRectF(x + 10, y + 28, 14, 18), 14, ds.colors().onSurfaceVariant);
    p.setPen(ds.colors().onSurface);
    // The 38 is the 28 to the left of the value plus 10 of right padding, so a box of exactly
    // width() shows the value uncut.
    m_value.draw(p, QPointF(x + 28, y + 28 + (18 - m_value.lineHeight()) / 2.0), area.width() - 38);
}

// --- StatusPill, the status dot

bool StatusPill::setLook(const QString& text, const StatusTone& tone) {
    // The tone is compared too, since the same word may come with new colours.
    if (text == m_text.text() && tone == m_tone) return false;
    m_text.setText(text);
    m_tone = tone;
    return true;
}

void StatusPill::paint(QPainter& p, const QRect& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(m_tone.ground);
    p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    p.setPen(m_tone.ink);
    // In a box as wide as width() the centring leaves 10 pixels on each side.
    m_text.draw(p,
                QPointF(box.left() + (box.width() - m_text.naturalWidth()) / 2.0,
                        box.top() + (box.height() - m_text.lineHeight()) / 2.0),
                box.width());
}

// The dot is placed at the centre of the box; the box's size has no effect on it.
void paintStatusDot(QPainter& p, const QRectF& box, const QColor& color, bool glow) {
    paintGlowDot(p, box.center(), 5, glow ? 9 : 0, color);
}

// --- AppChip

HighlightedName AppChip::buildHighlighted(const QString& name, const QString& search) {
    // An empty search would be found at position 0 and move the whole name into the last part,
    // where callers expect it in the first.
    if (search.isEmpty()) return {name, {}, {}};
    const qsizetype at = name.toLower().indexOf(search);
    // Lower-casing keeps the length for the names of the machines we see;
    // where it would not, the name shows plain.
    if (at < 0 || name.toLower().size() != name.size()) return {name, {}, {}};
    return {name.left(at), name.mid(at, search.size()), name.mid(at + search.size())};
}

// The chips wrap, so the height depends on the width, and the policy tells the layout to ask for
// it.
AppChipFlow::AppChipFlow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// New chips can change the number of rows, so the layout is told as well as the painter.
void AppChipFlow::setApps(QStringList apps, const QString& search) {
    m_apps = std::move(apps);
    m_search = search;
    updateGeometry();
    update();
}

namespace {
constexpr int kChipHeight = 26;
constexpr int kChipGap = 6;
constexpr int kChipPad = 10;
constexpr int kChipMaxWidth = 360;
}  // namespace

// Fills rows from the left and starts a new one when the next chip would pass the limit. In a
// width of 200, two chips of 100 don't share a row: the second would run from 106 to 206, so it
// goes to x 0, y 32. Names keep their order, which leaves the last chip in the lowest row.
QList<AppChipFlow::Placed> AppChipFlow::place(int width) const {
    QList<Placed> placed;
    placed.reserve(m_apps.size());
    const QFontMetrics plain(pixelFont(this, 12));
    const QFontMetrics bold(pixelFont(this, 12, QFont::Bold));
    qreal x = 0, y = 0;
    // At least 40, so a widget not yet laid out or very narrow still gets chips with a positive
    // width.
    const qreal limit = std::max(40, width);
    for (const QString& name : m_apps) {
        HighlightedName parts = AppChip::buildHighlighted(name, m_search);
        // The match is measured in bold, as it is drawn, so a chip can be wider under a search
        // than without one.
        const qreal textWidth = plain.horizontalAdvance(parts.before) + bold.horizontalAdvance(parts.match) +
                                plain.horizontalAdvance(parts.after);
        // A pixel or two of slack: the parts' rounded widths may fall short of the drawn text.
        const qreal w = std::min<qreal>({textWidth + 2 * kChipPad + 2, kChipMaxWidth, limit});
        if (x > 0 && x + w > limit) {
            x = 0;
            y += kChipHeight + kChipGap;
        }
        placed.append({QRectF(x, y, w, kChipHeight), std::move(parts)});
        x += w + kChipGap;
    }
    return placed;
}

int AppChipFlow::heightForWidth(int width) const {
    // Needed before constLast(), which must not be called on an empty list.
    if (m_apps.isEmpty()) return 0;
    // The last chip is in the lowest row, so its bottom is the total height: 26 for one row, 58
    // for two.
    return int(std::ceil(place(width).constLast().box.bottom()));
}

QSize AppChipFlow::sizeHint() const { return {400, heightForWidth(400)}; }

void AppChipFlow::paintEvent(QPaintEvent* event) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont plainFont = pixelFont(this, 12);
    const QFont boldFont = pixelFont(this, 12, QFont::Bold);
    const QFontMetrics plain(plainFont);
    const QFontMetrics bold(boldFont);
    const QRectF dirty = event->rect();
    // Placed again for the current width on each repaint, so no stored positions can go stale.
    // Chips outside the dirty area are placed but not drawn.
    for (const Placed& chip : place(width())) {
        if (!chip.box.intersects(dirty)) continue;
        p.setPen(QPen(ds.colors().outlineVariant, 1));
        p.setBrush(ds.colors().surfaceContainerHigh);
        p.drawRoundedRect(chip.box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const qreal room = chip.box.width() - 2 * kChipPad;
        qreal x = chip.box.left() + kChipPad;
        const qreal right = x + room;
        // Draws one part at x and moves x past it, so the three calls must run in reading order.
        // Once x reaches the right padding, the remaining parts are left out.
        const auto draw = [&](const QString& text, const QFont& font, const QFontMetrics& fm, const QColor& color) {
            if (text.isEmpty() || x >= right) return;
            const QString shown =
                fm.horizontalAdvance(text) <= right - x + 1 ? text : fm.elidedText(text, Qt::ElideRight, int(right - x));
            p.setFont(font);
            p.setPen(color);
            p.drawText(QRectF(x, chip.box.top(), right - x, chip.box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += fm.horizontalAdvance(shown);
        };
        draw(chip.parts.before, plainFont, plain, ds.colors().onSurface);
        draw(chip.parts.match, boldFont, bold, ds.status().info.strong);
        draw(chip.parts.after, plainFont, plain, ds.colors().onSurface);
    }
}

// --- PageHeader

namespace {
// The tile at the left of the titles: a 24 pixel monitor centred on a rounded square of 44.
class MonitorTile final : public QWidget {
public:
    explicit MonitorTile(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ds.colors().primaryContainer);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        drawOutline(p, this, Outline::monitor(), QRectF(rect()), 24, ds.colors().onPrimaryContainer);
    }
};
}  // namespace

// The header doesn't navigate itself: a click on the back button is passed on as backRequested,
// and the owner acts on it.
PageHeader::PageHeader(QWidget* parent) : QWidget(parent) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ds.space().md);
    m_back = ChatButton::headerIcon(this, ChatIcons::Glyph::ArrowBack, ds.colors().onSurface, QStringLiteral("Voltar"),
                                    "backButton");
    connect(m_back, &QAbstractButton::clicked, this, &PageHeader::backRequested);
    row->addWidget(m_back);
    row->addWidget(new MonitorTile(this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Máquinas"), this);
    title->setObjectName(QStringLiteral("machinesTitle"));
    title->setFont(ds.text().headlineSmall.font());
    auto* subtitle = new QLabel(QStringLiteral("Monitoramento de endpoints"), this);
    subtitle->setFont(ds.text().bodySmall.font());
    // Uses a palette role for the muted colour, so the label follows palette changes.
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    // Takes up the spare width and keeps the button, tile and titles to the left.
    row->addStretch(1);
}

// --- NoticeView, EmptyView, ErrorView

NoticeView::NoticeView(const QString& iconPath, QColor iconColor, const QString& title, const QString& text,
                       QWidget* parent)
    : QWidget(parent), m_iconPath(iconPath), m_iconColor(iconColor) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(ds.space().sm);
    column->addStretch(1);
    // Keeps free the space in which paintEvent draws the icon, which is no widget of its own. The
    // 72 must match the one there. The stretches at both ends centre the whole block vertically.
    column->addSpacing(72);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    m_title->setFont(ds.text().titleMedium.font());
    m_title->setAlignment(Qt::AlignCenter);
    m_text = new PlainLabel(text, this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addStretch(1);
}

void NoticeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect title = m_title->geometry();
    // An invalid colour stands for the theme's muted one, looked up at each paint.
    const QColor color = m_iconColor.isValid() ? m_iconColor : DornellDesignSystemX::of(this).colors().onSurfaceVariant;
    // Positioned from the title's actual place, so the icon moves with the layout. With the title
    // at 200, the box spans 128 to 192 and the 56 pixel icon 132 to 188.
    drawOutline(p, this, m_iconPath, QRectF(0, title.top() - 72, width(), 64), 56, color);
}

EmptyView::EmptyView(QWidget* parent)
    : NoticeView(Outline::computer(), QColor(), QStringLiteral("Nenhuma máquina encontrada"),
                 QStringLiteral("As máquinas aparecem aqui quando o app é aberto nelas."), parent) {
    setObjectName(QStringLiteral("emptyView"));
}

// The icon colour is read through the parent because this widget does not exist yet while its base
// is being built.
ErrorView::ErrorView(const QString& failure, QWidget* parent)
    : NoticeView(Outline::errorOutline(), DornellDesignSystemX::of(parent).status().danger.strong, QStringLiteral("Erro ao carregar máquinas"), failure, parent) {
    setObjectName(QStringLiteral("errorView"));
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    ChatButton::Look look;
    look.ink = ds.colors().onSecondaryContainer;
    look.fill = ds.colors().secondaryContainer;
    look.padX = 20;
    look.height = 40;
    look.textWeight = 600;
    m_retry = new ChatButton(QStringLiteral("Tentar novamente"), look, this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    connect(m_retry, &QAbstractButton::clicked, this, &ErrorView::retryRequested);
    // Relies on the base class having installed a QVBoxLayout whose last item is the bottom
    // stretch.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Inserting before the last item keeps that stretch at the end and the block centred. Of five
    // items the spacing goes in at index 4; the count is then 6, so the button goes in at 5, after
    // the spacing.
    column->insertSpacing(column->count() - 1, ds.space().md);
    column->insertWidget(column->count() - 1, m_retry, 0, Qt::AlignHCenter);
}

// --- LinkButton

LinkButton::LinkButton(const QString& text, QColor ink, QWidget* parent) : PressableWidget(parent), m_ink(ink) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    // Leaves 4 pixels on each side of the centred text. The underline doesn't change the advance,
    // so the plain font serves for measuring.
    return {QFontMetrics(pixelFont(this, 12)).horizontalAdvance(text()) + 8, 22};
}

void LinkButton::paintContent(QPainter& painter) {
    QFont font = pixelFont(this, 12);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(isHovered() ? m_ink.lighter(130) : m_ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PressableWidget::RingShape LinkButton::focusRingShape() const {
    return {QRectF(rect()), 4, FocusRing::brandColor(), true};
}

// --- AppsFooter

AppsFooter::AppsFooter(QWidget* parent) : PressableWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label());
}

// The accessible name is built from the count, so it is refreshed after the count is stored.
void AppsFooter::setState(int count, bool expanded) {
    if (count == m_count && expanded == m_expanded) return;
    m_count = count;
    m_expanded = expanded;
    setAccessibleName(label());
    update();
}

QString AppsFooter::label() const { return QString::number(m_count) + QStringLiteral(" apps instalados"); }

QSize AppsFooter::sizeHint() const { return {200, 40}; }

QColor AppsFooter::targetBackground() const {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    // The transparent colour has an alpha of 0, which lets paintContent skip the fill once the
    // background has reached it.
    return isHovered() ? withAlpha(ds.colors().onSurface, 0.05) : QColor(Qt::transparent);
}

void AppsFooter::paintContent(QPainter& painter) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = currentBackground();
    if (background.alpha() > 0) painter.fillRect(rect(), background);
    // The top edge as a filled row: an antialiased line across the card was
    // a fifth of every repaint of the list.
    painter.fillRect(QRect(0, 0, width(), 1), ds.colors().outlineVariant);
    const QColor muted = ds.colors().onSurfaceVariant;
    drawOutline(painter, this, Outline::apps(), QRectF(16, 0, 16, height()), 16, muted);
    // The font and text are handed over at each paint so a changed widget font is picked up; equal
    // values leave the shaped line as it is.
    m_labelText.setFont(pixelFont(this, 12, QFont::Medium));
    m_labelText.setText(label());
    painter.setPen(muted);
    // The 80 is 40 on the left for the icon and 40 on the right for the arrow. At a width of 200
    // the text may run from 40 to 160, where the arrow's box begins.
    m_labelText.draw(painter, QPointF(40, (height() - m_labelText.lineHeight()) / 2.0), width() - 80);
    drawOutline(painter, this, m_expanded ? Outline::expandLess() : Outline::expandMore(),
                QRectF(width() - 40, 0, 24, height()), 20, muted);
}

PressableWidget::RingShape AppsFooter::focusRingShape() const {
    return {QRectF(rect()), 8, FocusRing::color(this), true};
}

}  // namespace machines_screen
