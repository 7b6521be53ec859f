#include "core/auth/oauth2_webview.h"
#include "core/auth/web_auth_checks.h"
#include "plugins/web_auth/web_auth_dialog.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "widgets/paint_test_helpers.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace std::chrono_literals;
using namespace painttest;

namespace {

constexpr int kWait = 30000;  // the browser's first start is slow

// Runs `script` in the page and waits for its result.
QVariant evaluate(QWebEnginePage* page, const QString& script) {
    // The page answers from another process through a callback, so these locals are filled in
    // while qWaitFor runs the event loop.
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // A timeout gives an invalid QVariant, which waitForText sees as an empty text and so as no
    // match.
    if (!QTest::qWaitFor([&] { return done; }, kWait)) return {};
    return result;
}

// Asks the page again and again until the text is there. The script allows for a page that has no
// body yet, as happens early in a load, and yields an empty string for it.
bool waitForText(QWebEnginePage* page, const QString& text) {
    return QTest::qWaitFor(
        [&] {
            return evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        },
        kWait);
}

// Signed by another key, yet naming the test CA as its issuer.
const QByteArray kForgedLeaf = R"(-----BEGIN CERTIFICATE-----
MIIC1jCCAb6gAwIBAgIUKi4e3C0ClIkB/iOYCqm7pOknRjUwDQYJKoZIhvcNAQEL
BQAwGjEYMBYGA1UEAwwPVGVzc3VybyBUZXN0IENBMCAXDTI2MTIxNTA3NDkwM1oY
DzIxMjYxMTIxMDc0OTAzWjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwggEiMA0GCSqG
SIb3DQEBAQUAA4IBDwAwggEKAoIBAQCpC1F1qgbO41+ED3fkVSIWDUJCf9AoA1Oi
g7/sznPKtCp4+f3aSgpwUPwRP3lOlez3DRe0fcZf4nye4CJU7uZ7rTUkNAWbn69K
R4uPfUu9U1/MCDX4s9vmzJEoFcsqfSjhpBQVKcO9vYiqr4pEt8k4qsiurFfID6od
lNiWg1yAlcPU1OIeUnLRy1N3mgHLBHGxSSeuGSMshAT9FjWJLPfhYCpzCrZsXypa
8LTVZyW1+BrLPReE34DOY/3egKhE4WsXKv7k0FkuX8O3zQDzhUrzCCAnTd2m5AS0
RDNYb5LfZH8+r5B0GUhdIwJRdXEPl9n6UasnnFURUwF26fKTvcWhAgMBAAGjGDAW
MBQGA1UdEQQNMAuCCWxvY2FsaG9zdDANBgkqhkiG9w0BAQsFAAOCAQEAX59FDzJ7
4tVU0RGpbxnSdW8a0cq112yKZYDlSXBCzBH5q+p6TkwvnqAFU7WpQh91yBvJ8T9O
BKdV6DL7KvEVn8p0DPAO3h6XgO3gRipFbBAkU86ZF9EDsKAte/fykPzf2r/Ph0Xo
EY+2rjZdPbBDgXT2iPJv43xmUiQGx8ndYTiXBDqv8p1xf0jjpNi2SO6nOL3gnACU
aEdJL3O+59Ug4UKYhERSyy/VrWONL0AkIHTtGP5UkhyhGsFfuLFbnB5H9uRxKqE2
m50pldq77Stt3zOV2UIcin1qRKZLSYe121Xf2eJkzBlAFD1IzSRuvZKEc9YDnoqq
52teN5Wj5qySQA==
-----END CERTIFICATE-----
)";

}  // namespace

class TestWebAuthDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Owns the two buttons below, whose raw pointers are valid until cleanup() resets it.
    std::unique_ptr<QWidget> window;
    QPushButton* beside = nullptr;  // in the window, beside where the card goes
    QPushButton* under = nullptr;   // in the window, under the card
    // Filled anew for each test, since it holds the addresses of that test's server.
    MsSignInSettings settings;

    QString redirectUri() const { return server->tlsBaseUrl().toString() + QStringLiteral("/auth/callback"); }

    // The fixed challenge has no matching verifier. That is enough for tests that never exchange a
    // code; the full sign-in replaces the address with one of its own.
    WebAuthRequest request(const QString& state) const {
        return WebAuthRequest{OAuth2WebviewWindows::authorizeUrl(settings, QStringLiteral("challenge"), state),
                              redirectUri(), state, settings.signInHosts, settings.extraCaCertificates};
    }

    // Has to be false after a successful sign-in, where the redirect is caught before it loads,
    // and true after a wrong state, where the page is let through.
    bool reachedRedirectHost() const { return !server->requestsTo(QStringLiteral("/auth/callback")).isEmpty(); }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // Both listeners are needed: the sign-in runs over TLS, and the plain address serves as
        // the foreign destination in navigationToAnotherHostCancels.
        QVERIFY(server->listen() != 0);
        QVERIFY(server->listenTls() != 0);
        settings = MsSignInSettings{};
        settings.identityBase = server->tlsBaseUrl().toString();
        settings.tenant = QStringLiteral("dev-tenant");
        settings.clientId = QStringLiteral("tessuro-dev-client");
        settings.redirectUri = redirectUri();
        settings.graphScopeResource = QStringLiteral("https://graph.microsoft.com");
        settings.signInHosts = {QStringLiteral("localhost")};
        settings.extraCaCertificates = DevServer::testCaCertificates();
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        beside = new QPushButton(QStringLiteral("Ao lado"), window.get());
        beside->setGeometry(20, 20, 200, 48);
        under = new QPushButton(QStringLiteral("Sob o cartão"), window.get());
        // The card is 480 by 640 and centred in 1100 by 800, so it spans about 310 to 790 across
        // and 80 to 720 down. This button, at 450 to 650 and 380 to 428, lies wholly under it,
        // while the other ends at 220 and stays clear.
        under->setGeometry(450, 380, 200, 48);
        auto* note = new QLabel(QStringLiteral("Conteúdo da janela por trás do cartão"), window.get());
        note->setGeometry(20, 90, 400, 24);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void initTestCase() { useTheme(Brightness::Light); }

    void cleanup() {
        // Also runs after a failed test, so a failure in the dark row does not leak its theme into
        // the next one.
        useTheme(Brightness::Light);
        // The window goes first, so a dialog still inside it is gone before its server is.
        window.reset();
        server.reset();
    }

    // The stand-in's account picker in the real browser over TLS, a click on
    // an account, the redirect caught before it loads, the code exchanged.
    void signInThroughTheStandInPage() {
        // Used twice: to choose the account in the page and, at the end, to check whose token came
        // back.
        const QString email = server->seed().users.at(1).email;
        // The address carries only the challenge derived from this verifier. The verifier itself
        // is kept for exchangeCode, which has to present the matching one.
        const QString verifier = OAuth2WebviewWindows::generateVerifier();
        const QString state = OAuth2WebviewWindows::generateState();
        WebAuthRequest asked = request(state);
        asked.authorizeUrl =
            OAuth2WebviewWindows::authorizeUrl(settings, OAuth2WebviewWindows::challenge(verifier), state);
        std::optional<QString> code;
        bool finished = false;
        QObject receiver;
        // Waiting for the task here would block the test, which still has to click in the dialog.
        // The callback stores the result instead, and finished tells a cancelled sign-in apart
        // from one that is still open.
        QCoro::connect(WebAuthDialog::ask(window.get(), asked), &receiver, [&](std::optional<QString> result) {
            code = std::move(result);
            finished = true;
        });

        WebAuthDialog* dialog = nullptr;
        // ask() creates the dialog itself, so the test has to look for it among the window's
        // children. The assignment is repeated on each try.
        QTRY_VERIFY((dialog = window->findChild<WebAuthDialog*>()) != nullptr);
        // Painted into the window it covers, not a window of its own.
        QVERIFY(!dialog->isWindow());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->geometry(), window->rect());
        QCOMPARE(dialog->card()->size(), QSize(480, 640));
        QCOMPARE(dialog->card()->geometry().center(), window->rect().center());
        // The page does not exist until the browser has started, hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->page() != nullptr, kWait);
        QVERIFY(waitForText(dialog->page(), QStringLiteral("Escolha uma conta")));
        QTRY_VERIFY(dialog->isReady());
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

        // The page's square corners stay inside the card's rounded ones.
        QPainterPath rounded;
        // With a radius of 20 and a page as wide as the card, only the height of the strips above
        // and below can keep the corners inside. The outermost pixel is centred at 0.5 across,
        // where the arc begins at about 15.6 down, so the page has to start some 16 pixels below
        // the card's top.
        rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(dialog->card()->size())), 20, 20);
        const QRect browser = dialog->view()->geometry();
        QCOMPARE(browser.width(), 480);
        // The middle of each corner pixel of the page.
        const QRectF pixels = QRectF(browser).adjusted(0.5, 0.5, -0.5, -0.5);
        for (const QPointF corner : {pixels.topLeft(), pixels.topRight(), pixels.bottomLeft(), pixels.bottomRight()})
            QVERIFY2(rounded.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));

        QTest::qWait(300);  // let the page paint before the picture
        const QImage shot = window->grab().toImage();
        QVERIFY(shot.save(artifactDir() + QStringLiteral("/web_auth_dialog.png")));
        // The pixel at 5,5 is clear of the card and of the widgets, so it shows the plain window
        // colour under the barrier.
        const QColor barrier = over(window->palette().color(QPalette::Window), WebAuthDialog::barrierColor());
        COMPARE_COLOR(shot.pixelColor(5, 5), barrier);
        // Rounded: at every corner of the card the dimmed window shows.
        const QRect card = dialog->card()->geometry();
        // The centre of the pixel at 1,1 is about 26 from the centre of the corner's arc, well
        // beyond the radius of 20, so a square corner would show up here as white.
        for (const QPoint corner : {QPoint(1, 1), QPoint(card.width() - 2, 1), QPoint(1, card.height() - 2),
                                    QPoint(card.width() - 2, card.height() - 2)})
            COMPARE_COLOR(shot.pixelColor(card.topLeft() + corner), barrier);
        // Ten pixels from the top and bottom edges lie in the strips outside the page, so this is
        // the card's own white in either case.
        COMPARE_COLOR(shot.pixelColor(card.center().x(), card.top() + 10), QColor(Qt::white));
        COMPARE_COLOR(shot.pixelColor(card.center().x(), card.bottom() - 10), QColor(Qt::white));

        evaluate(dialog->page(),
                 QStringLiteral("document.querySelector('a.conta[data-email=\"%1\"]').click()").arg(email));
        QTRY_VERIFY_WITH_TIMEOUT(finished, kWait);
        QVERIFY(code);
        const std::optional<MsTokens> tokens =
            runTask(OAuth2WebviewWindows::exchangeCode(*code, verifier, redirectUri(), settings));
        QVERIFY(tokens);
        // The server's record links the token to the account that was clicked, not just to any
        // account.
        QCOMPARE(server->seed().msAccessTokens.value(tokens->accessToken), email);
        QVERIFY(tokens->refreshToken);
        QVERIFY(!reachedRedirectHost());
        // The dialog may be deleted a little after the result is delivered, so its absence is
        // waited for.
        QTRY_VERIFY(window->findChild<WebAuthDialog*>() == nullptr);
    }

    // A wrong state leaves the dialog open on the redirect page (a host in
    // capitals still counts as allowed); a click beside the card cancels.
    void wrongStateStaysOpenAndAClickBesideCancels() {
        WebAuthDialog dialog(request(QStringLiteral("st-1")), window.get());
        QSignalSpy closed(&dialog, &WebAuthDialog::closedWith);
        dialog.open();
        QVERIFY(!dialog.isReady());  // the busy indicator until the page starts loading
        QTRY_VERIFY_WITH_TIMEOUT(dialog.page() != nullptr, kWait);
        QVERIFY(waitForText(dialog.page(), QStringLiteral("Escolha uma conta")));
        QVERIFY(dialog.isReady());

        // The request was made with st-1, so this code belongs to another sign-in and must not be
        // taken as the answer.
        QUrl wrong(redirectUri() + QStringLiteral("?code=abc&state=st-2"));
        wrong.setHost(QStringLiteral("LOCALHOST"));
        dialog.page()->load(wrong);
        QTRY_VERIFY_WITH_TIMEOUT(reachedRedirectHost(), kWait);
        // Time for a late close to show itself before the count is checked.
        QTest::qWait(200);
        QCOMPARE(closed.count(), 0);
        QVERIFY(dialog.isVisible());

        // Clicks land on the dialog, never on the window's own buttons: on
        // the card nothing happens, beside it the sign-in is cancelled.
        QSignalSpy besideClicks(beside, &QPushButton::clicked);
        QSignalSpy underClicks(under, &QPushButton::clicked);
        // Sent to the native window and not to the button, so Qt chooses the receiver by position,
        // as for a real click. Clicking the button widget directly would bypass the dialog that
        // covers it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, under->geometry().center());
        QCOMPARE(closed.count(), 0);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, beside->geometry().center());
        QCOMPARE(closed.count(), 1);
        // The signal carries an optional code; an empty one means cancelled.
        QVERIFY(!closed.first().first().value<std::optional<QString>>().has_value());
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(besideClicks.count(), 0);
        QCOMPARE(underClicks.count(), 0);
    }

    void keyboardStaysInside_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Tab never reaches the window behind, Escape from inside the page
    // cancels, and the focus goes back where it was.
    void keyboardStaysInside() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Gives the focus a known place to return to once the dialog closes.
        beside->setFocus(Qt::TabFocusReason);
        QSignalSpy besideClicks(beside, &QPushButton::clicked);
        // The parent passed in is a button deep in the window. The dialog has to find the
        // top-level window from it, or it would cover only the button.
        WebAuthDialog dialog(request(QStringLiteral("st-1")), under);
        QSignalSpy closed(&dialog, &WebAuthDialog::closedWith);
        dialog.open();
        QCOMPARE(dialog.parentWidget(), window.get());
        QVERIFY(dialog.hasFocus());
        // What the window gains later goes under it.
        auto* late = new QPushButton(QStringLiteral("Mais tarde"), window.get());
        late->setGeometry(20, 130, 200, 48);
        late->show();
        // childAt returns the topmost child at that point, so a button added later must already
        // have been put beneath the dialog.
        QTRY_COMPARE(window->childAt(late->geometry().center()), &dialog);

        // The dialog itself counts as inside, as it holds the focus before the page exists. No
        // focus at all counts as outside.
        auto inside = [&] {
            QWidget* focused = QApplication::focusWidget();
            return focused == &dialog || dialog.isAncestorOf(focused);
        };
        // Alternates forward and backward while the browser is still starting, when there is no
        // page yet to hold the focus.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QVERIFY(inside());
        }
        // Either key could press a focused button. Had the focus slipped out to the one behind,
        // besideClicks would no longer be zero at the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(dialog.page() != nullptr, kWait);
        QVERIFY(waitForText(dialog.page(), QStringLiteral("Escolha uma conta")));
        // Once the page shows, the keyboard is in it.
        QTRY_VERIFY(dialog.view()->isAncestorOf(QApplication::focusWidget()));
        // Three steps forward, then three back. The page handles keys in its own process, so the
        // focus may move only later, and the short wait catches that.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i < 3 ? Qt::Key_Tab : Qt::Key_Backtab);
            QTest::qWait(50);
            QVERIFY(inside());
        }
        QTest::qWait(300);  // let the page paint before the picture
        shoot(window.get(), QStringLiteral("web_auth_dialog_%1").arg(themeName(brightness)));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
        QVERIFY(!closed.first().first().value<std::optional<QString>>().has_value());
        QTRY_VERIFY(!dialog.isVisible());
        // Back to the button that had the focus before, not to the one passed as parent.
        QTRY_VERIFY(beside->hasFocus());
        QCOMPARE(besideClicks.count(), 0);
    }

    // Leaving the sign-in hosts closes the dialog with nothing, and the
    // other host is never reached.
    void navigationToAnotherHostCancels() {
        WebAuthDialog dialog(request(QStringLiteral("st-1")), window.get());
        QSignalSpy closed(&dialog, &WebAuthDialog::closedWith);
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.page() != nullptr, kWait);
        QVERIFY(waitForText(dialog.page(), QStringLiteral("Escolha uma conta")));

        const QString elsewhere = server->baseUrl().toString() + QStringLiteral("/elsewhere");
        evaluate(dialog.page(), QStringLiteral("window.location.href = '%1'; true").arg(elsewhere));
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kWait);
        QVERIFY(!closed.first().first().value<std::optional<QString>>().has_value());
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(server->requestsTo(QStringLiteral("/elsewhere")).isEmpty());
    }

    void certificateTrust_data() {
        QTest::addColumn<QList<QSslCertificate>>("chain");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        const auto leaf = QSslCertificate::fromPath(QStringLiteral(TESSURO_DEVSERVER_CERTS "/server.pem"));
        const auto ca = DevServer::testCaCertificates();
        // The first two rows differ only in whether the server sends its root along; the trusted
        // list has to complete the chain in either case.
        QTest::newRow("stand-in") << leaf << "localhost" << true;
        QTest::newRow("stand-in with its root") << (leaf + ca) << "localhost" << true;
        // The chain is genuine, but issued for localhost, so the name has to be compared as well
        // as the signatures.
        QTest::newRow("stand-in, other host") << leaf << "example.com" << false;
        // Being in the trusted list does not make the root a certificate for the host.
        QTest::newRow("our root alone") << ca << "localhost" << false;
        // Fails any check that compares issuer names without verifying the signature.
        QTest::newRow("forged issuer") << QSslCertificate::fromData(kForgedLeaf) << "localhost" << false;
    }
    void certificateTrust() {
        QFETCH(QList<QSslCertificate>, chain);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        // A file that cannot be read gives an empty list, and the rows that expect a refusal would
        // then pass without testing anything.
        QVERIFY(!chain.isEmpty());
        QCOMPARE(webauth::isTrustedChain(chain, host, DevServer::testCaCertificates()), trusted);
        // Holds for the trusted rows too: they are accepted only because of the extra authority
        // passed above.
        QVERIFY(!webauth::isTrustedChain(chain, host, {}));  // production: nothing overridden
    }
};

QTEST_MAIN(TestWebAuthDialog)
#include "tst_web_auth_dialog.moc"
