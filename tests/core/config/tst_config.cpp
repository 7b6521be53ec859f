/*
 * Checks how configuration values are read from an .env file, which defaults stand in for absent
 * keys, and which files are refused. A case writes a file into its own temporary folder, hands the
 * path to Config::load and reads the outcome through the Env getters. Config keeps its values in
 * static state shared by the cases, so the cases that check for defaults first plant a left-over
 * value with Config::set and expect the load to remove it.
 */
#include "core/config/build_settings.h"
#include "core/config/config.h"
#include "core/config/env.h"

#include <QTemporaryDir>
#include <QtTest>

#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {
// The QFile destructor closes and flushes the file on return, so the text is on disk before the
// caller loads it. The path is good only while the caller's QTemporaryDir lives, since its
// destructor deletes the folder.
QString writeFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral(".env"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
}  // namespace

class TestConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsKeyValueLines() {
        QTemporaryDir dir;
        // The lines cover spaces around the equals sign, double and single quotes, a blank line, a
        // value holding its own equals sign, and a line with none. That last one must not make the
        // load fail.
        const QString path = writeFile(dir,
                                       "# comment\n"
                                       "API_BASE_URL = https://api.grupodornell.com.br \n"
                                       "AAD_CLIENT_ID=\"abc-123\"\n"
                                       "\n"
                                       "AAD_TENANT_ID='tenant'\n"
                                       "NOTICES_WHITELIST= Ana@X.com , ,bia@x.com,ana@x.com\n"
                                       "EQUALS=a=b\n"
                                       "not a pair\n");
        QVERIFY(Config::load(path));
        QCOMPARE(Env::apiBaseUrl(), QStringLiteral("https://api.grupodornell.com.br"));
        QCOMPARE(Env::aadClientId(), QStringLiteral("abc-123"));
        QCOMPARE(Env::aadTenantId(), QStringLiteral("tenant"));
        QCOMPARE(Config::value(QStringLiteral("EQUALS")), std::optional<QString>(QStringLiteral("a=b")));
        // Trimmed, lower-cased, empties dropped, order and duplicates kept.
        QCOMPARE(Env::noticesWhitelist(),
                 (QStringList{QStringLiteral("ana@x.com"), QStringLiteral("bia@x.com"), QStringLiteral("ana@x.com")}));
        QCOMPARE(Env::q7Whitelist(), QStringList());
    }

    void absentKeysTakeTheirDefaults_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("blank file") << QByteArray(" \n\n") << true;
        QTest::newRow("unrelated keys") << QByteArray("OTHER=1\n") << true;
    }
    void absentKeysTakeTheirDefaults() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        // Without this value a load that changed nothing could pass. The expected default shows
        // that loading replaces the earlier set even when the file is missing.
        Config::set({{QStringLiteral("API_BASE_URL"), QStringLiteral("left over")}});
        QTemporaryDir dir;
        const QString path = exists ? writeFile(dir, content) : dir.filePath(QStringLiteral("none"));
        Config::load(path);
        QCOMPARE(Env::apiBaseUrl(), QString::fromUtf8(BuildSettings::devApiBaseUrl));
        QCOMPARE(Env::aadClientId(), QString());
        QCOMPARE(Env::aadTenantId(), QString());
        QCOMPARE(Env::aadRedirectUriWindows(), QString::fromUtf8(BuildSettings::aadRedirectUri));
        QCOMPARE(Env::quendraApiBaseUrl(), QString::fromUtf8(BuildSettings::quendraApiBaseUrl));
        QCOMPARE(Env::selkaApiBaseUrl(), QString::fromUtf8(BuildSettings::selkaApiBaseUrl));
        QCOMPARE(Env::noticesWhitelist(), QStringList());
    }

    // Anything but a regular file under the size cap leaves every key at its
    // default, says so in the log, and returns at once.
    void refusesWhatIsNotASmallRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: a file of exactly kMaxFileSize bytes loads, and one more byte
        // gets it refused.
        QTest::newRow("exactly at the cap") << u"cap"_qs << true;
        QTest::newRow("one byte over the cap") << u"over"_qs << false;
        QTest::newRow("50 MB") << u"huge"_qs << false;
        QTest::newRow("directory") << u"directory"_qs << false;
#ifdef Q_OS_UNIX
        QTest::newRow("FIFO") << u"fifo"_qs << false;
        // Its reported size is zero but reading it never ends, so comparing the size with the cap
        // would not be enough to refuse it.
        QTest::newRow("/dev/zero") << u"zero"_qs << false;
#endif
    }
    void refusesWhatIsNotASmallRegularFile() {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QString path = dir.filePath(u".env"_qs);
        const QByteArray line = "API_BASE_URL=https://api.grupodornell.com.br\n";
        if (kind == u"cap" || kind == u"over") {
            // A comment pads the file to the cap (plus one byte).
            const qint64 size = Config::kMaxFileSize + (kind == u"over" ? 1 : 0);
            // The real key goes first, so an accepted file has something to show. The hash sign
            // turns the padding into a comment, and subtracting text.size() makes the total
            // exactly size.
            QByteArray text = line + '#';
            text += QByteArray(size - text.size(), 'x');
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(text), size);
        } else if (kind == u"huge") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(line);
            // Growing the file keeps the valid first line, so a reader that took only the start
            // would return that address and not the default.
            QVERIFY(f.resize(50 * 1024 * 1024));
        } else if (kind == u"directory") {
            QVERIFY(QDir(dir.path()).mkdir(u".env"_qs));
        }
#ifdef Q_OS_UNIX
        else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"zero") {
            path = u"/dev/zero"_qs;
        }
#endif
        Config::set({{u"API_BASE_URL"_qs, u"left over"_qs}});
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^configuration file .* using defaults$"_qs));

        // On a thread, so that a load stuck in open() fails the test instead of hanging it.
        auto load = std::async(std::launch::async, [path] { return Config::load(path); });
        if (load.wait_for(5s) != std::future_status::ready) {
#ifdef Q_OS_UNIX
            // A writer that comes and goes lets the stuck open() return.
            if (kind == u"fifo") ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
#endif
            // A future from std::async also waits in its destructor, so the thread has to be
            // released before QFAIL returns from the slot.
            load.wait();
            QFAIL("loading the configuration blocked");
        }
        QCOMPARE(load.get(), accepted);
        QCOMPARE(Env::apiBaseUrl(), accepted ? u"https://api.grupodornell.com.br"_qs
                                             : QString::fromUtf8(BuildSettings::devApiBaseUrl));
    }

    void listsAreNewOnEveryCall() {
        Config::set({{QStringLiteral("Q7_WHITELIST"), QStringLiteral("a@x.com")}});
        QStringList first = Env::q7Whitelist();
        first << QStringLiteral("intruso@x.com");
        QCOMPARE(Env::q7Whitelist(), QStringList{QStringLiteral("a@x.com")});
    }

    void defaultPathHonoursTheEnvironment() {
        qputenv("TESSURO_CONFIG", "/tmp/some.env");
        QCOMPARE(Config::defaultPath(), QStringLiteral("/tmp/some.env"));
        // Removing the variable makes the second check reach the fallback path, and keeps the
        // setting out of whatever runs later in this process.
        qunsetenv("TESSURO_CONFIG");
        QVERIFY(Config::defaultPath().endsWith(QStringLiteral("/.env")));
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
