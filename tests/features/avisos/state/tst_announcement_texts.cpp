// The announcement views' meta lines and the attachments' address rule.
#include "core/http/url_guard.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/state/announcement_texts.h"
#include "features/avisos/state/attachment_services.h"

#include <QtTest>

#include <optional>

// Lets an optional text be a test column, where nullopt stands for "no value" and differs from an
// empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Local time, the same zone in which the texts show their hours.
QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

// Sets just the fields the texts need; author, expiry and the new flag are added by the tests that
// use them.
TessuroAnnouncement announcement(const QString& target, const QDateTime& when) {
    TessuroAnnouncement a;
    a.id = u"av-1"_qs;
    a.targetCompany = target;
    a.timestamp = when;
    return a;
}
}  // namespace

// Table tests of functions that turn values into text or a decision. Times are compared with a now
// that the test hands in, so the results do not depend on the day of the run.
class TestAnnouncementTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The unit is chosen from the byte count before rounding. 1048575 bytes are one short of a
    // megabyte, so they stay in KB and round up to 1024 KB rather than becoming 1.0 MB.
    void tamanhoLegivel_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << u"0 B"_qs;
        QTest::newRow("below a kilobyte") << qint64(1023) << u"1023 B"_qs;
        QTest::newRow("a kilobyte") << qint64(1024) << u"1 KB"_qs;
        // 1535 / 1024 is 1.499 and rounds down to 1; one byte more gives exactly 1.5 and rounds up
        // to 2.
        QTest::newRow("just under a half") << qint64(1535) << u"1 KB"_qs;
        QTest::newRow("a half rounds up") << qint64(1536) << u"2 KB"_qs;
        QTest::newRow("just below a megabyte") << qint64(1048575) << u"1024 KB"_qs;
        QTest::newRow("a megabyte") << qint64(1048576) << u"1.0 MB"_qs;
        // Megabytes carry one decimal, unlike KB: 1572864 / 1048576 = 1.5.
        QTest::newRow("a megabyte and a half") << qint64(1572864) << u"1.5 MB"_qs;
        // MB is the largest unit, so 5 GB read as 5 × 1024 = 5120.0 MB. The qint64 comes first
        // because the product does not fit in 32 bits.
        QTest::newRow("gigabytes stay megabytes") << qint64(5) * 1024 * 1024 * 1024 << u"5120.0 MB"_qs;
    }
    void tamanhoLegivel() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(announcement_text::tamanhoLegivel(bytes), text);
    }

    // The card's "hoje"/"ontem"/"dd/MM" and the pop-ups' "hoje"/"dd/MM/yyyy", around midnight and years.
    void publicationTimes_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("popup");
        const QDateTime morning = at(2026, 12, 15, 9, 0);
        // Five minutes after now and still "hoje": a later time on the same day is no special
        // case.
        QTest::newRow("today") << morning << at(2026, 12, 15, 9, 5) << u"hoje às 09:05"_qs << u"hoje às 09:05"_qs;
        QTest::newRow("today at midnight") << morning << at(2026, 12, 15, 0, 0) << u"hoje às 00:00"_qs
                                           << u"hoje às 00:00"_qs;
        QTest::newRow("yesterday at 23:59") << morning << at(2026, 12, 14, 23, 59) << u"ontem às 23:59"_qs
                                            << u"14/12/2026 às 23:59"_qs;
        QTest::newRow("two days ago") << morning << at(2026, 12, 13, 23, 59) << u"13/12 às 23:59"_qs
                                      << u"13/12/2026 às 23:59"_qs;
        // One minute apart, yet the day, month and year all differ, so the card must say "ontem"
        // and the pop-up must show the old year.
        QTest::newRow("just past midnight, a minute before") << at(2027, 1, 1, 0, 0) << at(2026, 12, 31, 23, 59)
                                                             << u"ontem às 23:59"_qs << u"31/12/2026 às 23:59"_qs;
        // The card's 15/12 looks the same for any year; the pop-up's date is the one that tells
        // them apart.
        QTest::newRow("an earlier year") << morning << at(2025, 12, 15, 9, 0) << u"15/12 às 09:00"_qs
                                         << u"15/12/2025 às 09:00"_qs;
        // The same instant as the first row, held in UTC. It has to be converted before both the
        // day and the hour are taken, or zones away from UTC would show another time.
        QTest::newRow("in UTC, shown in local time")
            << morning << at(2026, 12, 15, 9, 5).toUTC() << u"hoje às 09:05"_qs << u"hoje às 09:05"_qs;
    }
    void publicationTimes() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, when);
        QFETCH(QString, card);
        QFETCH(QString, popup);
        QCOMPARE(announcement_text::publishedText(when, now), card);
        QCOMPARE(announcement_text::quando(when, now), popup);
    }

    // The two lines share the target and the time, then part ways: the footer adds the expiry and
    // never the author, the subtitle adds the author and never the expiry.
    void footerAndSubtitle_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("author");
        QTest::addColumn<std::optional<QString>>("expires");  // "past" or "future"
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("subtitle");
        const std::optional<QString> none;
        // The target matches "todas" in any case and becomes a phrase; the author's outer blanks
        // are trimmed.
        QTest::newRow("all companies, by someone")
            << u"TODAS"_qs << u" comunicacao "_qs << none << u"Todas as empresas  ·  hoje às 09:05"_qs
            << u"Todas as empresas  ·  hoje às 09:05  ·  por comunicacao"_qs;
        // An author of blanks counts as none, so no "por" and no separator are left dangling at
        // the end.
        QTest::newRow("a company, nobody")
            << u" Financeiro "_qs << u"  "_qs << none << u"Financeiro  ·  hoje às 09:05"_qs
            << u"Financeiro  ·  hoje às 09:05"_qs;
        QTest::newRow("still valid")
            << u"todas"_qs << QString() << std::optional(u"future"_qs)
            << u"Todas as empresas  ·  hoje às 09:05  ·  vigente até 02/01"_qs << u"Todas as empresas  ·  hoje às 09:05"_qs;
        QTest::newRow("expired")
            << u"todas"_qs << QString() << std::optional(u"past"_qs)
            << u"Todas as empresas  ·  hoje às 09:05  ·  vencido"_qs << u"Todas as empresas  ·  hoje às 09:05"_qs;
    }
    void footerAndSubtitle() {
        QFETCH(QString, target);
        QFETCH(QString, author);
        QFETCH(std::optional<QString>, expires);
        QFETCH(QString, footer);
        QFETCH(QString, subtitle);
        const QDateTime now = at(2026, 12, 15, 10, 0);
        TessuroAnnouncement a = announcement(target, at(2026, 12, 15, 9, 5));
        a.createdBy = author;
        // The word in the column is turned into a date around now, 10:00: "past" is one minute
        // earlier, 09:59, and "future" is 2 January 2027, shown as 02/01.
        if (expires) a.expiresAt = *expires == u"past" ? at(2026, 12, 15, 9, 59) : at(2027, 1, 2, 23, 0);
        QCOMPARE(announcement_text::rodape(a, now), footer);
        QCOMPARE(announcement_text::popupSubtitle(a, now), subtitle);
    }

    // The subtitle is built from the number of records, the number flagged new and the server's
    // day. Each count has its own singular and plural, and a count of 0 new drops that part.
    void digestTexts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("fresh");
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one, new, server's day") << 1 << 1 << u"2026-03-05"_qs << u"1 aviso  ·  1 novo  ·  05/03/2026"_qs;
        // A time after the date is accepted and left out of the text.
        QTest::newRow("three, none new") << 3 << 0 << u"2026-03-05T10:00:00"_qs << u"3 avisos  ·  05/03/2026"_qs;
        // 23:30 at -03:00 is 02:30 UTC on the next day, so 5 March is shown as 06/03/2026. This is
        // the one text here that shows a UTC date instead of the local one.
        QTest::newRow("two new, zone gives its UTC date")
            << 2 << 2 << u"2026-03-05T23:30:00-03:00"_qs << u"2 avisos  ·  2 novos  ·  06/03/2026"_qs;
        // Without a usable day the date of the now handed in is shown, 15/12/2026, so the line
        // never lacks a date.
        QTest::newRow("empty day is today") << 2 << 1 << u"  "_qs << u"2 avisos  ·  1 novo  ·  15/12/2026"_qs;
        QTest::newRow("unreadable day is today") << 2 << 0 << u"ontem"_qs << u"2 avisos  ·  15/12/2026"_qs;
    }
    void digestTexts() {
        QFETCH(int, count);
        QFETCH(int, fresh);
        QFETCH(QString, dia);
        QFETCH(QString, subtitle);
        AnnouncementPendencias digest;
        digest.dia = dia;
        for (int i = 0; i < count; ++i) {
            TessuroAnnouncement a = announcement(u"Todas"_qs, at(2026, 12, 15, 9, 0));
            // Flags the first fresh records: count 2 and fresh 1 give one new record and one old.
            a.novo = i < fresh;
            digest.avisos << a;
        }
        QCOMPARE(announcement_text::digestSubtitle(digest, at(2026, 12, 15, 9, 0)), subtitle);
    }

    // The noun follows the number: "aviso" for 1, "avisos" for 7.
    void excedente() {
        QCOMPARE(announcement_text::excedente(1), u"e mais 1 aviso no mural"_qs);
        QCOMPARE(announcement_text::excedente(7), u"e mais 7 avisos no mural"_qs);
    }

    // Joining leaves exactly one slash between base and path, whether or not the base ends in one,
    // and an address that is already complete ignores the base.
    void absoluta_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("joined");
        QTest::newRow("base with slash") << u"https://api.grupo.example/"_qs << u"/files/a.pdf"_qs
                                         << u"https://api.grupo.example/files/a.pdf"_qs;
        QTest::newRow("base without slash") << u"https://api.grupo.example"_qs << u"/files/a.pdf"_qs
                                            << u"https://api.grupo.example/files/a.pdf"_qs;
        QTest::newRow("absolute unchanged") << u"https://api.grupo.example/"_qs << u"https://cdn.x/a.png"_qs
                                            << u"https://cdn.x/a.png"_qs;
    }
    void absoluta() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, joined);
        QCOMPARE(attachment_address::absoluta(base, path), joined);
    }

    // What may be fetched: the back end's own paths and origin, https to a trusted host.
    void addressRule_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("address");
        const std::optional<QString> none;
        const QString base = u"https://api.grupodornell.com.br/"_qs;
        QTest::newRow("a back-end path") << base << u"/api/announcements/files/1__a.pdf"_qs
                                         << std::optional(u"https://api.grupodornell.com.br/api/announcements/files/1__a.pdf"_qs);
        QTest::newRow("base without slash") << u"http://127.0.0.1:8787"_qs << u"/f/a.png"_qs
                                            << std::optional(u"http://127.0.0.1:8787/f/a.png"_qs);
        // Plain http is accepted here because scheme, host and port all equal those of the base.
        QTest::newRow("the base's own origin") << u"http://127.0.0.1:8787"_qs << u"http://127.0.0.1:8787/f/a.png"_qs
                                               << std::optional(u"http://127.0.0.1:8787/f/a.png"_qs);
        QTest::newRow("https to a trusted host") << base << u"https://arquivos.grupodornell.com.br/a.png"_qs
                                                 << std::optional(u"https://arquivos.grupodornell.com.br/a.png"_qs);
        // The port is part of the origin: 9999 against the base's 8787 makes it another server,
        // and http is not enough for one.
        QTest::newRow("same host, another port") << u"http://127.0.0.1:8787"_qs << u"http://127.0.0.1:9999/a.png"_qs << none;
        // The host would be accepted over https, so the scheme alone decides this row.
        QTest::newRow("plain http to a trusted host") << base << u"http://arquivos.grupodornell.com.br/a.png"_qs << none;
        QTest::newRow("https elsewhere") << base << u"https://example.org/a.png"_qs << none;
        // The corporate domain is at the start of this host instead of its end, so a test for mere
        // containment would wrongly accept it.
        QTest::newRow("a look-alike host") << base << u"https://grupodornell.com.br.example.org/a.png"_qs << none;
        QTest::newRow("another scheme") << base << u"file:///etc/passwd"_qs << none;
        QTest::newRow("a share") << base << u"\\\\servidor\\avisos\\a.pdf"_qs << none;
        QTest::newRow("no leading slash") << base << u"files/a.pdf"_qs << none;
        // Two slashes start an address without a scheme, which names another host, although the
        // text begins with a slash like a back-end path.
        QTest::newRow("two leading slashes") << base << u"//example.org/a.pdf"_qs << none;
        QTest::newRow("user in the address") << base << u"https://x@arquivos.grupodornell.com.br/a.png"_qs << none;
        // Refused even though the at sign is in the path and names no user; the same goes for the
        // backslash and the line break in the rows below.
        QTest::newRow("an at sign in a path") << base << u"/files/a@b.pdf"_qs << none;
        QTest::newRow("a backslash in a path") << base << u"/files\\a.pdf"_qs << none;
        QTest::newRow("a control character") << base << u"/files/a\n.pdf"_qs << none;
        QTest::newRow("empty") << base << QString() << none;
    }
    void addressRule() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, address);
        // Has to come before resolve(), which decides by this domain which foreign hosts are
        // accepted over https.
        UrlGuard::setCorporateDomain(u"grupodornell.com.br"_qs);
        QCOMPARE(attachment_address::resolve(base, path), address);
    }

    // Goes through extensao() as the views' attachments do, so the table checks the reading of the
    // extension together with the choice of icon. Whatever has no icon of its own, including a
    // name without a dot, gets the paper clip.
    void signsByExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sign");
        QTest::newRow("pdf") << u"/f/a.pdf"_qs << announcement_icons::kPdf;
        QTest::newRow("docx") << u"/f/a.docx"_qs << announcement_icons::kTextDocument;
        QTest::newRow("doc") << u"/f/a.doc"_qs << announcement_icons::kTextDocument;
        // The capitals check that case is ignored somewhere between the path and the icon.
        QTest::newRow("CSV in capitals") << u"/f/PLANILHA.CSV"_qs << announcement_icons::kTable;
        QTest::newRow("xlsx") << u"/f/a.xlsx"_qs << announcement_icons::kTable;
        QTest::newRow("7z") << u"/f/a.7z"_qs << announcement_icons::kCompressedFolder;
        QTest::newRow("rar") << u"/f/a.rar"_qs << announcement_icons::kCompressedFolder;
        QTest::newRow("no extension") << u"/f/LEIAME"_qs << announcement_icons::kPaperClip;
        QTest::newRow("other") << u"/f/a.txt"_qs << announcement_icons::kPaperClip;
    }
    void signsByExtension() {
        QFETCH(QString, path);
        QFETCH(QString, sign);
        QCOMPARE(announcement_icons::forExtension(AnnouncementAttachment{path}.extensao()), sign);
    }

    // "Abrir" only for kinds a program of the desktop is expected to take.
    void opensInItsProgram_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        // The kind serves as both row name and extension, so a failing row names the kind. A new
        // kind that should open belongs in this list as well.
        for (const char* kind : {"pdf", "doc", "docx", "xls", "xlsx", "csv", "png", "jpg", "jpeg", "webp", "gif", "bmp"})
            QTest::newRow(kind) << QStringLiteral("/home/x/Downloads/a.") + QLatin1String(kind) << true;
        QTest::newRow("capitals") << u"/home/x/Downloads/A.PDF"_qs << true;
        QTest::newRow("a program") << u"/home/x/Downloads/a.exe"_qs << false;
        QTest::newRow("a script") << u"/home/x/Downloads/a.sh"_qs << false;
        QTest::newRow("a desktop entry") << u"/home/x/Downloads/a.desktop"_qs << false;
        // A trailing dot leaves an empty extension, which must not match any kind.
        QTest::newRow("nothing after the dot") << u"/home/x/Downloads/a."_qs << false;
    }
    void opensInItsProgram() {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QCOMPARE(AttachmentServices::opensInItsProgram(path), opens);
    }

    // Both separators have to work on whatever system the test runs, since the two paths are
    // checked without regard to the platform. The folder comes back without a separator at its
    // end.
    void savedFolder() {
        QCOMPARE(AnnouncementDownloadButton::folder(u"C:\\Users\\x\\Downloads\\a.pdf"_qs), u"C:\\Users\\x\\Downloads"_qs);
        QCOMPARE(AnnouncementDownloadButton::folder(u"/home/x/Downloads/a.pdf"_qs), u"/home/x/Downloads"_qs);
    }
};

QTEST_MAIN(TestAnnouncementTexts)
#include "tst_announcement_texts.moc"
