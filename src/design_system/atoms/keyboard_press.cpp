/*
 * Puts an event filter on a button, owned by the button as its child, that turns Enter or Return
 * into an animated click.
 */
#include "design_system/atoms/keyboard_press.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace {

class EnterPresses final : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button), m_button(button) {
        setObjectName(QStringLiteral("enterPresses"));
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The keypad's Enter carries KeypadModifier, so that one is allowed; with another modifier
        // the key goes on to the button.
        if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
        // Held down, one press: the key repeats only while the button is down.
        if (!key->isAutoRepeat() && m_button->isEnabled() && !m_button->isDown()) m_button->animateClick();
        // Consumed even when no click follows, so repeats do not reach the button.
        return true;
    }

private:
    QAbstractButton* m_button;
};

}  // namespace

namespace KeyboardPress {

void onEnter(QAbstractButton* button) {
    if (button) new EnterPresses(button);
}

}  // namespace KeyboardPress
