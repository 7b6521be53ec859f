#pragma once

#include <QStringList>

// The main window's process mode: single-instance rule, configuration,
// window, tray and the application root, in that order.
void startMainMode(const QStringList& arguments);
