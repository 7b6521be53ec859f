/*
 * Draws a round floating button that can shrink and fade away, and works out where such a button
 * stands on the screen. setShown() switches mouse and keyboard access at once, then lets two
 * animations write m_scale and m_opacity, each write asking for a repaint. paintEvent() reads
 * these two values: fully shown it draws a cached picture, in between it paints shadow and ball
 * through a transform.
 */
#include "features/hub/views/chat_apontamento_fab.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/tokens/motion.h"
#include "features/bolinha/views/bolinha_bola.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

ChatApontamentoFab::ChatApontamentoFab(QWidget* parent)
    : QAbstractButton(parent), m_scaleAnimation(new QVariantAnimation(this)),
      m_fadeAnimation(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KeyboardPress::onEnter(this);
    setToolTip(QStringLiteral("Chat de Apontamento — registrar atendimento por conversa"));
    setAccessibleName(QStringLiteral("Chat de Apontamento"));
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
}

QSize ChatApontamentoFab::sizeHint() const { return {kBall + 2 * kMargin, kBall + 2 * kMargin}; }

QRect ChatApontamentoFab::ballRect() const { return {kMargin, kMargin, kBall, kBall}; }

void ChatApontamentoFab::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    // Hidden, the pointer goes through to what lies under it and the keyboard passes it by.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
    if (!shown && hasFocus()) clearFocus();
    setDown(false);
    // Each run starts from the value now on show, so a reversal halfway does not jump: caught at
    // scale 0.6 while hiding, the button grows from 0.6 back to 1.
    auto run = [](QVariantAnimation* a, double from, double to, int ms, const QEasingCurve& curve) {
        a->stop();
        a->setEasingCurve(curve);
        a->setStartValue(from);
        a->setEndValue(to);
        a->setDuration(Motion::scaled(ms));
        a->start();
    };
    run(m_scaleAnimation, m_scale, shown ? 1.0 : 0.35, kScaleMs, shown ? Motion::easeOutBack() : Motion::easeInCubic());
    run(m_fadeAnimation, m_opacity, shown ? 1.0 : 0.0, kFadeMs, QEasingCurve(QEasingCurve::Linear));
    // With a scaled duration of 0 the end values are written here, so the look is final when
    // setShown() returns.
    if (Motion::scaled(kScaleMs) == 0) {
        m_scaleAnimation->stop();
        m_fadeAnimation->stop();
        m_scale = shown ? 1.0 : 0.35;
        m_opacity = shown ? 1.0 : 0.0;
        update();
    }
}

// The disc takes clicks, not its square. The centre is (38, 38) and the radius 28, so the corner
// (10, 10) gives 784 + 784 = 1568, more than 784, and misses.
bool ChatApontamentoFab::hitButton(const QPoint& pos) const {
    if (!m_shown) return false;
    const QPointF d = QPointF(pos) - QRectF(ballRect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (kBall / 2.0) * (kBall / 2.0);
}

void ChatApontamentoFab::paintResting(QPainter& p) const {
    const QRectF ball = ballRect();
    // Soft shadow: a few discs of falling alpha below the ball.
    p.setPen(Qt::NoPen);
    // The discs overlap, so the shadow is darkest near the ball. The widest spreads by 6 and sits
    // 3 lower, reaching 9 below the ball, within the 10 of kMargin.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 14));
        const qreal spread = i * 1.5;
        p.drawEllipse(ball.translated(0, 3).adjusted(-spread, -spread, spread, spread));
    }
    BolinhaBola::paint(p, ball);
}

void ChatApontamentoFab::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ball = ballRect();
    if (m_scale == 1 && m_opacity == 1) {
        const qreal dpr = devicePixelRatioF();
        // The widget's size is fixed, so only a new pixel ratio, as on a move to another screen,
        // makes the picture stale.
        if (m_resting.isNull() || m_resting.devicePixelRatio() != dpr) {
            m_resting = QPixmap((QSizeF(size()) * dpr).toSize());
            m_resting.setDevicePixelRatio(dpr);
            m_resting.fill(Qt::transparent);
            QPainter picture(&m_resting);
            picture.setRenderHint(QPainter::Antialiasing);
            paintResting(picture);
        }
        p.drawPixmap(0, 0, m_resting);
    } else {
        p.setOpacity(m_opacity);
        p.translate(ball.center());
        p.scale(m_scale, m_scale);
        p.translate(-ball.center());
        paintResting(p);
    }
    p.setPen(Qt::NoPen);
    if (isDown()) {
        p.setBrush(QColor(255, 255, 255, 36));
        p.drawEllipse(ball);
    } else if (underMouse()) {
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawEllipse(ball);
    }
    // The focus ring is drawn at full size and strength even while the ball is still growing in.
    p.resetTransform();
    p.setOpacity(1);
    if (m_shown && FocusRing::shows(this)) FocusRing::paint(p, ball, kBall / 2.0, FocusRing::color(this));
}

QPoint buttonPositionInWindow(const QRect& windowBounds) {
    // QRect::right() is one less than x + width, so the edge is summed here: x 100 and width 1200
    // give 1300, and the button's left is 1220.
    const int right = windowBounds.x() + windowBounds.width();
    const int bottom = windowBounds.y() + windowBounds.height();
    return {right - 24 - 56, bottom - 24 - 56};
}

std::optional<QPoint> posicaoDoBotaoNaTela(const QWidget* mainWindow) {
    if (!mainWindow || !mainWindow->isWindow() || !mainWindow->isVisible()) return std::nullopt;
    return buttonPositionInWindow(mainWindow->frameGeometry());
}
