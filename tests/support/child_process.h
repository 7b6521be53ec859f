#pragma once

// Helpers for tests that start programs: a free loopback port, the built
// executable, children that die with the test, and waiting on a log line.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

// A loopback port nobody listens on (at the moment of asking).
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The program the build made, beside the tests.
inline QString tessuroExecutable() { return qEnvironmentVariable("TESSURO_BIN_DIR") + QStringLiteral("/tessuro"); }

// Children die with the test, even when it crashes.
inline void dieWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks the child to end, then makes it.
inline void stopChild(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Runs the event loop until `log` (grown from the child's stderr) holds
// `text`, the child ends, or `ms` pass.
inline bool waitForLog(QProcess& process, QString& log, const QString& text, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        log += QString::fromUtf8(process.readAllStandardError());
        if (log.contains(text)) return true;
        if (process.state() == QProcess::NotRunning) break;
        QTest::qWait(20);
    }
    log += QString::fromUtf8(process.readAllStandardError());
    return log.contains(text);
}
