/*
 * Parks the window's focus on a parent panel while a control cannot have it. start() picks the
 * panel and puts this object's event filter on both widgets; eventFilter() then gives the focus
 * back on re-enabling, or handles the keys typed meanwhile. end() undoes what start() installed
 * but leaves the typed text to be taken.
 */
#include "widgets/focus_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <utility>

namespace {

// The window's focus, whether or not the window is the active one: Qt moves
// it off a disabled control in either case.
bool keyboardOn(const QWidget* control) {
    const QWidget* focus = control->window()->focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

}  // namespace

FocusHold::FocusHold(QWidget* control) : QObject(control), m_control(control) {}

// The hold is a direct child of its control, so it is found again on later calls, keeps its typed
// text between them and is deleted with the control.
FocusHold* FocusHold::of(QWidget* control) {
    if (auto* hold = control->findChild<FocusHold*>(QString(), Qt::FindDirectChildrenOnly)) return hold;
    return new FocusHold(control);
}

void FocusHold::setEnabled(QWidget* control, bool enabled) {
    // This must come before the disabling: afterwards Qt has moved the focus away and keyboardOn()
    // would find nothing to hold.
    if (!enabled) holdIfFocused(control);
    control->setEnabled(enabled);
}

void FocusHold::holdIfFocused(QWidget* control) {
    if (control->isEnabled() && keyboardOn(control)) of(control)->start();
}

void FocusHold::hold(QWidget* control) { of(control)->start(); }

void FocusHold::giveFocus(QWidget* widget, Qt::FocusReason reason) {
    if (widget->isEnabled()) widget->setFocus(reason);
    else hold(widget);
}

QString FocusHold::takeTypedAhead(QWidget* control) {
    auto* hold = control->findChild<FocusHold*>(QString(), Qt::FindDirectChildrenOnly);
    return hold ? std::exchange(hold->m_typed, QString()) : QString();
}

void FocusHold::start() {
    // A second start() first drops the earlier filters and watch, so they never pile up or stay on
    // a former panel.
    end();
    QWidget* panel = m_control->parentWidget();
    for (; panel; panel = panel->isWindow() ? nullptr : panel->parentWidget())
        if (panel->isEnabled() && panel->isVisible()) break;
    if (!panel) return;
    m_panel = panel;
    m_typed.clear();
    m_control->installEventFilter(this);
    panel->installEventFilter(this);
    panel->setFocus(Qt::OtherFocusReason);
    // The keyboard moved on (a click, a Tab): the control no longer gets it
    // back. A window losing the focus to another keeps its hold.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != m_panel) end();
    });
}

void FocusHold::end() {
    disconnect(m_focusWatch);
    m_control->removeEventFilter(this);
    if (m_panel) m_panel->removeEventFilter(this);
    m_panel.clear();
}

// The next stop after (or before) the control, as Tab from the control
// itself would find it, kept in view in the scrolling areas around it.
void FocusHold::step(bool forward) {
    // The focus chain is a ring, so the search below stops once it is back at the control.
    const auto next = [forward](QWidget* w) { return forward ? w->nextInFocusChain() : w->previousInFocusChain(); };
    QWidget* target = nullptr;
    for (QWidget* w = next(m_control); w && w != m_control; w = next(w)) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy() &&
            w->window() == m_control->window()) {
            target = w;
            break;
        }
    }
    if (!target) return;
    // Ended here by hand, since the focus watch runs only when the application's focus changes,
    // which an inactive window does not cause.
    end();
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* w = target->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(target))
            area->ensureWidgetVisible(target);
}

bool FocusHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::EnabledChange && m_control->isEnabled()) {
        // end() clears `m_panel`, so the panel is copied first to check that it still has the
        // focus.
        const QPointer<QWidget> panel = m_panel;
        end();
        if (panel && panel->window()->focusWidget() == panel && m_control->isVisible())
            m_control->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (watched == m_panel && event->type() == QEvent::KeyPress && m_panel->window()->focusWidget() == m_panel) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is left out on purpose: capitals and Shift+Tab still count as plain.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Shift+Tab may come as Backtab or as Tab with Shift; both step backwards.
            step(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) return false;
        if (key->key() == Qt::Key_Backspace) m_typed.chop(1);
        else if (plain && !key->text().isEmpty() && key->text().front().isPrint()) m_typed += key->text();
        // Keys that get this far, Enter included, are consumed so that the panel's parents do not
        // act on them.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
