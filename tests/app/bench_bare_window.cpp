// The yardstick of scripts/bench-startup.sh: one empty window of the main
// window's size, in a program linked against the same libraries as the app.
#include "platform/first_frame_report.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 800);
    FirstFrameReport::watch(&window);
    window.show();
    return QApplication::exec();
}
