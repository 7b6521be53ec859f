#pragma once

#include <QList>
#include <QString>

// The second half of Fonts::prepareInBackground() (typography.h), for a
// start whose first screen is text.
namespace Fonts {

// A bundled face: one of the families of typography.h and one of its weights.
struct Face {
    QString family;
    int weight = 400;
};

// Once the QGuiApplication exists: the thread of prepareInBackground(), its
// set-up done, also registers what ensureLoaded() registers and `faces`, and
// fills Qt's font database, so that the window's thread only waits for them
// at its first text instead of doing that work itself. Does nothing without
// that thread, or a second time.
void loadInBackground(const QList<Face>& faces);

}  // namespace Fonts
