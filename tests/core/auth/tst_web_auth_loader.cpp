// The sign-in browser reached as the program reaches it: through its plugin,
// loaded into a process that does not link the browser engine.
#include "core/auth/oauth2_webview.h"
#include "core/auth/web_auth_loader.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/plugin_test_helpers.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWait = 30000;  // the browser's first start is slow

bool browserEngineMapped() { return libraryMapped("libQt6WebEngineCore"); }

}  // namespace

class TestWebAuthLoader : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<QWidget> window;
    MsSignInSettings settings;

    QWidget* dialog() const { return window->findChild<QWidget*>(QStringLiteral("webAuthDialog")); }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        settings = MsSignInSettings{};
        settings.identityBase = server->tlsBaseUrl().toString();
        settings.tenant = QStringLiteral("dev-tenant");
        settings.clientId = QStringLiteral("tessuro-dev-client");
        settings.redirectUri = server->tlsBaseUrl().toString() + QStringLiteral("/auth/callback");
        settings.graphScopeResource = QStringLiteral("https://graph.microsoft.com");
        settings.signInHosts = {QStringLiteral("localhost")};
        settings.extraCaCertificates = DevServer::testCaCertificates();
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        window.reset();
        server.reset();
    }

    // Before any load (a loaded plugin stays loaded): a folder without the
    // plugin, or with something else under its name, is a failure the user
    // can read, not a cancel; nothing is opened and nothing is asked.
    void withoutThePlugin_data() { addUnusablePluginRows(); }
    void withoutThePlugin() {
        QFETCH(QByteArray, content);
        const UnusablePluginFolder folder(QStringLiteral("tessuro_web_auth.so"), content);
        QVERIFY(folder.ready());
        QCOMPARE(WebAuthPromptLoader::pluginFolder(), QDir::cleanPath(folder.path()));
        try {
            runTask(OAuth2WebviewWindows::getTokens(window.get(), settings));
            QFAIL("signed in without the sign-in browser");
        } catch (const WebAuthUnavailableError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Não foi possível abrir a janela de entrada da Microsoft. Reinstale o Tessuro."));
        }
        QVERIFY(dialog() == nullptr);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(!browserEngineMapped());
    }

    // The whole interactive flow through the plugin: the engine is mapped
    // only now, the stand-in's account picker is used by keyboard, and the
    // code is exchanged for tokens.
    void signInThroughThePlugin() {
        QVERIFY(!browserEngineMapped());
        std::optional<MsTokens> tokens;
        bool finished = false;
        QObject receiver;
        QCoro::connect(OAuth2WebviewWindows::getTokens(window.get(), settings), &receiver,
                       [&](std::optional<MsTokens> result) {
                           tokens = std::move(result);
                           finished = true;
                       });
        QVERIFY(browserEngineMapped());
        QPointer<QWidget> shown = dialog();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->geometry(), window->rect());

        // Once the picker has arrived and the page holds the keyboard, Tab
        // reaches the first account and Enter picks it; repeated until the
        // page has taken the keys.
        const QString authorize = QStringLiteral("/dev-tenant/oauth2/v2.0/authorize");
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsTo(authorize).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && shown->isAncestorOf(QApplication::focusWidget()) &&
                                     QApplication::focusWidget() != shown,
                                 kWait);
        QTest::qWait(300);  // let the page paint before the picture
        QVERIFY(window->grab().save(painttest::artifactDir() + QStringLiteral("/web_auth_through_plugin.png")));
        for (int attempt = 0; attempt < 40 && !finished; ++attempt) {
            QTest::qWait(250);
            if (finished || !QApplication::focusWidget()) break;
            if (server->requestsTo(authorize).size() > 1) break;  // an account was picked
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished, kWait);
        QVERIFY(tokens);
        const QString email = server->seed().msAccessTokens.value(tokens->accessToken);
        QVERIFY(!email.isEmpty());
        QVERIFY(server->seed().findUser(email));
        QVERIFY(server->requestsTo(QStringLiteral("/auth/callback")).isEmpty());
        QTRY_VERIFY(shown.isNull());
    }

    // The window the browser was opened over goes away: the sign-in ends
    // with nothing and the browser goes with it.
    void windowClosedWhileOpen() {
        bool finished = false;
        std::optional<MsTokens> tokens;
        QObject receiver;
        QCoro::connect(OAuth2WebviewWindows::getTokens(window.get(), settings), &receiver,
                       [&](std::optional<MsTokens> result) {
                           tokens = std::move(result);
                           finished = true;
                       });
        QPointer<QWidget> shown = dialog();
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsTo(QStringLiteral("/dev-tenant/oauth2/v2.0/authorize")).isEmpty(),
                                 kWait);
        window.reset();
        QTRY_VERIFY(finished);
        QVERIFY(!tokens);
        QVERIFY(shown.isNull());
    }
};

int main(int argc, char** argv) {
    // As the program's own start does, before the application exists.
    WebAuthPromptLoader::prepareApplication();
    QApplication app(argc, argv);
    TestWebAuthLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_auth_loader.moc"
