// The stand-in pages: the text they show from outside stays as written, and
// their buttons answer the keyboard.
#include "app/router.h"
#include "core/auth/auth_controller.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Registering the enum with the meta-type system lets the data table below store a Brightness in a
// column and QFETCH read it back.
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

// The fixture is rebuilt for every test function and every data row. The theme is global rather
// than part of the fixture, so init() sets it again, and a test that stopped while dark doesn't
// pass its colours on.
class TestPlaceholderPage : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;

    // A failed QVERIFY in here returns from this helper only. The test is marked as failed, but
    // its body still runs on after the call.
    template <typename Page>
    static void showPage(Page& page) {
        page.resize(700, 400);
        page.show();
        page.activateWindow();
        // Tab order, the focus ring and key presses depend on the window being active, so no test
        // may send keys before this wait ends.
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

private Q_SLOTS:
    void init() {
        useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
    }
    void cleanup() { env.reset(); }

    // A path typed by the user, an assistant's name from the back end.
    void locationShowsAsWritten() {
        PlaceholderPage page(QStringLiteral("<i>Assistente</i>"), QStringLiteral("/agent/<img src=x>"), {});
        showPage(page);
        const QList<QLabel*> labels = page.findChildren<QLabel*>();
        // The count comes first because the loop below would pass without checking anything if no
        // label were found.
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
        // The router is declared before the page because the page's callback holds a reference to
        // it. Locals go in reverse order, so the page is destroyed first.
        Router router(env->auth());
        router.go(QStringLiteral("/nada"));
        NotFoundPage page(QStringLiteral("/nada/<b>x</b>"), [&router] { router.go(QStringLiteral("/")); });
        showPage(page);
        for (QLabel* label : page.findChildren<QLabel*>()) QVERIFY(uichecks::showsLiterally(label));

        QVERIFY(uichecks::tabTo(&page, page.backButton()));
        const QImage shot = shoot(&page, QStringLiteral("placeholder-not-found-focus-%1").arg(themeName(brightness)));
        // The picture covers the whole page while the button's own position is relative to its
        // parent, so its corner is mapped to page coordinates before the ring is looked for there.
        const QRect place(page.backButton()->mapTo(&page, QPoint()), page.backButton()->size());
        QVERIFY(uichecks::ringShows(shot, place, theme().colors.primary));
        QTest::keyClick(page.backButton(), Qt::Key_Return);
        // Waits until the path has been left, and doesn't check which path the router settles on.
        QTRY_VERIFY(router.location() != QStringLiteral("/nada"));
        useTheme(Brightness::Light);
    }

    // A screen not built yet is no dead end: its back arrow (by mouse or
    // keyboard) and Esc, wherever the focus is, lead to the hub.
    void placeholderLeadsBackToTheHub_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("click") << QStringLiteral("click");
        QTest::newRow("tab and enter") << QStringLiteral("enter");
        QTest::newRow("escape") << QStringLiteral("escape");
    }
    void placeholderLeadsBackToTheHub() {
        QFETCH(QString, way);
        QVERIFY(env->signIn());
        Router router(env->auth());
        router.go(QStringLiteral("/machines"));
        // Confirms that the router stayed on this path after the sign-in. A redirect would
        // otherwise show up only as a wrong page type below.
        QCOMPARE(router.location(), QStringLiteral("/machines"));
        // The smart pointer owns the page, and the cast pointer below only borrows it. A null cast
        // means the router built another kind of page for this path.
        std::unique_ptr<QWidget> built(router.buildPage(router.current()));
        auto* page = qobject_cast<PlaceholderPage*>(built.get());
        QVERIFY(page);
        showPage(*page);
        QVERIFY(page->backButton()->isVisible());
        if (way == QStringLiteral("click")) {
            QTest::mouseClick(page->backButton(), Qt::LeftButton);
        } else if (way == QStringLiteral("enter")) {
            QVERIFY(uichecks::tabTo(page, page->backButton()));
            QTest::keyClick(page->backButton(), Qt::Key_Return);
        } else {
            // The key goes to the page and not to the arrow, so Esc has to work without the arrow
            // being reached first.
            QTest::keyClick(page, Qt::Key_Escape);
        }
        QTRY_COMPARE(router.location(), Router::kHub);
    }

    // The theme changes under an open page (the system's own switch): the
    // arrow takes the new ink instead of staying dark on dark.
    void backArrowFollowsTheTheme() {
        PlaceholderPage page(QStringLiteral("Máquinas"), QStringLiteral("/machines"), {});
        showPage(page);
        const QColor lightInk = page.backButton()->look().ink;
        QCOMPARE(lightInk, theme().colors.onSurface);
        useTheme(Brightness::Dark);
        QCOMPARE(page.backButton()->look().ink, theme().colors.onSurface);
        // Without this line the test would also pass if both themes had the same ink, and would
        // then prove nothing about the change.
        QVERIFY(page.backButton()->look().ink != lightInk);
        shoot(&page, QStringLiteral("placeholder-dark-after-light"));
        useTheme(Brightness::Light);
        QCOMPARE(page.backButton()->look().ink, lightInk);
    }

    // The back end's refusal, markup and all, under the button that Enter pressed.
    void signInErrorShowsAsWritten() {
        const QString detail = QStringLiteral("<b>Manutenção</b><img src=x>");
        // The refusal is scripted before the button is pressed, so the login request meets the 503
        // and its detail text.
        env->server().script("POST", QStringLiteral("/api/auth/login"), DevScript{.status = 503, .detail = detail});
        PlaceholderLoginPage page(env->auth(), [] {});
        showPage(page);
        QVERIFY(uichecks::tabTo(&page, page.signInButton()));
        QTest::keyClick(page.signInButton(), Qt::Key_Return);
        // The answer comes through the event loop, hence the polling. The exact comparison also
        // fails if the markup was stripped or escaped on the way.
        QTRY_COMPARE(page.errorLabel()->text(), detail);
        QVERIFY(uichecks::showsLiterally(page.errorLabel()));
        shoot(&page, QStringLiteral("placeholder-login-error"));
    }
};

QTEST_MAIN(TestPlaceholderPage)
#include "tst_placeholder_page.moc"
