/*
 * Writes small settings files, loads them through Config and compares what Env then returns, both
 * for keys that are present and for keys that fall back to a default. The loaded values are shared
 * by the whole process, so every test that reads one first loads or sets its own. The last test
 * leaves the values alone and checks only how the default path is chosen.
 */
#include "app/build_settings.h"
#include "app/config.h"
#include "app/env.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// The file closes when `f` goes out of scope, so its text is on disk before the caller loads the
// path. It lives in the caller's directory and is removed with it.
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
    // Each line of the text tries one rule: spaces around key and value go, as do double or single
    // quotes around a value, and only the first "=" separates, so "EQUALS=a=b" gives "a=b". The
    // comment, the blank line and the line without "=" do not make the load fail.
    void readsKeyValueLines() {
        QTemporaryDir dir;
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
        // The first two rows have the same empty content; this column tells a missing file from an
        // empty one.
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("blank file") << QByteArray(" \n\n") << true;
        QTest::newRow("unrelated keys") << QByteArray("OTHER=1\n") << true;
    }
    void absentKeysTakeTheirDefaults() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        // Plants a value that load() must discard, even when there is no file. If it survived,
        // apiBaseUrl() would return "left over" instead of the default.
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

    // Appending to the returned list must not reach the stored value, or one caller could add an
    // address to the whitelist for all later callers.
    void listsAreNewOnEveryCall() {
        Config::set({{QStringLiteral("Q7_WHITELIST"), QStringLiteral("a@x.com")}});
        QStringList first = Env::q7Whitelist();
        first << QStringLiteral("intruso@x.com");
        QCOMPARE(Env::q7Whitelist(), QStringList{QStringLiteral("a@x.com")});
    }

    void defaultPathHonoursTheEnvironment() {
        qputenv("TESSURO_CONFIG", "/tmp/some.env");
        QCOMPARE(Config::defaultPath(), QStringLiteral("/tmp/some.env"));
        // The variable must be gone before the fallback is checked, as it takes precedence while
        // set.
        qunsetenv("TESSURO_CONFIG");
        QVERIFY(Config::defaultPath().endsWith(QStringLiteral("/.env")));
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
