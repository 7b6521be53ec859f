#pragma once

#include <QString>

#include <functional>

// Opens a file in the program the system associates with its type (on
// Windows through explorer.exe, elsewhere through xdg-open). The path goes
// as one argument, never through a shell. False when nothing could be
// started. `lateFailure`, when given, is called on the UI thread when the
// opener started but reported soon after that no program took the file (a
// desktop without an association for the type); a program that opened the
// file and exits later is not a failure.
bool openWithAssociatedProgram(const QString& path, std::function<void()> lateFailure = {});

// Replaces the opener (tests); an empty function puts the system's back.
void setAssociatedProgramOpener(std::function<bool(const QString&)> opener);
