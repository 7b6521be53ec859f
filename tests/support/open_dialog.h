#pragma once

#include <QTest>
#include <QWidget>

// The open overlay dialog of a kind in `window` (the last one opened), waited
// for up to five seconds; null when none opened, which the caller checks.
template <typename Dialog>
Dialog* openDialog(QWidget* window) {
    Dialog* found = nullptr;
    static_cast<void>(QTest::qWaitFor([&] {
        for (auto* d : window->findChildren<Dialog*>())
            if (!d->isClosed()) found = d;
        return found != nullptr;
    }, 5000));
    return found;
}

// Whether a dialog of that kind is open in `window` now.
template <typename Dialog>
bool anyOpenDialog(QWidget* window) {
    for (auto* d : window->findChildren<Dialog*>())
        if (!d->isClosed()) return true;
    return false;
}
