/*
 * Signs in to an in-process server through a fixture and checks two layers: the repository, whose
 * calls become HTTP reads, and the providers, which keep a read's state for whoever watches it.
 * The tests script the server's answers, run a read or start a watch, then compare both the result
 * and the requests the server received. Request counts are how sharing, dropping and re-reading
 * are told apart. Sign-in has to come before the reads, since the answer depends on who is signed
 * in.
 */
#include "core/auth/auth_controller.h"
#include "dev_server.h"
#include "features/dashboard/state/dashboard_providers.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// An account the server refuses the dashboard to; signIn() without an argument uses one that may
// read it.
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;

// Sets nothing but the delay, so status and body keep DevScript's defaults.
DevScript delayed(std::chrono::milliseconds by) {
    DevScript s;
    s.delay = by;
    return s;
}

// Waits up to 10 s for the fetch to stop loading. A failed read settles too, so callers still look
// at the value or the error.
template <typename T>
bool settles(WatchedFetch<T>& fetch) {
    return QTest::qWaitFor([&] { return !fetch.state().loading; }, 10000);
}
}  // namespace

class TestDashboardRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheFourEndpoints() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        DashboardRepository& repo = fx.services().dashboardRepository();

        const DashboardSummary summary = runTask(repo.summary());
        QCOMPARE(summary.totalUsers, 5);
        QVERIFY(summary.totalMessages > 0);

        const DashboardDaily daily = runTask(repo.daily(14));
        QCOMPARE(daily.labels.size(), 14);
        QCOMPARE(daily.activeUsers.size(), 14);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/daily"_qs).last().rawQuery, QByteArray("days=14"));

        const QList<DashboardUser> users = runTask(repo.users());
        QCOMPARE(users.size(), 5);
        // The company arrives as the server holds it, lower case and trailing space included; the
        // repository does not tidy it.
        QCOMPARE(users[2].company, u"quellon "_qs);
        QCOMPARE(users[0].systemsUsed, (QStringList{u"sap"_qs, u"q7"_qs, u"crm"_qs}));

        // Called without arguments, it asks for the first page: offset 0, limit 50.
        const QList<ToolLogEntry> log = runTask(repo.toolsLog());
        QCOMPARE(log.size(), 5);
        QVERIFY(lenient::member(log[1].payload, "usuario_email").is_object());
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/tools-log"_qs).last().rawQuery,
                 QByteArray("offset=0&limit=50"));
        for (const DevRequest& r : fx.server().requests())
            if (r.path.startsWith(u"/api/dashboard"_qs)) QVERIFY(r.header("Authorization").startsWith("Bearer "));
    }

    void refusedToOthersAndShapesChecked() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn(kRafael));
        DashboardRepository& repo = fx.services().dashboardRepository();
        QCOMPARE(messageOf(repo.summary()), u"Acesso restrito a administradores."_qs);
        QCOMPARE(messageOf(repo.daily(7)), u"Acesso restrito a administradores."_qs);
        QCOMPARE(messageOf(repo.toolsLog()), u"Acesso restrito a administradores."_qs);

        // The status is 200 but "active_users" is missing, so the failure can come from nothing
        // but the shape check. The script also replaces the refusal this account has just
        // received.
        fx.server().script("GET", u"/api/dashboard/daily"_qs,
                           DevScript::answer(200, R"({"labels":[],"messages":[],"logins":[]})"));
        QCOMPARE(messageOf(repo.daily(7)), dashboard::kUnexpectedAnswer);
    }

    void providersShareOneReadWhileWatched() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        DashboardProviders& providers = fx.services().dashboardProviders();
        const auto reads = [&](const QString& path) { return fx.server().requestsTo(path).size(); };
        {
            Watching<DashboardSummary> first(providers.summary());
            Watching<DashboardSummary> second(providers.summary());
            QVERIFY(settles(providers.summary()));
            QCOMPARE(providers.summary().state().value->totalUsers, 5);
            QCOMPARE(reads(u"/api/dashboard/summary"_qs), 1);

            // Watches taken by hand are counted per number of days: two on 7 and one on 30 cost
            // two reads. Each needs its own unwatchDaily(), so 7 survives the first release and
            // goes with the second.
            providers.daily(7).watch();
            providers.daily(7).watch();
            providers.daily(30).watch();
            QVERIFY(settles(providers.daily(7)));
            QVERIFY(settles(providers.daily(30)));
            QCOMPARE(reads(u"/api/dashboard/daily"_qs), 2);
            providers.unwatchDaily(7);
            QVERIFY(providers.dailyKeys().contains(7));
            providers.unwatchDaily(7);
            providers.unwatchDaily(30);
            QVERIFY(providers.dailyKeys().isEmpty());
        }
        // Nobody watches: dropped, so the next watch reads again.
        QVERIFY(providers.summary().state().loading);
        Watching<DashboardSummary> again(providers.summary());
        QVERIFY(settles(providers.summary()));
        QCOMPARE(reads(u"/api/dashboard/summary"_qs), 2);
    }

    void failureStaysAsTheProvidersError() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        DevScript broken;
        broken.status = 500;
        // The "detail" text of the body becomes the error's message.
        broken.rawBody = R"({"detail":"Banco de métricas fora do ar"})";
        fx.server().script("GET", u"/api/dashboard/users"_qs, broken);
        DashboardProviders& providers = fx.services().dashboardProviders();
        Watching<QList<DashboardUser>> users(providers.usersList());
        QVERIFY(settles(providers.usersList()));
        QVERIFY(!providers.usersList().state().value);
        QCOMPARE(providers.usersList().state().error->message(), u"Banco de métricas fora do ar"_qs);
    }

    // A read that answers after its administrator signed out, or after
    // someone else signed in, shows to no one.
    void lateAnswerOfAnEndedSessionIsDropped() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        fx.server().script("GET", u"/api/dashboard/summary"_qs, delayed(400ms));
        DashboardProviders& providers = fx.services().dashboardProviders();
        Watching<DashboardSummary> summary(providers.summary());
        // The request must have reached the server before the sign-out, so that its answer is
        // still due when the session ends.
        QTRY_COMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 1);
        int changes = 0;
        connect(&providers.summary(), &CachedFetchSignals::changed, this, [&] { ++changes; });
        runTask(fx.auth().signOut());
        QVERIFY(providers.summary().state().loading);
        // 600 ms outlasts the scripted 400 ms, so the late answer has had its chance to show.
        QTest::qWait(600);
        QVERIFY(providers.summary().state().loading);
        QVERIFY(!providers.summary().state().value);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 1);

        // The next administrator gets a read of their own.
        fx.server().clearScripts();
        // The watch taken before the sign-out still stands, so signing in starts the new read
        // without another watch.
        QVERIFY(fx.signIn());
        QVERIFY(settles(providers.summary()));
        QVERIFY(providers.summary().state().value);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 2);
        QVERIFY(changes >= 2);

        // Someone who is not an administrator: nothing kept, nothing read.
        runTask(fx.auth().signOut());
        QVERIFY(fx.signIn(kRafael));
        // Gives a wrongly started read time to reach the server before the count is compared.
        QTest::qWait(100);
        QVERIFY(!providers.summary().state().value);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 2);
    }
};

// The class has Q_OBJECT inside a .cpp, so its generated .moc is included after it.
QTEST_MAIN(TestDashboardRepository)
#include "tst_dashboard_repository.moc"
