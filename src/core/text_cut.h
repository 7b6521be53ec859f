#pragma once

#include <QStringView>

// The length of the longest start of `text` of at most `maxUnits` UTF-16
// units that ends between two characters as a reader sees them: never inside
// a surrogate pair, nor between a letter and its combining marks.
qsizetype wholeCharacterPrefixLength(QStringView text, qsizetype maxUnits);
