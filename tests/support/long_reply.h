#pragma once

// A chat reply of at least `chars` characters: lines of a printer log, a
// paragraph every seven, as a long answer of the IT assistant comes.
#include <QString>

inline QString longLogReply(qsizetype chars) {
    QString reply;
    const QString line = QStringLiteral("Linha de registro do spooler com o código de erro 0x0000011b. ");
    for (int i = 1; reply.size() < chars; ++i) {
        reply += line;
        if (i % 7 == 0) reply += QLatin1Char('\n');
    }
    return reply;
}
