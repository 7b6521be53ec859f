#include "core/update/update_controller.h"
#include "core/update/update_stand_in.h"
#include "core/update/update_status_provider.h"
#include "core/update/update_watcher.h"
#include "support/async_test.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace updatetest;

namespace {

// Builds an offer the controller accepts as it stands. The hash is left to the caller because it
// decides the outcome: env.hash() lets the download end in ready, while a wrong or empty one ends
// in error.
UpdateStatus availableStatus(StandIn& env, const QString& sha256) {
    UpdateStatus s;
    s.available = true;
    s.current = kCurrent;
    s.latest = QStringLiteral("1.5.0");
    s.downloadUrl = env.installerUrl();
    s.sha256 = sha256;
    return s;
}

// Reduces the recorded signals to their order of phases. Only neighbours are merged, so idle,
// downloading, downloading, ready becomes idle, downloading, ready, while a phase that is entered
// again later is listed again.
QList<UpdatePhase> phasesOf(const QSignalSpy& spy) {
    QList<UpdatePhase> out;
    for (const QList<QVariant>& args : spy) {
        const UpdatePhase phase = args.at(0).value<UpdateUiState>().phase;
        if (out.isEmpty() || out.constLast() != phase) out << phase;
    }
    return out;
}

// Compared as a whole list, so a changed order of the switches fails the tests just as a missing
// one does.
const QStringList kSilent{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL"};

// Checks every `period`, none throttled, failed downloads retried at once.
UpdateWatcherSettings unthrottled(std::chrono::milliseconds period) {
    // Fields not set here, such as maxRetryDelay, keep their defaults.
    UpdateWatcherSettings s;
    s.period = period;
    s.minInterval = 0ms;
    s.retryDelay = 0ms;
    return s;
}

}  // namespace

class TestUpdateController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QSignalSpy keeps signal arguments as QVariant, so the type is registered before a spy is
    // made.
    void initTestCase() { qRegisterMetaType<UpdateUiState>(); }

    void offerDownloadsThenWaits() {
        StandIn env;
        // Spreads the installer over time, so that progress arrives in steps and the partial count
        // below can reach 2.
        env.server.seed().update.chunkDelay = 5ms;
        UpdateController controller(*env.service);
        // Attached before dismiss(), so a state sent out while the controller is still idle is
        // recorded too.
        QSignalSpy spy(&controller, &UpdateController::stateChanged);
        controller.dismiss();  // a new offer clears it
        runTask(controller.offer(availableStatus(env, env.hash())));

        QCOMPARE(phasesOf(spy), QList<UpdatePhase>({UpdatePhase::idle, UpdatePhase::downloading, UpdatePhase::ready}));
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(controller.state().progress, 1.0);
        QVERIFY(!controller.state().dismissed);
        QCOMPARE(controller.state().status.latest, QStringLiteral("1.5.0"));
        QVERIFY(controller.installerPath() && QFile::exists(*controller.installerPath()));
        // The download's progress went out as it came in.
        double last = 0;
        int partial = 0;
        for (const QList<QVariant>& args : spy) {
            const UpdateUiState s = args.at(0).value<UpdateUiState>();
            if (s.phase != UpdatePhase::downloading) continue;
            QVERIFY(s.progress >= last);
            last = s.progress;
            // The strict bounds leave out both ends: a download that jumped from 0 straight to 1
            // would count nothing here.
            if (s.progress > 0 && s.progress < 1) ++partial;
        }
        QVERIFY(partial >= 2);
        QVERIFY(env.process.started.isEmpty());
    }

    void offerIgnoresWhatItCannotUse_data() {
        // Each row breaks just one of the two conditions, so neither check can hide the lack of
        // the other.
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("withUrl");
        QTest::newRow("not available") << false << true;
        QTest::newRow("no URL") << true << false;
    }
    void offerIgnoresWhatItCannotUse() {
        QFETCH(bool, available);
        QFETCH(bool, withUrl);
        StandIn env;
        UpdateController controller(*env.service);
        UpdateStatus status = availableStatus(env, env.hash());
        status.available = available;
        if (!withUrl) status.downloadUrl.clear();
        runTask(controller.offer(status));
        // The whole state is compared with a fresh one, so a refused offer may not even leave its
        // status behind.
        QCOMPARE(controller.state(), UpdateUiState{});
        QCOMPARE(env.installerRequests(), 0);
    }

    void oneDownloadAtATime() {
        StandIn env;
        env.server.seed().update.chunkDelay = 20ms;
        UpdateController controller(*env.service);
        // The call runs up to its first wait before it returns, which is why the phase is already
        // downloading on the next line. The task is kept and awaited later, so the second offer
        // arrives while the first is still in flight.
        auto first = controller.offer(availableStatus(env, env.hash()));
        QCOMPARE(controller.state().phase, UpdatePhase::downloading);
        runTask(controller.offer(availableStatus(env, env.hash())));  // returns at once
        runTask(std::move(first));
        QCOMPARE(env.installerRequests(), 1);
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        // Ready stays ready: nothing more is offered.
        runTask(controller.offer(availableStatus(env, env.hash())));
        QCOMPARE(env.installerRequests(), 1);
    }

    void failedDownloadEndsInErrorThenRetries() {
        StandIn env;
        UpdateController controller(*env.service);
        // Too short for a SHA-256 digest, so it can't match. All bytes still arrive, which is why
        // progress stands at 1.0 when the check afterwards fails.
        runTask(controller.offer(availableStatus(env, QStringLiteral("deadbeef"))));
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        QCOMPARE(controller.state().progress, 1.0);  // kept as it was
        QCOMPARE(controller.state().status.sha256, QStringLiteral("deadbeef"));
        QVERIFY(!controller.installerPath());
        QCOMPARE(env.updateFolders(), QStringList());

        // Error is not a final phase: a new offer starts a second download, hence two requests in
        // all.
        runTask(controller.offer(availableStatus(env, env.hash())));
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(env.installerRequests(), 2);
    }

    void installNowStartsTheDownloadedInstaller() {
        StandIn env;
        UpdateController controller(*env.service);
        runTask(controller.offer(availableStatus(env, env.hash())));
        // Dismissing leaves the phase and the downloaded file alone, so installNow() still has
        // something to start.
        controller.dismiss();
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        runTask(controller.installNow());

        QCOMPARE(controller.state().phase, UpdatePhase::installing);
        QCOMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.started.constFirst().program, *controller.installerPath());
        QCOMPARE(env.process.started.constFirst().arguments, kSilent);
        QCOMPARE(env.process.exitCodes, QList<int>{0});
        // Once installing, a second press does nothing.
        runTask(controller.installNow());
        QCOMPARE(env.process.started.size(), 1);
    }

    void installNowWithoutDownloadFetchesFirst() {
        StandIn env;
        UpdateController controller(*env.service);
        DevScript drop;
        drop.drop = true;
        env.server.script("GET", QString::fromLatin1(DevUpdateSeed::kInstallerPath), drop);
        runTask(controller.offer(availableStatus(env, env.hash())));
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        QVERIFY(!controller.installerPath());

        env.server.clearScripts();
        // installNow() takes no status, so it has to fetch with the address and hash kept from the
        // offer that failed.
        runTask(controller.installNow());
        QCOMPARE(controller.state().phase, UpdatePhase::installing);
        QCOMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.started.constFirst().arguments, kSilent);
        QCOMPARE(env.process.exitCodes, QList<int>{0});
    }

    void installNowNeedsAMatchingHashToo() {
        StandIn env;
        UpdateController controller(*env.service);
        runTask(controller.offer(availableStatus(env, QString())));  // no hash: never installable
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        runTask(controller.installNow());
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        QVERIFY(env.process.started.isEmpty());
        // One request comes from the offer and one from installNow(). A missing hash does not stop
        // the fetch, it makes the result unusable, and the folder is removed both times.
        QCOMPARE(env.installerRequests(), 2);
        QCOMPARE(env.updateFolders(), QStringList());
    }

    void installerThatCannotStartEndsInError() {
        StandIn env;
        // Makes the start fail after a good download. The controller must go from ready to error
        // with no exit recorded, so the application keeps running.
        env.process.failWith = QStringLiteral("bloqueado");
        UpdateController controller(*env.service);
        runTask(controller.offer(availableStatus(env, env.hash())));
        runTask(controller.installNow());
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        QVERIFY(env.process.exitCodes.isEmpty());
    }

    // The watcher: the start-up result first, then its own checks.
    void watcherOffersTheStartupResult() {
        StandIn env;
        env.publish(QStringLiteral("1.5.0"));
        UpdateStatusProvider startup(*env.service);
        UpdateController controller(*env.service);
        // The test never calls offer() itself, so reaching ready proves that the watcher passed
        // the result on. The period of one hour keeps periodic checks out of the count, leaving
        // one version request.
        UpdateWatcher watcher(*env.service, controller, startup, unthrottled(1h));
        QTRY_COMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(env.server.requestsTo(QStringLiteral("/api/version")).size(), 1);
        QCOMPARE(env.installerRequests(), 1);
    }

    void watcherChecksEveryPeriodWhileIdle() {
        StandIn env;
        UpdateStatusProvider startup(*env.service);
        UpdateController controller(*env.service);
        UpdateWatcher watcher(*env.service, controller, startup, unthrottled(80ms));
        QCOMPARE(watcher.period(), std::chrono::milliseconds(80));
        // Nothing newer: it keeps checking.
        QTRY_VERIFY(env.server.requestsTo(QStringLiteral("/api/version")).size() >= 4);
        QCOMPARE(controller.state().phase, UpdatePhase::idle);

        // Then a newer version appears: offered, downloaded, and the checks stop.
        env.publish(QStringLiteral("1.5.0"));
        QTRY_COMPARE(controller.state().phase, UpdatePhase::ready);
        controller.dismiss();
        // Counted once ready is reached. The 300 ms that follow cover more than three periods of
        // 80 ms, so a timer still checking would raise the number. The dismissed flag also has to
        // survive, since a new offer would clear it.
        const qsizetype checks = env.server.requestsTo(QStringLiteral("/api/version")).size();
        QTest::qWait(300);
        QCOMPARE(env.server.requestsTo(QStringLiteral("/api/version")).size(), checks);
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        QVERIFY(controller.state().dismissed);
        QCOMPARE(env.installerRequests(), 1);
    }

    // A later check may change what the controller holds, but not the start-up provider, whose
    // value and forced flag must stay as first read and whose ready signal must come once only.
    void checarAgoraLeavesTheStartupResultAlone() {
        StandIn env;
        env.publish(QStringLiteral("1.5.0"), QStringLiteral("1.4.5"));  // forced at start
        UpdateStatusProvider startup(*env.service);
        QSignalSpy ready(&startup, &UpdateStatusProvider::ready);
        UpdateController controller(*env.service);
        // The dropped download leaves the controller in error, from where it accepts the later
        // 1.6.0 offer. Had it reached ready with 1.5.0, further offers would be ignored.
        env.server.script("GET", QString::fromLatin1(DevUpdateSeed::kInstallerPath), [] {
            DevScript drop;
            drop.drop = true;
            return drop;
        }());
        UpdateWatcher watcher(*env.service, controller, startup, unthrottled(1h));
        QTRY_COMPARE(controller.state().phase, UpdatePhase::error);
        QVERIFY(startup.value()->forced);

        env.server.clearScripts();
        env.publish(QStringLiteral("1.6.0"));  // no longer forced
        runTask(watcher.checarAgora());
        QTRY_COMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(controller.state().status.latest, QStringLiteral("1.6.0"));
        QCOMPARE(ready.size(), 1);
        QVERIFY(startup.value()->forced);
        QCOMPARE(startup.value()->latest, QStringLiteral("1.5.0"));
    }

    // Returns to the window after a failed download: no check storm, and the
    // installer is fetched again only after a pause that grows.
    void failedDownloadIsNotFetchedOnEveryReturn() {
        StandIn env;
        env.publish(QStringLiteral("1.5.0"));
        env.server.seed().update.cutAfter = 64 * 1024;  // every download breaks off
        // The three times are spaced so that each wait below falls clearly on one side of a limit:
        // 150 ms between checks, then 400 ms after the first failure and 800 ms after the second.
        UpdateWatcherSettings settings;
        settings.period = 1h;
        settings.minInterval = 150ms;
        settings.retryDelay = 400ms;
        settings.maxRetryDelay = 800ms;
        UpdateStatusProvider startup(*env.service);
        UpdateController controller(*env.service);
        UpdateWatcher watcher(*env.service, controller, startup, settings);
        const auto versionChecks = [&] { return int(env.server.requestsTo(QStringLiteral("/api/version")).size()); };
        QTRY_COMPARE(controller.state().phase, UpdatePhase::error);
        // Started when the error is seen, so never before the failure itself. A wait measured from
        // here can only be longer than intended, not shorter than the pause.
        QElapsedTimer sinceFailure;
        sinceFailure.start();

        for (int i = 0; i < 5; ++i) runTask(watcher.checarAgora());
        // Gives a request that slipped through time to reach the server before the counts are
        // compared.
        QTest::qWait(50);
        QCOMPARE(versionChecks(), 1);  // the start-up check only
        QCOMPARE(env.installerRequests(), 1);

        // Past the throttle, still within the pause after the failure.
        QTest::qWait(200);
        runTask(watcher.checarAgora());
        QTest::qWait(50);
        QCOMPARE(env.installerRequests(), 1);

        // Past the pause: checked and fetched once more, and it fails again.
        QTest::qWait(std::max<qint64>(0, 450 - sinceFailure.elapsed()));
        runTask(watcher.checarAgora());
        QTRY_COMPARE(env.installerRequests(), 2);
        QTRY_COMPARE(controller.state().phase, UpdatePhase::error);
        sinceFailure.start();
        QCOMPARE(versionChecks(), 2);

        // The second pause is twice as long.
        QTest::qWait(450);
        runTask(watcher.checarAgora());
        QTest::qWait(50);
        QCOMPARE(env.installerRequests(), 2);
        QTest::qWait(std::max<qint64>(0, 850 - sinceFailure.elapsed()));
        // Turns the cut off, so the third fetch can complete and end the series of failures.
        env.server.seed().update.cutAfter = -1;
        runTask(watcher.checarAgora());
        QTRY_COMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(env.installerRequests(), 3);
    }

    void returnsCloseTogetherCheckOnce() {
        StandIn env;  // nothing newer on offer
        UpdateWatcherSettings settings;
        settings.period = 1h;
        settings.minInterval = 200ms;
        UpdateStatusProvider startup(*env.service);
        UpdateController controller(*env.service);
        UpdateWatcher watcher(*env.service, controller, startup, settings);
        const auto versionChecks = [&] { return int(env.server.requestsTo(QStringLiteral("/api/version")).size()); };
        // Waits for the start-up check to finish, because it counts for the throttle: the five
        // calls right after it add no request.
        QTRY_VERIFY(startup.value().has_value());
        for (int i = 0; i < 5; ++i) runTask(watcher.checarAgora());
        QCOMPARE(versionChecks(), 1);
        QTest::qWait(250);
        // 250 ms are past the 200 ms limit, so the first of these calls checks and starts a new
        // interval that holds back the other four.
        for (int i = 0; i < 5; ++i) runTask(watcher.checarAgora());
        QCOMPARE(versionChecks(), 2);
    }

    void defaultsThrottleTheChecks() {
        const UpdateWatcherSettings defaults;
        QCOMPARE(defaults.period, std::chrono::milliseconds(15min));
        // Only lower bounds, so these two may be raised freely, while the period is pinned to
        // exactly 15 minutes.
        QVERIFY(defaults.minInterval >= 1min);
        QVERIFY(defaults.retryDelay >= 1min);
    }

    void watcherGoneStopsChecking() {
        StandIn env;
        UpdateStatusProvider startup(*env.service);
        UpdateController controller(*env.service);
        // Held by pointer so that the test can destroy the watcher while the controller and
        // provider live on.
        auto watcher = std::make_unique<UpdateWatcher>(*env.service, controller, startup, unthrottled(50ms));
        QTRY_VERIFY(env.server.requestsTo(QStringLiteral("/api/version")).size() >= 2);
        // A check in flight when the watcher goes offers nothing afterwards.
        env.publish(QStringLiteral("1.5.0"));
        DevScript slow;
        // Keeps the answer back for 100 ms, so reset() surely comes before it. The answer would
        // announce 1.5.0, which a living watcher would offer.
        slow.delay = 100ms;
        env.server.script("GET", QStringLiteral("/api/version"), slow);
        auto inFlight = watcher->checarAgora();
        watcher.reset();
        // The task outlives its watcher and must still run to its end without leaving the idle
        // phase.
        runTask(std::move(inFlight));
        const qsizetype checks = env.server.requestsTo(QStringLiteral("/api/version")).size();
        // Five periods of 50 ms, enough for a surviving timer to show up in the count.
        QTest::qWait(250);
        QCOMPARE(env.server.requestsTo(QStringLiteral("/api/version")).size(), checks);
        QCOMPARE(controller.state().phase, UpdatePhase::idle);
    }
};

QTEST_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
