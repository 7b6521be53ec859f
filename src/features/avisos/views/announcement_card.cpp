/*
 * Shows one announcement as child widgets standing over a painted box. build() makes the title,
 * badges, text, attachments and footer inside a single child, m_lines, and runs from the
 * constructor, after a changed record and after a theme change. paintEvent() draws the box alone
 * and reads the theme and the record at each paint, while the dot, badges and body text keep the
 * colours they were built with. Pointers to the lines' widgets hold until the next build(), which
 * deletes m_lines with everything in it.
 */
#include "features/avisos/views/announcement_card.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/stretched_picture.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_dialog_frame.h"
#include "features/avisos/state/announcement_texts.h"
#include "features/avisos/state/attachment_services.h"
#include "platform/clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Pixel sizes are whole numbers, so halves are rounded up here: 15.5 becomes 16, 12.5 becomes 13
// and 10.5 becomes 11.
QFont sized(QFont font, double pixels, int weight) {
    font.setPixelSize(qRound(pixels));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The box of one look, shared by every card of that look: the tint, the
// thin outline and the mode's bar, cut from one small picture.
QPixmap boxPicture(const QColor& ground, const QColor& outline, const QColor& bar, qreal ratio) {
    // The key must name every input that changes the picture. The ratio is part of it because a
    // card on a screen with another scale needs its own pixels; radius and bar width are constants
    // and can stay out.
    const QString key = QStringLiteral("announcementCard:%1:%2:%3:%4")
                            .arg(ground.rgba())
                            .arg(outline.rgba())
                            .arg(bar.rgba())
                            .arg(ratio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    picture = StretchedPicture::make(AnnouncementCard::kRadius, ratio, [&](QPainter& p, const QRectF& box) {
        QPainterPath shape;
        // A 1 pixel pen is centred on its path, so the path is set in by half a pixel: with the
        // left edge at 0 it runs at 0.5 and the stroke covers exactly 0 to 1. The radius shrinks
        // by the same half to stay concentric with the box.
        shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), AnnouncementCard::kRadius - 0.5,
                             AnnouncementCard::kRadius - 0.5);
        p.fillPath(shape, ground);
        p.setPen(QPen(outline, 1));
        p.drawPath(shape);
        // The bar is painted after the outline and covers its left side. The clip uses the full
        // radius, so the bar's ends follow the rounded corners; restore() takes the clip off the
        // painter again.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(box, AnnouncementCard::kRadius, AnnouncementCard::kRadius);
        p.setClipPath(clip);
        p.fillRect(QRectF(box.left(), box.top(), AnnouncementCard::kBar, box.height()), bar);
        p.restore();
    });
    // The cache may drop or refuse a picture at will; then the next call simply paints it again.
    QPixmapCache::insert(key, picture);
    return picture;
}

// The unread dot, in the colour of its mode.
class UnreadDot final : public QWidget {
public:
    UnreadDot(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(AnnouncementCard::kDot, AnnouncementCard::kDot);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

}  // namespace

// --- badge ---------------------------------------------------------------------------

AnnouncementBadge::AnnouncementBadge(QString text, QColor ink, QColor ground, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_ink(ink), m_ground(ground) {
    setFont(sized(font(), 10, QFont::ExtraBold));
    // Fixed both ways, so the title row gives a badge exactly its sizeHint() and a long title
    // wraps instead of squeezing it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AnnouncementBadge::sizeHint() const {
    QFont f = font();
    // The spacing must match the one in paintEvent(), otherwise the text is measured narrower than
    // it is drawn. The 14 leaves 7 pixels on each side of the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return {QFontMetrics(f).horizontalAdvance(m_text) + 14, 18};
}

void AnnouncementBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half the height as radius makes the ends half circles: 9 for the hinted height of 18.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, m_ground);
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(m_ink);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// --- card ----------------------------------------------------------------------------

AnnouncementCard::AnnouncementCard(TessuroAnnouncement announcement, bool destacarNovo, bool compacto,
                                   AttachmentServices* services, QWidget* parent)
    : QWidget(parent), m_announcement(std::move(announcement)), m_destacarNovo(destacarNovo), m_compacto(compacto),
      m_services(services) {
    setObjectName(QStringLiteral("announcementCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes last because build() adds the lines to layout(), which has to exist by then.
    build();
}

// The "new" flag is fixed for the card's life, so a card made with it stays highlighted even after
// its record turns to read. Without the flag the highlight follows the record.
bool AnnouncementCard::highlighted() const { return m_destacarNovo || !m_announcement.visualizado; }

QColor AnnouncementCard::modeColor() const {
    const auto ds = DornellDesignSystemX::of(this);
    switch (m_announcement.deliveryMode) {
    case AnnouncementMode::popupUrgente: return ds.status().danger.strong;
    case AnnouncementMode::popup: return ds.status().info.strong;
    // The mural has no status colour and falls through to the plain outline.
    case AnnouncementMode::mural: break;
    }
    return ds.colors().outline;
}

void AnnouncementCard::setAnnouncement(const TessuroAnnouncement& announcement) {
    if (announcement == m_announcement) return;
    m_announcement = announcement;
    // Deletes the old lines, so pointers taken earlier from bodyLabel() or anexos() are no longer
    // valid after this. The update() that follows repaints the box, whose tint and bar may have
    // changed with the record.
    build();
    update();
}

void AnnouncementCard::build() {
    ++m_builds;
    const auto ds = DornellDesignSystemX::of(this);
    // Used for the footer's text alone, which therefore stays as it was at the last build and
    // doesn't move on with the clock.
    const QDateTime now = m_services ? m_services->clock().now() : QDateTime::currentDateTime();
    if (m_lines) {
        layout()->removeWidget(m_lines);
        delete m_lines;
    }
    // These may not be created again below, so they are reset to keep them from pointing at
    // deleted widgets. Title and footer are replaced in every build and need no reset.
    m_badges.clear();
    m_body = nullptr;
    m_anexos = nullptr;
    m_lines = new QWidget(this);
    const bool isHighlighted = highlighted();
    const int vertical = m_compacto ? 8 : 12;
    const int horizontal = m_compacto ? 12 : 16;
    auto* column = new QVBoxLayout(m_lines);
    // The bar is painted, not laid out, so the left margin makes room for it: 3 + 16 = 19 pixels,
    // or 3 + 12 = 15 in the compact form.
    column->setContentsMargins(kBar + horizontal, vertical, horizontal, vertical);
    column->setSpacing(m_compacto ? 4 : 6);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    if (isHighlighted) {
        // Not modeColor(): an unread mural announcement has an outline-coloured bar but a dot in
        // the info colour.
        const QColor dotColor =
            m_announcement.deliveryMode == AnnouncementMode::popupUrgente ? ds.status().danger.strong : ds.status().info.strong;
        auto* dot = new UnreadDot(dotColor, m_lines);
        dot->setObjectName(QStringLiteral("unreadDot"));
        auto* dotBox = new QVBoxLayout;
        // The 1 pixel on the right completes the indent: dot 7 + margin 1 + row spacing 6 = 14,
        // which is kIndent, so the text below starts in line with the title. The stretch keeps the
        // dot by the first line when the title wraps.
        dotBox->setContentsMargins(0, m_compacto ? 5 : 7, 1, 0);
        dotBox->addWidget(dot);
        dotBox->addStretch(1);
        titleRow->addLayout(dotBox);
    }
    m_title = new PlainLabel(m_announcement.tituloExibicao(), m_lines);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(sized(font(), m_compacto ? 14 : 15.5, QFont::DemiBold));
    titleRow->addWidget(m_title, 1);
    if (m_announcement.deliveryMode == AnnouncementMode::popupUrgente)
        m_badges << new AnnouncementBadge(kUrgent, ds.status().danger.ink, ds.status().danger.ground, m_lines);
    // Depends on the flag alone: a card that is merely unread gets the dot without this badge. An
    // urgent new one carries both, the urgent badge first.
    if (m_destacarNovo) m_badges << new AnnouncementBadge(kNew, ds.status().info.ink, ds.status().info.ground, m_lines);
    for (AnnouncementBadge* badge : m_badges) titleRow->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    const auto indented = [&](QWidget* w) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(isHighlighted ? kIndent : 0, 0, 0, 0);
        row->addWidget(w);
        column->addLayout(row);
    };
    const QString corpo = m_announcement.corpoExibicao();
    // A text of blanks alone makes no label, so m_body stays null and bodyText() returns an empty
    // string.
    if (!corpo.trimmed().isEmpty()) {
        m_body = selectableText(corpo, m_lines);
        m_body->setObjectName(QStringLiteral("cardBody"));
        m_body->setFont(sized(font(), m_compacto ? 12.5 : 13.5, QFont::Normal));
        QPalette palette = m_body->palette();
        palette.setColor(QPalette::WindowText, withAlpha(ds.colors().onSurface, 0.85));
        m_body->setPalette(palette);
        indented(m_body);
    }
    if (!m_announcement.anexos().isEmpty()) {
        m_anexos = new AnnouncementAnexos(m_announcement, m_compacto, m_services, m_lines);
        indented(m_anexos);
    }
    m_footer = new PlainLabel(announcement_text::rodape(m_announcement, now), m_lines);
    m_footer->setObjectName(QStringLiteral("cardFooter"));
    m_footer->setWordWrap(true);
    m_footer->setFont(sized(font(), 10.5, QFont::Normal));
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    indented(m_footer);
    layout()->addWidget(m_lines);
    // A child added to a parent already on screen starts hidden, so a rebuild has to show it. In
    // the constructor it appears together with the card.
    m_lines->show();
}

// The outer layout has no margins, so the lines get the card's full width and their height is the
// card's.
int AnnouncementCard::heightForWidth(int width) const { return m_lines ? m_lines->heightForWidth(width) : 0; }

QString AnnouncementCard::titleText() const { return m_title ? m_title->text() : QString(); }
QString AnnouncementCard::bodyText() const { return m_body ? m_body->text() : QString(); }
QString AnnouncementCard::footerText() const { return m_footer ? m_footer->text() : QString(); }
bool AnnouncementCard::hasDot() const { return m_lines && m_lines->findChild<QWidget*>(QStringLiteral("unreadDot")); }

QStringList AnnouncementCard::badges() const {
    QStringList out;
    for (const AnnouncementBadge* b : m_badges) out << b->text();
    return out;
}

void AnnouncementCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The badges and the dot take the theme's colours when they are built;
    // built again once the theme change has gone through every widget.
    if (event->type() == QEvent::PaletteChange && m_lines && !m_rebuildPending) {
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildPending = false;
            build();
        });
    }
}

void AnnouncementCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    const QColor ground = highlighted() ? blend(ds.colors().primary, ds.colors().surfaceContainerLow, 0.07)
                                      : ds.colors().surfaceContainerLow;
    const QPixmap picture = boxPicture(ground, ds.colors().outlineVariant, modeColor(), devicePixelRatioF());
    // At a size that fits() refuses, no box is painted and the lines stand alone.
    if (StretchedPicture::fits(size(), kRadius)) StretchedPicture::draw(p, rect(), picture, kRadius);
}
