/*
 * Checks how an OAuth sign-in with PKCE and its silent renewal behave against a DevServer that
 * plays the identity platform over TLS on localhost. The low-level tests exercise the pieces
 * alone: challenge, verifier, authorize URL, recognition of the redirect and reading of token
 * replies. The others run the path end to end: an authorize URL leads to a redirect, the redirect
 * to a code, and the code to tokens. Renewal goes through MsalService, which reads and writes the
 * refresh token in a MemorySecureStore that the tests fill beforehand and inspect afterwards.
 * Server, settings, store and service are built anew before each test or data row, so a test may
 * change them freely.
 */
#include "core/auth/msal_service.h"
#include "core/auth/oauth2_webview.h"
#include "core/auth/web_auth_checks.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kTenant = QStringLiteral("dev-tenant");
const QString kClient = QStringLiteral("tessuro-dev-client");
const QString kKey = QStringLiteral("ms_refresh_token");
// Compared as one string against the decoded scope field, so the order of the scopes and the
// single blanks between them count. The Graph prefix matches the graphScopeResource set in init().
const QString kScope = QStringLiteral(
    "https://graph.microsoft.com/User.Read https://graph.microsoft.com/User.Read.All "
    "offline_access openid profile");

// The form fields of a request body, in the order sent, decoded.
QList<QPair<QString, QString>> formFields(const QByteArray& body) {
    // Returns a list of pairs and not a map, so that a comparison also catches a changed order or
    // a repeated field.
    QList<QPair<QString, QString>> out;
    for (const QByteArray& pair : body.split('&')) {
        // Splits at the first '=' only, so a value that contains one stays whole.
        // fromPercentEncoding leaves '+' as it is, which means a blank sent as '+' would not match
        // an expected value with a blank; it has to travel as %20.
        const qsizetype eq = pair.indexOf('=');
        out.append({QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1))});
    }
    return out;
}

// GET without following redirects: the Location the browser would go to.
QCoro::Task<QUrl> locationOf(QUrl url) {
    // Lives in the coroutine's frame and therefore survives the co_await below; the reply belongs
    // to it and would be destroyed with it.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // With redirects followed, the client would request the callback address itself and the
    // Location header carrying the code would be lost.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(DevServer::testCaCertificates());
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = network.get(request);
    co_await reply;
    // Copied out before the reply is released. A reply without the header, such as an error page,
    // gives an empty URL, which codeFor() then turns into no code.
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    reply->deleteLater();
    co_return location;
}

quint16 closedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there, so
    // a connection is refused at once instead of running into a time-out.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

class TestMsal : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Tests that change these after init() and then use msal build the service again, so that it
    // starts from the changed values.
    MsSignInSettings settings;
    // Declared before msal, so it is destroyed after it; the service works on this very object,
    // which is how the tests see what it wrote.
    MemorySecureStore store;
    std::unique_ptr<MsalService> msal;

    QString tokenPath() const { return QStringLiteral("/%1/oauth2/v2.0/token").arg(kTenant); }

    // The stand-in's account picker, chosen for `email`, as the browser would.
    std::optional<QString> codeFor(const QString& email, const QString& verifier, const QString& state) {
        // The challenge sent here ties the code to `verifier`, so the later exchange succeeds only
        // with that same verifier.
        QUrl url = OAuth2WebviewWindows::authorizeUrl(settings, OAuth2WebviewWindows::challenge(verifier), state);
        QUrlQuery query(url);
        // The address is encoded beforehand because QUrlQuery would leave a '+' in it bare;
        // encoded it travels as %2B and cannot be read as a blank.
        query.addQueryItem(QStringLiteral("escolha"), QString::fromLatin1(QUrl::toPercentEncoding(email)));
        url.setQuery(query);
        const QUrl back = runTask(locationOf(url));
        // Uses the application's own check, so a redirect with another state, or with no code at
        // all, comes back as nullopt.
        return webauth::extractCodeIfValid(back, QUrl(settings.redirectUri), state);
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // Listening comes first because the settings below take their base URL from the running
        // server.
        QVERIFY(server->listenTls() != 0);
        // Starts from defaults so that a tenant, address or time-out changed by the previous test
        // does not carry over.
        settings = MsSignInSettings{};
        settings.identityBase = server->tlsBaseUrl().toString();
        settings.tenant = kTenant;
        settings.clientId = kClient;
        settings.redirectUri = server->tlsBaseUrl().toString() + QStringLiteral("/auth/callback");
        settings.graphScopeResource = QStringLiteral("https://graph.microsoft.com");
        settings.signInHosts = {QStringLiteral("localhost")};
        settings.extraCaCertificates = DevServer::testCaCertificates();
        // Roomy enough for a TLS exchange in an instrumented build; the
        // time-out rows shorten the wait for the answer only.
        settings.refreshTimeouts = {10s, 10s, 10s};
        settings.exchangeTimeouts = {10s, 10s, 10s};
        store.values.clear();
        msal = std::make_unique<MsalService>(store, settings);
    }
    void cleanup() {
        // The service goes before the server it talks to, so no renewal of its own is left facing
        // a server that is already gone.
        msal.reset();
        server.reset();
    }

    void pkceChallengeOfRfc7636AppendixB() {
        QCOMPARE(OAuth2WebviewWindows::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void verifierAndStateAreFreshBase64Url() {
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString verifier = OAuth2WebviewWindows::generateVerifier();
            const QString state = OAuth2WebviewWindows::generateState();
            // Unpadded base64url carries six bits a character: 32 random bytes need 43 characters,
            // and 16 bytes need 22 for the state.
            QCOMPARE(verifier.size(), 43);
            QCOMPARE(state.size(), 22);
            QVERIFY2(alphabet.match(verifier).hasMatch(), qPrintable(verifier));
            QVERIFY2(alphabet.match(state).hasMatch(), qPrintable(state));
            seen << verifier << state;
        }
        // 50 rounds give two values each, so 100 distinct entries mean that nothing was repeated.
        // A verifier cannot equal a state, as their lengths differ.
        QCOMPARE(seen.size(), 100);
    }

    void authorizeUrlCarriesTheParametersInOrder() {
        settings.identityBase = QStringLiteral("https://login.microsoftonline.com");
        settings.redirectUri = QStringLiteral("https://tessuro.grupodornell.com.br/auth/callback");
        const QUrl url = OAuth2WebviewWindows::authorizeUrl(settings, QStringLiteral("chal"), QStringLiteral("st"));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("login.microsoftonline.com"));
        QCOMPARE(url.path(), QStringLiteral("/dev-tenant/oauth2/v2.0/authorize"));

        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("client_id"), kClient},
            {QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("redirect_uri"), settings.redirectUri},
            {QStringLiteral("scope"), kScope},
            {QStringLiteral("code_challenge"), QStringLiteral("chal")},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
            {QStringLiteral("state"), QStringLiteral("st")},
            {QStringLiteral("prompt"), QStringLiteral("select_account")},
        };
        // Taken fully encoded because a prettier form of the query would decode some characters
        // and hide whether they were escaped.
        const QString raw = url.query(QUrl::FullyEncoded);
        QCOMPARE(formFields(raw.toLatin1()), expected);
        // Blanks and the URIs' delimiters travel encoded.
        QVERIFY(!raw.contains(u' '));
        // The closing '&' makes sure the value ends there and nothing is appended to the redirect
        // address.
        QVERIFY(raw.contains(QStringLiteral("redirect_uri=https%3A%2F%2Ftessuro.grupodornell.com.br%2Fauth%2Fcallback&")));

        // An absent tenant gives the empty segment.
        settings.tenant.clear();
        // The slashes before and after the tenant both stay, hence "//oauth2"; the path is not
        // collapsed.
        QCOMPARE(settings.tokenEndpoint().toString(),
                 QStringLiteral("https://login.microsoftonline.com//oauth2/v2.0/token"));
    }

    void redirectRecognition_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");  // empty: nothing
        const QString base = QStringLiteral("https://localhost:8766/auth/callback");
        QTest::newRow("state right") << base + "?code=abc&state=st-1" << "abc";
        QTest::newRow("state first") << base + "?state=st-1&code=abc" << "abc";
        QTest::newRow("state wrong") << base + "?code=abc&state=st-2" << "";
        // "st-1" is a prefix of "st-10", so this row fails if the state is compared by its
        // beginning instead of as a whole.
        QTest::newRow("state longer") << base + "?code=abc&state=st-10" << "";
        QTest::newRow("state other case") << base + "?code=abc&state=ST-1" << "";
        QTest::newRow("state missing") << base + "?code=abc" << "";
        // Scheme and host are case-insensitive in a URL and QUrl lowers them, whereas the path
        // rows below demand an exact match, including case and trailing slash.
        QTest::newRow("host in capitals") << "https://LOCALHOST:8766/auth/callback?code=abc&state=st-1" << "abc";
        QTest::newRow("scheme in capitals") << "HTTPS://localhost:8766/auth/callback?code=abc&state=st-1" << "abc";
        QTest::newRow("other scheme") << "http://localhost:8766/auth/callback?code=abc&state=st-1" << "";
        QTest::newRow("other host") << "https://127.0.0.1:8766/auth/callback?code=abc&state=st-1" << "";
        QTest::newRow("path differs") << "https://localhost:8766/auth/callback2?code=abc&state=st-1" << "";
        QTest::newRow("path case differs") << "https://localhost:8766/Auth/callback?code=abc&state=st-1" << "";
        QTest::newRow("path trailing slash") << "https://localhost:8766/auth/callback/?code=abc&state=st-1" << "";
        // The port takes no part in the match: 9999 and no port at all are both accepted where
        // 8766 is expected.
        QTest::newRow("port differs") << "https://localhost:9999/auth/callback?code=abc&state=st-1" << "abc";
        QTest::newRow("port absent") << "https://localhost/auth/callback?code=abc&state=st-1" << "abc";
        QTest::newRow("fragment") << base + "?code=abc&state=st-1#x=1" << "abc";
        // The code is handed on decoded, a%2Bb%3D becoming "a+b=". It is encoded again as a form
        // field in the exchange, so an undecoded one would arrive escaped twice.
        QTest::newRow("code encoded") << base + "?code=a%2Bb%3D&state=st-1" << "a+b=";
        QTest::newRow("error instead of code") << base + "?error=access_denied&state=st-1" << "";
        QTest::newRow("empty code") << base + "?code=&state=st-1" << "";
        QTest::newRow("not a url") << "::" << "";
    }
    void redirectRecognition() {
        QFETCH(QString, url);
        QFETCH(QString, code);
        const auto found = webauth::extractCodeIfValid(
            QUrl(url), QUrl(QStringLiteral("https://localhost:8766/auth/callback")), QStringLiteral("st-1"));
        QCOMPARE(found.value_or(QString()), code);
        // value_or() above makes nullopt and an empty code look alike. This line tells them apart:
        // the "empty code" row must give nullopt, not an optional holding an empty string.
        QCOMPARE(found.has_value(), !code.isEmpty());
    }

    void readingTokenReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("idToken");       // "-": absent
        QTest::addColumn<QString>("refreshToken");  // "-": absent
        QTest::newRow("full") << QByteArray(R"({"access_token":"at","id_token":"id","refresh_token":"rt"})") << true << "id" << "rt";
        QTest::newRow("access only") << QByteArray(R"({"access_token":"at"})") << true << "-" << "-";
        // JSON null counts as absent and the reply is still accepted, unlike the rows further
        // down, where a number or an object in the same field makes the whole reply unreadable.
        QTest::newRow("null extras") << QByteArray(R"({"access_token":"at","id_token":null,"refresh_token":null})") << true << "-" << "-";
        QTest::newRow("empty access") << QByteArray(R"({"access_token":"","id_token":"id"})") << false << "" << "";
        QTest::newRow("access not text") << QByteArray(R"({"access_token":12})") << false << "" << "";
        QTest::newRow("id not text") << QByteArray(R"({"access_token":"at","id_token":1})") << false << "" << "";
        QTest::newRow("refresh not text") << QByteArray(R"({"access_token":"at","refresh_token":{}})") << false << "" << "";
        // The right object inside an array is still refused, because the top level must be an
        // object.
        QTest::newRow("array") << QByteArray(R"([{"access_token":"at"}])") << false << "" << "";
        QTest::newRow("not json") << QByteArray("<html>") << false << "" << "";
    }
    void readingTokenReplies() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, idToken);
        QFETCH(QString, refreshToken);
        const auto tokens = OAuth2WebviewWindows::lerTokens(body);
        // A mismatch leaves the test here, so past the next line the optional is known to hold
        // tokens.
        QCOMPARE(tokens.has_value(), ok);
        if (!ok) return;
        QCOMPARE(tokens->accessToken, QStringLiteral("at"));
        // The "-" stands in for nullopt, which keeps an absent token distinct from one that is
        // present but empty.
        QCOMPARE(tokens->idToken.value_or(QStringLiteral("-")), idToken);
        QCOMPARE(tokens->refreshToken.value_or(QStringLiteral("-")), refreshToken);
    }

    void standInAuthorizePage() {
        HttpClient client(ApiClientSettings{.extraCaCertificates = DevServer::testCaCertificates()});
        const QUrl url = OAuth2WebviewWindows::authorizeUrl(settings, QStringLiteral("chal"), QStringLiteral("st"));
        const ApiResponse picker = runTask(client.send("GET", url, {}, {}));
        QCOMPARE(picker.status, 200);
        const QString html = QString::fromUtf8(picker.body);
        QVERIFY(html.contains(QStringLiteral("Escolha uma conta")));
        for (const DevUser& user : server->seed().users) {
            QVERIFY2(html.contains(user.email), qPrintable(user.email));
            QVERIFY2(html.contains(user.name), qPrintable(user.name));
        }

        // S256 only.
        QString plain = url.toString(QUrl::FullyEncoded);
        // Edited in the encoded text so that this one parameter is the only difference from the
        // request that was answered with 200.
        plain.replace(QStringLiteral("code_challenge_method=S256"), QStringLiteral("code_challenge_method=plain"));
        QCOMPARE(runTask(client.send("GET", QUrl(plain), {}, {})).status, 400);
    }

    void codeExchangeAgainstTheStandIn() {
        const QString email = server->seed().users.first().email;
        const QString verifier = OAuth2WebviewWindows::generateVerifier();
        const QString state = OAuth2WebviewWindows::generateState();
        const std::optional<QString> code = codeFor(email, verifier, state);
        // Leaves the test when no code came back; the lines below dereference it.
        QVERIFY(code);

        const auto tokens = runTask(OAuth2WebviewWindows::exchangeCode(*code, verifier, settings.redirectUri, settings));
        QVERIFY(tokens);
        QCOMPARE(server->seed().msAccessTokens.value(tokens->accessToken), email);
        QVERIFY(tokens->idToken && !tokens->idToken->isEmpty());
        QVERIFY(tokens->refreshToken && !tokens->refreshToken->isEmpty());

        // Filtered by the token path, which leaves out the authorize request that codeFor() made
        // to the same server.
        const QList<DevRequest> posts = server->requestsTo(tokenPath());
        QCOMPARE(posts.size(), 1);
        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("code"), *code},
            {QStringLiteral("client_id"), kClient},
            {QStringLiteral("redirect_uri"), settings.redirectUri},
            {QStringLiteral("code_verifier"), verifier},
            {QStringLiteral("scope"), kScope},
        };
        QCOMPARE(formFields(posts.first().body), expected);
        QCOMPARE(posts.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The Origin header carries the complete redirect URI, path included, and not just scheme,
        // host and port.
        QCOMPARE(posts.first().header("Origin"), settings.redirectUri.toUtf8());
        // No client credentials are sent; the client names itself by client_id and proves its part
        // by the verifier.
        QCOMPARE(posts.first().header("Authorization"), QByteArray());

        // A code is good once.
        QVERIFY(!runTask(OAuth2WebviewWindows::exchangeCode(*code, verifier, settings.redirectUri, settings)));
    }

    void codeExchangeFailuresGiveNothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong verifier") << "verifier";
        QTest::newRow("other redirect uri") << "redirect";
        QTest::newRow("server error") << "500";
        QTest::newRow("unreachable") << "unreachable";
        QTest::newRow("too slow") << "slow";
    }
    void codeExchangeFailuresGiveNothing() {
        QFETCH(QString, failure);
        const QString verifier = OAuth2WebviewWindows::generateVerifier();
        // The code is fetched before the failure is set up, since a changed identityBase would
        // already break this step. Every row therefore starts from a valid code.
        const std::optional<QString> code = codeFor(server->seed().users.first().email, verifier, QStringLiteral("s"));
        QVERIFY(code);
        QString sentVerifier = verifier;
        QString redirect = settings.redirectUri;
        // A second random verifier does not hash to the challenge the code was issued for.
        if (failure == "verifier") sentVerifier = OAuth2WebviewWindows::generateVerifier();
        if (failure == "redirect") redirect += QStringLiteral("/x");
        if (failure == "500") server->script("POST", tokenPath(), DevScript{.status = 500});
        if (failure == "unreachable") settings.identityBase = QStringLiteral("https://localhost:%1").arg(closedPort());
        if (failure == "slow") {
            // The answer would come after 5 s while the client waits 300 ms, so the exchange has
            // to give up long before the 4500 ms checked at the end.
            server->script("POST", tokenPath(), DevScript{.delay = 5s});
            settings.exchangeTimeouts.receive = 300ms;
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!runTask(OAuth2WebviewWindows::exchangeCode(*code, sentVerifier, redirect, settings)));
        QVERIFY(clock.elapsed() < 4500);  // the shortened time-out, not the stand-in's delay
    }

    void renewalRotatesTheStoredToken() {
        const QString email = server->seed().users.at(1).email;
        server->seed().identity.refreshTokens.insert(QStringLiteral("rt-old"), email);
        store.values.insert(kKey, QStringLiteral("rt-old"));

        const auto tokens = runTask(msal->renovarSilenciosamente());
        QVERIFY(tokens);
        QVERIFY(tokens->refreshToken && !tokens->refreshToken->isEmpty());
        QVERIFY(*tokens->refreshToken != QStringLiteral("rt-old"));
        QCOMPARE(store.values.value(kKey), *tokens->refreshToken);
        QCOMPARE(server->seed().msAccessTokens.value(tokens->accessToken), email);
        // Rotation makes the old token unusable, so failing to store the new one would leave the
        // user with a token that is refused next time.
        QVERIFY(!server->seed().identity.refreshTokens.contains(QStringLiteral("rt-old")));

        const QList<DevRequest> posts = server->requestsTo(tokenPath());
        QCOMPARE(posts.size(), 1);
        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), QStringLiteral("rt-old")},
            {QStringLiteral("client_id"), kClient},
            {QStringLiteral("scope"), kScope},
        };
        QCOMPARE(formFields(posts.first().body), expected);
        QCOMPARE(posts.first().header("Origin"), settings.redirectUri.toUtf8());

        // The rotated token is the one that works next time.
        const auto again = runTask(msal->renovarSilenciosamente());
        QVERIFY(again);
        // The second renewal rotates again. As "rt-old" is no longer accepted, its success shows
        // that the token sent was the one stored by the first.
        QCOMPARE(store.values.value(kKey), *again->refreshToken);
    }

    void renewalWithoutRefreshTokenKeepsTheStoredOne() {
        server->seed().identity.rotateRefreshTokens = false;
        server->seed().identity.refreshTokens.insert(QStringLiteral("rt-kept"), server->seed().users.first().email);
        store.values.insert(kKey, QStringLiteral("rt-kept"));

        const auto tokens = runTask(msal->renovarSilenciosamente());
        QVERIFY(tokens);
        QVERIFY(!tokens->refreshToken);
        QCOMPARE(store.values.value(kKey), QStringLiteral("rt-kept"));
    }

    // Only the identity platform's refusal forgets the token; an endpoint
    // that cannot be reached or is failing says nothing about it.
    void renewalFailure_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("kept");
        QTest::newRow("invalid_grant 400") << "unknown token" << false;
        QTest::newRow("invalid_client 401") << "other client" << false;
        QTest::newRow("503") << "503" << true;
        // The body says invalid_grant, but the status is a server failure, so the token stays.
        // Forgetting needs both a refusing status, such as 400 or 401, and an OAuth error body;
        // the next row has the status without the body.
        QTest::newRow("500 with an OAuth body") << "500 oauth" << true;
        QTest::newRow("400 without an OAuth body") << "400 html" << true;
        QTest::newRow("200 without access token") << "200 empty" << true;
        QTest::newRow("unreachable") << "unreachable" << true;
        QTest::newRow("time-out") << "slow" << true;
        QTest::newRow("connection dropped") << "drop" << true;
    }
    void renewalFailure() {
        QFETCH(QString, failure);
        QFETCH(bool, kept);
        server->seed().identity.refreshTokens.insert(QStringLiteral("rt-1"), server->seed().users.first().email);
        store.values.insert(kKey, failure == "unknown token" ? QStringLiteral("rt-unknown") : QStringLiteral("rt-1"));
        const QString before = store.values.value(kKey);
        const QByteArray oauthBody = R"({"error":"invalid_grant","error_description":"x"})";
        if (failure == "other client") server->seed().identity.clientId = QStringLiteral("another-app");
        if (failure == "503") server->script("POST", tokenPath(), DevScript{.status = 503});
        if (failure == "500 oauth") server->script("POST", tokenPath(), DevScript{.status = 500, .rawBody = oauthBody});
        if (failure == "400 html")
            server->script("POST", tokenPath(), DevScript{.status = 400, .rawBody = QByteArray("<html>Bad Request</html>"), .contentType = "text/html"});
        if (failure == "200 empty") server->script("POST", tokenPath(), DevScript{.status = 200, .rawBody = QByteArray("{}")});
        if (failure == "slow") {
            server->script("POST", tokenPath(), DevScript{.delay = 5s});
            settings.refreshTimeouts.receive = 300ms;
            // Built again after the change so that the service works with the shortened wait; the
            // unreachable row does the same for its address.
            msal = std::make_unique<MsalService>(store, settings);
        }
        if (failure == "drop") server->script("POST", tokenPath(), DevScript{.drop = true, .times = -1});
        if (failure == "unreachable") {
            settings.identityBase = QStringLiteral("https://localhost:%1").arg(closedPort());
            msal = std::make_unique<MsalService>(store, settings);
        }

        QVERIFY(!runTask(msal->renovarSilenciosamente()));
        QCOMPARE(store.values.contains(kKey), kept);
        // contains() alone would also pass if the entry had been overwritten or emptied.
        if (kept) QCOMPARE(store.values.value(kKey), before);
    }

    void concurrentRenewalsShareOne() {
        const QString email = server->seed().users.at(1).email;
        server->seed().identity.refreshTokens.insert(QStringLiteral("rt-old"), email);
        store.values.insert(kKey, QStringLiteral("rt-old"));
        // Holds the answer back for 200 ms so that the second call arrives while the first renewal
        // is still under way.
        server->script("POST", tokenPath(), DevScript{.delay = 200ms, .times = 1});

        // A QCoro task starts running when it is called, not when it is awaited, so both renewals
        // are in progress before runTask() waits for either.
        QCoro::Task<std::optional<MsTokens>> first = msal->renovarSilenciosamente();
        QCoro::Task<std::optional<MsTokens>> second = msal->renovarSilenciosamente();
        const std::optional<MsTokens> a = runTask(std::move(first));
        const std::optional<MsTokens> b = runTask(std::move(second));

        // Two requests would both send "rt-old"; the first would rotate it and the second would be
        // refused, which could cost the user a good session.
        QCOMPARE(server->requestsTo(tokenPath()).size(), 1);
        QVERIFY(a && b);
        QVERIFY(*a == *b);
        QCOMPARE(store.values.value(kKey), *a->refreshToken);
        QCOMPARE(server->seed().msAccessTokens.value(a->accessToken), email);

        // Once it is over, the next caller renews anew.
        QVERIFY(runTask(msal->renovarSilenciosamente()));
        // A second request shows that the finished result is not kept and handed out again.
        QCOMPARE(server->requestsTo(tokenPath()).size(), 2);
    }

    void refusedRenewalDeletesOnlyTheTokenItSent() {
        store.values.insert(kKey, QStringLiteral("rt-dead"));  // unknown to the identity platform
        server->script("POST", tokenPath(), DevScript{.delay = 200ms, .times = 1});
        QCoro::Task<std::optional<MsTokens>> renewal = msal->renovarSilenciosamente();
        QTRY_COMPARE(server->requestsTo(tokenPath()).size(), 1);
        store.values.insert(kKey, QStringLiteral("rt-written-meanwhile"));

        QVERIFY(!runTask(std::move(renewal)));
        // The refusal concerns "rt-dead" alone. Deleting whatever is stored when the answer
        // arrives would throw away a token that was never refused.
        QCOMPARE(store.values.value(kKey), QStringLiteral("rt-written-meanwhile"));
    }

    // A renewal belongs to the sign-in it started in.
    void renewalOfAnEndedSessionYieldsAndStoresNothing_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("logout") << "logout";
        QTest::newRow("another sign-in") << "sign-in";
    }
    void renewalOfAnEndedSessionYieldsAndStoresNothing() {
        QFETCH(QString, ending);
        // The old session uses the first account and the new sign-in the second, so the e-mail
        // recorded for an access token tells which session it came from.
        server->seed().identity.refreshTokens.insert(QStringLiteral("rt-a"), server->seed().users.at(0).email);
        store.values.insert(kKey, QStringLiteral("rt-a"));
        // Only one answer is delayed, the old renewal's, which leaves time to end the session
        // while it is pending.
        server->script("POST", tokenPath(), DevScript{.delay = 200ms, .times = 1});
        QCoro::Task<std::optional<MsTokens>> renewal = msal->renovarSilenciosamente();
        QTRY_COMPARE(server->requestsTo(tokenPath()).size(), 1);

        if (ending == "logout") {
            runTask(msal->logout());
        } else {
            server->seed().identity.refreshTokens.insert(QStringLiteral("rt-b"), server->seed().users.at(1).email);
            msal->setInteractiveFlow([](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
                co_return MsTokens{QStringLiteral("at-b"), QStringLiteral("id-b"), QStringLiteral("rt-b")};
            });
            QVERIFY(runTask(msal->acquireTokens(nullptr)));
        }
        // A caller of the new session does not join the old renewal.
        QCoro::Task<std::optional<MsTokens>> fresh = msal->renovarSilenciosamente();

        QVERIFY(!runTask(std::move(renewal)));
        if (ending == "logout") {
            QVERIFY(!store.values.contains(kKey));
            QVERIFY(!runTask(std::move(fresh)));
        } else {
            // The new session sends "rt-b" and gets tokens for the second account. The check on
            // the store also fails if the late reply to the old renewal overwrote the entry.
            const std::optional<MsTokens> own = runTask(std::move(fresh));
            QVERIFY(own);
            QCOMPARE(server->seed().msAccessTokens.value(own->accessToken), server->seed().users.at(1).email);
            QCOMPARE(store.values.value(kKey), *own->refreshToken);
        }
    }

    void renewalWithoutStoredTokenSendsNothing_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("absent") << false;
        QTest::newRow("empty") << true;
    }
    void renewalWithoutStoredTokenSendsNothing() {
        QFETCH(bool, stored);
        // An entry that exists but holds an empty string is treated like no entry, so no request
        // goes out with a blank token.
        if (stored) store.values.insert(kKey, QString());
        QVERIFY(!runTask(msal->renovarSilenciosamente()));
        QVERIFY(server->requests().isEmpty());
    }

    void interactiveFlowResultIsStored() {
        std::optional<MsTokens> next = MsTokens{QStringLiteral("at-1"), QStringLiteral("id-1"), QStringLiteral("rt-1")};
        // A marker that is neither null nor a real widget and is never dereferenced. It tells a
        // flow that was not called, or was called with nullptr, from one that received &context.
        QWidget* seenContext = reinterpret_cast<QWidget*>(1);
        QWidget context;
        // Captures by reference on purpose: later steps change `next`, and the same installed flow
        // then returns the new value. Both captured variables outlive each run, since runTask()
        // waits for it to finish.
        msal->setInteractiveFlow([&](QWidget* c) -> QCoro::Task<std::optional<MsTokens>> {
            seenContext = c;
            // A copy: GCC 12 moves from a by-reference capture named in co_return.
            co_return std::optional<MsTokens>(next);
        });

        const auto first = runTask(msal->acquireTokens(&context));
        QVERIFY(first);
        QVERIFY(first == next);
        QCOMPARE(seenContext, &context);
        QCOMPARE(store.values.value(kKey), QStringLiteral("rt-1"));

        // No refresh token in the reply, or an empty one: the stored one stays.
        next = MsTokens{QStringLiteral("at-2"), std::nullopt, std::nullopt};
        // acquireToken() goes through the same flow but hands back only the access token.
        QCOMPARE(runTask(msal->acquireToken(&context)).value_or(QString()), QStringLiteral("at-2"));
        // This optional does hold a value, an empty string, so checking only whether it is set
        // would overwrite "rt-1" with nothing.
        next = MsTokens{QStringLiteral("at-3"), std::nullopt, QString()};
        QVERIFY(runTask(msal->acquireTokens(&context)));
        QCOMPARE(store.values.value(kKey), QStringLiteral("rt-1"));

        // Cancelled.
        next.reset();
        // A cancelled sign-in yields nothing and must not touch the stored token, so an earlier
        // session survives it.
        QVERIFY(!runTask(msal->acquireTokens(&context)));
        QVERIFY(!runTask(msal->acquireToken(&context)));
        QCOMPARE(store.values.value(kKey), QStringLiteral("rt-1"));

        runTask(msal->logout());
        QVERIFY(!store.values.contains(kKey));
    }
};

// The tests create a QWidget, which needs an application object, and this macro sets one up. The
// moc file follows the complete class because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestMsal)
#include "tst_msal.moc"
