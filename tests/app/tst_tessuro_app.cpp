#include "app/config.h"
#include "app/services.h"
#include "app/tessuro_app.h"
#include "dev_server.h"
#include "support/fakes.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QtTest>

class TestTessuroApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheServerItTalksTo() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        server.seed().latestVersion = QStringLiteral("2.3.4");
        Config::set({{QStringLiteral("API_BASE_URL"), server.baseUrl().toString()}});

        FakePlatform fakes;
        Services services(fakes.services());
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tessuro"));
        auto* root = new TessuroApp(services);
        window.setCentralWidget(root);
        window.resize(1280, 800);
        window.show();

        QTRY_COMPARE(root->statusLabel()->text(), QStringLiteral("Servidor conectado — versão mais recente 2.3.4"));
        QCOMPARE(server.requestsTo(QStringLiteral("/api/version")).size(), 1);

        const QString dir = qEnvironmentVariable("TESSURO_TEST_ARTIFACTS", QDir::tempPath());
        QDir().mkpath(dir);
        QVERIFY(window.grab().save(dir + QStringLiteral("/tessuro_app.png")));
    }

    void reportsAnUnreachableServer() {
        Config::set({{QStringLiteral("API_BASE_URL"), QStringLiteral("http://127.0.0.1:1")}});
        FakePlatform fakes;
        Services services(fakes.services());
        TessuroApp root(services);
        QTRY_COMPARE(root.statusLabel()->text(),
                     QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão."));
    }

    void closingBeforeTheAnswerIsSafe() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        DevScript slow;
        slow.delay = std::chrono::milliseconds(200);
        server.script("GET", QStringLiteral("/api/version"), slow);
        Config::set({{QStringLiteral("API_BASE_URL"), server.baseUrl().toString()}});
        FakePlatform fakes;
        Services services(fakes.services());
        delete new TessuroApp(services);
        QTest::qWait(400);  // the late answer must not touch the deleted view
    }
};

QTEST_MAIN(TestTessuroApp)
#include "tst_tessuro_app.moc"
