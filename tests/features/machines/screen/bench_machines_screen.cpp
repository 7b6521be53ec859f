// The machines screen with a fleet of 5,000 machines of 100 applications
// each from the in-process stand-in: opening it to its first frame over the
// kept list, scrolling the list from one end to the other a step a frame,
// and one search keystroke at a time, each with the repaint it causes.
//
//   cmake --build build/dev --target bench_machines_screen
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_machines_screen
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/screen/machines_screen.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>

#include <cstdio>

using scrollbench::percentiles;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    const int fleet = qEnvironmentVariableIntValue("TESSURO_BENCH_MACHINES") > 0
                          ? qEnvironmentVariableIntValue("TESSURO_BENCH_MACHINES")
                          : 5000;
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    env.server().seed().machines.addFleet(fleet);
    // The fleet's online third counts from the real clock.
    env.fakes().clock->current = QDateTime::currentDateTime();
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    MachinesNotifier& machines = env.services().machines();
    QElapsedTimer wait;
    wait.start();
    while ((!machines.state().hasData() || machines.loadInFlight()) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%lld machines in the list; software rendering (%s)\n",
                static_cast<long long>(machines.state().machines.size()), qPrintable(QGuiApplication::platformName()));

    // Opening over the kept list: build, lay out and paint the first frame.
    QList<double> opening;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto* screen = new MachinesScreen(machinesScreenDeps(env.services(), {}));
        screen->resize(1280, 800);
        screen->show();
        screen->repaint();
        opening.append(clock.nsecsElapsed() / 1e6);
        delete screen;
        QCoreApplication::processEvents();
    }
    percentiles("opening to the first frame", opening);

    // Each scroll frame: the step, then the repaint of the list's viewport,
    // timed on the clock and in the UI thread's processor time (a busy
    // machine inflates the clock). With `periodMs` the event loop runs between
    // frames at that rate, as it does between a wheel's steps (cards made
    // ahead in idle turns then); without it the frames follow one another
    // with no turn of the loop, the method of the first figures.
    // TESSURO_BENCH_FRAMES bounds the frames (0: to the list's end).
    const int maxFrames = qEnvironmentVariableIsSet("TESSURO_BENCH_FRAMES")
                              ? qEnvironmentVariableIntValue("TESSURO_BENCH_FRAMES")
                              : 1500;
    const auto scrollRun = [&](MachinesScreen& screen, const char* what, int periodMs) {
        QScrollBar* bar = screen.list()->verticalScrollBar();
        scrollbench::scroll(screen.list(), 120, what, periodMs, maxFrames);
        std::printf("  %lld cards held at the end\n", static_cast<long long>(screen.list()->builtCount()));
        bar->setValue(bar->maximum());
        screen.repaint();
        QList<double> jump;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(i % 2 ? bar->maximum() : 0);
            screen.list()->viewport()->repaint();
            jump.append(frame.nsecsElapsed() / 1e6);
        }
        percentiles("jumping end to end, a frame", jump);
    };

    // A search typed a key at a time, then erased, each with its repaint;
    // with `periodMs` the event loop runs between keys at that rate.
    const auto searchRun = [&](MachinesScreen& screen, const char* what, int periodMs) {
        const QString typed = QStringLiteral("frota-01");
        QList<double> keys, cpu, filters;
        const auto keystroke = [&](const QString& text) {
            QElapsedTimer key;
            key.start();
            const double cpuStart = frametiming::threadCpuMs();
            screen.searchField()->setText(text);
            filters.append(key.nsecsElapsed() / 1e6);
            screen.repaint();
            keys.append(key.nsecsElapsed() / 1e6);
            cpu.append(frametiming::threadCpuMs() - cpuStart);
            while (key.elapsed() < periodMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, int(periodMs - key.elapsed()));
                if (key.elapsed() < periodMs) QThread::usleep(200);
            }
        };
        for (int n = 1; n <= typed.size(); ++n) keystroke(typed.left(n));
        for (int n = typed.size() - 1; n >= 0; --n) keystroke(typed.left(n));
        percentiles(what, keys);
        percentiles("  in the UI thread's processor time", cpu);
        percentiles("  of which the filter and the list", filters);
    };
    // Each method on a screen of its own, its cards built by its own run:
    // the scroll, then the search over the list as the scroll left it.
    for (const int period : {16, 0}) {
        MachinesScreen screen(machinesScreenDeps(env.services(), {}));
        screen.resize(1280, 800);
        screen.show();
        screen.repaint();
        QCoreApplication::processEvents();
        std::printf(period > 0 ? "-- the event loop turned between frames (60 Hz) and keys (every 120 ms)\n"
                               : "-- no turn of the event loop between frames or keys\n");
        scrollRun(screen, "scrolling down, a frame", period);
        searchRun(screen, "a search keystroke", period > 0 ? 120 : 0);
    }
    std::printf("goals: opening <= 150 ms, scrolling frames <= 8 ms, a keystroke <= 16 ms\n");
    return 0;
}
