/*
 * Paints a count in a rounded pill and keeps the widget's size in step with it. Measuring and
 * painting take their font from the same style and their digits from the same tabular helper, so
 * the two agree on the width of the text.
 */
#include "design_system/atoms/dornell_count_badge.h"

#include "design_system/theme/theme.h"
#include "design_system/tokens/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {
constexpr int minSide = 20;
constexpr int sidePadding = 4;
}  // namespace

DornellCountBadge::DornellCountBadge(int count, QWidget* parent) : QWidget(parent), m_count(count) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

// The sizes are compared while m_count still holds the old number. Going from 100 to 250 leaves
// the text at "99+", so only a repaint is asked for and no new layout.
void DornellCountBadge::setCount(int count) {
    if (count == m_count) return;
    const bool resized = sizeFor(count) != sizeFor(m_count);
    m_count = count;
    setAccessibleName(text());
    if (resized) updateGeometry();
    update();
}

QString DornellCountBadge::textFor(int count) {
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

TextStyle DornellCountBadge::textStyle() {
    TextStyle style = AppTypography::standard().tabular;
    style.size = 12;
    style.height = 1.0;
    style.weight = 700;
    return style;
}

QSize DornellCountBadge::sizeFor(int count) {
    const TextStyle style = textStyle();
    const QFontMetricsF metrics(style.font());
    const int textWidth = qCeil(TabularText::width(metrics, textFor(count)));
    const int textHeight = qCeil(style.lineHeight());
    // Text 10 wide needs 18 with its padding and is raised to 20; text 23 wide gives 31.
    return QSize(qMax(minSide, textWidth + 2 * sidePadding), qMax(minSide, textHeight));
}

void DornellCountBadge::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = rect();
    // Half the shorter side makes the ends semicircles, and a 20 by 20 badge a circle.
    const qreal radius = qMin<qreal>(999, qMin(r.width(), r.height()) / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ds.colors().primary);
    p.drawRoundedRect(r, radius, radius);

    const TextStyle style = textStyle();
    p.setFont(style.font());
    p.setPen(ds.colors().onPrimary);
    TabularText::draw(p, r, Qt::AlignCenter, text(), style.lineHeight());
}
