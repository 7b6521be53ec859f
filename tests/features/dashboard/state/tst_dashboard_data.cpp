/*
 * Checks how dashboard answers in JSON become typed values, and how those values become the
 * numbers and texts the dashboard shows. The reader tests pass small JSON texts to the fromJson
 * functions and expect either exact fields or a failure with one fixed message. The later tests
 * mostly build users and log entries in memory and pass them to the dashboard functions for
 * tickets, companies, shares, daily figures and tool-log texts. Some tests chain calls as a screen
 * would: tickets are counted per e-mail before users are matched to them, and companies are looked
 * up by e-mail before the log is filtered. No state is shared between tests.
 */
#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/data/dashboard_models.h"
#include "platform/app_error.h"
#include "support/failure_of.h"

#include <QtTest>

namespace {
Json parse(const char* text) { return Json::parse(text); }

// messages defaults to 0 because most tests care about the e-mail and company alone.
DashboardUser user(const QString& email, const QString& company, qint64 messages = 0) {
    DashboardUser u;
    u.email = email;
    u.company = company;
    u.messageCount = messages;
    return u;
}

// Returns true when read throws an AppError carrying the fixed dashboard message. An AppError with
// another message gives false, as does a normal return. An exception of another type is not caught
// here and leaves the test function.
template <typename F>
bool fails(F&& read) {
    try {
        read();
    } catch (const AppError& e) {
        return e.message() == dashboard::kUnexpectedAnswer;
    }
    return false;
}
}  // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. Column names and
// types there must match what QFETCH and QTEST ask for, or the test aborts at run time.
class TestDashboardData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- readers ---------------------------------------------------------

    void summaryReader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("users");
        QTest::newRow("empty object gives zeros") << QByteArray("{}") << false << qint64(0);
        QTest::newRow("whole numbers") << QByteArray(R"({"total_users":12,"total_messages":3})") << false << qint64(12);
        QTest::newRow("null is 0") << QByteArray(R"({"total_users":null})") << false << qint64(0);
        // The value is whole, but the decimal point makes it a real number in JSON, and the
        // summary takes integers alone. The daily reader below is looser and truncates reals.
        QTest::newRow("12.0 fails") << QByteArray(R"({"total_users":12.0})") << true << qint64(0);
        QTest::newRow("text 12 fails") << QByteArray(R"({"total_users":"12"})") << true << qint64(0);
        // Uses another field than the rows above, so the strictness is seen to cover total_logins
        // as well as total_users.
        QTest::newRow("boolean fails") << QByteArray(R"({"total_logins":true})") << true << qint64(0);
        QTest::newRow("a list fails") << QByteArray("[]") << true << qint64(0);
    }
    void summaryReader() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        const Json body = Json::parse(json.toStdString());
        // The fetched bool hides the helper of the same name, so the helper is reached through the
        // global scope.
        QCOMPARE(::fails([&] { DashboardSummary::fromJson(body); }), fails);
        // The value is read again only for rows expected to succeed; for the others fromJson would
        // throw out of the test. QTEST compares with the "users" column of the current row.
        if (!fails) QTEST(DashboardSummary::fromJson(body).totalUsers, "users");
    }

    void dailyReader() {
        // Labels accept a number and turn it into text, so 7 becomes "7". Reals are cut toward
        // zero: 3.7 gives 3 and -2.5 gives -2, where rounding down would give -3.
        const DashboardDaily d = DashboardDaily::fromJson(
            parse(R"({"labels":["2025-03-07",7],"messages":[3.7,2],"logins":[-2.5,1],"active_users":[0,0]})"));
        QCOMPARE(d.labels, (QStringList{u"2025-03-07"_qs, u"7"_qs}));
        QCOMPARE(d.messages, (QList<qint64>{3, 2}));
        QCOMPARE(d.logins, (QList<qint64>{-2, 1}));
        // active_users is absent here. A missing list is an error even when the other three are
        // present and empty.
        QVERIFY(fails([] { DashboardDaily::fromJson(parse(R"({"labels":[],"messages":[],"logins":[]})")); }));
        QVERIFY(fails([] {
            DashboardDaily::fromJson(parse(R"({"labels":[],"messages":"1","logins":[],"active_users":[]})"));
        }));
        // A number written as text fails inside a daily list, although DashboardUser::toInt
        // accepts the same text.
        QVERIFY(fails([] {
            DashboardDaily::fromJson(parse(R"({"labels":[],"messages":["1"],"logins":[],"active_users":[]})"));
        }));
        // 1e300 is far beyond the qint64 range. Casting such a double is undefined behaviour in
        // C++, so the reader has to reject it before converting.
        QVERIFY(fails([] {
            DashboardDaily::fromJson(parse(R"({"labels":[],"messages":[1e300],"logins":[],"active_users":[]})"));
        }));
    }

    void lenientInteger_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("value");
        QTest::newRow("text 7") << QByteArray(R"("7")") << qint64(7);
        QTest::newRow("text with blanks and sign") << QByteArray(R"("  -12 ")") << qint64(-12);
        // Text must hold a whole number to count, so "7.5" falls to 0, while the real number 7.9
        // in the next row is cut to 7.
        QTest::newRow("text 7.5") << QByteArray(R"("7.5")") << qint64(0);
        QTest::newRow("real 7.9") << QByteArray("7.9") << qint64(7);
        QTest::newRow("real -2.5") << QByteArray("-2.5") << qint64(-2);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("abc") << QByteArray(R"("abc")") << qint64(0);
        // The 0x prefix is honoured: 1 * 16 + 15 = 31. A leading zero alone does not switch to
        // octal, so "010" in the next row is 10 and not 8.
        QTest::newRow("hexadecimal") << QByteArray(R"("0x1F")") << qint64(31);
        QTest::newRow("leading zero is decimal") << QByteArray(R"("010")") << qint64(10);
        // A boolean is not treated as a number, so true gives 0 rather than 1.
        QTest::newRow("true") << QByteArray("true") << qint64(0);
        QTest::newRow("a list") << QByteArray("[1]") << qint64(0);
        QTest::newRow("whole number") << QByteArray("42") << qint64(42);
    }
    void lenientInteger() {
        QFETCH(QByteArray, json);
        QTEST(DashboardUser::toInt(Json::parse(json.toStdString())), "value");
    }

    void usersReader() {
        // A missing list and a null list both mean no users. The failures at the end of this test
        // show that another kind in its place is an error.
        QVERIFY(dashboard::usersFromJson(parse("{}")).isEmpty());
        QVERIFY(dashboard::usersFromJson(parse(R"({"users":null})")).isEmpty());
        // The first user mixes number forms to show that user counts go through the lenient rules:
        // "7" and 7.9 both give 7, and null gives 0. The second user is an empty object, which
        // still counts as an entry.
        const QList<DashboardUser> users = dashboard::usersFromJson(parse(
            R"({"users":[{"email":"a@x","company":" Quellon ","last_seen":"2025-03-07T10:00:00","message_count":"7",)"
            R"("conversation_count":7.9,"login_count":null,"systems_used":["sap",3]},{}]})"));
        QCOMPARE(users.size(), 2);
        // The reader keeps the blanks around the company. Trimming is left to the functions that
        // display or group it.
        QCOMPARE(users[0].company, u" Quellon "_qs);
        QCOMPARE(users[0].messageCount, 7);
        QCOMPARE(users[0].conversationCount, 7);
        QCOMPARE(users[0].loginCount, 0);
        QCOMPARE(users[0].systemsUsed, (QStringList{u"sap"_qs, u"3"_qs}));
        QCOMPARE(users[1].email, QString());
        // An entry that is not an object fails the whole read instead of being skipped.
        QVERIFY(fails([] { dashboard::usersFromJson(parse(R"({"users":[1]})")); }));
        QVERIFY(fails([] { dashboard::usersFromJson(parse(R"({"users":{}})")); }));
        QVERIFY(fails([] { dashboard::usersFromJson(parse(R"({"users":[{"systems_used":"sap"}]})")); }));
        QVERIFY(fails([] { dashboard::usersFromJson(parse("[]")); }));
    }

    void toolLogReader() {
        QVERIFY(dashboard::toolsLogFromJson(parse("{}")).isEmpty());
        const QList<ToolLogEntry> log = dashboard::toolsLogFromJson(
            parse(R"({"items":[{"timestamp":"t","execution_id":12},{"payload":{"z":1,"a":2,"m":3}}]})"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].executionId, u"12"_qs);
        // A missing payload becomes an empty object rather than null, so code that looks up keys
        // in it can treat both entries alike.
        QVERIFY(log[0].payload.is_object() && log[0].payload.empty());
        QStringList keys;
        // The keys must come back as z, a, m, the order in which they were sent. A JSON type that
        // sorts its keys would give a, m, z and change the order of the lines in the pretty text.
        for (auto it = log[1].payload.begin(); it != log[1].payload.end(); ++it) keys << json::toQString(it.key());
        QCOMPARE(keys, (QStringList{u"z"_qs, u"a"_qs, u"m"_qs}));
        QVERIFY(fails([] { dashboard::toolsLogFromJson(parse(R"({"items":[{"payload":[1]}]})")); }));
        QVERIFY(fails([] { dashboard::toolsLogFromJson(parse(R"({"items":["x"]})")); }));
    }

    // --- shared rules ----------------------------------------------------

    void companies_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<uint>("color");
        // The lookup trims blanks and ignores case, so this name gets the listed spelling and
        // colour. Colours are written as ARGB, with FF as full opacity.
        QTest::newRow("blanks around") << u"  quellon "_qs << u"Quellon"_qs << 0xFFF97316u;
        QTest::newRow("capitals") << u"SERVITRA"_qs << u"Servitra"_qs << 0xFF17A394u;
        QTest::newRow("ykon") << u"Ykon"_qs << u"YKON"_qs << 0xFFB35F56u;
        QTest::newRow("listed colour, plain name") << u"marvesa"_qs << u"Marvesa"_qs << 0xFFBA3906u;
        QTest::newRow("dunter") << u"Dunter"_qs << u"Dunter"_qs << 0xFFA81CFFu;
        // An unlisted name gets a capital first letter and the rest stays as typed, hence "ltda"
        // in lower case. It takes the grey fallback colour.
        QTest::newRow("unlisted") << u"acme ltda"_qs << u"Acme ltda"_qs << 0xFF6B7280u;
        QTest::newRow("empty") << QString() << u"Não Informada"_qs << 0xFF6B7280u;
        QTest::newRow("blanks only") << u"   "_qs << u"Não Informada"_qs << 0xFF6B7280u;
        QTest::newRow("Todas") << u"Todas"_qs << u"Todas"_qs << 0xFF6B7280u;
        // The text stays in capitals: it is not folded into the "Não Informada" label that an
        // empty name receives.
        QTest::newRow("accented key") << u"NÃO INFORMADA"_qs << u"NÃO INFORMADA"_qs << 0xFF6B7280u;
    }
    void companies() {
        QFETCH(QString, name);
        QTEST(dashboard::formatCompanyDisplayName(name), "shown");
        QTEST(dashboard::getCompanyColor(name).rgba(), "color");
    }

    void dayMonth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << u"2025-12-31"_qs << u"31/12"_qs;
        QTest::newRow("date and time") << u"2025-03-07T14:05:00Z"_qs << u"07/03"_qs;
        // Without dashes there is nothing to split, so the text is passed through unchanged, as it
        // is for a date that already uses slashes.
        QTest::newRow("no dashes") << u"hoje"_qs << u"hoje"_qs;
        QTest::newRow("already day/month/year") << u"07/03/2025"_qs << u"07/03/2025"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void dayMonth() {
        QFETCH(QString, text);
        QTEST(dashboard::formatToDayMonth(text), "shown");
    }

    // --- summary tab -----------------------------------------------------

    void extractEmail_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("email");
        QTest::newRow("text") << QByteArray(R"(" Ana@X.com ")") << u"ana@x.com"_qs;
        QTest::newRow("object") << QByteArray(R"({"email":"B@x"})") << u"b@x"_qs;
        QTest::newRow("object without email") << QByteArray(R"({"nome":"b"})") << QString();
        // The list is searched in order. The empty text and the object with a null e-mail yield
        // nothing, so "c@x" is taken and "d@x" is not reached.
        QTest::newRow("list") << QByteArray(R"(["", {"email":null}, "c@x", "d@x"])") << u"c@x"_qs;
        QTest::newRow("number") << QByteArray("12") << QString();
        QTest::newRow("boolean") << QByteArray("true") << QString();
        QTest::newRow("null") << QByteArray("null") << QString();
    }
    void extractEmail() {
        QFETCH(QByteArray, json);
        QTEST(dashboard::extractEmail(Json::parse(json.toStdString())), "email");
    }

    void ticketsCountForTheirUsers() {
        QList<ToolLogEntry> log(4);
        // An empty usuario_email does not end the search: the address comes from the usuario
        // object, trimmed and lowered to "ana@x". With the list in the next entry that makes two
        // tickets for her.
        log[0].payload = parse(R"({"usuario_email":"","usuario":{"email":" ANA@x "}})");
        log[1].payload = parse(R"({"usuario_email":["","ana@x"]})");
        log[2].payload = parse(R"({"usuario_email":"nobody@x"})");
        log[3].payload = parse(R"({"titulo":"sem solicitante"})");
        const QHash<QString, int> tickets = dashboard::ticketsPerEmail(log);
        QCOMPARE(tickets.value(u"ana@x"_qs), 2);
        const QList<DashboardUser> users{user(u"Ana@X"_qs, u"Quellon"_qs), user(u"bia@x"_qs, u"Quellon"_qs)};
        // The user is stored as "Ana@X" and still matches, so the user's address is lowered before
        // the lookup. The ticket of nobody@x adds nothing because no user in the list has that
        // address.
        QCOMPARE(dashboard::chamadosFor(users, tickets), 2);
        QCOMPARE(dashboard::chamadosFor({user(u"bia@x"_qs, {})}, tickets), 0);
    }

    void groupingIgnoresCaseButPieDoesNot() {
        const QList<DashboardUser> users{user(u"a@x"_qs, u"Quellon"_qs), user(u"b@x"_qs, u"quellon "_qs),
                                         user(u"c@x"_qs, QString()), user(u"d@x"_qs, u"beta"_qs),
                                         user(u"e@x"_qs, u"Alfa"_qs)};
        // The pie trims names but keeps their case, so "Quellon" and "quellon " become two slices
        // of 1 each, and five users give five slices.
        const auto pie = dashboard::usersPerCompany(users);
        QCOMPARE(pie.size(), 5);
        QCOMPARE(pie[0], qMakePair(u"Quellon"_qs, 1));
        QCOMPARE(pie[1], qMakePair(u"quellon"_qs, 1));
        QCOMPARE(pie[2], qMakePair(u"Não Informada"_qs, 1));
        const QList<dashboard::CompanyGroup> groups = dashboard::companyGroups(users);
        QStringList keys;
        for (const auto& g : groups) keys << g.key;
        // Groups are sorted without regard to case; a plain comparison would put "beta" after
        // "Quellon". The merged group shows the spelling of its first user, and its users keep
        // their input order.
        QCOMPARE(keys, (QStringList{u"Alfa"_qs, u"beta"_qs, u"Não Informada"_qs, u"Quellon"_qs}));
        QCOMPARE(groups[3].users.size(), 2);
        QCOMPARE(groups[3].users[1].email, u"b@x"_qs);
    }

    void legendShares_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("3 of 8") << 3 << 8 << 38;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        // 1 / 8 is 12.5 %, and the half goes up to 13. Rounding halves to the even number would
        // give 12.
        QTest::newRow("1 of 8 (12.5 up)") << 1 << 8 << 13;
        QTest::newRow("all") << 5 << 5 << 100;
        // With no users the share is 0; the total must not be used as a divisor here.
        QTest::newRow("no users") << 0 << 0 << 0;
    }
    void legendShares() {
        QFETCH(int, count);
        QFETCH(int, total);
        QTEST(dashboard::sharePercent(count, total), "percent");
    }

    // --- daily tab -------------------------------------------------------

    void factorAndRounding() {
        QList<DashboardUser> users;
        // The first 3 of 10 users belong to Cendral, which makes the factor 0.3.
        for (int i = 0; i < 10; ++i) users << user(QString::number(i), i < 3 ? u"Cendral"_qs : u"Servitra"_qs);
        const double factor = dashboard::companyFactor(users, u"Cendral"_qs);
        // 25 * 0.3 = 7.5 becomes 8, 7 * 0.3 = 2.1 becomes 2, and -7.5 becomes -8, so halves are
        // rounded away from zero.
        QCOMPARE(dashboard::spots({25, 7, -25}, factor), (QList<qint64>{8, 2, -8}));
        QCOMPARE(dashboard::companyFactor(users, u"Todas"_qs), 1.0);
        QCOMPARE(dashboard::spots({25, 7}, 1.0), (QList<qint64>{25, 7}));
        // No users gives 0.0 instead of the NaN that 0 / 0 would produce. The company is also
        // matched with its exact case, so "cendral" in the next check finds nobody.
        QCOMPARE(dashboard::companyFactor({}, u"Cendral"_qs), 0.0);
        QCOMPARE(dashboard::companyFactor(users, u"cendral"_qs), 0.0);
    }

    void companyOptionsKeepExactLabels() {
        const QList<DashboardUser> users{user(u"a"_qs, u"Quellon"_qs), user(u"b"_qs, u" quellon"_qs),
                                         user(u"c"_qs, u"Quellon"_qs), user(u"d"_qs, {})};
        // "Todas" comes first, then each label once in the order it is met. " quellon" is trimmed
        // but stays apart from "Quellon", which fits the exact match in companyFactor.
        QCOMPARE(dashboard::companyOptions(users),
                 (QStringList{u"Todas"_qs, u"Quellon"_qs, u"quellon"_qs, u"Não Informada"_qs}));
    }

    void bottomLabels_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("7") << 7 << QList<int>{0, 2, 4, 6};
        // Labels fall on every third day, and the last day is added when the step misses it: 12 is
        // followed by 13. With 7 days the step of 2 lands on 6 by itself, so the last day is not
        // repeated.
        QTest::newRow("14") << 14 << QList<int>{0, 3, 6, 9, 12, 13};
        QTest::newRow("30") << 30 << QList<int>{0, 5, 10, 15, 20, 25, 29};
        QTest::newRow("60") << 60 << QList<int>{0, 10, 20, 30, 40, 50, 59};
        QTest::newRow("1") << 1 << QList<int>{0};
        QTest::newRow("0") << 0 << QList<int>{};
    }
    void bottomLabels() {
        QFETCH(int, days);
        QTEST(dashboard::bottomLabelPositions(days), "positions");
    }

    // --- users and tool-log tabs -----------------------------------------

    void systemTags() {
        QCOMPARE(dashboard::systemTag(u"sap"_qs), u"SAP"_qs);
        QCOMPARE(dashboard::systemTag(u"q7"_qs), u"Q7"_qs);
        // The longer label belongs to the lower-case key alone: "CRM" below comes back unchanged.
        // "infra" shows a tag that is merely put in capitals.
        QCOMPARE(dashboard::systemTag(u"crm"_qs), u"CRM TX4"_qs);
        QCOMPARE(dashboard::systemTag(u"infra"_qs), u"INFRA"_qs);
        QCOMPARE(dashboard::systemTag(u"CRM"_qs), u"CRM"_qs);
    }

    void toolLogFilterAndTexts() {
        QList<ToolLogEntry> log(5);
        log[0].payload = parse(R"({"usuario_email":"ana@x","titulo":"   "})");
        log[1].payload = parse(R"({"usuario_email":"ANA@x"})");                      // case differs: not found
        log[2].payload = parse(R"({"usuario_email":{"email":"Ana@X"},"id_chamado":9})");  // object: its e-mail
        log[3].payload = parse(R"({})");
        log[3].executionId = QString();
        log[4].payload = parse(R"({"usuario":"bia@x"})");
        log[4].executionId = u"777"_qs;
        log[4].timestamp = u"2025-03-07T10:00:00Z"_qs;
        const QList<DashboardUser> users{user(u"ana@x"_qs, u"Quellon"_qs), user(u"bia@x"_qs, u"quellon"_qs),
                                         user(u"ana@x"_qs, u"Quellon"_qs)};
        const auto emails = dashboard::companyByEmail(users);
        // Entries 0 and 2 lead to ana@x, and entry 4 leads to bia@x through usuario. Her company
        // is "quellon", so the filter ignores case in company names, and both spellings find 3.
        // The repeated user does no harm.
        QCOMPARE(dashboard::filterByCompany(log, emails, u"Quellon"_qs).size(), 3);
        QCOMPARE(dashboard::filterByCompany(log, emails, u"quellon"_qs).size(), 3);
        // Entries 1 and 3 land here: an address that matches no user and an entry with no address
        // are both filed under the label for a missing company.
        const auto none = dashboard::filterByCompany(log, emails, u"Não Informada"_qs);
        QCOMPARE(none.size(), 2);
        QCOMPARE(dashboard::filterByCompany(log, emails, u"Todas"_qs).size(), 5);

        // A title made of blanks is shown as it is; the substitute text appears when the title is
        // missing.
        QCOMPARE(dashboard::ticketTitle(log[0]), u"   "_qs);
        QCOMPARE(dashboard::ticketTitle(log[1]), u"(Sem Título)"_qs);
        // The number comes from id_chamado. The separator stays at the end even though this entry
        // has no timestamp.
        QCOMPARE(dashboard::ticketSubtitle(log[2]), u"Chamado: #9  ·  Por: ana@x  ·  "_qs);
        QCOMPARE(dashboard::ticketSubtitle(log[3]), u"Chamado: #N/A  ·  Por: IA Sistema  ·  "_qs);
        // Without id_chamado the execution id takes its place, and the timestamp is cut to its
        // date.
        QCOMPARE(dashboard::ticketSubtitle(log[4]), u"Chamado: #777  ·  Por: bia@x  ·  2025-03-07"_qs);
    }

    void prettyGolden_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("text");
        const QString dates = u"Data de Abertura:      07/03/2025\n"_qs;
        // The time is cut at the dot, which removes the Z along with the fraction. In the next row
        // there is no dot, so the Z remains.
        QTest::newRow("fraction cut") << QByteArray("{}") << u"2025-03-07T14:05:09.123Z"_qs
                                      << dates + u"Horário de Abertura:   14:05:09\n"_qs;
        QTest::newRow("Z kept") << QByteArray("{}") << u"2025-03-07T14:05:09Z"_qs
                                << dates + u"Horário de Abertura:   14:05:09Z\n"_qs;
        QTest::newRow("empty timestamp") << QByteArray("{}") << QString()
                                         << u"Data de Abertura:      \nHorário de Abertura:   -\n"_qs;
        // Empresa and Prioridade come before the dates, whatever their place in the payload; the
        // rest follow in payload order. The blank descricao, the null zeta and usuario give no
        // line, while false is printed. 12.0 keeps its decimal, and the two underscores of a__b
        // become two spaces.
        QTest::newRow("known keys first, others in order")
            << QByteArray(R"({"numero_do_ticket":"HD-1","usuario":"x","descricao":"  ","prioridade":false,)"
                          R"("zeta":null,"valor":12.0,"lista":[1,"a",{"k":true}],"empresa":"Servitra","a__b":2})")
            << u"2025-03-07"_qs
            << u"Empresa:               Servitra\n"
               u"Prioridade:            false\n"
               u"Data de Abertura:      07/03/2025\n"
               u"Horário de Abertura:   -\n"
               u"Numero Do Ticket:      HD-1\n"
               u"Valor:                 12.0\n"
               u"Lista:                 [1, a, {k: true}]\n"
               u"A  B:                  2\n"_qs;
        // Labels are padded so that values start after 23 characters. This one takes 30 with its
        // colon, so it is followed by a single space and pushes its value to the right.
        QTest::newRow("long label not cut")
            << QByteArray(R"({"um_nome_de_campo_bem_comprido":1})") << u"hoje"_qs
            << u"Data de Abertura:      hoje\nHorário de Abertura:   -\nUm Nome De Campo Bem Comprido: 1\n"_qs;
    }
    void prettyGolden() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, timestamp);
        QTEST(JsonPretty::pretty(Json::parse(payload.toStdString()), timestamp), "text");
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestDashboardData)
#include "tst_dashboard_data.moc"
