/*
 * Checks the logic behind the support tickets without a window or a network: the stopwatch and its
 * stored text, deadlines, dates, descriptions, pasted pictures and two ticket fields. Many tests
 * are tables, where a slot ending in _data supplies rows to the slot of the same name. The
 * stopwatch tests put two controllers over one settings file with a shared fake clock; the file
 * holds the truth, and a controller's own state may lag behind until it reads again. Deadlines are
 * judged against one fixed moment, so the expected words do not depend on the day of the run.
 */
#include "features/chat_atendimento/data/chamado.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "features/chat_atendimento/data/data_chamado.h"
#include "features/chat_atendimento/data/descricao_chamado.h"
#include "features/chat_atendimento/data/prazo_chamado.h"
#include "features/chat_atendimento/data/print_imagem.h"
#include "platform/preferences.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono;

// QTest keeps column values as meta types, so the two types used as columns are declared to it.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(SituacaoPrazo)

namespace {
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
// Shared as the present by the deadline tests and as the start of the fake clocks.
const QDateTime kNow = local(2026, 3, 10, 10, 0);

// The 40 by 30 size is what the picture test looks for after conversion. A format Qt cannot write
// would leave the bytes empty.
QByteArray encoded(const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

class TestChamados : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desserializar_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        // Zero can stand for "no stopwatch expected" because a stored ticket 0 is itself refused,
        // as a row below checks.
        QTest::addColumn<qint64>("codigo");  // 0: none
        QTest::addColumn<QDateTime>("inicio");
        // Built in UTC and then turned local, so the rows hold in whatever time zone the machine
        // has.
        const QDateTime inicio = QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9, 123), Qt::UTC).toLocalTime();
        QTest::newRow("stored form") << std::optional<QString>(u"212145|2026-03-02T14:05:09.123Z"_qs) << qint64(212145)
                                     << inicio;
        // The 123456 microseconds are read as 123 ms, the finest step a QDateTime keeps.
        QTest::newRow("microseconds read, kept to the millisecond")
            << std::optional<QString>(u"7|2026-03-02T14:05:09.123456Z"_qs) << qint64(7) << inicio;
        QTest::newRow("none") << std::optional<QString>() << qint64(0) << QDateTime();
        QTest::newRow("empty") << std::optional<QString>(u""_qs) << qint64(0) << QDateTime();
        QTest::newRow("ticket 0") << std::optional<QString>(u"0|2026-03-02T14:05:09.123Z"_qs) << qint64(0)
                                  << QDateTime();
        QTest::newRow("negative") << std::optional<QString>(u"-4|2026-03-02T14:05:09.123Z"_qs) << qint64(0)
                                  << QDateTime();
        // A third part is refused here, although the controller stores an owner in that place: the
        // owner is not part of the text this function accepts.
        QTest::newRow("three parts") << std::optional<QString>(u"1|2026-03-02T14:05:09.123Z|x"_qs) << qint64(0)
                                     << QDateTime();
        QTest::newRow("no bar") << std::optional<QString>(u"212145"_qs) << qint64(0) << QDateTime();
        QTest::newRow("unreadable date") << std::optional<QString>(u"212145|ontem"_qs) << qint64(0) << QDateTime();
        QTest::newRow("not a number") << std::optional<QString>(u"abc|2026-03-02T14:05:09.123Z"_qs) << qint64(0)
                                      << QDateTime();
    }
    void desserializar() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(qint64, codigo);
        QFETCH(QDateTime, inicio);
        const std::optional<Cronometro> c = Cronometro::desserializar(stored);
        // The return matters: the checks after it read through the optional, which is empty for
        // these rows.
        if (codigo == 0) {
            QVERIFY(!c);
            return;
        }
        QVERIFY(c);
        QCOMPARE(c->codigo, codigo);
        QCOMPARE(c->inicio, inicio);
        // QDateTime equality compares moments, so a start left in UTC would pass the line above.
        // The local form needs its own check.
        QCOMPARE(c->inicio.timeSpec(), Qt::LocalTime);
    }

    void serializarRoundTrip() {
        const Cronometro c{212145, QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9, 123), Qt::UTC).toLocalTime()};
        // The text is in UTC with three millisecond digits, so it reads the same after a change of
        // time zone.
        QCOMPARE(c.serializar(), u"212145|2026-03-02T14:05:09.123Z"_qs);
        QCOMPARE(Cronometro::desserializar(c.serializar()), std::optional<Cronometro>(c));
    }

    void forgotten() {
        const Cronometro c{1, kNow};
        // The limit itself is still allowed: exactly 8 h is not forgotten, one millisecond more
        // is.
        QVERIFY(!c.esquecidoEm(kNow.addSecs(8 * 3600)));
        QVERIFY(c.esquecidoEm(kNow.addSecs(8 * 3600).addMSecs(1)));
        QCOMPARE(c.decorridoEm(kNow.addSecs(90)), milliseconds(90000));
    }

    void duration_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("frase");
        // The two texts part below a minute: the short one says so, while the phrase for the time
        // log rounds up to 1 min.
        QTest::newRow("59 s") << qint64(59000) << u"menos de 1min"_qs << u"apontar 1 min no #212145"_qs;
        QTest::newRow("1 min") << qint64(60000) << u"1min"_qs << u"apontar 1 min no #212145"_qs;
        // Seconds are dropped, not rounded: 2,759,000 ms is 45 min 59 s and shows 45.
        QTest::newRow("45 min 59 s") << qint64((45 * 60 + 59) * 1000) << u"45min"_qs << u"apontar 45 min no #212145"_qs;
        QTest::newRow("1 h 5 min") << qint64(65 * 60000) << u"1h05"_qs << u"apontar 1h05 no #212145"_qs;
        // The short text keeps both minute digits, "2h00", but the phrase leaves them out on a
        // whole hour.
        QTest::newRow("exactly 2 h") << qint64(120 * 60000) << u"2h00"_qs << u"apontar 2h no #212145"_qs;
        QTest::newRow("10 h") << qint64(600 * 60000) << u"10h00"_qs << u"apontar 10h no #212145"_qs;
        // A clock set back can give a negative time, which reads like the shortest one.
        QTest::newRow("negative") << qint64(-5000) << u"menos de 1min"_qs << u"apontar 1 min no #212145"_qs;
    }
    void duration() {
        QFETCH(qint64, ms);
        QFETCH(QString, shortText);
        QFETCH(QString, frase);
        QCOMPARE(formatarDuracao(milliseconds(ms)), shortText);
        QCOMPARE(fraseDeApontamento(212145, milliseconds(ms)), frase);
    }

    // Two stores over one settings file are the main window and the ball.
    void oneStopwatchForTwoProcesses() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Tessuro.ini"_qs);
        // Separate store objects over one path stand in for two processes: what one learns of the
        // other has to pass through the file.
        SettingsPreferences mainStore(file), ballStore(file);
        FakeClock clock(kNow);
        CronometroController mainWindow(mainStore, clock), ball(ballStore, clock);
        QVERIFY(!mainWindow.state());
        QVERIFY(!ball.state());

        mainWindow.iniciar(212145);
        QCOMPARE(mainWindow.state()->codigo, 212145);
        QVERIFY(!ball.state());  // not read again yet
        ball.reload();
        QCOMPARE(ball.state(), mainWindow.state());

        clock.advance(50 * 60000);
        // Stopping both returns the elapsed time and clears the stored value, which is why the
        // other controller's stop below gets nothing.
        const auto loggedTime = ball.parar();
        QCOMPARE(loggedTime, std::optional<milliseconds>(minutes(50)));
        QCOMPARE(fraseDeApontamento(212145, *loggedTime), u"apontar 50 min no #212145"_qs);
        // The main window still showed it, but its stop finds it gone: no second phrase.
        QVERIFY(mainWindow.state());
        QCOMPARE(mainWindow.parar(), std::nullopt);
        QVERIFY(!mainWindow.state());

        // A stopwatch started over there is the one stopped here.
        ball.iniciar(212146);
        clock.advance(5 * 60000);
        mainWindow.iniciar(212147);
        clock.advance(60000);
        // The ball still remembers its own start, 6 min back. It returns 1 min because stopping
        // goes by what is stored, and the main window replaced that a minute ago.
        QCOMPARE(ball.parar(), std::optional<milliseconds>(minutes(1)));
        // A new store object reads the file afresh, so this shows the key is gone there and not
        // just from a controller's state.
        QCOMPARE(SettingsPreferences(file).value(CronometroController::kKey), std::nullopt);

        // A later start reads what is stored.
        mainWindow.iniciar(212148);
        // No reload is called: the constructor itself reads the store.
        CronometroController later(ballStore, clock);
        QCOMPARE(later.state()->codigo, 212148);
    }

    // The stopwatch is the person's: the next one signed in on the machine,
    // in either process, sees none, and the first finds theirs again.
    void stopwatchBelongsToItsPerson() {
        const QString ana = u"ana.souza@grupodornell.com.br"_qs, bruno = u"bruno.lima@grupodornell.com.br"_qs;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Tessuro.ini"_qs);
        SettingsPreferences mainStore(file), ballStore(file);
        FakeClock clock(kNow);
        CronometroController mainWindow(mainStore, clock), ball(ballStore, clock);
        // The owner is set before the start, since the stored line takes the name of whoever is
        // signed in at that moment.
        mainWindow.setOwner(ana);
        ball.setOwner(ana);
        mainWindow.iniciar(212145);
        ball.reload();
        QCOMPARE(ball.state(), mainWindow.state());
        // An owned line is the usual two parts with the owner added after a further bar.
        QCOMPARE(SettingsPreferences(file).value(CronometroController::kKey),
                 std::optional<QString>(mainWindow.state()->serializar() + u'|' + ana));

        // Bruno signs in in both: nothing runs for him; he starts his own.
        clock.advance(10 * 60000);
        // Changing the owner is enough to change the state; no reload is needed in between.
        mainWindow.setOwner(bruno);
        ball.setOwner(bruno);
        QVERIFY(!mainWindow.state());
        QVERIFY(!ball.state());
        QCOMPARE(ball.parar(), std::nullopt);  // his stop finds nothing of Ana's to log
        // From here the one stored value holds two stopwatches, one for each person, and starting
        // the second must not overwrite the first.
        ball.iniciar(300001);
        clock.advance(5 * 60000);
        mainWindow.reload();
        QCOMPARE(mainWindow.state()->codigo, 300001);

        // Nobody signed in sees no one's.
        mainWindow.setOwner(QString());
        QVERIFY(!mainWindow.state());

        // Ana again (the e-mail's case aside): hers is back as it was, and Bruno's stays for him.
        mainWindow.setOwner(ana.toUpper());
        QCOMPARE(mainWindow.state()->codigo, 212145);
        // Being signed out did not pause it: 10 min before the second start and 5 min after it
        // make 15.
        QCOMPARE(mainWindow.parar(), std::optional<milliseconds>(minutes(15)));
        ball.reload();
        // Stopping the first person's stopwatch removed that line alone; the other is still read
        // from the file.
        QCOMPARE(ball.state()->codigo, 300001);
        ball.setOwner(ana);
        QVERIFY(!ball.state());
        ball.setOwner(bruno);
        QCOMPARE(ball.parar(), std::optional<milliseconds>(minutes(5)));
        // With the last line gone the key itself is removed, not left holding an empty text.
        QCOMPARE(SettingsPreferences(file).value(CronometroController::kKey), std::nullopt);
    }

    // A value from before stopwatches had owners goes to the first person it is read for.
    void stopwatchWithoutOwnerIsTakenOnce() {
        const QString ana = u"ana.souza@grupodornell.com.br"_qs, bruno = u"bruno.lima@grupodornell.com.br"_qs;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Tessuro.ini"_qs);
        SettingsPreferences store(file);
        // Written straight to the store, in the two-part form without an owner that the controller
        // has to recognise.
        store.setValue(CronometroController::kKey, u"212145|2026-03-10T12:00:00.000Z"_qs);
        SettingsPreferences other(file);
        FakeClock clock(kNow);
        // Reading with no owner set shows the value but must not claim it, or the next controller
        // could not take it below.
        CronometroController before(other, clock);
        QCOMPARE(before.state()->codigo, 212145);  // nobody signed in yet: the old value shows

        CronometroController controller(store, clock);
        controller.setOwner(ana);
        QCOMPARE(controller.state()->codigo, 212145);
        // Setting the owner already rewrites the line with the name; it does not wait for a start
        // or a stop.
        QCOMPARE(store.value(CronometroController::kKey), std::optional<QString>(u"212145|2026-03-10T12:00:00.000Z|"_qs + ana));
        controller.setOwner(bruno);
        // The line now carries a name, so the second person cannot take it as well.
        QVERIFY(!controller.state());
        controller.iniciar(7);
        controller.setOwner(ana);
        QCOMPARE(controller.state()->codigo, 212145);

        // Another person's line and an unreadable one are left as they are.
        store.setValue(CronometroController::kKey, u"lixo\n5|2026-03-10T12:00:00.000Z|"_qs + bruno);
        controller.reload();
        QVERIFY(!controller.state());
        controller.iniciar(9);
        controller.parar();
        // A start and a stop touch only the signed-in person's line, so the value comes back
        // exactly as written, unreadable line included.
        QCOMPARE(store.value(CronometroController::kKey), std::optional<QString>(u"lixo\n5|2026-03-10T12:00:00.000Z|"_qs + bruno));
    }

    void deadline_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        // An invalid QDateTime can mark "none" because the test turns a missing deadline into the
        // same value before comparing.
        QTest::addColumn<QDateTime>("deadline");  // invalid: none
        QTest::addColumn<SituacaoPrazo>("situation");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<QString>("detalhe");
        // Now is 2026-03-10 10:00.
        QTest::newRow("empty time: end of the day")
            << u"2026-03-10"_qs << u""_qs << local(2026, 3, 10, 23, 59, 59) << SituacaoPrazo::venceHoje
            << u"Vence hoje 23:59"_qs << u"Vence hoje, 10/03 às 23:59"_qs;
        // Blanks around the date are ignored. At 14:30 the deadline is still ahead of the 10:00
        // present, so it counts as due today.
        QTest::newRow("later today") << u" 2026-03-10 "_qs << u"14:30"_qs << local(2026, 3, 10, 14, 30)
                                     << SituacaoPrazo::venceHoje << u"Vence hoje 14:30"_qs
                                     << u"Vence hoje, 10/03 às 14:30"_qs;
        // Whether it is overdue goes by the moment and the wording by the day: a minute late is
        // already overdue, yet the detail still says today.
        QTest::newRow("a minute ago") << u"2026-03-10"_qs << u"09:59"_qs << local(2026, 3, 10, 9, 59)
                                      << SituacaoPrazo::vencido << u"Prazo vencido em 10/03"_qs
                                      << u"Venceu hoje, 10/03 às 09:59"_qs;
        // Only 16 hours have passed, but the text says one day: calendar days are counted, not
        // spans of 24 hours.
        QTest::newRow("yesterday") << u"2026-03-09"_qs << u"18:00:00"_qs << local(2026, 3, 9, 18)
                                   << SituacaoPrazo::vencido << u"Prazo vencido em 09/03"_qs
                                   << u"Venceu em 09/03 às 18:00 — há 1 dia"_qs;
        // February 2026 has 28 days, so from the 28th to 10 March is 10 days.
        QTest::newRow("days ago") << u"2026-02-28"_qs << u"08:00"_qs << local(2026, 2, 28, 8)
                                  << SituacaoPrazo::vencido << u"Prazo vencido em 28/02"_qs
                                  << u"Venceu em 28/02 às 08:00 — há 10 dias"_qs;
        // It is 22 hours away but on another date, so it is not due today and gets no badge.
        QTest::newRow("tomorrow") << u"2026-03-11"_qs << u"08:00"_qs << local(2026, 3, 11, 8) << SituacaoPrazo::emDia
                                  << u""_qs << u"Vence amanhã, 11/03 às 08:00"_qs;
        // Less than seven full days remain, 6 days and 22 h 5 min, but the dates are seven apart
        // and that is what is shown.
        QTest::newRow("next week") << u"2026-03-17"_qs << u"08:05"_qs << local(2026, 3, 17, 8, 5)
                                   << SituacaoPrazo::emDia << u""_qs << u"Vence em 17/03 às 08:05 — faltam 7 dias"_qs;
        // Minutes past 59 roll into the hour: 10:75 is 10:00 plus 1 h 15 min, so 11:15.
        QTest::newRow("minutes carry") << u"2026-03-12"_qs << u"10:75"_qs << local(2026, 3, 12, 11, 15)
                                       << SituacaoPrazo::emDia << u""_qs
                                       << u"Vence em 12/03 às 11:15 — faltam 2 dias"_qs;
        // Only the hour falls back, to 23; the readable 10 minutes are kept.
        QTest::newRow("unreadable hour is 23") << u"2026-03-12"_qs << u"xx:10"_qs << local(2026, 3, 12, 23, 10)
                                               << SituacaoPrazo::emDia << u""_qs
                                               << u"Vence em 12/03 às 23:10 — faltam 2 dias"_qs;
        // Without a colon the text is not taken as a time at all: the 10 is dropped and the day's
        // last second is used.
        QTest::newRow("hour only: end of the day") << u"2026-03-12"_qs << u"10"_qs << local(2026, 3, 12, 23, 59, 59)
                                                   << SituacaoPrazo::emDia << u""_qs
                                                   << u"Vence em 12/03 às 23:59 — faltam 2 dias"_qs;
        // A carry that leaves the given day yields no deadline, rather than midnight of 11 March.
        QTest::newRow("24:00 carries into the next day")
            << u"2026-03-10"_qs << u"24:00"_qs << QDateTime() << SituacaoPrazo::semPrazo << u""_qs << u""_qs;
        // 2026 is no leap year. An impossible date is refused, not moved on to 1 March.
        QTest::newRow("2026-02-29") << u"2026-02-29"_qs << u""_qs << QDateTime() << SituacaoPrazo::semPrazo << u""_qs
                                    << u""_qs;
        QTest::newRow("2025-02-30") << u"2025-02-30"_qs << u"10:00"_qs << QDateTime() << SituacaoPrazo::semPrazo
                                    << u""_qs << u""_qs;
        QTest::newRow("month 13") << u"2026-13-01"_qs << u""_qs << QDateTime() << SituacaoPrazo::semPrazo << u""_qs
                                  << u""_qs;
        QTest::newRow("no date") << u""_qs << u"10:00"_qs << QDateTime() << SituacaoPrazo::semPrazo << u""_qs << u""_qs;
        // Only the year-first order is read here, although the date formatter tested below lets
        // the Brazilian order through.
        QTest::newRow("Brazilian order") << u"10/03/2026"_qs << u""_qs << QDateTime() << SituacaoPrazo::semPrazo
                                         << u""_qs << u""_qs;
        // These numbers do not fit in 32 bits; they must end as no deadline and not wrap round to
        // some valid date.
        QTest::newRow("huge numbers") << u"99999999999-1-1"_qs << u"99999999999:1"_qs << QDateTime()
                                      << SituacaoPrazo::semPrazo << u""_qs << u""_qs;
    }
    void deadline() {
        QFETCH(QString, data);
        QFETCH(QString, hora);
        QFETCH(QDateTime, deadline);
        QFETCH(SituacaoPrazo, situation);
        QFETCH(QString, badgeText);
        QFETCH(QString, detalhe);
        const ClassifiedDeadline c = classificarPrazo(data, hora, kNow);
        // Both kinds of "none" meet here: an empty optional becomes the invalid QDateTime the
        // table uses.
        QCOMPARE(c.deadline.value_or(QDateTime()), deadline);
        QCOMPARE(c.situation, situation);
        QCOMPARE(rotuloDoPrazo(c.situation, c.deadline), badgeText);
        QCOMPARE(detalheDoPrazo(c.situation, c.deadline, kNow), detalhe);
    }

    void noDeadlineBadge() {
        // An overdue ticket can come without a date; the badge then drops the day and the detail
        // has nothing to say.
        QCOMPARE(rotuloDoPrazo(SituacaoPrazo::vencido, std::nullopt), u"Prazo vencido"_qs);
        QCOMPARE(detalheDoPrazo(SituacaoPrazo::vencido, std::nullopt, kNow), QString());
    }

    void dataHoraBr_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The digits are rearranged, not converted between zones: 14:30 in UTC stays 14:30 on a
        // machine three hours behind.
        QTest::newRow("UTC instant, clock as written") << u"2024-03-05T14:30:00Z"_qs << u"05/03/2024 14:30"_qs;
        QTest::newRow("blank and offset") << u" 2024-03-05 09:07:59-03:00 "_qs << u"05/03/2024 09:07"_qs;
        QTest::newRow("date only") << u"2024-03-05"_qs << u"05/03/2024"_qs;
        QTest::newRow("already Brazilian") << u"05/03/2024"_qs << u"05/03/2024"_qs;
        // An hour of 25 costs only the time; the readable date is still shown.
        QTest::newRow("unreadable time") << u"2024-03-05T25:00"_qs << u"05/03/2024"_qs;
        // The day is not checked against its month, so 31 February passes through. This is looser
        // than the deadline parser, which refuses 30 February.
        QTest::newRow("day 31 of any month") << u"2024-02-31"_qs << u"31/02/2024"_qs;
        // A month that cannot exist gives up on the whole text, which comes back as it was, time
        // included.
        QTest::newRow("month 13") << u"2024-13-01 10:00"_qs << u"2024-13-01 10:00"_qs;
        // The year is written as a number without padding: 0024 becomes 24.
        QTest::newRow("leading zeros of the year") << u"0024-03-05"_qs << u"05/03/24"_qs;
        QTest::newRow("empty") << u"  "_qs << u""_qs;
    }
    void dataHoraBr() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(formatarDataHoraBr(in), out);
    }

    void description_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // The empty paragraph leaves no blank line, and runs of spaces shrink to one with the
        // line's ends trimmed.
        QTest::newRow("paragraphs and empty ones") << u"<p>Primeiro</p><p></p>\r\n<p>  Segundo   parágrafo </p>"_qs
                                                   << u"Primeiro\nSegundo parágrafo"_qs;
        // Tag names match in either case, and the closing tags of list items, headings and table
        // rows break the line just as br does.
        QTest::newRow("breaks and blocks") << u"a<BR>b<br/>c<br />d</LI>e</h3>f</tr>g"_qs
                                           << u"a\nb\nc\nd\ne\nf\ng"_qs;
        QTest::newRow("other tags dropped") << u"<b>negrito</b> e <a href=\"x\">link</a>"_qs
                                            << u"negrito e link"_qs;
        // The decoded <tag> survives, so tags are removed before entities are decoded. The two
        // non-breaking spaces end up as one plain space.
        QTest::newRow("the basic entities")
            << u"&lt;tag&gt; &quot;x&quot; &#39;y&#39; &apos;z&apos; a&nbsp;&nbsp;b &amp;"_qs
            << u"<tag> \"x\" 'y' 'z' a b &"_qs;
        // The ampersand is decoded first, and the &lt; this produces is decoded in turn, so text
        // escaped twice comes out plain.
        QTest::newRow("spelt-out entity") << u"&amp;lt;"_qs << u"<"_qs;
        // Entity names keep their case: Eacute gives the capital letter and aacute a small one.
        QTest::newRow("accented names") << u"Manuten&ccedil;&atilde;o &Eacute; r&aacute;pida"_qs
                                        << u"Manutenção É rápida"_qs;
        // 1F600 lies beyond 16 bits and takes two QChars, so it checks more than the other two
        // numbers do.
        QTest::newRow("numeric") << u"&#231;&#xE3;&#X1F600;"_qs << u"çã😀"_qs;
        // Zero, a lone surrogate and a number above 10FFFF name no character; these references
        // stay as typed instead of vanishing.
        QTest::newRow("unknown and invalid kept") << u"&foo; &#0; &#xD800; &#99999999;"_qs
                                                  << u"&foo; &#0; &#xD800; &#99999999;"_qs;
        QTest::newRow("tabs and blanks") << u"a\t\t b  \t c"_qs << u"a b c"_qs;
        QTest::newRow("empty") << u""_qs << u""_qs;
    }
    void description() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(textoDaDescricao(html), text);
    }

    void png() {
        // The PNG signature is eight bytes long; its first seven must not be enough.
        QVERIFY(!ehPng(QByteArray("\x89PNG\r\n\x1a", 7)));
        const QByteArray png = encoded("PNG");
        QVERIFY(ehPng(png));
        // Bytes that are already PNG come back identical, so they are not decoded and encoded
        // again.
        QCOMPARE(convertToPng(png).png, std::optional<QByteArray>(png));  // unchanged

        const QByteArray jpeg = encoded("JPEG");
        QVERIFY(!ehPng(jpeg));
        // Goes through the asynchronous conversion, while the other checks call the direct one.
        const std::optional<QByteArray> converted = runTask(paraPng(jpeg)).png;
        QVERIFY(converted && ehPng(*converted));
        QCOMPARE(QImage::fromData(*converted).size(), QSize(40, 30));

        // Bytes that are no picture, and no bytes at all, give an empty result rather than an
        // empty PNG.
        QCOMPARE(convertToPng(QByteArray("not an image at all")).png, std::nullopt);
        QCOMPARE(convertToPng(QByteArray()).png, std::nullopt);
    }

    void isMine() {
        // The parse result is read without a check, so the literals passed in must be valid JSON.
        const auto parsed = [](const char* text) { return *json::parse(text); };
        QVERIFY(chamadoEhMeu(parsed(R"({"meu": true})"), false));
        // A "meu" field that is present outweighs the second argument, and only a real true
        // counts: the text "true" and null both read as not mine.
        QVERIFY(!chamadoEhMeu(parsed(R"({"meu": false})"), true));
        QVERIFY(!chamadoEhMeu(parsed(R"({"meu": "true"})"), true));
        QVERIFY(!chamadoEhMeu(parsed(R"({"meu": null})"), true));
        // Only when the field is absent does the second argument decide.
        QVERIFY(chamadoEhMeu(parsed(R"({})"), true));
        QVERIFY(!chamadoEhMeu(parsed(R"({})"), false));
        QCOMPARE(ticketNumber(parsed(R"({"codigo": 212145})")), std::optional<qint64>(212145));
        // JSON does not set whole numbers apart from decimals, so 212145.0 is the same ticket. A
        // number sent as text is refused, and so is zero.
        QCOMPARE(ticketNumber(parsed(R"({"codigo": 212145.0})")), std::optional<qint64>(212145));
        QCOMPARE(ticketNumber(parsed(R"({"codigo": "212145"})")), std::nullopt);
        QCOMPARE(ticketNumber(parsed(R"({"codigo": 0})")), std::nullopt);
    }
};

// QImage works without a GUI application, so the picture test needs no display.
QTEST_GUILESS_MAIN(TestChamados)
#include "tst_chamados.moc"
