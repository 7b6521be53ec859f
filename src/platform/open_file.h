#pragma once

#include <QString>

#include <functional>

// Opens a file in the program the system associates with its type (on
// Windows through explorer.exe, elsewhere through the desktop's opener).
// The path goes as one argument, never through a shell. False when nothing
// could be started.
bool openWithAssociatedProgram(const QString& path);

// Replaces the opener (tests); an empty function puts the system's back.
void setAssociatedProgramOpener(std::function<bool(const QString&)> opener);
