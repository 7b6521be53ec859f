/*
 * Checks the panel of recent conversations against a test server and the local chat store: what it
 * lists and in which order, where a click leads, and what a delete removes. Each test starts
 * signed in, since chats on both sides are filed under that person's email. Tests put chats in
 * place first and then build a Stage, because the panel starts loading as soon as it is made. Some
 * tests leave the panel out and watch the provider directly, to see what becomes of an answer that
 * arrives around a sign-out.
 */
#include "core/auth/auth_controller.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/agents/all_agents_provider.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"
#include "features/hub/state/chat_list_provider.h"
#include "features/hub/data/chat_location.h"
#include "features/hub/views/recent_chats_panel.h"
#include "support/async_test.h"
#include "support/open_dialog.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/atoms/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Keeps the order of the rows, so one comparison covers the choice, the order and the absence of
// duplicates.
QStringList idsOf(const QList<RecentChatRow*>& rows) {
    QStringList out;
    for (RecentChatRow* row : rows) out << row->summary().id;
    return out;
}

}  // namespace

class TestRecentChatsPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Built from the fixture's services, so it has to go before the fixture does.
    std::unique_ptr<ChatListProvider> list;
    // Set again by init for each test. Data functions run before init, so their tables cannot use
    // it.
    QString email;

    RecentChatsSources sources() {
        Services& s = fx->services();
        return {*list, s.allAgents(), s.chatRepository(), s.selkaRepository(), s.localChatStore()};
    }

    // Writes straight into the server's data without a request. The key is in lower case, as the
    // server's chats are filed here. A list already loaded does not change; only a later load sees
    // the addition.
    void serverChat(const QString& id, const QString& title) {
        fx->server().seed().chat.chats[email.toLower()].append(DevAssistantChat{id, title, {}});
    }
    // Stores one message from the user, which is enough for a conversation to exist. Its text
    // becomes the title the panel shows.
    void localChat(const QString& agent, const QString& id, const QString& text) {
        fx->services().localChatStore().append(agent, id, ChatRole::user, text, email);
    }

    // The panel in a window, loaded.
    struct Stage {
        // Owns the panel through the layout, so the end of a Stage also ends the panel's watch on
        // the list.
        QWidget window;
        RecentChatsPanel* panel;
        Stage(const QString& email, RecentChatsSources sources) {
            auto* column = new QVBoxLayout(&window);
            // Puts something that takes the focus ahead of the panel in the Tab order.
            column->addWidget(new QPushButton(QStringLiteral("antes")));
            panel = new RecentChatsPanel(email, sources);
            column->addWidget(panel);
            column->addStretch();
            window.resize(260, 480);
            window.show();
        }
        // Gives false after five seconds instead of failing by itself, so callers wrap it in
        // QVERIFY to stop at the right place.
        bool loaded() const {
            return QTest::qWaitFor([&] { return !panel->isLoading(); }, 5000);
        }
    };

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        fx->server().seed().chat.chats.clear();
        // The email can be read only after the sign-in has succeeded; a failed check returns
        // before the pointer to the user is used.
        QVERIFY(fx->signIn());
        email = fx->auth().state().user->email;
        Services& s = fx->services();
        list = std::make_unique<ChatListProvider>(s.authController(), s.chatRepository(), s.selkaRepository(),
                                                  s.localChatStore());
    }
    void cleanup() {
        list.reset();
        fx.reset();
        painttest::useTheme(Brightness::Light);
    }

    // The ids in the second row hold the very characters that divide a location. Each must come
    // out escaped, as & to %26, ? to %3F and / to %2F, or it would end its part too early.
    void locationKeepsEachIdInItsPart_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("location");
        QTest::newRow("plain") << u"zarvo"_qs << u"chat_17"_qs << u"/agent/zarvo?chat=chat_17"_qs;
        QTest::newRow("separators") << u"a&b?c/d"_qs << u"x&y=1?z/w#q"_qs
                                    << u"/agent/a%26b%3Fc%2Fd?chat=x%26y%3D1%3Fz%2Fw%23q"_qs;
        // Escaping works on UTF-8 bytes, so ç becomes two of them, %C3%A7. A space becomes %20 and
        // a lone percent sign %25.
        QTest::newRow("spaces and accents") << u"bot novo"_qs << u"ç %"_qs
                                            << u"/agent/bot%20novo?chat=%C3%A7%20%25"_qs;
    }
    void locationKeepsEachIdInItsPart() {
        QFETCH(QString, agent);
        QFETCH(QString, chat);
        QFETCH(QString, location);
        QCOMPARE(hub::chatLocation(agent, chat), location);
        // Read back the way a router reads it.
        const QUrl url(location);
        // The path is split while still encoded. Decoded first, the agent a&b?c/d would add a
        // slash of its own and give four segments instead of three: the empty one before the first
        // slash, agent, and the id.
        const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
        QCOMPARE(segments.size(), 3);
        QCOMPARE(QUrl::fromPercentEncoding(segments[2].toUtf8()), agent);
        const QUrlQuery query(url);
        // A single item shows that an & inside the chat id did not start a second parameter.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("chat"), QUrl::FullyDecoded), chat);
    }

    // Twelve chats go in: six on the server, five local and one of an unknown agent. Eight come
    // out: chat_300, the five from chat_204 down to chat_200, then chat_105 and chat_104. The four
    // oldest server chats are cut off.
    void showsTheFirstEightOfAllSourcesNewestFirst() {
        for (int i = 0; i < 6; ++i) serverChat(QStringLiteral("chat_10%1").arg(i), QStringLiteral("Servidor %1").arg(i));
        for (int i = 0; i < 5; ++i)
            localChat(agents::kTuli, QStringLiteral("chat_20%1").arg(i), QStringLiteral("Local %1").arg(i));
        // Its agent is not in the catalogue. The row must still appear, with the bare agent id as
        // its label and the theme's primary colour as its accent.
        localChat(QStringLiteral("bot-removido"), QStringLiteral("chat_300"), QStringLiteral("Órfã"));
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(idsOf(stage.panel->rows()),
                 (QStringList{u"chat_300"_qs, u"chat_204"_qs, u"chat_203"_qs, u"chat_202"_qs, u"chat_201"_qs,
                              u"chat_200"_qs, u"chat_105"_qs, u"chat_104"_qs}));
        RecentChatRow* orphan = stage.panel->rows().first();
        QCOMPARE(orphan->agentLabel(), u"bot-removido"_qs);
        QCOMPARE(orphan->accent(), painttest::theme().colors.primary);
        RecentChatRow* tuli = stage.panel->rows()[1];
        QCOMPARE(tuli->accent(), agents::agentOrZarvo(agents::builtInAgents(), agents::kTuli).accent);
        QCOMPARE(tuli->agentLabel(), agents::agentOrZarvo(agents::builtInAgents(), agents::kTuli).name);
    }

    void sayWhenThereIsNothing() {
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        QVERIFY(stage.panel->rows().isEmpty());
        QCOMPARE(stage.panel->message(), RecentChatsPanel::kEmpty);
    }

    // The server's error neither keeps the panel loading nor hides the local chats: the list ends
    // up with just those.
    void aFailingServerListCountsAsEmpty() {
        // Scripted before the Stage, because building the panel already sends this request.
        fx->server().script("GET", QStringLiteral("/api/chats/") + email, DevScript{.status = 500});
        localChat(agents::kTuli, u"chat_1"_qs, u"Ficou aqui"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        QCOMPARE(idsOf(stage.panel->rows()), QStringList{u"chat_1"_qs});
    }

    void reopeningByClickAndByKeyboard() {
        localChat(u"a&b?c/d"_qs, u"x&y?z/w"_qs, u"Estranha"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        QSignalSpy opened(stage.panel, &RecentChatsPanel::openRequested);
        // value(0) gives null for an empty list, so the next check can report it; an index would
        // be out of range.
        RecentChatRow* row = stage.panel->rows().value(0);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), u"/agent/a%26b%3Fc%2Fd?chat=x%26y%3Fz%2Fw"_qs);
        // The second argument is the row's rectangle in window coordinates, not in those of the
        // panel.
        QCOMPARE(opened[0][1].toRect(), QRect(row->mapTo(&stage.window, QPoint()), row->size()));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QVERIFY(uichecks::tabTo(&stage.window, row));
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE(opened.size(), 2);
        // Mouse and keyboard must lead to the same place, escaped ids included.
        QCOMPARE(opened[1][0].toString(), opened[0][0].toString());
    }

    void deleteReachesOnlyTheBackEndThatKeepsIt_data() {
        QTest::addColumn<QString>("agent");
        // Holds %1 in place of the email, which is not known yet when the table is built; the last
        // check fills it in.
        QTest::addColumn<QString>("remotePath");  // empty: nothing sent anywhere
        QTest::newRow("IT assistant") << agents::kZarvo << u"/api/chat/%1/chat_9"_qs;
        QTest::newRow("HR assistant") << agents::kTuli << QString();
        QTest::newRow("custom bot") << u"compras"_qs << QString();
        QTest::newRow("regulatory, no session") << agents::kSelka << QString();
    }
    void deleteReachesOnlyTheBackEndThatKeepsIt() {
        QFETCH(QString, agent);
        QFETCH(QString, remotePath);
        // This chat is put on the server and in the local store under one id. The list is still
        // expected to show it once, so the two copies are merged.
        if (agent == agents::kZarvo) serverChat(u"chat_9"_qs, u"Impressora"_qs);
        if (agent == agents::kSelka) {
            // The sign-in opens the regulatory session in the background; wait for it, then drop it.
            SelkaRepository& selka = fx->services().selkaRepository();
            // A session that never opened only gives a warning, since the case needs there to be
            // none. Waiting first keeps a late one from opening after it was dropped.
            if (!QTest::qWaitFor([&] { return selka.hasSession(); }, 3000))
                qWarning("the regulatory session did not open after the sign-in");
            runTask(selka.forgetSession());
            QVERIFY(!selka.hasSession());
        }
        localChat(agent, u"chat_9"_qs, u"Impressora"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        QCOMPARE(idsOf(stage.panel->rows()), QStringList{u"chat_9"_qs});
        // Forgets the requests made by the sign-in and the first load, so that what is read at the
        // end stems from the delete.
        fx->server().clearRequests();

        QTest::mouseClick(stage.panel->rows()[0]->deleteButton(), Qt::LeftButton);
        auto* dialog = openDialog<QuestionDialog>(&stage.window);
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(),
                 u"\"Impressora\" será removida permanentemente."_qs);
        QCOMPARE(dialog->yesButton()->text(), u"Excluir"_qs);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // Both conditions are needed: rows may also be empty for a moment while the list loads
        // again.
        QVERIFY(QTest::qWaitFor([&] { return !stage.panel->isLoading() && stage.panel->rows().isEmpty(); }, 5000));
        QCOMPARE(stage.panel->message(), RecentChatsPanel::kEmpty);
        QVERIFY(fx->services().localChatStore().allChats(email).isEmpty());

        QStringList deletes;
        // Other requests may follow a delete, such as a new load of the list, so only the DELETE
        // ones are compared.
        for (const DevRequest& r : fx->server().requests())
            if (r.method == "DELETE") deletes << r.path;
        // For the IT assistant this is one path with the email filled in. For the other three it
        // is an empty list: the chat leaves the local store and no back end is asked.
        QCOMPARE(deletes, remotePath.isEmpty() ? QStringList() : QStringList{remotePath.arg(email)});
    }

    void cancelAndEscapeDeleteNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("Esc") << true;
    }
    // Either way out must leave the chat in the list and in the store.
    void cancelAndEscapeDeleteNothing() {
        QFETCH(bool, escape);
        localChat(agents::kTuli, u"chat_5"_qs, u"Nova conversa"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        // By keyboard: Tab to the delete button, Return presses it.
        QAbstractButton* remove = stage.panel->rows()[0]->deleteButton();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QVERIFY(uichecks::tabTo(&stage.window, remove));
        QTest::keyClick(remove, Qt::Key_Return);
        auto* dialog = openDialog<QuestionDialog>(&stage.window);
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(),
                 u"\"Nova conversa\" será removida permanentemente."_qs);
        // Turns null when the dialog is destroyed, so the wait below sees its real end and not
        // just its hiding.
        QPointer<QuestionDialog> watched(dialog);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 3000));
        // Gives a removal started by mistake time to show before the list is checked.
        QTest::qWait(50);
        QCOMPARE(idsOf(stage.panel->rows()), QStringList{u"chat_5"_qs});
        QCOMPARE(fx->services().localChatStore().allChats(email).size(), 1);
    }

    // The panel goes while its question is open (the home screen left): the
    // question goes with it and nothing is removed.
    void thePanelGoingWithItsQuestionOpenRemovesNothing() {
        localChat(agents::kTuli, u"chat_6"_qs, u"Fica"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        stage.panel->rows()[0]->deleteButton()->click();
        // The guarded pointer notices when the dialog goes together with the panel; a raw one
        // would dangle.
        QPointer<QuestionDialog> dialog = openDialog<QuestionDialog>(&stage.window);
        QVERIFY(dialog);
        // Deleting a child widget takes it out of its window, so the Stage does not delete it a
        // second time.
        delete stage.panel;
        QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }, 3000));
        QTest::qWait(50);
        QCOMPARE(fx->services().localChatStore().allChats(email).size(), 1);
    }

    // The answer is held back for 400 ms and the sign-out is over before it comes. The 700 ms wait
    // lets it arrive, and the list must still be Loading and empty, not filled for someone who has
    // left.
    void aListArrivingAfterSignOutIsDropped() {
        serverChat(u"chat_1"_qs, u"De antes"_qs);
        fx->server().script("GET", QStringLiteral("/api/chats/") + email,
                            DevScript{.delay = std::chrono::milliseconds(400), .times = 1});
        list->watch(email);
        QCOMPARE(list->state(email).status, ChatListProvider::Status::Loading);
        runTask(fx->auth().signOut());
        QVERIFY(!fx->auth().state().signedIn());
        QTest::qWait(700);
        QCOMPARE(list->state(email).status, ChatListProvider::Status::Loading);
        QVERIFY(list->state(email).chats.isEmpty());
        // With no panel to do it, each watch made by hand is given back by hand.
        list->unwatch(email);
    }

    // Answered while the sign-out waits for the back end's logout: the
    // person leaving is shown nothing of it.
    void aListArrivingDuringTheSignOutIsDropped() {
        serverChat(u"chat_1"_qs, u"De antes"_qs);
        const QString path = QStringLiteral("/api/chats/") + email;
        const QString logout = QStringLiteral("/api/auth/logout");
        // A minute is longer than the test waits for anything. Both answers are in effect held
        // until the test releases them, which fixes the order: list asked for, logout asked for,
        // list answered, logout answered.
        fx->server().script("GET", path, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        fx->server().script("POST", logout, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        QSignalSpy answered(&fx->server(), &DevServer::requestAnswered);
        list->watch(email);
        // The list request must have reached the server before the sign-out begins, or there would
        // be no answer to arrive in the middle of it.
        QTRY_COMPARE(fx->server().requestsTo(path).size(), 1);
        bool signedOut = false;
        // Started without waiting for it: the sign-out cannot end until the logout is answered,
        // and that happens further down in this same test.
        QCoro::connect(fx->auth().signOut(), this, [&] { signedOut = true; });
        QTRY_COMPARE(fx->server().requestsTo(logout).size(), 1);
        fx->server().answerDelayedNow(path);
        // The signal's second argument is the path. The check for an empty spy comes first,
        // because last() needs an entry.
        QTRY_VERIFY(!answered.isEmpty() && answered.last().at(1).toString() == path);
        // The server has answered by now; this leaves the client time to take the answer in and
        // drop it.
        QTest::qWait(100);
        QCOMPARE(list->state(email).status, ChatListProvider::Status::Loading);
        QVERIFY(list->state(email).chats.isEmpty());
        fx->server().answerDelayedNow(logout);
        QTRY_VERIFY(signedOut);
        list->unwatch(email);
    }

    void theListIsDroppedWithItsLastWatcher() {
        serverChat(u"chat_1"_qs, u"Primeira"_qs);
        // On the heap so that the panel can be destroyed halfway through the test, which takes the
        // last watcher away.
        auto stage = std::make_unique<Stage>(email, sources());
        QVERIFY(stage->loaded());
        QCOMPARE(list->watchers(email), 1);
        stage.reset();
        QCOMPARE(list->watchers(email), 0);
        serverChat(u"chat_2"_qs, u"Segunda"_qs);
        Stage again(email, sources());
        // A kept list would be there at once and lack chat_2, added while nobody watched. Loading
        // again shows that the old one was dropped.
        QVERIFY(again.panel->isLoading());
        QVERIFY(again.loaded());
        QCOMPARE(idsOf(again.panel->rows()), (QStringList{u"chat_2"_qs, u"chat_1"_qs}));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        serverChat(u"chat_100"_qs, u"Impressora do terceiro andar sem rede e sem fila"_qs);
        localChat(agents::kTuli, u"chat_200"_qs, u"Quantos dias de férias eu tenho?"_qs);
        localChat(u"bot-removido"_qs, u"chat_300"_qs, u"Conversa com um assistente antigo"_qs);
        Stage stage(email, sources());
        QVERIFY(stage.loaded());
        // Made lower only after loading, so the picture shows the panel in a small space.
        stage.window.resize(260, 200);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // Newest first, the rows are chat_300, chat_200 and chat_100, so the focus lands on the
        // middle one.
        QVERIFY(uichecks::tabTo(&stage.window, stage.panel->rows()[1]));
        QTest::qWait(20);
        const QImage shot = painttest::shoot(&stage.window, QStringLiteral("recent_chats_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
        QTest::mouseClick(stage.panel->rows()[0]->deleteButton(), Qt::LeftButton);
        auto* dialog = openDialog<QuestionDialog>(&stage.window);
        QVERIFY(dialog);
        QTest::qWait(20);
        painttest::shoot(dialog, QStringLiteral("delete_chat_dialog_%1").arg(painttest::themeName(brightness)));
        // Closes the question without deleting, so no dialog is left open when the Stage ends.
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
};

// Makes the main function with a QApplication, which the widgets need, and runs the private slots
// as tests.
QTEST_MAIN(TestRecentChatsPanel)
#include "tst_recent_chats_panel.moc"
