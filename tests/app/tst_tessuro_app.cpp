// The root view in a real window over the service container and the stand-in
// back end: the silent start after the first frame, the announcement checks
// and their throttle, the dialogs of the announcement delivery, the update
// gate and the last machine report.
#include "../widgets/paint_test_helpers.h"
#include "app/router.h"
#include "app/services.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "core/system/tray_service.h"
#include "core/update/update_service.h"
#include "core/update/update_watcher.h"
#include "features/avisos/state/announcement_list.h"
#include "features/machines/data/machine_repository.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "support/tray_fakes.h"
#include "widgets/await_dialog.h"
#include "platform/autostart.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kAdmin = QStringLiteral("carolina.menezes@grupodornell.com.br");

// The announcement delivery as the root view sees it: a queue the test fills,
// and real dialogs that complete when the test closes them.
class FakeDelivery final : public AnnouncementDelivery {
public:
    int checks = 0;
    std::function<void()> onCheck;  // what a check finds
    State state;
    QStringList shown;       // "resumo:<dia>", "popup:<id>", "urgente:<id>", in order
    QSet<QString> stuck;     // pop-ups whose closing leaves them queued
    bool digestStays = false;
    QPointer<QDialog> open;  // the dialog on screen

    QCoro::Task<void> verificar() override {
        ++checks;
        if (onCheck) onCheck();
        co_return;
    }
    State pending() const override { return state; }

    void publish(State next) {
        state = std::move(next);
        Q_EMIT stateChanged();
    }

    QCoro::Task<void> showDigest(QWidget* parent, std::function<void()> verMural) override {
        shown << QStringLiteral("resumo:") + state.resumo->dia;
        if (!digestStays) state.resumo.reset();
        Q_EMIT stateChanged();  // opening it takes it off the state
        const bool mural = co_await dialog(parent, shown.last());
        if (mural) verMural();
    }
    QCoro::Task<void> showPopup(QWidget* parent, Popup aviso) override {
        shown << QStringLiteral("popup:") + aviso.id;
        co_await dialog(parent, shown.last());
        close(aviso.id);
    }
    QCoro::Task<void> showUrgent(QWidget* parent, Popup aviso) override {
        shown << QStringLiteral("urgente:") + aviso.id;
        co_await dialog(parent, shown.last());
        close(aviso.id);
    }

private:
    QCoro::Task<bool> dialog(QWidget* parent, QString name) {
        auto* d = new QDialog(parent);
        d->setObjectName(name);
        d->open();
        open = d;
        // Nothing when the window takes the dialog with it.
        const std::optional<int> result = co_await awaitDialog(d, &QDialog::finished, parent);
        co_return result == QDialog::Accepted;
    }
    void close(const QString& id) {
        if (!stuck.contains(id)) state.fila.removeIf([&](const Popup& p) { return p.id == id; });
        Q_EMIT stateChanged();
    }
};

// A tray service over fakes, for the container as the program's start gives it.
struct TestTray {
    QTemporaryDir dir;
    FakeTrayHost host;
    FakeNotifier notifier;
    SystemAutoStart autoStart;
    TrayService service;

    explicit TestTray(FakePlatform& fakes)
        : autoStart(dir.path() + QStringLiteral("/autostart")),
          service({*fakes.windowHost, host, notifier, autoStart, *fakes.knownFolders, *fakes.processControl}) {}
};

// A report past the deadline sleeps on after the quit: the fixture waits for
// it to end, and it counts into a block it shares, never into the repository.
class SlowMachines final : public MachineRepository {
public:
    struct Counts {
        int reports = 0;
        bool finished = false;
    };
    std::chrono::milliseconds delay{0};
    int reports() const { return counts->reports; }
    bool finished() const { return counts->finished; }
    void startPeriodicReporting() override {}
    void stopPeriodicReporting() override {}
    QCoro::Task<void> reportLocalMachine() override { return report(counts, delay); }

private:
    static QCoro::Task<void> report(std::shared_ptr<Counts> counts, std::chrono::milliseconds delay) {
        ++counts->reports;
        co_await QCoro::sleepFor(delay);
        counts->finished = true;
    }
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
};

AnnouncementDelivery::State queue(QList<AnnouncementDelivery::Popup> fila) {
    AnnouncementDelivery::State e;
    e.fila = std::move(fila);
    return e;
}
AnnouncementDelivery::State digest(const QString& dia) {
    AnnouncementDelivery::State e;
    e.resumo = AnnouncementDelivery::Digest{dia};
    return e;
}
}  // namespace

class TestTessuroApp : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    DevServer* server = nullptr;
    FakePlatform* fakes = nullptr;
    std::unique_ptr<FakeDelivery> delivery;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<QWidget> other;  // another window, to take the focus away
    // The root's machine repository, when a test gives it one: it lives as long as the root.
    std::unique_ptr<SlowMachines> slowMachines;
    TessuroApp* root = nullptr;

    Services& services() { return env->services(); }
    AuthController& auth() { return env->auth(); }
    void storeSession(const QString& email) { env->storeSession(email); }

    void mount() {
        window = std::make_unique<QMainWindow>();
        root = new TessuroApp(services());
        root->setAnnouncementDelivery(*delivery);
        window->setCentralWidget(root);
        window->resize(1000, 700);
        fakes->windowHost->attach(window.get());
    }

    // Mounted, shown, focused, and past the silent start.
    bool mountShown() {
        mount();
        fakes->windowHost->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        return QTest::qWaitFor([&] { return !auth().state().loading && !validateRequests().isEmpty(); });
    }

    QList<DevRequest> validateRequests() const { return server->requestsTo(QStringLiteral("/api/auth/validate-token")); }

    void refocus() {
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return !window->isActiveWindow(); }));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void restore() {
        window->showMinimized();
        QVERIFY(QTest::qWaitFor([&] { return window->isMinimized(); }));
        window->showNormal();
        QVERIFY(QTest::qWaitFor([&] { return !window->isMinimized(); }));
    }

    // Lets any check that is coming arrive.
    void settle() { QTest::qWait(60); }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        server = &env->server();
        fakes = &env->fakes();
        delivery = std::make_unique<FakeDelivery>();
        other = std::make_unique<QWidget>();
        other->resize(200, 100);
    }

    void cleanup() {
        window.reset();
        // What the test set going ends before the doubles it reads go: the
        // dialogs the window took with it, a last report past the deadline.
        const bool ended = waitForDetachedTasks(10s);
        slowMachines.reset();
        other.reset();
        delivery.reset();
        server = nullptr;
        fakes = nullptr;
        env.reset();
        root = nullptr;
        QVERIFY2(ended, "a task the test started still runs");
    }

    // The window's first activation at start is the start itself, whose update
    // check has just gone out: one start, one version request.
    void firstActivationIsTheStartNotAReturn() {
        // First of this test case: no window of the process has been active yet.
        QVERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);
        mount();
        int returns = 0;
        root->setUpdateCheck([&]() -> QCoro::Task<void> {
            ++returns;
            co_await services().updateWatcher().checarAgora();
        });
        services().updateWatcher();  // as the start-up does
        fakes->windowHost->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        settle();
        QCOMPARE(returns, 0);
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/api/version")).size(), 1);

        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(returns, 1);
    }

    void silentStartRunsAfterTheFirstFrame() {
        storeSession(kAdmin);
        QList<bool> checkedWithUser;
        delivery->onCheck = [&] { checkedWithUser << auth().state().user.has_value(); };
        mount();
        QTest::qWait(200);
        QVERIFY(validateRequests().isEmpty());  // nothing before the window is drawn
        QCOMPARE(root->router().location(), QStringLiteral("/login"));

        bool exposedFirst = false;
        window->show();
        QTRY_VERIFY(!validateRequests().isEmpty());
        exposedFirst = window->windowHandle()->isExposed();
        QVERIFY(exposedFirst);
        QTRY_COMPARE(root->router().location(), QStringLiteral("/hub"));
        QTRY_VERIFY(qobject_cast<PlaceholderPage*>(root->routerView()->currentPage()));
        QCOMPARE(validateRequests().size(), 1);
        // The successful silent start checks for announcements at once.
        QTRY_VERIFY(!checkedWithUser.isEmpty() && checkedWithUser.last());
        QTRY_VERIFY(!root->routerView()->isAnimating());
        painttest::shoot(window.get(), QStringLiteral("tessuro-app-hub"));
    }

    void nothingStoredLeavesTheLoginPage() {
        QVERIFY(mountShown());
        QVERIFY(!auth().state().user);
        QTRY_VERIFY(qobject_cast<PlaceholderLoginPage*>(root->routerView()->currentPage()));
        QCOMPARE(root->windowTitle(), QStringLiteral("Tessuro"));
        painttest::shoot(window.get(), QStringLiteral("tessuro-app-login"));
    }

    // The root view keeps the announcement list polling while anyone is
    // signed in, whatever screen shows (here no home screen at all).
    void theListPollsWhateverScreenShows() {
        QVERIFY(mountShown());
        auto& list = static_cast<AdvancedAnnouncementsNotifier&>(services().announcements());
        QCOMPARE(list.watchers(), 1);
        QVERIFY(server->requestsTo(QStringLiteral("/api/announcements")).isEmpty());
        QVERIFY(env->signIn());
        QTRY_COMPARE(list.state().status, AnnouncementList::Status::Ready);
        QCOMPARE(server->requestsTo(QStringLiteral("/api/announcements")).size(), 1);
        QTRY_VERIFY(list.polling());
        QVERIFY(qobject_cast<PlaceholderPage*>(root->routerView()->currentPage()));
        runTask(auth().signOut());
        QVERIFY(!list.polling());
        window.reset();
        QCOMPARE(list.watchers(), 0);
    }

    void focusRestoreAndSignInShareTheThrottle() {
        QVERIFY(mountShown());
        settle();
        const int start = delivery->checks;

        fakes->clock->advance(10000);
        refocus();
        settle();
        QCOMPARE(delivery->checks, start + 1);

        fakes->clock->advance(1000);
        restore();  // 1 s after the focus
        settle();
        QCOMPARE(delivery->checks, start + 1);

        fakes->clock->advance(2000);
        restore();  // 3 s after the focus
        settle();
        QCOMPARE(delivery->checks, start + 2);

        // A sign-in 1 s later checks at once, and throttles what follows it.
        fakes->clock->advance(1000);
        storeSession(kAdmin);
        QVERIFY(runTask(auth().bootstrap()));
        QCOMPARE(delivery->checks, start + 3);
        fakes->clock->advance(2900);
        refocus();
        settle();
        QCOMPARE(delivery->checks, start + 3);
        fakes->clock->advance(100);
        refocus();
        settle();
        QCOMPARE(delivery->checks, start + 4);
    }

    void periodicCheckIsThrottledToo() {
        QVERIFY(mountShown());
        TessuroApp::Timings t = root->timings();
        QCOMPARE(t.announcementPeriod, std::chrono::milliseconds(600s));
        t.announcementPeriod = 80ms;
        root->setTimings(t);
        settle();
        fakes->clock->advance(10000);
        const int start = delivery->checks;
        QTRY_COMPARE(delivery->checks, start + 1);
        QTest::qWait(300);  // several ticks, the clock standing still
        QCOMPARE(delivery->checks, start + 1);
        fakes->clock->advance(3000);
        QTRY_COMPARE(delivery->checks, start + 2);
    }

    void resumeChecksForUpdatesThenAnnouncements() {
        QVERIFY(mountShown());
        settle();
        QList<int> updateChecksAt;  // announcement checks seen when each update check ran
        root->setUpdateCheck([&]() -> QCoro::Task<void> {
            updateChecksAt << delivery->checks;
            co_return;
        });
        fakes->clock->advance(10000);
        const int start = delivery->checks;
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(updateChecksAt.isEmpty());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(updateChecksAt, QList<int>{start});
        QCOMPARE(delivery->checks, start + 1);
        // Active again without having left: not a resume.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(updateChecksAt.size(), 1);

        // A failing update check stays inside.
        root->setUpdateCheck([]() -> QCoro::Task<void> {
            throw std::runtime_error("sem rede");
            co_return;
        });
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    // "Sair" through the tray of the container: gone from the screen at once,
    // the last report awaited, then the end, once.
    void sairAwaitsTheLastReportThenEndsOnce() {
        TestTray tray(*fakes);
        env->useTray(tray.service);
        storeSession(kAdmin);
        QVERIFY(mountShown());
        QVERIFY(auth().state().user);
        slowMachines = std::make_unique<SlowMachines>();
        SlowMachines& machines = *slowMachines;
        machines.delay = 300ms;
        root->setMachineRepository(machines);
        runTask(tray.service.init());
        QPointer<QMainWindow> shown = window.release();  // the exit destroys it
        const QList<int>& exits = fakes->processControl->exitCodes;

        QVERIFY(tray.host.choose(QStringLiteral("Sair")));
        QVERIFY(shown && !shown->isVisible());
        QVERIFY(!tray.host.isShown());
        QCOMPARE(machines.reports(), 1);
        QVERIFY(exits.isEmpty());

        // Meanwhile: "Sair" again, a close, a second start of the program.
        QVERIFY(tray.host.choose(QStringLiteral("Sair")));
        if (shown) shown->close();
        runTask(tray.service.showWindow());
        QTest::qWait(100);
        QVERIFY(shown && !shown->isVisible());
        QVERIFY(exits.isEmpty());
        QVERIFY(tray.notifier.shown.isEmpty());

        QTRY_COMPARE(exits, QList<int>{0});
        QVERIFY(machines.finished());
        QCOMPARE(machines.reports(), 1);
        QCOMPARE(tray.host.removals, 1);
        QTRY_VERIFY(shown.isNull());
        QTest::qWait(50);
        QCOMPARE(exits, QList<int>{0});
    }

    void popupsFollowOneAnotherUrgentFirst() {
        QVERIFY(mountShown());
        delivery->publish(queue({{QStringLiteral("a1"), true}, {QStringLiteral("a2"), false}}));
        QTRY_VERIFY(delivery->open);
        QCOMPARE(delivery->shown, QStringList{"urgente:a1"});
        QCOMPARE(delivery->open->parentWidget(), window.get());
        QTest::qWait(50);
        QCOMPARE(delivery->shown.size(), 1);  // the second waits for the first

        delivery->open->accept();
        QTRY_COMPARE(delivery->shown, (QStringList{"urgente:a1", "popup:a2"}));
        delivery->open->reject();
        QTRY_VERIFY(!delivery->open);
        QTest::qWait(50);
        QCOMPARE(delivery->shown.size(), 2);
        QVERIFY(delivery->state.fila.isEmpty());
    }

    void hiddenWindowGetsItsPopupsAtTheNextCheck() {
        QVERIFY(mountShown());
        const auto pending = queue({{QStringLiteral("p1"), false}});
        delivery->onCheck = [&] { delivery->publish(delivery->state); };

        fakes->windowHost->hide();
        delivery->publish(pending);
        QTest::qWait(80);
        QVERIFY(delivery->shown.isEmpty());

        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        delivery->publish(pending);
        QTest::qWait(80);
        QVERIFY(delivery->shown.isEmpty());

        // Opened from the tray: its focus brings the check, and the check the pop-up.
        fakes->clock->advance(5000);
        fakes->windowHost->show();
        fakes->windowHost->focus();
        QTRY_COMPARE(delivery->shown, QStringList{"popup:p1"});
    }

    void digestOfADayIsShownOnce() {
        QVERIFY(mountShown());
        int murals = 0;
        root->setOpenMural([&] { ++murals; });
        delivery->digestStays = true;  // delivered again after it was handled

        delivery->publish(digest(QStringLiteral("2026-12-15")));
        QTRY_VERIFY(delivery->open);
        delivery->open->accept();  // "Ver mural"
        QTRY_COMPARE(murals, 1);
        QTRY_VERIFY(!delivery->open);

        delivery->publish(digest(QStringLiteral("2026-12-15")));
        QTest::qWait(80);
        QCOMPARE(delivery->shown, QStringList{"resumo:2026-12-15"});

        // A digest and its pop-ups: digest first.
        auto next = digest(QStringLiteral("2026-12-16"));
        next.fila = {{QStringLiteral("d1"), false}};
        delivery->publish(next);
        QTRY_VERIFY(delivery->open);
        delivery->open->reject();
        QTRY_COMPARE(delivery->shown, (QStringList{"resumo:2026-12-15", "resumo:2026-12-16", "popup:d1"}));
        QCOMPARE(murals, 1);
    }

    void aPopupLeftQueuedEndsTheRun() {
        QVERIFY(mountShown());
        delivery->stuck = {QStringLiteral("s1")};
        delivery->publish(queue({{QStringLiteral("s1"), false}, {QStringLiteral("s2"), false}}));
        QTRY_VERIFY(delivery->open);
        delivery->open->accept();
        QTRY_VERIFY(!delivery->open);
        QTest::qWait(80);
        QCOMPARE(delivery->shown, QStringList{"popup:s1"});
        // The next state change starts a new run.
        delivery->publish(delivery->state);
        QTRY_COMPARE(delivery->shown, (QStringList{"popup:s1", "popup:s1"}));
    }

    void forcedUpdateScreenHoldsTheDialogsBack() {
        QVERIFY(mountShown());
        QStackedWidget* gate = nullptr;
        QLabel* forced = nullptr;
        root->setUpdateGate([&](QWidget* content) {
            gate = new QStackedWidget;
            gate->addWidget(content);
            forced = new QLabel(QStringLiteral("Atualização obrigatória"));
            gate->addWidget(forced);
            return gate;
        });
        QVERIFY(gate && gate->parentWidget() == root);
        QTRY_VERIFY(root->routerView()->isVisible());  // until the check says otherwise

        gate->setCurrentWidget(forced);
        delivery->publish(queue({{QStringLiteral("f1"), true}}));
        QTest::qWait(80);
        QVERIFY(delivery->shown.isEmpty());

        // A gate that discards the content for good.
        delete root->routerView();
        QVERIFY(!root->routerView());
        delivery->publish(delivery->state);
        QTest::qWait(80);
        QVERIFY(delivery->shown.isEmpty());
        root->setUpdateGate({});  // nothing to wrap any more
    }

    void lastReport_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("reportMs");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("maxWaitMs");
        QTest::newRow("nobody signed in") << false << 0 << 0 << 50;
        QTest::newRow("a quick report") << true << 30 << 1 << 250;
        QTest::newRow("a report past the deadline") << true << 1500 << 1 << 700;
    }
    void lastReport() {
        QFETCH(bool, signedIn);
        QFETCH(int, reportMs);
        QFETCH(int, reports);
        QFETCH(int, maxWaitMs);
        if (signedIn) storeSession(kAdmin);
        QVERIFY(mountShown());
        QCOMPARE(bool(auth().state().user), signedIn);
        slowMachines = std::make_unique<SlowMachines>();
        SlowMachines& machines = *slowMachines;
        machines.delay = std::chrono::milliseconds(reportMs);
        root->setMachineRepository(machines);
        TessuroApp::Timings t = root->timings();
        t.lastReportDeadline = 300ms;
        root->setTimings(t);
        QElapsedTimer clock;
        clock.start();
        runTask(root->beforeQuit());
        QVERIFY2(clock.elapsed() < maxWaitMs, qPrintable(QString::number(clock.elapsed())));
        if (reportMs > 300) QVERIFY2(clock.elapsed() >= 270,  // coarse timers may fire 5 % early
                                      qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(machines.reports(), reports);
        QCOMPARE(machines.finished(), reportMs > 0 && reportMs < 300);
    }

    // Every road out of the program sends the last report of the container's
    // repository to the stand-in, once however many roads are taken, and
    // waits for a periodic report still collecting rather than skipping it.
    void everyRoadOutSendsTheLastReportOnce_data() {
        QTest::addColumn<QStringList>("roads");
        QTest::addColumn<bool>("whilePeriodicCollects");
        QTest::addColumn<int>("exits");
        QTest::newRow("Sair") << QStringList{"Sair"} << false << 1;
        QTest::newRow("installer") << QStringList{"installer"} << false << 1;
        QTest::newRow("quit request") << QStringList{"quit"} << false << 1;
        QTest::newRow("desktop session end") << QStringList{"session"} << false << 0;
        QTest::newRow("session end, then its quit") << QStringList{"session", "quit"} << false << 1;
        QTest::newRow("installer, then Sair") << QStringList{"installer", "Sair"} << false << 2;
        QTest::newRow("Sair while a periodic report collects") << QStringList{"Sair"} << true << 1;
        QTest::newRow("quit while a periodic report collects") << QStringList{"quit"} << true << 1;
    }
    void everyRoadOutSendsTheLastReportOnce() {
        QFETCH(QStringList, roads);
        QFETCH(bool, whilePeriodicCollects);
        QFETCH(int, exits);
        TestTray tray(*fakes);
        env->useTray(tray.service);
        const auto reports = [this] { return server->seed().machines.reports.size(); };
        const auto reporting = [this] { return services().machineRepository().reportInProgress(); };
        // The first report is taken in at once but its answer held: it runs on.
        DevScript held;
        held.delay = 1500ms;
        held.times = 1;
        if (whilePeriodicCollects) server->script("POST", QStringLiteral("/api/machines/report"), held);
        storeSession(kAdmin);
        QVERIFY(mountShown());
        QVERIFY(auth().state().user);
        runTask(tray.service.init());
        TessuroApp::Timings t = root->timings();
        t.lastReportDeadline = 15s;  // a loaded machine collects slowly; the bound is tested above
        root->setTimings(t);
        services().updateService().setBeforeExit(root->beforeQuitHook());
        QPointer<QMainWindow> shown = window.release();  // an exit destroys it
        const QList<int>& exitCodes = fakes->processControl->exitCodes;

        QTRY_VERIFY_WITH_TIMEOUT(reports() == 1 && reporting() == whilePeriodicCollects, 15000);
        std::vector<QCoro::Task<void>> installs;
        for (const QString& road : roads) {
            if (road == u"Sair") {
                QVERIFY(tray.host.choose(QStringLiteral("Sair")));
            } else if (road == u"installer") {
                installs.push_back(services().updateService().runInstaller(tray.dir.filePath(QStringLiteral("setup.exe"))));
            } else if (road == u"quit") {
                QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
            } else {
                root->desktopSessionEnding();
            }
        }
        const qsizetype expected = whilePeriodicCollects ? 1 : 2;
        if (exits > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(exitCodes.size(), qsizetype(exits), 20000);
            // Nothing ended before the report was in and answered.
            QCOMPARE(reports(), expected);
            QVERIFY(!reporting());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(reports(), expected, 20000);
        }
        for (QCoro::Task<void>& install : installs) runTask(std::move(install));
        QTest::qWait(300);
        QCOMPARE(reports(), expected);
        QCOMPARE(exitCodes, QList<int>(exits, 0));
        delete shown.data();
    }

    void beforeQuitWaitsOnlyForASignedInUser() {
        QVERIFY(mountShown());
        QCOMPARE(root->timings().lastReportDeadline, std::chrono::milliseconds(3s));
        QElapsedTimer clock;
        clock.start();
        runTask(root->beforeQuit());
        QVERIFY(clock.elapsed() < 1000);
        storeSession(kAdmin);
        QVERIFY(runTask(auth().bootstrap()));
        // Signed in: the silent start's report, still running, is waited for,
        // at most for the deadline.
        clock.restart();
        runTask(root->beforeQuit());
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited < 4000, qPrintable(QString::number(waited)));
        QVERIFY2(server->seed().machines.reports.size() == 1 || waited >= 2800, qPrintable(QString::number(waited)));
    }

    void closingWhileADialogIsOpenIsSafe() {
        QVERIFY(mountShown());
        delivery->publish(queue({{QStringLiteral("c1"), false}}));
        QTRY_VERIFY(delivery->open);
        window.reset();  // the root view and the dialog go with the window
        QTest::qWait(50);
        delivery->publish(queue({{QStringLiteral("c2"), false}}));
        QTest::qWait(50);
        QCOMPARE(delivery->shown, QStringList{"popup:c1"});
    }
};

QTEST_MAIN(TestTessuroApp)
#include "tst_tessuro_app.moc"
