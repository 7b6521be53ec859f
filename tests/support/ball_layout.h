#pragma once

// Where a person's hands find the floating ball's controls, in the window's
// coordinates, as this build lays the window out. Worked out offscreen with
// the same fonts an X server gets, so tests that click a real ball on an X
// server click where its buttons are.

#include <QPoint>

struct BallPanelLayout {
    QPoint areaToggle;
    QPoint openHub;
    QPoint collapse;
    QPoint end;
    QPoint titleBlock;  // the header's drag handle
    QPoint input;
};

BallPanelLayout ballPanelLayout();
