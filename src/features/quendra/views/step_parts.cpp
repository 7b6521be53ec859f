/*
 * Builds the fonts, labels, boxes and rows from which the dialog's steps are put together. The
 * functions that set up a layout return one object and hand back a second through a pointer
 * argument, which must not be null; Qt parents own all the widgets and layouts made here.
 */
#include "features/quendra/views/step_parts.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QHBoxLayout>
#include <QPainter>

QFont stepFont(double size, int weight, bool destaque) {
    TextStyle style;
    style.family = destaque ? Fonts::fraunces : QString();
    style.size = size;
    style.weight = weight;
    return style.font();
}

PlainLabel* stepText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QuendraTintedBox::QuendraTintedBox(QColor color, double fill, double border, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_fill(fill), m_border(border) {}

void QuendraTintedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_color, m_border), 1));
    p.setBrush(withAlpha(m_color, m_fill));
    // A pen 1 wide is centred on its path, so moving the path in by half a pixel puts the border
    // on whole pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// Two layers, so that the inner widget can be hidden while the step itself stays in place. Call it
// once for each step: a widget accepts a single layout. The caller fills the returned column.
QVBoxLayout* stepBody(QWidget* etapa, QWidget** conteudo, int spacing) {
    auto* outer = new QVBoxLayout(etapa);
    outer->setContentsMargins(0, 0, 0, 0);
    *conteudo = new QWidget(etapa);
    outer->addWidget(*conteudo);
    auto* column = new QVBoxLayout(*conteudo);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

PlainLabel* rowGlyph(const QColor& color, Qt::Alignment alignment, QWidget* parent) {
    PlainLabel* glifo = stepText({}, stepFont(14, 700), color, parent);
    glifo->setWordWrap(false);
    glifo->setFixedWidth(22);
    // The horizontal centring is fixed here, so pass just a vertical flag such as Qt::AlignTop.
    glifo->setAlignment(Qt::AlignHCenter | alignment);
    return glifo;
}

// The row comes back empty for the caller to add buttons to, and belongs to the footer.
QWidget* stepFooter(QWidget* parent, QHBoxLayout** row) {
    auto* footer = new QWidget(parent);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    *row = layout;
    return footer;
}
