// What the program keeps for the person (the conversations, the preferences,
// the login screen's cache) is theirs alone on a shared computer: real
// folders and files under a home of the test's own, made under the usual
// umask (022), read back by their modes; and those an earlier version left
// open to others are closed at the next use.
#include "core/models/chat_message.h"
#include "features/conversations/local_chat_store.h"
#include "features/login/views/login_art.h"
#include "platform/known_folders.h"
#include "platform/preferences.h"
#include "platform/private_files.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");

// The permission bits of `path`, -1 when it is missing.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode) { return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8); }

// Left by an earlier version: a folder and files anybody could read.
void leaveOpen(const QString& folder, const QStringList& files) {
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0644) == 0);
    }
}
}  // namespace

#define QCOMPARE_MODE(path, expected) QCOMPARE(octal(modeOf(path)), octal(expected))

class TestPrivateFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    mode_t m_umask = 0;

    // A home of its own for each test, so nothing of the last one is found.
    QString home() const { return m_home.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction()) +
                                  QString::fromLatin1(QTest::currentDataTag()); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        m_umask = ::umask(022);
        QCoreApplication::setApplicationName(QStringLiteral("Tessuro"));
        // QSettings reads where the configuration lives once per process.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    }
    void init() {
        QVERIFY(QDir().mkpath(home()));
        qputenv("HOME", home().toUtf8());
        qputenv("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home() + QStringLiteral("/.cache")).toUtf8());
    }
    void cleanupTestCase() { ::umask(m_umask); }

    void theConversationsAreThePersonsAlone_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("a first start") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void theConversationsAreThePersonsAlone() {
        QFETCH(bool, earlier);
        const QString folder = SystemKnownFolders().appData();
        QVERIFY2(folder.startsWith(home()), qPrintable(folder));
        const QString db = QDir(folder).filePath(LocalChatStore::kFileName);
        if (earlier) {
            {
                MemoryPreferences prefs;
                FakeClock clock;
                LocalChatStore before(folder, prefs, clock);
                (void)before.allChats(kAna);
            }
            // As a run cut short leaves them: the log and its index beside the file.
            leaveOpen(folder, {LocalChatStore::kFileName + QStringLiteral("-wal"),
                               LocalChatStore::kFileName + QStringLiteral("-shm")});
            QVERIFY(::chmod(QFile::encodeName(db).constData(), 0644) == 0);
        }
        MemoryPreferences prefs;
        FakeClock clock;
        LocalChatStore store(folder, prefs, clock);
        store.append(QStringLiteral("tuli-v2"), QStringLiteral("c1"), ChatRole::user,
                     QStringLiteral("Quantos dias de férias eu tenho?"), kAna);
        // While it is open the log and its index stand beside it.
        QCOMPARE_MODE(folder, 0700);
        QCOMPARE_MODE(db, 0600);
        QCOMPARE_MODE(db + QStringLiteral("-wal"), 0600);
        QCOMPARE_MODE(db + QStringLiteral("-shm"), 0600);
        QCOMPARE(store.messages(kAna, QStringLiteral("tuli-v2"), QStringLiteral("c1")).size(), 1);
    }

    void thePreferencesAreThePersonsAlone_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("a first start") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void thePreferencesAreThePersonsAlone() {
        QFETCH(bool, earlier);
        const QString folder = m_home.path() + QStringLiteral("/config/Tessuro");
        const QString file = folder + QStringLiteral("/Tessuro.conf");
        QDir(folder).removeRecursively();
        if (earlier) leaveOpen(folder, {QFileInfo(file).fileName()});
        SettingsPreferences prefs;
        prefs.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        QCOMPARE_MODE(folder, 0700);
        QCOMPARE_MODE(file, 0600);
        prefs.setValue(QStringLiteral("ad_department"), QStringLiteral("Recursos Humanos"));
        QCOMPARE_MODE(file, 0600);
    }

    void theLoginCacheIsThePersonsAlone_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("a first start") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void theLoginCacheIsThePersonsAlone() {
        QFETCH(bool, earlier);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY2(cache.startsWith(home()), qPrintable(cache));
        const QString folder = cache + QStringLiteral("/login");
        QImage picture(8, 4, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        if (earlier) {
            QVERIFY(LoginArt::saveBlurred(folder, QStringLiteral("card"), QStringLiteral("k"), picture));
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                QVERIFY(::chmod(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0644) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        QVERIFY(LoginArt::saveBlurred(folder, QStringLiteral("card"), QStringLiteral("k"), picture));
        if (!earlier) QCOMPARE_MODE(cache, 0700);
        QCOMPARE_MODE(folder, 0700);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE_MODE(QDir(folder).filePath(files.first()), 0600);
    }

    // Made where folders are missing, each of them closed; what is not the
    // program's own above them is left as it is.
    void missingFoldersAreMadeClosed() {
        const QString above = home() + QStringLiteral("/shared");
        QVERIFY(QDir().mkpath(above));
        QVERIFY(::chmod(QFile::encodeName(above).constData(), 0755) == 0);
        const QString deep = above + QStringLiteral("/a/b/Tessuro");
        QVERIFY(PrivateFiles::makeFolder(deep));
        QCOMPARE_MODE(above, 0755);
        QCOMPARE_MODE(above + QStringLiteral("/a"), 0700);
        QCOMPARE_MODE(above + QStringLiteral("/a/b"), 0700);
        QCOMPARE_MODE(deep, 0700);
        QVERIFY(PrivateFiles::makeFolder(deep));  // there already
        // A file where the folder should be: no folder.
        QFile blocker(above + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!PrivateFiles::makeFolder(blocker.fileName()));
        QVERIFY(!PrivateFiles::makeFolder(blocker.fileName() + QStringLiteral("/below")));
        QVERIFY(PrivateFiles::ensureFile(above + QStringLiteral("/new")));
        QCOMPARE_MODE(above + QStringLiteral("/new"), 0600);
        QVERIFY(!PrivateFiles::closeFile(above + QStringLiteral("/none")));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
