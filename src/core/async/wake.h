#pragma once

#include <QObject>

// A signal to await that can outlive its owner. QCoro resumes a signal's
// waiter through a queued call to the sender, and Qt drops that call with
// the sender: a waiter on an object destroyed meanwhile would wait for good,
// its frame never freed. The owner holds its Wake in a shared_ptr, each
// waiter keeps a copy while it waits, and the owner rings it from its
// destructor too, so every waiter resumes and finds the owner gone.
class Wake final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void rang();
};
