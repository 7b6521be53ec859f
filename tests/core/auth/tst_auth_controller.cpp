// The sign-in state machine against the stand-in: back end over http, the
// identity platform, Graph and the assistants' back ends over TLS.
#include "core/auth/ad_directory_service.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_repository.h"
#include "core/auth/msal_service.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/admin/data/admin_repository.h"
#include "features/conversations/selka_repository.h"
#include "features/machines/data/machine_repository.h"
#include "features/quendra/data/repository.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The rights noted beside these accounts come from the server's seed, and the permission lists
// expected below depend on them.
const QString kAdmin = QStringLiteral("carolina.menezes@grupodornell.com.br");     // admin, TI
const QString kManager = QStringLiteral("rafael.tavares@grupodornell.com.br");     // avisos, approvals, equipe
const QString kPlain = QStringLiteral("beatriz.fonseca@grupodornell.com.br");      // no rights, Financeiro

}  // namespace

// Runs the real controller, repositories and HTTP client; only the key store, the preferences, the
// clock, the machine reporting and the sign-in dialog are replaced. Members are declared so that
// an object comes after those it refers to, which makes automatic destruction run in the right
// order too.
class TestAuthController : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Wraps a plain store, `inner`, and can delay its reads and removals. The API client, the
    // Microsoft service and both assistants share this one object, so a test sees all their keys
    // in one place.
    std::unique_ptr<SlowSecureStore> store;
    // Holds the department kept on the computer, which outlives a sign-out.
    std::unique_ptr<MemoryPreferences> prefs;
    // Moved by hand and used for the age of tokens. Delays in server scripts run in real time and
    // do not follow it.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthRepository> auth;
    std::unique_ptr<MsalService> msal;
    std::unique_ptr<NullMachineRepository> machines;
    std::unique_ptr<SelkaRepository> selka;
    std::unique_ptr<QuendraRepository> quendra;
    std::unique_ptr<AdminRepository> admin;
    std::unique_ptr<AdDirectoryService> directory;
    // Refers to nearly everything above, so it is the first to go.
    std::unique_ptr<AuthController> controller;

    // Read when the dialog opens, not when the flow is installed, so a test can change it between
    // two sign-ins.
    QString nextAccount;  // who the scripted sign-in dialog signs in; empty: cancelled
    int dialogsOpened = 0;
    // Not reset between tests, so token names stay unique through the whole run.
    int issued = 0;

    QString tls() const { return server->tlsBaseUrl().toString(); }

    // What the identity platform hands out for `email`: tokens the stand-ins know.
    MsTokens issueTokens(const QString& email) {
        // The third call, for example, hands out ms-at-3, ms-id-3 and ms-rt-3. The access token is
        // registered so that the servers know whose it is, the refresh token so that a later
        // renewal succeeds.
        const QString n = QString::number(++issued);
        MsTokens t{QStringLiteral("ms-at-") + n, QStringLiteral("ms-id-") + n, QStringLiteral("ms-rt-") + n};
        server->seed().msAccessTokens.insert(t.accessToken, email);
        server->seed().identity.refreshTokens.insert(*t.refreshToken, email);
        return t;
    }

    // Reads past the delays of the slow store. A missing key gives an empty string, so tests that
    // mean "absent" ask contains() instead.
    QString stored(const QString& key) const { return store->inner.values.value(key); }

    // Signed in, then signing out, held at the back end's logout until the
    // stand-in lets it go; `done` turns true when the sign-out ends.
    void signOutHeldAtTheLogout(bool& done) {
        // A QVERIFY that fails in here leaves only this helper, so callers look at
        // currentTestFailed() before going on.
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        // A minute is far longer than the QTRY checks wait, so the sign-out ends only when a test
        // releases the answer or destroys the client.
        server->script("POST", QStringLiteral("/api/auth/logout"), DevScript{.delay = 1min, .times = 1});
        // Starts the sign-out without waiting for it. The callback writes to the caller's `done`,
        // which therefore has to live until the sign-out ends.
        QCoro::connect(controller->signOut(), this, [&done] { done = true; });
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/api/auth/logout")).size(), 1);
    }
    // Counts since the server started or since its last clearRequests().
    int requests(const QString& path) const { return server->requestsTo(path).size(); }

private Q_SLOTS:
    void init() {
        // These three settings are global and some tests change them, so they are set again before
        // each test.
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
        Config::set({});
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        QVERIFY(server->listenTls() != 0);
        store = std::make_unique<SlowSecureStore>();
        prefs = std::make_unique<MemoryPreferences>();
        clock = std::make_unique<FakeClock>();
        const auto ca = DevServer::testCaCertificates();

        ApiClientSettings apiSettings;
        // Keeps a lost answer from stalling a test for long, yet stays above the sub-second delays
        // scripted below.
        apiSettings.timeouts.receive = 3s;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), *store, apiSettings);
        auth = std::make_unique<AuthRepository>(*api);

        MsSignInSettings ms;
        ms.identityBase = tls();
        // Appears in the path of token requests, which tests script and count as
        // /dev-tenant/oauth2/v2.0/token.
        ms.tenant = QStringLiteral("dev-tenant");
        ms.clientId = QStringLiteral("tessuro-dev-client");
        ms.redirectUri = tls() + QStringLiteral("/auth/callback");
        ms.graphScopeResource = QStringLiteral("https://graph.microsoft.com");
        ms.extraCaCertificates = ca;
        msal = std::make_unique<MsalService>(*store, ms);
        // Stands in for the browser dialog. An empty account plays a person closing it, which the
        // service sees as no tokens at all.
        msal->setInteractiveFlow([this](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
            ++dialogsOpened;
            if (nextAccount.isEmpty()) co_return std::nullopt;
            co_return issueTokens(nextAccount);
        });

        machines = std::make_unique<NullMachineRepository>();
        SelkaRepository::Settings selkaSettings = SelkaRepository::Settings::fromEnvironment();
        selkaSettings.baseUrl = tls() + QStringLiteral("/selka");
        selkaSettings.extraCaCertificates = ca;
        selka = std::make_unique<SelkaRepository>(*store, selkaSettings);
        QuendraRepository::Settings quendraSettings = QuendraRepository::Settings::fromEnvironment();
        quendraSettings.baseUrl = tls() + QStringLiteral("/quendra");
        quendraSettings.extraCaCertificates = ca;
        quendra = std::make_unique<QuendraRepository>(*store, quendraSettings);
        admin = std::make_unique<AdminRepository>(*api);
        AdDirectorySettings graph = AdDirectorySettings::standard();
        graph.baseUrl = tls() + QStringLiteral("/v1.0");
        graph.extraCaCertificates = ca;
        directory = std::make_unique<AdDirectoryService>(graph);

        // The dependencies are handed over by reference or plain pointer; the fixture keeps owning
        // them and must keep them alive as long as the controller.
        controller = std::make_unique<AuthController>(AuthController::Deps{
            *auth, *msal, {machines.get(), selka.get(), quendra.get()}, *admin, *directory, *api, *prefs, *clock});
        // Closes the loop from a refused request back to the controller. The lambda looks up
        // `controller` when it runs, so it also serves one created later, as in silentStart.
        api->onSessionExpired = [this](const std::optional<QString>& sent) { controller->sessionExpired(sent); };
        nextAccount.clear();
        dialogsOpened = 0;
    }

    void cleanup() {
        // From the users down to what they use. The store, the preferences and the clock are left
        // standing; the next init replaces them once nothing refers to them any more.
        controller.reset();
        directory.reset();
        admin.reset();
        quendra.reset();
        selka.reset();
        machines.reset();
        msal.reset();
        auth.reset();
        api.reset();
        server.reset();
    }

    void signInResolvesRightsInOrder() {
        // The notices list in another case and with blanks; rules for the
        // user's directory department.
        Config::set({{QStringLiteral("NOTICES_WHITELIST"), QStringLiteral("  RAFAEL.Tavares@grupodornell.com.br , x@y")},
                     {QStringLiteral("Q7_WHITELIST"), kManager}});
        nextAccount = kManager;
        // Created before the sign-in so that it catches the first change, the one that announces
        // loading.
        QSignalSpy changes(controller.get(), &AuthController::stateChanged);

        QVERIFY(runTask(controller->signIn(nullptr)));

        const AuthState& s = controller->state();
        QVERIFY(s.user);
        QCOMPARE(s.user->email, kManager);
        QCOMPARE(s.user->name, QStringLiteral("Rafael Tavares"));
        QCOMPARE(s.user->department, QStringLiteral("Pesquisa & Desenvolvimento"));
        QVERIFY(!s.loading);
        QVERIFY(!s.error);
        // "zarvo" first, then the back end's keys, then the lists; each once.
        QCOMPARE(s.user->permissions.mid(0, 5),
                 (QStringList{"zarvo", "avisos", "approvals", "equipe", "q7"}));
        // The right comes both from the back end and from the notices list, so this is where a
        // missing duplicate check would show.
        QCOMPARE(s.user->permissions.count(QStringLiteral("avisos")), 1);
        QVERIFY(s.graphToken && s.graphToken->startsWith(QStringLiteral("ms-at-")));
        // The clock stands still during the sign-in, so the expiry is exact: 3000 seconds from
        // now.
        QCOMPARE(*s.graphTokenExpiraEm, clock->now().addSecs(3000));
        QVERIFY(s.msIdToken);
        QVERIFY(machines->isReporting());
        // The spy keeps a copy of the state sent with each signal, so this is the state at the
        // start and not the current one.
        QVERIFY(changes.first().first().value<AuthState>().loading);
        QVERIFY(!stored(QStringLiteral("tessuro_jwt")).isEmpty());
        QCOMPARE(prefs->values.value(QStringLiteral("ad_department")), QStringLiteral("Pesquisa & Desenvolvimento"));
        // Both assistants' sessions were opened with the Microsoft token.
        QTRY_VERIFY(!stored(QStringLiteral("selka_jwt")).isEmpty());
        // The assistants open after signIn has returned, so their tokens have to be waited for.
        QTRY_VERIFY(!stored(QStringLiteral("quendra_jwt")).isEmpty());
    }

    void departmentRulesAddRights() {
        // The rule is matched without blanks and case: "  financeiro " applies to a person in
        // Financeiro. This account has no rights of its own, so "machines" can come from the rule
        // alone.
        server->seed().admin.accessRules = {{QStringLiteral("machines"), {QStringLiteral("  financeiro ")}}};
        nextAccount = kPlain;
        QVERIFY(runTask(controller->signIn(nullptr)));
        QCOMPARE(controller->state().user->permissions, (QStringList{"zarvo", "machines"}));
        QVERIFY(!controller->state().user->isAdmin);
    }

    // The rows fail one step further each time: no Microsoft token, a token the back end refuses,
    // and a back end that answers 503 with a text to show.
    void signInFailures_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<QString>("error");
        QTest::newRow("dialog closed") << QString() << QString() << "Cancelado";
        QTest::newRow("unknown Microsoft account") << "ninguem@fora.com" << QString()
                                                   << "Token da Microsoft inválido ou expirado.";
        QTest::newRow("back-end login failure") << kPlain << "/api/auth/login" << "Serviço em manutenção.";
    }
    void signInFailures() {
        QFETCH(QString, account);
        QFETCH(QString, failingPath);
        QFETCH(QString, error);
        nextAccount = account;
        if (account == QLatin1String("ninguem@fora.com")) {
            // The token is never registered with the server, so the dialog succeeds and the back
            // end's login is what refuses it.
            msal->setInteractiveFlow([](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
                co_return MsTokens{QStringLiteral("not-issued"), std::nullopt, std::nullopt};
            });
        }
        // The text goes out as the answer's detail and must come back unchanged as the error on
        // screen.
        if (!failingPath.isEmpty())
            server->script("POST", failingPath, DevScript{.status = 503, .detail = error});
        QVERIFY(!runTask(controller->signIn(nullptr)));
        QVERIFY(!controller->state().user);
        QVERIFY(!controller->state().loading);
        QCOMPARE(controller->state().error, std::optional<QString>(error));
        QVERIFY(!machines->isReporting());
        // A sign-in that failed must leave nothing for the next start to pick up.
        QVERIFY(!store->inner.values.contains(QStringLiteral("tessuro_jwt")));
    }

    void failureAfterLoginShowsAtOnceAndCleansUpBehind() {
        // The rights call answers with something that is not an object, and
        // the back end's logout is slow.
        server->script("GET", QStringLiteral("/api/auth/me"),
                       DevScript{.status = 200, .rawBody = "[1,2]", .contentType = "application/json"});
        // Long enough to tell "shown at once" from "shown after the logout".
        server->script("POST", QStringLiteral("/api/auth/logout"), DevScript{.delay = 600ms});
        int logoutsAnswered = 0;
        connect(server.get(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path == QLatin1String("/api/auth/logout")) ++logoutsAnswered;
        });
        nextAccount = kPlain;

        bool done = false;
        // Starts at -1 so that a callback that never ran cannot pass for "no logout answered yet".
        int logoutsAnsweredWhenShown = -1;
        // Connected rather than awaited, so the count is taken at the moment the sign-in reports
        // its failure.
        QCoro::connect(controller->signIn(nullptr), this, [&](bool ok) {
            QVERIFY(!ok);
            done = true;
            logoutsAnsweredWhenShown = logoutsAnswered;
        });
        QTRY_VERIFY(done);
        // The failure is on screen before the logout has been answered.
        QCOMPARE(logoutsAnsweredWhenShown, 0);
        QVERIFY(controller->state().error);
        QVERIFY(!controller->state().loading);

        // Behind it, the stored session goes and the back end hears of it.
        QTRY_COMPARE(logoutsAnswered, 1);
        QVERIFY(!store->inner.values.contains(QStringLiteral("tessuro_jwt")));
        QVERIFY(server->seed().sessions.isEmpty());
        // The assistants' sessions are closed apart from the back end's, so their removal may come
        // a little later.
        QTRY_VERIFY(!store->inner.values.contains(QStringLiteral("selka_jwt")));
        QTRY_VERIFY(!store->inner.values.contains(QStringLiteral("quendra_jwt")));
        QVERIFY(!selka->hasSession());
        QVERIFY(!quendra->sessaoAberta());
        // So the next start is not a silent sign-in.
        QVERIFY(!runTask(controller->bootstrap()));
    }

    void aSignInThatFailsBeforeTheAssistantsOpenStartsNeither() {
        server->script("GET", QStringLiteral("/api/auth/me"),
                       DevScript{.status = 200, .rawBody = "[1,2]", .contentType = "application/json"});
        // Forgetting the previous person's assistant sessions takes a while,
        // so both openings are still to start when the sign-in fails.
        store->removeDelay = 200ms;
        // The removal takes 200 ms and the rights call fails sooner. The openings wait behind the
        // removal, so the failure has to call them off.
        nextAccount = kPlain;
        QVERIFY(!runTask(controller->signIn(nullptr)));

        QTRY_VERIFY(!store->inner.values.contains(QStringLiteral("tessuro_jwt")));
        // That something does not happen can be checked only after its time has passed: 200 ms of
        // removal, with as much again to spare.
        QTest::qWait(400);  // past the moment the openings would have started
        QVERIFY(server->requestsTo(QStringLiteral("/selka/api/auth/login")).isEmpty());
        QVERIFY(server->requestsTo(QStringLiteral("/quendra/api/auth/login")).isEmpty());
        QVERIFY(!store->inner.values.contains(QStringLiteral("selka_jwt")));
        QVERIFY(!store->inner.values.contains(QStringLiteral("quendra_jwt")));
    }

    void silentStart() {
        nextAccount = kAdmin;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString token = stored(QStringLiteral("tessuro_jwt"));
        // Lets the opening of the assistants finish, so the first controller has no such work
        // under way when it is replaced.
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("quendra_jwt")));

        // A new process: same stores, fresh controller.
        controller = std::make_unique<AuthController>(AuthController::Deps{
            *auth, *msal, {machines.get(), selka.get(), quendra.get()}, *admin, *directory, *api, *prefs, *clock});
        // The first controller's sign-in had started it, so without this stop the check below
        // would pass even if bootstrap started nothing.
        machines->stopPeriodicReporting();
        QVERIFY(runTask(controller->bootstrap()));
        const AuthState& s = controller->state();
        QCOMPARE(s.user->email, kAdmin);
        QVERIFY(s.user->isAdmin);
        QVERIFY(s.user->vozDisponivel);
        // Without a Microsoft token the directory cannot be asked, so the department comes from
        // the preferences.
        QCOMPARE(s.user->department, QStringLiteral("Tecnologia da Informação"));  // stored, same person
        QVERIFY(!s.graphToken);  // a restored session has no Microsoft tokens
        QVERIFY(machines->isReporting());
        // The stored token itself is what gets validated; a silent start does not log in anew.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/validate-token")).last().header("Authorization"),
                 "Bearer " + token.toUtf8());
    }

    void silentStartFailures_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("no session (401)") << 401;
        QTest::newRow("server error") << 500;
        // Zero stands for a dropped connection, where there is no status at all.
        QTest::newRow("server unreachable") << 0;
    }
    void silentStartFailures() {
        QFETCH(int, status);
        // Something has to be stored, or there would be nothing to validate. The server does not
        // know this token, which gives the 401 row its answer without a script.
        runTask(api->persistToken(QStringLiteral("stale")));
        if (status == 500) server->script("POST", QStringLiteral("/api/auth/validate-token"), DevScript{.status = 500});
        if (status == 0) server->script("POST", QStringLiteral("/api/auth/validate-token"), DevScript{.drop = true});
        QVERIFY(!runTask(controller->bootstrap()));
        const AuthState& s = controller->state();
        QVERIFY(!s.user);
        QVERIFY(!s.loading);
        // Whoever starts the program has not lost a session they were using, so the login screen
        // opens without a message.
        QVERIFY(!s.error);  // never the session-expired text at start-up
        QVERIFY(!machines->isReporting());
    }

    void storedDepartmentCountsOnlyForItsOwner() {
        nextAccount = kAdmin;  // the seeded rules give TI "machines"  // TI: stores its department on this computer
        QVERIFY(runTask(controller->signIn(nullptr)));
        QCOMPARE(prefs->values.value(QStringLiteral("ad_department")), QStringLiteral("Tecnologia da Informação"));
        runTask(controller->signOut());
        // Signing out keeps the department on purpose of the next silent start; what guards it is
        // the check of whose it is.
        QCOMPARE(prefs->values.value(QStringLiteral("ad_department")), QStringLiteral("Tecnologia da Informação"));

        // Someone else's stored session on the same computer starts silently.
        server->seed().sessions.insert(QStringLiteral("plain-session"), kPlain);
        // Writes the token as if an earlier run had left it, without a sign-in that would look up
        // and store a new department.
        runTask(api->persistToken(QStringLiteral("plain-session")));
        QVERIFY(runTask(controller->bootstrap()));
        // The stored department belongs to the person before, so it is ignored. Without that check
        // this account would also gain "machines" from the TI rule, which the next line rules out.
        QCOMPARE(controller->state().user->department, QString());
        QVERIFY(!controller->state().user->permissions.contains(QStringLiteral("machines")));
    }

    void expiredSessionWhileSignedIn() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString token = stored(QStringLiteral("tessuro_jwt"));
        const QString refresh = stored(QStringLiteral("ms_refresh_token"));
        server->seed().sessions.clear();  // the back end forgot the session

        // The caller still gets its ApiError. The state has already changed when the call returns,
        // so the checks below need no waiting.
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/api/auth/me"))));
        const AuthState& s = controller->state();
        QVERIFY(!s.user);
        QCOMPARE(s.error, std::optional<QString>(AuthController::kSessionExpired));
        QVERIFY(!s.graphToken);
        QVERIFY(!machines->isReporting());
        // The logout runs behind the state change, so it is awaited. It still carries the old
        // token, although the client has let go of it.
        QTRY_COMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/logout")).first().header("Authorization"),
                 "Bearer " + token.toUtf8());
        QVERIFY(!store->inner.values.contains(QStringLiteral("tessuro_jwt")));
        // The Microsoft refresh token and the assistants' sessions stay.
        QCOMPARE(stored(QStringLiteral("ms_refresh_token")), refresh);

        // Further 401s find nobody signed in.
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/api/auth/me"))));
        // Gives a wrong second logout time to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
    }

    void expiryLogoutNeverDeletesANewerSession() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString oldToken = stored(QStringLiteral("tessuro_jwt"));
        store->readDelay = 100ms;  // a slow store holds nothing up: nothing here reads it

        // Clears the state at once and leaves the logout of the old session running behind it,
        // where it overlaps with the sign-in below.
        controller->sessionExpired();
        nextAccount = kPlain;  // someone signs in again at once
        store->readDelay = 0ms;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString newToken = stored(QStringLiteral("tessuro_jwt"));
        QVERIFY(newToken != oldToken);

        QTRY_COMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
        // Room for a late removal by the old session's clean-up, which would hit the new token
        // because both use the same key.
        QTest::qWait(150);
        QCOMPARE(stored(QStringLiteral("tessuro_jwt")), newToken);
        // The logout names the old token explicitly; reading the store at that point could have
        // sent the new one and ended the wrong session.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/logout")).first().header("Authorization"),
                 "Bearer " + oldToken.toUtf8());
        QCOMPARE(controller->state().user->email, kPlain);
    }

    void aLate401OfAnEarlierSessionEndsNothing_data() {
        QTest::addColumn<bool>("signOutFirst");
        QTest::addColumn<QString>("next");
        QTest::newRow("another person after a sign-out") << true << kPlain;
        QTest::newRow("the same person's renewed session") << false << kManager;
    }
    void aLate401OfAnEarlierSessionEndsNothing() {
        QFETCH(bool, signOutFirst);
        QFETCH(QString, next);
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        // Kept to show that the second sign-in really brought a different token, without which the
        // test would prove nothing.
        const QString first = *api->sessionToken();
        // A call of the first session, answered 401 only after the next one began.
        server->script("GET", QStringLiteral("/api/auth/me"), DevScript{.status = 401, .delay = 500ms, .times = 1});
        QCoro::Task<ApiResponse> late = api->get(QStringLiteral("/api/auth/me"));
        // Two, because the sign-in itself asked for the rights once. Waiting here also makes sure
        // the late call takes the one scripted answer, which the next sign-in's own rights call
        // would otherwise receive.
        QTRY_COMPARE(requests(QStringLiteral("/api/auth/me")), 2);

        // The second row signs in again over a running session, so the person is the same and only
        // the token tells old from new.
        if (signOutFirst) runTask(controller->signOut());
        nextAccount = next;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString current = stored(QStringLiteral("tessuro_jwt"));
        QVERIFY(current != first);
        QCOMPARE(api->sessionToken(), std::optional<QString>(current));

        // The refusal still reaches the code that made the call; it just must not touch the
        // session that has begun since.
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(std::move(late)));
        const AuthState& s = controller->state();
        QVERIFY(s.user);
        QCOMPARE(s.user->email, next);
        QVERIFY(!s.error);
        QVERIFY(machines->isReporting());
        QCOMPARE(stored(QStringLiteral("tessuro_jwt")), current);
        QCOMPARE(api->sessionToken(), std::optional<QString>(current));
        // A real request shows that the new session works at the server and not just in the
        // client's memory.
        QCOMPARE(runTask(api->get(QStringLiteral("/api/auth/me"))).status, 200);
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/me")).last().header("Authorization"),
                 "Bearer " + current.toUtf8());

        // A 401 to the current session's own request still ends it.
        const int logouts = requests(QStringLiteral("/api/auth/logout"));
        server->seed().sessions.clear();
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/api/auth/me"))));
        QCOMPARE(controller->state().error, std::optional<QString>(AuthController::kSessionExpired));
        // Counted from the earlier number, since the first row has already sent a logout with its
        // sign-out.
        QTRY_COMPARE(requests(QStringLiteral("/api/auth/logout")), logouts + 1);
        QCOMPARE(api->sessionToken(), std::nullopt);
    }

    // Signed out while a request of the sign-in or the silent start is out:
    // its late answer publishes nothing, and nothing after carries a token.
    void signOutDuringARequest_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("silentStart");
        QTest::newRow("the back end's login") << QByteArray("POST") << "/api/auth/login" << false;
        QTest::newRow("the rights after the login") << QByteArray("GET") << "/api/auth/me" << false;
        QTest::newRow("the silent start's validation") << QByteArray("POST") << "/api/auth/validate-token" << true;
    }
    void signOutDuringARequest() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, silentStart);
        server->script(method, path, DevScript{.delay = 400ms, .times = 1});
        if (silentStart) {
            // The session is known at both ends, as an earlier run would have left it, so the
            // validation would succeed if the sign-out did not come first.
            server->seed().sessions.insert(QStringLiteral("stored-session"), kManager);
            store->inner.values.insert(QStringLiteral("tessuro_jwt"), QStringLiteral("stored-session"));
        }
        nextAccount = kManager;
        bool done = false;
        bool result = true;
        QCoro::connect(silentStart ? controller->bootstrap() : controller->signIn(nullptr), this, [&](bool ok) {
            result = ok;
            done = true;
        });
        // The sign-out has to meet a request that is already out; one started earlier would merely
        // cancel a sign-in that had not begun its work.
        QTRY_COMPARE(requests(path), 1);

        runTask(controller->signOut());
        // Created after the sign-out, so what it counts can come only from the late answer.
        QSignalSpy changes(controller.get(), &AuthController::stateChanged);
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!controller->state().user);
        QVERIFY(!controller->state().error);
        QCOMPARE(api->sessionToken(), std::nullopt);

        // The next request goes without a token, and no session is left,
        // neither here nor at the back end.
        server->script("GET", QStringLiteral("/echo"), DevScript{.status = 204});
        runTask(api->get(QStringLiteral("/echo")));
        QCOMPARE(server->requestsTo(QStringLiteral("/echo")).last().header("Authorization"), QByteArray());
        QVERIFY(!store->inner.values.contains(QStringLiteral("tessuro_jwt")));
        // A login answered late can leave a session at the back end that nobody here uses, and its
        // closing may finish after the sign-in has reported, hence the wait.
        QTRY_VERIFY(server->seed().sessions.isEmpty());
    }

    // A 401 that arrives while the sign-out waits for the back end's logout
    // (to a request sent without a token once it began) is no expiry: the
    // sign-out ends as a plain one.
    void aRefusalDuringTheSignOutIsNoExpiry() {
        bool done = false;
        signOutHeldAtTheLogout(done);
        if (QTest::currentTestFailed()) return;
        QSignalSpy changes(controller.get(), &AuthController::stateChanged);

        // The refused request went out without a token, because the client drops it when the
        // sign-out begins.
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/api/auth/me"))));
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/me")).last().header("Authorization"), QByteArray());
        QCOMPARE(changes.count(), 0);
        QVERIFY(controller->state().user);

        // Releases the logout that the helper holds for a minute.
        server->answerDelayedNow();
        QTRY_VERIFY(done);
        // One change in all, the sign-out's own. A second would mean the refusal had been handled
        // as an expiry.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!controller->state().user);
        QCOMPARE(controller->state().error, std::nullopt);
        QCOMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
    }

    // The program ends while a sign-out waits for the back end's logout: the
    // controller and what it stands on go, and the sign-out stops there.
    void theControllerGoingDuringASignOutTouchesNothingGone() {
        bool done = false;
        signOutHeldAtTheLogout(done);
        if (QTest::currentTestFailed()) return;
        // The sign-out is still suspended at this point. The controller goes first and the client
        // last, so when the logout is aborted the coroutine wakes with its owner and the services
        // already gone and must use none of them.
        controller.reset();
        quendra.reset();
        selka.reset();
        msal.reset();
        auth.reset();
        api.reset();  // ends the logout, and the sign-out resumes
        // The task has to end by itself even so; one that never resumed would leave `done` false.
        QTRY_VERIFY(done);
    }

    // The session is held in memory: a store that stops answering after the
    // sign-in fails no request, and a 401 still ends the session.
    void aStoreThatFailsAfterSignInFailsNoRequest() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString token = stored(QStringLiteral("tessuro_jwt"));
        // Set only after the sign-in, which needs the store to save its token.
        store->inner.failing = true;

        for (int i = 0; i < 3; ++i) QCOMPARE(runTask(api->get(QStringLiteral("/api/auth/me"))).status, 200);
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/me")).last().header("Authorization"),
                 "Bearer " + token.toUtf8());
        QCOMPARE(controller->state().user->email, kManager);

        server->seed().sessions.clear();
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/api/auth/me"))));
        QCOMPARE(controller->state().error, std::optional<QString>(AuthController::kSessionExpired));
        QCOMPARE(api->sessionToken(), std::nullopt);
        // The logout takes its token from memory as well, so it goes out even though the store no
        // longer answers.
        QTRY_COMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
    }

    void aRenewalOfTheLastPersonNeverReachesTheNext() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        // One second past the 3000 a token is used for, so the call below has to renew it.
        clock->advance(3001 * 1000);
        // The first person's renewal is slow; meanwhile they sign out and
        // someone else signs in.
        server->script("POST", QStringLiteral("/dev-tenant/oauth2/v2.0/token"), DevScript{.delay = 400ms, .times = 1});
        bool renewed = false;
        // Starts with a value, so the check for none proves that the callback delivered an empty
        // result.
        std::optional<MsTokens> lateResult = MsTokens{};
        QCoro::connect(controller->tokensSemInteracao(), this, [&](std::optional<MsTokens> t) {
            lateResult = t;
            renewed = true;
        });
        // The renewal must be on its way with the first person's refresh token before that person
        // signs out.
        QTRY_COMPARE(requests(QStringLiteral("/dev-tenant/oauth2/v2.0/token")), 1);
        runTask(controller->signOut());
        nextAccount = kPlain;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString graphToken = *controller->state().graphToken;
        const QString refresh = stored(QStringLiteral("ms_refresh_token"));

        QTRY_VERIFY(renewed);
        // The waiting caller gets nothing, because tokens of the earlier person must not be used
        // under the new one.
        QVERIFY(!lateResult);
        QCOMPARE(controller->state().user->email, kPlain);
        QCOMPARE(controller->state().graphToken, std::optional<QString>(graphToken));
        // The late answer must not be saved either: stored under the shared key, it would make the
        // next renewal fetch tokens for the wrong person.
        QCOMPARE(stored(QStringLiteral("ms_refresh_token")), refresh);

        // The next renewal is this person's own.
        clock->advance(3001 * 1000);
        const std::optional<MsTokens> own = runTask(controller->tokensSemInteracao());
        QVERIFY(own);
        // The server knows whom it issued the token to, so this checks the owner and not just that
        // some token came back.
        QCOMPARE(server->seed().msAccessTokens.value(own->accessToken), kPlain);
    }

    void aRenewalAfterExpiryKeepsTheLoginScreensMessage() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        clock->advance(3001 * 1000);
        server->script("POST", QStringLiteral("/dev-tenant/oauth2/v2.0/token"), DevScript{.delay = 300ms, .times = 1});
        bool renewed = false;
        std::optional<MsTokens> lateResult = MsTokens{};
        QCoro::connect(controller->tokensSemInteracao(), this, [&](std::optional<MsTokens> t) {
            lateResult = t;
            renewed = true;
        });
        QTRY_COMPARE(requests(QStringLiteral("/dev-tenant/oauth2/v2.0/token")), 1);
        // Unlike a sign-out, an expiry leaves a message in the state, and a late renewal that
        // published its result would wipe it.
        controller->sessionExpired();

        QTRY_VERIFY(renewed);
        QVERIFY(!lateResult);
        const AuthState& s = controller->state();
        QVERIFY(!s.user);
        QCOMPARE(s.error, std::optional<QString>(AuthController::kSessionExpired));
        QVERIFY(!s.graphToken);
        QVERIFY(!s.msIdToken);
        QTRY_COMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
    }

    void signOutWhileTheAssistantsOpenLeavesNeitherOpen() {
        // Only the first assistant is slow, so the sign-out meets one opening still under way
        // while the other is free to finish early.
        server->script("POST", QStringLiteral("/selka/api/auth/login"), DevScript{.delay = 300ms, .times = 1});
        int selkaAnswered = 0;
        connect(server.get(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path == QLatin1String("/selka/api/auth/login")) ++selkaAnswered;
        });
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        runTask(controller->signOut());

        QTRY_COMPARE(selkaAnswered, 1);
        // The answer has left the server but may not have been handled yet; a token saved from it
        // would show up within this time.
        QTest::qWait(300);  // room for an opening that would start only now
        for (const char* key : {"selka_jwt", "quendra_jwt"})
            QVERIFY2(!store->inner.values.contains(QLatin1String(key)), key);
        // The assistants keep their session in memory too, so an empty store alone would not prove
        // them closed.
        QVERIFY(!selka->hasSession());
        QVERIFY(!quendra->sessaoAberta());
    }

    void theAssistantLoginsStartTogether() {
        server->script("POST", QStringLiteral("/selka/api/auth/login"), DevScript{.delay = 500ms, .times = 1});
        QStringList events;
        // Arrivals and answers go into one list, so the order of two events can be read from their
        // positions.
        connect(server.get(), &DevServer::requestReceived, this,
                [&](const QString&, const QString& path) { events << QStringLiteral("in ") + path; });
        connect(server.get(), &DevServer::requestAnswered, this,
                [&](const QString&, const QString& path, int) { events << QStringLiteral("out ") + path; });
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("selka_jwt")));
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("quendra_jwt")));

        // The slow regulatory back end held nothing up.
        const qsizetype quendraIn = events.indexOf(QStringLiteral("in /quendra/api/auth/login"));
        const qsizetype selkaOut = events.indexOf(QStringLiteral("out /selka/api/auth/login"));
        // indexOf gives -1 for a missing event, and a missing arrival would pass the comparison
        // below, since -1 is less than any position.
        QVERIFY(quendraIn >= 0 && selkaOut >= 0);
        // Were the logins made one after the other, the second would arrive only after the first
        // had been answered.
        QVERIFY2(quendraIn < selkaOut, qPrintable(events.join(u'\n')));
    }

    void untrustedBackendIsRefusedBeforeAnythingIsSent() {
        // Production settings: plain http is no back end, loopback or not.
        UrlGuard::setAllowLoopbackHttp(false);
        runTask(api->persistToken(QStringLiteral("stored-session")));
        // The session is valid at the server, so the refusal can come only from the address and
        // not from the token.
        server->seed().sessions.insert(QStringLiteral("stored-session"), kManager);

        QVERIFY(!runTask(controller->bootstrap()));
        QCOMPARE(controller->state().error, std::optional<QString>(UntrustedBackendError::kMessage));
        QVERIFY(!controller->state().user);
        QVERIFY(!controller->state().loading);

        nextAccount = kManager;
        QVERIFY(!runTask(controller->signIn(nullptr)));
        QCOMPARE(controller->state().error, std::optional<QString>(UntrustedBackendError::kMessage));
        // The address is checked before the dialog, so nobody is asked to sign in for a back end
        // that will not be used.
        QCOMPARE(dialogsOpened, 0);  // no Microsoft token is even asked for
        QVERIFY(server->requests().isEmpty());
        QVERIFY(!machines->isReporting());
    }

    void signOutForgetsEverySession() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        // Waits until an assistant session is really there, or its absence after the sign-out
        // would prove nothing.
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("quendra_jwt")));
        runTask(controller->signOut());
        const AuthState& s = controller->state();
        QVERIFY(!s.user);
        QVERIFY(!s.error);
        QVERIFY(!machines->isReporting());
        QCOMPARE(requests(QStringLiteral("/api/auth/logout")), 1);
        for (const char* key : {"tessuro_jwt", "ms_refresh_token", "selka_jwt", "quendra_jwt"})
            QVERIFY2(!store->inner.values.contains(QLatin1String(key)), key);
        // The back end has to forget the session as well; deleting the local token alone would
        // leave it usable.
        QVERIFY(server->seed().sessions.isEmpty());
    }

    void anotherPersonStartsWithCleanAssistantSessions() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("selka_jwt")));
        const QString firstSelka = stored(QStringLiteral("selka_jwt"));

        // Drops the first person's logins, so the loop below looks only at those of the second.
        server->clearRequests();
        nextAccount = kPlain;
        // No sign-out in between: the sign-in itself has to clear what the first person left.
        QVERIFY(runTask(controller->signIn(nullptr)));
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("selka_jwt")) &&
                    stored(QStringLiteral("selka_jwt")) != firstSelka);
        // The new person's assistant logins carried nothing of the first session.
        for (const QString& path : {QStringLiteral("/selka/api/auth/login"), QStringLiteral("/quendra/api/auth/login")}) {
            const auto logins = server->requestsTo(path);
            // Only the first assistant's new token was waited for, so the other's login may not
            // have arrived yet.
            if (logins.isEmpty()) continue;
            QVERIFY2(!logins.last().header("Cookie").contains(firstSelka.toUtf8()), qPrintable(path));
        }
    }

    void lateSilentStartNeverOverwritesASignIn() {
        server->seed().sessions.insert(QStringLiteral("old-session"), kAdmin);
        runTask(api->persistToken(QStringLiteral("old-session")));
        // Keeps the silent start waiting for its answer while the sign-in runs past it.
        server->script("POST", QStringLiteral("/api/auth/validate-token"), DevScript{.delay = 300ms});

        // Starts as true, so a false afterwards must come from the callback.
        bool bootstrapResult = true;
        bool bootstrapDone = false;
        QCoro::connect(controller->bootstrap(), this, [&](bool ok) {
            bootstrapResult = ok;
            bootstrapDone = true;
        });
        nextAccount = kPlain;
        QVERIFY(runTask(controller->signIn(nullptr)));
        QTRY_VERIFY(bootstrapDone);
        // The overtaken start reports failure although its token was valid, because its result no
        // longer applies.
        QVERIFY(!bootstrapResult);
        QCOMPARE(controller->state().user->email, kPlain);
    }

    void tokensForFeatures() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        const QString first = *controller->state().graphToken;
        QCOMPARE(dialogsOpened, 1);
        server->clearRequests();

        clock->advance(2999 * 1000);
        QCOMPARE(runTask(controller->obterGraphToken(nullptr)), std::optional<QString>(first));
        // One second before the limit the token is served from memory, without a request to any of
        // the servers.
        QVERIFY(server->requests().isEmpty());

        clock->advance(2 * 1000);  // 3001 s: renewed through the refresh token
        const std::optional<QString> renewed = runTask(controller->obterGraphToken(nullptr));
        QVERIFY(renewed && *renewed != first);
        QCOMPARE(requests(QStringLiteral("/dev-tenant/oauth2/v2.0/token")), 1);
        // Still the one dialog of the sign-in: the refresh token made a second unnecessary.
        QCOMPARE(dialogsOpened, 1);
        // The new expiry counts from the renewal, so the next one is again 3000 seconds away.
        QCOMPARE(*controller->state().graphTokenExpiraEm, clock->now().addSecs(3000));
        QCOMPARE(controller->state().user->email, kManager);

        // When the renewal is refused, the dialog opens.
        clock->advance(3001 * 1000);
        // The server now refuses the stored refresh token, which leaves the dialog as the only way
        // to a new one.
        server->seed().identity.refreshTokens.clear();
        QVERIFY(runTask(controller->obterGraphToken(nullptr)));
        QCOMPARE(dialogsOpened, 2);
    }

    void tokensWithoutInteractionAfterSilentStart() {
        nextAccount = kManager;
        QVERIFY(runTask(controller->signIn(nullptr)));
        // As in silentStart, the first controller's background work has to end before it is
        // replaced.
        QTRY_VERIFY(store->inner.values.contains(QStringLiteral("quendra_jwt")));
        controller = std::make_unique<AuthController>(AuthController::Deps{
            *auth, *msal, {machines.get(), selka.get(), quendra.get()}, *admin, *directory, *api, *prefs, *clock});
        QVERIFY(runTask(controller->bootstrap()));
        server->clearRequests();

        // The restored session holds no Microsoft token, so the stored refresh token is exchanged
        // for one without asking the person.
        const std::optional<MsTokens> tokens = runTask(controller->tokensSemInteracao());
        QVERIFY(tokens);
        QCOMPARE(requests(QStringLiteral("/dev-tenant/oauth2/v2.0/token")), 1);
        QCOMPARE(controller->state().graphToken, std::optional<QString>(tokens->accessToken));
        QCOMPARE(dialogsOpened, 1);

        // Cached now: no request, no refresh token handed out.
        const std::optional<MsTokens> cached = runTask(controller->tokensSemInteracao());
        QCOMPARE(cached->accessToken, tokens->accessToken);
        // Callers need only the access token; the refresh token stays with the service that does
        // the renewing.
        QVERIFY(!cached->refreshToken);
        QCOMPARE(requests(QStringLiteral("/dev-tenant/oauth2/v2.0/token")), 1);
    }
};

QTEST_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
