/*
 * Checks how loosely shaped agent replies are read into a text and a list of actions, and how
 * actions and tool results are written back as JSON. Most tests are table driven: a slot ending in
 * _data fills the rows, and the slot of the same name runs once for each row. Parsed actions are
 * flattened to one line each by describe, so a single string comparison covers every field and
 * their order.
 */
#include "features/agent_tools/agent_reply.h"

#include <QtTest>

using namespace std::chrono_literals;

// Lets toolKinds keep the enum in a test column, which is stored as a QVariant. It specialises a
// Qt template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(AgentToolKind)

namespace {

// Aborts the whole run on a typing mistake in a row, so that it can't pass for a failure of the
// code under test. The JSON text "null" is a valid value here, not a failed parse.
Json parsed(const char* text) {
    const std::optional<Json> value = json::parse(QByteArray(text));
    if (!value) qFatal("bad JSON in test data: %s", text);
    return *value;
}

// One line per action: id|kind|tool|command|reason|seconds.
QString describe(const QList<AgentAction>& actions) {
    // An empty list gives an empty string, which is why rows without actions expect QString(). An
    // empty field leaves two bars side by side, as in
    // "act_1|powershell|run_powershell|hostname||30", which has no reason.
    QStringList lines;
    for (const AgentAction& a : actions)
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(a.id, agentToolKindName(a.kind), a.tool, a.command, a.reason)
                     .arg(a.timeout.count());
    return lines.join(u'\n');
}

}  // namespace

// Keeps no state between slots, so each test can run alone.
class TestAgentReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Bodies that came as text (a JSON string) or as decoded JSON.
    void replyShapes_data() {
        // True wraps the body in a JSON string, as if the back end had sent text; false parses it
        // first and passes the decoded value.
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("actions");

        QTest::newRow("plain text") << true << QStringLiteral("  Olá \n") << QStringLiteral("Olá") << QString();
        // Blanks around the JSON don't stop it from being recognised inside the text. A bare
        // string in the list becomes a run_powershell action with a numbered id and the 30 second
        // default.
        QTest::newRow("JSON inside text")
            << true << QStringLiteral(" \n {\"reply\":\"Oi\",\"actions\":[\"Get-Date\"]}  ") << QStringLiteral("Oi")
            << QStringLiteral("act_1|powershell|run_powershell|Get-Date||30");
        // When the text looks like JSON but doesn't parse, the user still gets it, with only the
        // outer blanks removed.
        QTest::newRow("broken JSON text is kept whole")
            << true << QStringLiteral("  {\"reply\": \"Oi\"  ") << QStringLiteral("{\"reply\": \"Oi\"") << QString();
        QTest::newRow("lone bracket stays text")
            << true << QStringLiteral("[") << QStringLiteral("[") << QString();
        QTest::newRow("list inside text") << true << QStringLiteral("[{\"output\":\"A\"},{\"output\":\"B\"}]")
                                          << QStringLiteral("A") << QString();
        QTest::newRow("empty text") << true << QStringLiteral("   ") << QString() << QString();
        QTest::newRow("null") << false << QStringLiteral("null") << QString() << QString();
        // Only the first element counts; the second reply is dropped, not joined on.
        QTest::newRow("list takes its first") << false << QStringLiteral(R"([{"response":"A"},{"response":"B"}])")
                                              << QStringLiteral("A") << QString();
        QTest::newRow("list of texts takes the first text")
            << false << QStringLiteral(R"(["  primeiro ", "segundo"])") << QStringLiteral("primeiro") << QString();
        // An empty list has no first element to take, so its own JSON becomes the text, unlike
        // null, which gives an empty one.
        QTest::newRow("empty list") << false << QStringLiteral("[]") << QStringLiteral("[]") << QString();
        QTest::newRow("number") << false << QStringLiteral("42") << QStringLiteral("42") << QString();
        QTest::newRow("boolean") << false << QStringLiteral("true") << QStringLiteral("true") << QString();
        // An empty string, an object and a list are all passed over, so the search goes on to
        // "answer", whose number is turned into "42".
        QTest::newRow("skips empty, objects and lists")
            << false << QStringLiteral(R"({"reply":"","output":{"x":1},"text":[1],"answer":42})")
            << QStringLiteral("42") << QString();
        QTest::newRow("text of a boolean key")
            << false << QStringLiteral(R"({"content":false})") << QStringLiteral("false") << QString();
        QTest::newRow("no text key") << false << QStringLiteral(R"({"other":"x"})") << QString() << QString();
        // A lone object stands for a list of one, so its action is numbered act_1.
        QTest::newRow("single tool call object")
            << false << QStringLiteral(R"({"tool_calls":{"name":"Shell","cmd":"ipconfig"}})") << QString()
            << QStringLiteral("act_1|powershell|Shell|ipconfig||30");
        // Numbered ids follow the place in the received list, not the count of accepted actions.
        // "dir" is second and becomes act_2 although the empty string before it was skipped; the
        // number 7 and the blank text are skipped too, and the object keeps its own id "x".
        QTest::newRow("positions count skipped items")
            << false
            << QStringLiteral(R"({"actions":["", "dir", 7, {"id":"x","tool":"powershell","command":"ls"}, "  "]})")
            << QString() << QStringLiteral("act_2|powershell|run_powershell|dir||30\nx|powershell|powershell|ls||30");
        QTest::newRow("null actions fall to the next key")
            << false << QStringLiteral(R"({"actions":null,"commands":["hostname"]})") << QString()
            << QStringLiteral("act_1|powershell|run_powershell|hostname||30");
        // Only a missing or null key lets the search continue, so the "hostname" under "tools" is
        // not run here.
        QTest::newRow("first present list wins even when empty")
            << false << QStringLiteral(R"({"actions":[],"tools":["hostname"]})") << QString() << QString();
        // Unlike a lone object, a lone string is not taken as a list of one, and no action
        // results.
        QTest::newRow("actions that are not a list")
            << false << QStringLiteral(R"({"reply":"ok","actions":"Get-Date"})") << QStringLiteral("ok") << QString();
        // Blanks decide only whether an item is skipped; a command that is kept must not be
        // trimmed.
        QTest::newRow("command text kept as received")
            << false << QStringLiteral(R"({"actions":["  Get-Process  "]})") << QString()
            << QStringLiteral("act_1|powershell|run_powershell|  Get-Process  ||30");
    }
    void replyShapes() {
        QFETCH(bool, asText);
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(QString, actions);
        const Json value = asText ? Json(json::fromQString(body)) : parsed(body.toUtf8().constData());
        const AgentReply reply = AgentReply::fromResponseData(value);
        QCOMPARE(reply.text, text);
        QCOMPARE(describe(reply.actions), actions);
        // The overload that takes a string must give the same whole reply, actions included, as
        // the JSON string does.
        if (asText) QCOMPARE(AgentReply::fromResponseData(body), reply);
    }

    void everyTextAlias_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"reply", "response", "output", "text", "message", "mensagem", "answer", "resposta",
                                "content"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void everyTextAlias() {
        QFETCH(QString, key);
        Json body = Json::object();
        // The blanks at both ends check that the text is trimmed under each key.
        body[json::fromQString(key)] = " resposta de " + json::fromQString(key) + " ";
        QCOMPARE(AgentReply::fromResponseData(body).text, QStringLiteral("resposta de ") + key);

        // Keys earlier in the list win, whatever the object's own order.
        const QStringList order = {"reply", "response", "output", "text", "message", "mensagem", "answer",
                                   "resposta", "content"};
        const qsizetype at = order.indexOf(key);
        // Each key is set against its next neighbour only; over all the rows that covers the order
        // of the whole list. "content" is last and has no neighbour to beat.
        if (at + 1 < order.size()) {
            Json both = Json::object();
            // The losing key goes in first, so a reader that simply took the object's first text
            // would return "depois" and fail.
            both[json::fromQString(order.at(at + 1))] = "depois";
            both[json::fromQString(key)] = "antes";
            QCOMPARE(AgentReply::fromResponseData(both).text, QStringLiteral("antes"));
        }
    }

    void everyActionAlias_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("actions");
        // Row names list the keys used for list, tool, id, command and reason, in that order where
        // present. A row without an id key expects act_1.
        QTest::newRow("actions/tool/id/command/reason")
            << R"({"actions":[{"tool":"run_powershell","id":"a","command":"c","reason":"r","timeout_seconds":5}]})"
            << "a|powershell|run_powershell|c|r|5";
        QTest::newRow("tool_calls/action/tool_call_id/cmd/description")
            << R"({"tool_calls":[{"action":"shell","tool_call_id":"b","cmd":"c","description":"r","timeout":6}]})"
            << "b|powershell|shell|c|r|6";
        QTest::newRow("tools/name/script/why")
            << R"({"tools":[{"name":"machine_info","script":"c","why":"r"}]})" << "act_1|machineInfo|machine_info|c|r|30";
        QTest::newRow("commands/input/intent")
            << R"({"commands":[{"name":"cmd","input":"c","intent":"r"}]})" << "act_1|powershell|cmd|c|r|30";
        QTest::newRow("arguments as command") << R"({"actions":[{"tool":"command","arguments":"c"}]})"
                                              << "act_1|powershell|command|c||30";
        // Each losing key is written before the winning one, so precedence has to come from the
        // reader's own order: tool over name, id over tool_call_id, command over cmd, reason over
        // intent, and timeout_seconds (8) over timeout (9).
        QTest::newRow("earlier keys win")
            << R"({"actions":[{"name":"n","tool":"powershell","cmd":"second","command":"first","timeout":9,"timeout_seconds":8,"tool_call_id":"t","id":"i","intent":"z","reason":"r"}]})"
            << "i|powershell|powershell|first|r|8";
        // A null counts as missing for every field, not just for the list of actions.
        QTest::newRow("null falls to the next key")
            << R"({"actions":[{"tool":null,"action":"shell","id":null,"tool_call_id":"t","command":null,"cmd":"c"}]})"
            << "t|powershell|shell|c||30";
        QTest::newRow("numbers in text form")
            << R"({"actions":[{"id":12,"tool":"shell","command":3.5}]})" << "12|powershell|shell|3.5||30";
        // An id that is present but empty is not replaced by act_1, so the expected line starts
        // with a bar.
        QTest::newRow("empty id is kept") << R"({"actions":[{"id":"","tool":"shell"}]})" << "|powershell|shell|||30";
    }
    void everyActionAlias() {
        QFETCH(QString, body);
        QFETCH(QString, actions);
        QCOMPARE(describe(AgentReply::fromResponseData(parsed(body.toUtf8().constData())).actions), actions);
    }

    void toolKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<AgentToolKind>("kind");
        // Case and outer blanks are ignored when a name is matched, as the last two names show.
        for (const char* n : {"run_powershell", "powershell", "run_shell", "shell", "cmd", "command", "  PowerShell ",
                              "RUN_SHELL"})
            QTest::newRow(n) << QString::fromLatin1(n) << AgentToolKind::powershell;
        for (const char* n : {"collect_machine_info", "machine_info", "machineinfo", "system_info", "MachineInfo",
                              " System_Info\t"})
            QTest::newRow(n) << QString::fromLatin1(n) << AgentToolKind::machineInfo;
        // Apart from case and outer blanks the match is exact: a space, a hyphen or an ".exe"
        // makes the name unknown. The empty name needs a row title of its own.
        for (const char* n : {"bash", "", "   ", "power shell", "machine-info", "cmd.exe"})
            QTest::newRow(*n ? n : "empty") << QString::fromLatin1(n) << AgentToolKind::unknown;
    }
    void toolKinds() {
        QFETCH(QString, name);
        QFETCH(AgentToolKind, kind);
        QCOMPARE(agentToolKindFromString(name), kind);
    }

    // Limits are held within 1 to 300 seconds. A number out of range moves to the nearer bound,
    // while a value that can't be read as a whole number of seconds gives the default of 30.
    void timeLimits_data() {
        QTest::addColumn<QString>("value");  // the JSON of "timeout_seconds"; empty: missing
        QTest::addColumn<int>("seconds");
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-20" << 1;
        QTest::newRow("too long") << "1000" << 300;
        QTest::newRow("fraction dropped") << "12.9" << 12;
        // Truncation gives 0, which is then raised to 1.
        QTest::newRow("negative fraction toward zero") << "-0.9" << 1;
        QTest::newRow("upper bound") << "300" << 300;
        // Far beyond any integer type, so it has to be capped before it is converted.
        QTest::newRow("huge number") << "1e300" << 300;
        // The largest unsigned 64-bit value. Read as signed it would be -1 and end up as 1 second
        // instead of 300.
        QTest::newRow("huge integer") << "18446744073709551615" << 300;
        QTest::newRow("text") << "\"45\"" << 45;
        QTest::newRow("text with blanks and sign") << "\" +45 \"" << 45;
        // A 0x prefix is accepted in text: 0x1F is 16 + 15 = 31.
        QTest::newRow("hexadecimal text") << "\"0x1F\"" << 31;
        QTest::newRow("negative text") << "\"-7\"" << 1;
        // Too many digits for 64 bits still counts as a large number, not as unreadable text, so
        // the result is the upper bound and not the default.
        QTest::newRow("huge text") << "\"99999999999999999999999\"" << 300;
        // Text must be a whole number: "12.5" gives the default, although the JSON number 12.9 is
        // cut to 12.
        QTest::newRow("fraction text") << "\"12.5\"" << 30;
        QTest::newRow("letters") << "\"abc\"" << 30;
        QTest::newRow("bare sign") << "\"-\"" << 30;
        QTest::newRow("bare prefix") << "\"0x\"" << 30;
        // A boolean is not taken as the number 1, which would have given 1 second.
        QTest::newRow("boolean") << "true" << 30;
        QTest::newRow("object") << "{\"s\":5}" << 30;
        QTest::newRow("null") << "null" << 30;
        QTest::newRow("missing") << "" << 30;
    }
    void timeLimits() {
        QFETCH(QString, value);
        QFETCH(int, seconds);
        Json object = Json::object();
        object["tool"] = "shell";
        // An empty value leaves the key out altogether, which is how the "missing" row differs
        // from the "null" one.
        if (!value.isEmpty()) object["timeout_seconds"] = parsed(value.toUtf8().constData());
        QCOMPARE(AgentAction::fromJson(object, 0).timeout, std::chrono::seconds(seconds));
        // "timeout" is read the same way.
        Json alias = Json::object();
        // This object names no tool, so the time limit must not depend on the tool being known.
        if (!value.isEmpty()) alias["timeout"] = parsed(value.toUtf8().constData());
        QCOMPARE(AgentAction::fromJson(alias, 4).timeout, std::chrono::seconds(seconds));
    }

    void actionDefaults() {
        // Positions start at 0 and ids at 1, so position 3 gives act_4.
        const AgentAction a = AgentAction::fromJson(Json::object(), 3);
        QCOMPARE(a.id, QStringLiteral("act_4"));
        QCOMPARE(a.kind, AgentToolKind::unknown);
        QCOMPARE(a.tool, QString());
        QCOMPARE(a.command, QString());
        QCOMPARE(a.reason, QString());
        QCOMPARE(a.timeout, 30s);
        // A nameless tool travels under its kind's name.
        QCOMPARE(json::dump(a.toJson()),
                 QByteArray(R"({"id":"act_4","tool":"unknown","command":"","reason":"","timeout_seconds":30})"));
    }

    // The input keys come in reverse, so the output order can't be copied from them. The text "60"
    // is written back as a number.
    void actionJsonKeepsKeyOrder() {
        const AgentAction a = AgentAction::fromJson(
            parsed(R"({"timeout":"60","reason":"ver a rede","command":"ipconfig /all","tool":"shell","id":"c1"})"), 0);
        QCOMPARE(json::dump(a.toJson()),
                 QByteArray(R"({"id":"c1","tool":"shell","command":"ipconfig /all","reason":"ver a rede","timeout_seconds":60})"));
        // Built by hand, without fromJson, so the 30 seconds come from the type's own default, and
        // the empty tool name is filled in from the kind.
        AgentAction info;
        info.id = QStringLiteral("m");
        info.kind = AgentToolKind::machineInfo;
        QCOMPARE(json::dump(info.toJson()),
                 QByteArray(R"({"id":"m","tool":"machineInfo","command":"","reason":"","timeout_seconds":30})"));
    }

    void resultJson_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("ok") << int(ToolExitStatus::ok) << "ok";
        QTest::newRow("error") << int(ToolExitStatus::error) << "error";
        QTest::newRow("denied") << int(ToolExitStatus::denied) << "denied";
        QTest::newRow("timeout") << int(ToolExitStatus::timeout) << "timeout";
        QTest::newRow("cancelled") << int(ToolExitStatus::cancelled) << "cancelled";
    }
    void resultJson() {
        QFETCH(int, status);
        QFETCH(QString, name);
        const auto s = ToolExitStatus(status);
        QCOMPARE(toolExitStatusName(s), name);
        // An exit code of 0 must still be written, so the writer has to test whether a code is
        // present and not whether it is nonzero.
        const AgentToolResult withCode{QStringLiteral("a1"), QStringLiteral("shell"), s, QStringLiteral("saída\n"),
                                       true, 0};
        QCOMPARE(json::dump(withCode.toJson()),
                 (R"({"id":"a1","tool":"shell","status":")" + name + R"(","output":"saída\n","truncated":true,"exit_code":0})")
                     .toUtf8());
        // Without a code the key is left out entirely, not written as null, while the empty output
        // keeps its key.
        const AgentToolResult withoutCode{QStringLiteral("a1"), QStringLiteral("shell"), s, QString(), false, {}};
        QCOMPARE(json::dump(withoutCode.toJson()),
                 (R"({"id":"a1","tool":"shell","status":")" + name + R"(","output":"","truncated":false})").toUtf8());
    }

    void resultOfAnActionNamesItsTool() {
        AgentAction named = AgentAction::fromJson(parsed(R"({"id":"x","tool":"Shell"})"), 0);
        // The name keeps the received spelling "Shell", not the kind's name, and a negative exit
        // code passes through unchanged.
        const AgentToolResult a = AgentToolResult::forAction(named, ToolExitStatus::error, QStringLiteral("falhou"),
                                                             false, -1);
        QCOMPARE(a.id, QStringLiteral("x"));
        QCOMPARE(a.tool, QStringLiteral("Shell"));
        QCOMPARE(a.exitCode, std::optional<int>(-1));
        // With no tool name the result falls back to the kind's name, as toJson does for an
        // action. Output, truncation and exit code are not checked for this one.
        AgentAction nameless;
        nameless.id = QStringLiteral("y");
        nameless.kind = AgentToolKind::machineInfo;
        QCOMPARE(AgentToolResult::forAction(nameless, ToolExitStatus::ok, {}).tool, QStringLiteral("machineInfo"));
    }

    void deeplyNestedTextDoesNotBreak() {
        // A list inside a list inside text, many times over: still a reply.
        QString nested = QStringLiteral("\"fim\"");
        // 250 levels must still be opened one by one down to the inner text.
        for (int i = 0; i < 250; ++i) nested = u'[' + nested + u']';
        QCOMPARE(AgentReply::fromResponseData(nested).text, QStringLiteral("fim"));
        QString tooDeep = QStringLiteral("1");
        // At 300 levels the text is no longer opened and comes back whole as the reply. The depth
        // limit may lie anywhere between the two values, but there must be one, and reaching it
        // must not lose the text.
        for (int i = 0; i < 300; ++i) tooDeep = u'[' + tooDeep + u']';
        QCOMPARE(AgentReply::fromResponseData(tooDeep).text, tooDeep);
    }
};

// No window is needed, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestAgentReply)
#include "tst_agent_reply.moc"
