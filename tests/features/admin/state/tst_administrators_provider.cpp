#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/administrators_provider.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/signed_in_fixture.h"

#include <QCoroTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kPath = u"/api/admin/administrators"_qs;
const QString kCarolina = u"carolina.menezes@grupodornell.com.br"_qs;
const QString kThiago = u"thiago.albuquerque@grupodornell.com.br"_qs;

QStringList emailsOf(const QList<AdminRecord>& admins) {
    QStringList out;
    for (const AdminRecord& a : admins) out << a.email;
    return out;
}

// Starts list() without waiting for it; the outcome lands in the given slots.
struct PendingList {
    std::optional<QList<AdminRecord>> admins;
    std::optional<QString> failure;
    bool done = false;

    void start(AdministratorsProvider& provider) {
        [](PendingList* self, AdministratorsProvider& p) -> QCoro::Task<void> {
            try {
                self->admins = co_await p.list();
            } catch (const AppError& e) {
                self->failure = e.message();
            }
            self->done = true;
        }(this, provider);
    }
};
}  // namespace

class TestAdministratorsProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AdminRepository> repo;
    std::unique_ptr<AdministratorsProvider> provider;

    static int fetchesOn(const DevServer& on) { return int(on.requestsTo(kPath).size()); }
    static void promoteOn(DevServer& on, const QString& email) {
        for (DevUser& u : on.seed().users)
            if (u.email == email) u.isAdmin = true;
    }
    int fetches() const { return fetchesOn(*server); }
    void promote(const QString& email) { promoteOn(*server, email); }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        server->seed().sessions.insert(u"session-1"_qs, kCarolina);
        ApiClientSettings settings;
        settings.timeouts.receive = 3s;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, settings);
        api->setSessionToken(u"session-1"_qs);
        repo = std::make_unique<AdminRepository>(*api);
        provider = std::make_unique<AdministratorsProvider>(*repo);
    }
    void cleanup() {
        provider.reset();
        repo.reset();
        api.reset();
        server.reset();
    }

    void readersShareOneFetchAndTheResultIsKept() {
        server->script("GET", kPath, DevScript{.delay = 150ms});
        QVERIFY(provider->state().loading);
        PendingList first, second;
        first.start(*provider);
        second.start(*provider);
        QTRY_VERIFY(first.done && second.done);
        QCOMPARE(fetches(), 1);
        QCOMPARE(emailsOf(*first.admins), (QStringList{kCarolina, u"ti.plantao@grupodornell.com.br"_qs}));
        QCOMPARE(*second.admins, *first.admins);
        QVERIFY(first.admins->first().fromServer());

        // Cached: a change on the back end shows only after an invalidation.
        promote(kThiago);
        QCOMPARE(runTask(provider->list()).size(), 2);
        QCOMPARE(provider->state().value->size(), 2);
        QCOMPARE(fetches(), 1);
    }

    // A promotion invalidates the list while an older fetch is still on the way:
    // that older answer must not replace the fresh one when it lands late.
    void invalidationDropsTheAnswerInFlight() {
        server->script("GET", kPath, DevScript{.delay = 400ms, .times = 1});
        PendingList before;
        before.start(*provider);
        QTRY_COMPARE(fetches(), 1);  // the old list is on its way

        promote(kThiago);
        QSignalSpy changed(provider.get(), &AdministratorsProvider::changed);
        provider->invalidate();
        QCOMPARE(changed.count(), 1);
        const QList<AdminRecord> fresh = runTask(provider->list());
        QVERIFY(emailsOf(fresh).contains(kThiago));
        QVERIFY(before.done);  // the waiter got the fresh list too
        QCOMPARE(*before.admins, fresh);

        QTest::qWait(600);  // the stale answer has landed by now
        QCOMPARE(fetches(), 2);
        QCOMPARE(*provider->state().value, fresh);
        QVERIFY(!provider->state().loading);
    }

    void failureIsKeptUntilInvalidated() {
        server->script("GET", kPath, DevScript{.status = 500, .detail = u"Falha ao ler administradores"_qs, .times = 1});
        QVERIFY_THROWS_EXCEPTION(AppError, runTask(provider->list()));
        QVERIFY(provider->state().error);
        QVERIFY(provider->state().error->message().contains(u"Falha ao ler administradores"_qs));
        QVERIFY_THROWS_EXCEPTION(AppError, runTask(provider->list()));
        QCOMPARE(fetches(), 1);

        provider->invalidate();
        QCOMPARE(runTask(provider->list()).size(), 2);
        QVERIFY(!provider->state().error);
        QCOMPARE(fetches(), 2);
    }

    // Through the container: what one person's session fetched is not served
    // to the next, and a fetch still on its way when the session ends is dropped.
    void theNextPersonNeverSeesTheLastOnesList() {
        SignedInFixture env;
        QVERIFY(env.ready());
        DevServer& backEnd = env.server();
        AuthController& auth = env.auth();
        AdministratorsProvider& admins = env.services().administrators();

        QVERIFY(env.signInSilently(kCarolina));
        QCOMPARE(runTask(admins.list()).size(), 2);

        // A's second look is slow; A signs out before it lands.
        admins.invalidate();
        promoteOn(backEnd, kThiago);
        backEnd.script("GET", kPath, DevScript{.delay = 400ms, .times = 1});
        PendingList late;
        late.start(admins);
        QTRY_COMPARE(fetchesOn(backEnd), 2);
        runTask(auth.signOut());
        QTRY_VERIFY(late.done);
        QCOMPARE(late.failure, std::optional<QString>(AdministratorsProvider::kSessionEnded));
        QCOMPARE(fetchesOn(backEnd), 2);  // nothing is fetched without a session

        const QString sessionB = env.storeSession(kThiago);
        QVERIFY(runTask(auth.bootstrap()));
        QTest::qWait(500);  // A's late answer lands now
        const QList<AdminRecord> forB = runTask(admins.list());
        QCOMPARE(fetchesOn(backEnd), 3);
        QCOMPARE(backEnd.requestsTo(kPath).last().header("Authorization"), "Bearer " + sessionB.toUtf8());
        QVERIFY(emailsOf(forB).contains(kThiago));
        QCOMPARE(*admins.state().value, forB);
    }
};

QTEST_MAIN(TestAdministratorsProvider)
#include "tst_administrators_provider.moc"
