#pragma once

// What a widget's paint puts on screen as text: every run of glyphs it
// draws (a line of a wrapped text is one run), with the box it takes, in
// the widget's coordinates. Read through a paint device that records
// instead of rasterising, so a test sees the words as drawn (elided, cut
// or whole), not what a getter says they should be.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

struct DrawnText {
    QString text;
    QRectF box;  // from the run's ascent to its descent
    QColor ink = {};  // the pen the run was drawn with
};

// The widget and its children, painted once as they stand.
QList<DrawnText> drawnTexts(QWidget* widget);
