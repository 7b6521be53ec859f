#include "core/text_cut.h"

#include <QString>
#include <QTextBoundaryFinder>

qsizetype wholeCharacterPrefixLength(QStringView text, qsizetype maxUnits) {
    if (maxUnits >= text.size()) return text.size();
    if (maxUnits <= 0) return 0;
    // A few units past the cut are enough to tell whether it is a boundary.
    const QString around = text.left(maxUnits + 8).toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around);
    finder.setPosition(maxUnits);
    if (finder.isAtBoundary()) return maxUnits;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}
