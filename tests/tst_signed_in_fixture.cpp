// The shared signed-in setup: a sign-in goes the real road to this stand-in
// alone, and taking the setup down leaves nothing listening or configured.
#include "core/auth/auth_controller.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QTcpSocket>
#include <QtTest>

class TestSignedInFixture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInGoesTheRealRoad() {
        SignedInFixture env;
        QVERIFY(env.ready());
        QVERIFY(env.signIn());
        QCOMPARE(env.auth().state().user->email, SignedInFixture::kAdmin);
        QCOMPARE(env.dialogsOpened(), 1);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/login")).size(), 1);
        const QString stored = env.fakes().secureStore->values.value(QString::fromLatin1(ApiClient::kTokenKey));
        QCOMPARE(env.server().seed().sessions.value(stored), SignedInFixture::kAdmin);
        // The assistants' sessions start against this stand-in, over TLS.
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/selka/api/auth/login")).isEmpty());
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/quendra/api/auth/login")).isEmpty());
    }

    void closedDialogSignsNobodyIn() {
        SignedInFixture env;
        QVERIFY(env.ready());
        env.answerDialogAs({});
        QVERIFY(!runTask(env.auth().signIn(nullptr)));
        QCOMPARE(env.auth().state().error, std::optional<QString>(AuthController::kCancelado));
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/auth/login")).isEmpty());
    }

    void silentStartTakesUpTheStoredSession() {
        SignedInFixture env({{QStringLiteral("NOTICES_WHITELIST"), SignedInFixture::kAdmin}});
        QVERIFY(env.ready());
        QCOMPARE(Config::value(QStringLiteral("NOTICES_WHITELIST")), std::optional(SignedInFixture::kAdmin));
        QVERIFY(env.signInSilently());
        QCOMPARE(env.dialogsOpened(), 0);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/validate-token")).size(), 1);
    }

    void nothingOutlivesIt() {
        quint16 port = 0;
        {
            SignedInFixture env;
            QVERIFY(env.ready());
            QVERIFY(env.signIn());
            port = env.server().baseUrl().port();
        }
        QVERIFY(!Config::value(QStringLiteral("API_BASE_URL")));
        // The sign-in's sessions, machine report and inventory script ended
        // with the container, rather than waiting on what it freed.
        const QHash<QString, int> running = runningDetachedTasks();
        QVERIFY2(running.isEmpty(), qPrintable(QStringList(running.keys()).join(u", ")));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!probe.waitForConnected(1000));
    }
};

QTEST_MAIN(TestSignedInFixture)
#include "tst_signed_in_fixture.moc"
