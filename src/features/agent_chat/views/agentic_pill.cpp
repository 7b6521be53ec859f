/*
 * Draws a small rounded badge with a bolt and a label in one colour. The constructor measures the
 * label and fixes the size, so painting only has to place things at the same offsets.
 */
#include "features/agent_chat/views/agentic_pill.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/tokens/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

QFont pillFont() { return Fonts::font(Fonts::inter, 12, 600); }

}  // namespace

AgenticPill::AgenticPill(QColor deep, QWidget* parent) : QWidget(parent), m_deep(deep) {
    setObjectName(QStringLiteral("agenticPill"));
    setToolTip(QStringLiteral("Este agente pode executar comandos na sua máquina, sempre com sua aprovação."));
    setAccessibleName(QStringLiteral("Agêntico"));
    const qreal text = QFontMetricsF(pillFont()).horizontalAdvance(QStringLiteral("Agêntico"));
    // Left margin 10, bolt 14, gap 4, then the label and 12 on the right; paintEvent() starts the
    // label at 10 + 14 + 4 = 28.
    setFixedSize(qCeil(10 + 14 + 4 + text + 12), 26);
}

void AgenticPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-wide edge fills whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_deep;
    fill.setAlphaF(0.10);
    QColor edge = m_deep;
    edge.setAlphaF(0.35);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    ChatIcons::paint(p, ChatIcons::Glyph::Bolt, QRectF(10, 0, 14, height()), 14, m_deep);
    p.setPen(m_deep);
    p.setFont(pillFont());
    p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Agêntico"));
}
