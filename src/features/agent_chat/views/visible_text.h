#pragma once

#include <QString>

// Text shown so that nothing in it can hide: control characters become their
// pictures ("␀", "␛", "␍"…) and invisible or look-alike characters (zero-width
// and bidi marks, non-breaking and other odd spaces, separators, private and
// unassigned code points) become "\u{…}" marks with their code in hex.
namespace VisibleText {

// A command to approve: every control character is marked; a line break
// shows as "␊" and still breaks the line, so a script keeps its shape.
QString command(const QString& text);
// A command's output: line breaks and tabs stay as they are, "\r\n" is one
// break, and every other control character is marked.
QString output(const QString& text);

}  // namespace VisibleText
