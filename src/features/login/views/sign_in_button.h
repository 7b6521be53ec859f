#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/pressable_styles.h"

#include <QImage>

class QVariantAnimation;
class Spinner;

// The white "Entrar com Microsoft 365" button of the sign-in card.
//
// Hovered it rises 1 pixel and its shadow deepens; held down it sinks 1 pixel;
// both changes take 200 ms on the standard curve, starting from wherever the
// look is at that moment. Tab reaches it (with a gold focus ring around it);
// Space and Enter press it. While loading it shows a small spinner in place of
// the logo and label. The feedback plays while loading too: the screen decides
// what a click does.
//
// The widget is larger than the button it draws, by the room its shadow needs;
// only the button itself (bodyRect()) reacts to the pointer. Place it with
// placeOver().
class SignInButton : public PressableWidget {
    Q_OBJECT
public:
    static constexpr SignInButtonStyle look{};
    static constexpr int bodyHeight = look.bodyHeight;
    static constexpr qreal cornerRadius = look.cornerRadius;
    static constexpr int feedbackMs = look.feedbackMs;
    // Room around the button for its shadow.
    static constexpr QMargins shadowRoom = look.shadowRoom;

    explicit SignInButton(QWidget* parent = nullptr);

    static QString label() { return QStringLiteral("Entrar com Microsoft 365"); }

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // isHovered() counts only over the button itself; isPressed() is Qt's
    // "down" (tap down until tap up or cancel).
    // The button's vertical offset now, -1 (risen) to 1 (sunk), and the depth
    // of its shadow, 0 (resting) to 1 (hovered).
    qreal offset() const { return m_offset; }
    qreal shadowDepth() const { return m_shadow; }

    // The button's rest rectangle in the widget's coordinates.
    QRect bodyRect() const { return rect().marginsRemoved(shadowRoom); }
    // Puts the widget so that the button itself covers `body` (parent coordinates).
    void placeOver(const QRect& body);

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override;
    bool hitButton(const QPoint& pos) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage renderShadow(const SignInButtonStyle::Shadow& shadow, qreal devicePixelRatio) const;

    bool m_loading = false;
    qreal m_offset = 0;
    qreal m_shadow = 0;
    QVariantAnimation* m_offsetAnimation;
    QVariantAnimation* m_shadowAnimation;
    Spinner* m_spinner;
    QImage m_restShadow;
    QImage m_hoverShadow;
};
