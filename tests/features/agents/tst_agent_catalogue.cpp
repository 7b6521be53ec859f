/*
 * Exercises the agent catalogue end to end over HTTP against an in-process DevServer, from the
 * repository through the notifiers to the merged agent list. The earlier tests use the server and
 * ApiClient that init() builds, while the ones about sign-in state create a SignedInFixture and go
 * through its service container. A test shapes the answers by editing the server's seed or by
 * scripting a reply, then checks both the published state and the requests the server recorded.
 * Scripts and seed changes have to be in place before the request they are meant for, and several
 * tests wait for a request to arrive before taking the next step.
 */
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/agents/all_agents_provider.h"
#include "features/agents/bot_repository.h"
#include "features/agents/custom_bots_notifier.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kBots = u"/api/admin/bots"_qs;
const QString kPhotos = u"/api/agents/photos"_qs;
const QString kCarolina = u"carolina.menezes@grupodornell.com.br"_qs;  // administrator
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;    // no rights
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;

// Keeps the list's order, so comparing the result checks the order of the agents as well as which
// ones are present.
QStringList idsOf(const QList<DornellAgent>& list) {
    QStringList out;
    for (const DornellAgent& a : list) out << a.id;
    return out;
}

// The tests expect these four first and in this order, with the bots from the server after them.
const QStringList kBuiltIns = {u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs};

// A reply for one request only; later requests get the server's normal answer again. Callers that
// need a failure overwrite the status.
DevScript answer(const QByteArray& body) {
    DevScript s;
    s.status = 200;
    s.rawBody = body;
    s.times = 1;
    return s;
}
}  // namespace

// Qt Test runs all the test functions on one object, so members outlive a single test and init()
// has to rebuild or clear them. A function with a _data partner runs once per row, with init() and
// cleanup() around each row.
class TestAgentCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;

    // Registers the session in the server's seed and gives the client the same token, so no
    // sign-in request is made. Calling it again switches the client to another user.
    void signInAs(const QString& session, const QString& email) {
        server->seed().sessions.insert(session, email);
        api->setSessionToken(session);
    }
    QString base() const { return server->baseUrl().toString(); }

    // Waits for the notifier's first refresh, started at creation.
    std::unique_ptr<AgentPhotosNotifier> photosAfterFirstRefresh() {
        const qsizetype before = server->requestsTo(kPhotos).size();
        auto photos = std::make_unique<AgentPhotosNotifier>(*api);
        // On failure QTRY_COMPARE executes a plain return, which would not compile in a function
        // returning a pointer, hence the void lambda. A failure leaves only the lambda; the rest
        // of the function still runs.
        [&] { QTRY_COMPARE(server->requestsTo(kPhotos).size(), before + 1); }();
        // The server counts a request on arrival, before the client has handled the reply. The
        // pause lets that reply be processed, so it does not mix with what the test does next.
        QTest::qWait(50);
        return photos;
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // Listening comes before the client is built, because the client takes its base URL from
        // the server.
        QVERIFY(server->listen() != 0);
        store.values.clear();
        ApiClientSettings settings;
        // Longer than the 400 ms delay scripted below, so a deliberately slow answer still arrives
        // instead of timing out.
        settings.timeouts.receive = 3s;
        api = std::make_unique<ApiClient>(base(), store, settings);
        signInAs(u"session-admin"_qs, kCarolina);
    }
    void cleanup() {
        // The client goes before the server it talks to. Config is reset as well, because it is
        // shared by the whole process and would carry over into the next test.
        api.reset();
        server.reset();
        Config::set({});
    }

    void repositoryListsTheBackEndsBots() {
        BotRepository repository(*api);
        const QList<CustomBot> bots = runTask(repository.listBots());
        QCOMPARE(bots.size(), 2);
        QCOMPARE(bots.at(0).id, u"compras"_qs);
        QVERIFY(bots.at(0).restricted);
        QCOMPARE(bots.at(0).accentColor, 0xFF2F855Au);
        QCOMPARE(bots.at(0).createdAt, QDateTime(QDate(2024, 3, 11), QTime(9, 30), Qt::UTC));
        QCOMPARE(bots.at(1).id, u"juridico"_qs);
        QVERIFY(!bots.at(1).restricted);
        QVERIFY(!bots.at(1).photoPath);
        QCOMPARE(server->requestsTo(kBots).last().header("Authorization"), QByteArray("Bearer session-admin"));

        // Without a token the same call has to throw an AppError carrying the HTTP status, not
        // return an empty list.
        api->setSessionToken(std::nullopt);
        try {
            runTask(repository.listBots());
            QFAIL("listed without a session");
        } catch (const AppError& e) {
            QCOMPARE(e.status(), 401);
        }
    }

    void notifierPublishesDataOrFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // -1: the error state
        // Status 0 is a marker for scripting nothing, so this row gets the server's own two bots.
        QTest::newRow("the stand-in's list") << 0 << QByteArray() << 2;
        // A missing member reads as an empty catalogue, while a member of the wrong type, as in
        // the rows below, is an error.
        QTest::newRow("no bots member") << 200 << QByteArray(R"({"total":0})") << 0;
        QTest::newRow("server failure") << 500 << QByteArray(R"({"detail":"Falha interna"})") << -1;
        QTest::newRow("bots not a list") << 200 << QByteArray(R"({"bots":{"id":"x"}})") << -1;
        // One bad element fails the whole answer; the valid bot before it is not published on its
        // own.
        QTest::newRow("an element not an object") << 200 << QByteArray(R"({"bots":[{"id":"x"},null]})") << -1;
        QTest::newRow("accent not a number") << 200 << QByteArray(R"({"bots":[{"id":"x","accent_color":"red"}]})")
                                             << -1;
    }
    void notifierPublishesDataOrFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        if (status != 0) {
            DevScript s = answer(body);
            s.status = status;
            server->script("GET", kBots, s);
        }
        BotRepository repository(*api);
        CustomBotsNotifier notifier(repository);
        // Construction has already started the load. The event loop has not run since, so the
        // state is still loading and the spy on the next line is connected before the answer can
        // be handled.
        QVERIFY(notifier.state().isLoading());
        QSignalSpy changed(&notifier, &CustomBotsNotifier::changed);
        QTRY_COMPARE(changed.count(), 1);
        if (count < 0) {
            QVERIFY(notifier.state().hasError());
            QVERIFY(notifier.state().bots.isEmpty());
        } else {
            QVERIFY(notifier.state().hasData());
            QCOMPARE(notifier.state().bots.size(), count);
        }
        // One request in every row, so a failed load is not retried by itself.
        QCOMPARE(server->requestsTo(kBots).size(), 1);
    }

    void notifierDropsAnOvertakenAnswer() {
        BotRepository repository(*api);
        server->script("GET", kBots, DevScript{.delay = 400ms, .times = 1});
        CustomBotsNotifier notifier(repository);
        // The first request must have reached the server before going on, so that it is the one
        // that takes the delayed script. Otherwise load() could receive the slow answer.
        QTRY_COMPARE(server->requestsTo(kBots).size(), 1);
        // Makes the newer answer recognisable: it holds one bot instead of two.
        server->seed().agents.bots.removeLast();
        runTask(notifier.load());
        QCOMPARE(notifier.state().bots.size(), 1);
        // Connected after load() has finished, so it can only count a change caused by the older
        // answer. The 600 ms wait outlasts that answer's 400 ms delay.
        QSignalSpy changed(&notifier, &CustomBotsNotifier::changed);
        QTest::qWait(600);  // the first, older answer lands now
        QCOMPARE(changed.count(), 0);
        QCOMPARE(notifier.state().bots.size(), 1);
    }

    void photoRefreshKeepsOnlyServerPaths() {
        auto photos = photosAfterFirstRefresh();
        // Built from a JSON value, so the awkward paths need no escaping by hand.
        Json listed = Json::object();
        // Only two of the twelve survive: text values that start with a single slash and stay on
        // the server. The number 7 as a value is dropped, while "7" as a key is an ordinary id and
        // is kept.
        const std::pair<const char*, Json> entries[] = {
            {"zarvo", "/static/agent-photos/zarvo?v=3"}, {"tuli-v2", "//evil.example/x.png"},
            {"quendra", "https://evil/x.png"},           {"selka", "static/selka.png"},
            {"compras", "/fotos/x@evil.example"},        {"juridico", "\\\\host\\share\\x.png"},
            {"drive", "C:\\x.png"},                     {"arquivo", "file:///etc/passwd"},
            {"acima", "../x"},                           {"vazio", ""},
            {"numero", 7},                               {"7", "/static/sete.png"}};
        for (const auto& [id, path] : entries) listed[id] = path;
        Json body = Json::object();
        body["photos"] = listed;
        server->script("GET", kPhotos, answer(json::dump(body)));
        QSignalSpy changed(photos.get(), &AgentPhotosNotifier::changed);
        runTask(photos->refresh());
        // Kept paths are published as absolute URLs, with the server's base URL put in front.
        const AgentPhotosNotifier::Photos expected = {{u"zarvo"_qs, base() + u"/static/agent-photos/zarvo?v=3"_qs},
                                                      {u"7"_qs, base() + u"/static/sete.png"_qs}};
        QCOMPARE(photos->photos(), expected);
        // The map is replaced in one step, so there is one signal however many entries changed.
        QCOMPARE(changed.count(), 1);
    }

    void photoRefreshReplacesOrKeepsTheMap_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        // The rows separate two cases. A successful answer with no photos in it, whether missing,
        // null or not an object at all, empties the map; a photos member of the wrong type or a
        // failed request leaves the previous map alone.
        QTest::newRow("a list clears") << 200 << QByteArray("[]") << false;
        QTest::newRow("no photos member clears") << 200 << QByteArray(R"({"fotos":{}})") << false;
        QTest::newRow("photos null clears") << 200 << QByteArray(R"({"photos":null})") << false;
        QTest::newRow("text answer clears") << 200 << QByteArray(R"("ok")") << false;
        QTest::newRow("photos not an object keeps") << 200 << QByteArray(R"({"photos":["/a.png"]})") << true;
        QTest::newRow("failure keeps") << 500 << QByteArray(R"({"detail":"x"})") << true;
    }
    void photoRefreshReplacesOrKeepsTheMap() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        // Seeded before the notifier exists, so its first refresh yields a non-empty map; with an
        // empty one, kept and cleared would look the same. The 2 comes back as ?v=2 in the URL.
        server->seed().agents.photos.insert(u"selka"_qs, DevAgentPhoto{"png", "image/png", 2});
        auto photos = photosAfterFirstRefresh();
        QCOMPARE(photos->photos().value(u"selka"_qs), base() + u"/static/agent-photos/selka?v=2"_qs);
        DevScript s = answer(body);
        s.status = status;
        // Scripted only after the first refresh, which would otherwise use up the single reply.
        server->script("GET", kPhotos, s);
        // A failed refresh does not throw to its caller: the status 500 row passes through here
        // too and carries on to the check below.
        runTask(photos->refresh());
        QCOMPARE(photos->photos().isEmpty(), !kept);
    }

    void uploadAndRemoveGoThroughTheBackEnd() {
        auto photos = photosAfterFirstRefresh();
        QVERIFY(photos->photos().isEmpty());
        // The 8-byte PNG signature followed by 5000 filler bytes, 5008 in all. It contains bytes
        // that are not valid text, so any conversion on the way would show in the comparisons.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'x');
        const QString id = u"bot/ação 1"_qs;  // one path segment, however it is spelled

        runTask(photos->upload(id, png, u"image/png"_qs));
        const QList<DevRequest> puts = server->requestsTo(u"/api/agents/bot/ação 1/photo"_qs);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().method, QByteArray("PUT"));
        // The segments are api, agents, the id and photo. If the slash inside the id were sent
        // unescaped there would be five.
        QCOMPARE(puts.first().segments.size(), 4);
        QCOMPARE(puts.first().body, png);
        QCOMPARE(puts.first().header("Content-Length"), QByteArray::number(png.size()));
        QCOMPARE(puts.first().header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(server->seed().agents.photos.value(id).bytes, png);

        // The upload's own refresh has run by the time it returns.
        QVERIFY(photos->photos().contains(id));
        // Parsed rather than compared as text, to show that the unusual characters in the id leave
        // host and port untouched.
        const QUrl url(photos->photos().value(id));
        QCOMPARE(url.host(), server->baseUrl().host());
        QCOMPARE(url.port(), server->baseUrl().port());
        ApiRequestOptions bytes;
        bytes.asBytes = true;
        // Fetches the picture through the published URL, percent-encoded, which proves that the
        // address leads back to the uploaded bytes.
        QCOMPARE(runTask(api->get(url.toString(QUrl::FullyEncoded), bytes)).body, png);

        runTask(photos->remove(id));
        QVERIFY(server->seed().agents.photos.isEmpty());
        QVERIFY(photos->photos().isEmpty());
        // The initial refresh, the one after the upload and the one after the removal.
        QCOMPARE(server->requestsTo(kPhotos).size(), 3);
    }

    void uploadAndRemoveFailuresReachTheCaller() {
        server->seed().agents.photos.insert(u"zarvo"_qs, DevAgentPhoto{"png", "image/png", 1});
        auto photos = photosAfterFirstRefresh();
        const AgentPhotosNotifier::Photos before = photos->photos();
        // Counted after the first refresh, as the baseline for the last check in this test.
        const qsizetype refreshes = server->requestsTo(kPhotos).size();

        QVERIFY_THROWS_EXCEPTION(AppError, runTask(photos->upload(u"zarvo"_qs, "gif", u"image/gif"_qs)));
        QVERIFY_THROWS_EXCEPTION(AppError, runTask(photos->remove(u"selka"_qs)));  // has no picture
        QVERIFY_THROWS_EXCEPTION(AppError, runTask(photos->remove(u".."_qs)));     // never sent
        QCOMPARE(server->requestsTo(u"/api/agents/photo"_qs).size(), 0);

        // Same client and notifier, now with the token of a user who is not an administrator, so
        // the refusal depends on the session alone.
        signInAs(u"session-plain"_qs, kBeatriz);
        try {
            runTask(photos->upload(u"zarvo"_qs, "png", u"image/png"_qs));
            QFAIL("a user without the right changed a picture");
        } catch (const AppError& e) {
            QCOMPARE(e.status(), 403);
            QCOMPARE(e.message(), u"Apenas administradores podem alterar a imagem do assistente."_qs);
        }
        // The refused upload changed neither the stored picture nor, as the next line checks, the
        // published map.
        QCOMPARE(server->seed().agents.photos.value(u"zarvo"_qs).bytes, QByteArray("png"));
        QCOMPARE(photos->photos(), before);
        QCOMPARE(server->requestsTo(kPhotos).size(), refreshes);  // a failed call refreshes nothing
    }

    // Through the container, which ties the catalogue to the sign-in state.
    void visibilityFollowsTheSignedInUser_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QStringList>("bots");
        QTest::newRow("administrator") << kCarolina << QStringList{} << QStringList{u"compras"_qs, u"juridico"_qs};
        QTest::newRow("no rights") << kBeatriz << QStringList{} << QStringList{u"juridico"_qs};
        // A restricted bot is opened by the right "bot:" plus its id, here bot:compras. The
        // unrelated right beside it has no effect on the list, and the unrestricted bot shows in
        // every row.
        QTest::newRow("holder of the bot's key")
            << kRafael << QStringList{u"avisos"_qs, u"bot:compras"_qs} << QStringList{u"compras"_qs, u"juridico"_qs};
        QTest::newRow("bare id is not the key") << kRafael << QStringList{u"compras"_qs} << QStringList{u"juridico"_qs};
    }
    void visibilityFollowsTheSignedInUser() {
        QFETCH(QString, email);
        QFETCH(QStringList, rights);
        QFETCH(QStringList, bots);
        SignedInFixture env;
        QVERIFY(env.ready());
        // Written to the seed before signing in, so the session starts with the row's rights.
        // Administrators are skipped, since they see both bots without any.
        for (DevUser& u : env.server().seed().users)
            if (u.email == email && !u.isAdmin) u.permissions = rights;
        QVERIFY(env.signInSilently(email));

        AllAgentsProvider& all = env.services().allAgents();
        QCOMPARE(idsOf(all.value()), kBuiltIns);  // while the bots load
        QTRY_COMPARE(idsOf(all.value()), kBuiltIns + bots);
        // The last agent is the same unrestricted bot in every row, so these checks hold whoever
        // is signed in.
        const DornellAgent& last = all.value().last();
        QCOMPARE(last.category, u"Personalizados"_qs);
        QVERIFY(last.webhookBacked);
    }

    // What one session loaded never shows after it, nor in the next one, even
    // when its answer arrives late.
    void aLateAnswerAfterSignOutIsNeverPublished() {
        SignedInFixture env;
        QVERIFY(env.ready());
        DevServer& backEnd = env.server();
        AuthController& auth = env.auth();
        QVERIFY(env.signInSilently(kCarolina));

        AllAgentsProvider& all = env.services().allAgents();
        // Four built-in agents and the two bots an administrator sees.
        QTRY_COMPARE(all.value().size(), 6);

        // Signed out and in again as the administrator: the reload is slow,
        // and the session ends before it lands.
        runTask(auth.signOut());
        QCOMPARE(idsOf(all.value()), kBuiltIns);
        // Signing out returns the bots to the loading state, not to an empty list or an error. The
        // request counts below show that it sends no request.
        QVERIFY(env.services().customBots().state().isLoading());
        backEnd.script("GET", kBots, DevScript{.delay = 500ms, .times = 1});
        QVERIFY(env.signInSilently(kCarolina));
        // The second load has to be at the server before signing out, so that its answer really is
        // on the way when the session ends.
        QTRY_COMPARE(backEnd.requestsTo(kBots).size(), 2);
        // Connected before the sign-out, so it covers the sign-out as well as the late answer. The
        // list shows only the built-ins throughout, so neither may signal a change.
        QSignalSpy allChanged(&all, &AllAgentsProvider::changed);
        runTask(auth.signOut());
        QTest::qWait(700);  // the late answer has landed by now
        QCOMPARE(idsOf(all.value()), kBuiltIns);
        QVERIFY(env.services().customBots().state().isLoading());
        QCOMPARE(allChanged.count(), 0);

        // The next person loads with their own session and sees their own subset.
        const QString session = env.storeSession(kBeatriz);
        // Takes up the stored session through bootstrap() instead of the sign-in helper, so the
        // reload is checked on that path too.
        QVERIFY(runTask(auth.bootstrap()));
        QTRY_COMPARE(idsOf(all.value()), kBuiltIns + QStringList{u"juridico"_qs});
        // The first load, the late one and this one; the header check below shows that it was sent
        // with the new session's token.
        QCOMPARE(backEnd.requestsTo(kBots).size(), 3);
        QCOMPARE(backEnd.requestsTo(kBots).last().header("Authorization"), "Bearer " + session.toUtf8());
    }

    // Read before anyone signs in, the catalogue still fills once someone does.
    void readBeforeSignInLoadsAtSignIn() {
        SignedInFixture env;
        QVERIFY(env.ready());
        AllAgentsProvider& all = env.services().allAgents();
        // Reading the catalogue starts a load even with nobody signed in. Waiting for its failure
        // makes sure that the sign-in below has to recover from an error state.
        QTRY_VERIFY(env.services().customBots().state().hasError());  // refused without a session
        QCOMPARE(idsOf(all.value()), kBuiltIns);

        QVERIFY(env.signInSilently(kBeatriz));
        QTRY_COMPARE(idsOf(all.value()), kBuiltIns + QStringList{u"juridico"_qs});
    }
};

// Supplies main() with an application object, whose event loop the network calls and timed waits
// need. The moc include below is required because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestAgentCatalogue)
#include "tst_agent_catalogue.moc"
