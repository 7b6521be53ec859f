#pragma once

#include <QEvent>
#include <QObject>

// Counts the key presses that reach what it watches.
class KeyCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};
