// A download streamed into a file against the stand-in: what lands on disk,
// when it gets its name, and every way it can end short of that.
#include "core/http/file_download.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/file_size_limit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kPath = QString::fromLatin1(DevUpdateSeed::kInstallerPath);

// Outcome of a download flattened for comparison. A failure sets exactly one of transfer and
// local, depending on which exception type ended it; a success leaves both empty.
struct Ended {
    QString message;
    std::optional<ApiError::Kind> transfer;
    std::optional<FileDownloadError::Kind> local;
    int status = 0;
};

// Takes over the task and runs it to its end. A success returns a marker text, so a row that
// expects a failure message fails instead of passing quietly. Other exception types are not
// caught.
Ended endingOf(QCoro::Task<FileDownloadResult> task) {
    try {
        runTask(std::move(task));
    } catch (const FileDownloadError& e) {
        return {e.message(), std::nullopt, e.kind(), e.status()};
    } catch (const ApiError& e) {
        return {e.message(), e.kind(), std::nullopt, e.status()};
    }
    return {QStringLiteral("<no failure>"), std::nullopt, std::nullopt, 0};
}

}  // namespace

class TestFileDownload : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<QTemporaryDir> dir;

    // Returns a reference into the running server, so a test changes the answer by assigning to it
    // before the fetch. The changes disappear with the server in cleanup.
    DevUpdateSeed& seed() { return server->seed().update; }
    QUrl url() const { return QUrl(server->baseUrl().toString() + kPath); }
    QString target() const { return dir->filePath(QStringLiteral("arquivo.bin")); }
    // Hidden files are listed too, so a partial file left under a dotted name would also be
    // noticed.
    QStringList leftInFolder() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }
    int requests() const { return int(server->requestsTo(kPath).size()); }

    // Limits wide enough not to end a normal local download. A test that needs one of them to
    // strike lowers just that one, so it is clear which limit ended the transfer.
    static FileDownloadSettings quick() {
        FileDownloadSettings s;
        s.connectTimeout = 3s;
        s.receiveTimeout = 3s;
        s.deadline = 20s;
        return s;
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        server.reset();
        dir.reset();
    }

    // The bytes, their hash and the progress, and no name on disk until the end.
    void streamsIntoTheFile_data() {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("announced length") << true;
        QTest::newRow("no length") << false;
    }
    void streamsIntoTheFile() {
        QFETCH(bool, withLength);
        seed().sendLength = withLength;
        // The pause between chunks spreads the body over time, so that progress is reported
        // several times and the target can be looked at while the transfer is running.
        seed().chunkDelay = 2ms;
        const qint64 size = seed().installer.size();
        QFile::remove(target());
        {
            // The inner block closes this file before the download starts, so the old text is
            // fully written and no open handle stands in the way of the replacement.
            QFile old(target());  // an older copy is replaced
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("antigo");
        }
        FileDownload download(quick());
        QList<QPair<qint64, qint64>> reports;
        QList<QByteArray> onDiskMeanwhile;
        const FileDownloadResult result =
            runTask(download.fetch(url(), target(), [&](qint64 received, qint64 total) {
                reports.append({received, total});
                // The file is opened anew by name at each report, which shows what another program
                // would find there at that moment. A missing file would be recorded as empty bytes
                // and fail the later comparison.
                QFile shown(target());
                onDiskMeanwhile << (shown.open(QIODevice::ReadOnly) ? shown.readAll() : QByteArray());
            }));

        QCOMPARE(result.path, target());
        QCOMPARE(result.size, size);
        QFile file(target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written, seed().installer);
        QCOMPARE(result.sha256,
                 QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(leftInFolder(), QStringList{QStringLiteral("arquivo.bin")});

        QVERIFY2(reports.size() >= 4, qPrintable(QString::number(reports.size())));
        for (qsizetype i = 0; i < reports.size(); ++i) {
            // Without an announced length the total is reported as -1, while the received count
            // must still grow with every report.
            QCOMPARE(reports[i].second, withLength ? size : qint64(-1));
            if (i > 0) QVERIFY(reports[i].first > reports[i - 1].first);
        }
        QCOMPARE(reports.constLast().first, size);
        // While it came in, the name still held the older copy.
        for (const QByteArray& seen : onDiskMeanwhile) QCOMPARE(seen, QByteArray("antigo"));
    }

    // Every ending short of the whole answer leaves the folder as it was.
    void endsShortLeaveNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("transfer");  // ApiError::Kind, -1: none
        QTest::addColumn<int>("local");     // FileDownloadError::Kind, -1: none
        const FileDownloadTexts texts;
        const QString connection = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
        // The same sentence as an answer cut short on the JSON roads.
        const QString cutShort = QStringLiteral("A conexão com o servidor caiu antes do fim da resposta. Tente novamente.");
        const QString timedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");
        const QString cancelled = QStringLiteral("A requisição foi cancelada.");
        const int none = -1;
        // Test columns hold plain integers here, so that -1 can stand for no error of that type;
        // an enum column would have no value for it.
        const auto api = [](ApiError::Kind k) { return int(k); };
        const auto local = [](FileDownloadError::Kind k) { return int(k); };
        QTest::newRow("cut before its length") << "cut" << cutShort << api(ApiError::Kind::Connection) << none;
        QTest::newRow("dropped before any answer") << "drop" << connection << api(ApiError::Kind::Connection) << none;
        QTest::newRow("announced larger than the cap")
            << "cap, announced" << texts.tooLarge << none << local(FileDownloadError::Kind::TooLarge);
        QTest::newRow("streams past the cap")
            << "cap, streamed" << texts.tooLarge << none << local(FileDownloadError::Kind::TooLarge);
        QTest::newRow("stalls") << "stall" << timedOut << api(ApiError::Kind::Timeout) << none;
        QTest::newRow("trickles past the deadline") << "trickle" << timedOut << api(ApiError::Kind::Timeout) << none;
        QTest::newRow("stopped half-way") << "stop" << cancelled << api(ApiError::Kind::Cancelled) << none;
        QTest::newRow("stopped with every byte in")
            << "stop at the end" << cancelled << api(ApiError::Kind::Cancelled) << none;
        QTest::newRow("stopped before it starts") << "stop first" << cancelled << api(ApiError::Kind::Cancelled)
                                                   << none;
        QTest::newRow("redirect without a rule")
            << "redirect" << texts.redirectRefused << none << local(FileDownloadError::Kind::RedirectRefused);
        QTest::newRow("the disk fills up") << "disk full" << texts.disk << none << local(FileDownloadError::Kind::Disk);
        QTest::newRow("no folder to write in")
            << "no folder" << texts.disk << none << local(FileDownloadError::Kind::Disk);
    }
    void endsShortLeaveNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(int, transfer);
        QFETCH(int, local);
        FileDownloadSettings settings = quick();
        QString path = target();
        QUrl from = url();
        RequestStop stop;
        FileDownload::Progress progress;
        std::unique_ptr<FileSizeLimit> limit;

        // 100 KiB is 102400 bytes, and the connection ends there although the announced length is
        // that of the whole installer.
        if (setup == "cut") seed().cutAfter = 100 * 1024;
        if (setup == "drop") {
            DevScript drop;
            drop.drop = true;
            drop.times = -1;  // Qt sends a dropped GET once more
            server->script("GET", kPath, drop);
        }
        // Here the announced length already exceeds the cap. In the next case no length is sent,
        // so the excess can be noticed only by counting the bytes as they arrive.
        if (setup == "cap, announced") settings.maxBytes = 100 * 1024;
        if (setup == "cap, streamed") {
            seed().sendLength = false;
            settings.maxBytes = 100 * 1024;
        }
        if (setup == "stall") {
            // Chunks come 3 s apart against a receive limit of 200 ms, so it is the silence
            // between them that ends this transfer.
            seed().chunkDelay = 3s;
            settings.receiveTimeout = 200ms;
        }
        if (setup == "trickle") {
            // Small chunks every 20 ms never come near the 3 s receive limit. In 300 ms at most
            // about 15 of them arrive, some 7.5 KB, so only the overall deadline can end this one.
            seed().chunkSize = 512;
            seed().chunkDelay = 20ms;
            settings.deadline = 300ms;
        }
        if (setup == "stop") {
            seed().chunkDelay = 5ms;
            progress = [stop](qint64 received, qint64) {
                if (received >= 64 * 1024) stop.stop();
            };
        }
        if (setup == "stop at the end") {
            progress = [stop, size = seed().installer.size()](qint64 received, qint64) {
                // This stops at the very last report, when nothing is left to receive. The
                // download must still count as cancelled and must not give the file its name.
                if (received == size) stop.stop();
            };
        }
        if (setup == "stop first") stop.stop();
        if (setup == "redirect") {
            DevScript moved;
            moved.status = 302;
            moved.rawBody = QByteArray();
            // The redirect leads to the real installer on the same server, so following it would
            // succeed. The expected count of zero requests for kPath shows that it was refused and
            // not merely failed.
            moved.headers.append(qMakePair(QByteArray("Location"), url().toString().toUtf8()));
            server->script("GET", QStringLiteral("/downloads/moved.bin"), moved);
            from = QUrl(server->baseUrl().toString() + QStringLiteral("/downloads/moved.bin"));
        }
        // The limit makes writing fail after 64 KiB, as on a full disk. It is lifted right after
        // the fetch, before the checks below produce output of their own.
        if (setup == "disk full") limit = std::make_unique<FileSizeLimit>(64 * 1024);
        // The folder falta is never created. The expected request count of zero means that the
        // download has to find this out before it asks the server for anything.
        if (setup == "no folder") path = dir->filePath(QStringLiteral("falta/arquivo.bin"));

        FileDownload download(settings);
        const Ended ended = endingOf(download.fetch(from, path, progress, stop));
        limit.reset();
        QCOMPARE(ended.message, message);
        QCOMPARE(ended.transfer ? int(*ended.transfer) : -1, transfer);
        QCOMPARE(ended.local ? int(*ended.local) : -1, local);
        QCOMPARE(leftInFolder(), QStringList());
        // A dropped request may be sent twice, so its count has only a lower bound. The other
        // cases must reach the installer exactly once, or not at all where they end before it.
        if (setup == "drop") QVERIFY(requests() >= 1);
        else QCOMPARE(requests(), setup == "stop first" || setup == "no folder" || setup == "redirect" ? 0 : 1);
    }

    void statusFailureCarriesTheDetail() {
        DevScript missing;
        missing.status = 404;
        missing.detail = QStringLiteral("Documento não encontrado.");
        server->script("GET", kPath, missing);
        FileDownload download(quick());
        // The server's own detail text must come through as the message, and the body of the 404
        // answer must not end up as a file in the folder.
        const Ended ended = endingOf(download.fetch(url(), target()));
        QCOMPARE(ended.message, QStringLiteral("Documento não encontrado."));
        QCOMPARE(ended.transfer, std::optional(ApiError::Kind::BadResponse));
        QCOMPARE(ended.status, 404);
        QCOMPARE(leftInFolder(), QStringList());
    }

    void redirectFollowedWhereTheRuleAllows() {
        DevScript moved;
        moved.status = 302;
        moved.rawBody = QByteArray();
        moved.headers.append(qMakePair(QByteArray("Location"), url().toString().toUtf8()));
        server->script("GET", QStringLiteral("/downloads/moved.bin"), moved);
        FileDownloadSettings settings = quick();
        QList<QUrl> asked;
        // The rule records each address it is asked about. The check below expects one entry, the
        // redirect's destination, so the address given to fetch is not put to the rule.
        settings.redirectAllowed = [&asked](const QUrl& next) {
            asked << next;
            return true;
        };
        FileDownload download(settings);
        const FileDownloadResult result =
            runTask(download.fetch(QUrl(server->baseUrl().toString() + "/downloads/moved.bin"), target()));
        QCOMPARE(asked, QList<QUrl>{url()});
        // The redirect answer has an empty body, so the installer's size proves that the bytes
        // come from the destination.
        QCOMPARE(result.size, seed().installer.size());
    }
};

QTEST_MAIN(TestFileDownload)
#include "tst_file_download.moc"
