#include "features/conversations/local_chat_store.h"
#include "platform/preferences.h"
#include "support/fakes.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");
const QString kZarvo = QStringLiteral("zarvo");
const QString kTuli = QStringLiteral("tuli-v2");

// Counts the writes of each key, so tests see what was written and what was not.
class CountingPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString& key) const override { return inner.value(key); }
    void setValue(const QString& key, const QString& value) override {
        writes[key] += 1;
        inner.setValue(key, value);
    }
    void remove(const QString& key) override { inner.remove(key); }

    MemoryPreferences inner;
    QHash<QString, int> writes;
};

QStringList idsOf(const QList<ChatSummary>& list) {
    QStringList out;
    for (const ChatSummary& s : list) out << s.agentId + u'/' + s.id;
    return out;
}

QStringList textsOf(const QList<ChatMessage>& list) {
    QStringList out;
    for (const ChatMessage& m : list) out << (m.role == ChatRole::user ? u'U' : u'A') + m.text;
    return out;
}

}  // namespace

class TestLocalChatStore : public QObject {
    Q_OBJECT

    CountingPreferences prefs;
    FakeClock clock;
    std::unique_ptr<LocalChatStore> store;

    QString stored(const QString& key) const { return prefs.inner.values.value(key, QStringLiteral("<none>")); }

private Q_SLOTS:
    void init() {
        prefs.inner.values.clear();
        prefs.writes.clear();
        clock.current = QDateTime::fromMSecsSinceEpoch(1760000000000);
        store = std::make_unique<LocalChatStore>(prefs, clock);
    }

    void storesUnderItsKeysInKeyOrder() {
        store->append(kZarvo, QStringLiteral("chat_1"), ChatRole::agent, QStringLiteral("Olá! Sou o Zarvo."), kAna);
        clock.advance(1500);
        store->append(kZarvo, QStringLiteral("chat_1"), ChatRole::user, QStringLiteral("Minha VPN caiu"), kAna);

        QCOMPARE(stored(QStringLiteral("lchat_msg_ana.souza@grupodornell.com.br_zarvo_chat_1")),
                 QStringLiteral(R"([{"role":"bot","content":"Olá! Sou o Zarvo."},{"role":"user","content":"Minha VPN caiu"}])"));
        QCOMPARE(stored(QStringLiteral("lchat_idx_ana.souza@grupodornell.com.br_zarvo")),
                 QStringLiteral(R"([{"id":"chat_1","title":"Minha VPN caiu","ts":1760000001500}])"));
        QCOMPARE(stored(QStringLiteral("lchat_agents_ana.souza@grupodornell.com.br")), QStringLiteral(R"(["zarvo"])"));
        QCOMPARE(textsOf(store->messages(kAna, kZarvo, QStringLiteral("chat_1"))),
                 QStringList({QStringLiteral("AOlá! Sou o Zarvo."), QStringLiteral("UMinha VPN caiu")}));
        // Another user of the same computer sees nothing of it.
        QVERIFY(store->allChats(kBruno).isEmpty());
        QVERIFY(store->messages(kBruno, kZarvo, QStringLiteral("chat_1")).isEmpty());
    }

    void agentsListInOrderOfFirstUseWrittenOnce() {
        store->append(kTuli, QStringLiteral("c1"), ChatRole::user, QStringLiteral("a"), kAna);
        store->append(kZarvo, QStringLiteral("c2"), ChatRole::user, QStringLiteral("b"), kAna);
        store->append(kTuli, QStringLiteral("c3"), ChatRole::user, QStringLiteral("c"), kAna);
        store->append(kTuli, QStringLiteral("c1"), ChatRole::agent, QStringLiteral("d"), kAna);
        QCOMPARE(stored(LocalChatStore::agentsKey(kAna)), QStringLiteral(R"(["tuli-v2","zarvo"])"));
        QCOMPARE(prefs.writes.value(LocalChatStore::agentsKey(kAna)), 2);
    }

    void messagesKeepTheNewest200() {
        for (int i = 1; i <= 201; ++i)
            store->append(kZarvo, QStringLiteral("c"), i % 2 ? ChatRole::user : ChatRole::agent,
                          QStringLiteral("m%1").arg(i), kAna);
        const QList<ChatMessage> kept = store->messages(kAna, kZarvo, QStringLiteral("c"));
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.constFirst().text, QStringLiteral("m2"));
        QCOMPARE(kept.constFirst().role, ChatRole::agent);
        QCOMPARE(kept.constLast().text, QStringLiteral("m201"));
        QCOMPARE(store->chats(kAna, kZarvo).size(), 1);
    }

    // A full index drops the conversation whose last message is oldest, with
    // its messages; the order of first writing does not matter.
    void fullIndexDropsTheOldestConversation_data() {
        QTest::addColumn<QString>("damage");  // what the index entry of c40 holds as "ts"; empty: left alone
        QTest::addColumn<QString>("evicted");
        QTest::newRow("oldest by time") << QString() << QStringLiteral("c2");
        QTest::newRow("unreadable time counts as oldest") << QStringLiteral(R"("ontem")") << QStringLiteral("c40");
        QTest::newRow("missing time counts as oldest") << QStringLiteral("null") << QStringLiteral("c40");
    }
    void fullIndexDropsTheOldestConversation() {
        QFETCH(QString, damage);
        QFETCH(QString, evicted);
        for (int i = 1; i <= 50; ++i) {
            store->append(kZarvo, QStringLiteral("c%1").arg(i), ChatRole::user, QStringLiteral("q%1").arg(i), kAna);
            clock.advance(1000);
        }
        // The conversation written first is now the most recent one.
        store->append(kZarvo, QStringLiteral("c1"), ChatRole::agent, QStringLiteral("resposta"), kAna);
        clock.advance(1000);
        if (!damage.isEmpty()) {
            QString index = stored(LocalChatStore::indexKey(kAna, kZarvo));
            const QRegularExpression entry(QStringLiteral(R"("id":"c40","title":"q40","ts":\d+)"));
            QVERIFY(index.contains(entry));
            index.replace(entry, QStringLiteral(R"("id":"c40","title":"q40","ts":)") + damage);
            prefs.inner.values.insert(LocalChatStore::indexKey(kAna, kZarvo), index);
        }

        store->append(kZarvo, QStringLiteral("c51"), ChatRole::user, QStringLiteral("q51"), kAna);

        const QStringList ids = idsOf(store->chats(kAna, kZarvo));
        QCOMPARE(ids.size(), 50);
        QVERIFY(!ids.contains(QStringLiteral("zarvo/") + evicted));
        QVERIFY(ids.contains(QStringLiteral("zarvo/c1")));
        QVERIFY(ids.contains(QStringLiteral("zarvo/c51")));
        QVERIFY(!prefs.inner.values.contains(LocalChatStore::messagesKey(kAna, kZarvo, evicted)));
        QVERIFY(prefs.inner.values.contains(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("c1"))));
        QCOMPARE(ids.constFirst(), QStringLiteral("zarvo/c51"));
        QCOMPARE(ids.at(1), QStringLiteral("zarvo/c1"));
    }

    void theNewConversationIsNeverTheOneDropped() {
        // Every stored time lies in the future of the clock (a clock set back).
        for (int i = 1; i <= 50; ++i)
            store->append(kZarvo, QStringLiteral("c%1").arg(i), ChatRole::user, QStringLiteral("q"), kAna);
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
        const QString a46 = QString(46, u'a');
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("blanks") << QStringLiteral("  \t Impressora   não\n\n imprime \r\n ")
                                << QStringLiteral("Impressora não imprime");
        QTest::newRow("exactly 46") << a46 << a46;
        QTest::newRow("47 is cut") << a46 + u'b' << a46 + QStringLiteral("…");
        QTest::newRow("60 is cut") << QString(60, u'x') << QString(46, u'x') + QStringLiteral("…");
        QTest::newRow("cut after flattening") << QStringLiteral("  ") + QString(30, u'a') + QStringLiteral("    \n") +
                                                     QString(15, u'b')
                                              << QString(30, u'a') + u' ' + QString(15, u'b');
        QTest::newRow("pair counts once") << QString(45, u'a') + emoji << QString(45, u'a') + emoji;
        QTest::newRow("pair at the cut is kept whole")
            << QString(45, u'a') + emoji + emoji << QString(45, u'a') + emoji + QStringLiteral("…");
        QTest::newRow("pair after the cut goes whole")
            << a46 + emoji << a46 + QStringLiteral("…");
        QTest::newRow("all pairs") << emoji.repeated(50) << emoji.repeated(46) + QStringLiteral("…");
        QTest::newRow("empty") << QStringLiteral(" \n ") << QString();
    }
    void titles() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        const QString made = LocalChatStore::titleFrom(text);
        QCOMPARE(made, title);
        for (qsizetype i = 0; i < made.size(); ++i) {
            if (made.at(i).isHighSurrogate()) QVERIFY(i + 1 < made.size() && made.at(i + 1).isLowSurrogate());
            if (made.at(i).isLowSurrogate()) QVERIFY(i > 0 && made.at(i - 1).isHighSurrogate());
        }
    }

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

        QCOMPARE(idsOf(store->chats(kAna, kZarvo)), QStringList({"zarvo/z1", "zarvo/z2"}));
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList({"zarvo/z1", "tuli-v2/t2", "zarvo/z2", "tuli-v2/t1"}));
        // The index keeps the order of first writing.
        QVERIFY(stored(LocalChatStore::indexKey(kAna, kZarvo)).indexOf(QLatin1String("z1")) <
                stored(LocalChatStore::indexKey(kAna, kZarvo)).indexOf(QLatin1String("z2")));
    }

    // A damaged "ts" does not hide the other local conversations.
    void unreadableTimesCountAsOldest() {
        prefs.inner.values.insert(
            LocalChatStore::indexKey(kAna, kZarvo),
            QStringLiteral(R"([{"id":"a","title":"A","ts":"ontem"},{"id":"b","ts":20},{"id":"c","title":"C"},)"
                           R"({"id":7,"title":"","ts":{"x":1}},{"title":"sem id","ts":99},{"id":"d","title":"D","ts":30.7}])"));
        prefs.inner.values.insert(LocalChatStore::agentsKey(kAna), QStringLiteral(R"(["zarvo",5,"zarvo"])"));

        const QList<ChatSummary> chats = store->chats(kAna, kZarvo);
        QCOMPARE(idsOf(chats), QStringList({"zarvo/d", "zarvo/b", "zarvo/a", "zarvo/c", "zarvo/7"}));
        QCOMPARE(chats.at(1).title, QStringLiteral("Nova conversa"));  // no title
        QCOMPARE(chats.at(4).title, QStringLiteral("Nova conversa"));  // empty title
        QCOMPARE(idsOf(store->allChats(kAna)), idsOf(chats));
    }

    void damagedValuesReadAsEmpty_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not JSON") << QStringLiteral("[{\"role\":") << 0;
        QTest::newRow("not a list") << QStringLiteral(R"({"role":"user","content":"x"})") << 0;
        QTest::newRow("items that are not objects")
            << QStringLiteral(R"(["x",1,null,{"role":"bot","content":"ok"},[]])") << 1;
    }
    void damagedValuesReadAsEmpty() {
        QFETCH(QString, value);
        QFETCH(int, kept);
        const QString key = LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("c"));
        prefs.inner.values.insert(key, value);
        prefs.inner.values.insert(LocalChatStore::indexKey(kAna, kZarvo), value);
        prefs.inner.values.insert(LocalChatStore::agentsKey(kAna), value);
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("c")).size(), kept);
        QVERIFY(store->allChats(kAna).isEmpty());

        store->append(kZarvo, QStringLiteral("c"), ChatRole::user, QStringLiteral("nova"), kAna);
        const QList<ChatMessage> after = store->messages(kAna, kZarvo, QStringLiteral("c"));
        QCOMPARE(after.size(), kept + 1);
        QCOMPARE(after.constLast().text, QStringLiteral("nova"));
        QCOMPARE(idsOf(store->allChats(kAna)), QStringList({"zarvo/c"}));
    }

    void deleteRemovesEntryAndMessages() {
        store->append(kZarvo, QStringLiteral("a"), ChatRole::user, QStringLiteral("1"), kAna);
        store->append(kZarvo, QStringLiteral("b"), ChatRole::user, QStringLiteral("2"), kAna);
        // A damaged index holding the id twice loses both.
        QString index = stored(LocalChatStore::indexKey(kAna, kZarvo));
        index.insert(1, QStringLiteral(R"({"id":"a","title":"cópia","ts":1},)"));
        prefs.inner.values.insert(LocalChatStore::indexKey(kAna, kZarvo), index);

        store->deleteChat(kAna, kZarvo, QStringLiteral("a"));
        QCOMPARE(idsOf(store->chats(kAna, kZarvo)), QStringList({"zarvo/b"}));
        QVERIFY(!prefs.inner.values.contains(LocalChatStore::messagesKey(kAna, kZarvo, QStringLiteral("a"))));
        QCOMPARE(store->messages(kAna, kZarvo, QStringLiteral("b")).size(), 1);

        store->deleteChat(kAna, kZarvo, QStringLiteral("b"));
        QCOMPARE(stored(LocalChatStore::indexKey(kAna, kZarvo)), QStringLiteral("[]"));
        QCOMPARE(stored(LocalChatStore::agentsKey(kAna)), QStringLiteral(R"(["zarvo"])"));
        QVERIFY(store->allChats(kAna).isEmpty());
    }

    // The real store of the platform keeps keys holding "@", "." and "/".
    void roundTripThroughTheSystemSettings() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        {
            SettingsPreferences system;
            LocalChatStore real(system, clock);
            const QString chat = QStringLiteral("chat/1 ?#%");
            real.append(kZarvo, chat, ChatRole::user, QStringLiteral("Olá, \"mundo\"\n😀"), kAna);
            real.append(kZarvo, chat, ChatRole::agent, QStringLiteral("Oi"), kAna);
            SettingsPreferences reopened;
            LocalChatStore again(reopened, clock);
            QCOMPARE(textsOf(again.messages(kAna, kZarvo, chat)),
                     QStringList({QStringLiteral("UOlá, \"mundo\"\n😀"), QStringLiteral("AOi")}));
            QCOMPARE(idsOf(again.allChats(kAna)), QStringList({QStringLiteral("zarvo/") + chat}));
            again.deleteChat(kAna, kZarvo, chat);
            QVERIFY(real.messages(kAna, kZarvo, chat).isEmpty());
        }
        if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_GUILESS_MAIN(TestLocalChatStore)
#include "tst_local_chat_store.moc"
