/*
 * Runs the folder-access repository and its two notifiers against a DevServer listening within the
 * test process, so requests, replies and status codes pass through the real ApiClient. Each slot
 * gets a new server, client and repository from init, acts as one person or another by swapping
 * the session token, and reads results either through the repository or straight from the server's
 * seed data. The later slots overlap loads: a script delays one answer, the test waits until the
 * server has that request, then starts the next. That wait fixes which request takes which script,
 * and so the order of the answers.
 */
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/data/folder_repository.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kRequester = QStringLiteral("thiago.albuquerque@grupodornell.com.br");
const QString kManager = QStringLiteral("rafael.tavares@grupodornell.com.br");  // decides "Pesquisa & Desenvolvimento"
const QString kRequests = QStringLiteral("/api/folder-access/requests");

// Labels in list order, so one comparison with an expected list checks the number of entries as
// well as their statuses.
QStringList statuses(const QList<FolderRequest>& list) {
    QStringList out;
    for (const FolderRequest& r : list) out << FolderStatusX::label(r.status);
    return out;
}

// Holds the next answer of a path this long.
DevScript slowOnce(std::chrono::milliseconds delay) {
    // With times at 1 the script is used up by one request, so a load started after it can
    // overtake it. Set it only once earlier requests to the same path have reached the server, or
    // one of them takes the delay.
    DevScript s;
    s.delay = delay;
    s.times = 1;
    return s;
}

// Event codes in log order; comparing the whole list also catches an extra, repeated or misplaced
// event.
QStringList events(const FolderRequest& r) {
    QStringList out;
    for (const FolderEvent& e : r.log) out << e.event;
    return out;
}

}  // namespace

class TestFolderRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // The store and the clock are plain members that init does not make anew, unlike the server,
    // client and repository, so they last across all slots.
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    FakeClock clock;
    std::unique_ptr<FolderRepository> repository;

    // Changes who the following requests come from, without asking the server. The token must be
    // spelled exactly like the keys that init puts into the seeded sessions.
    void as(const QString& email) { api->setSessionToken(QStringLiteral("session-") + email); }

    // Leaves the requester signed in: a caller that goes on to decide or revoke must first call
    // as(kManager).
    QString createAsRequester(const QString& path = QStringLiteral("\\\\fs01\\pesquisa\\ensaios")) {
        as(kRequester);
        runTask(repository->createRequest(QStringLiteral("Pesquisa & Desenvolvimento"), path, QString(),
                                          FolderPermission::escrita, QStringLiteral("Thiago")));
        // The id is taken from the server's own data. That works because runTask has finished the
        // creation and the new request stands last in the seed list.
        return lenient::textForm(server->seed().folderAccess.requests.last(), "id");
    }

    // Fetches the lists again on each call, as whoever is signed in, so a QTRY macro around it
    // polls the server. An id that is not in the history gives a default FolderRequest, not an
    // error.
    FolderRequest historyEntry(const QString& id) {
        const FolderRequestsBundle bundle = runTask(repository->listRequests());
        for (const FolderRequest& r : bundle.history)
            if (r.id == id) return r;
        return {};
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // Must come before baseUrl() is read for the client below. A zero from listen counts as
        // failure and ends the set-up here.
        QVERIFY(server->listen() != 0);
        // Sessions are written straight into the seed, so no slot has to go through a sign-in
        // first.
        for (const QString& email : {kRequester, kManager, QStringLiteral("beatriz.fonseca@grupodornell.com.br")})
            server->seed().sessions.insert(QStringLiteral("session-") + email, email);
        // Short worker steps keep the waits for a final status brief. A slot that has to see a
        // state in between raises this value itself.
        server->seed().folderAccess.workerStepTime = 20ms;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store);
        repository = std::make_unique<FolderRepository>(*api, clock);
    }
    void cleanup() {
        // Taken down in the reverse order of init: the repository was built on the client, and the
        // client on the server's address.
        repository.reset();
        api.reset();
        server.reset();
    }

    void bodiesOnTheWire() {
        const QString id = createAsRequester();
        // Compared byte for byte, so the order of the keys and the empty justification count too.
        // The raw literal shows the JSON escapes: each backslash of the path is doubled on the
        // wire.
        QCOMPARE(server->requestsTo(kRequests).last().body,
                 QByteArray(R"({"folder_path":"\\\\fs01\\pesquisa\\ensaios","permission":"escrita",)"
                            R"("area":"Pesquisa & Desenvolvimento","justification":"","requester_name":"Thiago"})"));
        // The stand-in takes the requester from the session, the name from the form.
        const Json& stored = server->seed().folderAccess.requests.last();
        QCOMPARE(lenient::textForm(stored, "requester"), kRequester);

        as(kManager);
        runTask(repository->decide(id, true, QStringLiteral("ok")));
        // The id is part of the path, between the requests and "/decision"; the body carries only
        // the verdict and the comment.
        const DevRequest decision = server->requestsTo(kRequests + u'/' + id + QStringLiteral("/decision")).last();
        QCOMPARE(decision.body, QByteArray(R"({"approved":true,"comment":"ok"})"));
    }

    void revokeSendsNoBodyAndIdsStayOneSegment() {
        as(kManager);
        // Empties the record of requests, so the count of 1 below can only come from this revoke.
        server->clearRequests();
        runTask(repository->revoke(QStringLiteral("fa-101")));
        const QList<DevRequest> sent = server->requestsTo(kRequests + QStringLiteral("/fa-101/revoke"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().body.isEmpty());
        // An empty body may be sent with no content-length at all or with a zero; both are
        // accepted.
        QVERIFY(sent.first().header("content-length").isEmpty() || sent.first().header("content-length") == "0");

        // An id with a slash stays one segment: the stand-in does not know it.
        try {
            // If the slash went out unescaped, the path could collapse to fa-102, a real pending
            // request that this manager may decide, and the call would succeed on the wrong
            // request.
            runTask(repository->decide(QStringLiteral("fa-1/../fa-102"), false, {}));
            QFAIL("an unknown id was accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.status(), 404);
        }
        // Segments 0 to 2 are "api", "folder-access" and "requests", so index 3 is the whole id,
        // slashes included.
        QCOMPARE(server->requests().last().segments.value(3), QStringLiteral("fa-1/../fa-102"));
    }

    void onlyTheAreaManagerDecidesOrRevokes() {
        const QString id = createAsRequester();
        // The requester, and a manager of another area, are refused.
        for (const QString& email : {kRequester, QStringLiteral("beatriz.fonseca@grupodornell.com.br")}) {
            as(email);
            // QFAIL is reached only when the call returns normally. The catch takes AppError
            // alone, so an exception of another type is not mistaken for a refusal.
            try {
                runTask(repository->decide(id, true, {}));
                QFAIL("a decision by someone else was accepted");
            } catch (const AppError& e) {
                QCOMPARE(e.status(), 403);
            }
            try {
                // Uses the seeded granted request, because the one just created is still pending
                // and has no access to revoke.
                runTask(repository->revoke(QStringLiteral("fa-101")));
                QFAIL("a revocation by someone else was accepted");
            } catch (const AppError& e) {
                QCOMPARE(e.status(), 403);
            }
        }
        // Without a session: 401.
        api->setSessionToken(std::nullopt);
        try {
            runTask(repository->listRequests());
            QFAIL("a list without a session was answered");
        } catch (const AppError& e) {
            QCOMPARE(e.status(), 401);
        }
        // A path outside the shares is refused.
        as(kRequester);
        try {
            runTask(repository->createRequest(QStringLiteral("Financeiro"), QStringLiteral("\\\\outro\\c$"), {},
                                              FolderPermission::leitura, {}));
            QFAIL("a path outside the shares was accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.status(), 422);
        }
    }

    void listsBelongToTheirPeople() {
        const QString id = createAsRequester();
        FolderRequestsBundle mine = runTask(repository->listRequests());
        QCOMPARE(mine.mine.first().id, id);
        // The requester's own new request shows under mine but not under pending, which holds what
        // the person signed in may decide.
        QVERIFY(mine.pending.isEmpty());
        as(kManager);
        const FolderRequestsBundle manager = runTask(repository->listRequests());
        // Financeiro's seeded request, then the new one: rafael manages both areas.
        QCOMPARE(manager.pending.size(), 2);
        QCOMPARE(manager.pending.last().id, id);
        QCOMPARE(manager.pending.last().requesterName, QStringLiteral("Thiago"));
        const QList<FolderRequest> granted = runTask(repository->listGranted());
        QCOMPARE(granted.size(), 1);
        QCOMPARE(granted.first().id, QStringLiteral("fa-101"));
    }

    void workerAppliesStepByStep() {
        // Slow enough that the state right after each call is read before the
        // worker's next step, even on a busy machine.
        server->seed().folderAccess.workerStepTime = 300ms;
        const QString id = createAsRequester();
        as(kManager);
        runTask(repository->decide(id, true, {}));
        // Read before the worker's first step: the approval alone gives aprovado, and concedido
        // comes only once the steps have run.
        QCOMPARE(historyEntry(id).status, FolderStatus::aprovado);
        // Each retry is a new list request; the 10 seconds are an upper limit, not a fixed wait.
        QTRY_COMPARE_WITH_TIMEOUT(historyEntry(id).status, FolderStatus::concedido, 10000);
        const FolderRequest done = historyEntry(id);
        // Five events: the request, the approval, the worker taking over and its two steps. Only
        // the last two also appear in steps, hence the size of 2 below.
        QCOMPARE(events(done), (QStringList{"solicitado", "aprovado", "worker_assumiu", "ok:validar_pasta", "ok:aplicar_acl"}));
        QCOMPARE(done.steps.size(), 2);
        QVERIFY(done.finishedAt.has_value());

        runTask(repository->revoke(id));
        QCOMPARE(historyEntry(id).status, FolderStatus::revogando);
        QTRY_COMPARE_WITH_TIMEOUT(historyEntry(id).status, FolderStatus::revogado, 10000);
        QCOMPARE(historyEntry(id).revokeBy, kManager);
        // Skips the five events checked above, leaving what the revocation added. Another event in
        // the granting phase would shift this offset.
        QCOMPARE(events(historyEntry(id)).mid(5), (QStringList{"revogacao_solicitada", "ok:revogar_acl"}));
    }

    void workerFailsOnTheBrokenShare() {
        // The dev server's worker fails on this share when it applies the permission, so the
        // request can be approved and still end in falha.
        const QString id = createAsRequester(QStringLiteral("\\\\fs09\\legado\\arquivo"));
        as(kManager);
        runTask(repository->decide(id, true, {}));
        QTRY_COMPARE_WITH_TIMEOUT(historyEntry(id).status, FolderStatus::falha, 5000);
        const FolderRequest failed = historyEntry(id);
        QCOMPARE(events(failed).last(), QStringLiteral("falha:aplicar_acl"));
        QVERIFY(failed.log.last().isFailure());
        // The failed step is kept in steps with ok false, besides its event in the log.
        QVERIFY(!failed.steps.last().ok);
    }

    void notifierLoudAndSilent() {
        as(kManager);
        FolderRequestsNotifier notifier(*repository);
        // A new notifier counts as loading before any load has been asked for.
        QVERIFY(notifier.state().isLoading());
        runTask(notifier.load());
        QVERIFY(notifier.state().hasData());
        QCOMPARE(notifier.state().value.pending.size(), 1);

        // A silent load that fails keeps the data.
        DevScript broken;
        // No times is set, so this script goes on answering the later loads with 500 until
        // clearScripts below.
        broken.status = 500;
        server->script("GET", kRequests, broken);
        runTask(notifier.load(true));
        QVERIFY(notifier.state().hasData());
        QCOMPARE(notifier.state().value.pending.size(), 1);

        // A loud one drops it at once, then fails.
        int loadingSeen = 0;
        // Adds 1 for each change seen while the state is loading. The loud load gives one such
        // change; its failure is a further change, but no longer a loading one.
        connect(&notifier, &FolderListHolder::changed, this, [&] { loadingSeen += notifier.state().isLoading(); });
        runTask(notifier.load());
        QCOMPARE(loadingSeen, 1);
        QVERIFY(notifier.state().hasError());
        // A silent failure while in error sets a new error.
        runTask(notifier.load(true));
        QVERIFY(notifier.state().hasError());

        // An unreadable reply is a failure of the whole list.
        server->clearScripts();
        // Status 200 and valid JSON, but a number stands where a request object belongs; the load
        // must end in an error and not in a shorter list.
        server->script("GET", kRequests, DevScript::answer(200, R"({"history": [1]})"));
        runTask(notifier.load());
        QVERIFY(notifier.state().hasError());
    }

    // The later load runs once loud and once silent, since either kind must shut out the older
    // answer.
    void anEarlierLoadNeverReplacesALaterOne_data() {
        QTest::addColumn<bool>("laterSilent");
        QTest::newRow("a reload after it") << false;
        QTest::newRow("the next tick") << true;
    }
    void anEarlierLoadNeverReplacesALaterOne() {
        QFETCH(bool, laterSilent);
        as(kManager);
        FolderRequestsNotifier notifier(*repository);
        runTask(notifier.load());
        // The tick's silent load leaves first and answers last.
        server->script("GET", kRequests, slowOnce(400ms));
        auto tick = notifier.load(true);
        // Two requests are the first load and the tick. Waiting for the second makes sure the tick
        // has taken the 400 ms script before the later load sends its own request.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo(kRequests).size(), 2, 2000);
        // Meanwhile the pending request is decided and a later load lands.
        runTask(repository->decide(QStringLiteral("fa-102"), false, {}));
        // (fa-102 is Financeiro's: rafael manages it too.)
        runTask(notifier.load(laterSilent));
        QVERIFY(notifier.state().value.pending.isEmpty());
        // Lets the held answer arrive. It still lists fa-102 as pending, so the list would fill
        // again if the notifier accepted it.
        runTask(std::move(tick));
        QVERIFY(notifier.state().hasData());
        QVERIFY(notifier.state().value.pending.isEmpty());
    }

    // A back end slower than the follow-up's period: every answer comes
    // after the next tick has started, and each still lands.
    void slowAnswersLandThoughALaterLoadStarted_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("requests") << false;
        QTest::newRow("granted") << true;
    }
    void slowAnswersLandThoughALaterLoadStarted() {
        QFETCH(bool, granted);
        as(kManager);
        FolderRequestsNotifier requests(*repository);
        FolderGrantedNotifier grants(*repository);
        // The two notifiers are different types, so one branch is cast to the shared base and the
        // other converts to it. The list itself still has to be read through the concrete
        // notifier, as shown does.
        FolderListHolder& holder = granted ? static_cast<FolderListHolder&>(grants) : requests;
        const QString path = granted ? QStringLiteral("/api/folder-access/granted") : kRequests;
        const auto shown = [&] {
            return granted ? grants.state().value.size() : requests.state().value.pending.size();
        };
        runTask(holder.load());
        QCOMPARE(shown(), 1);
        // What the next answers will tell: the pending request decided, the granted access gone.
        server->seed().folderAccess.find(granted ? QStringLiteral("fa-101") : QStringLiteral("fa-102"))
            ->operator[]("status") = granted ? "revogado" : "negado";
        server->script("GET", path, slowOnce(300ms));
        int changes = 0;
        // Connected after the first loud load, so the counts below start at zero with the two
        // silent ones.
        connect(&holder, &FolderListHolder::changed, this, [&] { ++changes; });
        auto first = holder.load(true);
        // The first silent load must have taken the 300 ms script before the 900 ms one is set, or
        // the delays could land on the wrong loads.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo(path).size(), 2, 2000);
        server->script("GET", path, slowOnce(900ms));
        auto second = holder.load(true);  // the next tick, before the first answered
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo(path).size(), 3, 2000);
        // The first change is the loading mark over the list on show.
        QCOMPARE(changes, 1);
        runTask(std::move(first));
        QCOMPARE(changes, 2);
        QCOMPARE(shown(), 0);
        QCOMPARE(holder.loadsInFlight(), 1);
        const auto reloading = [&] { return granted ? grants.state().reloading : requests.state().reloading; };
        QVERIFY(reloading());  // the next tick still runs
        runTask(std::move(second));
        QCOMPARE(changes, 3);
        QCOMPARE(shown(), 0);
        QVERIFY(!reloading());
    }

    // A tick that left before a decision and answers while the reload after
    // it runs: its answer predates the decision and never shows.
    void aTickFromBeforeADecisionNeverLandsDuringTheReload() {
        as(kManager);
        FolderRequestsNotifier notifier(*repository);
        runTask(notifier.load());
        // The delays of 200 and 600 ms bring the tick's answer in while the reload is still
        // waiting for its own.
        server->script("GET", kRequests, slowOnce(200ms));
        auto tick = notifier.load(true);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo(kRequests).size(), 2, 2000);
        runTask(repository->decide(QStringLiteral("fa-102"), false, {}));
        server->script("GET", kRequests, slowOnce(600ms));
        auto reload = notifier.load();
        runTask(std::move(tick));
        // The tick's answer has arrived by now but must not end the loading state, because the
        // reload began after it.
        QVERIFY(notifier.state().isLoading());
        runTask(std::move(reload));
        QVERIFY(notifier.state().hasData());
        QVERIFY(notifier.state().value.pending.isEmpty());
    }

    // A silent failure that comes while a loud load runs says nothing, and
    // the loud load's answer, which comes after it, lands.
    void aLoudAnswerLandsAfterALaterSilentFailure() {
        as(kManager);
        FolderRequestsNotifier notifier(*repository);
        server->script("GET", kRequests, slowOnce(400ms));
        auto loud = notifier.load();
        // One request, not two: this notifier has made no load before. The loud load must hold the
        // delay before the failing script is set.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo(kRequests).size(), 1, 2000);
        DevScript broken;
        broken.status = 500;
        // Limits the 500 to the silent load, which overtakes the loud one still held by the
        // server.
        broken.times = 1;
        server->script("GET", kRequests, broken);
        runTask(notifier.load(true));
        QVERIFY(notifier.state().isLoading());
        runTask(std::move(loud));
        QVERIFY(notifier.state().hasData());
        QCOMPARE(notifier.state().value.pending.size(), 1);
    }

    void grantedNotifier() {
        as(kManager);
        FolderGrantedNotifier notifier(*repository);
        runTask(notifier.load());
        QCOMPARE(statuses(notifier.state().value), QStringList{QStringLiteral("Acesso concedido")});
        // Stays in force for both loads below: the silent one keeps the granted entry on show, the
        // loud one ends in an error.
        DevScript broken;
        broken.status = 503;
        server->script("GET", QStringLiteral("/api/folder-access/granted"), broken);
        runTask(notifier.load(true));
        QCOMPARE(notifier.state().value.size(), 1);
        runTask(notifier.load());
        QVERIFY(notifier.state().hasError());
    }
};

// Gives an event loop without a GUI, which the network client and the tasks need. The moc include
// that follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFolderRepository)
#include "tst_folder_repository.moc"
