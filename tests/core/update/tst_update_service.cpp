/*
 * Tests the update service by itself: comparing versions, reading the server's version answer,
 * fetching and verifying an installer, and starting it before the process ends. A StandIn supplies
 * the service with a local server, temporary folders, a clock that stands still and a process
 * object that records starts and exits. Tests shape the server first, through scripts for single
 * paths or through the update seed, and then run a service call to its end. They compare not only
 * the result or error but also the traces left behind: requests, update folders, started programs
 * and exit codes.
 */
#include "core/update/update_stand_in.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/file_size_limit.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

using namespace updatetest;

namespace {

// The defaults describe a good JSON answer, so a test names only what differs. The body is sent as
// given, which allows broken JSON.
DevScript versionAnswer(const QByteArray& body, int status = 200, const QByteArray& type = "application/json") {
    DevScript s;
    s.status = status;
    s.rawBody = body;
    s.contentType = type;
    return s;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // The marker keeps a file that can't be opened from looking like an empty one, and it shows up
    // in the output of a failed comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// Needed for DevScript to serve as a data column, since QTest passes column values through the
// meta-type system.
Q_DECLARE_METATYPE(DevScript)

class TestUpdateService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("equal") << "1.2.3" << "1.2.3" << 0;
        QTest::newRow("build part ignored") << "1.2.3+45" << "1.2.3" << 0;
        // The shorter text is read as 1.2.0, which is below 1.2.1.
        QTest::newRow("missing piece is 0") << "1.2" << "1.2.1" << -1;
        // The second pieces decide, 10 against 9. Compared as text, "10" would sort before "9" and
        // turn the result round.
        QTest::newRow("numeric, not text") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("fourth piece never counts") << "1.2.3.9" << "1.2.3" << 0;
        // The piece "3-beta" is not a number as a whole and counts as 0, so the version equals
        // 1.2.0 and not 1.2.3.
        QTest::newRow("pre-release piece is 0") << "1.2.3-beta" << "1.2.0" << 0;
        QTest::newRow("major decides") << "2.0.0" << "1.99.99" << 1;
        QTest::newRow("blanks trimmed") << " 1 . 2 . 3 " << "1.2.3" << 0;
        QTest::newRow("empty is 0.0.0") << "" << "0.0.0" << 0;
        QTest::newRow("garbage is 0.0.0") << "abc" << "0.0.1" << -1;
        // The text is cut at the plus before it is split at the dots: "1+2.3.4" leaves "1", read
        // as 1.0.0.
        QTest::newRow("plus before dots") << "1+2.3.4" << "1.0.0" << 0;
    }
    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(UpdateService::compareVersions(a, b), result);
        // Each row is also run with its sides swapped: the sign must flip and 0 must stay 0.
        QCOMPARE(UpdateService::compareVersions(b, a), -result);
    }

    // The body is read leniently; the trusted-host rule gates both flags.
    void checkReadsTheVersionAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("sha256");
        // An https address on an accepted host, so in the rows that use it the versions alone
        // decide both flags.
        const QByteArray url = "\"download_url\":\"https://updates.localhost/TessuroSetup.exe\"";
        QTest::newRow("forced and newer")
            << QByteArray("{\"min_version\":\"1.5.0\",\"latest\":\"1.6.0\"," + url + ",\"notes\":\"Correções\",\"sha256\":\"AB\"}")
            << true << true << "1.6.0" << "Correções" << "AB";
        // Between them the two limits place the running version: not below 1.0.0, or it would be
        // forced, and below 1.4.1, or nothing would be available.
        QTest::newRow("newer, not forced")
            << QByteArray("{\"min_version\":\"1.0.0\",\"latest\":\"1.4.1\"," + url + "}") << false << true << "1.4.1" << ""
            << "";
        QTest::newRow("no min_version never forces")
            << QByteArray("{\"latest\":\"9.0.0\"," + url + "}") << false << true << "9.0.0" << "" << "";
        // Without a latest version the running one is filled in, which is not newer than itself.
        // The minimum still forces, so forced can be true while available is false.
        QTest::newRow("no latest never offers")
            << QByteArray("{\"min_version\":\"1.5.0\"," + url + "}") << true << false << kCurrent << "" << "";
        QTest::newRow("nulls take the defaults")
            << QByteArray("{\"min_version\":null,\"latest\":null," + url + ",\"notes\":null,\"sha256\":null}") << false
            << false << kCurrent << "" << "";
        // The number 2 is read as "2" and compared as 2.0.0, and 2.5 as 2.5.0. Both are above the
        // running version, so both flags are set.
        QTest::newRow("numbers as their text")
            << QByteArray("{\"min_version\":2,\"latest\":2.5," + url + ",\"sha256\":12}") << true << true << "2.5" << ""
            << "12";
        // Version 9.0.0 would both force and offer. Only the scheme prevents it, and the latest
        // version is still reported.
        QTest::newRow("plain http is untrusted")
            << QByteArray("{\"min_version\":\"9.0.0\",\"latest\":\"9.0.0\","
                          "\"download_url\":\"http://updates.localhost/TessuroSetup.exe\"}")
            << false << false << "9.0.0" << "" << "";
        // The name merely starts with localhost and belongs to another domain, so a check on the
        // start of the host name would wrongly accept it.
        QTest::newRow("foreign host is untrusted")
            << QByteArray("{\"min_version\":\"9.0.0\",\"latest\":\"9.0.0\","
                          "\"download_url\":\"https://localhost.example.com/TessuroSetup.exe\"}")
            << false << false << "9.0.0" << "" << "";
        QTest::newRow("no download_url") << QByteArray("{\"min_version\":\"9.0.0\",\"latest\":\"9.0.0\"}") << false
                                         << false << "9.0.0" << "" << "";
    }
    void checkReadsTheVersionAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, forced);
        QFETCH(bool, available);
        QFETCH(QString, latest);
        QFETCH(QString, notes);
        QFETCH(QString, sha256);
        StandIn env;
        env.server.script("GET", QStringLiteral("/api/version"), versionAnswer(body));
        const UpdateStatus status = runTask(env.service->check());
        QCOMPARE(status.forced, forced);
        QCOMPARE(status.available, available);
        QCOMPARE(status.current, kCurrent);
        QCOMPARE(status.latest, latest);
        QCOMPARE(status.notes, notes);
        QCOMPARE(status.sha256, sha256);
    }

    void checkNeverFails_data() {
        QTest::addColumn<DevScript>("script");
        DevScript drop;
        drop.drop = true;
        QTest::newRow("server error") << versionAnswer("{\"detail\":\"falhou\"}", 500);
        QTest::newRow("array body") << versionAnswer("[1,2]");
        QTest::newRow("not JSON") << versionAnswer("min_version=9", 200, "text/plain");
        QTest::newRow("broken JSON") << versionAnswer("{\"latest\":");
        QTest::newRow("connection dropped") << drop;
    }
    void checkNeverFails() {
        QFETCH(DevScript, script);
        StandIn env;
        env.server.script("GET", QStringLiteral("/api/version"), script);
        // Each kind of failure must give the same default status and no exception, so a caller
        // sees a broken server as an empty result.
        QCOMPARE(runTask(env.service->check()), UpdateStatus{});
    }

    void checkAgainstTheStandIn() {
        StandIn env;
        env.publish(QStringLiteral("1.5.0"), QStringLiteral("1.4.5"), QStringLiteral("Notas"));
        const UpdateStatus status = runTask(env.service->check());
        QVERIFY(status.forced);
        QVERIFY(status.available);
        QCOMPARE(status.downloadUrl, env.installerUrl());
        QCOMPARE(status.sha256, env.hash());
    }

    void downloadStreamsAndVerifies() {
        StandIn env;
        env.server.seed().update.chunkDelay = 5ms;
        QList<double> reports;
        // Upper case with blanks around still matches the lower-case digest.
        const QString expected = QStringLiteral("  ") + env.hash().toUpper() + QStringLiteral("\n");
        const QString path = runTask(env.service->download(env.installerUrl(), expected,
                                                           [&reports](double v) { reports << v; }));

        QCOMPARE(fileBytes(path), env.server.seed().update.installer);
        const QFileInfo file(path);
        QCOMPARE(file.fileName(), QStringLiteral("TessuroSetup-update.exe"));
        const QString folder = file.dir().dirName();
        // The folder name carries the clock's time in microseconds: 1700000000000 ms gives
        // tessuro_update_1700000000000000. It can be predicted here because the clock doesn't
        // move.
        QCOMPARE(folder, QStringLiteral("tessuro_update_%1").arg(env.clock.nowMs() * 1000));
        // The new folder must lie directly in the temporary folder, not deeper.
        QCOMPARE(QFileInfo(file.dir().absolutePath()).absolutePath(), QDir(env.folders.temp()).absolutePath());

        // 256 KiB in 16 KiB pieces: many reports, never backwards, ending at 1.
        QVERIFY2(reports.size() >= 4, qPrintable(QString::number(reports.size())));
        for (qsizetype i = 0; i < reports.size(); ++i) {
            QVERIFY(reports[i] >= 0.0 && reports[i] <= 1.0);
            if (i > 0) QVERIFY(reports[i] >= reports[i - 1]);
        }
        QCOMPARE(reports.constLast(), 1.0);
        // Nothing of the back-end session goes with the download.
        const DevRequest sent = env.server.requestsTo(QString::fromLatin1(DevUpdateSeed::kInstallerPath)).constLast();
        QVERIFY(sent.tls);
        QVERIFY(sent.header("Authorization").isEmpty());
    }

    void withoutLengthNoProgressIsReported() {
        StandIn env;
        // With no total size there is no fraction to work out, so the callback isn't called at
        // all, not even with 1.0 at the end. The file is still complete and verified.
        env.server.seed().update.sendLength = false;
        int reports = 0;
        const QString path =
            runTask(env.service->download(env.installerUrl(), env.hash(), [&reports](double) { ++reports; }));
        QCOMPARE(fileBytes(path), env.server.seed().update.installer);
        QCOMPARE(reports, 0);
    }

    // The service goes while its download runs (the app closing): the wait
    // ends, as cancelled, and nothing of the gone service is touched.
    void aDownloadWhoseServiceGoesEndsCancelled() {
        StandIn env;
        // 256 KiB in pieces of 1 KiB, 20 ms apart, take about five seconds, so the service is sure
        // to go long before the download could finish.
        env.server.seed().update.chunkSize = 1024;
        env.server.seed().update.chunkDelay = std::chrono::milliseconds(20);
        bool started = false;
        // Once bytes come in, the service goes at the next turn of the loop.
        const auto onProgress = [&started, &env](double) {
            // exchange returns the old value while setting the flag, so only the first report
            // schedules the reset.
            if (std::exchange(started, true)) return;
            // Posted to the event loop instead of done at once: the callback is called from the
            // running download, and destroying the service there would pull it away from under its
            // own code.
            QTimer::singleShot(0, [&env] { env.service.reset(); });
        };
        const auto failure = failureOf<AppError>(env.service->download(env.installerUrl(), env.hash(), onProgress));
        QVERIFY(!env.service);
        QVERIFY(started);
        QVERIFY(failure);
        QCOMPARE(failure->message(), HttpClient::cancelledError().message());
    }

    void eachDownloadHasItsOwnFolder() {
        StandIn env;  // the clock stands still: both downloads read the same time
        const QString first = runTask(env.service->download(env.installerUrl(), env.hash()));
        const QString second = runTask(env.service->download(env.installerUrl(), env.hash()));
        // Equal times lead to the same first choice of name, so the service has to find another
        // one when that folder is taken.
        QVERIFY(QFileInfo(first).dir() != QFileInfo(second).dir());
        QCOMPARE(env.updateFolders().size(), 2);
    }

    // Every failure after the folder exists takes the folder with it.
    void failedDownloadsLeaveNothing_data() {
        // The setup text is matched by the branches in the test below. A new row needs its own
        // branch there, or it runs against a server that behaves well and the download succeeds.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("corrupt");
        const QString connection = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
        QTest::newRow("hash differs") << "bad hash" << UpdateError::kCorrupt << true;
        QTest::newRow("no hash given") << "empty hash" << UpdateError::kCorrupt << true;
        QTest::newRow("connection dropped") << "drop" << connection << false;
        QTest::newRow("cut half-way")
            << "cut" << QStringLiteral("A conexão com o servidor caiu antes do fim da resposta. Tente novamente.") << false;
        QTest::newRow("cut, no length: the hash catches it") << "cut without length" << UpdateError::kCorrupt << true;
        QTest::newRow("stalls") << "stall"
                                << QStringLiteral("O servidor demorou demais para responder. Tente novamente.") << false;
        QTest::newRow("not found") << "404" << QStringLiteral("O servidor respondeu com o status 404.") << false;
        QTest::newRow("the disk fills up") << "disk full" << UpdateError::kDisk << false;
        QTest::newRow("larger than allowed") << "too large" << UpdateError::kTooLarge << false;
    }
    void failedDownloadsLeaveNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, corrupt);
        UpdateServiceSettings settings = StandIn::defaults();
        // Far below the 2 s between pieces in the stall row, which therefore ends in a timeout
        // instead of a slow success.
        settings.receiveTimeout = 300ms;
        StandIn env(settings);
        QString hash = env.hash();
        // A reference to the server's own seed, so changes made below take effect for the coming
        // request.
        DevUpdateSeed& seed = env.server.seed().update;
        const QString path = QString::fromLatin1(DevUpdateSeed::kInstallerPath);
        if (setup == "bad hash") hash = QString(64, QLatin1Char('0'));
        // Trimmed, this leaves nothing, so blanks must count as no hash and not as one to skip.
        if (setup == "empty hash") hash = QStringLiteral("   ");
        if (setup == "drop") {
            DevScript drop;
            drop.drop = true;
            drop.times = -1;  // the client resends once after a drop
            env.server.script("GET", path, drop);
        }
        if (setup == "cut") seed.cutAfter = 100 * 1024;
        // Only 100 of 256 KiB arrive, but with no length announced the end looks regular to the
        // client. The digest is what reveals the missing part.
        if (setup == "cut without length") {
            seed.cutAfter = 100 * 1024;
            seed.sendLength = false;
        }
        if (setup == "stall") {
            seed.cutAfter = -1;
            seed.chunkDelay = 2s;
        }
        if (setup == "404") env.server.script("GET", path, versionAnswer("nada", 404, "text/plain"));
        std::unique_ptr<FileSizeLimit> limit;
        // The limit of 64 KiB lies below the installer's 256 KiB, so writing fails part of the way
        // through.
        if (setup == "disk full") limit = std::make_unique<FileSizeLimit>(64 * 1024);
        if (setup == "too large") {
            settings.maxInstallerBytes = 100 * 1024;
            env.service = std::make_unique<UpdateService>(*env.api, env.folders, env.process, env.clock, settings);
        }

        // Calls the combined step and not just download(), so the checks below can also show that
        // a failed download never leads to a start or an exit.
        const auto failure = failureOf<AppError>(env.service->downloadAndInstall(env.installerUrl(), hash));
        // Lifted as soon as the call is over, so that the file limit covers the download alone.
        limit.reset();
        QVERIFY(failure);
        QCOMPARE(failure->message(), message);
        // Connection failures are other kinds of AppError and give null here, hence the guard. A
        // false corrupt column thus covers both no UpdateError and one of another kind.
        const auto* update = failure.as<UpdateError>();
        QCOMPARE(update && update->kind() == UpdateError::Kind::Corrupt, corrupt);
        // A lower bound, because a dropped connection is tried twice.
        QVERIFY(env.installerRequests() >= 1);
        QCOMPARE(env.updateFolders(), QStringList());
        QVERIFY(env.process.started.isEmpty());
        QVERIFY(env.process.exitCodes.isEmpty());
    }

    // A temporary folder that cannot be written is said so, not taken for the network.
    void unwritableTemporaryFolder() {
        StandIn env;
        QVERIFY(QDir().mkpath(env.folders.temp()));
        QFile blocker(env.folders.temp() + QStringLiteral("/ocupado"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Puts the temporary path beneath a plain file, where no folder can be created whatever
        // rights the user has. Taking away write permission would not stop an administrator.
        env.folders.tempDir = blocker.fileName() + QStringLiteral("/tmp");
        const auto failure = failureOf<UpdateError>(env.service->download(env.installerUrl(), env.hash()));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Não há espaço em disco ou a pasta temporária não pode ser gravada."));
        QCOMPARE(failure->kind(), UpdateError::Kind::Disk);
        // The folder is made before the request goes out, so a disk problem costs no traffic and
        // can't be reported as a network failure.
        QCOMPARE(env.installerRequests(), 0);
    }

    void untrustedAddressesAreNeverAsked_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain http") << "http";
        QTest::newRow("foreign host") << "foreign";
        QTest::newRow("redirect to plain http") << "redirect";
    }
    void untrustedAddressesAreNeverAsked() {
        QFETCH(QString, kind);
        StandIn env;
        const QString plain = env.server.baseUrl().toString() + QLatin1String(DevUpdateSeed::kInstallerPath);
        QString url = env.installerUrl();
        if (kind == "http") url = plain;
        // This address reaches the same TLS server under a host that isn't accepted, so a request
        // sent by mistake would be recorded and found below.
        if (kind == "foreign") url = QStringLiteral("https://127.0.0.1:%1/downloads/TessuroSetup.exe").arg(env.server.tlsBaseUrl().port());
        if (kind == "redirect") {
            // The first address is accepted and asked, and only its answer points to plain http.
            // The rule therefore has to be applied to each new address and not just to the one
            // passed in.
            DevScript moved;
            moved.status = 302;
            moved.rawBody = QByteArray();
            moved.headers.append(qMakePair(QByteArray("Location"), plain.toUtf8()));
            env.server.script("GET", QStringLiteral("/downloads/moved.exe"), moved);
            url = env.server.tlsBaseUrl().toString() + QStringLiteral("/downloads/moved.exe");
        }
        const auto failure = failureOf<UpdateError>(env.service->download(url, env.hash()));
        QVERIFY(failure);
        QCOMPARE(failure->message(), UpdateError::kUntrusted);
        QCOMPARE(failure->kind(), UpdateError::Kind::Untrusted);
        // Not one byte fetched from the untrusted address, and no folder left.
        QCOMPARE(env.installerRequests(), 0);
        QCOMPARE(env.updateFolders(), QStringList());
        // The redirect row is left out because its first request is allowed. For the others
        // nothing at all may reach the server.
        if (kind != "redirect") QVERIFY(env.server.requests().isEmpty());
    }

    void redirectWithinTheDomainIsFollowed() {
        StandIn env;
        DevScript moved;
        moved.status = 302;
        moved.rawBody = QByteArray();
        // The target is on the same https host, so this shows that redirects are judged by where
        // they lead and not refused as such.
        moved.headers.append(qMakePair(QByteArray("Location"), env.installerUrl().toUtf8()));
        env.server.script("GET", QStringLiteral("/downloads/latest.exe"), moved);
        const QString path =
            runTask(env.service->download(env.server.tlsBaseUrl().toString() + "/downloads/latest.exe", env.hash()));
        QCOMPARE(fileBytes(path), env.server.seed().update.installer);
    }

    void installerStartsSilentlyThenTheProcessEnds() {
        StandIn env;
        runTask(env.service->downloadAndInstall(env.installerUrl(), env.hash()));
        QCOMPARE(env.process.started.size(), 1);
        const QString program = env.process.started.constFirst().program;
        QCOMPARE(QFileInfo(program).fileName(), QStringLiteral("TessuroSetup-update.exe"));
        QCOMPARE(fileBytes(program), env.server.seed().update.installer);
        // A newly written file is normally not executable on Unix, so the service has to set this
        // permission before the start.
        QVERIFY(QFileInfo(program).permissions().testFlag(QFileDevice::ExeOwner));
        QCOMPARE(env.process.started.constFirst().arguments,
                 QStringList({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL"}));
        QCOMPARE(env.process.exitCodes, QList<int>{0});
    }

    void installerStartAwaitsTheBeforeExitHookThenEnds() {
        StandIn env;
        bool hookDone = false;
        QList<int> exitsDuringHook;
        // The hook is a coroutine, and its captures live in the lambda object. The service must
        // keep that object until the hook has finished, not just until it is first suspended.
        env.service->setBeforeExit([&]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            // Copied after the 100 ms pause: an exit that did not wait for the hook would already
            // be in the list.
            exitsDuringHook = env.process.exitCodes;
            hookDone = true;
        });
        // The test puts no file at this path. That is enough because the process object only
        // records the start.
        runTask(env.service->runInstaller(env.folders.temp() + QStringLiteral("/x.exe")));
        QVERIFY(hookDone);
        QVERIFY(exitsDuringHook.isEmpty());
        QCOMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.exitCodes, QList<int>{0});
    }

    void installerThatCannotStartFails() {
        StandIn env;
        env.process.failWith = QStringLiteral("acesso negado");
        const auto failure =
            failureOf<UpdateError>([&] { return env.service->runInstaller(env.folders.temp() + QStringLiteral("/x.exe")); });
        QVERIFY(failure);
        QCOMPARE(failure->kind(), UpdateError::Kind::InstallerStart);
        // With no exit recorded, the application stays alive to report the error.
        QVERIFY(env.process.exitCodes.isEmpty());
    }

    void staleFoldersGoAtStart() {
        StandIn env;
        const QDir temp(env.folders.temp());
        // The folder inside it makes sure that leftovers are removed with all they contain and not
        // only when flat or empty.
        QVERIFY(temp.mkpath(QStringLiteral("tessuro_update_1700000000000000/sub")));
        QFile left(temp.filePath(QStringLiteral("tessuro_update_1700000000000000/TessuroSetup-update.exe")));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("x");
        left.close();
        QVERIFY(temp.mkpath(QStringLiteral("tessuro_update_1800000000000000")));
        // Has the prefix but no number after it, so the prefix alone must not be enough for
        // removal.
        QVERIFY(temp.mkpath(QStringLiteral("tessuro_update_notes")));  // not one of ours
        QFile other(temp.filePath(QStringLiteral("tessuro_update_2")));  // a file, not a folder
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // Made before the clean-up on purpose: its folder has the same form of name as the stale
        // ones, so the service has to remember which folders are its own.
        const QString own = runTask(env.service->download(env.installerUrl(), env.hash()));

        // Of the five matching entries just two go, the numbered folders from earlier runs. The
        // current download, the notes folder and the plain file remain.
        QCOMPARE(env.service->removeStaleDownloads(), 2);
        QVERIFY(QFile::exists(own));  // this run's download stays
        // The helper lists the notes folder as well, and it comes last because digits sort before
        // letters.
        QCOMPARE(env.updateFolders(), QStringList({QFileInfo(own).dir().dirName(), "tessuro_update_notes"}));
        QVERIFY(QFile::exists(temp.filePath(QStringLiteral("tessuro_update_2"))));
    }
};

QTEST_MAIN(TestUpdateService)
#include "tst_update_service.moc"
