// The folder-access screen with a history of 1,000 requests from the
// in-process stand-in, each with its log, scrolled to the history: a
// follow-up tick's silent reload of both lists, from the answers to the frame
// that shows them (with nothing changed, and with one request changed), and a
// history search typed a key at a time, each with its repaint; then the page
// scrolled through the history at 60 Hz, clock and processor time a frame.
// TESSURO_BENCH_HISTORY sets the number of requests; TESSURO_BENCH_EACH
// prints every keystroke with the rows made so far.
//
//   cmake --build build/dev --target bench_folder_access
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_folder_access [ticks]
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/screen/folder_access_screen.h"
#include "support/async_test.h"
#include "support/list_seeds.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

using scrollbench::percentiles;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const int history = qEnvironmentVariableIntValue("TESSURO_BENCH_HISTORY") > 0 ? qEnvironmentVariableIntValue("TESSURO_BENCH_HISTORY") : 1000;
    listseeds::addFolderHistory(env.server().seed().folderAccess, SignedInFixture::kAdmin, history);
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    FolderAccessScreen screen(folderAccessScreenDeps(env.services(), {}));
    screen.resize(1280, 860);
    screen.show();
    FolderRequestsNotifier& requests = env.services().folderRequests();
    QElapsedTimer wait;
    wait.start();
    while ((requests.state().isLoading() || requests.loadsInFlight() > 0) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The history at the top of the view, as someone reading it has it.
    QScrollArea* page = screen.pageScroll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    page->verticalScrollBar()->setValue(screen.searchField()->mapTo(page->widget(), QPoint(0, 0)).y());
    QCoreApplication::processEvents();
    screen.repaint();
    std::printf("%lld requests in the history, %lld rows made; software rendering (%s)\n",
                static_cast<long long>(screen.historyCount()), static_cast<long long>(screen.historyRows().size()),
                qPrintable(QGuiApplication::platformName()));

    // A tick: two silent loads; timed is what follows the answers, up to the
    // frame. With `change`, one request shown near the top changed meanwhile.
    const auto tick = [&](int t, bool change, QList<double>& frames) {
        if (change) {
            // The newest: the last seeded of the latest day.
            const int top = history - 1 - ((history - 1) % 28 + 1) % 28;
            Json* r = env.server().seed().folderAccess.find(QStringLiteral("fa-b%1").arg(1000 + top));
            if (r) (*r)["comment"] = t % 2 ? "" : "revisto";
        }
        const auto before = screen.historyRows();
        QCoro::Task<void> a = requests.load(true);
        QCoro::Task<void> b = env.services().folderGranted().load(true);
        QElapsedTimer clock;
        bool answered = false;
        QObject::connect(&requests, &FolderListHolder::changed, &screen, [&] {
            if (!answered) clock.start();
            answered = true;
        }, Qt::SingleShotConnection);
        runTask(std::move(a));
        runTask(std::move(b));
        if (!answered) clock.start();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.repaint();
        frames.append(clock.nsecsElapsed() / 1e6);
        if (screen.historyRows() != before) std::printf("  tick %d: the rows were made anew\n", t);
    };
    QList<double> frames;
    for (int t = 0; t < ticks; ++t) tick(t, false, frames);
    percentiles("a tick's silent reload, a frame", frames);
    QList<double> changedFrames;
    for (int t = 0; t < ticks; ++t) tick(t, true, changedFrames);
    percentiles("a tick with one request changed, a frame", changedFrames);

    // A search typed a key at a time, then erased.
    const QString typed = QStringLiteral("projeto-15");
    QList<double> keys;
    const auto keystroke = [&](const QString& text) {
        QElapsedTimer key;
        key.start();
        screen.searchField()->setText(text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.repaint();
        keys.append(key.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("TESSURO_BENCH_EACH")) std::printf("  \"%s\" %.2f ms, %lld rows made\n", qPrintable(text), keys.last(), static_cast<long long>(screen.findChildren<folder_access_screen::FolderLogRow*>().size()));
    };
    for (int n = 1; n <= typed.size(); ++n) keystroke(typed.left(n));
    for (int n = typed.size() - 1; n >= 0; --n) keystroke(typed.left(n));
    percentiles("a search keystroke", keys);
    // The history scrolled to its end and back at 60 Hz, the event loop
    // turning between frames (rows made ahead, far ones given back).
    scrollbench::scroll(page, 120, "scrolling the history down", 16);
    scrollbench::scroll(page, -120, "scrolling the history up", 16);
    std::printf("goals: a tick's frame <= 8 ms with the rows in place, a keystroke <= 16 ms, a scroll frame's p99 <= 8 ms of processor time\n");
    return 0;
}
