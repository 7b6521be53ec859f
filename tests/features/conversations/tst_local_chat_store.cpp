/*
 * Tests the on-disk store of chat conversations against a real SQLite file in a temporary folder,
 * with a clock the tests move by hand and preferences held in memory. init() gives each test and
 * each data row a new folder and store; a test then appends messages, moves the clock and compares
 * what the store lists. idsOf() and textsOf() flatten those lists into strings, so one comparison
 * covers content and order. Tests about earlier preferences values go through reopen(), because
 * the store handles those values while it is constructed. Several tests also look at the database
 * files from outside the store.
 */
#include "features/conversations/local_chat_store.h"
#include "platform/app_error.h"
#include "platform/preferences.h"
#include "support/fakes.h"
#include "support/sqlite_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");
const QString kZarvo = QStringLiteral("zarvo");
const QString kTuli = QStringLiteral("tuli-v2");
// The text a person sees when a write fails. It is compared whole, so a change of the store's
// wording has to be made here as well.
const QString kWriteFailed =
    QStringLiteral("Não foi possível salvar a conversa neste computador. Verifique se há espaço livre no disco.");

// Counts the writes, so tests see that a message leaves the preferences alone.
class CountingPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString& key) const override { return inner.value(key); }
    void setValue(const QString& key, const QString& value) override {
        // Counted per call, before passing it on, so storing a value that was already there counts
        // too.
        writes += 1;
        inner.setValue(key, value);
    }
    void remove(const QString& key) override {
        writes += 1;
        inner.remove(key);
    }
    QStringList keysStartingWith(const QString& prefix) const override { return inner.keysStartingWith(prefix); }

    // Public so that tests can put values straight into it, or clear them, without raising the
    // counter.
    MemoryPreferences inner;
    int writes = 0;
};

// Keeps the order of the list, so a comparison checks the sorting too. Ids may hold "/" themselves
// ("tuli-v2/chat/1 ?&%"), so the result is good for comparing but cannot be split back into its
// parts.
QStringList idsOf(const QList<ChatSummary>& list) {
    QStringList out;
    for (const ChatSummary& s : list) out << s.agentId + u'/' + s.id;
    return out;
}

// Puts the role in front of the text: a user's "Oi" becomes "UOi", and every other role gives
// "AOi". One string list then checks roles, texts and order together.
QStringList textsOf(const QList<ChatMessage>& list) {
    QStringList out;
    for (const ChatMessage& m : list) out << (m.role == ChatRole::user ? u'U' : u'A') + m.text;
    return out;
}

}  // namespace

// One object runs all the tests in turn, so anything left in its members would reach the next test
// unless init() resets it. The store is declared last and is therefore destroyed first, while the
// folder, preferences and clock it was given still exist.
class TestLocalChatStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    CountingPreferences prefs;
    FakeClock clock;
    std::unique_ptr<LocalChatStore> store;

    QString databasePath() const { return QDir(folder->path()).filePath(LocalChatStore::kFileName); }
    void reopen() {
        // Closed first on purpose: make_unique alone would construct the new store while the old
        // one still had the same database open, and the test would not see a real close and
        // reopen.
        store.reset();
        store = std::make_unique<LocalChatStore>(folder->path(), prefs, clock);
    }
    // A computer where only the earlier version ran: no database yet.
    void withoutDatabase() {
        // The store goes before its folder, so no open database sits in a directory being deleted.
        // Afterwards store is null: a test has to call reopen() before using it again.
        store.reset();
        folder = std::make_unique<QTemporaryDir>();
    }
    // Writes into the inner map, past the counter, because this stands for what was stored before
    // the store under test existed.
    void fillEarlier(const QString& key, const QString& value) { prefs.inner.values.insert(key, value); }
    // Looks at the keys of all users, so an empty list means that nothing of the earlier version
    // is left for anyone.
    QStringList earlierKeys() const { return prefs.inner.keysStartingWith(QStringLiteral("lchat_")); }

private Q_SLOTS:
    // Runs before each test function and each row of a data test. The preferences are emptied
    // before the store is made, since its constructor would otherwise move leftovers of the last
    // test into the new database.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        prefs.inner.values.clear();
        prefs.writes = 0;
        // A fixed start makes the stored times repeatable. Messages appended without advance() in
        // between share one time, which several tests use to check how ties are ordered.
        clock.current = QDateTime::fromMSecsSinceEpoch(1760000000000);
        store = std::make_unique<LocalChatStore>(folder->path(), prefs, clock);
    }
    void cleanup() { store.reset(); }

    void storesPerUserInTheDatabase() {
        // The agent's greeting comes first, so the title checked below has to come from the second
        // message and not simply from the first one stored.
        store->append(kZarvo, QStringLiteral("chat_1"), ChatRole::agent, QStringLiteral("Olá! Sou o Zarvo."), kAna);
        clock.advance(1500);
        store->append(kZarvo, QStringLiteral("chat_1"), ChatRole::user, QStringLiteral("Minha VPN caiu"), kAna);

        QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("chat_1"))),
                 QStringList({QStringLiteral("AOlá! Sou o Zarvo."), QStringLiteral("UMinha VPN caiu")}));
        const QList<ChatSummary> chats = store->chats(kAna, kZarvo);
        QCOMPARE(idsOf(chats), QStringList{QStringLiteral("zarvo/chat_1")});
        QCOMPARE(chats.constFirst().title, QStringLiteral("Minha VPN caiu"));
        // Another user of the same computer sees nothing of it.
        QVERIFY(store->allChats(kBruno).isEmpty());
        QVERIFY(store->messages(kBruno, kZarvo, QStringLiteral("chat_1")).isEmpty());
        // Nothing went to the preferences; everything is in one WAL database.
        QCOMPARE(prefs.writes, 0);
        QVERIFY(QFile::exists(databasePath()));
        // Checked while the store is still open, because SQLite normally removes the log when the
        // last connection closes.
        QVERIFY(QFile::exists(databasePath() + QStringLiteral("-wal")));

        // Everything so far could have been answered from memory; after reopening, the messages
        // and the list have to come from the file.
        reopen();
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("chat_1")).size(), 2);
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList{QStringLiteral("zarvo/chat_1")});
    }

    void messagesKeepTheNewest200() {
        // Odd numbers are the user's and even ones the agent's. With 201 messages m1 is dropped,
        // so the list runs from m2, an agent message, to m201. All of them share one clock time,
        // so the newest cannot be told by time alone.
        for (int i = 1; i <= 201; ++i)
            store->append(kZarvo, QStringLiteral("c"), i % 2 ? ChatRole::user : ChatRole::agent,
                          QStringLiteral("m%1").arg(i), kAna);
        // A message in another conversation must neither count toward the 200 of the first nor
        // push one of them out.
        store->append(kZarvo, QStringLiteral("d"), ChatRole::user, QStringLiteral("outra"), kAna);
        const QList<ChatMessage> kept = store->messages(kAna, kZarvo, QStringLiteral("c"));
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.constFirst().text, QStringLiteral("m2"));
        QCOMPARE(kept.constFirst().role, ChatRole::agent);
        QCOMPARE(kept.constLast().text, QStringLiteral("m201"));
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("d")).size(), 1);
        QCOMPARE(store->chats(kAna, kZarvo).size(), 2);
    }

    // A full assistant drops the conversation whose last message is oldest,
    // with its messages; the order of first writing does not matter.
    void fullIndexDropsTheOldestConversation() {
        // With T as the start time, c1 is written at T, c2 at T + 1 s and so on up to c50 at T +
        // 49 s. The loop leaves the clock at T + 50 s.
        for (int i = 1; i <= 50; ++i) {
            store->append(kZarvo, QStringLiteral("c%1").arg(i), ChatRole::user, QStringLiteral("q%1").arg(i), kAna);
            clock.advance(1000);
        }
        // Written while the first assistant holds its 50 conversations. If the limit counted
        // across assistants, this append would already drop one.
        store->append(kTuli, QStringLiteral("t1"), ChatRole::user, QStringLiteral("outro assistente"), kAna);
        // The conversation written first is now the most recent one.
        store->append(kZarvo, QStringLiteral("c1"), ChatRole::agent, QStringLiteral("resposta"), kAna);
        clock.advance(1000);

        // The 51st conversation. c1 was moved to T + 50 s by the answer above, which leaves c2, at
        // T + 1 s, with the oldest last message.
        store->append(kZarvo, QStringLiteral("c51"), ChatRole::user, QStringLiteral("q51"), kAna);

        const QStringList ids = idsOf(store->chats(kAna, kZarvo));
        QCOMPARE(ids.size(), 50);
        QVERIFY(!ids.contains(QStringLiteral("zarvo/c2")));
        // Asked for separately, because a conversation could vanish from the list while its
        // messages stayed in the database.
        QVERIFY(store->messages(kAna, kZarvo, QStringLiteral("c2")).isEmpty());
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("c1")).size(), 2);
        QCOMPARE(ids.constFirst(), QStringLiteral("zarvo/c51"));
        QCOMPARE(ids.at(1), QStringLiteral("zarvo/c1"));
        // The limit is per assistant.
        QCOMPARE(idsOf(store->chats(kAna, kTuli)), QStringList{QStringLiteral("tuli-v2/t1")});
    }

    void theNewConversationIsNeverTheOneDropped() {
        // Every stored time lies in the future of the clock (a clock set back).
        for (int i = 1; i <= 50; ++i)
            store->append(kZarvo, QStringLiteral("c%1").arg(i), ChatRole::user, QStringLiteral("q"), kAna);
        // One day back, so the conversation written next has the oldest time of all 51. Choosing
        // the victim by time alone would drop the very conversation being written.
        clock.advance(-86400000);
        store->append(kZarvo, QStringLiteral("novo"), ChatRole::user, QStringLiteral("q"), kAna);
        const QStringList ids = idsOf(store->chats(kAna, kZarvo));
        QCOMPARE(ids.size(), 50);
        QVERIFY(ids.contains(QStringLiteral("zarvo/novo")));
        QVERIFY(!ids.contains(QStringLiteral("zarvo/c1")));  // the first of the equally old
    }

    void titles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // 46 characters is the longest title left uncut. The ellipsis is added on top of them, so
        // a cut title is 47 characters long.
        const QString a46 = QString(46, u'a');
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("blanks") << QStringLiteral("  \t Impressora   não\n\n imprime \r\n ")
                                << QStringLiteral("Impressora não imprime");
        QTest::newRow("exactly 46") << a46 << a46;
        QTest::newRow("47 is cut") << a46 + u'b' << a46 + QStringLiteral("…");
        QTest::newRow("60 is cut") << QString(60, u'x') << QString(46, u'x') + QStringLiteral("…");
        // The raw text has 2 + 30 + 5 + 15 = 52 characters, but with the blanks collapsed it has
        // 30 + 1 + 15 = 46 and stays whole. Cutting before collapsing would lose the end of it.
        QTest::newRow("cut after flattening") << QStringLiteral("  ") + QString(30, u'a') + QStringLiteral("    \n") +
                                                     QString(15, u'b')
                                              << QString(30, u'a') + u' ' + QString(15, u'b');
        // The emoji takes two UTF-16 units, so this text is 47 units long but 46 characters.
        // Counting units would cut it.
        QTest::newRow("pair counts once") << QString(45, u'a') + emoji << QString(45, u'a') + emoji;
        // 47 characters, so one goes. A cut at 46 units would fall between the two halves of the
        // first emoji.
        QTest::newRow("pair at the cut is kept whole")
            << QString(45, u'a') + emoji + emoji << QString(45, u'a') + emoji + QStringLiteral("…");
        QTest::newRow("pair after the cut goes whole")
            << a46 + emoji << a46 + QStringLiteral("…");
        // 50 characters in 100 units: 46 whole emoji are kept, which is 92 units, followed by the
        // ellipsis.
        QTest::newRow("all pairs") << emoji.repeated(50) << emoji.repeated(46) + QStringLiteral("…");
        // Nothing but blanks gives an empty title here; titleFrom() does not put in the "Nova
        // conversa" that the lists show.
        QTest::newRow("empty") << QStringLiteral(" \n ") << QString();
    }
    void titles() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        const QString made = LocalChatStore::titleFrom(text);
        QCOMPARE(made, title);
        // Holds for every row, whatever its expected title: a high surrogate must be followed by a
        // low one and a low one preceded by a high one, so that no half of a character is left in
        // the title.
        for (qsizetype i = 0; i < made.size(); ++i) {
            if (made.at(i).isHighSurrogate()) QVERIFY(i + 1 < made.size() && made.at(i + 1).isLowSurrogate());
            if (made.at(i).isLowSurrogate()) QVERIFY(i > 0 && made.at(i - 1).isHighSurrogate());
        }
    }

    // A conversation shows the placeholder until its first user message, however many agent
    // messages come before. From then on the title is fixed: the second question does not replace
    // it.
    void titleComesFromTheFirstUserMessage() {
        const QString chat = QStringLiteral("c");
        store->append(kTuli, chat, ChatRole::agent, QStringLiteral("Olá! Sou a Tuli."), kAna);
        QCOMPARE(store->chats(kAna, kTuli).constFirst().title, QStringLiteral("Nova conversa"));
        store->append(kTuli, chat, ChatRole::agent, QStringLiteral("Em que posso ajudar?"), kAna);
        QCOMPARE(store->chats(kAna, kTuli).constFirst().title, QStringLiteral("Nova conversa"));
        store->append(kTuli, chat, ChatRole::user, QStringLiteral("  Como tiro   férias? "), kAna);
        QCOMPARE(store->chats(kAna, kTuli).constFirst().title, QStringLiteral("Como tiro férias?"));
        store->append(kTuli, chat, ChatRole::user, QStringLiteral("E o décimo terceiro?"), kAna);
        QCOMPARE(store->chats(kAna, kTuli).constFirst().title, QStringLiteral("Como tiro férias?"));
    }

    // With T as the start, the last messages are t1 at T + 10, z2 at T + 20, t2 at T + 30 and z1,
    // z4 and z3 all at T + 40 ms. z4 is started before z3 so that sorting ties by name would fail.
    void listsAreNewestFirst() {
        store->append(kZarvo, QStringLiteral("z1"), ChatRole::user, QStringLiteral("a"), kAna);
        clock.advance(10);
        store->append(kTuli, QStringLiteral("t1"), ChatRole::user, QStringLiteral("b"), kAna);
        clock.advance(10);
        store->append(kZarvo, QStringLiteral("z2"), ChatRole::user, QStringLiteral("c"), kAna);
        clock.advance(10);
        store->append(kTuli, QStringLiteral("t2"), ChatRole::user, QStringLiteral("d"), kAna);
        clock.advance(10);
        store->append(kZarvo, QStringLiteral("z1"), ChatRole::agent, QStringLiteral("e"), kAna);  // z1 is newest now
        // Equal times: in the order the conversations were started.
        store->append(kZarvo, QStringLiteral("z4"), ChatRole::user, QStringLiteral("f"), kAna);
        store->append(kZarvo, QStringLiteral("z3"), ChatRole::user, QStringLiteral("g"), kAna);

        QCOMPARE(idsOf(store->chats(kAna, kZarvo)), QStringList({"zarvo/z1", "zarvo/z4", "zarvo/z3", "zarvo/z2"}));
        // Both assistants are merged by time into one list: t2 falls between z3 and z2, instead of
        // each assistant forming its own block.
        QCOMPARE(idsOf(store->allChats(kAna)),
                 QStringList({"zarvo/z1", "zarvo/z4", "zarvo/z3", "tuli-v2/t2", "zarvo/z2", "tuli-v2/t1"}));
    }

    // The earlier store built keys from the ids, and the preferences read "/"
    // as a group: deleting "c1" wiped "c1/2", and ("tuli", "v2_c") and
    // ("tuli_v2", "c") shared one key. Here ids are values, whatever they hold.
    void idsAreValuesNotKeyPaths_data() {
        QTest::addColumn<QString>("agentA");
        QTest::addColumn<QString>("chatA");
        QTest::addColumn<QString>("agentB");
        QTest::addColumn<QString>("chatB");
        QTest::newRow("a conversation under another") << kZarvo << "c1" << kZarvo << "c1/2";
        QTest::newRow("separator inside ids") << "tuli" << "v2_c" << "tuli_v2" << "c";
        // The first id would end the statement if it were pasted into the SQL text. The second
        // would match every conversation of the assistant if it were compared as a pattern, and
        // reading it would then return both messages.
        QTest::newRow("quotes and wildcards") << kZarvo << "'; DROP TABLE messages; --" << kZarvo << "%";
        QTest::newRow("the same id for two assistants") << kZarvo << "chat_9" << kTuli << "chat_9";
    }
    // Writes both conversations before reading either, so a shared key would show as two messages
    // in one list. Then it deletes the first and checks that the second is untouched.
    void idsAreValuesNotKeyPaths() {
        QFETCH(QString, agentA);
        QFETCH(QString, chatA);
        QFETCH(QString, agentB);
        QFETCH(QString, chatB);
        store->append(agentA, chatA, ChatRole::user, QStringLiteral("primeira"), kAna);
        store->append(agentB, chatB, ChatRole::user, QStringLiteral("segunda"), kAna);
        QCOMPARE(textsOf(store->messages(kAna, agentA, chatA)), QStringList{QStringLiteral("Uprimeira")});
        QCOMPARE(textsOf(store->messages(kAna, agentB, chatB)), QStringList{QStringLiteral("Usegunda")});

        store->deleteChat(kAna, agentA, chatA);
        QVERIFY(store->messages(kAna, agentA, chatA).isEmpty());
        QCOMPARE(textsOf(store->messages(kAna, agentB, chatB)), QStringList{QStringLiteral("Usegunda")});
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList{agentB + u'/' + chatB});
    }

    void deleteRemovesTheConversationAndItsMessages() {
        store->append(kZarvo, QStringLiteral("a"), ChatRole::user, QStringLiteral("1"), kAna);
        store->append(kZarvo, QStringLiteral("a"), ChatRole::agent, QStringLiteral("2"), kAna);
        // The same assistant and conversation id under another user, so a delete that left the
        // user out of its condition would remove this message too.
        store->append(kZarvo, QStringLiteral("a"), ChatRole::user, QStringLiteral("3"), kBruno);
        store->deleteChat(kAna, kZarvo, QStringLiteral("a"));
        QVERIFY(store->allChats(kAna).isEmpty());
        // Counts rows in the table itself. Messages left behind without their conversation would
        // not show in the lists, but they would show here: three were written and two must be
        // gone.
        QCOMPARE(countRows(databasePath(), QStringLiteral("messages")), 1);
        // The same id of another user stays, and so does its one message.
        QCOMPARE(textsOf(store->messages(kBruno, kZarvo, QStringLiteral("a"))), QStringList{QStringLiteral("U3")});
        // Deleting what does not exist is no error; an exception here would fail the test.
        store->deleteChat(kAna, kZarvo, QStringLiteral("nunca existiu"));
        // A new conversation under the deleted id starts over.
        store->append(kZarvo, QStringLiteral("a"), ChatRole::agent, QStringLiteral("de novo"), kAna);
        // Neither the two old messages nor the old title "1" may come back with the reused id.
        QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("a"))), QStringList{QStringLiteral("Ade novo")});
        QCOMPARE(store->chats(kAna, kZarvo).constFirst().title, QStringLiteral("Nova conversa"));
    }

    // ---- the earlier version's preferences values

    void earlierValuesAreMovedOverOnce() {
        withoutDatabase();
        // The list holds a number and a repeated name; neither may stop the move or bring the
        // conversations of zarvo over twice.
        fillEarlier(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["zarvo",5,"zarvo","tuli-v2"])"));
        // Damaged times count as the oldest; entries without an id are left out; a repeated id is one conversation.
        fillEarlier(LocalChatStore::indexKey(kAna, kZarvo),
                    QStringLiteral(R"([{"id":"a","title":"A","ts":"ontem"},{"id":"b","ts":20},{"id":"c","title":"C"},)"
                                   R"({"id":7,"title":"","ts":{"x":1}},{"title":"sem id","ts":99},)"
                                   R"({"id":"d","title":"D","ts":30.7},{"id":"b","title":"cópia","ts":99}])"));
        // Entries that are not objects are skipped, and the role "bot" is read as the agent.
        fillEarlier(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("b")),
                    QStringLiteral(R"([{"role":"user","content":"Minha VPN caiu"},"x",1,)"
                                   R"({"role":"bot","content":"Já verifico"}])"));
        // Cut off in the middle of the JSON. The conversation d must still come over, just without
        // messages.
        fillEarlier(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("d")), QStringLiteral("[{\"role\":"));
        fillEarlier(LocalChatStore::indexKey(kAna, kTuli), QStringLiteral(R"([{"id":"chat/1 ?&%","title":"Férias","ts":25}])"));
        // 205 messages, five over the limit, so the move has to drop m1 to m5 and keep m6 to m205.
        QString many = QStringLiteral("[");
        for (int i = 1; i <= 205; ++i)
            many += QStringLiteral(R"({"role":"user","content":"m%1"})").arg(i) + (i < 205 ? u',' : u']');
        fillEarlier(LocalChatStore::messagesKey(kAna, kTuli, QStringLiteral("chat/1 ?&%")), many);
        // An index the agents list missed, and another user.
        fillEarlier(LocalChatStore::indexKey(kAna, QStringLiteral("compras")), QStringLiteral(R"([{"id":"p","ts":5}])"));
        fillEarlier(LocalChatStore::agentsKey(kBruno), QStringLiteral(R"(["zarvo"])"));
        fillEarlier(LocalChatStore::indexKey(kBruno, kZarvo), QStringLiteral(R"([{"id":"b","title":"Do Bruno","ts":1}])"));
        // A setting that has nothing to do with conversations; the removal must pass it by.
        fillEarlier(QStringLiteral("theme_mode"), QStringLiteral("dark"));

        // The folder has no database yet, so constructing the store creates one and moves the
        // values over.
        reopen();

        const QList<ChatSummary> chats = store->chats(kAna, kZarvo);
        QCOMPARE(idsOf(chats), QStringList({"zarvo/d", "zarvo/b", "zarvo/a", "zarvo/c", "zarvo/7"}));
        QCOMPARE(chats.at(1).title, QStringLiteral("Nova conversa"));  // no title
        QCOMPARE(chats.at(4).title, QStringLiteral("Nova conversa"));  // empty title
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList({"zarvo/d", "tuli-v2/chat/1 ?&%", "zarvo/b", "compras/p",
                                                            "zarvo/a", "zarvo/c", "zarvo/7"}));
        QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("b"))),
                 QStringList({QStringLiteral("UMinha VPN caiu"), QStringLiteral("AJá verifico")}));
        QVERIFY(store->messages(kAna, kZarvo, QStringLiteral("d")).isEmpty());
        const QList<ChatMessage> kept = store->messages(kAna, kTuli, QStringLiteral("chat/1 ?&%"));
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.constFirst().text, QStringLiteral("m6"));
        QCOMPARE(idsOf(store->allChats(kBruno)), QStringList{QStringLiteral("zarvo/b")});
        QCOMPARE(store->allChats(kBruno).constFirst().title, QStringLiteral("Do Bruno"));

        // Removed from the preferences; the rest of them stays.
        QVERIFY(earlierKeys().isEmpty());
        QCOMPARE(prefs.inner.values.value(QStringLiteral("theme_mode")), QStringLiteral("dark"));

        // A removal cut short leaves a key behind: it is removed, not read again.
        fillEarlier(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["zarvo"])"));
        fillEarlier(LocalChatStore::indexKey(kAna, kZarvo), QStringLiteral(R"([{"id":"e","ts":1}])"));
        reopen();
        QVERIFY(earlierKeys().isEmpty());
        // Still the five from the first move. The conversation e was removed with its key but
        // never imported, because the database already existed.
        QCOMPARE(store->chats(kAna, kZarvo).size(), 5);
    }

    // Moved conversations go on under the store's rules: a damaged time is the oldest.
    void movedConversationsFollowTheLimits() {
        withoutDatabase();
        fillEarlier(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["zarvo"])"));
        QString index = QStringLiteral("[");
        // c1 to c50 get the times 1001 to 1050, except c40, whose time is no number. By the
        // numbers alone c1 would be the oldest, so only the rule for damaged times makes c40 the
        // one to go.
        for (int i = 1; i <= 50; ++i)
            index += (i == 40 ? QStringLiteral(R"({"id":"c40","title":"q40","ts":"ontem"})")
                              : QStringLiteral(R"({"id":"c%1","title":"q%1","ts":%2})").arg(i).arg(1000 + i)) +
                     (i < 50 ? u',' : u']');
        fillEarlier(LocalChatStore::indexKey(kAna, kZarvo), index);
        // Gives c40 a message, so the test can see it arrive with the move and disappear with the
        // eviction.
        fillEarlier(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("c40")),
                    QStringLiteral(R"([{"role":"user","content":"q40"}])"));
        reopen();
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("c40")).size(), 1);
        store->append(kZarvo, QStringLiteral("c51"), ChatRole::user, QStringLiteral("q51"), kAna);
        const QStringList ids = idsOf(store->chats(kAna, kZarvo));
        QCOMPARE(ids.size(), 50);
        QVERIFY(!ids.contains(QStringLiteral("zarvo/c40")));
        QVERIFY(store->messages(kAna, kZarvo, QStringLiteral("c40")).isEmpty());
        QCOMPARE(ids.constFirst(), QStringLiteral("zarvo/c51"));
    }

    // The real store of the platform: keys holding "@", "." and "/" are found and removed.
    void movedOverFromTheSystemSettings() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Kept so the variable can be put back below. A null value means it was not set, and then
        // it is removed again rather than set to an empty text.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // On Unix QSettings looks for its files under this directory, so the test neither reads
        // nor changes the settings of the person running it.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        const QString chat = QStringLiteral("chat/1 ?&%");
        {
            SettingsPreferences system;
            system.setValue(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["zarvo"])"));
            system.setValue(LocalChatStore::indexKey(kAna, kZarvo),
                            QStringLiteral(R"([{"id":"chat/1 ?&%","title":"Olá","ts":5},{"id":"chat","ts":4}])"));
            system.setValue(LocalChatStore::messagesKey(kAna, kZarvo, chat),
                            QStringLiteral("[{\"role\":\"user\",\"content\":\"Olá, \\\"mundo\\\"\\n😀\"},"
                                           "{\"role\":\"bot\",\"content\":\"Oi\"}]"));
            system.setValue(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("chat")),
                            QStringLiteral(R"([{"role":"user","content":"outra"}])"));
            system.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        }
        {
            SettingsPreferences system;
            // A subfolder of its own, because init() has already made a database in the folder
            // itself and the values are moved over only where there is none yet. The test does not
            // create it; the store does.
            LocalChatStore moved(folder->path() + QStringLiteral("/system"), system, clock);
            QCOMPARE(textsOf(moved.messages(kAna, kZarvo, chat)),
                     QStringList({QStringLiteral("UOlá, \"mundo\"\n😀"), QStringLiteral("AOi")}));
            QCOMPARE(textsOf(moved.messages(kAna, kZarvo, QStringLiteral("chat"))), QStringList{QStringLiteral("Uoutra")});
            QCOMPARE(idsOf(moved.allChats(kAna)), QStringList({QStringLiteral("zarvo/") + chat, QStringLiteral("zarvo/chat")}));
        }
        {
            // A new object, so the check reads what was really stored and not the state of the
            // object that did the removing.
            SettingsPreferences reopened;
            QVERIFY(reopened.keysStartingWith(QStringLiteral("lchat_")).isEmpty());
            QCOMPARE(reopened.value(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("dark")));
        }
        if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved);
    }

    // ---- the write-ahead log

    void theLogIsCheckpointedWhenIdleNeverInAMessage() {
        using namespace std::chrono_literals;
        store.reset();
        // The fourth argument is the idle time after which the log is written back, kept short
        // here so the test need not wait long.
        store = std::make_unique<LocalChatStore>(folder->path(), prefs, clock, 50ms);
        const QString log = databasePath() + QStringLiteral("-wal");
        const QString text = QStringLiteral("a impressora do terceiro andar mostra erro de papel. ").repeated(16);
        store->append(kZarvo, QStringLiteral("a"), ChatRole::user, text, kAna);
        // Measured after the first message, so the file growth checked below cannot come from
        // creating the tables.
        const qint64 fileBefore = QFileInfo(databasePath()).size();
        qint64 logBefore = QFileInfo(log).size();
        // Each append must make the log longer. After a complete checkpoint SQLite starts again at
        // the beginning of the log, so the next write would leave its size as it was.
        for (int i = 0; i < 20; ++i) {
            store->append(kZarvo, QStringLiteral("a"), ChatRole::agent, text, kAna);
            const qint64 logNow = QFileInfo(log).size();
            QVERIFY2(logNow > logBefore, "a message checkpointed the log");
            logBefore = logNow;
        }
        QCOMPARE(QFileInfo(databasePath()).size(), fileBefore);

        // Idle: the messages reach the file itself; at close the log is emptied.
        QTRY_VERIFY(QFileInfo(databasePath()).size() > fileBefore);
        store.reset();
        // The log may be gone or still be there with no content; both count as emptied.
        QCOMPARE(QFileInfo(log).exists() ? QFileInfo(log).size() : 0, 0);
        reopen();
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("a")).size(), 21);
    }

    void aLongLogIsCheckpointedWithoutWaitingForIdle() {
        using namespace std::chrono_literals;
        constexpr qint64 limit = 64 * 1024;
        store.reset();
        // An idle time of one hour cannot pass during the test, so any checkpoint seen here comes
        // from the size limit in the fifth argument.
        store = std::make_unique<LocalChatStore>(folder->path(), prefs, clock, 1h, limit);
        const QString log = databasePath() + QStringLiteral("-wal");
        const QString text = QStringLiteral("a impressora do terceiro andar mostra erro de papel. ").repeated(16);
        const qint64 fileBefore = QFileInfo(databasePath()).size();
        // Spread over c0, c1 and c2, 50 messages each. That stays under the 200 per conversation,
        // so all 150 rows must still be there at the end.
        for (int i = 0; i < 150; ++i) {
            store->append(kZarvo, QStringLiteral("c%1").arg(i % 3), ChatRole::user, text, kAna);
            // The limit may be overshot by the write that crosses it, but the log must stay below
            // twice its size, 131072 bytes.
            QVERIFY2(QFileInfo(log).size() < 2 * limit, qPrintable(QString::number(QFileInfo(log).size())));
        }
        // The text is 53 * 16 = 848 ASCII characters, so 150 of them make 127200 bytes. The store
        // is still open and the idle time has not passed, so the file can only have grown that
        // much through checkpoints made during the loop.
        QVERIFY(QFileInfo(databasePath()).size() > fileBefore + 150 * text.size());
        QCOMPARE(countRows(databasePath(), QStringLiteral("messages")), 150);
    }

    // ---- damage and failures

    void aDamagedFileIsSetAside() {
        store->append(kZarvo, QStringLiteral("perdida"), ChatRole::user, QStringLiteral("antes"), kAna);
        store.reset();
        // Leftovers of the log would belong to the old database, not to the garbage written next.
        // If the close already removed them, these calls do nothing.
        QFile::remove(databasePath() + QStringLiteral("-wal"));
        QFile::remove(databasePath() + QStringLiteral("-shm"));
        const QByteArray garbage = QByteArray("isto não é um banco de dados ").repeated(200);
        {
            QFile file(databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbage);
        }
        // The earlier version's values still come over into the new file.
        fillEarlier(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["tuli-v2"])"));
        fillEarlier(LocalChatStore::indexKey(kAna, kTuli), QStringLiteral(R"([{"id":"t","title":"T","ts":1}])"));
        clock.current = QDateTime(QDate(2026, 12, 16), QTime(14, 30, 5));
        const QString aside = databasePath() + QStringLiteral(".damaged-20261216-143005");
        // Has to be registered before reopen(), which logs the warning. QtTest also fails the test
        // if the message never comes, so this checks the warning as well. The file name is escaped
        // because its dots would match any character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged; set aside as .*%1")
                                                                  .arg(QRegularExpression::escape(QFileInfo(aside).fileName()))));
        reopen();

        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Byte for byte the same, so the damaged file was put aside as it was and not emptied or
        // repaired in place.
        QCOMPARE(kept.readAll(), garbage);
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList{QStringLiteral("tuli-v2/t")});
        store->append(kZarvo, QStringLiteral("nova"), ChatRole::user, QStringLiteral("depois"), kAna);
        QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("nova"))), QStringList{QStringLiteral("Udepois")});
        reopen();
        // The moved conversation and the new one. Opening the replacement file again must neither
        // set it aside nor start over.
        QCOMPARE(store->allChats(kAna).size(), 2);
    }

    void aFailedWriteIsReported_data() {
        QTest::addColumn<QString>("refused");  // table and operation the database refuses; empty: no folder at all
        QTest::newRow("message refused") << "messages INSERT";
        QTest::newRow("conversation refused") << "conversations INSERT";
        // Reached because the test has already filled the assistant: the 51st conversation needs a
        // deletion, and when that is refused the new message must not stay either.
        QTest::newRow("eviction refused") << "conversations DELETE";
        QTest::newRow("no folder can be made") << QString();
    }
    void aFailedWriteIsReported() {
        QFETCH(QString, refused);
        // All 50 conversations share one time and this one is written first, so it is the one an
        // eviction would choose. That is why its message is checked at the end.
        store->append(kZarvo, QStringLiteral("velha"), ChatRole::user, QStringLiteral("guardada"), kAna);
        for (int i = 1; i < 50; ++i)
            store->append(kZarvo, QStringLiteral("c%1").arg(i), ChatRole::user, QStringLiteral("q"), kAna);
        clock.advance(1000);
        if (refused.isEmpty()) {
            // A plain file where the folder should be: nothing can be made under it.
            QFile blocker(folder->filePath(QStringLiteral("arquivo")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // Constructing the store must not throw here, since it stands outside the try block.
            // The failure is expected from the append.
            store = std::make_unique<LocalChatStore>(blocker.fileName() + QStringLiteral("/dados"), prefs, clock);
        } else {
            const QStringList parts = refused.split(u' ');
            QVERIFY(refuseWrites(databasePath(), parts.at(0), parts.at(1)));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("local conversations: ")));

        try {
            // Every row must end in the same AppError with the text meant for the person; the
            // technical cause goes to the warning expected above.
            store->append(kZarvo, QStringLiteral("nova"), ChatRole::user, QStringLiteral("não cabe"), kAna);
            QFAIL("the write was not reported");
        } catch (const AppError& failure) {
            QCOMPARE(failure.message(), kWriteFailed);
        }
        // Nothing of the failed message is kept, and what was there stays.
        QVERIFY(store->messages(kAna, kZarvo, QStringLiteral("nova")).isEmpty());
        // In the row without a folder the store was replaced by one that never had a database, so
        // there is nothing earlier to compare.
        if (!refused.isEmpty()) {
            QCOMPARE(store->chats(kAna, kZarvo).size(), 50);
            QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("velha"))), QStringList{QStringLiteral("Uguardada")});
        }
    }

    void aFailedDeleteIsReported() {
        store->append(kZarvo, QStringLiteral("a"), ChatRole::user, QStringLiteral("1"), kAna);
        QVERIFY(refuseWrites(databasePath(), QStringLiteral("conversations"), QStringLiteral("DELETE")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("local conversations: ")));
        QVERIFY_THROWS_EXCEPTION(AppError, store->deleteChat(kAna, kZarvo, QStringLiteral("a")));
        // A refused delete leaves the conversation listed, in keeping with the exception the
        // caller received.
        QCOMPARE(store->chats(kAna, kZarvo).size(), 1);
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the event loop that QTRY_VERIFY
// needs.
QTEST_GUILESS_MAIN(TestLocalChatStore)
#include "tst_local_chat_store.moc"
