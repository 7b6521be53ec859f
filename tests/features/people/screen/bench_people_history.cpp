// The people screen's history with 2,000 jobs of four steps each from the
// in-process stand-in (serving from a thread of its own, so its work is not
// counted as the screen's): the first build of the rows, a search keystroke
// (filter and the frame after it), and a follow-up tick's silent reload of
// both lists (the history's and the blocked people's, about 1,200) with the
// rows kept in place: every turn of the event loop until both answers are
// shown is timed, and the worst turn of each tick is what a frame waits for.
// Times are on the clock and in the UI thread's processor time (a busy
// machine inflates the clock). TESSURO_BENCH_EACH prints every keystroke.
// Under `valgrind --tool=callgrind --instr-atstart=no` only the ticks are
// counted.
//
//   cmake --build build/dev --target bench_people_history
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_people_history [ticks]
//
// Not a test: it prints numbers and always succeeds.

#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "design_system/theme/theme.h"
#include "features/people/state/people_lists.h"
#include "features/people/screen/people_screen.h"
#include "features/people/screen/sections.h"
#include "support/async_test.h"
#include "support/list_seeds.h"
#include "support/signed_in_fixture.h"

#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "widgets/lazy_card_column.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void report(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double p) { return values[std::min(values.size() - 1, size_t(p * double(values.size())))]; };
    std::printf("%-34s n=%3zu  p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", name, values.size(), at(0.5), at(0.95),
                values.back());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready() || !env.signIn(QStringLiteral("juliana.ribeiro@grupodornell.com.br"))) {
        std::fprintf(stderr, "the stand-in or the sign-in failed\n");
        return 1;
    }
    env.server().seed().offboarding.jobs.clear();
    for (const Json& job : listseeds::peopleJobs(2000)) env.server().seed().offboarding.jobs << job;
    OffboardingJobsNotifier& jobs = env.services().offboardingJobs();
    OnLeaveNotifier& onLeave = env.services().onLeave();
    // The sign-in's own requests (the machine report, the assistants'
    // logins) end before the stand-in moves: a connection open then breaks.
    runTask(jobs.load());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread serving;
    serving.start();
    env.server().serveFrom(&serving);
    runTask(onLeave.load());
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("%lld jobs, %lld people blocked\n", static_cast<long long>(jobs.state().jobs.size()),
                static_cast<long long>(onLeave.state().jobs.size()));

    // Started as the list is published, before the screen's own slots run.
    QElapsedTimer published;
    QObject::connect(&jobs, &JobListNotifier::changed, &app, [&published] { published.start(); });
    PeopleScreenDeps deps;
    deps.repository = &env.services().peopleRepository();
    deps.jobs = &jobs;
    deps.onLeave = &onLeave;
    deps.worker = &env.services().workerStatus();
    deps.auth = &env.auth();
    QElapsedTimer build;
    build.start();
    const double buildCpu = frametiming::threadCpuMs();
    PeopleScreen screen(std::move(deps));
    screen.resize(1000, 900);
    screen.show();
    QApplication::processEvents();
    std::printf("%-34s %9.1f ms  (processor %.1f ms)\n", "open with 2,000 rows", ms(build),
                frametiming::threadCpuMs() - buildCpu);
    std::fflush(stdout);
    // Let the rows made in idle turns come before the timing.
    for (int i = 0; i < 50; ++i) QApplication::processEvents();

    people_screen::HistorySection* section = screen.historySection();
    std::vector<double> keystrokes;
    std::vector<double> keystrokesCpu;
    const bool each = qEnvironmentVariableIsSet("TESSURO_BENCH_EACH");
    const QString typed = QStringLiteral("pessoa de teste 19");
    for (int round = 0; round < 2; ++round) {
        section->searchField()->clear();
        for (int i = 0; i < 50; ++i) QApplication::processEvents();
        for (int i = 1; i <= typed.size(); ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = frametiming::threadCpuMs();
            section->searchField()->setText(typed.left(i));
            screen.repaint();
            keystrokes.push_back(ms(t));
            keystrokesCpu.push_back(frametiming::threadCpuMs() - cpu);
            if (each)
                std::printf("  \"%s\" %.2f ms (processor %.2f ms), %lld rows shown\n", qPrintable(typed.left(i)),
                            keystrokes.back(), keystrokesCpu.back(), static_cast<long long>(section->visibleRows().size()));
            // What the idle turns make after the keystroke is not its frame.
            for (int k = 0; k < 20; ++k) QApplication::processEvents();
        }
    }
    report("search keystroke (filter + frame)", keystrokes);
    report("  in processor time", keystrokesCpu);

    section->searchField()->clear();
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    // A tick: both lists reloaded silently; every turn of the event loop is
    // timed until both are in, then the frame that shows them.
    std::vector<double> worst, worstCpu, handled, frames;
    int moved = 0;
    for (int round = 0; round < ticks; ++round) {
        const QList<people_screen::JobRow*> rowsBefore = section->visibleRows();
        const QList<people_screen::LeaveRow*> leaveBefore = screen.onLeaveSection()->rows();
        double handledMs = 0;
        auto* watch = new QObject(&screen);
        CALLGRIND_START_INSTRUMENTATION;
        QCoro::Task<void> a = jobs.load(true);
        QCoro::Task<void> b = onLeave.load(true);
        // After the screen's own slots.
        QObject::connect(&jobs, &JobListNotifier::changed, watch, [&] { handledMs = ms(published); });
        double longest = 0, longestCpu = 0;
        QElapsedTimer limit;
        limit.start();
        while ((!a.isReady() || !b.isReady()) && limit.elapsed() < 20000) {
            QElapsedTimer turn;
            turn.start();
            const double cpu = frametiming::threadCpuMs();
            QApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, ms(turn));
            longestCpu = std::max(longestCpu, frametiming::threadCpuMs() - cpu);
            if (!a.isReady() || !b.isReady()) QThread::usleep(100);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        delete watch;
        QElapsedTimer f;
        f.start();
        const double cpu = frametiming::threadCpuMs();
        screen.repaint();
        longest = std::max(longest, ms(f));
        longestCpu = std::max(longestCpu, frametiming::threadCpuMs() - cpu);
        frames.push_back(ms(f));
        worst.push_back(longest);
        worstCpu.push_back(longestCpu);
        handled.push_back(handledMs);
        if (section->visibleRows() != rowsBefore || screen.onLeaveSection()->rows() != leaveBefore) ++moved;
    }
    report("a tick's worst turn", worst);
    report("  in processor time", worstCpu);
    report("  history rows updated in place", handled);
    report("  frame after the reload", frames);
    std::printf("ticks whose rows were made anew: %d of %d\n", moved, ticks);
    // The history scrolled to its end and back at 60 Hz, the loop turning
    // between frames, with the keyboard elsewhere (the mouse wheel's road).
    if (auto* history = section->findChild<LazyCardColumn*>()) {
        section->searchField()->clear();
        for (int i = 0; i < 50; ++i) QApplication::processEvents();
        scrollbench::scroll(history, 120, "history: scroll down", 16);
        scrollbench::scroll(history, -120, "history: scroll up", 16);
    }
    std::printf("goals: a keystroke <= 16 ms, every turn of a tick <= 8 ms with the rows in place,"
                " a scroll frame <= 8 ms\n");
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        &env.server(), [&] { env.server().serveFrom(app.thread()); }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}
