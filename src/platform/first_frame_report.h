#pragma once

class QWidget;

// For the start-up benchmark (scripts/bench-startup.sh): with
// TESSURO_REPORT_FIRST_FRAME=1 in the environment, prints one line
//     first-frame <CLOCK_MONOTONIC nanoseconds> <process CPU nanoseconds> <window thread CPU nanoseconds>
// on standard output once `widget` has first been painted in a window on
// screen and that frame has been flushed. Does nothing otherwise. The CPU
// time (every thread's, from exec) does not grow with other programs' load.
//
// Watch what the user is waiting to see (the first screen), not the window
// around it: a window is often exposed before its content has been built.
namespace FirstFrameReport {
void watch(QWidget* widget);
}
