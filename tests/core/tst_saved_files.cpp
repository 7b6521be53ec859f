/*
 * Checks how a downloaded file gets its name and place on disk: the name is cleaned, cut to fit
 * the file system, numbered when already taken, and the file is then written and marked as coming
 * from the internet. The tests go from the pure name rules to real files in folders owned by a
 * fixture, which is made anew before every test and data row. Several tests save one name
 * repeatedly, so the order of the saves decides which file gets which suffix. The fixture's
 * folders and its origin marker are changed in place to bring about the fallbacks and failures.
 */
#include "core/http/file_download.h"
#include "core/saved_files.h"
#include "support/downloads_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Saved paths come back with native separators, while QFileInfo expects "/", so they are converted
// before the name is taken.
QString fileNameOf(const QString& nativePath) { return QFileInfo(QDir::fromNativeSeparators(nativePath)).fileName(); }

}  // namespace

class TestCoreSavedFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<DownloadsFixture> d;

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. No name taken by an
    // earlier row can therefore add a suffix in a later one, and changed folders or a failing
    // marker do not carry over.
    void init() {
        d = std::make_unique<DownloadsFixture>();
        QVERIFY(d->ready());
    }

    void cleanName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept") << "Relatório (v2).pdf" << "Relatório (v2).pdf";
        QTest::newRow("reserved") << "a:b?.txt" << "a-b-.txt";
        QTest::newRow("controls") << QStringLiteral("a\tb\nc\x01.txt") << "a-b-c-.txt";
        // The literal is in two parts because "b" is a hex digit: written together, "\x7Fb" would
        // be read as one longer escape.
        QTest::newRow("DEL") << QStringLiteral("a\x7F" "b.txt") << "a-b.txt";
        QTest::newRow("C1") << QStringLiteral("a\u0085b\u009Fc.txt") << "a-b-c.txt";
        // U+202E makes the text after it display backwards, so this program would appear as
        // "faturaexe.docx". With a dash in its place the real ending shows.
        QTest::newRow("right-to-left override")
            << QStringLiteral("fatura\u202Excod.exe") << "fatura-xcod.exe";
        QTest::newRow("every bidi control")
            << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069.txt")
            << "a-b-c-d-e-f-g-h-.txt";
        // U+2065, U+202F and U+206A lie directly beside the two replaced ranges, 202A to 202E and
        // 2066 to 2069. They catch a bound that is off by one.
        QTest::newRow("marks next to them stay") << QStringLiteral("a\u2065b\u202Fc\u206Ad.txt")
                                                 << QStringLiteral("a\u2065b\u202Fc\u206Ad.txt");
        QTest::newRow("lone surrogate") << QString(QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b.txt"))
                                        << "a-b.txt";
        QTest::newRow("pair kept") << QStringLiteral("a😀b.txt") << QStringLiteral("a😀b.txt");
        // Each run of dots shrinks to one, giving ".x.y.txt", and the leading dot then goes too.
        QTest::newRow("dot runs") << "..x...y..txt" << "x.y.txt";
        QTest::newRow("leading blanks, dots, dashes") << " -. -x.txt" << "x.txt";
        QTest::newRow("dot") << "." << "fallback.bin";
        QTest::newRow("dot dot") << ".." << "fallback.bin";
        // The separators become dashes, and the dots and dashes left at the front are stripped, so
        // no step up to a parent folder remains.
        QTest::newRow("parent path") << "../../etc/passwd" << "etc-passwd";
        QTest::newRow("windows path") << "..\\..\\x.txt" << "x.txt";
        QTest::newRow("empty") << "" << "fallback.bin";
        // Windows reserves these device names in any case and with any extension. The underscore
        // therefore goes before the first dot, not at the end: "Nul.tar.gz" becomes "Nul_.tar.gz".
        QTest::newRow("CON") << "CON" << "CON_";
        QTest::newRow("con.txt") << "con.txt" << "con_.txt";
        QTest::newRow("Nul.tar.gz") << "Nul.tar.gz" << "Nul_.tar.gz";
        QTest::newRow("prn blank before dot") << "prn .txt" << "prn _.txt";
        QTest::newRow("aux") << "aux" << "aux_";
        QTest::newRow("COM1") << "COM1.docx" << "COM1_.docx";
        QTest::newRow("com9") << "com9" << "com9_";
        QTest::newRow("LPT1") << "LPT1.docx" << "LPT1_.docx";
        QTest::newRow("lpt9") << "lpt9.x" << "lpt9_.x";
        // Windows also takes the superscripts ¹, ² and ³ as port digits, but not ⁴, which the row
        // with U+2074 leaves alone.
        QTest::newRow("COM superscript one") << QStringLiteral("COM\u00B9") << QStringLiteral("COM\u00B9_");
        QTest::newRow("com superscript two") << QStringLiteral("com\u00B2.pdf") << QStringLiteral("com\u00B2_.pdf");
        QTest::newRow("LPT superscript three") << QStringLiteral("LPT\u00B3.tar.gz") << QStringLiteral("LPT\u00B3_.tar.gz");
        QTest::newRow("superscript four is a name") << QStringLiteral("COM\u2074.docx") << QStringLiteral("COM\u2074.docx");
        QTest::newRow("COM0 is a name") << "COM0.docx" << "COM0.docx";
        QTest::newRow("COM10 is a name") << "COM10.docx" << "COM10.docx";
        QTest::newRow("CONSOLE is a name") << "CONSOLE.docx" << "CONSOLE.docx";
        QTest::newRow("ACON is a name") << "ACON.docx" << "ACON.docx";
        QTest::newRow("con inside is a name") << "x.con" << "x.con";
    }
    void cleanName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(saved_files::cleanName(name, QStringLiteral("fallback.bin")), expected);
    }

    void theExtensionIsKept_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("pdf") << "relatorio.pdf"
                             << QStringList{"relatorio.pdf", "relatorio (140509).pdf", "relatorio (140509-2).pdf"};
        // Only the part after the last dot counts as the extension, so the suffix goes between
        // "tar" and "gz".
        QTest::newRow("last dot") << "dados.tar.gz"
                                  << QStringList{"dados.tar.gz", "dados.tar (140509).gz", "dados.tar (140509-2).gz"};
        QTest::newRow("none") << "LEIAME" << QStringList{"LEIAME", "LEIAME (140509)", "LEIAME (140509-2)"};
        QTest::newRow("a blank after the dot is no extension")
            << "Versão 2. final" << QStringList{"Versão 2. final", "Versão 2. final (140509)",
                                                "Versão 2. final (140509-2)"};
        QTest::newRow("device name") << "nul.txt" << QStringList{"nul_.txt", "nul_ (140509).txt",
                                                                  "nul_ (140509-2).txt"};
    }
    void theExtensionIsKept() {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QStringList saved;
        // One name is saved three times into the same folder, each time with its own number as
        // content. Reading it back shows that the returned path belongs to this save and not to an
        // earlier file.
        for (int i = 0; i < expected.size(); ++i) {
            const QString path = saved_files::save(d->target(), name, QByteArray::number(i));
            QCOMPARE(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath(), d->downloads());
            QCOMPARE(DownloadsFixture::contentOf(path), QByteArray::number(i));
            saved << fileNameOf(path);
        }
        QCOMPARE(saved, expected);
    }

    void namesFitTheFileSystem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("ASCII") << QString(400, u'a') + QStringLiteral(".pdf") << ".pdf";
        QTest::newRow("Portuguese") << QStringLiteral("Relatório de calibração ").repeated(20) + QStringLiteral(".docx")
                                    << ".docx";
        // 120 emoji are 240 UTF-16 units but 480 bytes in UTF-8, so a limit counted in QString
        // units would let this name through. The extra letter in the next row shifts where the
        // limit falls within a four-byte character.
        QTest::newRow("emoji") << QStringLiteral("😀").repeated(120) + QStringLiteral(".docx") << ".docx";
        QTest::newRow("emoji after one letter") << QStringLiteral("a") + QStringLiteral("😀").repeated(120) + ".docx"
                                                << ".docx";
        QTest::newRow("combining accents") << QStringLiteral("e\u0301").repeated(150) << "";
        QTest::newRow("no extension") << QStringLiteral("ç").repeated(300) << "";
    }
    void namesFitTheFileSystem() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const QString stem = name.left(name.size() - extension.size());
        QStringList saved;
        for (int i = 0; i < 3; ++i) {
            const QString path = saved_files::save(d->target(), name, "x");
            QCOMPARE(DownloadsFixture::contentOf(path), QByteArray("x"));
            saved << fileNameOf(path);
        }
        const QStringList suffixes = {QString(), QStringLiteral(" (140509)"), QStringLiteral(" (140509-2)")};
        for (int i = 0; i < 3; ++i) {
            const QString& fileName = saved.at(i);
            // The size is measured in the encoding used for file names, not in QString units. The
            // check after it leaves a margin of 8 bytes, since a cut at a whole character can
            // leave a few unused.
            QVERIFY2(QFile::encodeName(fileName).size() <= saved_files::kMaxNameBytes, qPrintable(fileName));
            // Close to the limit: nothing was cut that would have fitted.
            QVERIFY2(QFile::encodeName(fileName).size() > saved_files::kMaxNameBytes - 8, qPrintable(fileName));
            // The room has to come out of the stem: the suffix and the extension must both survive
            // whole, even on the third save.
            QVERIFY(fileName.endsWith(suffixes.at(i) + extension));
            const QString kept = fileName.left(fileName.size() - suffixes.at(i).size() - extension.size());
            QVERIFY(!kept.isEmpty());
            QVERIFY(stem.startsWith(kept));
            // Never half a character: no lone surrogate, no accent without its letter.
            QVERIFY(!kept.back().isHighSurrogate());
            // The character at kept.size() is the first one cut off. Reading it is in range
            // because every name here is too long, so the kept part is shorter than the stem.
            QVERIFY(!stem.at(kept.size()).isLowSurrogate());
            QVERIFY(!stem.at(kept.size()).isMark());
        }
    }

    void anExactFitIsNotCut() {
        const QString name = QString(250, u'b') + QStringLiteral(".docx");
        QCOMPARE(fileNameOf(saved_files::save(d->target(), name, "x")), name);
        // The first name is 250 + 5 = 255 bytes and stays whole. The suffix " (140509)" needs 9
        // more, so 9 letters go: 241 + 9 + 5 is 255 again.
        QCOMPARE(fileNameOf(saved_files::save(d->target(), name, "x")), QString(241, u'b') + " (140509).docx");
    }

    void reservationHoldsTheName() {
        const QString reserved = saved_files::reserve(d->target(), QStringLiteral("anexo.pdf"), QStringLiteral("x"));
        QCOMPARE(DownloadsFixture::contentOf(reserved), QByteArray());
        const QString next = saved_files::save(d->target(), QStringLiteral("anexo.pdf"), "y");
        QVERIFY(next != reserved);
        // Both files exist at the end: the reservation kept the plain name though nothing was
        // written to it, and the save moved on to the suffix.
        QCOMPARE(d->namesIn(d->downloads()), QStringList({QStringLiteral("anexo (140509).pdf"), QStringLiteral("anexo.pdf")}));
    }

    // Everything saved came from the network and says so; a file system
    // that keeps no mark still keeps the file.
    void savedFilesAreMarkedFromTheInternet() {
        const QString path = saved_files::save(d->target(), QStringLiteral("planilha.xls"), "x");
        QCOMPARE(d->origin.marked, QStringList{path});
        // From here on marking fails. The second path is still recorded as an attempt, and the
        // save returns normally with its content written.
        d->origin.fails = true;
        const QString second = saved_files::save(d->target(), QStringLiteral("planilha.xls"), "y");
        QCOMPARE(d->origin.marked, (QStringList{path, second}));
        QCOMPARE(DownloadsFixture::contentOf(second), QByteArray("y"));
    }

    void aBlankNameTakesTheFallback() {
        const QString path = saved_files::save(d->target(), QStringLiteral(" .. "), "x", QStringLiteral("anexo.pdf"));
        QCOMPARE(fileNameOf(path), QStringLiteral("anexo.pdf"));
    }

    void withoutDownloadsTheTemporaryFolder() {
        d->folders.downloadsDir.clear();
        const QString path = saved_files::save(d->target(), QStringLiteral("x.txt"), "x");
        QCOMPARE(QDir::fromNativeSeparators(path), d->folders.tempDir + QStringLiteral("/x.txt"));
    }

    void aFolderThatCannotBeWrittenFailsCleanly() {
        // A plain file stands where the parent folder would have to be, so "Downloads" cannot be
        // made below it, whatever rights the user running the test has.
        QFile blocker(d->root.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        d->folders.downloadsDir = blocker.fileName() + QStringLiteral("/Downloads");
        // QFAIL covers a save that returns normally. Only FileDownloadError is caught, so a
        // failure reported as another type would not pass either.
        try {
            saved_files::save(d->target(), QStringLiteral("x.txt"), "x");
            QFAIL("saved into a folder that cannot exist");
        } catch (const FileDownloadError& e) {
            QCOMPARE(e.kind(), FileDownloadError::Kind::Disk);
            QCOMPARE(e.message(), FileDownloadTexts{}.disk);
        }
    }
};

QTEST_GUILESS_MAIN(TestCoreSavedFiles)
#include "tst_saved_files.moc"
