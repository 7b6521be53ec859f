#pragma once

#include <QString>

// A ticket's HTML description as plain text: line breaks where the markup
// broke lines, every other tag dropped, entities decoded (named, decimal
// and hexadecimal), blank lines and runs of blanks squeezed.
QString textoDaDescricao(const QString& html);
