#include "app/services.h"
#include "core/http/file_download.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Stands for a missing name in the string columns, so that no name and an empty one are told
// apart.
const QString kNone = QStringLiteral("<none>");
}  // namespace

// The EF document: its file name from the server's header or the title, and
// where and how it lands on disk, against the stand-in.
class TestEfDownload : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Removes its folder and all that was saved in it when it is reset.
    std::unique_ptr<QTemporaryDir> root;

    // These helpers reach through the fixture, so they work only between init() and cleanup().
    SuggestionRepository& repo() { return fx->services().suggestionRepository(); }
    DevSuggestionsSeed& seed() { return fx->server().seed().suggestions; }
    // Read anew at each call, so a test that redirects the folder also redirects saved().
    QString downloads() { return fx->fakes().knownFolders->downloadsDir; }
    // Hidden files are listed too, so a partly written download left behind would be noticed.
    QStringList saved() { return QDir(downloads()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // Waits for the task to finish and gives back the file name without its folder.
    QString download(const QString& id, const QString& title = u"FinBot"_qs) {
        return QFileInfo(runTask(repo().downloadDocx(id, title))).fileName();
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
        root = std::make_unique<QTemporaryDir>();
        fx->fakes().knownFolders->downloadsDir = root->filePath(u"Downloads"_qs);
        fx->fakes().knownFolders->tempDir = root->filePath(u"tmp"_qs);
        QVERIFY(QDir().mkpath(downloads()));
        QVERIFY(QDir().mkpath(fx->fakes().knownFolders->tempDir));
        // A set time of 14:30:05 makes the suffix for a clash exactly "143005".
        fx->fakes().clock->current = QDateTime(QDate(2026, 12, 16), QTime(14, 30, 5));
    }
    // The fixture goes first, so that its services are gone before the folder they write to is
    // removed.
    void cleanup() {
        fx.reset();
        root.reset();
    }

    // "header:" rows go through the header rule, the others through the name rule alone.
    void names_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Nothing follows the prefix, which the test turns into an absent header, not an empty
        // one.
        QTest::newRow("no header") << "header:" << kNone;
        // Percent pairs are UTF-8 bytes: %C3%A7 is "ç", %C3%A3 is "ã" and %20 a blank.
        QTest::newRow("UTF-8 form") << "header:attachment; filename*=UTF-8''Especifica%C3%A7%C3%A3o%20X.docx"
                                    << "Especificação X.docx";
        // The encoded form wins although the plain one comes first, and its key and charset are
        // matched in any case.
        QTest::newRow("UTF-8 form wins")
            << "header:attachment; filename=\"plain.docx\"; FILENAME*=utf-8''Especifica%C3%A7%C3%A3o.docx"
            << "Especificação.docx";
        // One bad escape discards the whole encoded form; no half-decoded name is used.
        QTest::newRow("%ZZ falls back to plain")
            << "header:attachment; filename=\"plain.docx\"; filename*=UTF-8''a%ZZ.docx" << "plain.docx";
        // %C3 opens a two-byte character, but %28 cannot continue it, so the bytes are not UTF-8.
        // The plain name has no quotes here and gains the ending.
        QTest::newRow("invalid UTF-8 falls back to plain")
            << "header:attachment; filename=plain; filename*=UTF-8''%C3%28.docx" << "plain.docx";
        QTest::newRow("bad UTF-8 form alone") << "header:attachment; filename*=UTF-8''%C3%28.docx" << kNone;
        QTest::newRow("no name") << "header:attachment" << kNone;
        QTest::newRow("folder parts from the server") << "header:attachment; filename=\"../../etc/x.docx\"" << "x.docx";
        // A name was given but nothing usable is left of it, so the result is the default name.
        // The rows that expect no name differ: there the header yields none to begin with.
        QTest::newRow("dot dot from the server") << "header:attachment; filename=\"..\"" << "EF.docx";
        QTest::newRow("windows folders") << "C:\\Users\\x\\rel.docx" << "rel.docx";
        QTest::newRow("dot") << "." << "EF.docx";
        QTest::newRow("dot dot") << ".." << "EF.docx";
        QTest::newRow("blanks") << "   " << "EF.docx";
        // The colon and the question mark each become a dash, and an ending in capitals counts as
        // present.
        QTest::newRow("reserved, upper-case kept") << "a:b?.DOCX" << "a-b-.DOCX";
        QTest::newRow("ending added") << "relatorio" << "relatorio.docx";
        // The NUL is joined in as a QChar, since a plain C string would end at it.
        QTest::newRow("NUL and controls") << QString(u"a"_qs + QChar(0) + u"b\tc"_qs) << "a-b-c.docx";
        QTest::newRow("trailing dot and blank") << "nome. " << "nome.docx";
        // Windows reserves names such as CON even with an extension, so the underscore goes before
        // the first dot: "lpt1.tar.docx" becomes "lpt1_.tar.docx".
        QTest::newRow("device name") << "CON.docx" << "CON_.docx";
        QTest::newRow("device, any case, extension") << "lpt1.tar.docx" << "lpt1_.tar.docx";
        // Windows also counts the superscript digits one to three as device numbers.
        QTest::newRow("device with a superscript one") << QStringLiteral("COM\u00B9.docx") << QStringLiteral("COM\u00B9_.docx");
        QTest::newRow("device with a superscript three")
            << QStringLiteral("header:attachment; filename*=UTF-8''LPT%C2%B3.docx") << QStringLiteral("LPT\u00B3_.docx");
        // %E2%80%AE is U+202E, which makes the text after it display backwards and could disguise
        // the ending; it becomes a dash.
        QTest::newRow("right-to-left override from the server")
            << QStringLiteral("header:attachment; filename*=UTF-8''rel%E2%80%AExcod.docx") << "rel-xcod.docx";
        QTest::newRow("an isolate") << QStringLiteral("a\u2066b.docx") << "a-b.docx";
        // A leading dot would hide the file on Unix systems, so it is dropped before the ending is
        // added.
        QTest::newRow("a hidden name from the server") << "header:attachment; filename=.bashrc" << "bashrc.docx";
        QTest::newRow("leading dots and blanks") << " ..x.docx" << "x.docx";
        QTest::newRow("COM10 is a name") << "COM10.docx" << "COM10.docx";
        // 175 letters and the five characters of the ending make 180.
        QTest::newRow("long name") << QString(400, u'x') << QString(175, u'x') + u".docx"_qs;
        QTest::newRow("long name keeps its ending")
            << QString(400, u'y') + u".DOCX"_qs << QString(175, u'y') + u".DOCX"_qs;
        // The slash counts as a folder separator even in a title, so only "2.docx" remains.
        QTest::newRow("fallback title with a colon and slash")
            << "Especificação Funcional - Bot: 1/2.docx" << "2.docx";
    }
    void names() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (input.startsWith(u"header:"_qs)) {
            const QString header = input.mid(7);
            // Seven characters are the length of "header:"; an empty rest is passed on as no
            // header.
            const auto got = SuggestionRepository::nomeDoCabecalho(header.isEmpty() ? std::nullopt
                                                                                     : std::optional<QString>(header));
            QCOMPARE(got.value_or(kNone), expected);
        } else {
            QCOMPARE(SuggestionRepository::limparNome(input), expected);
        }
    }

    // The limit has to count bytes: 175 of these letters would pass as characters but take 350
    // bytes, more than many file systems allow for a name.
    void longNamesFitInBytes() {
        const QString name = SuggestionRepository::limparNome(QString(300, QChar(0x00E7)));  // two bytes each
        QVERIFY(name.endsWith(u".docx"_qs));
        QVERIFY(name.toUtf8().size() <= 200);
    }

    // A clash never replaces a file: the time, then the time and a counter.
    void clashesLandBeside() {
        // The clock stands still, so the second download takes the time and the third finds that
        // name taken as well; the counter starts at 2.
        QCOMPARE(download(u"ef-4"_qs), u"Especificação Funcional - FinBot.docx"_qs);
        QCOMPARE(download(u"ef-4"_qs), u"Especificação Funcional - FinBot (143005).docx"_qs);
        QCOMPARE(download(u"ef-4"_qs), u"Especificação Funcional - FinBot (143005-2).docx"_qs);
        QCOMPARE(saved().size(), 3);
        QFile file(QDir(downloads()).filePath(u"Especificação Funcional - FinBot.docx"_qs));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These four bytes open a ZIP archive, which is what a .docx file is.
        QVERIFY(file.readAll().startsWith("PK\x03\x04"));
    }

    void anUpperCaseEndingTakesTheSuffixAfterIt() {
        // The seed makes the server offer this name, whose ending the clash rule does not split
        // off: the suffix follows ".DOCX" and a new ".docx" closes the name.
        seed().documentNames.insert(u"ef-4"_qs, u"Relatorio.DOCX"_qs);
        QCOMPARE(download(u"ef-4"_qs), u"Relatorio.DOCX"_qs);
        QCOMPARE(download(u"ef-4"_qs), u"Relatorio.DOCX (143005).docx"_qs);
    }

    // The seeded EFs that answer otherwise.
    void serverForms_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain name only") << "ef-3" << "x" << "Especifica__o Funcional - Relat_rio de ensaios.docx";
        QTest::newRow("malformed UTF-8 form") << "ef-5" << "x" << "Especifica__o Funcional - LabBot.docx";
        QTest::newRow("no header: the title") << "ef-2" << "Bot: RH/2" << "2.docx";
    }
    void serverForms() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // Only this row takes the name away from the answer, so that the title passed in has to
        // serve.
        if (id == u"ef-2"_qs) seed().documentForms.insert(id, u"nameless"_qs);
        QCOMPARE(download(id, title), expected);
    }

    // Status 0 marks a failure raised on this side, where the message is compared; for the
    // server's refusals the status is what is checked.
    void failuresLeaveNoFile_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");  // the sentence of a failure on this side
        QTest::newRow("empty body") << "ef-7" << false << 0 << suggestions::kEmptyDocument;
        QTest::newRow("refused") << "ef-6" << false << 403 << "Sem permissão para baixar esta EF.";
        QTest::newRow("unknown") << "ef-999" << false << 404 << "EF não encontrada.";
        QTest::newRow("folder that cannot be written") << "ef-4" << true << 0 << FileDownloadTexts{}.disk;
    }
    void failuresLeaveNoFile() {
        QFETCH(QString, id);
        QFETCH(bool, unwritable);
        QFETCH(int, status);
        QFETCH(QString, detail);
        // The tests may run as root, whom permissions do not stop: a file stands where the folder should.
        const QString blocked = root->filePath(u"blocked"_qs);
        if (unwritable) {
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The path runs through an ordinary file, so the folder can be neither created nor
            // written, whoever runs the test.
            fx->fakes().knownFolders->downloadsDir = blocked + u"/Downloads"_qs;
        }
        const auto failure = failureOf<AppError>(repo().downloadDocx(id, u"T"_qs));
        QVERIFY(failure);
        QCOMPARE(failure->status(), status);
        if (!status) QCOMPARE(failure->message(), detail);
        // The usual folder is put back first, because saved() lists whatever the fake points to.
        fx->fakes().knownFolders->downloadsDir = root->filePath(u"Downloads"_qs);
        QVERIFY(saved().isEmpty());
        // The root may hold only the file this test placed there itself.
        QCOMPARE(QDir(root->path()).entryList(QDir::Files), unwritable ? QStringList{u"blocked"_qs} : QStringList{});
    }

    // Streamed into a hidden file and named only once whole: an answer cut
    // short, or one that is no ZIP archive, leaves nothing in the folder.
    void aDocumentThatIsNotWholeSavesNothing_data() {
        // A negative number means that the answer is not cut.
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QByteArray>("body");  // in place of the document, when set
        QTest::addColumn<QString>("message");
        // Qt may notice the cut (the connection failed) or not: then the archive lacks its end.
        const QString cut = u"A conexão com o servidor caiu antes do fim da resposta. Tente novamente."_qs;
        // Five bytes are just enough for the archive's opening signature, so the first bytes look
        // right in both cut rows.
        QTest::newRow("cut after 5 bytes") << 5 << QByteArray() << cut;
        QTest::newRow("cut after 600 bytes") << 600 << QByteArray() << cut;
        QTest::newRow("an error page") << -1 << QByteArray("<html>erro</html>") << suggestions::kNotADocument;
        QByteArray zipStart("PK\x03\x04", 4);
        // It opens like an archive but has no closing directory, so a check of the first bytes
        // alone would let it through.
        QTest::newRow("the start of an archive alone")
            << -1 << zipStart + QByteArray(200, 'z') << suggestions::kNotADocument;
    }
    void aDocumentThatIsNotWholeSavesNothing() {
        QFETCH(int, cutAfter);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        DevScript script;
        if (!body.isEmpty()) script = DevScript::answer(200, body, "application/octet-stream");
        script.cutChunkedAfter = cutAfter;
        fx->server().script("GET", u"/api/suggestions/ef-4/documento"_qs, script);
        const auto failure = failureOf<AppError>(repo().downloadDocx(u"ef-4"_qs, u"T"_qs));
        QVERIFY(failure);
        if (cutAfter < 0) QCOMPARE(failure->message(), message);
        else QVERIFY2(failure->message() == message || failure->message() == suggestions::kNotADocument,
                      qPrintable(failure->message()));
        QCOMPARE(saved(), QStringList());
        // The mark belongs to a finished file, so a failed download must not have asked for one.
        QVERIFY(fx->fakes().originMark->marked.isEmpty());
    }

    void theSavedDocumentIsMarkedFromTheInternet() {
        const QString path = runTask(repo().downloadDocx(u"ef-4"_qs, u"T"_qs));
        // Comparing the whole list shows that the mark is set once and on the final path, not on
        // the hidden file used while streaming.
        QCOMPARE(fx->fakes().originMark->marked, QStringList{path});
        QCOMPARE(saved(), QStringList{QFileInfo(path).fileName()});
    }

    void withoutDownloadsTheTemporaryFolder() {
        // An empty path stands for a system without a Downloads folder, where the temporary folder
        // takes over.
        fx->fakes().knownFolders->downloadsDir.clear();
        const QString path = runTask(repo().downloadDocx(u"ef-4"_qs, u"T"_qs));
        // Both sides go through absolutePath(), so that two spellings of one folder compare equal.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(fx->fakes().knownFolders->tempDir).absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestEfDownload)
#include "tst_ef_download.moc"
