// Every feature screen opened from the home screen in the root view as the
// program builds it, signed in as an administrator against the in-process
// stand-in seeded with lists of thousands: the longest single event the
// window's thread handles while the screen opens and its lists come in, on
// the clock and in the thread's processor time, which receiver and event it
// was, and the three longest. Goal: no event above 50 ms while any screen
// opens.
//
//   cmake --build build/dev-release --target bench_screen_opening
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_screen_opening [settle ms] [route] [--serve-here]
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_screen_opening --scroll-history
//
// `--scroll-history` opens the people screen and scrolls its history (2,000
// jobs) to the end and back at 60 Hz, once with the keyboard away from the
// list and once with it on the list's type filter (the rows then chained for
// Tab in the window's whole focus chain): each frame's clock and processor
// time, and the longest events of the window's thread meanwhile (a stall
// between frames shows there). Goal: p99 of a frame <= 8 ms.
//
// The stand-in answers from a thread of its own, as a real back end would
// not use the window's thread; `--serve-here` keeps it on the window's
// thread (its sockets then show among the events). Each event's start is
// printed on the monotonic clock, so `perf record -k CLOCK_MONOTONIC` can be
// cut to it (`perf report --time start,end`).
//
// Not a test: it prints numbers and always succeeds.

#include "app/router.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "features/people/screen/people_screen.h"
#include "features/people/screen/sections.h"
#include "support/frame_timing.h"
#include "support/root_view_window.h"
#include "support/scroll_bench.h"
#include "widgets/lazy_card_column.h"
#include "support/signed_in_fixture.h"

#include <QAbstractSocket>
#include <QComboBox>
#include <QApplication>
#include <QMainWindow>
#include <QMetaEnum>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The receiver, its parents' classes, and for a socket's notifier the ports.
QString describe(QObject* receiver) {
    QStringList chain;
    int depth = 0;
    for (QObject* o = receiver; o && depth < 4; o = o->parent(), ++depth) {
        QString part = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty()) part += QLatin1Char('#') + o->objectName();
        if (auto* socket = qobject_cast<QAbstractSocket*>(o))
            part += QStringLiteral("[local %1, peer %2]").arg(socket->localPort()).arg(socket->peerPort());
        else if (auto* server = qobject_cast<QTcpServer*>(o))
            part += QStringLiteral("[listening on %1]").arg(server->serverPort());
        chain << part;
    }
    return chain.join(QStringLiteral(" < "));
}

QString eventName(int type) {
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QString::number(type);
}

struct TimedEvent {
    double clockMs = 0;
    double cpuMs = 0;
    double startedAt = 0;  // monotonic seconds
    QString receiver;
    QString type;
};

// Times every outermost event the window's thread handles while recording.
class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    std::vector<TimedEvent> events;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        if (!recording || m_depth > 0) {
            ++m_depth;
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        // Read before the event runs: a deferred deletion takes the receiver with it.
        const int type = event->type();
        const bool socket = qobject_cast<QSocketNotifier*>(receiver) != nullptr;
        const QString early = socket || type == QEvent::DeferredDelete ? describe(receiver) : QString();
        const char* className = receiver->metaObject()->className();
        QPointer<QObject> alive(receiver);
        const double startedAt = monotonicSeconds();
        const double cpuStart = frametiming::threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        TimedEvent timed;
        timed.clockMs = double(clock.nsecsElapsed()) / 1e6;
        timed.cpuMs = frametiming::threadCpuMs() - cpuStart;
        if (timed.clockMs >= 1.0 || timed.cpuMs >= 1.0) {
            timed.startedAt = startedAt;
            timed.type = eventName(type);
            timed.receiver = !early.isEmpty() ? early : (alive ? describe(alive)
                                                            : QString::fromLatin1(className) + QStringLiteral(" (deleted)"));
            events.push_back(std::move(timed));
        } else {
            ++m_short;
        }
        return done;
    }

    void start() {
        events.clear();
        m_short = 0;
        recording = true;
    }
    long long shortEvents() const { return m_short; }

private:
    int m_depth = 0;
    long long m_short = 0;
};

// `list` grown to `count` records by copies of its own, each renamed by `rename`.
void grow(QList<Json>& list, int count, const std::function<void(Json&, int)>& rename) {
    const QList<Json> originals = list;
    if (originals.isEmpty()) return;
    for (int i = int(list.size()); i < count; ++i) {
        Json copy = originals.at(i % originals.size());
        rename(copy, i);
        list << std::move(copy);
    }
}

// The seeded lists of thousands the screens are opened with.
void seedLarge(DevSeed& seed) {
    seed.machines.addFleet(5000);
    DevDashboardSeed::makeLarge(seed);  // 2,005 users with a year of days
    grow(seed.suggestions.suggestions, 2000, [](Json& s, int i) { s["id"] = "ef-bench-" + std::to_string(i); });
    grow(seed.announcements.announcements, 2000, [](Json& a, int i) { a["id"] = "aviso-bench-" + std::to_string(i); });
    // The administrator's own history of 1,000 requests.
    grow(seed.folderAccess.requests, 1000, [](Json& r, int i) {
        r["id"] = "fa-bench-" + std::to_string(i);
        r["requester"] = SignedInFixture::kAdmin.toStdString();
    });
    grow(seed.offboarding.jobs, 2000, [](Json& j, int i) {
        j["id"] = "job-bench-" + std::to_string(i);
        j["target_email"] = "pessoa" + std::to_string(i) + "@grupodornell.com.br";
    });
    // The team view: the agents' tickets copied until the area holds 2,000.
    if (seed.equipe.visao.contains("times")) {
        std::vector<Json*> queues;
        for (Json& time : seed.equipe.visao["times"])
            for (Json& person : time["pessoas"])
                if (person.contains("chamados") && !person["chamados"].empty()) queues.push_back(&person);
        size_t total = 0;
        for (Json* p : queues) total += (*p)["chamados"].size();
        for (qint64 codigo = 500000; !queues.empty() && total < 2000; ++total, ++codigo) {
            Json& person = *queues[size_t(codigo) % queues.size()];
            Json copy = person["chamados"][0];
            copy["codigo"] = codigo;
            person["chamados"].push_back(std::move(copy));
            person["abertos"] = person["chamados"].size();
        }
    }
    // The team view is the one screen the administrator lacks the right to.
    for (DevUser& user : seed.users)
        if (user.email.compare(SignedInFixture::kAdmin, Qt::CaseInsensitive) == 0)
            user.permissions << QStringLiteral("equipe");
}

void print(const char* label, const TimedEvent& e) {
    std::printf("    %-9s %7.1f ms clock %7.1f ms CPU  at %.6f  %s on %s\n", label, e.clockMs, e.cpuMs, e.startedAt,
                qPrintable(e.type), qPrintable(e.receiver));
}

// The history scrolled to its end and back, the keyboard away or on its type filter.
void scrollHistory(TimingApp& app, QMainWindow& window) {
    auto* history = window.findChild<people_screen::HistorySection*>();
    LazyCardColumn* list = history ? history->list() : nullptr;
    if (!list || list->count() < 1000) {
        std::printf("the history did not come (%lld rows)\n", list ? (long long)list->count() : 0LL);
        return;
    }
    std::printf("history: %lld rows\n", (long long)list->count());
    for (const bool keyboard : {false, true}) {
        if (keyboard) history->typeFilter()->setFocus(Qt::TabFocusReason);
        else window.setFocus(Qt::OtherFocusReason);
        settleFor(500);
        std::printf("keyboard %s:\n", keyboard ? "on the type filter" : "away from the list");
        app.start();
        scrollbench::scroll(list, 120, "  scroll down", 16);
        scrollbench::scroll(list, -120, "  scroll up", 16);
        app.recording = false;
        std::vector<TimedEvent> events = std::move(app.events);
        std::sort(events.begin(), events.end(),
                  [](const TimedEvent& a, const TimedEvent& b) { return a.clockMs > b.clockMs; });
        for (size_t i = 0; i < std::min<size_t>(3, events.size()); ++i) print(i == 0 ? "longest" : "", events[i]);
        std::fflush(stdout);
    }
    // The keyboard walking the rows: 300 Tabs from the type filter, each
    // key's handling (the focus moved, the row scrolled into view, rows made
    // near it) and the loop's idle turns until the next, 16 ms later.
    history->typeFilter()->setFocus(Qt::TabFocusReason);
    list->verticalScrollBar()->setValue(0);
    settleFor(500);
    QList<double> keys, keysCpu;
    app.start();
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = frametiming::threadCpuMs();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        window.repaint();
        keys << clock.nsecsElapsed() / 1e6;
        keysCpu << frametiming::threadCpuMs() - cpu;
        while (clock.elapsed() < 16) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    app.recording = false;
    std::printf("keyboard walking the rows (%lld rows made, at row %lld):\n",
                (long long)list->column()->findChildren<people_screen::JobRow*>().size(),
                (long long)list->verticalScrollBar()->value());
    scrollbench::percentiles("  a Tab and its frame", keys);
    scrollbench::percentiles("  in the UI thread's processor time", keysCpu);
    std::vector<TimedEvent> events = std::move(app.events);
    std::sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.clockMs > b.clockMs; });
    for (size_t i = 0; i < std::min<size_t>(3, events.size()); ++i) print(i == 0 ? "longest" : "", events[i]);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApp app(argc, argv);
    int settleMs = 4000;
    QString only;
    bool serveHere = false;
    bool scrollMode = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--serve-here"))
            serveHere = true;
        else if (arg == QLatin1String("--scroll-history"))
            scrollMode = true;
        else if (arg.startsWith(QLatin1Char('/')))
            only = arg;
        else if (arg.toInt() > 0)
            settleMs = arg.toInt();
    }

    SignedInFixture env;
    if (!env.ready()) return 1;
    seedLarge(env.server().seed());
    TessuroApp* root = nullptr;
    auto window = openSignedInWithEveryScreen(env, root);
    if (!window) {
        std::fprintf(stderr, "the root view did not start\n");
        return 1;
    }
    // The sign-in's own requests end before the stand-in moves: a connection open then breaks.
    settleFor(2500);
    QThread serving;
    if (!serveHere) {
        serving.start();
        env.server().serveFrom(&serving);
    }

    QStringList routes = {QStringLiteral("/suggestions"),   QStringLiteral("/approvals"),
                          QStringLiteral("/dashboard"),     QStringLiteral("/machines"),
                          QStringLiteral("/approvers-config"), QStringLiteral("/permissions"),
                          QStringLiteral("/acesso-pastas"), QStringLiteral("/gente-gestao"),
                          QStringLiteral("/avisos"),        QStringLiteral("/agent/zarvo"),
                          QStringLiteral("/agent/quendra"), QStringLiteral("/equipe")};
    if (scrollMode) only = QStringLiteral("/gente-gestao");
    if (!only.isEmpty()) routes = {only};
    Router& router = root->router();
    double loads[3] = {0, 0, 0};
    if (getloadavg(loads, 3) < 0) loads[0] = -1;
    std::printf("%lld screens, %d ms each, the stand-in serving %s; load average %.2f %.2f %.2f\n",
                (long long)routes.size(), settleMs, serveHere ? "on the window's thread" : "from its own thread",
                loads[0], loads[1], loads[2]);
    std::printf("%-18s %9s %9s %9s %6s %6s %8s\n", "screen", "max clock", "its CPU", "max CPU", ">50ms", ">8ms",
                "events");

    struct Row {
        QString route;
        TimedEvent longest, busiest;
        int over50 = 0, over8 = 0;
    };
    QList<Row> rows;
    for (const QString& route : routes) {
        router.go(QStringLiteral("/hub"));
        settleFor(1500);
        app.start();
        router.go(route);
        const bool allowed = router.location() == route;
        settleFor(settleMs);
        app.recording = false;
        if (!allowed) {
            std::printf("%-18s not allowed for this user\n", qPrintable(route));
            continue;
        }
        if (scrollMode) {
            scrollHistory(app, *window);
            break;
        }
        std::vector<TimedEvent> events = std::move(app.events);
        Row row;
        row.route = route;
        for (const TimedEvent& e : events) {
            row.over50 += e.clockMs > 50 || e.cpuMs > 50;
            row.over8 += e.clockMs > 8 || e.cpuMs > 8;
            if (e.cpuMs > row.busiest.cpuMs) row.busiest = e;
        }
        std::sort(events.begin(), events.end(),
                  [](const TimedEvent& a, const TimedEvent& b) { return a.clockMs > b.clockMs; });
        if (!events.empty()) row.longest = events.front();
        std::printf("%-18s %9.1f %9.1f %9.1f %6d %6d %8lld\n", qPrintable(route), row.longest.clockMs,
                    row.longest.cpuMs, row.busiest.cpuMs, row.over50, row.over8,
                    (long long)events.size() + app.shortEvents());
        for (size_t i = 0; i < std::min<size_t>(3, events.size()); ++i) print(i == 0 ? "longest" : "", events[i]);
        if (row.busiest.cpuMs > row.longest.cpuMs) print("most CPU", row.busiest);
        std::fflush(stdout);
        rows << row;
    }
    int missed = 0;
    for (const Row& row : rows) missed += row.longest.clockMs > 50 || row.busiest.cpuMs > 50;
    if (getloadavg(loads, 3) < 0) loads[0] = -1;
    std::printf("goal: no event above 50 ms: %d of %lld screens miss it (clock or CPU); load average %.2f %.2f %.2f\n",
                missed, (long long)rows.size(), loads[0], loads[1], loads[2]);
    std::fflush(stdout);

    if (!serveHere) {
        QMetaObject::invokeMethod(
            &env.server(), [&] { env.server().serveFrom(app.thread()); }, Qt::BlockingQueuedConnection);
        serving.quit();
        serving.wait();
    }
    window.reset();
    return 0;
}
