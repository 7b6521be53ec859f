/*
 * Draws the white sign-in button with its logo, label and shadow, or a spinner in place of logo
 * and label while loading. A change of hover or press starts two animations; their values land in
 * m_offset and m_shadow, and each step asks for a repaint that paintContent() draws from those two
 * numbers. The widget is larger than the visible button by shadowRoom, so placing, size hint and
 * hit test all convert between the two. The shadow pictures are kept until the size or the pixel
 * ratio changes.
 */
#include "features/login/views/sign_in_button.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/spinner.h"
#include "design_system/tokens/motion.h"
#include "features/login/views/login_art.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr const SignInButtonStyle& look = SignInButton::look;

QFont labelFont() { return LoginArt::inter(look.labelSize, look.labelWeight); }

// Starts from the value now shown, so a reversal halfway does not jump. An animation already on
// its way to `to` is left alone, since restarting it would begin its full duration again. The
// exact comparison works because the targets are the literals -1, 0 and 1.
void towards(QVariantAnimation* animation, qreal from, qreal to) {
    if (animation->state() == QAbstractAnimation::Running && animation->endValue().toReal() == to) return;
    animation->stop();
    if (from == to) return;
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}
}  // namespace

SignInButton::SignInButton(QWidget* parent)
    : PressableWidget(parent),
      m_offsetAnimation(new QVariantAnimation(this)),
      m_shadowAnimation(new QVariantAnimation(this)),
      m_spinner(new Spinner(this)) {
    setObjectName(QStringLiteral("signInButton"));
    setText(label());  // also its accessible name
    // Reached with Tab, or taken by a click; Space or Enter press it.
    setFocusPolicy(Qt::StrongFocus);
    setHoverOnlyOverHitArea(true);

    for (QVariantAnimation* a : {m_offsetAnimation, m_shadowAnimation}) {
        a->setDuration(Motion::scaled(look.feedbackMs));
        a->setEasingCurve(Motion::standard());
    }
    connect(m_offsetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_offset = v.toReal();
        update();
    });
    connect(m_shadowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shadow = v.toReal();
        update();
    });
}

// Switches what paintContent() draws and runs the spinner only while it shows; it does not itself
// disable the button.
void SignInButton::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    m_spinner->setRunning(loading);
    update();
}

void SignInButton::placeOver(const QRect& body) { setGeometry(body.marginsAdded(shadowRoom)); }

QSize SignInButton::sizeHint() const {
    // Rounded up so that a fractional text width does not cost the label its last pixel.
    const int content = qCeil(QFontMetricsF(labelFont()).horizontalAdvance(label())) +
                        LoginArt::msLogoSide + look.logoGap + 2 * look.sidePadding;
    return QSize(content, bodyHeight).grownBy(shadowRoom);
}

bool SignInButton::hitButton(const QPoint& pos) const { return bodyRect().contains(pos); }

void SignInButton::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    // Both pictures were drawn for the old size; a null one is made again when it next shows.
    m_restShadow = QImage();
    m_hoverShadow = QImage();
}

void SignInButton::interactionChanged() {
    // A press wins over hover: the button rises one pixel under the pointer and sinks to one below
    // its resting place when held. The shadow follows hover alone.
    towards(m_offsetAnimation, m_offset, isDown() ? 1.0 : (isHovered() ? -1.0 : 0.0));
    towards(m_shadowAnimation, m_shadow, isHovered() ? 1.0 : 0.0);
}

QImage SignInButton::renderShadow(const SignInButtonStyle::Shadow& shadow, qreal dpr) const {
    // The blur is given in logical pixels and wanted in device pixels: 10 at a ratio of 1.5
    // becomes 15.
    QImage image = LoginArt::roundedRectShadow(size(), QRectF(bodyRect()).translated(0, shadow.dy), cornerRadius,
                                               QColor(0, 0, 0, qRound(255 * shadow.opacity)), qRound(shadow.blur * dpr),
                                               dpr);
    // Without the ratio, drawImage() would take device pixels for logical ones and draw the shadow
    // too large on a scaled screen.
    image.setDevicePixelRatio(dpr);
    return image;
}

PressableWidget::RingShape SignInButton::focusRingShape() const {
    // In the shadow's room around the button, moving with it.
    return {.shape = QRectF(bodyRect()).translated(0, m_offset),
            .radius = cornerRadius,
            .color = FocusRing::brandColor(),
            .within = false};
}

void SignInButton::paintContent(QPainter& p) {
    const qreal dpr = devicePixelRatioF();
    // Each shadow is drawn the first time it shows: a button at rest (every
    // first frame) never needs the deeper one.
    auto ready = [&](QImage& image, const SignInButtonStyle::Shadow& shadow) -> const QImage& {
        // The ratio is compared too, as it can change without a resize when the window moves to
        // another screen.
        if (image.isNull() || !qFuzzyCompare(image.devicePixelRatio(), dpr)) image = renderShadow(shadow, dpr);
        return image;
    };

    p.translate(0, m_offset);
    // The shadow deepens by fading the deeper one in over the resting one.
    if (m_shadow < 1) {
        // At m_shadow 0.25 the resting shadow is drawn at 0.75 and the deeper one at 0.25; at
        // either end only one is drawn.
        p.setOpacity(1 - m_shadow);
        p.drawImage(0, 0, ready(m_restShadow, look.restShadow));
    }
    if (m_shadow > 0) {
        p.setOpacity(m_shadow);
        p.drawImage(0, 0, ready(m_hoverShadow, look.hoverShadow));
    }
    p.setOpacity(1);

    const QRectF body = bodyRect();
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);
    p.fillPath(shape, Qt::white);

    if (m_loading) {
        const QPointF c = body.center();
        const qreal side = look.spinnerSide;
        Spinner::paint(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), LoginArt::spinner(),
                       m_spinner->phase(), look.spinnerStroke);
        return;
    }
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(label());
    const qreal contentWidth = LoginArt::msLogoSide + look.logoGap + textWidth;
    const qreal left = body.center().x() - contentWidth / 2;
    // The logo starts on a whole logical pixel to keep its squares' sides sharp, while the text
    // keeps the exact position.
    LoginArt::paintMsLogo(p, QPointF(qRound(left), body.center().y() - LoginArt::msLogoSide / 2.0));
    p.setFont(font);
    p.setPen(LoginArt::buttonInk());
    // The 2 spare pixels keep rounding in the text layout from clipping the label.
    p.drawText(QRectF(left + LoginArt::msLogoSide + look.logoGap, body.top(), textWidth + 2, body.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label());
}
