/*
 * Checks the exact Portuguese wording and the decision rules behind receipts, status chips, leave
 * lines, retry rights, form hints, bulk summaries and addresses found in pasted text. Jobs are
 * made by parsing JSON with OffboardingJob::fromJson, so a change in parsing can break these
 * expectations as well as a change in wording. Checks that depend on the current day pass in 5
 * March 2025 instead of reading the clock. In the table-driven checks Qt Test calls the slot
 * ending in _data first, then runs its partner once per row, fetching columns by name.
 */
#include "core/models/dornell_user.h"
#include "features/people/state/people_texts.h"

#include <QTimeZone>
#include <QtTest>

using namespace people_texts;

namespace {
// The second argument of fromJson supplies the request time for bodies without created_at, which
// is why the minimal receipt shows 05/03/2025 às 09:07. The parse result is dereferenced directly,
// so the text passed in must be valid JSON.
OffboardingJob jobFrom(const char* text) {
    return OffboardingJob::fromJson(*json::parse(QByteArray(text)), QDateTime(QDate(2025, 3, 5), QTime(9, 7)));
}
}  // namespace

// Lets optional dates travel through the validation table as column values. The macro specialises
// a Qt template, so it has to stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QDate>)

class TestPeopleTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dates() {
        QCOMPARE(fmtDate(QDate(2025, 3, 5)), u"05/03/2025"_qs);
        // Day and month are padded to two digits but the year is not padded to four: 987 stays
        // 987.
        QCOMPARE(fmtDate(QDate(987, 11, 20)), u"20/11/987"_qs);
        QCOMPARE(fmtDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7))), u"05/03/2025 às 09:07"_qs);
    }

    // With no target_name the address stands in for the name, so it appears twice on the
    // Colaborador line. Absent end date, reason, forwarding and return date drop their lines
    // entirely instead of leaving empty labels.
    void minimalReceiptHasEightLines() {
        const OffboardingJob job = jobFrom(R"({"id":"j1","target_email":"ana@x.com","type":"ferias","status":"pending",
                                              "created_by":"rh@x.com"})");
        const QString expected = u"COMPROVANTE DE AÇÃO — Tessuro / Gente & Gestão\n"
                                 "------------------------------------------------\n"
                                 "Ação:        Férias\n"
                                 "Colaborador: ana@x.com <ana@x.com>\n"
                                 "Solicitado por: rh@x.com\n"
                                 "Data do pedido: 05/03/2025 às 09:07\n"
                                 "Situação:    Na fila\n"
                                 "Identificador: j1\n"_qs;
        QCOMPARE(comprovante(job), expected);
        // The last line ends with a newline too, so the number of newlines equals the number of
        // lines.
        QCOMPARE(comprovante(job).count(QLatin1Char('\n')), 8);
    }

    void fullReceipt() {
        // Both times start as local time and are sent as UTC. The receipt has to convert them back
        // to local time to print 09:07 and 09:12, so the expectation holds in whatever time zone
        // the machine uses.
        const QString created = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toUTC().toString(Qt::ISODate);
        const QString finished = QDateTime(QDate(2025, 3, 5), QTime(9, 12)).toUTC().toString(Qt::ISODate);
        const QByteArray body = QStringLiteral(
            R"({"id":"j2","target_email":"eduardo@x.com","target_name":"Eduardo Maia","type":"desligamento",
                "status":"partial","reason":"Fim de contrato","return_date":"2025-04-01","mail_forward_to":"gestor@x.com",
                "created_by":"rh@x.com","created_at":"%1","finished_at":"%2",
                "steps":[{"name":"Bloquear conta","ok":true},{"name":"Revogar licença","ok":false,"detail":"sem licença"}],
                "agendado_para":"2025-03-06"})").arg(created, finished).toUtf8();
        // No fallback time is passed because the body carries its own created_at. Of the two steps
        // only the second has a detail, so only its line gets the dash and the extra text.
        const OffboardingJob job = OffboardingJob::fromJson(*json::parse(body));
        // Scheduled, but the receipt says the status, never the scheduled text.
        QCOMPARE(comprovante(job), u"COMPROVANTE DE AÇÃO — Tessuro / Gente & Gestão\n"
                                   "------------------------------------------------\n"
                                   "Ação:        Desligamento\n"
                                   "Colaborador: Eduardo Maia <eduardo@x.com>\n"
                                   "Solicitado por: rh@x.com\n"
                                   "Data do pedido: 05/03/2025 às 09:07\n"
                                   "Concluído em:   05/03/2025 às 09:12\n"
                                   "Motivo:      Fim de contrato\n"
                                   "E-mails redirecionados para: gestor@x.com\n"
                                   "Retorno previsto: 01/04/2025\n"
                                   "Situação:    Parcial\n"
                                   "Identificador: j2\n"
                                   "\n"
                                   "Passos executados:\n"
                                   "  [OK] Bloquear conta\n"
                                   "  [FALHA] Revogar licença — sem licença\n"_qs);
    }

    // A type written with a capital letter is shown as sent, not as a leave.
    void unknownTypeInTheReceipt() {
        // Matching is case-sensitive for the status as well: "Done" is not taken for "done", and
        // the receipt prints it exactly as received.
        const OffboardingJob job = jobFrom(R"({"id":"j3","target_email":"a@x.com","type":"Desligamento","status":"Done"})");
        QVERIFY(comprovante(job).contains(u"Ação:        Desligamento\n"_qs));
        QVERIFY(comprovante(job).contains(u"Situação:    Done\n"_qs));
    }

    void chip() {
        const QDateTime now(QDate(2025, 3, 5), QTime(12, 0));
        // A pending job reads as scheduled only while its date lies ahead of now. With now at 5
        // March, 10 March gives the scheduled text and 1 March falls back to the queue text; a
        // running job ignores the date even when it is in the future.
        QCOMPARE(statusChipText(jobFrom(R"({"status":"pending","agendado_para":"2025-03-10"})"), now), u"Agendado 10/03/2025"_qs);
        QCOMPARE(statusChipText(jobFrom(R"({"status":"pending","agendado_para":"2025-03-01"})"), now), u"Na fila"_qs);
        QCOMPARE(statusChipText(jobFrom(R"({"status":"running","agendado_para":"2025-03-10"})"), now), u"Executando"_qs);
    }

    void retryRights_data() {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("may");
        const QStringList hrRights{u"gente-gestao"_qs};
        const QStringList offboardingRights{u"desligamento"_qs};
        // Six types times four kinds of user give 24 rows, so each combination is spelled out and
        // a new type must be added to this list to be covered.
        for (JobType type : {JobType::desligamento, JobType::licenca, JobType::ferias, JobType::afastamento,
                             JobType::reativacao, JobType::unknown}) {
            // An unknown type is guarded like a termination: the gente-gestao right is not enough
            // to retry it, while the desligamento right is. The two rights do not overlap, so
            // neither one covers the other's types.
            const bool termination = type == JobType::desligamento || type == JobType::unknown;
            const QString name = type == JobType::unknown ? u"unknown"_qs : JobTypeX::wire(type);
            // The admin row has no rights at all, which shows that the flag is sufficient by
            // itself.
            QTest::addRow("admin %s", qPrintable(name)) << QStringList{} << true << int(type) << true;
            QTest::addRow("gente %s", qPrintable(name)) << hrRights << false << int(type) << !termination;
            QTest::addRow("desligamento %s", qPrintable(name)) << offboardingRights << false << int(type) << termination;
            QTest::addRow("none %s", qPrintable(name)) << QStringList{} << false << int(type) << false;
        }
    }
    void retryRights() {
        QFETCH(QStringList, rights);
        QFETCH(bool, admin);
        QFETCH(int, type);
        DornellUser user;
        user.email = u"a@x.com"_qs;
        user.permissions = rights;
        user.isAdmin = admin;
        QTEST(podeRefazer(&user, JobType(type)), "may");
        // Without a user the answer is no for each type, so callers may pass a null pointer before
        // anyone is signed in.
        QVERIFY(!podeRefazer(nullptr, JobType(type)));
    }

    void leaveLines_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<int>("icon");
        using I = LeaveLine::Icon;
        // A bare literal streamed into a row is stored as a QString, which fits the text column.
        // The body column holds a QByteArray, so its values need the explicit wrapper or the types
        // would not match.
        QTest::newRow("today") << QByteArray(R"({"return_date":"2025-03-05"})") << "reativa automaticamente hoje" << true << int(I::bell);
        // A return date already past does not count backwards; the line says the reactivation is
        // under way and stays highlighted.
        QTest::newRow("yesterday") << QByteArray(R"({"return_date":"2025-03-04"})") << "reativando automaticamente…" << true << int(I::bell);
        QTest::newRow("tomorrow") << QByteArray(R"({"return_date":"2025-03-06"})") << "reativa automaticamente amanhã" << true << int(I::bell);
        // Three days is the last highlighted distance: 8 March is 3 days after 5 March and gets
        // the bell, 9 March is 4 days after and gets the plain sync icon.
        QTest::newRow("3 days") << QByteArray(R"({"return_date":"2025-03-08"})") << "reativa automaticamente em 3 dias" << true << int(I::bell);
        QTest::newRow("4 days") << QByteArray(R"({"return_date":"2025-03-09"})") << "reativa automaticamente em 4 dias" << false << int(I::sync);
        QTest::newRow("no date") << QByteArray("{}") << "sem data de retorno definida" << false << int(I::sync);
        // The return date here is today, which alone would give a highlighted bell. Cancellation
        // is decided first and overrides the date.
        QTest::newRow("cancelled") << QByteArray(R"({"return_date":"2025-03-05","auto_reactivate_cancelled":true})")
                                   << "reativação automática cancelada — só manual" << false << int(I::lockedClock);
    }
    void leaveLines() {
        QFETCH(QByteArray, body);
        const LeaveLine line = leaveLine(OffboardingJob::fromJson(*json::parse(body)), QDate(2025, 3, 5));
        QTEST(line.text, "text");
        QTEST(line.highlighted, "highlighted");
        QTEST(int(line.icon), "icon");
    }

    void pasted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("skipped");
        QTest::newRow("separators") << u"Ana@X.com, b@x.com.br\nc@x.io d@x.org;e@x.net"_qs
                                    << QStringList{"ana@x.com", "b@x.com.br", "c@x.io", "d@x.org", "e@x.net"} << QStringList{};
        // The angle brackets and the closing full stop are not part of the address and do not
        // cause the word to be skipped.
        QTest::newRow("inside text") << u"fale com <joao.silva@x.com>."_qs << QStringList{"joao.silva@x.com"} << QStringList{};
        // Not cut to "o@x.com": the whole word is skipped and named.
        QTest::newRow("accented local part") << u"produção@x.com, ana@x.com"_qs << QStringList{"ana@x.com"}
                                             << QStringList{u"produção@x.com"_qs};
        // Words without an at sign are ordinary text: they are neither found nor reported as
        // skipped.
        QTest::newRow("nothing") << u"sem endereço aqui"_qs << QStringList{} << QStringList{};
        // Not cut before what follows either: the whole word is named, once.
        const QString glued = u"pessoa.lista02@dornell.testpessoa.lista03@dornell.test"_qs;
        QTest::newRow("two glued together") << glued << QStringList{} << QStringList{glued};
        QTest::newRow("digit after") << u"ana@x.com2, bia@x.com"_qs << QStringList{"bia@x.com"} << QStringList{"ana@x.com2"};
        QTest::newRow("accented letter after") << u"ana@x.cométrica bia@x.com"_qs << QStringList{"bia@x.com"}
                                               << QStringList{u"ana@x.cométrica"_qs};
        QTest::newRow("combining accent after") << u"ana@x.come\u0301 bia@x.com"_qs << QStringList{"bia@x.com"}
                                                << QStringList{u"ana@x.come\u0301"_qs};
        // This letter takes two UTF-16 units in a QString. Looking at a single QChar would show
        // half a surrogate pair, not a letter, so the following character must be read as a full
        // code point.
        QTest::newRow("letter beyond the basic plane after")
            << u"ana@x.com\U0001D41A bia@x.com"_qs << QStringList{"bia@x.com"} << QStringList{u"ana@x.com\U0001D41A"_qs};
        QTest::newRow("at sign after") << u"ana@x.com2.bob@y.com"_qs << QStringList{} << QStringList{"ana@x.com2.bob@y.com"};
        // Repeated words are reported a single time in the skipped list.
        QTest::newRow("the same word twice") << u"produção@x.com; produção@x.com"_qs << QStringList{}
                                             << QStringList{u"produção@x.com"_qs};
    }
    void pasted() {
        QFETCH(QString, text);
        const PastedAddresses got = findAddresses(text);
        QTEST(got.found, "found");
        QTEST(got.skipped, "skipped");
    }

    void validation_data() {
        QTest::addColumn<int>("action");  // -1: none
        QTest::addColumn<int>("selected");
        QTest::addColumn<std::optional<QDate>>("back");
        QTest::addColumn<std::optional<QDate>>("start");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QString>("hint");  // empty: the dialog opens
        const QDate today(2025, 3, 5);
        // A typed empty optional is needed for the rows, since std::nullopt has its own type and
        // would not match the column.
        const std::optional<QDate> none;
        const QString choose = u"Escolha a ação e adicione ao menos um colaborador."_qs;
        QTest::newRow("no action") << -1 << 2 << none << none << "" << choose;
        // A missing action and an empty selection share one hint, even when the rest of the form
        // is filled in.
        QTest::newRow("nobody") << int(JobType::ferias) << 0 << std::optional(today.addDays(9)) << none << "" << choose;
        QTest::newRow("no return") << int(JobType::ferias) << 1 << none << none << "" << "Informe a data prevista de retorno.";
        // The return must be strictly later than the start, so equal dates are refused just like
        // an earlier return.
        QTest::newRow("return = start") << int(JobType::licenca) << 1 << std::optional(today.addDays(9))
                                        << std::optional(today.addDays(9)) << ""
                                        << "A data de retorno precisa ser depois do início do bloqueio.";
        QTest::newRow("return before start") << int(JobType::afastamento) << 1 << std::optional(today.addDays(3))
                                             << std::optional(today.addDays(9)) << ""
                                             << "A data de retorno precisa ser depois do início do bloqueio.";
        // Without a start date the block begins at once, so the return is compared with today and
        // the hint says so. The next row marks the boundary: 5 March is refused, 6 March passes.
        QTest::newRow("now, back today") << int(JobType::ferias) << 1 << std::optional(today) << none << ""
                                         << "A data de retorno precisa ser depois de hoje.";
        QTest::newRow("now, back tomorrow") << int(JobType::ferias) << 1 << std::optional(today.addDays(1)) << none << "" << "";
        QTest::newRow("scheduled") << int(JobType::ferias) << 1 << std::optional(today.addDays(10))
                                   << std::optional(today.addDays(2)) << "" << "";
        // A termination needs no return date, and several people may be selected at once.
        QTest::newRow("termination") << int(JobType::desligamento) << 3 << none << none << "" << "";
        // Surrounding spaces and capitals are tolerated in the forwarding address.
        QTest::newRow("forward in capitals") << int(JobType::desligamento) << 1 << none << none << " Gestor@X.com " << "";
        QTest::newRow("forward not an address") << int(JobType::desligamento) << 1 << none << none << "gestor"
                                                << "O redirecionamento precisa ser um e-mail válido.";
        // The entire field has to be one address; finding a valid one inside it is not enough.
        QTest::newRow("forward with a second address") << int(JobType::desligamento) << 1 << none << none
                                                       << "a@x.com b@x.com" << "O redirecionamento precisa ser um e-mail válido.";
        // The forward field belongs to terminations only.
        QTest::newRow("forward ignored for a block") << int(JobType::ferias) << 1 << std::optional(today.addDays(9)) << none
                                                     << "gestor" << "";
    }
    void validation() {
        QFETCH(int, action);
        ExecuteForm form;
        // For -1 the form keeps its default action, which stands for nothing chosen. Casting -1 to
        // JobType would instead produce a value outside the enum.
        if (action >= 0) form.action = JobType(action);
        QFETCH(int, selected);
        form.selected = selected;
        QFETCH(std::optional<QDate>, back);
        QFETCH(std::optional<QDate>, start);
        form.returnDate = back;
        form.startDate = start;
        QFETCH(QString, forward);
        form.forward = forward;
        // A missing hint is turned into an empty string so that it can be compared with the text
        // column.
        QTEST(validationHint(form, QDate(2025, 3, 5)).value_or(QString()), "hint");
    }

    void bulkText() {
        BulkResult result;
        result.created = {u"1"_qs, u"2"_qs};
        result.rejected = {{u"x@y.com"_qs, u"conta não encontrada"_qs}};
        QCOMPARE(bulkResultText(result), u"2 enfileirado(s) · 1 recusado(s): x@y.com (conta não encontrada)"_qs);
        // The created count is printed even at zero, while the rejected part appears only when
        // there is something to list.
        QCOMPARE(bulkResultText(BulkResult{}), u"0 enfileirado(s)"_qs);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below must stay, because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPeopleTexts)
#include "tst_people_texts.moc"
