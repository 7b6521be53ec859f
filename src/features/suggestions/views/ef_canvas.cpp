/*
 * Builds and paints a card that shows a list of sections under a tinted header. The constructor
 * lays out the child widgets once, through tag() for the pills and section() for the numbered
 * blocks, and these two record what they show for the class's accessors. paintEvent draws the
 * shadow, card, header band and border beneath the children. It depends on the constructor's
 * margins and on the header's laid out geometry, so the numbers in both places must change
 * together.
 */
#include "features/suggestions/views/ef_canvas.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/suggestions/views/ef_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The spacing is absolute, in pixels added after each letter, so it does not scale with the font
// size.
QFont spaced(int size, int weight, qreal spacing) {
    QFont font = Fonts::font({}, size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// A small drawn square: an icon, or a number on a tinted ground.
class Badge final : public QWidget {
public:
    // The icon wins when there is one, and the number is then not drawn; tag() passes 0 for that
    // reason. section() passes no icon and gets the number.
    Badge(std::optional<ef_look::Icon> icon, int number, int side, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_number(number) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_icon) {
            ef_look::paintIcon(p, *m_icon, QRectF(rect()), width(), ef_look::amber);
            return;
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, withAlpha(ef_look::amber, 0.14));
        p.setPen(ef_look::amber);
        p.setFont(Fonts::font({}, 12, 700));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    std::optional<ef_look::Icon> m_icon;
    int m_number;
};

// A pill with an amber border around its content.
class Pill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset keeps the 1 pixel pen, which is centred on the path, inside the
        // widget instead of being cut at its edge. A radius of half the height makes the ends
        // fully round.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        p.setPen(QPen(withAlpha(ef_look::amber, 0.40), 1));
        p.drawPath(shape);
    }
};

}  // namespace

EfCanvas::EfCanvas(const QList<EfSection>& sections, bool isBot, const QString& area, const QString& requester,
                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("efCanvas"));
    // Maximum makes the size hint the upper limit for the height, so spare room in a parent layout
    // does not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    // paintEvent insets the card by the same 4, 4, 4 and 8, so content and painted card line up.
    column->setContentsMargins(4, 4, 4, 8);  // room for the shadow
    column->setSpacing(0);

    m_header = new QWidget(this);
    // The fixed height matters beyond the layout: paintEvent ends the tinted band at this widget's
    // bottom edge.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* head = new QVBoxLayout(m_header);
    head->setContentsMargins(20, 16, 20, 14);
    head->setSpacing(4);
    auto* heading = new PlainLabel(QStringLiteral("ESPECIFICAÇÃO FUNCIONAL"), m_header);
    heading->setFont(spaced(11, 700, 1.2));
    ef_look::setTextColor(heading, ef_look::amber.darker(115));
    head->addWidget(heading);
    auto* kind = new PlainLabel(isBot ? QStringLiteral("Sugestão de novo assistente") : QStringLiteral("Sugestão de melhoria"),
                                m_header);
    kind->setObjectName(QStringLiteral("efCanvasKind"));
    kind->setFont(Fonts::font(Fonts::fraunces, 19, 500));
    ef_look::setTextColor(kind, ds.colors().onSurface);
    head->addWidget(kind);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(8);
    tags->setContentsMargins(0, 6, 0, 0);
    // Blank texts, including ones of spaces alone, get no pill and so do not appear in tags()
    // either.
    if (!area.trimmed().isEmpty()) tags->addWidget(tag(area, int(ef_look::Icon::Building), m_header));
    if (!requester.trimmed().isEmpty()) tags->addWidget(tag(requester, int(ef_look::Icon::Person), m_header));
    tags->addStretch(1);
    head->addLayout(tags);
    column->addWidget(m_header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 18);
    body->setSpacing(16);
    int number = 0;
    // Numbers start at 1 and follow the list order, and so do the labels that section() appends to
    // m_values.
    for (const EfSection& s : sections) body->addWidget(section(++number, s, this));
    column->addLayout(body);
}

// Records the text and builds its pill. The icon arrives as an int and is cast back to
// ef_look::Icon below, so callers must pass a value of that enum.
QWidget* EfCanvas::tag(const QString& text, int icon, QWidget* parent) {
    m_tags << text;
    auto* pill = new Pill(parent);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(5);
    row->addWidget(new Badge(ef_look::Icon(icon), 0, 14, pill));
    auto* label = new PlainLabel(text, pill);
    label->setFont(Fonts::font({}, 12, 500));
    ef_look::setTextColor(label, DornellDesignSystemX::of(this).colors().onSurface);
    row->addWidget(label);
    return pill;
}

// Builds one block: a badge and an upper case label on top, the value beneath. The value label is
// also kept in m_values as a plain pointer; the widget tree owns it.
QWidget* EfCanvas::section(int number, const EfSection& s, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Badge(std::nullopt, number, 22, box));
    auto* label = new PlainLabel(s.label.toUpper(), box);
    label->setFont(spaced(11, 700, 0.8));
    label->setWordWrap(true);
    ef_look::setTextColor(label, withAlpha(ds.colors().onSurface, 0.75));
    top->addWidget(label, 1);
    column->addLayout(top);
    // The blank test uses trimmed text, but a value that is not blank is shown as it came, spaces
    // and line breaks included.
    const bool empty = s.value.trimmed().isEmpty();
    auto* value = new PlainLabel(empty ? ef_document::kNotGiven : s.value, box);
    value->setObjectName(QStringLiteral("efCanvasValue"));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = Fonts::font({}, 14);
    font.setItalic(empty);
    value->setFont(font);
    ef_look::setTextColor(value, empty ? withAlpha(ds.colors().onSurface, 0.45) : ds.colors().onSurface);
    // The indent puts the value under the label's text: 22 for the badge plus 10 for the row's
    // spacing is 32.
    value->setContentsMargins(32, 0, 0, 0);
    m_values << value;
    column->addWidget(value);
    return box;
}

void EfCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto ds = DornellDesignSystemX::of(this);
    const QRectF card = QRectF(rect()).adjusted(4, 4, -4, -8);
    // A light shadow: a few widening rings of faint ink below the card.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath ring;
        // Each ring is wider and lower than the last. At i = 4 it reaches 2 pixels past the sides
        // and 4.8 below, within the 4 and 8 pixel margins. The rings overlap, so the ink adds up
        // close to the card and fades outwards.
        ring.addRoundedRect(card.adjusted(-i * 0.5, i * 0.6, i * 0.5, i * 1.2), cornerRadius + i, cornerRadius + i);
        p.fillPath(ring, QColor(0, 0, 0, ds.theme().isDark() ? 18 : 8));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    p.fillPath(shape, ds.colors().surfaceContainerLowest);
    // QRect::bottom() is top + height - 1, hence the + 1. With the header at y = 4 and 90 high,
    // bottom is 93 and the band is 93 - 4 + 1 = 90 high.
    const QRectF band(card.left(), card.top(), card.width(), m_header->geometry().bottom() - card.top() + 1);
    p.save();
    // The clip gives the square band the card's rounded top corners. It is lifted before the
    // border is drawn, since it would cut off the outer half of that line.
    p.setClipPath(shape);
    p.fillRect(band, withAlpha(ef_look::amber, 0.10));
    p.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), withAlpha(ef_look::amber, 0.45));
    p.restore();
    p.setPen(QPen(withAlpha(ds.colors().outline, 0.2), 1));
    p.drawPath(shape);
}
