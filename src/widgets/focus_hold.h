#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Qt hands the focus of a control that is disabled (or hidden) to the next
// stop of the window, which may lie far off, in a list that then scrolls to
// it, or nowhere; and nothing gives it back when the control's work ends. A
// hold keeps the keyboard meanwhile on the control's panel, its nearest
// shown and enabled parent, and gives it back to the control once the
// control is enabled again, unless the focus moved on in between. On the
// panel a key does nothing: Tab and Shift+Tab go on from where the control
// stands, Escape goes on to the panel's parents, and text typed there is
// kept for the control to take (`takeTypedAhead`).
class FocusHold final : public QObject {
    Q_OBJECT
public:
    // Enables or disables `control`, the keyboard on it held while it is disabled.
    static void setEnabled(QWidget* control, bool enabled);
    // For a control that disables itself (a busy button): called just before,
    // holds the keyboard when it is on the control; nothing otherwise.
    static void holdIfFocused(QWidget* control);
    // Holds the keyboard for `control` wherever it stands now (on a stop
    // beside it that the work hides).
    static void hold(QWidget* control);
    // Gives the keyboard to `widget`, or while it is disabled holds it for
    // the widget (an overlay closing over a control whose work began).
    static void giveFocus(QWidget* widget, Qt::FocusReason reason);
    // What was typed on the panel during the last hold for `control`, emptied.
    static QString takeTypedAhead(QWidget* control);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusHold(QWidget* control);
    static FocusHold* of(QWidget* control);
    void start();
    void end();
    void step(bool forward);

    QWidget* m_control;
    QPointer<QWidget> m_panel;
    QMetaObject::Connection m_focusWatch;
    QString m_typed;
};
