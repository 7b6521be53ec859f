// The stand-in pages: the text they show from outside stays as written, and
// their buttons answer the keyboard.
#include "core/config/config.h"
#include "app/router.h"
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/auth/msal_service.h"
#include "design_system/keyboard_and_text_checks.h"
#include "dev_server.h"
#include "features/placeholder/placeholder_page.h"
#include "features/placeholder/signed_in_page.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Registering the enum with the meta-type system lets the data table below store a Brightness in a
// column and QFETCH read it back.
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

// Each test function and each data row gets its own server, fakes and services. They are built in
// that order, since the configuration needs the server's address and the services are made from
// the fakes.
class TestPlaceholderPage : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<FakePlatform> fakes;
    std::unique_ptr<Services> services;

    // A failed QVERIFY in here leaves this helper only, so the calling test is marked as failed
    // but goes on.
    template <typename Page>
    static void showPage(Page& page) {
        page.resize(700, 400);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

private Q_SLOTS:
    void init() {
        useTheme(Brightness::Light);
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        // The address is known only once the server listens, and it is put in the configuration
        // before the services are built.
        Config::set({{QStringLiteral("API_BASE_URL"), server->baseUrl().toString()}});
        fakes = std::make_unique<FakePlatform>();
        services = std::make_unique<Services>(fakes->services());
    }
    // Takes things down in the reverse of the order in init(), so the services go while the fakes
    // and the server they work with still exist.
    void cleanup() {
        services.reset();
        fakes.reset();
        server.reset();
    }

    // A path typed by the user, an assistant's name from the back end.
    void locationShowsAsWritten() {
        PlaceholderPage page(QStringLiteral("<i>Assistente</i>"), QStringLiteral("/agent/<img src=x>"));
        showPage(page);
        const QList<QLabel*> labels = page.findChildren<QLabel*>();
        // Fixes the number of labels first, as the loop below would pass on an empty list.
        QCOMPARE(labels.size(), 2);
        for (QLabel* label : labels) QVERIFY2(uichecks::showsLiterally(label), qPrintable(label->text()));
    }

    void notFoundAnswersTheKeyboard_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void notFoundAnswersTheKeyboard() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        // Must outlive the page, whose callback captures it by reference, so it is declared first
        // and destroyed last.
        Router router(services->authController());
        router.go(QStringLiteral("/nada"));
        NotFoundPage page(QStringLiteral("/nada/<b>x</b>"), [&router] { router.go(QStringLiteral("/")); });
        showPage(page);
        for (QLabel* label : page.findChildren<QLabel*>()) QVERIFY(uichecks::showsLiterally(label));

        QVERIFY(uichecks::tabTo(&page, page.backButton()));
        const QImage shot = shoot(&page, QStringLiteral("placeholder-not-found-focus-%1").arg(themeName(brightness)));
        // Turns the button's place into page coordinates, because the picture is of the page and
        // not of the button's parent.
        const QRect place(page.backButton()->mapTo(&page, QPoint()), page.backButton()->size());
        QVERIFY(uichecks::ringShows(shot, place, theme().colors.primary));
        QTest::keyClick(page.backButton(), Qt::Key_Return);
        // Polls while events run, and asks only that the unknown path was left, not where the
        // router went.
        QTRY_VERIFY(router.location() != QStringLiteral("/nada"));
        useTheme(Brightness::Light);
    }

    // The back end's refusal, markup and all, under the button that Enter pressed.
    void signInErrorShowsAsWritten() {
        const QString email = server->seed().users.at(0).email;
        // Ties the token to a seeded user. The sign-in flow below hands out the same token, so the
        // two strings must stay equal.
        server->seed().msAccessTokens.insert(QStringLiteral("ms-at-1"), email);
        const QString detail = QStringLiteral("<b>Manutenção</b><img src=x>");
        server->script("POST", QStringLiteral("/api/auth/login"), DevScript{.status = 503, .detail = detail});
        // Replaces the interactive sign-in with a coroutine that finishes at once with a fixed
        // token, so no window has to be answered. The 503 scripted above is then what the login
        // request receives.
        services->msalService().setInteractiveFlow([](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
            co_return MsTokens{QStringLiteral("ms-at-1"), std::nullopt, std::nullopt};
        });
        PlaceholderLoginPage page(services->authController(), [] {});
        showPage(page);
        QVERIFY(uichecks::tabTo(&page, page.signInButton()));
        QTest::keyClick(page.signInButton(), Qt::Key_Return);
        // The detail has to arrive character for character, and the next check then asks that the
        // label shows it without rendering the tags.
        QTRY_COMPARE(page.errorLabel()->text(), detail);
        QVERIFY(uichecks::showsLiterally(page.errorLabel()));
        shoot(&page, QStringLiteral("placeholder-login-error"));
    }

    // The signed-in page shows the user's name and department as the back end
    // wrote them, and signs out from the keyboard.
    void signedInPageShowsTheUserAsWritten() {
        // The name is changed before the sign-in, so the user who comes back from the server
        // already carries the markup.
        server->seed().users[0].name = QStringLiteral("<b>Ana</b><img src=x>");
        const QString email = server->seed().users.at(0).email;
        server->seed().msAccessTokens.insert(QStringLiteral("ms-at-1"), email);
        services->msalService().setInteractiveFlow([](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
            co_return MsTokens{QStringLiteral("ms-at-1"), std::nullopt, std::nullopt};
        });
        // Runs the whole sign-in to its end before the page is built, since the page is about a
        // user who is already there.
        QVERIFY(runTask(services->authController().signIn(nullptr)));
        SignedInPage page(services->authController());
        showPage(page);
        QVERIFY(page.summary().contains(QStringLiteral("<b>Ana</b><img src=x>")));
        for (QLabel* label : page.findChildren<QLabel*>()) QVERIFY(uichecks::showsLiterally(label));

        // The button is found by its object name, so renaming that object in the page breaks this
        // test.
        auto* signOut = page.findChild<QPushButton*>(QStringLiteral("signOutButton"));
        QVERIFY(uichecks::tabTo(&page, signOut));
        QTest::keyClick(signOut, Qt::Key_Return);
        // Signing out finishes some time after the key press, so the state is polled until it
        // holds no user.
        QTRY_VERIFY(!services->authController().state().user);
    }
};

QTEST_MAIN(TestPlaceholderPage)
#include "tst_placeholder_page.moc"
