/*
 * Provides the shell of the announcement dialogs: a card with a column of header, scrolling body
 * and footer, plus the header widget and two helpers for labels and buttons. A derived dialog
 * hands its parts to setHeader(), setBody() and setFooter(); placeCard() then measures them at the
 * card's width and limits the sum, and the scroll area takes whatever height is left. The header
 * keeps the colours it was given, while the card reads its own from the theme at each paint.
 */
#include "features/avisos/views/announcement_dialog_frame.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/views/announcement_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The rounded card on the theme's raised surface; the footer's line is drawn here.
class FrameCard final : public QWidget {
public:
    using QWidget::QWidget;
    // Null until setFooter() runs; without a visible footer no line is drawn.
    QWidget* footer = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), AnnouncementDialogFrame::kRadius, AnnouncementDialogFrame::kRadius);
        p.fillPath(shape, ds.colors().surfaceContainerHigh);
        if (footer && footer->isVisible()) {
            p.setPen(QPen(ds.colors().outlineVariant, 1));
            // The half pixel puts the line on one whole row: a footer starting at 300 gives y =
            // 299.5, which fills row 299. That row lies under the scroll area, so the line shows
            // only because the body's background is transparent.
            const qreal y = footer->geometry().top() - 0.5;
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
};

}  // namespace

AnnouncementDialogFrame::AnnouncementDialogFrame(QWidget* parent, int maxWidth, double heightShare)
    : ModalOverlay(parent), m_maxWidth(maxWidth), m_heightShare(heightShare), m_scroll(new QScrollArea) {
    setBarrierPress(BarrierPress::DoesNothing);
    auto* card = new FrameCard(this);
    setCard(card);
    m_column = new QVBoxLayout(card);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setObjectName(QStringLiteral("dialogBody"));
    // The rules find their widgets by object name. The viewport's name is set by Qt, and setBody()
    // gives the content its own, so renaming either would put an opaque ground over the card's
    // fill.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#dialogBody, QWidget#qt_scrollarea_viewport, "
                                           "QWidget#dialogBodyContent { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The only part with a stretch, so it grows and shrinks while header and footer keep their
    // height.
    m_column->addWidget(m_scroll, 1);
}

// Called while this class is still whole, so virtual calls from here reach its overrides. The
// derived dialog is already gone by now, and closedByUser() gives the false of this class.
AnnouncementDialogFrame::~AnnouncementDialogFrame() { closeOnDestruction(); }

void AnnouncementDialogFrame::setHeader(QWidget* header) {
    m_header = header;
    // Index 0 puts the header above the scroll area, whatever order the parts are set in.
    m_column->insertWidget(0, header);
}

void AnnouncementDialogFrame::setBody(QWidget* content) {
    m_content = content;
    content->setObjectName(QStringLiteral("dialogBodyContent"));
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content.
    m_scroll->setWidget(content);
}

void AnnouncementDialogFrame::setFooter(QWidget* footer) {
    m_footer = footer;
    // The cast holds because the constructor made the card a FrameCard; setting another kind of
    // card would break it.
    static_cast<FrameCard*>(card())->footer = footer;
    m_column->addWidget(footer);
}

void AnnouncementDialogFrame::placeCard(const QRect& area) {
    // For a 1000 by 790 area, a maximum of 640 and a share of 0.82, the width is min(640, 952) =
    // 640 and the limit min(647, 742) = 647. Parts that need 900 are cut to 647 and the body
    // scrolls; the card lands at 180, 71. In an area narrower than the two edges the width is 0,
    // not negative.
    const int width = std::max(0, std::min(m_maxWidth, area.width() - 2 * kEdge));
    const int limit = std::max(0, std::min(int(area.height() * m_heightShare), area.height() - 2 * kEdge));
    const auto heightOf = [width](QWidget* w) {
        if (!w) return 0;
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    const int body = m_content ? heightOf(m_content) : 0;
    // The extra pixel is the row of the line above the footer.
    const int height = std::min(limit, heightOf(m_header) + body + heightOf(m_footer) + 1);
    card()->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

// --- header --------------------------------------------------------------------

AnnouncementDialogHeader::AnnouncementDialogHeader(const QString& title, const QString& subtitle,
                                                   const QString& iconPath, Look look, QWidget* parent)
    : QWidget(parent), m_look(look), m_iconPath(iconPath), m_tile(new QWidget(this)),
      m_subtitle(new PlainLabel(subtitle, this)), m_close(new RoundIconButton(announcement_icons::kClose, 36, 20, this)) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 12, 14);
    row->setSpacing(14);
    // An empty widget that only reserves the place; paintEvent() paints the tile and its icon at
    // this geometry.
    m_tile->setFixedSize(40, 40);
    row->addWidget(m_tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new PlainLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    QFont titleFont = ds.text().titleLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    QPalette palette = titleLabel->palette();
    palette.setColor(QPalette::WindowText, look.onBackground);
    titleLabel->setPalette(palette);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->setFont(ds.text().bodySmall.font());
    m_subtitle->setWordWrap(true);
    // The title's palette is reused, with the same ink at 80 percent.
    palette.setColor(QPalette::WindowText, withAlpha(look.onBackground, 0.8));
    m_subtitle->setPalette(palette);
    // A hidden label takes no room in the layout, so the title then stands alone beside the tile.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_close->setObjectName(QStringLiteral("dialogClose"));
    m_close->setInk(look.onBackground);
    row->addWidget(m_close, 0, Qt::AlignTop);
}

void AnnouncementDialogHeader::setCloseTip(const QString& tip) { m_close->setTip(tip); }

void AnnouncementDialogHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card's top corners are rounded: so is the band.
    const qreal r = AnnouncementDialogFrame::kRadius;
    QPainterPath band;
    // The shape is made taller by one radius and cut back to the widget, which leaves the top
    // corners rounded and the bottom straight: for a header 72 high it reaches to 88, and the
    // lower curves fall in the 16 pixels cut off.
    band.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    QPainterPath clip;
    clip.addRect(QRectF(rect()));
    band = band.intersected(clip);
    if (m_look.band) {
        p.fillPath(band, m_look.background);
        p.save();
        // Clipped to the band so that the 3 pixel border bends with the top corners.
        p.setClipPath(band);
        p.fillRect(QRectF(0, 0, width(), 3), m_look.accent);
        p.restore();
    }
    const QRectF tile = QRectF(m_tile->geometry());
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 10, 10);
    p.fillPath(tilePath, m_look.accent);
    const QPixmap icon = DornellIcons::pathPixmap(m_iconPath, 22, m_look.onAccent, devicePixelRatioF());
    // Half of the 22 pixel icon is taken off the tile's centre: a tile at 20, 18 has its centre at
    // 40, 38 and its icon at 29, 27.
    p.drawPixmap(QPointF(tile.center().x() - 11, tile.center().y() - 11), icon);
}

PlainLabel* selectableText(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

QPushButton* dialogButton(const QString& text, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (!filled) button->setProperty(ThemeVariant::property, ThemeVariant::text);
    // Neither default nor auto-default, so Enter presses the button that has the focus and not
    // another one chosen by the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    KeyboardPress::onEnter(button);
    FocusRing::attach(button, 20);
    return button;
}
