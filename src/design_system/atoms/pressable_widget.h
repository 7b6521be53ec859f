#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>
#include <QRectF>

#include <optional>

class InkRipple;
class QPainterPath;
class QVariantAnimation;
struct PressFeedbackStyle;

// The base of every custom-painted pressable: a button (Tab reaches it, Space,
// Enter and Return press it, `clicked` reports it, screen readers hear a
// button named by its accessible name or text) that tracks hover and press,
// draws the keyboard focus ring after its content, and on request spreads an
// ink ripple and blends its background between the colours of its states.
//
// Subclasses paint in paintContent() with the helpers below, say where the
// focus ring goes in focusRingShape(), and give their background colour for
// the current state in targetBackground().
class PressableWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit PressableWidget(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // Held down (Qt's "down": from the press until release or cancel).
    bool isPressed() const { return isDown(); }

    // The background for the current state, and as painted right now (it
    // blends after a change when a transition is set).
    virtual QColor targetBackground() const { return Qt::transparent; }
    QColor currentBackground() const;

protected:
    // Where the ring goes: around `shape` (or just inside it when `within`).
    struct RingShape {
        QRectF shape;
        qreal radius = 0;
        QColor color;
        bool within = true;
    };

    // Pointer hover counts only over hitButton()'s area, followed as the
    // pointer moves; the hand cursor shows only there.
    void setHoverOnlyOverHitArea(bool only);
    // Presses spread an ink ripple, from the pointer or, by keyboard, the middle.
    void enableRipple();
    // Background changes blend over `ms` (scaled) on `curve`; without this they jump.
    void setBackgroundTransition(int ms, const QEasingCurve& curve);
    // Runs `change`, which moves the state, and blends the background from its
    // look before it.
    template <typename Change>
    void changeLook(Change&& change) {
        const QColor before = currentBackground();
        change();
        blendBackgroundFrom(before);
    }

    virtual void paintContent(QPainter& painter) = 0;
    virtual RingShape focusRingShape() const = 0;
    // Hover, press or enabled state changed (after the base has reacted).
    virtual void interactionChanged() {}

    // The focus layer, then the ripple, over `shape` in `ink`.
    void paintPressFeedback(QPainter& painter, const QPainterPath& shape, const QColor& ink,
                            const PressFeedbackStyle& style) const;

    void paintEvent(QPaintEvent* event) final;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void blendBackgroundFrom(const QColor& from);
    QColor backgroundTowards(const QColor& target) const;
    void jumpBackground();
    void downChanged();

    bool m_hovered = false;
    bool m_hoverOnlyOverHitArea = false;
    InkRipple* m_ripple = nullptr;
    QVariantAnimation* m_background = nullptr;
    QColor m_backgroundFrom;
    QColor m_backgroundTo;  // the target when the state last changed
    std::optional<QPointF> m_pressAt;  // set during a pointer press only
};
