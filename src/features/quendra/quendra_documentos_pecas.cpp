/*
 * Supplies the pieces from which the dialog's steps are assembled: fonts, coloured wrapping
 * labels, a tinted rounded box and a footer row.
 */
#include "features/quendra/quendra_documentos_pecas.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QHBoxLayout>
#include <QPainter>

QFont fonteDaEtapa(double size, int weight, bool destaque) {
    TextStyle style;
    style.family = destaque ? Fonts::fraunces : QString();
    style.size = size;
    style.weight = weight;
    return style.font();
}

// Sets both roles, since labels draw with WindowText and text fields with Text. The palette is
// copied first, so its other roles survive.
void pintarTexto(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    widget->setPalette(pal);
}

PlainLabel* textoDaEtapa(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    pintarTexto(label, color);
    return label;
}

QuendraCaixaTingida::QuendraCaixaTingida(QColor cor, double preenchimento, double borda, QWidget* parent)
    : QWidget(parent), m_cor(std::move(cor)), m_preenchimento(preenchimento), m_borda(borda) {}

void QuendraCaixaTingida::setCor(const QColor& cor) {
    m_cor = cor;
    update();
}

void QuendraCaixaTingida::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_cor, m_borda), 1));
    p.setBrush(withAlpha(m_cor, m_preenchimento));
    // The half-pixel inset keeps the 1-pixel outline whole: a box 100 wide is drawn from 0.5 to
    // 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// `row` must not be null: it receives the layout, to which the caller adds its buttons. The
// returned widget belongs to `parent`.
QWidget* rodapeDaEtapa(QWidget* parent, QHBoxLayout** row) {
    auto* footer = new QWidget(parent);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    *row = layout;
    return footer;
}
