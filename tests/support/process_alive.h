#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whether `pid` runs, read from /proc. A killed process nobody reaps stays a
// zombie: that counts as gone.
inline bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}
