/*
 * Draws and builds the pieces that the suggestion review screens have in common: the look of a
 * status or category, painted chips and icon lines, the page frame with its bar and banner, a
 * centred message and the relative date. The painted widgets keep their content in members and
 * measure it with the same helpers they paint with, so a size hint and the drawing agree only
 * while both go through those helpers. buildPage lays out a page and returns its two buttons and
 * an empty body layout, leaving the connections and the content to the caller.
 */
#include "features/suggestions/screen/review_parts.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace review {

// The switch has no default, so a compiler can warn when a new status gets no case here. A value
// outside the enum falls through to an empty label and an invalid colour.
StatusLook statusLook(SuggestionStatus status) {
    switch (status) {
    case SuggestionStatus::nova:
        return {QStringLiteral("Nova"), cyan};
    case SuggestionStatus::emAnalise:
        return {QStringLiteral("Em análise"), QColor::fromRgb(0xF5, 0x9E, 0x0B)};
    case SuggestionStatus::aguardandoGestor:
        return {QStringLiteral("Aguardando gestor"), purple};
    case SuggestionStatus::aprovada:
        return {QStringLiteral("Aprovada"), green};
    case SuggestionStatus::recusada:
        return {QStringLiteral("Recusada"), QColor::fromRgb(0xEF, 0x44, 0x44)};
    case SuggestionStatus::concluida:
        return {QStringLiteral("Concluída"), green};
    }
    return {};
}

// Only the bot category is told apart; any other, one added later included, gets the "Melhoria"
// look.
KindLook kindLook(SuggestionCategory category) {
    if (category == SuggestionCategory::bot) return {QStringLiteral("Novo assistente"), ef_look::Icon::Robot, purple};
    return {QStringLiteral("Melhoria"), ef_look::Icon::Sparkle, ef_look::coral};
}

// The object check comes before the member lookup, so an estimate that is null, a string or an
// array also reads as empty. Numbers and other non-null values go through lenient::textFormOf
// instead of being refused.
QString estimateText(const Json& estimate, const char* key) {
    if (!estimate.is_object()) return {};
    const Json& value = lenient::member(estimate, key);
    if (value.is_null()) return {};
    return lenient::textFormOf(value);
}

Chip::Chip(const QString& text, std::optional<ef_look::Icon> icon, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_icon(icon), m_color(color) {
    setAccessibleName(text);
}

namespace {

// The one font for both measuring and painting chips; a different font in either place would make
// the text overrun or underfill its pill.
QFont chipFont() { return Fonts::font({}, 12, 600); }

// 10 px of padding on each side, plus 18 px for an icon: 14 px of drawing and 4 px of gap. A 50 px
// text takes 70 px alone and 88 px with an icon. paintChip repeats these offsets, so change the
// two together.
int chipWidth(const QFontMetrics& metrics, const QString& text, bool icon) {
    return metrics.horizontalAdvance(text) + 20 + (icon ? 18 : 0);
}

void paintChip(QPainter& p, const QRectF& box, const QString& text, std::optional<ef_look::Icon> icon,
               const QColor& color) {
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, withAlpha(color, 0.12));
    // The text starts 10 px in, or 28 px in after an icon. Its rectangle runs on to the right edge
    // of the box, so the right-hand padding comes from chipWidth and not from here.
    qreal x = box.left() + 10;
    if (icon) {
        // Centres the 14 px icon: in a 26 px high box it starts 6 px from the top.
        ef_look::paintIcon(p, *icon, QRectF(x, box.top() + (box.height() - 14) / 2.0, 14, 14), 14, color);
        x += 18;
    }
    p.setFont(chipFont());
    p.setPen(color);
    p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// The height a chip asks for; both paint functions fill whatever height the layout actually gives.
constexpr int kChipHeight = 26;
constexpr int kChipGap = 8;

}  // namespace

QSize Chip::sizeHint() const { return {chipWidth(QFontMetrics(chipFont()), m_text, bool(m_icon)), kChipHeight}; }

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintChip(p, QRectF(rect()), m_text, m_icon, m_color);
}

ChipRow::ChipRow(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ChipRow::setChips(QList<Item> chips) {
    // The list is stored first because texts() reads m_chips for the accessible name.
    m_chips = std::move(chips);
    setAccessibleName(texts().join(QStringLiteral(", ")));
    // The layout has to ask for the new width, and the repaint is requested separately because new
    // texts or colours may leave the size unchanged.
    updateGeometry();
    update();
}

QStringList ChipRow::texts() const {
    QStringList out;
    for (const Item& chip : m_chips) out << chip.text;
    return out;
}

QSize ChipRow::sizeHint() const {
    const QFontMetrics metrics(chipFont());
    int width = 0;
    // Each chip adds a gap after itself and the last gap is taken off below: chips of 60 and 80 px
    // give 68 + 88 - 8 = 148. With no chips the sum would be -8, which the max turns into 0, and
    // the height is 0 too.
    for (const Item& chip : m_chips) width += chipWidth(metrics, chip.text, bool(chip.icon)) + kChipGap;
    return {std::max(0, width - kChipGap), m_chips.isEmpty() ? 0 : kChipHeight};
}

void ChipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(chipFont());
    int x = 0;
    // Each as tall as the row, as a chip widget in it stands.
    for (const Item& chip : m_chips) {
        // The same width as sizeHint counted, so the last chip ends exactly at the hinted width.
        // Chips are neither wrapped nor shrunk when the row is narrower; they are cut off at its
        // edge.
        const int width = chipWidth(metrics, chip.text, bool(chip.icon));
        paintChip(p, QRectF(x, 0, width, height()), chip.text, chip.icon, chip.color);
        x += width + kChipGap;
    }
}

IconLine::IconLine(ef_look::Icon icon, const QColor& iconColor, int iconSize, int gap, Part text, Part end,
                   QWidget* parent)
    : QWidget(parent), m_icon(icon), m_iconColor(iconColor), m_iconSize(iconSize), m_gap(gap),
      m_text(std::move(text)), m_end(std::move(end)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The line is painted, not made of labels, so assistive tools learn both texts only from this
    // name.
    setAccessibleName(m_end.text.isEmpty() ? m_text.text : m_text.text + QStringLiteral(", ") + m_end.text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The text wraps, so the height depends on the width; this tells the layout to ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The room taken by the end text, the gap before it included. An empty end text takes no gap
// either, which gives the main text the full remaining width.
int IconLine::endWidth() const {
    // As wide as a label of it asks to be.
    if (m_end.text.isEmpty()) return 0;
    return QFontMetrics(m_end.font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, m_end.text).width() + m_gap;
}

// Where the wrapping text stands in a line `width` wide.
QRect IconLine::textBounds(int width) const {
    // With a 16 px icon, a gap of 8 and an end width of 58, a 300 px line leaves 300 - 28 - 58 =
    // 214 px for the text. The room never falls below 1 px, so the wrapping always has a positive
    // width, and the 100000 px height keeps the measurement from being bounded.
    const int left = m_iconSize + 4 + m_gap;
    const int room = std::max(1, width - left - endWidth());
    return QFontMetrics(m_text.font).boundingRect(QRect(left, 0, room, 100000), Qt::AlignLeft | Qt::TextWordWrap,
                                                  m_text.text);
}

int IconLine::heightForWidth(int width) const {
    const int end = m_end.text.isEmpty() ? 0 : QFontMetrics(m_end.font).height();
    // The tallest of the icon box, the wrapped text and the end text decides, so a short text
    // beside a large icon still leaves the icon its whole box.
    return std::max({m_iconSize + 4, textBounds(width).height(), end});
}

QSize IconLine::sizeHint() const {
    // Prefers the width at which the main text needs no wrapping, then takes the height that goes
    // with it.
    const int width = m_iconSize + 4 + m_gap + QFontMetrics(m_text.font).horizontalAdvance(m_text.text) + endWidth();
    return {width, heightForWidth(width)};
}

// Counts no width for the main text, so a layout may squeeze the line and make the text wrap; the
// icon and the end text keep their room.
QSize IconLine::minimumSizeHint() const { return {m_iconSize + 4 + m_gap + endWidth(), m_iconSize + 4}; }

void IconLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int box = m_iconSize + 4;
    ef_look::paintIcon(p, m_icon, QRectF(0, (height() - box) / 2, box, box), m_iconSize, m_iconColor);
    const int left = box + m_gap;
    const int end = endWidth();
    p.setFont(m_text.font);
    p.setPen(m_text.color);
    // Uses the same left edge and room as textBounds, so the text wraps where heightForWidth
    // measured it.
    p.drawText(QRect(left, 0, std::max(1, width() - left - end), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text.text);
    if (!m_end.text.isEmpty()) {
        p.setFont(m_end.font);
        p.setPen(m_end.color);
        // endWidth includes the gap, so it is taken off again here: the text begins after the gap
        // and its rectangle ends at the widget's right edge.
        p.drawText(QRect(width() - end + m_gap, 0, end - m_gap, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_end.text);
    }
}

IconPicture::IconPicture(ef_look::Icon icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color), m_size(size) {
    // The fixed box is 4 px larger than the icon, the same allowance IconLine makes.
    setFixedSize(size + 4, size + 4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ef_look::paintIcon(p, m_icon, QRectF(rect()), m_size, m_color);
}

EfButton* iconButton(ef_look::Icon icon, const QString& tip, const QColor& ink, QWidget* parent) {
    EfButton::Look look;
    look.ink = ink;
    look.height = 40;
    look.padX = 10;
    // Half the height, which makes the ends fully round.
    look.radius = 20;
    look.iconSize = 20;
    auto* button = new EfButton(QString(), icon, look, parent);
    button->setToolTip(tip);
    // The button has no text, so the tooltip also serves as its accessible name.
    button->setAccessibleName(tip);
    return button;
}

namespace {

class TopBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The theme is looked up at each paint, so a repaint after a theme change uses the new
        // colours.
        const auto ds = DornellDesignSystemX::of(this);
        p.fillRect(rect(), ds.colors().surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(ds.colors().outline, 0.3));
    }
};

class BannerBox final : public QWidget {
public:
    BannerBox(const Banner& banner, QWidget* parent) : QWidget(parent), m_banner(banner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto ds = DornellDesignSystemX::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        // The serif variant fades from the tint at the top left into the surface colour; the other
        // has the flat tint.
        if (m_banner.serifTitle) {
            QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
            gradient.setColorAt(0, withAlpha(m_banner.tile, 0.12));
            gradient.setColorAt(1, ds.colors().surfaceContainerLow);
            p.fillPath(shape, gradient);
        } else {
            p.fillPath(shape, withAlpha(m_banner.tile, 0.12));
        }
        // The tile spans 20 to 68 px from the left. buildPage starts the texts at 84, which leaves
        // 16 px between them, so moving the tile means changing that margin as well.
        const QRectF tile(20, (height() - 48) / 2.0, 48, 48);
        QPainterPath square;
        square.addRoundedRect(tile, 12, 12);
        p.fillPath(square, m_banner.tile);
        ef_look::paintIcon(p, m_banner.icon, tile, 26, Qt::white);
    }

private:
    Banner m_banner;
};

}  // namespace

// The page must not have a layout yet, since one is installed on it here. The widgets belong to
// the page through their Qt parents, so the pointers in the returned frame are borrowed and end
// with the page. Neither button is connected here.
PageFrame buildPage(QWidget* page, ef_look::Icon icon, const QString& title, const Banner& banner) {
    const auto ds = DornellDesignSystemX::of(page);
    PageFrame frame;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new TopBar(page);
    bar->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(8);
    frame.back = iconButton(ef_look::Icon::ArrowBack, kBack, ds.colors().onSurface, bar);
    frame.back->setObjectName(QStringLiteral("efBack"));
    row->addWidget(frame.back);
    row->addWidget(new IconPicture(icon, ds.colors().primary, 22, bar));
    auto* heading = text(title, 18, 600, ds.colors().onSurface, bar);
    // The bar is fixed at 60 px, of which its margins leave 44, so the title is kept to one line.
    heading->setWordWrap(false);
    row->addWidget(heading, 1);
    frame.refresh = iconButton(ef_look::Icon::Refresh, kRefresh, ds.colors().onSurfaceVariant, bar);
    frame.refresh->setObjectName(QStringLiteral("efRefresh"));
    row->addWidget(frame.refresh);
    column->addWidget(bar);

    auto* content = new QWidget(page);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(24, 20, 24, 0);
    inner->setSpacing(16);
    auto* bannerBox = new BannerBox(banner, content);
    bannerBox->setObjectName(QStringLiteral("efBanner"));
    auto* texts = new QVBoxLayout(bannerBox);
    texts->setContentsMargins(84, 16, 20, 16);
    texts->setSpacing(4);
    auto* bannerTitle = text(banner.title, banner.serifTitle ? 22 : 17, banner.serifTitle ? 300 : 600,
                             ds.colors().onSurface, bannerBox);
    // Replaces the font text() chose, at the same size and weight, with the serif family.
    if (banner.serifTitle) bannerTitle->setFont(Fonts::font(QStringLiteral("Fraunces"), 22, 300));
    texts->addWidget(bannerTitle);
    texts->addWidget(text(banner.subtitle, 13, 400, ds.colors().onSurfaceVariant, bannerBox));
    // Room for the 48 px tile with 16 px above and below, even when the texts are shorter.
    bannerBox->setMinimumHeight(80);
    inner->addWidget(bannerBox);
    // Created without a parent; addLayout below hands it to the inner layout. Its stretch lets the
    // body take the height the banner leaves.
    frame.body = new QVBoxLayout;
    frame.body->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(frame.body, 1);
    column->addWidget(content, 1);
    return frame;
}

QWidget* centredMessage(std::optional<ef_look::Icon> icon, const QColor& iconColor, const QString& line,
                        const QString& second, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    // One part of stretch above and two below put the message about a third of the way down: 300
    // px of spare height splits into 100 and 200.
    column->addStretch(1);
    if (icon) {
        column->addWidget(new IconPicture(*icon, iconColor, 48, box), 0, Qt::AlignHCenter);
    }
    auto* first = text(line, 15, 500, withAlpha(ds.colors().onSurface, 0.6), box);
    first->setObjectName(QStringLiteral("efMessage"));
    first->setAlignment(Qt::AlignHCenter);
    column->addWidget(first);
    // An empty second line adds no label, so it leaves no extra spacing behind.
    if (!second.isEmpty()) {
        auto* next = text(second, 13, 400, withAlpha(ds.colors().onSurfaceVariant, 0.8), box);
        next->setAlignment(Qt::AlignHCenter);
        column->addWidget(next);
    }
    column->addStretch(2);
    return box;
}

}  // namespace review

namespace review {
QString fmtDate(const QDateTime& createdAt, const QDateTime& now) {
    // Whole units come from integer division at each step: 119 minutes is "há 1h" and 47 hours is
    // "há 1d". The last relative value is "há 29d"; from 30 full days on the date is shown.
    const qint64 minutes = createdAt.secsTo(now) / 60;
    if (minutes < 60) return QStringLiteral("há %1min").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return QStringLiteral("há %1h").arg(hours);
    const qint64 days = hours / 24;
    if (days < 30) return QStringLiteral("há %1d").arg(days);
    // Elapsed time does not depend on the time zone, but a calendar date does, so only here is the
    // moment converted to local time.
    return createdAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}
}  // namespace review
