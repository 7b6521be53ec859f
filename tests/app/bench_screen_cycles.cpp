// Opening and leaving every feature screen, over and over, in the root view
// as the program builds it, signed in as an administrator against the
// in-process stand-in: the heap in use after each cycle, and what each
// screen alone leaves behind per visit once its lists are in. A screen that
// gives back what it took adds nothing after its first visits.
//
//   cmake --build build/dev-release --target bench_screen_cycles
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_screen_cycles [cycles] [route]
//
// Not a test: it prints numbers and always succeeds.

#include "app/router.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QtTest>

#include <malloc.h>

#include <cstdio>

namespace {

double heapMb() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    SignedInFixture env;
    if (!env.ready()) return 1;
    TessuroApp* root = nullptr;
    auto window = openSignedInWithEveryScreen(env, root);
    if (!window) {
        std::fprintf(stderr, "the root view did not start\n");
        return 1;
    }
    settleFor(1500);

    QStringList routes = {QStringLiteral("/suggestions"), QStringLiteral("/approvals"),
                          QStringLiteral("/dashboard"),   QStringLiteral("/machines"),
                          QStringLiteral("/approvers-config"), QStringLiteral("/permissions"),
                          QStringLiteral("/acesso-pastas"), QStringLiteral("/gente-gestao"),
                          QStringLiteral("/avisos"),      QStringLiteral("/agent/zarvo"),
                          QStringLiteral("/agent/tuli"),  QStringLiteral("/agent/quendra")};
    if (!only.isEmpty()) routes = {only};
    Router& router = root->router();
    auto visit = [&](const QString& route) {
        router.go(route);
        settleFor(400);
        router.go(QStringLiteral("/hub"));
        settleFor(250);
    };

    std::printf("%lld screens, %d cycles\n", (long long)routes.size(), cycles);
    QList<double> after;
    QHash<QString, double> perScreen;
    const double start = heapMb();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (const QString& route : routes) {
            const double before = heapMb();
            visit(route);
            if (cycle >= 2) perScreen[route] += heapMb() - before;
        }
        after << heapMb();
        std::printf("cycle %2d: heap %8.2f MB (%+.2f)\n", cycle + 1, after.last(),
                    after.last() - (cycle ? after[cycle - 1] : start));
    }
    const int counted = cycles - 2;
    std::printf("per cycle from cycle 3 on: %+.3f MB\n", (after.last() - after[1]) / counted);
    for (const QString& route : routes)
        std::printf("  %-20s %+.3f MB a visit\n", qPrintable(route), perScreen.value(route) / counted);
    window.reset();
    return 0;
}
