/*
 * Checks how the people model reads back-end JSON into jobs, steps, worker status and directory
 * users, and which labels, colours and day counts it derives from them. Most tests come in pairs:
 * a _data() function lists inputs with the expected values, and its partner feeds them to the
 * model and compares the results field by field. Enums pass through the tables as int, and a
 * missing number as a sentinel outside the values used there. Malformed values are expected to end
 * in a default, an unknown or no value, not in a failure. The tests share no state and can run in
 * any order.
 */
#include "features/people/data/directory_user.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/data/worker_status.h"

#include <QTimeZone>
#include <QtTest>

namespace {
// Dereferences the result without a check, so the text passed in must be valid JSON.
Json parse(const char* text) { return *json::parse(QByteArray(text)); }
}  // namespace

// Lets an optional date be a table column in dateRule_data(), where an empty optional stands for a
// refused value.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class TestPeopleModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the fields that matter to it and leaves the rest out, so the table also fixes
    // the defaults: a missing type reads as licenca, a missing status as pending.
    void jobReader_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeLabel");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusLabel");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("steps");
        using T = JobType;
        using S = JobStatus;
        QTest::newRow("only target") << QByteArray(R"({"target":"a@x.com"})") << "a@x.com" << int(T::licenca)
                                     << "Licença maternidade/paternidade" << int(S::pending) << "Na fila" << "" << false << 0;
        // An empty text counts as present, so "target" is not consulted. Compare the next row,
        // where null counts as absent.
        QTest::newRow("empty target_email wins") << QByteArray(R"({"target_email":"","target":"a@x.com"})") << ""
                                                 << int(T::licenca) << "Licença maternidade/paternidade" << int(S::pending)
                                                 << "Na fila" << "" << false << 0;
        QTest::newRow("null target_email falls back") << QByteArray(R"({"target_email":null,"target":"a@x.com"})")
                                                      << "a@x.com" << int(T::licenca) << "Licença maternidade/paternidade"
                                                      << int(S::pending) << "Na fila" << "" << false << 0;
        // An unknown wire text is never taken for a known type or status.
        QTest::newRow("capital D, capital status") << QByteArray(R"({"type":"Desligamento","status":"DONE"})") << ""
                                                   << int(T::unknown) << "Desligamento" << int(S::unknown) << "DONE"
                                                   << "" << false << 0;
        // Here an empty text does fall back, unlike target_email: the first delegate becomes the
        // forward address and the second is ignored.
        QTest::newRow("delegates") << QByteArray(R"({"type":"desligamento","status":"partial","mail_forward_to":"",
                                       "mailbox_delegates":["b@x.com","c@x.com"]})")
                                   << "" << int(T::desligamento) << "Desligamento" << int(S::partial) << "Parcial"
                                   << "b@x.com" << false << 0;
        // A single blank is not empty. It is kept untrimmed and the delegate is not used.
        QTest::newRow("blank forward kept") << QByteArray(R"({"type":"ferias","status":"done","mail_forward_to":" ",
                                              "mailbox_delegates":["b@x.com"]})")
                                            << "" << int(T::ferias) << "Férias" << int(S::done) << "Concluído" << " "
                                            << false << 0;
        // The text "true" does not count as the JSON value true, so the job is not taken for
        // cancelled.
        QTest::newRow("cancelled as text") << QByteArray(R"({"type":"afastamento","status":"failed","auto_reactivate_cancelled":"true"})")
                                           << "" << int(T::afastamento) << "Afastamento" << int(S::failed) << "Falhou"
                                           << "" << false << 0;
        QTest::newRow("cancelled") << QByteArray(R"({"type":"reativacao","status":"running","auto_reactivate_cancelled":true})")
                                   << "" << int(T::reativacao) << "Reativação" << int(S::running) << "Executando" << ""
                                   << true << 0;
        // A value that is not a list gives no steps and leaves the rest of the job readable.
        QTest::newRow("steps as text") << QByteArray(R"({"steps":"tudo certo"})") << "" << int(T::licenca)
                                       << "Licença maternidade/paternidade" << int(S::pending) << "Na fila" << "" << false << 0;
        // The 7 is not a step object but still counts: unreadable items are kept as steps, as
        // steps_data() shows in detail.
        QTest::newRow("steps") << QByteArray(R"({"steps":[{"name":"a","ok":true},7]})") << "" << int(T::licenca)
                               << "Licença maternidade/paternidade" << int(S::pending) << "Na fila" << "" << false << 2;
    }
    void jobReader() {
        QFETCH(QByteArray, body);
        // Passed to the reader as the current time. No row has a created_at, so createdAt must
        // equal it exactly.
        const QDateTime now(QDate(2025, 3, 5), QTime(9, 7));
        const OffboardingJob job = OffboardingJob::fromJson(*json::parse(body), now);
        QTEST(job.targetEmail, "email");
        QTEST(int(job.type), "type");
        QTEST(job.typeLabel(), "typeLabel");
        QTEST(int(job.status), "status");
        QTEST(job.statusLabel(), "statusLabel");
        QTEST(job.mailForwardTo, "forward");
        QTEST(job.autoReactivateCancelled, "cancelled");
        QTEST(int(job.steps.size()), "steps");
        QCOMPARE(job.createdAt, now);
        // The other dates have no such fallback and stay empty when absent.
        QVERIFY(!job.returnDate && !job.finishedAt && !job.scheduledFor);
    }

    // Values outside the known set become unknown, while the wire text is kept so that both labels
    // can still show it. An unknown status does not count as in progress.
    void unknownValuesAreNotInProgress() {
        const OffboardingJob job = OffboardingJob::fromJson(parse(R"({"type":"demissao","status":"queued"})"));
        QCOMPARE(job.type, JobType::unknown);
        QCOMPARE(job.typeLabel(), u"demissao"_qs);
        QCOMPARE(JobTypeX::shortLabel(job.type, job.typeWire), u"demissao"_qs);
        QVERIFY(!JobTypeX::isTemporary(job.type));
        QCOMPARE(job.status, JobStatus::unknown);
        QVERIFY(!JobStatusX::inProgress(job.status));
        QVERIFY(JobStatusX::inProgress(JobStatus::pending));
        QVERIFY(JobStatusX::inProgress(JobStatus::running));
    }

    void missingCreationIsNow() {
        const QDateTime now(QDate(2025, 3, 5), QTime(9, 7));
        // An unreadable date is handled like a missing one: both take the time passed in.
        QCOMPARE(OffboardingJob::fromJson(parse(R"({"created_at":"ontem"})"), now).createdAt, now);
        QCOMPARE(OffboardingJob::fromJson(parse("{}"), now).createdAt, now);
    }

    // Run under TZ=America/Sao_Paulo and TZ=UTC.
    void dateRule_data() {
        // The value is JSON, not bare text, so that null can be tested beside strings.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const QDate day(2025, 3, 5);
        // The one form read in local time. A date with a time but no zone is taken as UTC, as the
        // next row shows.
        QTest::newRow("bare date: local midnight") << QByteArray(R"("2025-03-05")") << std::optional(QDateTime(day, QTime(0, 0)));
        QTest::newRow("no zone: UTC") << QByteArray(R"("2025-03-05T08:00:00")")
                                      << std::optional(QDateTime(day, QTime(8, 0), QTimeZone::utc()));
        // Digits beyond milliseconds are dropped: .123456 becomes 123 ms.
        QTest::newRow("blank separator, fraction") << QByteArray(R"("2025-03-05 08:00:00.123456")")
                                                   << std::optional(QDateTime(day, QTime(8, 0, 0, 123), QTimeZone::utc()));
        // 08:00 at three hours behind UTC is 11:00 UTC.
        QTest::newRow("offset -03:00") << QByteArray(R"("2025-03-05T08:00:00-03:00")")
                                       << std::optional(QDateTime(day, QTime(11, 0), QTimeZone::utc()));
        // 08:00 at one and a half hours ahead of UTC is 06:30 UTC.
        QTest::newRow("offset without colon") << QByteArray(R"("2025-03-05T08:00:00+0130")")
                                              << std::optional(QDateTime(day, QTime(6, 30), QTimeZone::utc()));
        QTest::newRow("Z") << QByteArray(R"("2025-03-05T08:00:00Z")") << std::optional(QDateTime(day, QTime(8, 0), QTimeZone::utc()));
        QTest::newRow("empty") << QByteArray(R"("")") << std::optional<QDateTime>();
        QTest::newRow("word") << QByteArray(R"("amanhã")") << std::optional<QDateTime>();
        QTest::newRow("null") << QByteArray("null") << std::optional<QDateTime>();
        // Refused, not rolled over into March.
        QTest::newRow("impossible day") << QByteArray(R"("2025-02-30")") << std::optional<QDateTime>();
        // Refused, not read as midnight of the following day.
        QTest::newRow("impossible hour") << QByteArray(R"("2025-03-05T24:00:00Z")") << std::optional<QDateTime>();
        QTest::newRow("no seconds") << QByteArray(R"("2025-03-05T08:07")")
                                    << std::optional(QDateTime(day, QTime(8, 7), QTimeZone::utc()));
        // The digits are a decimal fraction, so ,5 is half a second, 500 ms, and not 5 ms. A comma
        // is as good as a point.
        QTest::newRow("short fraction, comma") << QByteArray(R"("2025-03-05T08:00:00,5Z")")
                                               << std::optional(QDateTime(day, QTime(8, 0, 0, 500), QTimeZone::utc()));
        // Blanks are ignored around the whole value; other text after the zone or the day is
        // refused below.
        QTest::newRow("spaces around") << QByteArray(R"("  2025-03-05T08:00:00Z ")")
                                       << std::optional(QDateTime(day, QTime(8, 0), QTimeZone::utc()));
        QTest::newRow("offset +00:00") << QByteArray(R"("2025-03-05T08:00:00+00:00")")
                                       << std::optional(QDateTime(day, QTime(8, 0), QTimeZone::utc()));
        // What the shape refuses.
        QTest::newRow("fraction without seconds") << QByteArray(R"("2025-03-05T08:00.5")") << std::optional<QDateTime>();
        QTest::newRow("point without digits") << QByteArray(R"("2025-03-05T08:00:00.Z")") << std::optional<QDateTime>();
        QTest::newRow("colon without seconds") << QByteArray(R"("2025-03-05T08:00:")") << std::optional<QDateTime>();
        QTest::newRow("text after the zone") << QByteArray(R"("2025-03-05T08:00:00Zx")") << std::optional<QDateTime>();
        QTest::newRow("text after the day") << QByteArray(R"("2025-03-05x")") << std::optional<QDateTime>();
        QTest::newRow("other separator") << QByteArray(R"("2025-03-05_08:00:00")") << std::optional<QDateTime>();
        // The offset has its own range check: 24 hours here and 60 minutes in the next row are
        // both out of range.
        QTest::newRow("offset hours 24") << QByteArray(R"("2025-03-05T08:00:00+24:00")") << std::optional<QDateTime>();
        QTest::newRow("offset minutes 60") << QByteArray(R"("2025-03-05T08:00:00+01:60")") << std::optional<QDateTime>();
        QTest::newRow("offset cut short") << QByteArray(R"("2025-03-05T08:00:00+01")") << std::optional<QDateTime>();
        QTest::newRow("year of three digits") << QByteArray(R"("925-03-05")") << std::optional<QDateTime>();
        // These are Arabic-Indic digits that spell 2025. A Unicode test such as QChar::isDigit()
        // accepts them, but the reader must not.
        QTest::newRow("other digits") << QByteArray("\"\u0662\u0660\u0662\u0665-03-05\"") << std::optional<QDateTime>();
    }
    void dateRule() {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<QDateTime>, expected);
        const std::optional<QDateTime> got = OffboardingJob::date(*json::parse(value));
        // Compared first, so that a date wrongly found or wrongly missing fails here. After this
        // either both values exist or neither does.
        QCOMPARE(got.has_value(), expected.has_value());
        if (!got) return;
        // Compares the moment in time, whatever zone the value is expressed in.
        QCOMPARE(got->toUTC(), expected->toUTC());
    }

    // Looks at the date and time without converting to UTC. Were the text read as UTC midnight and
    // then shown in São Paulo, three hours behind, it would become 21:00 on 4 March.
    void bareDateKeepsItsCalendarDay() {
        const std::optional<QDateTime> got = OffboardingJob::date(parse(R"("2025-03-05")"));
        QVERIFY(got);
        QCOMPARE(got->date(), QDate(2025, 3, 5));
        QCOMPARE(got->time(), QTime(0, 0));
    }

    void steps_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("detail");
        const QString prefix = u"O worker enviou um item que não é um passo: "_qs;
        // An item that is not a step is not dropped. It becomes a failed step under a fixed name,
        // with the item itself quoted in the detail.
        QTest::newRow("number") << QByteArray("[7]") << JobStep::kUnreadable << false << prefix + u"7"_qs;
        // A name made of blanks counts as missing. As with cancellation, the text "true" is not
        // the value true, so the step is not ok.
        QTest::newRow("blank name") << QByteArray(R"([{"name":"   ","ok":"true"}])") << JobStep::kUnnamed << false << "";
        // Blanks matter when deciding whether there is a name, but a real name keeps its own.
        QTest::newRow("name kept untrimmed") << QByteArray(R"([{"name":" a ","ok":true,"detail":"d"}])") << " a " << true << "d";
        const QString x120(120, QLatin1Char('x'));
        // The limit applies to the quoted item, without the prefix: at exactly 120 characters
        // nothing is cut and no ellipsis is added.
        QTest::newRow("120 stays whole") << (R"([")" + x120.toUtf8() + R"("])") << JobStep::kUnreadable << false
                                         << prefix + x120;
        // One character over: the first 120 stay and the ellipsis replaces the y.
        QTest::newRow("121 is cut") << (R"([")" + x120.toUtf8() + R"(y"])") << JobStep::kUnreadable << false
                                    << prefix + x120 + u"…"_qs;
        // 119 letters and an emoji: the pair is not split, the cut falls before it.
        const QString x119(119, QLatin1Char('x'));
        // The emoji takes two UTF-16 units, so the text has 119 + 2 + 1 = 122. A cut at 120 would
        // fall between its halves, so 119 stay. Its bytes are in an ordinary literal because raw
        // strings do not process escapes.
        QTest::newRow("surrogate pair at the cut") << (R"([")" + x119.toUtf8() + "\xF0\x9F\x98\x80" R"(z"])")
                                                   << JobStep::kUnreadable << false << prefix + x119 + u"…"_qs;
    }
    void steps() {
        QFETCH(QByteArray, value);
        const QList<JobStep> steps = JobStep::listFromJson(*json::parse(value));
        // Each row holds a single item. This check also protects the indexing below, since a
        // failure leaves the function.
        QCOMPARE(steps.size(), 1);
        QTEST(steps[0].name, "name");
        QTEST(steps[0].ok, "ok");
        QTEST(steps[0].detail, "detail");
    }

    void workerStatusReader_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("seconds");  // -1: none
        QTest::addColumn<qint64>("pending");
        QTest::newRow("empty") << QByteArray("{}") << qint64(-1) << qint64(0);
        // Digits sent as text are accepted as numbers, unlike the booleans elsewhere in this
        // model.
        QTest::newRow("texts") << QByteArray(R"({"seconds_ago":"30","pending":"2"})") << qint64(30) << qint64(2);
        QTest::newRow("numbers") << QByteArray(R"({"seconds_ago":30,"pending":2})") << qint64(30) << qint64(2);
        // Reals are cut to whole numbers: a live worker is not taken for a dead one.
        QTest::newRow("reals") << QByteArray(R"({"seconds_ago":12.5,"pending":3.9})") << qint64(12) << qint64(3);
        QTest::newRow("12.0") << QByteArray(R"({"seconds_ago":12.0})") << qint64(12) << qint64(0);
        // Text that is no number falls back like a missing key: no last contact and zero pending.
        QTest::newRow("words") << QByteArray(R"({"seconds_ago":"agora","pending":"muitos"})") << qint64(-1) << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"seconds_ago":null})") << qint64(-1) << qint64(0);
    }
    void workerStatusReader() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, seconds);
        const WorkerStatus status = WorkerStatus::fromJson(*json::parse(body));
        // The optional is flattened to -1 to match the table; no row expects a real age of -1.
        QCOMPARE(status.secondsAgo.value_or(-1), seconds);
        QTEST(status.pending, "pending");
    }

    void workerLabel_data() {
        // The sentinel cannot be -1 here, because a negative age is itself a tested input.
        QTest::addColumn<qint64>("seconds");  // INT64_MIN: none
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        using S = WorkerStatus::State;
        // The rows sit on the limits: online up to 180 s, late from 181 to 900, no contact from
        // 901. The unit changes separately, to minutes at 60 s and to hours at 3600 s.
        QTest::newRow("59") << qint64(59) << int(S::online) << "Worker online · visto há 59s";
        QTest::newRow("60") << qint64(60) << int(S::online) << "Worker online · visto há 1min";
        QTest::newRow("180") << qint64(180) << int(S::online) << "Worker online · visto há 3min";
        // Units are rounded down: 181 / 60 gives 3 min, so the label shows the same age as at 180
        // s although the state has changed.
        QTest::newRow("181") << qint64(181) << int(S::late) << "Worker atrasado · visto há 3min";
        QTest::newRow("900") << qint64(900) << int(S::late) << "Worker atrasado · visto há 15min";
        QTest::newRow("901") << qint64(901) << int(S::noContact) << "Worker sem contato há 15min — ações não serão executadas";
        QTest::newRow("3600") << qint64(3600) << int(S::noContact) << "Worker sem contato há 1h — ações não serão executadas";
        // Rounded down as well: one second short of two hours still reads 1h.
        QTest::newRow("7199") << qint64(7199) << int(S::noContact) << "Worker sem contato há 1h — ações não serão executadas";
        // A negative age counts as online and is shown as it is, not raised to zero.
        QTest::newRow("negative") << qint64(-5) << int(S::online) << "Worker online · visto há -5s";
        QTest::newRow("none") << std::numeric_limits<qint64>::min() << int(S::noContact)
                              << "Worker sem contato — ações não serão executadas";
    }
    void workerLabel() {
        QFETCH(qint64, seconds);
        WorkerStatus status;
        // The sentinel row leaves the field empty, which means no contact at all, not a very old
        // one.
        if (seconds != std::numeric_limits<qint64>::min()) status.secondsAgo = seconds;
        QTEST(int(status.state()), "state");
        QTEST(status.label(), "label");
        // late() is true for the middle state alone; a worker without contact is not late.
        QCOMPARE(status.late(), status.state() == WorkerStatus::State::late);
    }

    void workerAges() {
        WorkerStatus status;
        status.secondsAgo = 170;
        // 170 + 20 = 190 s passes the limit of 180, so the state changes without a new reading,
        // and 190 / 60 gives 3 min.
        QCOMPARE(status.agedBy(20).label(), u"Worker atrasado · visto há 3min"_qs);
        // Ageing a status without a last contact must not turn it into one of 20 s.
        QVERIFY(!WorkerStatus{}.agedBy(20).secondsAgo);
    }

    void directoryUser_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("enabled");
        // Without either spelling of the enabled key the account counts as enabled.
        QTest::newRow("graph keys") << QByteArray(R"({"mail":"a@x.com","displayName":"Ana"})") << "Ana" << "a@x.com" << "" << true;
        // Where both spellings are present with different values, display_name, email and
        // account_enabled win over their counterparts.
        QTest::newRow("own keys first") << QByteArray(R"({"display_name":"A","displayName":"B","email":"e@x","mail":"m@x",
                                           "department":"RH","account_enabled":false,"accountEnabled":true})")
                                        << "A" << "e@x" << "RH" << false;
        // Null passes on to the next key, as for a job's target. The text "true" found there is
        // not a boolean and gives false, whereas a missing key gives true.
        QTest::newRow("null falls back") << QByteArray(R"({"email":null,"userPrincipalName":"u@x","account_enabled":null,"accountEnabled":"true"})")
                                         << "" << "u@x" << "" << false;
    }
    void directoryUser() {
        QFETCH(QByteArray, body);
        const DirectoryUser user = DirectoryUser::fromJson(*json::parse(body));
        QTEST(user.displayName, "name");
        QTEST(user.email, "email");
        QTEST(user.department, "department");
        QTEST(user.accountEnabled, "enabled");
    }

    void daysUntilReturn_data() {
        QTest::addColumn<QByteArray>("returnDate");
        // -1 is a real result, for yesterday, so the sentinel lies far outside the days tested.
        QTest::addColumn<int>("days");  // INT_MIN: none
        QTest::newRow("none") << QByteArray("null") << INT_MIN;
        QTest::newRow("today") << QByteArray(R"("2025-03-05")") << 0;
        QTest::newRow("yesterday") << QByteArray(R"("2025-03-04")") << -1;
        QTest::newRow("in 3 days") << QByteArray(R"("2025-03-08")") << 3;
        // The return date's own calendar day, whatever its time: late evening still counts one day.
        QTest::newRow("tomorrow 23:30 UTC") << QByteArray(R"("2025-03-06T23:30:00Z")") << 1;
        // 26 days to 31 March and one more to 1 April.
        QTest::newRow("across a month") << QByteArray(R"("2025-04-01")") << 27;
    }
    void daysUntilReturn() {
        QFETCH(QByteArray, returnDate);
        QFETCH(int, days);
        Json map = Json::object();
        // Inserted as parsed JSON, so null and text both pass through the date reader of
        // fromJson().
        map["return_date"] = *json::parse(returnDate);
        const OffboardingJob job = OffboardingJob::fromJson(map);
        // The current day is an argument, which keeps the expected counts valid whenever the test
        // runs.
        const std::optional<int> got = job.daysUntilReturn(QDate(2025, 3, 5));
        QCOMPARE(got.value_or(INT_MIN), days);
    }

    // A status of failed or partial contradicts the steps when they are all ok. With done there is
    // nothing to contradict.
    void stepsAndStatus() {
        const auto job = [](const char* text) { return OffboardingJob::fromJson(parse(text)); };
        QVERIFY(job(R"({"status":"failed","steps":[{"name":"a","ok":true}]})").statusContradizPassos());
        QVERIFY(job(R"({"status":"partial","steps":[{"name":"a","ok":true}]})").statusContradizPassos());
        QVERIFY(!job(R"({"status":"done","steps":[{"name":"a","ok":true}]})").statusContradizPassos());
        // An empty list does not count as all steps ok, so a job that failed before its first step
        // is no contradiction.
        QVERIFY(!job(R"({"status":"failed","steps":[]})").statusContradizPassos());
        QVERIFY(!job(R"({"status":"failed","steps":[{"name":"a","ok":false}]})").todosOsPassosOk());
    }

    void colours() {
        // Written as alpha, red, green, blue. The leading FF means opaque and is compared too.
        QCOMPARE(actionColor(JobType::desligamento), QColor::fromRgba(0xFFC62828));
        QCOMPARE(actionColor(JobType::licenca), QColor::fromRgba(0xFFF59E0B));
        QCOMPARE(actionColor(JobType::ferias), QColor::fromRgba(0xFF0EA5C7));
        QCOMPARE(actionColor(JobType::afastamento), QColor::fromRgba(0xFF6B5BD2));
        QCOMPARE(actionColor(JobType::reativacao), QColor::fromRgba(0xFF2E7D32));
        // Shorter than typeLabel(), which gives "Licença maternidade/paternidade" for the same
        // type. A known type needs no wire text here.
        QCOMPARE(JobTypeX::shortLabel(JobType::licenca), u"Licença"_qs);
    }
};

// No window is opened, and QColor works as a plain value without a GUI application.
QTEST_GUILESS_MAIN(TestPeopleModel)
#include "tst_people_model.moc"
