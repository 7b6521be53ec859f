/*
 * Checks the rules behind the management of announcements: which records the history shows and in
 * what order, the texts beside them, the schedule and expiry dates, the publish button and the
 * attachment names. The rules that depend on the present are handed a fixed moment, so the
 * expected dates and cutoffs stay the same whenever the tests run. Where a test has a table,
 * QtTest calls the slot ending in _data first and then the test once per row, and each row's
 * values arrive through QFETCH. The tests share only constants and builders, so they don't depend
 * on each other's order.
 */
#include "features/avisos/state/management_rules.h"

#include <QtTest>

using namespace avisos_admin;

// These types travel as columns of the data tables, which store values by meta-type. The macro
// specialises a global template, so the lines have to stay outside any namespace and ahead of the
// first addColumn that uses them.
Q_DECLARE_METATYPE(Periodo)
Q_DECLARE_METATYPE(Situacao)
Q_DECLARE_METATYPE(AnnouncementMode)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<QTime>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {
// Run in two zones (tests/CMakeLists.txt): the local times below are the zone's own.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 30, 17), Qt::LocalTime);

// Builds a record from just the fields the rules read. Without the last argument it has no expiry,
// and the author is the same for all records, which the author query below relies on.
TessuroAnnouncement aviso(const QString& id, const QDateTime& at, const QString& company = u"Todas"_qs,
                          const QString& title = u"Aviso"_qs, const QString& message = u"Texto"_qs,
                          std::optional<QDateTime> expires = std::nullopt) {
    TessuroAnnouncement a;
    a.id = id;
    a.title = title;
    a.message = message;
    a.targetCompany = company;
    a.timestamp = at;
    a.createdBy = u"comunicacao@grupodornell.com.br"_qs;
    a.expiresAt = expires;
    return a;
}

QStringList ids(const QList<TessuroAnnouncement>& list) {
    QStringList out;
    for (const TessuroAnnouncement& a : list) out << a.id;
    return out;
}

// Thirty spans of 24 hours counted in seconds, not thirty calendar days, so a clock change in
// between would shift the local hour but not the instant. It needs kNow to be initialised first,
// which holds because kNow is defined above it in the same source.
const QDateTime kCutoff30 = kNow.addSecs(-30LL * 24 * 3600);

// Deliberately out of date order, so a correct result shows that the filter sorts. The blanks
// around "Quellon", the two spellings of "Servitra" and the title and message of the first record
// each serve a row of the table below.
QList<TessuroAnnouncement> history() {
    return {
        aviso(u"at-cutoff"_qs, kCutoff30, u"Servitra"_qs, u"Prazo final"_qs, u"das férias"_qs),
        aviso(u"before-cutoff"_qs, kCutoff30.addSecs(-1), u"servitra"_qs),
        aviso(u"new-expired"_qs, kNow.addDays(-2), u" Quellon "_qs, u"Aviso"_qs, u"Texto"_qs, kNow.addDays(-1)),
        aviso(u"new-current"_qs, kNow.addDays(-1), u"Todas"_qs, u"Reunião"_qs, u"Geral"_qs, kNow.addDays(3)),
        aviso(u"old"_qs, kNow.addDays(-200), u"Marvesa"_qs),
    };
}
}  // namespace

// There is no per-test setup or cleanup, since the rules take all their input as arguments. Some
// slots share a name with the rule they test, and inside the class that name hides the one from
// the namespace, hence the avisos_admin:: before those calls.
class TestManagementRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and prints the zone, so that a failure in just one of the two
    // zone runs can be told apart in the output.
    void initTestCase() { qInfo() << "TZ" << qgetenv("TZ") << "offset" << kNow.offsetFromUtc(); }

    // Column names and types must match the QFETCH lines in filtrar(). An empty query and
    // kAllCompanies let everything pass, so most rows narrow by one criterion at a time.
    void filtrar_data() {
        QTest::addColumn<Periodo>("periodo");
        QTest::addColumn<Situacao>("situacao");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        const QString all = kAllCompanies;
        // The limit is inclusive: at-cutoff lies exactly 30 times 24 hours before kNow and passes,
        // while before-cutoff is one second older and drops out.
        QTest::newRow("30 days: the cutoff instant passes, a second before fails")
            << Periodo::trinta << Situacao::todas << all << QString()
            << QStringList{u"new-current"_qs, u"new-expired"_qs, u"at-cutoff"_qs};
        QTest::newRow("any date, newest first")
            << Periodo::tudo << Situacao::todas << all << QString()
            << QStringList{u"new-current"_qs, u"new-expired"_qs, u"at-cutoff"_qs, u"before-cutoff"_qs, u"old"_qs};
        QTest::newRow("7 days") << Periodo::sete << Situacao::todas << all << QString()
                                << QStringList{u"new-current"_qs, u"new-expired"_qs};
        // A record without an expiry counts as current, which is why the three old ones stay. Only
        // new-expired, whose expiry lies a day before kNow, is left out.
        QTest::newRow("only current") << Periodo::tudo << Situacao::vigentes << all << QString()
                                      << QStringList{u"new-current"_qs, u"at-cutoff"_qs, u"before-cutoff"_qs,
                                                     u"old"_qs};
        QTest::newRow("only expired") << Periodo::tudo << Situacao::vencidos << all << QString()
                                      << QStringList{u"new-expired"_qs};
        // Company names are compared with their case, so "Servitra" and "servitra" are two
        // companies and each of these two rows finds a single record.
        QTest::newRow("company in its own case") << Periodo::tudo << Situacao::todas << u"Servitra"_qs << QString()
                                                 << QStringList{u"at-cutoff"_qs};
        QTest::newRow("the other case") << Periodo::tudo << Situacao::todas << u"servitra"_qs << QString()
                                        << QStringList{u"before-cutoff"_qs};
        QTest::newRow("a target compared trimmed") << Periodo::tudo << Situacao::todas << u"Quellon"_qs
                                                   << QString() << QStringList{u"new-expired"_qs};
        // "Todas" as a target is matched literally and finds one record; only kAllCompanies
        // switches the company filter off. The two must not be merged.
        QTest::newRow("\"Todas\" is a company like the others")
            << Periodo::tudo << Situacao::todas << u"Todas"_qs << QString() << QStringList{u"new-current"_qs};
        // A selection that matches no record gives an empty list instead of falling back to all
        // companies.
        QTest::newRow("a company no longer listed lets nothing pass")
            << Periodo::tudo << Situacao::todas << u"Dunter"_qs << QString() << QStringList{};
        // The typed text is trimmed and its case ignored, leaving "final das". That is found only
        // if the title "Prazo final" and the message "das férias" are searched as one text with a
        // blank between them.
        QTest::newRow("query across the title-message joint, blanks and capitals")
            << Periodo::tudo << Situacao::todas << all << u"  FINAL DAS "_qs << QStringList{u"at-cutoff"_qs};
        QTest::newRow("query in the author only")
            << Periodo::tudo << Situacao::todas << all << u"comunicacao@"_qs
            << QStringList{u"new-current"_qs, u"new-expired"_qs, u"at-cutoff"_qs, u"before-cutoff"_qs, u"old"_qs};
        QTest::newRow("query matching nothing")
            << Periodo::tudo << Situacao::todas << all << u"inexistente"_qs << QStringList{};
    }
    void filtrar() {
        QFETCH(Periodo, periodo);
        QFETCH(Situacao, situacao);
        QFETCH(QString, empresa);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        // The typed text goes through queryOf before it reaches the filter. The comparison is of
        // ordered lists, so each row checks the sorting as well as the selection.
        const HistoryFilter filter{queryOf(typed), periodo, situacao, empresa};
        QCOMPARE(ids(avisos_admin::filtrar(history(), filter, kNow)), expected);
    }

    // Equal times keep the order they came in; a time that could not be read goes last.
    void newestFirstKeepsTiesAndPutsUnknownTimesLast() {
        // The record without a valid time comes first here, so ending up last is the work of the
        // sort. tie-1 and tie-2 are the same instant, one held in local time and one in UTC: they
        // tie only if instants are compared, not clock readings.
        const QList<TessuroAnnouncement> list{aviso(u"unknown"_qs, QDateTime(), u"Todas"_qs),
                                              aviso(u"tie-1"_qs, kNow.addDays(-3), u"Todas"_qs),
                                              aviso(u"utc"_qs, kNow.addDays(-1).toUTC(), u"Todas"_qs),
                                              aviso(u"tie-2"_qs, kNow.addDays(-3).toUTC(), u"Todas"_qs)};
        // With any date allowed, a record whose time is unknown is still listed. The fields left
        // at their defaults must let all four records pass.
        HistoryFilter filter;
        filter.periodo = Periodo::tudo;
        QCOMPARE(ids(avisos_admin::filtrar(list, filter, kNow)),
                 (QStringList{u"utc"_qs, u"tie-1"_qs, u"tie-2"_qs, u"unknown"_qs}));
    }

    void empresasDe() {
        QList<TessuroAnnouncement> list = history();
        // Adds a blank company, which must be dropped, and "Servitra " with a trailing blank,
        // which must merge with the existing one after trimming. Nine records thus give seven
        // companies, plus kAllCompanies in front.
        list << aviso(u"blank"_qs, kNow, u"   "_qs) << aviso(u"accent"_qs, kNow, u"Érica"_qs)
             << aviso(u"z"_qs, kNow, u"zeta"_qs) << aviso(u"dup"_qs, kNow, u"Servitra "_qs);
        // The order is by character code, not by the language's alphabet: capitals come before
        // small letters, so "servitra" follows "Todas", and "É" comes after "z".
        QCOMPARE(avisos_admin::empresasDe(list),
                 (QStringList{kAllCompanies, u"Marvesa"_qs, u"Quellon"_qs, u"Servitra"_qs, u"Todas"_qs,
                              u"servitra"_qs, u"zeta"_qs, u"Érica"_qs}));
        // Even with no records the list holds kAllCompanies, so it is not empty.
        QCOMPARE(avisos_admin::empresasDe({}), QStringList{kAllCompanies});
    }

    void listTexts_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("empty");
        // The empty text depends on the number loaded alone. With 10 loaded it blames the filters,
        // and with 0 it says nothing has been published, whatever the number shown.
        QTest::newRow("all shown") << 10 << 10 << u"10 aviso(s)"_qs << u"Nada encontrado com esses filtros."_qs;
        QTest::newRow("some") << 3 << 10 << u"3 de 10 aviso(s)"_qs << u"Nada encontrado com esses filtros."_qs;
        QTest::newRow("nothing loaded") << 0 << 0 << u"0 aviso(s)"_qs << u"Nenhum aviso publicado ainda."_qs;
    }
    void listTexts() {
        QFETCH(int, shown);
        QFETCH(int, loaded);
        QFETCH(QString, count);
        QFETCH(QString, empty);
        QCOMPARE(countLine(shown, loaded), count);
        QCOMPARE(emptyText(loaded), empty);
    }

    void rowAndRegisterTexts() {
        // In this line "TODAS" is read as all companies whatever its case, unlike in the history
        // filter, where case counts.
        TessuroAnnouncement a = aviso(u"x"_qs, QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::LocalTime), u"TODAS"_qs);
        a.deliveryMode = AnnouncementMode::popupUrgente;
        QCOMPARE(metaLine(a), u"Pop-up urgente  ·  Todas as empresas  ·  05/03/2026"_qs);
        QCOMPARE(cienciaQuando(QDateTime(QDate(2026, 1, 2), QTime(7, 5), Qt::LocalTime)), u"em 02/01/2026 às 07:05"_qs);
        QCOMPARE(cienciaQuando(std::nullopt), u"data não registrada"_qs);
        a.message = u"Texto atual"_qs;
        // The acknowledged text is compared with the current one after trimming, so stray blanks
        // or a line break don't make it an earlier version. A blank acknowledged text doesn't
        // either; only a different, non-blank one does.
        QVERIFY(!earlierVersionAck({u"p"_qs, std::nullopt, u"  Texto atual \n"_qs}, a));
        QVERIFY(!earlierVersionAck({u"p"_qs, std::nullopt, u"   "_qs}, a));
        QVERIFY(earlierVersionAck({u"p"_qs, std::nullopt, u"Texto antigo"_qs}, a));
    }

    void resumoAlcance_data() {
        QTest::addColumn<bool>("counting");
        QTest::addColumn<std::optional<int>>("alcance");
        QTest::addColumn<QString>("resumo");
        QTest::addColumn<QString>("banner");
        // A count in progress, a missing count and a count of zero are three separate cases. Zero
        // is a real result and takes the plural, as 312 does; only 1 takes the singular.
        QTest::newRow("counting") << true << std::optional<int>() << u"contando…"_qs
                                  << u"Contando quantas pessoas serão interrompidas em todas as empresas…"_qs;
        QTest::newRow("uncounted") << false << std::optional<int>() << u"não foi possível contar"_qs
                                   << u"Não foi possível contar o alcance agora. Publicar assim significa "
                                      "interromper um número desconhecido de pessoas."_qs;
        QTest::newRow("one") << false << std::optional<int>(1) << u"1 pessoa"_qs
                             << u"1 pessoa será interrompida em todas as empresas."_qs;
        QTest::newRow("none") << false << std::optional<int>(0) << u"0 pessoas"_qs
                              << u"0 pessoas serão interrompidas em todas as empresas."_qs;
        QTest::newRow("many") << false << std::optional<int>(312) << u"312 pessoas"_qs
                              << u"312 pessoas serão interrompidas em todas as empresas."_qs;
    }
    void resumoAlcance() {
        QFETCH(bool, counting);
        QFETCH(std::optional<int>, alcance);
        QFETCH(QString, resumo);
        QFETCH(QString, banner);
        QCOMPARE(avisos_admin::resumoAlcance(counting, alcance), resumo);
        // The third argument, the failure flag, is derived from the row: true only when nothing is
        // being counted and there is no number. An optional holding 0 still has a value, so the
        // "none" row gives false.
        QCOMPARE(reachText(counting, alcance, !counting && !alcance, u"Todas"_qs), banner);
        QCOMPARE(reachText(false, std::optional<int>(2), false, u"Ykon"_qs),
                 u"2 pessoas serão interrompidas em Ykon."_qs);
    }

    void publishButton_data() {
        QTest::addColumn<AnnouncementMode>("mode");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<int>("recurrence");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("sign");
        // The signs are stored as int because PublishSign is not declared as a meta-type above;
        // the recurrence is an int too and is cast back in the test.
        QTest::newRow("mural at once") << AnnouncementMode::mural << false << 0 << u"Publicar comunicado"_qs
                                       << int(PublishSign::send);
        QTest::newRow("mural scheduled") << AnnouncementMode::mural << true << 0 << u"Confirmar agendamento"_qs
                                         << int(PublishSign::eventAvailable);
        QTest::newRow("mural weekly") << AnnouncementMode::mural << false << 2 << u"Confirmar agendamento"_qs
                                      << int(PublishSign::eventAvailable);
        QTest::newRow("pop-up") << AnnouncementMode::popup << false << 0 << u"Revisar e publicar"_qs
                                << int(PublishSign::exclamation);
        // A pop-up mode outranks a schedule: the label stays "Revisar e publicar" although
        // scheduled is true. Only on the mural does a schedule change the button.
        QTest::newRow("urgent scheduled") << AnnouncementMode::popupUrgente << true << 0 << u"Revisar e publicar"_qs
                                          << int(PublishSign::exclamation);
    }
    void publishButton() {
        QFETCH(AnnouncementMode, mode);
        QFETCH(bool, scheduled);
        QFETCH(int, recurrence);
        QFETCH(QString, label);
        QFETCH(int, sign);
        // Either a scheduled date or a recurrence puts the schedule in use. In the weekly row
        // scheduled is false but recurrence is 2, so the label is "Confirmar agendamento".
        const PublishLook look = publishLook(mode, scheduleInUse(scheduled, AnnouncementRecurrence(recurrence)));
        QCOMPARE(look.label, label);
        QCOMPARE(int(look.sign), sign);
    }

    void scheduledDateTime_data() {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<std::optional<QDate>>("date");
        QTest::addColumn<std::optional<QTime>>("time");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        // When the schedule is not in use, a date that was already chosen is ignored and there is
        // no result.
        QTest::newRow("not in use") << false << std::optional<QDate>(QDate(2027, 1, 1)) << std::optional<QTime>()
                                    << std::optional<QDateTime>();
        // Missing parts are filled from kNow and seconds are dropped: 09:30:17 becomes 09:30:00.
        // The last row shows the same for a chosen time, 07:00:59 becoming 07:00:00.
        QTest::newRow("nothing chosen: today, now, seconds zero")
            << true << std::optional<QDate>() << std::optional<QTime>()
            << std::optional<QDateTime>(QDateTime(kNow.date(), QTime(9, 30), Qt::LocalTime));
        QTest::newRow("only a time") << true << std::optional<QDate>() << std::optional<QTime>(QTime(18, 45))
                                     << std::optional<QDateTime>(QDateTime(kNow.date(), QTime(18, 45), Qt::LocalTime));
        QTest::newRow("both") << true << std::optional<QDate>(QDate(2027, 2, 28))
                              << std::optional<QTime>(QTime(7, 0, 59))
                              << std::optional<QDateTime>(QDateTime(QDate(2027, 2, 28), QTime(7, 0), Qt::LocalTime));
    }
    void scheduledDateTime() {
        QFETCH(bool, inUse);
        QFETCH(std::optional<QDate>, date);
        QFETCH(std::optional<QTime>, time);
        QFETCH(std::optional<QDateTime>, expected);
        QCOMPARE(buildScheduledDateTime(inUse, date, time, kNow), expected);
    }

    void expiry() {
        // The default expiry is 30 days on: 16 days take 15 December to the 31st, and 14 more
        // reach 14 January.
        QCOMPARE(vigenciaPadrao(kNow), QDate(2027, 1, 14));
        const QDateTime end = buildExpiresAt(QDate(2027, 1, 14));
        QCOMPARE(end.toLocalTime().time(), QTime(23, 59, 59));
        QCOMPARE(end.toLocalTime().date(), QDate(2027, 1, 14));
        // The expiry is the last second of the local day, so its UTC form depends on the zone. At
        // three hours behind UTC, 23:59:59 on the 14th is 02:59:59 on the 15th. Each of these two
        // lines applies only in its own zone's run.
        if (qgetenv("TZ") == "America/Sao_Paulo") QCOMPARE(end.toUTC().toString(Qt::ISODate), u"2027-01-15T02:59:59Z"_qs);
        if (qgetenv("TZ") == "UTC") QCOMPARE(end.toUTC().toString(Qt::ISODate), u"2027-01-14T23:59:59Z"_qs);
    }

    void pickerRanges() {
        const DayRange schedule = scheduleDayRange(std::nullopt, kNow);
        QCOMPARE(schedule.first, kNow.date());
        QCOMPARE(schedule.initial, kNow.date());
        QCOMPARE(schedule.last, QDate(2027, 12, 15));
        // A schedule after the expiry: the expiry picker opens on it and offers nothing earlier.
        const DayRange later = expiryDayRange(QDate(2027, 3, 1), QDate(2027, 1, 14), kNow);
        QCOMPARE(later.first, QDate(2027, 3, 1));
        QCOMPARE(later.initial, QDate(2027, 3, 1));
        // This is 730 days after kNow's date, not two calendar years: 2028 has a 29 February, so
        // the range ends on the 14th and not on the 15th.
        QCOMPARE(later.last, QDate(2028, 12, 14));
        const DayRange plain = expiryDayRange(std::nullopt, QDate(2027, 1, 14), kNow);
        QCOMPARE(plain.first, kNow.date());
        QCOMPARE(plain.initial, QDate(2027, 1, 14));
    }

    // A schedule whose day comes after the expiry day would never be shown.
    void publishBlockedByAnEarlierExpiry() {
        // Only days are compared. Expiry on the schedule's own day is accepted, because an
        // announcement lasts until the end of its expiry day. A block names the scheduled day in
        // its text, and without a schedule even an expiry in 2020 doesn't block here.
        const QDateTime at(QDate(2027, 3, 1), QTime(8, 0), Qt::LocalTime);
        QVERIFY(!publishBlock(at, QDate(2027, 2, 28)).isEmpty());
        QVERIFY(publishBlock(at, QDate(2027, 2, 28)).contains(u"01/03/2027"_qs));
        QVERIFY(publishBlock(at, QDate(2027, 3, 1)).isEmpty());
        QVERIFY(publishBlock(std::nullopt, QDate(2020, 1, 1)).isEmpty());
    }

    void attachments_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        // The name is what follows the last slash or backslash, and a prefix such as "3__" is
        // kept. The icon comes from the extension regardless of case, so ".PDF" counts as pdf; a
        // name without a dot gets the clip.
        QTest::newRow("local path") << u"/home/ana/Relatório.PDF"_qs << u"Relatório.PDF"_qs << int(AttachIcon::pdf);
        QTest::newRow("windows path") << u"C:\\docs\\planilha.xlsx"_qs << u"planilha.xlsx"_qs << int(AttachIcon::table);
        QTest::newRow("server address") << u"/api/announcements/files/3__foto.jpeg"_qs << u"3__foto.jpeg"_qs
                                        << int(AttachIcon::image);
        QTest::newRow("no dot") << u"/tmp/LEIAME"_qs << u"LEIAME"_qs << int(AttachIcon::clip);
        QTest::newRow("doc") << u"a.doc"_qs << u"a.doc"_qs << int(AttachIcon::document);
    }
    void attachments() {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(int, icon);
        const AttachmentEntry entry{AttachmentEntry::Kind::localFile, value};
        QCOMPARE(entry.name(), name);
        QCOMPARE(int(icone(entry.name())), icon);
    }

    void failureTexts() {
        // A message reporting a 404 is taken to mean that the server lacks this feature. Another
        // message, like the one below, is replaced by the general text and its own wording is not
        // passed on.
        QCOMPARE(publishFailureText(u"O servidor respondeu 404."_qs),
                 u"Servidor ainda não atualizado — avisos indisponíveis no momento."_qs);
        QCOMPARE(publishFailureText(u"Sem permissão."_qs), u"Não foi possível publicar o aviso. Tente novamente."_qs);
    }
};

// The rules need no window, so the test runs on a core application and works without a display.
// The moc include after it is needed because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestManagementRules)
#include "tst_management_rules.moc"
