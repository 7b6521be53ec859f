// The usage dashboard with a year of daily data, 2,000 more users in twelve
// companies and 50 tickets, from the in-process stand-in: the time from
// building the screen to its first whole frame with every answer in, a
// switch to each tab, and a change of days to the redrawn chart once the
// series is in (the daily provider asked for 365 days); in the first run,
// the "Usuários" table scrolled to its end and back at 60 Hz.
//
//   cmake --build build/dev --target bench_dashboard
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_dashboard [runs]
//
// Not a test: it prints numbers and always succeeds.

#include "design_system/theme/theme.h"
#include "features/dashboard/state/dashboard_providers.h"
#include "features/dashboard/views/daily_tab.h"
#include "features/dashboard/screen/dashboard_screen.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Lays out and paints the whole window, as its next frame would.
void frame(QWidget* w) {
    QCoreApplication::sendPostedEvents();
    (void)w->grab();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready() || !env.signIn()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    DevDashboardSeed::makeLarge(env.server().seed());
    DashboardProviders& providers = env.services().dashboardProviders();
    // Every answer in before the clock starts: what is timed is the screen.
    Watching<DashboardSummary> summary(providers.summary());
    Watching<QList<DashboardUser>> users(providers.usersList());
    Watching<QList<ToolLogEntry>> log(providers.toolsLog());
    for (int days : {7, 30, 365}) providers.daily(days).watch();
    const auto settled = [&] {
        for (int days : {7, 30, 365})
            if (providers.daily(days).state().loading) return false;
        return !summary->state().loading && !users->state().loading && !log->state().loading;
    };
    if (!QTest::qWaitFor(settled, 30000)) {
        std::fprintf(stderr, "the answers did not come\n");
        return 1;
    }
    std::printf("users %lld, tickets %lld, days %lld\n", (long long)users->state().value->size(),
                (long long)log->state().value->size(), (long long)providers.daily(365).state().value->labels.size());

    QList<double> open, tabs[4], chip;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        DashboardScreenDeps deps{&env.auth(), &providers, [](const QString&) {}};
        auto screen = std::make_unique<DashboardScreen>(std::move(deps));
        screen->resize(1280, 860);
        screen->show();
        frame(screen.get());
        open << clock.nsecsElapsed() / 1e6;
        for (int tab : {1, 2, 3, 0}) {
            clock.restart();
            screen->setTab(tab);
            frame(screen.get());
            tabs[tab] << clock.nsecsElapsed() / 1e6;
        }
        screen->setTab(1);
        frame(screen.get());
        auto* daily = screen->findChild<DailyTab*>();
        clock.restart();
        daily->setDays(run % 2 ? 30 : 365);
        frame(screen.get());
        chip << clock.nsecsElapsed() / 1e6;
        if (run == 0) {
            // The users table scrolled to its end and back at 60 Hz, the loop turning between frames.
            screen->setTab(2);
            frame(screen.get());
            auto* table = screen->findChild<QTableView*>(QStringLiteral("usersTable"));
            scrollbench::scroll(table, 120, "users table: scroll down", 16);
            scrollbench::scroll(table, -120, "users table: scroll up", 16);
        }
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("open to first whole frame: median %.1f ms (goal 200)\n", median(open));
    const char* names[] = {"Resumo", "Séries diárias", "Usuários", "Chamados (IA)"};
    for (int t = 0; t < 4; ++t) std::printf("switch to %s: median %.1f ms (goal 16)\n", names[t], median(tabs[t]));
    std::printf("days changed to redrawn chart (365 and 30 days): median %.1f ms (goal 50)\n", median(chip));
    for (int days : {7, 30, 365}) providers.unwatchDaily(days);
    return 0;
}
