// What a full scroll of each long list adds to the process's memory, at two
// lengths: the EF inbox and the approvals (EF pages), the folder-access
// history, the permissions screen's user cards, the people history and the
// machines. Each list and length runs in a child process of its own (the
// program runs itself with `--list NAME --count N`), which seeds the
// in-process stand-in, opens the screen, lets it settle, reads the heap in
// use (`mallinfo2` after `malloc_trim`) and the resident size, scrolls the
// list to its end a step a frame with the event loop turning between frames,
// settles, and reads them again. The parent prints what the scroll added at
// each length and the ratio. The permissions child also measures one user
// card alone: the heap before and after making, placing and painting it.
//
//   cmake --build build/dev-release --target bench_long_lists
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_long_lists [list...]
//
// TESSURO_BENCH_SCALE multiplies every length (0.5 halves them).
// Goal: at twice the items a full scroll adds at most 1.25 times what it adds
// at the first length, plus 10 MB; no permissions card above 100 KB.
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/suggestions/screen/approvals_screen.h"
#include "features/suggestions/screen/suggestions_screen.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/screen/folder_access_screen.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/screen/machines_screen.h"
#include "features/people/state/people_lists.h"
#include "features/people/screen/people_screen.h"
#include "features/people/screen/pieces.h"
#include "features/people/screen/sections.h"
#include "features/admin/state/user_search_query.h"
#include "features/admin/screen/permissions_screen.h"
#include "features/admin/screen/pieces.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "features/admin/screen/user_perm_card.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "support/async_test.h"
#include "support/frame_timing.h"
#include "support/list_seeds.h"
#include "support/signed_in_fixture.h"
#include "widgets/lazy_card_column.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The heap in use, what malloc holds in its arenas and in mapped blocks.
double heapMb() {
    // Gives free pages back to the system. It doesn't change what is in use, but a resident size
    // read right after this call no longer includes them.
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Both fields are needed: malloc maps large blocks on their own, and those are counted in
    // hblkhd and not in uordblks.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Takes the number from the VmRSS line, which the kernel gives in kB: "VmRSS: 204800 kB" becomes
// 200 MB. Returns 0 when the file can't be read or has no such line.
double rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Idle turns for `ms` (cards made ahead, deferred deletions), then what is left deleted.
void settle(int ms = 500) {
    // The loop keeps turning for the whole time even when there is nothing to do, so timers and
    // work queued by earlier work get their turn too.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Turns of processEvents() outside a running event loop can leave deleteLater() objects
    // waiting. Asking for this event type by name deletes them, so a heap reading that follows
    // doesn't count widgets already given up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns the event loop until `done` holds or the limit passes. The condition is asked once more at
// the end, so one that came true in the last turn still counts; it is called many times and must
// have no side effects.
bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A list opened in its screen: the widget to show and the bar that scrolls it.
struct Opened {
    // Owns the screen. The two functions below hold plain pointers into it, so they may be called
    // only while it lives.
    std::unique_ptr<QWidget> screen;
    // May return null while the list is not there yet; child() polls until it gets a bar.
    std::function<QScrollBar*()> bar;
    std::function<qsizetype()> items;
};

// Scrolls to the end a step a frame, the event loop turning between frames
// as it would at 60 Hz (a few milliseconds of idle turns), until the end
// holds still. Returns the frames and the clock and processor time taken.
struct ScrollRun {
    // Includes the last five frames, in which the bar no longer moves.
    int frames = 0;
    double clockMs = 0;
    double cpuMs = 0;
};

// One frame is a step of the bar, a forced layout, a synchronous paint and at least 3 ms of event
// loop turns. Those turns are part of clockMs, so 1000 frames account for 3 s of it or more before
// any real work.
ScrollRun scrollToEnd(QWidget* screen, QScrollBar* bar) {
    ScrollRun run;
    QElapsedTimer clock;
    clock.start();
    const double cpu = frametiming::threadCpuMs();
    // A third of the screen's height, so successive frames overlap and no card is jumped over: a
    // screen 900 high moves by 300. The floor of 60 keeps a very low screen moving.
    const int step = std::max(60, screen->height() / 3);
    // Five quiet frames in a row are asked for because the maximum can still grow while cards get
    // their real heights. The frame limit ends a scroll that never comes to rest.
    for (int still = 0; still < 5 && run.frames < 200000; ++run.frames) {
        const int before = bar->value();
        bar->setValue(bar->value() + step);
        // Sends pending layout requests now, so the cards brought in by the step have their places
        // before the paint below and not one frame later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // repaint() paints at once, where update() could merge several steps into one paint and so
        // leave cards unpainted.
        screen->repaint();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Counts only frames that neither moved nor left room below. With the bar at 900 of 1000
        // and a step of 300, the first frame is clamped to 1000 but has moved, so the count starts
        // with the next one; if the maximum then grows, it goes back to 0.
        still = bar->value() == before && bar->value() == bar->maximum() ? still + 1 : 0;
    }
    run.clockMs = clock.nsecsElapsed() / 1e6;
    run.cpuMs = frametiming::threadCpuMs() - cpu;
    return run;
}

// The EFs of the seed, copied to `count`; `waiting` keeps only those awaiting the managers.
void seedSuggestions(SignedInFixture& env, int count, bool waiting) {
    QList<Json>& all = env.server().seed().suggestions.suggestions;
    QList<Json> seeded;
    // Picked out into a second list before the original is cleared. An EF without a status reads
    // as an empty string and is left out when `waiting` is set.
    for (const Json& s : all)
        if (!waiting || s.value("status", std::string()) == "aguardando_gestor") seeded << s;
    all.clear();
    for (int i = 0; i < count; ++i) {
        // Goes round the picked EFs: with 7 of them, copy 7 is made from the first again. At least
        // one must have been picked, since the index is taken modulo their number.
        Json s = seeded.at(i % seeded.size());
        // Each copy needs an id of its own, as otherwise the repeated EFs would share one.
        s["id"] = "ef-" + std::to_string(i);
        all << s;
    }
}

// The pointers lead into the fixture's services, so `env` must outlive any screen built with them.
EfReviewDeps efDeps(SignedInFixture& env) {
    EfReviewDeps deps;
    deps.suggestions = &env.services().suggestions();
    deps.repository = &env.services().suggestionRepository();
    deps.clock = &env.services().clock();
    deps.auth = &env.services().authController();
    return deps;
}

std::optional<Opened> open(SignedInFixture& env, const QString& list, int count) {
    Opened o;
    if (list == u"inbox"_qs || list == u"approvals"_qs) {
        const bool approvals = list == u"approvals"_qs;
        seedSuggestions(env, count, approvals);
        if (!env.signIn()) return std::nullopt;
        SuggestionsNotifier& notifier = env.services().suggestions();
        runTask(notifier.load(true));
        QWidget* screen = approvals ? static_cast<QWidget*>(new ApprovalsScreen(efDeps(env)))
                                    : static_cast<QWidget*>(new SuggestionsScreen(efDeps(env)));
        o.screen.reset(screen);
        o.screen->resize(1000, 820);
        const QString name = approvals ? u"approvalsList"_qs : u"suggestionsList"_qs;
        // Looks the column up by object name on each call, because it may not exist yet when the
        // screen has just been made.
        o.bar = [screen, name] {
            auto* column = screen->findChild<LazyCardColumn*>(name);
            return column ? column->verticalScrollBar() : nullptr;
        };
        o.items = [screen, name] {
            auto* column = screen->findChild<LazyCardColumn*>(name);
            return column ? column->count() : 0;
        };
    } else if (list == u"folders"_qs) {
        listseeds::addFolderHistory(env.server().seed().folderAccess, SignedInFixture::kAdmin, count);
        if (!env.signIn()) return std::nullopt;
        auto* screen = new FolderAccessScreen(folderAccessScreenDeps(env.services(), {}));
        o.screen.reset(screen);
        o.screen->resize(1280, 860);
        FolderRequestsNotifier& requests = env.services().folderRequests();
        o.bar = [screen, &requests]() -> QScrollBar* {
            // Withholds the bar while requests are loading, which keeps child() waiting, so the
            // first reading isn't taken halfway through a load.
            if (requests.state().isLoading() || requests.loadsInFlight() > 0) return nullptr;
            // Here the page as a whole scrolls, while the count below is of the history alone.
            return screen->pageScroll()->verticalScrollBar();
        };
        o.items = [screen] { return screen->historyCount(); };
    } else if (list == u"permissions"_qs) {
        for (int i = 0; i < count; ++i) {
            DevUser u;
            // Padded to five digits, so user 7 starts with "usuario00007". The common start is
            // what the query set further down looks for.
            u.email = QStringLiteral("usuario%1@grupodornell.com.br").arg(i, 5, 10, QLatin1Char('0'));
            u.name = QStringLiteral("Usuário %1").arg(i);
            u.department = QStringLiteral("Operações");
            u.permissions = {QStringLiteral("avisos"), QStringLiteral("equipe")};
            env.server().seed().users << u;
        }
        if (!env.signIn()) return std::nullopt;
        // Emptied before the screen is made and filled in only afterwards, so the search text
        // changes while the screen is there to follow it.
        env.services().userSearchQuery().set(QString());
        auto* screen = new PermissionsScreen(permissionsScreenDeps(env.services(), {}));
        o.screen.reset(screen);
        o.screen->resize(1100, 900);
        env.services().userSearchQuery().set(QStringLiteral("usuario"));
        // The bar counts as ready only once a card has been made; an empty result list would
        // otherwise be scrolled at once.
        o.bar = [screen]() -> QScrollBar* {
            return screen->userCards().isEmpty() ? nullptr : screen->results()->verticalScrollBar();
        };
        o.items = [screen] { return screen->results()->count(); };
    } else if (list == u"people"_qs) {
        // The seed's own jobs are removed first, so the history is made of the generated ones.
        env.server().seed().offboarding.jobs.clear();
        for (const Json& job : listseeds::peopleJobs(count)) env.server().seed().offboarding.jobs << job;
        if (!env.signIn(QStringLiteral("juliana.ribeiro@grupodornell.com.br"))) return std::nullopt;
        runTask(env.services().offboardingJobs().load());
        runTask(env.services().onLeave().load());
        auto* screen = new PeopleScreen(peopleScreenDeps(env.services(), {}));
        o.screen.reset(screen);
        o.screen->resize(1000, 900);
        o.bar = [screen] { return screen->historySection()->list()->verticalScrollBar(); };
        o.items = [screen] { return screen->historySection()->list()->count(); };
    } else if (list == u"machines"_qs) {
        env.server().seed().machines.addFleet(count);
        env.fakes().clock->current = QDateTime::currentDateTime();
        if (!env.signIn()) return std::nullopt;
        MachinesNotifier& machines = env.services().machines();
        // The notifier must hold data and have no load running before the screen is made;
        // otherwise a late load would fall into the measurement.
        if (!waitFor([&] { return machines.state().hasData() && !machines.loadInFlight(); })) return std::nullopt;
        auto* screen = new MachinesScreen(machinesScreenDeps(env.services(), {}));
        o.screen.reset(screen);
        o.screen->resize(1280, 800);
        o.bar = [screen] { return screen->list()->verticalScrollBar(); };
        o.items = [screen] { return screen->list()->count(); };
    } else {
        return std::nullopt;
    }
    return o;
}

// One card alone: the heap it takes made by `make` in `column`, placed at `width` and painted.
double oneCardKb(QWidget* column, int width, const std::function<QWidget*(QWidget*)>& make) {
    // Lets earlier work finish first, so that it doesn't land between the two readings.
    settle(100);
    const double before = heapMb();
    QWidget* card = make(column);
    // A widget whose height depends on its width must be asked for that width; its size hint could
    // give a height meant for another one.
    card->resize(width, card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height());
    card->move(0, 0);
    card->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage ground(card->size(), QImage::Format_ARGB32_Premultiplied);
    // Painting belongs to the cost: what a widget and its style create on first paint is on the
    // heap only after this.
    card->render(&ground);
    // Frees the pixels before the second reading. At four bytes a pixel, a card of 1000 by 200
    // would add about 780 KB of image to its own weight.
    ground = QImage();
    const double after = heapMb();
    // Deleted only after the reading, which leaves the column as it was for the next measurement.
    delete card;
    return (after - before) * 1024.0;
}

// Weighs a fresh copy of the first card on screen, with the same user, catalogue and width. Gives
// 0 when no card has been made.
double oneCardKb(PermissionsScreen& screen) {
    const QList<permissions_screen::UserPermCard*> made = screen.userCards();
    if (made.isEmpty()) return 0;
    // A copy, since the weighing turns the event loop before it makes the new card and shouldn't
    // depend on the old card's record by then.
    const UserRecord user = made.first()->user();
    return oneCardKb(screen.results()->column(), made.first()->width(), [&](QWidget* column) {
        return new permissions_screen::UserPermCard(user, screen.catalogue(), permissions_screen::CardServices{}, column);
    });
}

// One history row alone, of a job with a retry and steps (the heaviest kind), folded.
double oneRowKb(PeopleScreen& screen, SignedInFixture& env) {
    people_screen::HistorySection* history = screen.historySection();
    const QList<people_screen::JobRow*> made = history->visibleRows();
    if (made.isEmpty()) return 0;
    const int width = made.first()->width();
    // Also a copy: its steps are removed further down without touching the row on screen.
    OffboardingJob job = made.first()->job();
    people_screen::PeopleContext context;
    context.auth = &env.auth();
    context.now = [] { return QDateTime::currentDateTime(); };
    QString kinds;
    for (QWidget* w : made.first()->findChildren<QWidget*>())
        kinds += QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    std::printf("PROFILE a row of %s:%s\n", qPrintable(job.statusLabel()), qPrintable(kinds));
    std::printf("PROFILE   a compact icon button %.1f KB\n", oneCardKb(history->list()->column(), 30, [](QWidget* column) {
        return static_cast<QWidget*>(people_screen::compactIcon(ChatIcons::Glyph::Description, Qt::black, u"tip"_qs, "b", column));
    }));
    // This row without steps and the full row weighed last differ only in the steps, so
    // subtracting the two figures gives what the steps take.
    job.steps.clear();
    std::printf("PROFILE   a row without steps %.1f KB\n", oneCardKb(history->list()->column(), width, [&](QWidget* column) {
        return new people_screen::JobRow(context, job, column);
    }));
    return oneCardKb(history->list()->column(), width, [&](QWidget* column) {
        return new people_screen::JobRow(context, made.first()->job(), column);
    });
}

// What one card is made of: its widgets by class, those with a style sheet of
// their own or an effect, and the heap a few of each kind take alone.
void profileCard(PermissionsScreen& screen) {
    const QList<permissions_screen::UserPermCard*> made = screen.userCards();
    if (made.isEmpty()) return;
    permissions_screen::UserPermCard* card = made.first();
    QMap<QByteArray, int> kinds;
    int sheets = 0, effects = 0;
    // The search goes through all levels below the card but leaves out the card itself, so the
    // count is of its descendants.
    for (QWidget* w : card->findChildren<QWidget*>()) {
        ++kinds[w->metaObject()->className()];
        sheets += !w->styleSheet().isEmpty();
        effects += w->graphicsEffect() != nullptr;
    }
    std::printf("PROFILE %lld widgets, %d with a style sheet of their own, %d with an effect:",
                static_cast<long long>(card->findChildren<QWidget*>().size()), sheets, effects);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) std::printf(" %s %d,", it.key().constData(), it.value());
    std::printf("\n");
    QWidget* column = screen.results()->column();
    // Makes 20 of a kind and prints the average, which evens out the allocator's rounding: 300 KB
    // more heap is printed as 15 KB each. `stage` says how far each one is taken: 0 only makes it,
    // 1 also shows it, 2 shows and paints it, and 3 polishes and paints it without a show().
    const auto weigh = [&](const char* what, const std::function<QWidget*()>& make, int stage = 2) {
        settle(50);
        const double before = heapMb();
        QList<QWidget*> widgets;
        for (int i = 0; i < 20; ++i) {
            QWidget* w = make();
            // Comes before show(), because a change of parent hides a widget, and a shown widget
            // without a parent would be a window with costs of its own.
            w->setParent(column);
            w->move(0, 0);
            if (stage == 3) w->ensurePolished();
            if (stage == 1 || stage == 2) w->show();
            widgets << w;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* w : widgets) {
            if (stage < 2) break;
            // At least one pixel each way: an image of empty size is null and can't be painted on.
            // Each image is gone again before the heap is read.
            QImage ground(w->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            w->render(&ground);
        }
        const double after = heapMb();
        qDeleteAll(widgets);
        std::printf("PROFILE   %-40s %6.1f KB each\n", what, (after - before) * 1024.0 / 20);
    };
    // These bare widgets are the base line: the difference between two rows shows what one more
    // stage costs before any content is added.
    weigh("a bare QWidget, made", [] { return new QWidget; }, 0);
    weigh("a bare QWidget, polished", [] { return new QWidget; }, 3);
    weigh("a bare QWidget, shown", [] { return new QWidget; }, 1);
    {
        // Takes the application's style sheet away for one weighing, to be compared with the row
        // before. It has to be put back, since the weighings that follow are meant to include it.
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
        weigh("a bare QWidget, shown, no style sheet", [] { return new QWidget; }, 1);
        qApp->setStyleSheet(sheet);
    }
    weigh("a bare QWidget, shown and painted", [] { return new QWidget; });
    // The same text, size and weight as in the next weighing, so the two rows show what a style
    // sheet of its own adds to a label.
    weigh("a label, font and palette set", [column] {
        return static_cast<QWidget*>(permissions_screen::plainText(QStringLiteral("Central de Avisos"), 13, 600, Qt::black, column));
    });
    weigh("a label with its own style sheet", [column] {
        return static_cast<QWidget*>(permissions_screen::textLabel(QStringLiteral("Central de Avisos"), 13, 600, Qt::black, column));
    });
    weigh("a switch", [] { return static_cast<QWidget*>(new ToggleSwitch); });
    weigh("the save button", [column] {
        return static_cast<QWidget*>(permissions_screen::filledButton(QStringLiteral("Salvar permissões"), ChatIcons::Glyph::Save, column));
    });
}

// Measures one list at one length and reports on standard output, where runChild() reads the
// RESULT and PROFILE lines. Problems go to standard error with exit code 1 and no RESULT line,
// which the parent shows as a failed row.
int child(const QString& list, int count) {
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    // Declared after `env`, so the screen is destroyed before the services it points to.
    std::optional<Opened> opened = open(env, list, count);
    if (!opened) {
        std::fprintf(stderr, "%s: could not open\n", qPrintable(list));
        return 1;
    }
    opened->screen->show();
    // Waits for the bar as well as the items. More items than `count` are accepted, as the seed
    // may bring some of its own.
    if (!waitFor([&] { return opened->bar() && opened->items() >= count; })) {
        std::fprintf(stderr, "%s: the list did not come (%lld items)\n", qPrintable(list),
                     static_cast<long long>(opened->items()));
        return 1;
    }
    settle();
    // The heap comes first because heapMb() trims free pages, which the resident size read next
    // then leaves out. The same order is kept after the scroll, so the two pairs can be compared.
    const double heapBefore = heapMb(), rssBefore = rssMb();
    const ScrollRun run = scrollToEnd(opened->screen.get(), opened->bar());
    settle();
    const double heapAfter = heapMb(), rssAfter = rssMb();
    double cardKb = 0;
    // Single cards are weighed after the second reading, so what they allocate is not counted as
    // part of the scroll.
    if (auto* screen = qobject_cast<PermissionsScreen*>(opened->screen.get())) {
        cardKb = oneCardKb(*screen);
        profileCard(*screen);
    }
    if (auto* screen = qobject_cast<PeopleScreen*>(opened->screen.get())) cardKb = oneRowKb(*screen, env);
    // Nine values in the order runChild() takes them by position; a change here needs the same
    // change there.
    std::printf("RESULT %lld %.2f %.2f %.2f %.2f %d %.1f %.1f %.1f\n", static_cast<long long>(opened->items()),
                heapBefore, heapAfter, rssBefore, rssAfter, run.frames, run.clockMs, run.cpuMs, cardKb);
    // Sends the lines off before the screen and the fixture are torn down; into a pipe they would
    // otherwise stay buffered until exit.
    std::fflush(stdout);
    return 0;
}

struct Measured {
    // Stays false unless a complete RESULT line was read.
    bool ok = false;
    long long items = 0;
    double heapBefore = 0, heapAfter = 0, rssBefore = 0, rssAfter = 0, clockMs = 0, cpuMs = 0, cardKb = 0;
    int frames = 0;
    QStringList profile;
    double heapAdded() const { return heapAfter - heapBefore; }
    double rssAdded() const { return rssAfter - rssBefore; }
};

// Gives each measurement a fresh process, so no cache or heap left by another list or length can
// lower its figures.
Measured runChild(const QString& program, const QString& list, int count) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns off Qt's category logging in the child only; what it writes to standard error itself
    // still comes through.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("--list"), list, QStringLiteral("--count"), QString::number(count)});
    Measured m;
    // Waits without a time limit, as long lists can take minutes. False here means the program
    // could not be run, and the result stays not ok.
    if (!p.waitForFinished(-1)) return m;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("PROFILE ")) m.profile << QString::fromUtf8(line.mid(8));
        if (!line.startsWith("RESULT ")) continue;
        // The text after "RESULT ", cut at the spaces. In "RESULT 1000 50.00 62.50 ..." f[1] and
        // f[2] are the heap before and after, so heapAdded() gives 12.5 MB.
        const QList<QByteArray> f = line.mid(7).split(' ');
        if (f.size() < 9) continue;
        m.items = f[0].toLongLong();
        m.heapBefore = f[1].toDouble();
        m.heapAfter = f[2].toDouble();
        m.rssBefore = f[3].toDouble();
        m.rssAfter = f[4].toDouble();
        m.frames = f[5].toInt();
        m.clockMs = f[6].toDouble();
        m.cpuMs = f[7].toDouble();
        m.cardKb = f[8].toDouble();
        m.ok = true;
    }
    return m;
}

// The average over the last minute, printed beside the times so that a run on a busy machine can
// be recognised.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().split(' ').first().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when the platform is chosen. A
    // platform given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    const QStringList args = app.arguments().mid(1);
    // Exactly these four arguments make the process a child. Anything else is the parent's run,
    // where the arguments are the names of the lists to measure.
    if (args.size() == 4 && args[0] == u"--list"_qs && args[2] == u"--count"_qs)
        return child(args[1], args[3].toInt());

    const double scale = qEnvironmentVariableIsSet("TESSURO_BENCH_SCALE")
                             ? qEnvironmentVariable("TESSURO_BENCH_SCALE").toDouble()
                             : 1.0;
    const QList<QPair<QString, int>> lists = {{u"inbox"_qs, 1000},  {u"approvals"_qs, 1000},
                                              {u"folders"_qs, 500}, {u"permissions"_qs, 1000},
                                              {u"people"_qs, 1000}, {u"machines"_qs, 2500}};
    std::printf("offscreen (%s); memory a full scroll adds, heap in use / resident, MB\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-12s %6s %16s %6s %16s %14s %7s  %s\n", "list", "N", "N: heap / rss", "2N", "2N: heap / rss",
                "ratio (heap)", "goal", "scroll 2N: clock / cpu s, load");
    for (const auto& [list, length] : lists) {
        if (!args.isEmpty() && !args.contains(list)) continue;
        // At least 2 items, even when the scale is tiny or can't be read as a number. A scale of
        // 0.5 turns 500 folders into 250, and the second run then has 500.
        const int n = std::max(2, int(length * scale));
        // The two children run one after the other, so they don't compete for the processor while
        // their scrolls are timed.
        const Measured one = runChild(app.applicationFilePath(), list, n);
        const Measured two = runChild(app.applicationFilePath(), list, 2 * n);
        if (!one.ok || !two.ok) {
            std::printf("%-12s failed\n", qPrintable(list));
            continue;
        }
        // Stays 0 when the first scroll added nothing or the heap shrank, since a quotient would
        // mean nothing then.
        const double ratio = one.heapAdded() > 0 ? two.heapAdded() / one.heapAdded() : 0;
        // The fixed 10 MB keeps small lists from failing on noise: if N adds 8 MB, 2N may add up
        // to 20 MB, so a ratio of 2.5 still meets the goal.
        const bool met = two.heapAdded() <= 1.25 * one.heapAdded() + 10;
        std::printf("%-12s %6lld %7.1f / %6.1f %6lld %7.1f / %6.1f %14.2f %7s  %.1f / %.1f, %.1f\n", qPrintable(list),
                    one.items, one.heapAdded(), one.rssAdded(), two.items, two.heapAdded(), two.rssAdded(), ratio,
                    met ? "met" : "missed", two.clockMs / 1000, two.cpuMs / 1000, loadAverage());
        if (list == u"people"_qs) {
            // The heavier of the two children's figures is shown, while the profile comes from the
            // first child alone.
            std::printf("%-12s one history row: %.0f KB\n", "", std::max(one.cardKb, two.cardKb));
            for (const QString& line : one.profile) std::printf("%-12s %s\n", "", qPrintable(line));
        }
        if (list == u"permissions"_qs) {
            std::printf("%-12s one user card: %.0f KB (goal <= 100 KB)\n", "", std::max(one.cardKb, two.cardKb));
            for (const QString& line : one.profile) std::printf("%-12s %s\n", "", qPrintable(line));
        }
        std::fflush(stdout);
    }
    std::printf("goal: 2N adds <= 1.25 x what N adds + 10 MB (heap)\n");
    return 0;
}
