#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small but real Word document (.docx: a ZIP of the three parts Word needs,
// stored without compression), one paragraph per line.
QByteArray sampleDocx(const QStringList& paragraphs);
