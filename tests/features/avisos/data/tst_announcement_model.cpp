// Run twice by CTest: in São Paulo (UTC-3) and in UTC.
#include "core/json.h"
#include "features/avisos/data/iso_date_time.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QtTest>

#include <optional>

// Lets the type travel through QTest::addColumn and QFETCH, which need a registered metatype. The
// macro belongs outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(TessuroAnnouncement)

namespace {
// The "now" handed to the readers in place of the clock. It is local time: 09:00 is 12:00Z in the
// São Paulo run and 09:00Z in the UTC one.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0));

// For well-formed JSON; the broken cases below are wrong in shape, not in syntax.
Json parsed(const QByteArray& text) { return *json::parse(text); }

TessuroAnnouncement read(const QByteArray& text) { return TessuroAnnouncement::fromJson(parsed(text), kNow); }

// An expected value in the zone of the run, so its instant differs between the two CTest runs
// while its clock reading stays the same.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The record an empty object gives, but for its made-up id.
TessuroAnnouncement blank() {
    TessuroAnnouncement a;
    // What a missing, null or blank target_company is read as.
    a.targetCompany = u"Todas"_qs;
    a.timestamp = kNow;
    a.localId = true;
    return a;
}
}  // namespace

class TestAnnouncementModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Logs the zone, so that a failure can be matched to one of the two runs.
    void initTestCase() { qInfo() << "TZ" << qgetenv("TZ") << "offset now" << kNow.offsetFromUtc(); }

    // An empty optional as the expected value means that the reader must refuse the text.
    void dateReader_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const std::optional<QDateTime> none;
        QTest::newRow("extended, T, Z") << u"2025-03-10T09:00:00Z"_qs << std::optional(utc(2025, 3, 10, 9));
        // A text without a zone is local time; only a Z or an offset ties it to UTC.
        QTest::newRow("extended, blank, local") << u"2025-03-10 09:05:07"_qs << std::optional(local(2025, 3, 10, 9, 5, 7));
        QTest::newRow("basic date and time") << u"20250310T090507"_qs << std::optional(local(2025, 3, 10, 9, 5, 7));
        QTest::newRow("date only") << u"2025-03-10"_qs << std::optional(local(2025, 3, 10));
        QTest::newRow("basic date only") << u"20250310"_qs << std::optional(local(2025, 3, 10));
        QTest::newRow("hours only") << u"2025-03-10T09"_qs << std::optional(local(2025, 3, 10, 9));
        QTest::newRow("hours and minutes") << u"2025-03-10T09:30"_qs << std::optional(local(2025, 3, 10, 9, 30));
        QTest::newRow("fraction of one digit") << u"2025-03-10T09:00:00.5Z"_qs << std::optional(utc(2025, 3, 10, 9, 0, 0, 500));
        QTest::newRow("fraction of three digits") << u"2025-03-10T09:00:00.123"_qs << std::optional(local(2025, 3, 10, 9, 0, 0, 123));
        // QDateTime holds milliseconds, so of .123456 the 123 stays and the 456 microseconds are
        // dropped.
        QTest::newRow("fraction of six digits") << u"2025-03-10T09:00:00.123456Z"_qs << std::optional(utc(2025, 3, 10, 9, 0, 0, 123));
        // The digits are a decimal fraction, not a count of milliseconds: ,25 is 250 ms, as .5
        // above is 500 ms.
        QTest::newRow("comma fraction") << u"2025-03-10T09:00:00,25Z"_qs << std::optional(utc(2025, 3, 10, 9, 0, 0, 250));
        QTest::newRow("offset with colon") << u"2025-03-10T09:00:00-03:00"_qs << std::optional(utc(2025, 3, 10, 12));
        // The offset is taken off to reach UTC: 09:00 less 5 h 30 min is 03:30.
        QTest::newRow("offset without colon") << u"2025-03-10T09:00:00+0530"_qs << std::optional(utc(2025, 3, 10, 3, 30));
        QTest::newRow("offset of hours") << u"2025-03-10T23:00:00+02"_qs << std::optional(utc(2025, 3, 10, 21));
        // 22:00 plus three hours is 01:00 of the next day, so the date must move with the time.
        QTest::newRow("offset across midnight") << u"2025-03-10T22:00:00-03:00"_qs << std::optional(utc(2025, 3, 11, 1));
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("words") << u"ontem"_qs << none;
        // Six digits is the longest fraction accepted; one more refuses the whole text instead of
        // being cut.
        QTest::newRow("seven fraction digits") << u"2025-03-10T09:00:00.1234567Z"_qs << none;
        QTest::newRow("no such month") << u"2025-13-10T09:00:00Z"_qs << none;
        QTest::newRow("no such day") << u"2025-02-30"_qs << none;
        QTest::newRow("zone without time") << u"2025-03-10Z"_qs << none;
        QTest::newRow("two-digit year") << u"25-03-10"_qs << none;
        // The date reader does not trim. The record reader does so for its dates, as the "
        // 2025-03-11T08:30:00 " of the "every field" row shows.
        QTest::newRow("blank around") << u" 2025-03-10 "_qs << none;
        QTest::newRow("slashes") << u"10/03/2025"_qs << none;
    }
    void dateReader() {
        QFETCH(QString, text);
        QFETCH(std::optional<QDateTime>, expected);
        const std::optional<QDateTime> got = iso_date_time::read(text);
        // Compared first, so that the values are taken out of the optionals only when both sides
        // have one.
        QCOMPARE(got.has_value(), expected.has_value());
        if (!got) return;
        QCOMPARE(*got, *expected);
        // QDateTime's == compares instants, and in the UTC run a local and a UTC value of the same
        // clock reading are equal. The time spec tells them apart, and also shows that a text with
        // an offset comes back in UTC.
        QCOMPARE(got->timeSpec(), expected->timeSpec());
    }

    void dateWriter_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        // Milliseconds take three digits, so 30 is written .030; a whole second gets .000.
        QTest::newRow("UTC") << utc(2025, 3, 10, 9, 5, 7, 30) << u"2025-03-10T09:05:07.030Z"_qs;
        // Local values carry no zone mark, which is what makes the reader take them as local
        // again.
        QTest::newRow("local") << local(2025, 3, 10, 9, 5, 7) << u"2025-03-10T09:05:07.000"_qs;
        QTest::newRow("early year") << utc(987, 1, 2) << u"0987-01-02T00:00:00.000Z"_qs;
        // 09:00 at three hours behind UTC is 12:00Z; the offset itself is not kept in the text.
        QTest::newRow("offset written in UTC")
            << QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::OffsetFromUTC, -3 * 3600) << u"2025-03-10T12:00:00.000Z"_qs;
    }
    void dateWriter() {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(iso_date_time::write(value), text);
        // Equality is by instant, so the offset row passes although its value returns in UTC.
        QCOMPARE(*iso_date_time::read(text), value);  // and back
    }

    void readsEveryKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<TessuroAnnouncement>("expected");
        const TessuroAnnouncement empty = blank();
        QTest::newRow("empty object") << QByteArray("{}") << empty;
        QByteArray nulls = "{";
        for (const char* key : {"id", "title", "message", "target_company", "timestamp", "created_by",
                                "attachment_paths", "scheduled_for", "recurrence", "expires_at", "delivery_mode",
                                "visualizado", "ciente", "novo"})
            nulls += QByteArray("\"") + key + "\":null,";
        // Takes off the last comma, which JSON does not allow before the closing brace.
        nulls.chop(1);
        QTest::newRow("every key null") << nulls + "}" << empty;

        TessuroAnnouncement full;
        // The JSON has the number 42; ids are held as text whichever way the server sends them.
        full.id = u"42"_qs;
        // Title and message keep their blanks in the record, while the target company below is
        // trimmed. Trimming for display is left to tituloExibicao and corpoExibicao.
        full.title = u" Título "_qs;
        full.message = u"Linha 1\nLinha 2 "_qs;
        full.targetCompany = u"Dornell Agro"_qs;
        full.timestamp = utc(2025, 3, 10, 9);
        full.createdBy = u"comunicacao@grupodornell.com.br"_qs;
        full.attachmentPaths = {u"/files/a.pdf"_qs};
        // Sent without a zone, so it is local, unlike the expiry, which ends in Z.
        full.scheduledFor = local(2025, 3, 11, 8, 30);
        full.recurrence = AnnouncementRecurrence::weekly;
        full.expiresAt = utc(2025, 4, 1, 2, 59, 59);
        full.deliveryMode = AnnouncementMode::popupUrgente;
        full.visualizado = true;
        full.ciente = true;
        full.novo = true;
        QTest::newRow("every field")
            << QByteArray(R"({"id":42,"title":" Título ","message":"Linha 1\nLinha 2 ","target_company":"  Dornell Agro ",)"
                          R"("timestamp":"2025-03-10T09:00:00Z","created_by":"comunicacao@grupodornell.com.br",)"
                          R"("attachment_paths":["/files/a.pdf"],"scheduled_for":" 2025-03-11T08:30:00 ",)"
                          R"("recurrence":"weekly","expires_at":"2025-04-01T02:59:59.000Z",)"
                          R"("delivery_mode":" POPUP_URGENTE ","visualizado":true,"ciente":true,"novo":true})")
            << full;

        // Only JSON's own true sets a flag; "true", 1 and "1" all leave it false.
        QTest::newRow("flags as text and as 1")
            << QByteArray(R"({"visualizado":"true","ciente":1,"novo":"1"})") << empty;
        // An unreadable date does not fail the record: the timestamp falls back to now, while
        // schedule and expiry stay unset.
        QTest::newRow("blank target, unreadable dates")
            << QByteArray(R"({"target_company":"   ","timestamp":"ontem","scheduled_for":"amanhã","expires_at":"  "})")
            << empty;
        // The recurrence must match in case, so "Weekly" counts as unknown, whereas the mode may
        // come in any case. Unknown values of both fall back to the default.
        QTest::newRow("recurrence in capitals, unknown mode")
            << QByteArray(R"({"recurrence":"Weekly","delivery_mode":"banner"})") << empty;

        // Values of another JSON kind are turned into text, in the attachment list too. The id is
        // present here, so the record is not marked as having a local one.
        TessuroAnnouncement numbers = empty;
        numbers.id = u"7"_qs;
        numbers.localId = false;
        numbers.title = u"12"_qs;
        numbers.message = u"true"_qs;
        numbers.targetCompany = u"3"_qs;
        numbers.attachmentPaths = {u"1"_qs, u"/a.png"_qs};
        numbers.deliveryMode = AnnouncementMode::popup;
        numbers.timestamp = local(2025, 3, 10);  // the number's text is a basic date
        QTest::newRow("other kinds as text")
            << QByteArray(R"({"id":"7","title":12,"message":true,"target_company":3,"attachment_paths":[1,"/a.png"],)"
                          R"("delivery_mode":"popup","timestamp":20250310})")
            << numbers;
        TessuroAnnouncement daily = empty;
        daily.recurrence = AnnouncementRecurrence::daily;
        daily.deliveryMode = AnnouncementMode::popup;
        QTest::newRow("daily pop-up") << QByteArray(R"({"recurrence":"daily","delivery_mode":"Popup"})") << daily;
    }
    void readsEveryKey() {
        QFETCH(QByteArray, json);
        QFETCH(TessuroAnnouncement, expected);
        TessuroAnnouncement got = read(json);
        // A made-up id cannot be known beforehand. It is checked by itself and then copied into
        // the expected record, so that the comparison below still covers the other fields.
        if (expected.localId) {
            // Made of the current milliseconds, never below them.
            QVERIFY(got.localId);
            QVERIFY(got.id.toLongLong() >= kNow.toMSecsSinceEpoch());
            expected.id = got.id;
        }
        QCOMPARE(got, expected);
    }

    // Unlike an unreadable date, an attachment list of the wrong kind throws. A null list is
    // accepted, as the "every key null" row shows.
    void aBadAttachmentListFailsTheRecord_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("text") << QByteArray(R"({"attachment_paths":"/files/a.pdf"})");
        QTest::newRow("object") << QByteArray(R"({"attachment_paths":{}})");
        QTest::newRow("number") << QByteArray(R"({"attachment_paths":1})");
    }
    void aBadAttachmentListFailsTheRecord() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(AnnouncementShapeError, read(json));
    }

    // Two records read without an id in the same millisecond stay apart.
    void localIdsNeverRepeat() {
        // Both reads get the same kNow, so an id made from that value alone would come out equal.
        const TessuroAnnouncement first = read("{}");
        const TessuroAnnouncement second = read("{}");
        QVERIFY(first.localId && second.localId);
        QVERIFY(first.id != second.id);
        QVERIFY(!read(R"({"id":"av-1"})").localId);
    }

    void writesTheNineKeys() {
        // Author, timestamp and the three flags are set on purpose: none of them may show up in
        // the written JSON.
        TessuroAnnouncement a = read(R"({"id":"av-9","created_by":"x@y","visualizado":true,"ciente":true,"novo":true,)"
                                     R"("timestamp":"2025-03-10T09:00:00Z"})");
        a.title = u"Título"_qs;
        a.message = u"Olá <b>todos</b>"_qs;
        a.targetCompany = u"Financeiro"_qs;
        a.scheduledFor = local(2025, 3, 11, 8, 30);
        a.recurrence = AnnouncementRecurrence::monthly;
        a.attachmentPaths = {u"/f/1__a.pdf"_qs, u"/f/2__b.png"_qs};
        a.expiresAt = utc(2025, 4, 1, 2, 59, 59);
        a.deliveryMode = AnnouncementMode::popup;
        // Compared as bytes, which also fixes the order of the keys, the accents as plain UTF-8
        // and the unescaped markup in the message.
        QCOMPARE(json::dump(a.toJson()),
                 QByteArray(R"({"id":"av-9","title":"Título","message":"Olá <b>todos</b>","target_company":"Financeiro",)"
                            R"("scheduled_for":"2025-03-11T08:30:00.000","recurrence":"monthly",)"
                            R"("attachment_paths":["/f/1__a.pdf","/f/2__b.png"],"expires_at":"2025-04-01T02:59:59.000Z",)"
                            R"("delivery_mode":"popup"})"));
        a.scheduledFor = utc(2025, 3, 11, 11, 30);  // a UTC schedule stays UTC
        a.expiresAt.reset();
        a.deliveryMode = AnnouncementMode::popupUrgente;
        const Json written = a.toJson();
        QCOMPARE(lenient::text(written, "scheduled_for"), u"2025-03-11T11:30:00.000Z"_qs);
        // A cleared expiry goes out as an explicit null; the key must not be left out.
        QVERIFY(lenient::member(written, "expires_at").is_null() && written.contains("expires_at"));
        QCOMPARE(lenient::text(written, "delivery_mode"), u"popup_urgente"_qs);
        a.scheduledFor.reset();
        a.deliveryMode = AnnouncementMode::mural;
        QVERIFY(lenient::member(a.toJson(), "scheduled_for").is_null());
        QCOMPARE(lenient::text(a.toJson(), "delivery_mode"), u"mural"_qs);
        // The recurrence is written even after the schedule has been cleared.
        QCOMPARE(lenient::text(a.toJson(), "recurrence"), u"monthly"_qs);
    }

    // A local expiry goes out in UTC; in São Paulo 23:59:59 is 02:59:59Z of the next day.
    void aLocalExpiryIsWrittenInUtc() {
        TessuroAnnouncement a = read(R"({"id":"x"})");
        a.expiresAt = local(2026, 12, 30, 23, 59, 59);
        // The schedule is local too but must keep its clock reading, without a zone; the
        // conversion to UTC concerns the expiry alone.
        a.scheduledFor = local(2026, 12, 30, 8, 0);
        const Json written = a.toJson();
        QCOMPARE(lenient::text(written, "scheduled_for"), u"2026-12-30T08:00:00.000"_qs);
        const QString expiry = lenient::text(written, "expires_at");
        // Under any other TZ neither line applies, and the comparison of instants below is what
        // remains.
        if (qgetenv("TZ") == "America/Sao_Paulo") QCOMPARE(expiry, u"2026-12-31T02:59:59.000Z"_qs);
        if (qgetenv("TZ") == "UTC") QCOMPARE(expiry, u"2026-12-30T23:59:59.000Z"_qs);
        QCOMPARE(*iso_date_time::read(expiry), *a.expiresAt);  // the same instant
    }

    void displayTexts_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("corpo");
        // Lengths on both sides of the limit for a title taken from the message: 80 characters
        // stay whole, 81 are cut.
        const QString eighty(80, u'a');
        const QString eightyOne(81, u'b');
        QTest::newRow("title and message") << u" Título "_qs << u"  corpo \n"_qs << u"Título"_qs << u"corpo"_qs;
        // With a blank title the first line of the message becomes the title and leaves the body,
        // so it is not shown twice.
        QTest::newRow("blank title, two lines, trailing break")
            << u"   "_qs << u"Primeira linha \n Segunda linha\n"_qs << u"Primeira linha"_qs << u"Segunda linha"_qs;
        QTest::newRow("one line, no title") << QString() << u"Só uma"_qs << u"Só uma"_qs << QString();
        // With nothing to show in either field, the title is the fixed word "Aviso" and the body
        // stays empty.
        QTest::newRow("nothing") << QString() << u" \n "_qs << u"Aviso"_qs << QString();
        QTest::newRow("first line of 80 kept") << QString() << eighty + u"\nresto"_qs << eighty << u"resto"_qs;
        // The 81 characters become 77 plus the ellipsis. What was cut off does not move into the
        // body, which stays empty.
        QTest::newRow("first line of 81 cut") << QString() << eightyOne << QString(77, u'b') + QChar(0x2026) << QString();
        // The limit is for titles made from the message; a title of its own is shown at full
        // length.
        QTest::newRow("a title of 81 is not cut") << eightyOne << u"x"_qs << eightyOne << u"x"_qs;
        QTest::newRow("three lines") << QString() << u"a\nb\n\nc"_qs << u"a"_qs << u"b\n\nc"_qs;
    }
    void displayTexts() {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, titulo);
        QFETCH(QString, corpo);
        TessuroAnnouncement a;
        a.title = title;
        a.message = message;
        QCOMPARE(a.tituloExibicao(), titulo);
        QCOMPARE(a.corpoExibicao(), corpo);
        // 77 characters and the ellipsis, which is a single QChar.
        if (titulo.endsWith(QChar(0x2026))) QCOMPARE(a.tituloExibicao().size(), 78);
    }

    void dueAndExpiredAtTheirInstant() {
        TessuroAnnouncement a;
        // Without a schedule the announcement is due at once, and without an expiry it does not
        // expire.
        QVERIFY(a.elegivel(kNow));
        QVERIFY(!a.isExpired(kNow));
        a.scheduledFor = kNow.toUTC();  // the same instant, held in UTC
        a.expiresAt = kNow.toUTC();
        // Both limits include their own instant: at kNow it is already due and not yet expired.
        // One millisecond earlier it is not due, and one later it is expired.
        QVERIFY(a.elegivel(kNow));
        QVERIFY(!a.isExpired(kNow));
        QVERIFY(!a.elegivel(kNow.addMSecs(-1)));
        QVERIFY(a.isExpired(kNow.addMSecs(1)));
        QVERIFY(!a.copyWith({}).visualizado);
        const TessuroAnnouncement seen = a.copyWith({.visualizado = true});
        QVERIFY(seen.visualizado);
        // Undoing the one changed field must give the original back, which proves that copyWith
        // carried the others over.
        TessuroAnnouncement back = seen;
        back.visualizado = false;
        QCOMPARE(back, a);
    }

    void attachments_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("extensao");
        QTest::addColumn<bool>("imagem");
        // The query goes first; otherwise the slash in "x=/y" would make the name "y". Then the
        // last path segment is taken and its "1712__" dropped. The name keeps its capitals, the
        // extension is lowered.
        QTest::newRow("prefix, upper-case PDF, query")
            << u"https://api.grupodornell.com.br/uploads/1712__Relatório Final.PDF?v=2&x=/y"_qs << u"Relatório Final.PDF"_qs
            << u"pdf"_qs << false;
        QTest::newRow("ends in a slash") << u"/uploads/"_qs << u"anexo"_qs << QString() << false;
        // Dropping the prefix would leave nothing here, so the segment is kept as it is.
        QTest::newRow("ends in the prefix") << u"/uploads/1712__"_qs << u"1712__"_qs << QString() << false;
        QTest::newRow("backslash") << u"C:\\pasta\\foto.JPEG"_qs << u"foto.JPEG"_qs << u"jpeg"_qs << true;
        // The cut is at the first double underscore; later ones belong to the name.
        QTest::newRow("first double underscore") << u"/u/a__b__c.webp"_qs << u"b__c.webp"_qs << u"webp"_qs << true;
        QTest::newRow("no extension") << u"/u/LEIAME"_qs << u"LEIAME"_qs << QString() << false;
        // The extension is looked for in the file name, not in the whole path.
        QTest::newRow("dot in a folder only") << u"/u.v/LEIAME"_qs << u"LEIAME"_qs << QString() << false;
        QTest::newRow("only a query") << u"?a=1"_qs << u"anexo"_qs << QString() << false;
        for (const char* image : {"png", "jpg", "gif", "bmp"})
            QTest::newRow(image) << u"/x."_qs + QLatin1String(image) << u"x."_qs + QLatin1String(image)
                                 << QString::fromLatin1(image) << true;
        // An svg counts as a file to download, not as a picture to show.
        QTest::newRow("svg is a file") << u"/x.svg"_qs << u"x.svg"_qs << u"svg"_qs << false;
    }
    void attachments() {
        QFETCH(QString, path);
        QFETCH(QString, nome);
        QFETCH(QString, extensao);
        QFETCH(bool, imagem);
        const AnnouncementAttachment a{path};
        QCOMPARE(a.nome(), nome);
        QCOMPARE(a.extensao(), extensao);
        QCOMPARE(a.ehImagem(), imagem);
    }

    // imagens and arquivos split the attachments between them, each in the order of
    // attachmentPaths.
    void imagesAndFilesKeepTheirOrder() {
        TessuroAnnouncement a;
        a.attachmentPaths = {u"/1.png"_qs, u"/2.pdf"_qs, u"/3.jpg"_qs, u"/4.docx"_qs};
        QCOMPARE(a.anexos().size(), 4);
        QCOMPARE(a.anexos().at(2).path, u"/3.jpg"_qs);
        QCOMPARE(a.imagens(), (QList<AnnouncementAttachment>{{u"/1.png"_qs}, {u"/3.jpg"_qs}}));
        QCOMPARE(a.arquivos(), (QList<AnnouncementAttachment>{{u"/2.pdf"_qs}, {u"/4.docx"_qs}}));
    }

    void modesAndRecurrences() {
        QCOMPARE(AnnouncementModeX::fromApi(u"  POPUP_URGENTE "_qs), AnnouncementMode::popupUrgente);
        QCOMPARE(AnnouncementModeX::fromApi(u"Popup"_qs), AnnouncementMode::popup);
        // Part of a mode's name is not enough: "urgente" is unknown and falls back to mural.
        QCOMPARE(AnnouncementModeX::fromApi(u"urgente"_qs), AnnouncementMode::mural);
        QCOMPARE(AnnouncementModeX::label(AnnouncementMode::mural), u"Mural"_qs);
        QCOMPARE(AnnouncementModeX::label(AnnouncementMode::popup), u"Pop-up"_qs);
        QCOMPARE(AnnouncementModeX::label(AnnouncementMode::popupUrgente), u"Pop-up urgente"_qs);
        // The enumerators can be compared, rising from mural to popupUrgente; a mode added or
        // moved must keep this order.
        QVERIFY(AnnouncementMode::mural < AnnouncementMode::popup && AnnouncementMode::popup < AnnouncementMode::popupUrgente);
        const QList<QPair<AnnouncementRecurrence, QPair<QString, QString>>> table{
            {AnnouncementRecurrence::none, {u"none"_qs, u"Apenas uma vez"_qs}},
            {AnnouncementRecurrence::daily, {u"daily"_qs, u"Diariamente"_qs}},
            {AnnouncementRecurrence::weekly, {u"weekly"_qs, u"Semanalmente"_qs}},
            {AnnouncementRecurrence::monthly, {u"monthly"_qs, u"Mensalmente"_qs}}};
        // Goes through the wire text in both directions, so that a value written is read back as
        // itself.
        for (const auto& [value, texts] : table) {
            QCOMPARE(announcement_recurrence::wireText(value), texts.first);
            QCOMPARE(announcement_recurrence::label(value), texts.second);
            QCOMPARE(announcement_recurrence::fromWire(texts.first), value);
        }
        // No trimming here, unlike AnnouncementModeX::fromApi: one leading blank makes the value
        // unknown.
        QCOMPARE(announcement_recurrence::fromWire(u" daily"_qs), AnnouncementRecurrence::none);
    }

    // Items that are not objects, here "x" and "texto", are skipped and the rest keep their order.
    // The fraction of excedente is cut off, so 3.9 gives 3.
    void pendencias() {
        const AnnouncementPendencias p = AnnouncementPendencias::fromJson(
            parsed(R"({"resumo":{"deve_exibir":true,"avisos":[{"id":"a1"},"x",{"id":"a2"}],"excedente":3.9},)"
                   R"("dia":"2026-12-15","popups":["texto",{"id":"p1"}],"urgentes":[{"id":"u1"},{"id":"u2"}]})"),
            kNow);
        QVERIFY(p.deveExibir);
        QCOMPARE(p.avisos.size(), 2);
        QCOMPARE(p.avisos.at(1).id, u"a2"_qs);
        QCOMPARE(p.excedente, 3);
        QCOMPARE(p.dia, u"2026-12-15"_qs);
        QCOMPARE(p.popups.size(), 1);
        QCOMPARE(p.popups.first().id, u"p1"_qs);
        QCOMPARE(p.urgentes.size(), 2);

        // A missing part and a null one both read as the defaults, not as an error.
        const AnnouncementPendencias empty = AnnouncementPendencias::fromJson(parsed("{}"), kNow);
        QCOMPARE(empty, AnnouncementPendencias{});
        const AnnouncementPendencias nulls = AnnouncementPendencias::fromJson(
            parsed(R"({"resumo":null,"popups":null,"urgentes":null,"dia":null})"), kNow);
        QCOMPARE(nulls, AnnouncementPendencias{});
        // deve_exibir given as text is not true, yet the announcements beside it are still read. A
        // null excedente is 0, and a dia sent as a number becomes its text.
        const AnnouncementPendencias notShown = AnnouncementPendencias::fromJson(
            parsed(R"({"resumo":{"deve_exibir":"true","avisos":[{"id":"a1"}],"excedente":null},"dia":20261215})"), kNow);
        QVERIFY(!notShown.deveExibir);
        QCOMPARE(notShown.avisos.size(), 1);
        QCOMPARE(notShown.excedente, 0);
        QCOMPARE(notShown.dia, u"20261215"_qs);
    }

    // Null is tolerated, but a part of the wrong kind throws. So does an excedente sent as text,
    // although a flag sent as text merely reads false.
    void brokenPendencias_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("resumo a list") << QByteArray(R"({"resumo":[]})");
        QTest::newRow("resumo a text") << QByteArray(R"({"resumo":"hoje"})");
        QTest::newRow("avisos an object") << QByteArray(R"({"resumo":{"avisos":{}}})");
        QTest::newRow("popups a text") << QByteArray(R"({"popups":"p1"})");
        QTest::newRow("urgentes a number") << QByteArray(R"({"urgentes":1})");
        QTest::newRow("excedente a text") << QByteArray(R"({"resumo":{"excedente":"3"}})");
        // An item that is not an object is skipped, but an object with a bad attachment list fails
        // the whole answer.
        QTest::newRow("an item with a bad attachment list")
            << QByteArray(R"({"popups":[{"id":"p1","attachment_paths":"a"}]})");
    }
    void brokenPendencias() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(AnnouncementShapeError, AnnouncementPendencias::fromJson(parsed(json), kNow));
    }

    // fromJson takes no "now" here, so an unreadable em leaves the date at its default instead of
    // the current time.
    void ciencia() {
        const AnnouncementCiencia c = AnnouncementCiencia::fromJson(
            parsed(R"({"por":"ana@grupodornell.com.br","em":"2026-12-15T12:00:00Z","texto":"Li e concordo"})"));
        QCOMPARE(c, (AnnouncementCiencia{u"ana@grupodornell.com.br"_qs, utc(2026, 12, 15, 12), u"Li e concordo"_qs}));
        QCOMPARE(AnnouncementCiencia::fromJson(parsed(R"({"por":null,"em":"ontem"})")), AnnouncementCiencia{});
        QCOMPARE(AnnouncementCiencia::fromJson(parsed("{}")), AnnouncementCiencia{});
    }
};

// Runs on a QCoreApplication, without a display. The .moc file has to be included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAnnouncementModel)
#include "tst_announcement_model.moc"
