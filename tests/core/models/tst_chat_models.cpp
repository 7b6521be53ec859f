/*
 * Checks how chat messages and conversation summaries are read from JSON, and how a server list
 * and a local list of summaries are merged. Most table rows hold raw JSON as bytes, which parsed()
 * turns into a value before the model reads it, so a row can also state a wrong type or a missing
 * field. The summary tests share the placeholder title kUntitled: the reader puts it in place of
 * titles that say nothing, and the merge treats it as no title at all.
 */
#include "platform/app_error.h"
#include "core/models/chat_message.h"
#include "support/failure_of.h"

#include <QtTest/QTest>

using Summaries = QList<ChatSummary>;
// Makes the enum usable as a table column, since QTest stores column values by their meta type.
Q_DECLARE_METATYPE(ChatRole)

char* toString(const ChatSummary& s) {
    // QCOMPARE prints a summary through this on a mismatch and frees the returned buffer with
    // delete[]. The three texts are filled in by one arg call, so a %2 inside an id is not taken
    // for a placeholder.
    return QTest::toString(QStringLiteral("{%1 | %2 | %3}").arg(s.id, s.title, s.agentId));
}

namespace {
Json parsed(const char* text) {
    const auto value = json::parse(QByteArray(text));
    // Broken JSON here is a mistake in the test itself, so the run aborts instead of dereferencing
    // an empty result below.
    if (!value) qFatal("bad test JSON: %s", text);
    return *value;
}
const QString kUntitled = QStringLiteral("Nova conversa");
}  // namespace

class TestChatModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constructionStampsLocalTime() {
        const QDateTime before = QDateTime::currentDateTime();
        const ChatMessage m(ChatRole::agent, "Olá");
        const QDateTime after = QDateTime::currentDateTime();
        // The clock is read before and after construction, so the default time is checked by its
        // bounds and no exact value is needed.
        QVERIFY(m.time >= before && m.time <= after);
        // Checked apart because QDateTime compares instants only: a UTC stamp of the same moment
        // would pass the bounds above.
        QCOMPARE(m.time.timeSpec(), Qt::LocalTime);
        QCOMPARE(m.role, ChatRole::agent);
        QCOMPARE(m.text, QString("Olá"));

        const QDateTime fixed(QDate(2024, 5, 1), QTime(9, 30));
        QCOMPARE(ChatMessage(ChatRole::user, "x", fixed).time, fixed);
        QCOMPARE(ChatMessage::fromHistory(parsed(R"({"role":"bot"})"), fixed).time, fixed);
    }

    void fromHistory_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<ChatRole>("role");
        QTest::addColumn<QString>("text");

        QTest::newRow("bot") << QByteArray(R"({"role":"bot","content":"Oi"})") << ChatRole::agent << "Oi";
        // Only the exact text "bot" gives the agent role. Another case, a trailing blank, another
        // word, a number or no role at all falls to user.
        QTest::newRow("Bot is not bot") << QByteArray(R"({"role":"Bot","content":"Oi"})") << ChatRole::user << "Oi";
        QTest::newRow("bot with blank") << QByteArray(R"({"role":"bot ","content":"Oi"})") << ChatRole::user << "Oi";
        QTest::newRow("user") << QByteArray(R"({"role":"user","content":"Ajuda"})") << ChatRole::user << "Ajuda";
        QTest::newRow("assistant") << QByteArray(R"({"role":"assistant","content":"a"})") << ChatRole::user << "a";
        QTest::newRow("no role") << QByteArray(R"({"content":"a"})") << ChatRole::user << "a";
        QTest::newRow("role not text") << QByteArray(R"({"role":1,"content":"a"})") << ChatRole::user << "a";
        QTest::newRow("no content") << QByteArray(R"({"role":"bot"})") << ChatRole::agent << "";
        QTest::newRow("null content") << QByteArray(R"({"role":"bot","content":null})") << ChatRole::agent << "";
        // A number keeps its spelling from the source: 12.0 must not come out as 12.
        QTest::newRow("number content kept as written")
            << QByteArray(R"({"role":"bot","content":12.0})") << ChatRole::agent << "12.0";
        QTest::newRow("boolean content") << QByteArray(R"({"content":true})") << ChatRole::user << "true";
        // A message of the wrong shape is not an error: role and text just take their defaults,
        // user and empty.
        QTest::newRow("not an object") << QByteArray(R"(["bot","x"])") << ChatRole::user << "";
    }
    void fromHistory() {
        QFETCH(QByteArray, message);
        QFETCH(ChatRole, role);
        QFETCH(QString, text);
        const ChatMessage m = ChatMessage::fromHistory(parsed(message.constData()));
        QCOMPARE(m.role, role);
        QCOMPARE(m.text, text);
    }

    void summaryTitle_data() {
        QTest::addColumn<QByteArray>("conversation");
        QTest::addColumn<QString>("title");

        QTest::newRow("chat_ and digits") << QByteArray(R"({"id":"c1","title":"chat_123"})") << kUntitled;
        // The prefix is matched without regard to case, and what follows it need not be digits.
        QTest::newRow("CHAT_ in capitals") << QByteArray(R"({"id":"c1","title":"CHAT_Suporte"})") << kUntitled;
        QTest::newRow("Chat, blanks, chat_")
            << QByteArray(R"({"id":"c1","title":"Chat   chat_99"})") << kUntitled;
        // In a raw string, \t stays as two characters; the JSON parser makes the tab, so the title
        // holds a real one between "chat" and "CHAT_7".
        QTest::newRow("chat, tab, CHAT_") << QByteArray(R"({"id":"c1","title":"chat\tCHAT_7"})") << kUntitled;
        // Trimming comes before the comparison with the id: "  abc-1 " becomes "abc-1", equals the
        // id and so counts as no title.
        QTest::newRow("equal to the id after trimming")
            << QByteArray(R"({"id":"abc-1","title":"  abc-1 "})") << kUntitled;
        QTest::newRow("blank") << QByteArray(R"({"id":"c1","title":"   "})") << kUntitled;
        QTest::newRow("absent") << QByteArray(R"({"id":"c1"})") << kUntitled;
        QTest::newRow("null") << QByteArray(R"({"id":"c1","title":null})") << kUntitled;
        QTest::newRow("normal, trimmed") << QByteArray(R"({"id":"c1","title":"  Férias de julho \n"})")
                                         << "Férias de julho";
        // After "chat" and the blanks, "chat_" must follow at once; here "about" stands between
        // them, so the title is kept.
        QTest::newRow("chat without chat_ after it")
            << QByteArray(R"({"id":"c1","title":"chat about chat_x"})") << "chat about chat_x";
        QTest::newRow("chatchat_ needs a blank") << QByteArray(R"({"id":"c1","title":"chatchat_1"})")
                                                 << "chatchat_1";
        QTest::newRow("chat_ later in the title")
            << QByteArray(R"({"id":"c1","title":"Meu chat_1"})") << "Meu chat_1";
        QTest::newRow("id is only matched whole") << QByteArray(R"({"id":"abc","title":"abcd"})") << "abcd";
        QTest::newRow("number title") << QByteArray(R"({"id":"c1","title":12.0})") << "12.0";
    }
    void summaryTitle() {
        QFETCH(QByteArray, conversation);
        QFETCH(QString, title);
        QCOMPARE(ChatSummary::fromJson(parsed(conversation.constData())).title, title);
    }

    void summaryAgent_data() {
        QTest::addColumn<QByteArray>("conversation");
        QTest::addColumn<QString>("agentId");

        QTest::newRow("agent_id") << QByteArray(R"({"id":"c","agent_id":"quendra"})") << "quendra";
        QTest::newRow("agentId") << QByteArray(R"({"id":"c","agentId":"tuli"})") << "tuli";
        QTest::newRow("agent_id before agentId")
            << QByteArray(R"({"id":"c","agentId":"tuli","agent_id":"selka"})") << "selka";
        // A null counts as absent, so the second key is tried. With neither key usable, the agent
        // is "zarvo", as the next row shows.
        QTest::newRow("null agent_id falls back")
            << QByteArray(R"({"id":"c","agent_id":null,"agentId":"tuli"})") << "tuli";
        QTest::newRow("neither") << QByteArray(R"({"id":"c"})") << "zarvo";
        QTest::newRow("numeric agent_id") << QByteArray(R"({"id":"c","agent_id":42})") << "42";
        QTest::newRow("numeric agent_id as written") << QByteArray(R"({"id":"c","agent_id":12.0})") << "12.0";
    }
    void summaryAgent() {
        QFETCH(QByteArray, conversation);
        QFETCH(QString, agentId);
        const ChatSummary s = ChatSummary::fromJson(parsed(conversation.constData()));
        QCOMPARE(s.agentId, agentId);
        QCOMPARE(s.id, QString("c"));
    }

    void summaryWithoutTextIdFails_data() {
        QTest::addColumn<QByteArray>("conversation");
        QTest::newRow("missing") << QByteArray(R"({"title":"Férias"})");
        QTest::newRow("null") << QByteArray(R"({"id":null,"title":"Férias"})");
        // The id is stricter than title and agent_id: a number is not turned into text but makes
        // the whole entry fail.
        QTest::newRow("number") << QByteArray(R"({"id":12,"title":"Férias"})");
        QTest::newRow("object") << QByteArray(R"({"id":{"v":"a"}})");
        QTest::newRow("not an object") << QByteArray(R"("c1")");
    }
    void summaryWithoutTextIdFails() {
        QFETCH(QByteArray, conversation);
        // Every row must fail with this same message, whatever is wrong with the id.
        QCOMPARE(messageOf([&] { ChatSummary::fromJson(parsed(conversation.constData())); }),
                 QString("Conversa inválida na lista."));
    }

    void merge_data() {
        QTest::addColumn<Summaries>("server");
        QTest::addColumn<Summaries>("local");
        QTest::addColumn<Summaries>("merged");

        // Title and agent are chosen separately: the local title stands in for the server's
        // placeholder, while the agent still comes from the server.
        QTest::newRow("untitled on the server keeps the local title and takes the server agent")
            << Summaries{{"a", kUntitled, "quendra"}} << Summaries{{"a", "Férias", "zarvo"}}
            << Summaries{{"a", "Férias", "quendra"}};
        QTest::newRow("a real server title wins")
            << Summaries{{"a", "Férias 2", "zarvo"}} << Summaries{{"a", "Férias", "tuli"}}
            << Summaries{{"a", "Férias 2", "zarvo"}};
        // Only the exact placeholder counts as untitled. With a small n it is a real title, so it
        // beats the local "Férias".
        QTest::newRow("placeholder match is exact")
            << Summaries{{"a", "nova conversa", "zarvo"}} << Summaries{{"a", "Férias", "tuli"}}
            << Summaries{{"a", "nova conversa", "zarvo"}};
        QTest::newRow("both untitled: server entry")
            << Summaries{{"a", kUntitled, "tuli"}} << Summaries{{"a", kUntitled, "zarvo"}}
            << Summaries{{"a", kUntitled, "tuli"}};
        QTest::newRow("server only and local only are both kept")
            << Summaries{{"s", kUntitled, "zarvo"}} << Summaries{{"l", "Local", "tuli"}}
            << Summaries{{"s", kUntitled, "zarvo"}, {"l", "Local", "tuli"}};
        // Ids are sorted as text, highest first, so "2024-07" leads. Which list an entry came from
        // plays no part: the server's June lands between two local months.
        QTest::newRow("newest id first")
            << Summaries{{"2024-06", "Junho", "zarvo"}}
            << Summaries{{"2024-05", "Maio", "zarvo"}, {"2024-07", "Julho", "zarvo"}}
            << Summaries{{"2024-07", "Julho", "zarvo"}, {"2024-06", "Junho", "zarvo"},
                         {"2024-05", "Maio", "zarvo"}};
        QTest::newRow("overwritten id appears once")
            << Summaries{{"2024-05", "Maio novo", "tuli"}, {"2024-07", "Julho", "zarvo"}}
            << Summaries{{"2024-05", "Maio", "zarvo"}, {"2024-06", "Junho", "zarvo"}}
            << Summaries{{"2024-07", "Julho", "zarvo"}, {"2024-06", "Junho", "zarvo"},
                         {"2024-05", "Maio novo", "tuli"}};
        // Descending by code unit: é (0xE9), b (0x62), a (0x61), B (0x42). An order that follows
        // the language would put B beside b, ahead of a.
        QTest::newRow("plain code-unit order")
            << Summaries{{"B", "1", "z"}, {"é", "2", "z"}} << Summaries{{"a", "3", "z"}, {"b", "4", "z"}}
            << Summaries{{"é", "2", "z"}, {"b", "4", "z"}, {"a", "3", "z"}, {"B", "1", "z"}};
        // The second copy is merged onto the first: being untitled it leaves "Férias" in place,
        // but its agent "tuli" replaces "zarvo". One entry remains.
        QTest::newRow("repeated server id: untitled copy keeps the earlier title")
            << Summaries{{"a", "Férias", "zarvo"}, {"a", kUntitled, "tuli"}} << Summaries{}
            << Summaries{{"a", "Férias", "tuli"}};
        QTest::newRow("both empty") << Summaries{} << Summaries{} << Summaries{};
    }
    void merge() {
        QFETCH(Summaries, server);
        QFETCH(Summaries, local);
        QFETCH(Summaries, merged);
        QCOMPARE(mergeChatSummaries(server, local), merged);
    }
};

QTEST_GUILESS_MAIN(TestChatModels)
#include "tst_chat_models.moc"
