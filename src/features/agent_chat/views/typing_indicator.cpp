/*
 * Paints an avatar with an animated bubble beside it. The constructor asks for the loop to run,
 * and each paint reads the phase once and works out all dot positions and opacities from it, so no
 * per-dot state is kept. Rise and opacity share one helper, which keeps them in step.
 */
#include "features/agent_chat/views/typing_indicator.h"

#include "design_system/atoms/animation_loop.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agent_chat/views/message_bubble.h"
#include "features/agents/dornell_agent.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// Distance of a dot from its peak at 0.3, each index running 0.15 ahead. At t = 0.15, dot 1 is at
// 0.30, so the distance is 0; dot 2 peaks at t = 0 and dot 0 at t = 0.3.
double distance(double t, int index) {
    const double shifted = std::fmod(t + 0.15 * index, 1.0);
    return std::abs(shifted - 0.3);
}
}  // namespace

TypingIndicator::TypingIndicator(const DornellAgent& agent, QWidget* parent, AgentPhotoCache* photos)
    : QWidget(parent), m_accent(agent.accent), m_loop(new AnimationLoop(this, kPeriodMs)) {
    setObjectName(QStringLiteral("typingIndicator"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget* avatar = AssistantDrawings::avatar(agent, MessageBubble::kAvatarSize, false, this, photos);
    avatar->move(0, 0);
    m_loop->setWanted(true);
}

double TypingIndicator::dotRise(double t, int index) {
    // The clamp holds a dot at rest from distance 1/3 on; without it, 0.7 would push the dot below
    // its line.
    const double lift = qBound(0.0, 3 * distance(t, index), 1.0);
    return 3 * (1 - lift);
}

double TypingIndicator::dotOpacity(double t, int index) { return distance(t, index) < 0.3 ? 1.0 : 0.4; }

QRect TypingIndicator::bubbleRect() const {
    return QRect(MessageBubble::kAvatarSize + MessageBubble::kAvatarGap, 0, kBubbleWidth, kBubbleHeight);
}

// QRect::right() is left + width - 1, hence the added 1.
QSize TypingIndicator::sizeHint() const { return QSize(bubbleRect().right() + 1, kBubbleHeight); }

void TypingIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bubble(bubbleRect());
    // White in both themes.
    p.fillPath(bubbleShape(bubble, false), Qt::white);
    const double t = m_loop->phase();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QColor dot = m_accent;
        dot.setAlphaF(dotOpacity(t, i));
        p.setBrush(dot);
        const QPointF centre(bubble.center().x() + (i - 1) * kDotSpacing, bubble.center().y() - dotRise(t, i));
        p.drawEllipse(centre, kDotRadius, kDotRadius);
    }
}
