// One machine's console over a long session: commands sent one after the
// other to a remote machine of the in-process stand-in (served from a thread
// of its own), each answered with an output of 20,000 characters in 200
// lines, each timed from Enter to the frame that shows its output; the
// heap and resident memory as the session grows past the kept history's
// bound; then a scroll step and a new width in the full console.
//
//   cmake --build build/dev-release --target bench_terminal_panel
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_terminal_panel [commands]
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/machines/screen/terminal_panel.h"
#include "support/async_test.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

using scrollbench::percentiles;

namespace {

const QString kRemote = QStringLiteral("DORNELL-RH-003");

// 200 lines of 98 characters and their line breaks: 20,000 characters.
QByteArray twentyThousandCharacters() {
    QByteArray output;
    for (int line = 0; line < 200; ++line) {
        QByteArray text = QStringLiteral("%1  svchost  ").arg(line, 4, 10, QLatin1Char('0')).toUtf8();
        while (text.size() < 98) text += "0123456789 abcdefghij ";
        output += text.left(98) + "\\r\\n";
    }
    return output;
}

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / 1048576.0 : 0;
}

double heapMb() { return double(mallinfo2().uordblks) / 1048576.0; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scroll to the end in one step: the frame timed is the one at the end.
    if (qEnvironmentVariableIsEmpty("TESSURO_ANIMATION_SCALE")) qputenv("TESSURO_ANIMATION_SCALE", "0");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    const int commands = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    SignedInFixture env;
    if (!env.ready() || !env.signIn(QStringLiteral("thiago.albuquerque@grupodornell.com.br"))) {
        std::fprintf(stderr, "the stand-in or the sign-in failed\n");
        return 1;
    }
    DevScript answer;
    answer.status = 200;
    answer.rawBody = QByteArray(R"({"output":")") + twentyThousandCharacters() + QByteArray(R"("})");
    env.server().script("POST", QStringLiteral("/api/machines/") + kRemote + QStringLiteral("/command"), answer);
    // The sign-in's own requests end before the stand-in moves.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread serving;
    serving.start();
    env.server().serveFrom(&serving);

    MachineRecord record;
    record.hostname = kRemote;
    machines_screen::TerminalPanel panel(record, machinesScreenDeps(env.services(), {}).console);
    panel.resize(900, 420);
    panel.show();
    panel.repaint();
    std::printf("%d commands of 20,000 characters to %s; software rendering (%s)\n", commands, qPrintable(kRemote),
                qPrintable(QGuiApplication::platformName()));

    QList<double> wall, cpu, wallAfterBound, cpuAfterBound, frames;
    for (int i = 1; i <= commands; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = frametiming::threadCpuMs();
        panel.input()->setText(QStringLiteral("Get-Process #%1").arg(i));
        panel.run();
        while (panel.isRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        // The scroll to the end, queued for the next turn, then the frame.
        QCoreApplication::processEvents();
        QElapsedTimer frame;
        frame.start();
        panel.repaint();
        frames.append(frame.nsecsElapsed() / 1e6);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double cpuMs = frametiming::threadCpuMs() - cpuStart;
        wall.append(ms);
        cpu.append(cpuMs);
        if (i > 60) {
            wallAfterBound.append(ms);
            cpuAfterBound.append(cpuMs);
        }
        if (i == 1 || i == 10 || i == 25 || i == 60 || i == commands)
            std::printf("command %3d: Enter to its output painted %7.2f ms (processor %7.2f ms)\n", i, ms, cpuMs);
        if (i % 20 == 0 || i == 1) {
            // The stand-in keeps every request and record it got: not the console's memory.
            QMetaObject::invokeMethod(
                &env.server(),
                [&] {
                    env.server().clearRequests();
                    env.server().seed().agentAudit.clear();
                    env.server().seed().machines.commands.clear();
                },
                Qt::BlockingQueuedConnection);
            std::printf("  after %3d: %3lld entries kept, heap %6.1f MB, resident %6.1f MB\n", i,
                        static_cast<long long>(panel.lines().size()), heapMb(), residentMb());
        }
    }
    percentiles("every command, Enter to painted", wall);
    percentiles("  in the UI thread's processor time", cpu);
    percentiles("  of which the frame", frames);
    percentiles("commands after the 60th", wallAfterBound);
    percentiles("  in the UI thread's processor time", cpuAfterBound);

    // The full console: a scroll step of the lines, and a new width.
    QScrollBar* bar = panel.lineView()->verticalScrollBar();
    QList<double> steps;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() - 40);
        panel.lineView()->viewport()->repaint();
        steps.append(clock.nsecsElapsed() / 1e6);
    }
    percentiles("full console, a scroll step of 40 px", steps);
    QList<double> widths, widthsCpu;
    for (int i = 0; i < 4; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = frametiming::threadCpuMs();
        panel.resize(i % 2 ? 900 : 760, 420);
        QCoreApplication::processEvents();
        panel.repaint();
        widths.append(clock.nsecsElapsed() / 1e6);
        widthsCpu.append(frametiming::threadCpuMs() - cpuStart);
    }
    percentiles("full console, a new width", widths);
    percentiles("  in the UI thread's processor time", widthsCpu);
    std::printf("goal: the 60th command shows in <= 30 ms; memory flat once the history is at its bound\n");
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        &env.server(), [&] { env.server().serveFrom(app.thread()); }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}
