/*
 * Paints the sign-in button and animates how it answers the pointer. Hover, press and release end
 * in retarget, which sends two animations towards new goals; each step stores its value in
 * m_offset or m_shadow and asks for a repaint, and paintEvent draws from these two. The widget is
 * larger than the visible body to leave room for its shadow, so hover and hits are tested against
 * bodyRect. The blurred shadows are kept as pictures until the size or the pixel ratio changes.
 */
#include "features/login/sign_in_button.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/spinner.h"
#include "design_system/tokens/motion.h"
#include "features/login/login_art.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr int logoGap = 12;
constexpr int labelSize = 15;
constexpr int labelWeight = 600;

constexpr qreal spinnerSide = 20;
constexpr qreal spinnerStroke = 2.5;

struct ShadowLook {
    qreal dy;
    int blur;
    double opacity;
};
constexpr ShadowLook restShadow{4, 5, 0.22};
constexpr ShadowLook hoverShadow{10, 8, 0.34};

QFont labelFont() { return LoginArt::inter(labelSize, labelWeight); }

// Starts from the current value, so a reversal half-way does not jump: leaving at an offset of
// -0.4 runs from -0.4 to 0. A call for the goal already being approached is ignored, as a restart
// would stretch the time.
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
    : QAbstractButton(parent),
      m_offsetAnimation(new QVariantAnimation(this)),
      m_shadowAnimation(new QVariantAnimation(this)),
      m_spinner(new Spinner(this)) {
    setObjectName(QStringLiteral("signInButton"));
    setText(label());  // also its accessible name
    // Reached with Tab; Space or Enter press it.
    setFocusPolicy(Qt::StrongFocus);
    KeyboardPress::onEnter(this);
    // Without tracking, move events come only while a mouse button is held, and hover would go
    // unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    for (QVariantAnimation* a : {m_offsetAnimation, m_shadowAnimation}) {
        a->setDuration(feedbackMs);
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
    connect(this, &QAbstractButton::pressed, this, &SignInButton::retarget);
    connect(this, &QAbstractButton::released, this, &SignInButton::retarget);
}

void SignInButton::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    m_spinner->setRunning(loading);
    update();
}

void SignInButton::placeOver(const QRect& body) { setGeometry(body.marginsAdded(shadowRoom)); }

QSize SignInButton::sizeHint() const {
    const int content = qCeil(QFontMetricsF(labelFont()).horizontalAdvance(label())) +
                        LoginArt::msLogoSide + logoGap + 2 * 24;
    return QSize(content, bodyHeight).grownBy(shadowRoom);
}

bool SignInButton::hitButton(const QPoint& pos) const { return bodyRect().contains(pos); }

void SignInButton::mouseMoveEvent(QMouseEvent* event) {
    setHovered(bodyRect().contains(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void SignInButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SignInButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // A hidden button is under no pointer.
    setHovered(false);
}

void SignInButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_restShadow = QImage();
    m_hoverShadow = QImage();
}

void SignInButton::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    retarget();
}

// Being pressed wins over hover: the offset goes to 1 when down, to -1 under the pointer and to 0
// at rest. The shadow follows the pointer alone, so a mouse press moves the button but keeps the
// deep shadow.
void SignInButton::retarget() {
    towards(m_offsetAnimation, m_offset, isDown() ? 1.0 : (m_hovered ? -1.0 : 0.0));
    towards(m_shadowAnimation, m_shadow, m_hovered ? 1.0 : 0.0);
}

void SignInButton::prepareShadows(qreal dpr) {
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    auto render = [&](const ShadowLook& look) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // This block ends the painter before boxBlur works on the same pixels.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            QPainterPath body;
            body.addRoundedRect(QRectF(bodyRect()).translated(0, look.dy), cornerRadius, cornerRadius);
            p.fillPath(body, QColor(0, 0, 0, qRound(255 * look.opacity)));
        }
        LoginArt::boxBlur(image, qRound(look.blur * dpr));
        // Set after the drawing, which scales by hand; set earlier, the painter would apply the
        // ratio a second time.
        image.setDevicePixelRatio(dpr);
        return image;
    };
    m_restShadow = render(restShadow);
    m_hoverShadow = render(hoverShadow);
}

void SignInButton::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // Both shadows are made together, so the resting one tells for both; resizeEvent empties them.
    if (m_restShadow.isNull() || !qFuzzyCompare(m_restShadow.devicePixelRatio(), dpr))
        prepareShadows(dpr);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the shadow, the body and the content together; the widget stays in place, and so does
    // the area that takes clicks.
    p.translate(0, m_offset);
    // The shadow deepens by fading the deeper one in over the resting one.
    if (m_shadow < 1) {
        // The two weights add up to 1: at m_shadow 0.25 the resting shadow is drawn at 0.75 and
        // the deeper one at 0.25.
        p.setOpacity(1 - m_shadow);
        p.drawImage(0, 0, m_restShadow);
    }
    if (m_shadow > 0) {
        p.setOpacity(m_shadow);
        p.drawImage(0, 0, m_hoverShadow);
    }
    p.setOpacity(1);

    const QRectF body = bodyRect();
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);
    p.fillPath(shape, Qt::white);
    // In the shadow's room around the button, moving with it.
    if (FocusRing::shows(this)) FocusRing::paint(p, body, cornerRadius, FocusRing::brandColor());

    if (m_loading) {
        const QPointF c = body.center();
        Spinner::paint(p, QRectF(c.x() - spinnerSide / 2, c.y() - spinnerSide / 2, spinnerSide, spinnerSide),
                       LoginArt::spinner(), m_spinner->phase(), spinnerStroke);
        return;
    }
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(label());
    const qreal contentWidth = LoginArt::msLogoSide + logoGap + textWidth;
    const qreal left = body.center().x() - contentWidth / 2;
    LoginArt::paintMsLogo(p, QPointF(qRound(left), body.center().y() - LoginArt::msLogoSide / 2.0));
    p.setFont(font);
    p.setPen(LoginArt::buttonInk());
    // Aligned to the left, so the 2 pixels of spare width do not move the label.
    p.drawText(QRectF(left + LoginArt::msLogoSide + logoGap, body.top(), textWidth + 2, body.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label());
}
