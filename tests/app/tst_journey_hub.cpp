// A user's way through the home screen in the program as it starts: the
// root view with the pages the start plugs in, the real services over the
// stand-in back end, driven by clicks on the widgets a person would use.
#include "../widgets/paint_test_helpers.h"
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/molecules/chat_button.h"
#include "features/agent_chat/screen/agent_screen.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/views/home_sidebar.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/state/hub_state.h"
#include "features/hub/views/hub_views.h"
#include "features/hub/views/recent_chats_panel.h"
#include "features/login/screen/login_screen.h"
#include "features/login/views/sign_in_button.h"
#include "support/open_dialog.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"
#include "widgets/question_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Clicks the middle of `widget` as the pointer would.
void click(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Every text a label or text field of `root` shows on screen.
QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
    for (const QLineEdit* field : root->findChildren<QLineEdit*>())
        if (field->isVisible()) texts << field->text();
    for (const QPlainTextEdit* field : root->findChildren<QPlainTextEdit*>())
        if (field->isVisible()) texts << field->toPlainText();
    return texts;
}

// Whether the conversation on `screen` holds a bubble reading `text`.
bool hasMessage(const AgentScreen* screen, const QString& text) {
    for (const ConversationEntry& entry : screen->conversation().state().entries)
        if (const MessageEntry* m = entry.message(); m && m->message.text == text) return true;
    return false;
}

}  // namespace

class TestJourneyHub : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    RouterView* view() const { return root->routerView(); }
    template <typename Page>
    Page* page() const {
        return qobject_cast<Page*>(view()->currentPage());
    }
    // The page of `Page` is on screen, its transition played to its end.
    template <typename Page>
    bool settledOn() const {
        return QTest::qWaitFor([this] { return page<Page>() && !view()->isAnimating(); });
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openRootView(*env, root, [this](TessuroApp& app) {
            installAgentScreen(app.router(), env->services());
            installQuendraScreen(app.router(), env->services());
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        window.reset();
        root = nullptr;
        env.reset();
    }

    void signInOpenAssistantReopenAndDeleteAChatSignOut() {
        // Nobody signed in: the sign-in screen, and its button signs in.
        QVERIFY(settledOn<LoginScreen>());
        // Past the silent start, which finds no stored session.
        QTRY_VERIFY(!env->server().requestsTo(QStringLiteral("/api/auth/validate-token")).isEmpty() &&
                    !env->auth().state().loading);
        auto* signIn = page<LoginScreen>()->findChild<SignInButton*>();
        click(signIn);
        QVERIFY(settledOn<HubScreen>());
        HubScreen* hub = page<HubScreen>();
        QTRY_COMPARE(hub->shows(), HubScreen::Shows::Hub);
        QCOMPARE(hub->greeting()->helloText(), QStringLiteral("Olá, Carolina"));
        // Every card of the catalogue is on screen once the landing is over.
        QTRY_VERIFY(hub->grid()->card(QStringLiteral("juridico")));  // the custom bots have arrived
        for (AgentCard* card : hub->grid()->findChildren<AgentCard*>())
            QTRY_VERIFY2(card->isVisible(), qPrintable(card->agent().id));
        painttest::shoot(window.get(), QStringLiteral("journey-hub-landed"));

        // The IT assistant's card grows its page out of the card's box.
        AgentCard* zarvo = hub->grid()->card(QStringLiteral("zarvo"));
        const QRect box = zarvo->restingBox().toAlignedRect();
        const QRect cardInWindow(zarvo->mapTo(window.get(), box.topLeft()), box.size());
        click(zarvo);
        QVERIFY(settledOn<AgentScreen>());
        QCOMPARE(root->router().location(), QStringLiteral("/agent/zarvo"));
        QVERIFY(env->services().agentCardRect().value());
        QCOMPARE(*env->services().agentCardRect().value(), cardInWindow);
        AgentScreen* chat = page<AgentScreen>();

        // A question leaves a conversation behind.
        const QString question = QStringLiteral("Esqueci minha senha do e-mail");
        QTest::keyClicks(chat->composer()->field(), question);
        QTest::keyClick(chat->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!chat->conversation().state().chatId.isEmpty() && !chat->conversation().state().busy,
                                 10000);
        const QString chatId = chat->conversation().state().chatId;
        click(chat->header()->backButton());
        QVERIFY(settledOn<HubScreen>());
        hub = page<HubScreen>();

        // It is among the recent conversations, and its row reopens it.
        QVERIFY(hub->sidebar());
        click(hub->sidebar()->recentToggle());
        RecentChatsPanel* recent = nullptr;
        QTRY_VERIFY((recent = hub->sidebar()->recentPanel()) && !recent->isLoading());
        auto rowOf = [&]() -> RecentChatRow* {
            if (!hub->sidebar() || !hub->sidebar()->recentPanel()) return nullptr;
            for (RecentChatRow* row : hub->sidebar()->recentPanel()->rows())
                if (row->summary().id == chatId) return row;
            return nullptr;
        };
        QTRY_VERIFY(rowOf());
        QCOMPARE(rowOf()->summary().agentId, QStringLiteral("zarvo"));
        click(rowOf());
        QVERIFY(settledOn<AgentScreen>());
        QCOMPARE(root->router().location(), Router::agentLocation(QStringLiteral("zarvo"), chatId));
        chat = page<AgentScreen>();
        QTRY_COMPARE(chat->conversation().state().chatId, chatId);
        QTRY_VERIFY(hasMessage(chat, question));
        click(chat->header()->backButton());
        QVERIFY(settledOn<HubScreen>());
        hub = page<HubScreen>();

        // Deleting it asks first; "Excluir" removes it from the list.
        click(hub->sidebar()->recentToggle());
        QTRY_VERIFY(hub->sidebar()->recentPanel() && !hub->sidebar()->recentPanel()->isLoading());
        QTRY_VERIFY(rowOf());
        click(rowOf()->deleteButton());
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("Excluir"));
        click(dialog->yesButton());
        QTRY_VERIFY(!rowOf() && hub->sidebar()->recentPanel() && !hub->sidebar()->recentPanel()->isLoading());
        QCOMPARE(env->server().requestsTo(QStringLiteral("/api/chat/") + SignedInFixture::kAdmin + u'/' + chatId).size(), 1);

        // Signing out from the user card: the sign-in screen, and nothing of the user.
        click(hub->sidebar()->userCard()->signOutButton());
        QVERIFY(settledOn<LoginScreen>());
        QTRY_VERIFY(!env->auth().state().user);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window->findChildren<HubScreen*>().isEmpty());
        QVERIFY(window->findChildren<AgentScreen*>().isEmpty());
        const QString shown = shownTexts(window.get()).join(u'\n');
        QVERIFY2(!shown.contains(QStringLiteral("Carolina")), qPrintable(shown));
        painttest::shoot(window.get(), QStringLiteral("journey-hub-signed-out"));
    }
};

QTEST_MAIN(TestJourneyHub)
#include "tst_journey_hub.moc"
