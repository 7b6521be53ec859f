/*
 * Checks how suggestions and approver settings are decoded from JSON, how a suggestion's title is
 * derived, and how status texts map to the enum, with no server involved. Qt Test runs a slot once
 * per row of the slot with the same name plus _data, so a new case is usually just a new row. JSON
 * text goes through parse into the model's own decoder, and the result is turned back into text or
 * a count for comparison. Decoders take the current time as an argument, so the fixed kNow makes
 * the date fallback predictable.
 */
#include "features/suggestions/data/suggestion.h"
#include "platform/app_error.h"

#include <QtTest>

namespace {
const QDateTime kNow(QDate(2026, 12, 1), QTime(8, 0), Qt::LocalTime);

// Malformed JSON here is a mistake in the test itself, so qFatal aborts the whole run instead of
// failing one row. It also keeps the empty optional from being dereferenced.
Json parse(const char* text) {
    std::optional<Json> value = json::parse(QByteArray(text));
    if (!value) qFatal("bad test JSON: %s", text);
    return *value;
}

Suggestion read(const char* text) { return Suggestion::fromJson(parse(text), kNow); }

// True only if decoding throws an AppError that carries a message. An AppError with an empty
// message counts as false, and other exception types pass through to the caller.
bool listFails(const char* text) {
    try {
        suggestions::fromListAnswer(parse(text), kNow);
        return false;
    } catch (const AppError& e) {
        return !e.message().isEmpty();
    }
}
}  // namespace

class TestSuggestionModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every key read by its rule: good, absent, of the wrong kind.
    void readsEachKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The field text must be spelled exactly like a key of the hash in readsEachKey. An
        // unknown key looks up as an empty string, which equals the expected value of rows such as
        // "id absent".
        auto row = [](const char* name, const char* json, const char* field, const QString& expected) {
            QTest::newRow(name) << QByteArray(json) << QString::fromLatin1(field) << expected;
        };
        row("id text", R"({"id":"ef-1"})", "id", u"ef-1"_qs);
        // Numbers are accepted where text is expected and become their decimal text, while null
        // and a missing key both give an empty string.
        row("id number", R"({"id":42})", "id", u"42"_qs);
        row("id absent", R"({})", "id", QString());
        row("id null", R"({"id":null})", "id", QString());
        row("message", R"({"message":"Linha 1\nLinha 2"})", "message", u"Linha 1\nLinha 2"_qs);
        row("created_by number", R"({"created_by":7})", "createdBy", u"7"_qs);
        row("company", R"({"company":"Dornell Agro"})", "company", u"Dornell Agro"_qs);
        row("category bot", R"({"category":"bot"})", "category", u"bot"_qs);
        // Matching is case-sensitive: "BOT" is not "bot", so it falls back to melhoria just as a
        // missing or numeric category does.
        row("category BOT", R"({"category":"BOT"})", "category", u"melhoria"_qs);
        row("category absent", R"({})", "category", u"melhoria"_qs);
        row("category number", R"({"category":1})", "category", u"melhoria"_qs);
        row("status each", R"({"status":"aguardando_gestor"})", "status", u"aguardando_gestor"_qs);
        row("status em_analise", R"({"status":"em_analise"})", "status", u"em_analise"_qs);
        // Status follows the same pattern as category: wrong case, absence, an unknown word or a
        // number all end as nova instead of failing.
        row("status capitals", R"({"status":"EM_ANALISE"})", "status", u"nova"_qs);
        row("status absent", R"({})", "status", u"nova"_qs);
        row("status unknown", R"({"status":"arquivada"})", "status", u"nova"_qs);
        row("status number", R"({"status":3})", "status", u"nova"_qs);
        // Qt::ISODate adds a Z or an offset for times that are not local, so getting the bare text
        // back also shows that the value is held as local time.
        row("created_at", R"({"created_at":"2026-11-10T09:30:00"})", "createdAt", u"2026-11-10T09:30:00"_qs);
        // Without a readable date the time passed in is used, both for a missing key and for text
        // that is no date.
        row("created_at absent", R"({})", "createdAt", kNow.toString(Qt::ISODate));
        row("created_at garbage", R"({"created_at":"ontem"})", "createdAt", kNow.toString(Qt::ISODate));
        row("spec object", R"({"spec":{"titulo":"X"}})", "spec", uR"({"titulo":"X"})"_qs);
        row("spec null", R"({"spec":null})", "spec", u"{}"_qs);
        row("spec absent", R"({})", "spec", u"{}"_qs);
        row("estimate object", R"({"estimate":{"prazo":"2 semanas"}})", "estimate", uR"({"prazo":"2 semanas"})"_qs);
        // Entries that are not objects are dropped, so 3 and "x" vanish and two stamps remain. The
        // first has neither by nor comment and prints as "aprovado||:1;".
        row("stamps", R"({"approvals_ti":[3,{"decision":"aprovado"},"x",{"decision":"recusado","by":"a","comment":"c","at":"t"}]})",
            "approvalsTi", u"aprovado||:1;recusado|a|c:0;"_qs);
        row("stamps not a list", R"({"approvals_ti":{"decision":"aprovado"}})", "approvalsTi", QString());
        row("manager stamps", R"({"approvals_manager":[{"decision":"aprovado","by":"b"}]})", "approvalsManager",
            u"aprovado|b|:1;"_qs);
    }
    void readsEachKey() {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const Suggestion s = read(json.constData());
        // Writes each stamp as decision|by|comment:approved; where the bool prints as 1 or 0. The
        // "at" value is left out, so these rows do not check it.
        auto stamps = [](const QList<ApprovalStamp>& list) {
            QString out;
            for (const ApprovalStamp& a : list)
                out += a.decision + u'|' + a.by + u'|' + a.comment + u':' + QString::number(a.isApproved()) + u';';
            return out;
        };
        // Every field is rendered as text on each row so that a single comparison can serve them
        // all. The row then picks its own field by key.
        const QHash<QString, QString> got{
            {u"id"_qs, s.id},
            {u"message"_qs, s.message},
            {u"createdBy"_qs, s.createdBy},
            {u"company"_qs, s.company},
            {u"category"_qs, suggestion_category::apiText(s.category)},
            {u"status"_qs, SuggestionStatusX::apiText(s.status)},
            {u"createdAt"_qs, s.createdAt.toString(Qt::ISODate)},
            {u"spec"_qs, QString::fromUtf8(json::dump(s.spec))},
            {u"estimate"_qs, QString::fromUtf8(json::dump(s.estimate))},
            {u"approvalsTi"_qs, stamps(s.approvalsTi)},
            {u"approvalsManager"_qs, stamps(s.approvalsManager)},
        };
        QCOMPARE(got.value(field), expected);
    }

    // An unknown text decodes to nova, so a status whose text fromApi does not recognise would
    // come back as nova and fail here. The list is written by hand and has to grow with the enum.
    void statusTextsGoBothWays() {
        for (SuggestionStatus status : {SuggestionStatus::nova, SuggestionStatus::emAnalise,
                                        SuggestionStatus::aguardandoGestor, SuggestionStatus::aprovada,
                                        SuggestionStatus::recusada, SuggestionStatus::concluida})
            QCOMPARE(SuggestionStatusX::fromApi(SuggestionStatusX::apiText(status)), status);
        // The round trip would also pass if both directions shared the same misspelling, so one
        // text is pinned literally.
        QCOMPARE(SuggestionStatusX::apiText(SuggestionStatus::emAnalise), u"em_analise"_qs);
    }

    // One EF of the wrong shape fails the whole list.
    void listAnswer_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");  // -1: fails
        // A missing or null list means no suggestions, not an error.
        QTest::newRow("no key") << QByteArray(R"({})") << 0;
        QTest::newRow("null") << QByteArray(R"({"suggestions":null})") << 0;
        // A null spec is fine and counts as an item, unlike the text and list specs in the rows
        // below, which fail.
        QTest::newRow("two") << QByteArray(R"({"suggestions":[{"id":"a"},{"id":"b","spec":null}]})") << 2;
        QTest::newRow("spec as text") << QByteArray(R"({"suggestions":[{"id":"a"},{"id":"b","spec":"x"}]})") << -1;
        QTest::newRow("spec as list") << QByteArray(R"({"suggestions":[{"spec":[]}]})") << -1;
        QTest::newRow("estimate as number") << QByteArray(R"({"suggestions":[{"estimate":3}]})") << -1;
        // Stricter than the approval stamps, where an entry that is not an object is skipped: here
        // it fails the whole answer.
        QTest::newRow("item not an object") << QByteArray(R"({"suggestions":[{"id":"a"},"b"]})") << -1;
        QTest::newRow("list not an array") << QByteArray(R"({"suggestions":{"id":"a"}})") << -1;
        QTest::newRow("answer an array") << QByteArray(R"([])") << -1;
    }
    void listAnswer() {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        // The return matters: the call below would throw for these rows, and nothing in this slot
        // catches it.
        if (count < 0) {
            QVERIFY(listFails(json.constData()));
            return;
        }
        QCOMPARE(suggestions::fromListAnswer(parse(json.constData()), kNow).size(), count);
    }

    void tituloEf_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString sixty = QString(60, u'a');
        const QString sixtyOne = QString(61, u'b');
        // For melhoria the title comes from titulo, trimmed, even when nome is present. The next
        // row shows the reverse for bot.
        QTest::newRow("melhoria titulo") << u"melhoria"_qs << uR"({"titulo":"  Fechamento  ","nome":"X"})"_qs
                                         << u"m"_qs << u"Fechamento"_qs;
        QTest::newRow("bot nome") << u"bot"_qs << uR"({"nome":"FinBot","titulo":"X"})"_qs << u"m"_qs << u"FinBot"_qs;
        QTest::newRow("bot nome number") << u"bot"_qs << uR"({"nome":7})"_qs << u"m"_qs << u"7"_qs;
        // A name of spaces only counts as missing, so the trimmed message takes its place.
        QTest::newRow("bot blank nome") << u"bot"_qs << uR"({"nome":"   "})"_qs << u"  A mensagem  "_qs
                                        << u"A mensagem"_qs;
        // Sixty units is the longest message kept whole. At 61 it is cut to 57 plus one ellipsis
        // character, 58 in all.
        QTest::newRow("60 characters") << u"melhoria"_qs << u"{}"_qs << sixty << sixty;
        QTest::newRow("61 characters") << u"melhoria"_qs << u"{}"_qs << sixtyOne
                                       << QString(57, u'b') + QChar(0x2026);
        // With neither a name nor any visible message text, the title is built from the id, which
        // tituloEf sets to 42.
        QTest::newRow("blank message") << u"melhoria"_qs << u"{}"_qs << u"  \n "_qs << u"EF 42"_qs;
        // The 57th unit opens a surrogate pair: the cut keeps the emoji whole by leaving it out.
        QTest::newRow("emoji across the cut") << u"melhoria"_qs << u"{}"_qs
                                              << QString(56, u'c') + u"😀"_qs + QString(10, u'd')
                                              << QString(56, u'c') + QChar(0x2026);
        // Here 55 letters plus the two units of the emoji make exactly 57, so the emoji fits
        // before the cut and stays.
        QTest::newRow("emoji before the cut") << u"melhoria"_qs << u"{}"_qs
                                              << QString(55, u'c') + u"😀"_qs + QString(10, u'd')
                                              << QString(55, u'c') + u"😀"_qs + QChar(0x2026);
    }
    void tituloEf() {
        QFETCH(QString, category);
        QFETCH(QString, spec);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        Suggestion s;
        s.id = u"42"_qs;
        s.category = suggestion_category::fromApi(category);
        s.spec = parse(spec.toUtf8().constData());
        s.message = message;
        QCOMPARE(s.tituloEf(), expected);
    }

    void approversConfig_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("written");
        // Covers several rules at once: the number 3 becomes "3", the entry "skip" is dropped, and
        // an area without approvers gets an empty list. The available areas are read but not
        // written back.
        QTest::newRow("full") << QByteArray(R"({"ti":["a@x",3],"areas":[{"name":"Fin","approvers":["b@x"]},"skip",{"name":"RH"}],"available_areas":["Fin","Jur"]})")
                              << false << uR"({"ti":["a@x","3"],"areas":[{"name":"Fin","approvers":["b@x"]},{"name":"RH","approvers":[]}]})"_qs;
        // Missing and null lists both become empty ones, and ti and areas are still written.
        QTest::newRow("empty") << QByteArray(R"({})") << false << uR"({"ti":[],"areas":[]})"_qs;
        QTest::newRow("nulls") << QByteArray(R"({"ti":null,"areas":null,"available_areas":null})") << false
                               << uR"({"ti":[],"areas":[]})"_qs;
        // A list key holding another kind of value throws, whether at the top level or, as in the
        // last row, inside an area.
        QTest::newRow("ti text") << QByteArray(R"({"ti":"a@x"})") << true << QString();
        QTest::newRow("areas object") << QByteArray(R"({"areas":{}})") << true << QString();
        QTest::newRow("available number") << QByteArray(R"({"available_areas":1})") << true << QString();
        QTest::newRow("approvers text") << QByteArray(R"({"areas":[{"name":"Fin","approvers":"b@x"}]})") << true
                                        << QString();
    }
    void approversConfig() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QString, written);
        try {
            // Either outcome is checked against the row: getting past this line requires fails to
            // be false, and landing in the catch requires it to be true.
            const ApproversConfig config = ApproversConfig::fromJson(parse(json.constData()));
            QVERIFY(!fails);
            QCOMPARE(QString::fromUtf8(json::dump(config.toJson())), written);
            // The available areas never appear in the written text, so they are compared directly
            // on the one row that fills them. The QByteArray makes this a comparison of contents,
            // not of pointers.
            if (QByteArray(QTest::currentDataTag()) == "full") QCOMPARE(config.availableAreas, (QStringList{u"Fin"_qs, u"Jur"_qs}));
        } catch (const AppError&) {
            QVERIFY(fails);
        }
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSuggestionModel)
#include "tst_suggestion_model.moc"
