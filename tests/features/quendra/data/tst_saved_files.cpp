/*
 * Checks how a file name is taken from a download header and made fit for disk, and how a file is
 * then saved without replacing one already there. The name tests are tables of input and expected
 * text run through nomeDoAnexo and nomeSeguro. The saving tests write real files under a temporary
 * root, through a target built from fake folders and a stopped clock, then compare the returned
 * path and the bytes read back. init() must run first, since target() and downloads() dereference
 * the folders it creates.
 */
#include "core/http/file_download.h"
#include "features/quendra/data/saved_files.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands for an absent optional, so that "no name in the header" can't be confused with an empty
// name in a comparison.
const QString kNone = QStringLiteral("∅");

// A file that can't be opened gives a marker instead of empty bytes; reservationHoldsTheName
// relies on this to tell an empty file from none.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestSavedFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<FakeKnownFolders> folders;
    // 14:05:09 local time, the time of the clash suffix.
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9))};

    DownloadsTarget target() const { return DownloadsTarget{*folders, clock}; }
    QString downloads() const { return folders->downloadsDir; }
    // Hidden files are listed too, so a leftover of that kind would also fail an exact comparison
    // of the folder.
    QStringList namesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    // QtTest calls this before each test and each data row, so names saved by one row can't clash
    // with the next. Replacing root also deletes the previous temporary directory.
    void init() {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        folders = std::make_unique<FakeKnownFolders>(root->path());
        QVERIFY(QDir().mkpath(folders->downloadsDir));
        QVERIFY(QDir().mkpath(folders->tempDir));
    }

    void attachmentName_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << kNone;
        QTest::newRow("no filename") << "attachment" << kNone;
        QTest::newRow("extended wins over plain")
            << "attachment; filename=\"plain.docx\"; filename*=UTF-8''Relat%C3%B3rio%20final.docx"
            << "Relatório final.docx";
        QTest::newRow("extended, any letter case") << "attachment; FILENAME*=utf-8''a%20b.docx" << "a b.docx";
        QTest::newRow("extended up to ;") << "attachment; filename*=UTF-8''a.docx ; size=3" << "a.docx";
        // %G1 isn't hexadecimal. The whole extended value is dropped, not only the bad escape, and
        // the plain name is used.
        QTest::newRow("malformed escape falls back") << "attachment; filename*=UTF-8''bad%G1.docx; filename=ok.docx"
                                                     << "ok.docx";
        // %FF is a well-formed escape, but that byte can't occur in UTF-8.
        QTest::newRow("escape not UTF-8 falls back") << "attachment; filename*=UTF-8''%FF.docx; filename=ok.docx"
                                                     << "ok.docx";
        QTest::newRow("truncated escape falls back") << "filename=ok.docx; filename*=UTF-8''x%2" << "ok.docx";
        // Decodes to ../etc/passwd; the slashes become dashes and the leading dots and dash go. No
        // extension is added at this stage.
        QTest::newRow("escaped slash is cleaned") << "attachment; filename*=UTF-8''..%2Fetc%2Fpasswd" << "etc-passwd";
        QTest::newRow("empty extended value falls back") << "filename*=UTF-8'';filename=\"x.docx\"" << "x.docx";
        QTest::newRow("plain quoted") << "attachment; filename=\" a:b?.docx \"; x=1" << "a-b-.docx";
        QTest::newRow("plain unquoted") << "attachment; filename=r.docx;x" << "r.docx";
        QTest::newRow("first non-empty plain") << "filename=; filename=\"y.docx\"" << "y.docx";
        // Blank is not absent: a filename of spaces gives the default name, not kNone.
        QTest::newRow("blank plain name") << "filename=\"   \"" << "documento.docx";
        QTest::newRow("device name") << "attachment; filename=\"CON.docx\"" << "CON_.docx";
        // %E2%80%AE is U+202E, which makes the text after it display right to left, so the
        // extension shown could differ from the real one.
        QTest::newRow("reversed by an override") << "attachment; filename*=UTF-8''a%E2%80%AEcod.docx"
                                                 << "a-cod.docx";
    }
    void attachmentName() {
        QFETCH(QString, header);
        QFETCH(QString, expected);
        QCOMPARE(quendra_files::nomeDoAnexo(header).value_or(kNone), expected);
    }

    void safeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reserved") << "a:b?.docx" << "a-b-.docx";
        QTest::newRow("all reserved") << "\\/:*?\"<>|" << "documento.docx";
        QTest::newRow("dot runs") << "..relatório...final..docx" << "relatório.final.docx";
        QTest::newRow("blanks") << "   " << "documento.docx";
        // Both leading characters are stripped, which leaves the former extension as the whole
        // name.
        QTest::newRow("leading dash and dot") << "-.docx" << "docx";
        QTest::newRow("controls") << QStringLiteral("a\tb\nc\x01.docx") << "a-b-c-.docx";
        QTest::newRow("kept as it is") << "Relatório (v2).pdf" << "Relatório (v2).pdf";
        // The literal is split because b is a hexadecimal digit: joined, \x7Fb would be read as a
        // single escape.
        QTest::newRow("DEL and C1") << QStringLiteral("a\x7F" "b\u0085c.docx") << "a-b-c.docx";
        // The leading isolate goes altogether, while the one after x stays as a dash.
        QTest::newRow("isolates") << QStringLiteral("\u2067x\u2069.docx") << "x-.docx";
        QTest::newRow("device name, any case") << "lpt1.docx" << "lpt1_.docx";
        QTest::newRow("device name alone") << "Aux" << "Aux_";
    }
    void safeName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(quendra_files::nomeSeguro(name), expected);
    }

    // The clock stands still, so the second and third saves get the same time suffix and only the
    // -2 separates them. Contents are read after all three saves, so a late overwrite would show.
    void clashesNeverOverwrite() {
        const QString first = quendra_files::salvarEmDownloads(target(), QStringLiteral("resposta.docx"), "um");
        const QString second = quendra_files::salvarEmDownloads(target(), QStringLiteral("resposta.docx"), "dois");
        const QString third = quendra_files::salvarEmDownloads(target(), QStringLiteral("resposta.docx"), "três");

        QCOMPARE(QDir::fromNativeSeparators(first), downloads() + QStringLiteral("/resposta.docx"));
        QCOMPARE(QDir::fromNativeSeparators(second), downloads() + QStringLiteral("/resposta (140509).docx"));
        QCOMPARE(QDir::fromNativeSeparators(third), downloads() + QStringLiteral("/resposta (140509-2).docx"));
        QCOMPARE(contentOf(first), QByteArray("um"));
        QCOMPARE(contentOf(second), QByteArray("dois"));
        QCOMPARE(contentOf(third), QByteArray("três"));
    }

    // The extension is appended, not swapped, and the clash suffix goes before the final .docx.
    void alwaysDocx() {
        const QString first = quendra_files::salvarEmDownloads(target(), QStringLiteral("relatorio.pdf"), "a");
        const QString second = quendra_files::salvarEmDownloads(target(), QStringLiteral("relatorio.pdf"), "b");
        QCOMPARE(QDir::fromNativeSeparators(first), downloads() + QStringLiteral("/relatorio.pdf.docx"));
        QCOMPARE(QDir::fromNativeSeparators(second), downloads() + QStringLiteral("/relatorio.pdf (140509).docx"));
    }

    void withoutDownloadsTheTemporaryFolder() {
        folders->downloadsDir.clear();
        const QString path = quendra_files::salvarEmDownloads(target(), QStringLiteral("x.docx"), "x");
        QCOMPARE(QDir::fromNativeSeparators(path), folders->tempDir + QStringLiteral("/x.docx"));
    }

    void longNamesKeepWholeCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits, kept whole") << QString(149, u'a') + QStringLiteral("😀😀.docx")
                                          << QString(149, u'a') + QStringLiteral("😀😀.docx");
        // 255 bytes at most, the extension inside them.
        QTest::newRow("emoji") << QStringLiteral("😀").repeated(100) + QStringLiteral(".docx")
                               << QStringLiteral("😀").repeated(62) + QStringLiteral(".docx");
        // The extension takes 5 of the 255 bytes, leaving 250: 125 two-byte letters fill them
        // exactly, while four-byte emoji stop at 62 (248 bytes), as a 63rd would need 252.
        QTest::newRow("accents") << QStringLiteral("é").repeated(200) + QStringLiteral(".docx")
                                 << QStringLiteral("é").repeated(125) + QStringLiteral(".docx");
    }
    void longNamesKeepWholeCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString path = quendra_files::salvarEmDownloads(target(), name, "x");
        QCOMPARE(QFileInfo(QDir::fromNativeSeparators(path)).fileName(), expected);
        QCOMPARE(contentOf(path), QByteArray("x"));
    }

    void aFolderThatCannotBeMadeFailsCleanly() {
        // A regular file as the parent makes creating the folder fail whatever the user's
        // permissions, which a read-only directory wouldn't do for root.
        QFile blocker(root->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        folders->downloadsDir = blocker.fileName() + QStringLiteral("/Downloads");
        try {
            quendra_files::salvarEmDownloads(target(), QStringLiteral("x.docx"), "x");
            QFAIL("saved into a folder that cannot exist");
        } catch (const FileDownloadError& e) {
            QCOMPARE(e.kind(), FileDownloadError::Kind::Disk);
            QCOMPARE(e.message(), FileDownloadTexts{}.disk);
        }
    }

    // On Windows a bare nul opens the null device, which discards what is written; reading the
    // byte back shows that a real file was made.
    void aDeviceNameIsSavedAsAFile() {
        const QString path = quendra_files::salvarEmDownloads(target(), QStringLiteral("nul"), "x");
        QCOMPARE(QDir::fromNativeSeparators(path), downloads() + QStringLiteral("/nul_.docx"));
        QCOMPARE(contentOf(path), QByteArray("x"));
    }

    // The reservation is an empty file on disk, so a later save of the same name takes the clash
    // path. In the sorted list the suffixed name comes first because a space sorts before a dot.
    void reservationHoldsTheName() {
        const QString reserved = quendra_files::reserveInDownloads(target(), QStringLiteral("doc.docx"));
        QCOMPARE(contentOf(reserved), QByteArray());
        const QString next = quendra_files::salvarEmDownloads(target(), QStringLiteral("doc.docx"), "y");
        QVERIFY(next != reserved);
        QCOMPARE(namesIn(downloads()), QStringList({QStringLiteral("doc (140509).docx"), QStringLiteral("doc.docx")}));
    }
};

QTEST_GUILESS_MAIN(TestSavedFiles)
#include "tst_saved_files.moc"
