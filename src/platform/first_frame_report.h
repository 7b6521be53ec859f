#pragma once

class QWidget;

// For the start-up benchmark (scripts/bench-startup.sh): with
// TESSURO_REPORT_FIRST_FRAME=1 in the environment, prints one line
//     first-frame <CLOCK_MONOTONIC nanoseconds>
// on standard output once `window` has first been put on screen and painted.
// Does nothing otherwise.
namespace FirstFrameReport {
void watch(QWidget* window);
}
