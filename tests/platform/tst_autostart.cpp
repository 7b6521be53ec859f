// The session entry as the desktop reads it: an XDG autostart file.
#include "platform/autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {
// A file that cannot be opened gives an empty array, the same as an empty file, so a missing entry
// shows up as a failed content check in the calling test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing parent folders first, so a test can name a path in a folder that does not
// exist yet. QVERIFY returns from the function it stands in, which is why this one returns void.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The path has a space on purpose: written without quotes, it would read as a program
// "/opt/Tessuro" with an argument. kExec is the same path in the quoted form the entry must hold.
const QString kExe = QStringLiteral("/opt/Tessuro App/tessuro");
const QString kExec = QStringLiteral("\"/opt/Tessuro App/tessuro\"");
}  // namespace

class TestAutoStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enableWritesAnEntryThatStartsTheExecutable() {
        QTemporaryDir dir;
        // Neither config nor autostart exists under the temporary folder, so enable() has to
        // create both before it can write the entry.
        SystemAutoStart autoStart(dir.filePath(QStringLiteral("config/autostart")));
        autoStart.setup(QStringLiteral("Tessuro"), kExe);
        QVERIFY(!autoStart.isEnabled());

        autoStart.enable();
        // The file takes its name from the one given to setup(): "Tessuro" gives Tessuro.desktop.
        QCOMPARE(autoStart.entryPath(), dir.filePath(QStringLiteral("config/autostart/Tessuro.desktop")));
        const QByteArray text = readAll(autoStart.entryPath());
        QVERIFY2(text.startsWith("[Desktop Entry]\n"), text.constData());
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nName=Tessuro\n"));
        // The newlines on both sides make this match a whole line, so a longer value or a key that
        // merely ends in "Exec" does not pass.
        QVERIFY(text.contains("\nExec=" + kExec.toUtf8() + "\n"));
        QVERIFY(autoStart.isEnabled());

        // Another executable path is another entry: not enabled until rewritten.
        SystemAutoStart moved(autoStart.location());
        // Same folder and same name, hence the same file, but another executable. The one entry
        // can match only one of the two objects at a time, so enabling this one turns the answer
        // of the first to false.
        moved.setup(QStringLiteral("Tessuro"), QStringLiteral("/usr/local/bin/tessuro"));
        QVERIFY(!moved.isEnabled());
        moved.enable();
        QVERIFY(moved.isEnabled());
        QVERIFY(!autoStart.isEnabled());
    }

    // What the desktop (or the user) left in the file.
    void isEnabledReadsTheEntry_data() {
        QTest::addColumn<QByteArray>("content");  // %1: the Exec value
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=%1\n") << true;
        QTest::newRow("spaces around =") << QByteArray("[Desktop Entry]\nExec = %1\n") << true;
        QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nExec=%1\nHidden=false\n") << true;
        QTest::newRow("Hidden=true") << QByteArray("[Desktop Entry]\nExec=%1\nHidden=true\n") << false;
        // The entry still names the right program here; the switch alone is enough to make it
        // count as disabled.
        QTest::newRow("GNOME switch off")
            << QByteArray("[Desktop Entry]\nExec=%1\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("GNOME switch on")
            << QByteArray("[Desktop Entry]\nExec=%1\nX-GNOME-Autostart-enabled=true\n") << true;
        // Keys count only inside [Desktop Entry]. Hidden=true under the action group leaves the
        // entry enabled, and in the next row an Exec found only under such a group does not enable
        // it.
        QTest::newRow("switch in another group")
            << QByteArray("[Desktop Entry]\nExec=%1\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("Exec only in another group")
            << QByteArray("[Desktop Action x]\nExec=%1\n") << false;
        // This row has no %1, so arg() leaves the text as it is and the entry keeps naming another
        // program.
        QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/true\"\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void isEnabledReadsTheEntry() {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        SystemAutoStart autoStart(dir.path());
        autoStart.setup(QStringLiteral("Tessuro"), kExe);
        // Goes through QString because arg() fills in %1; the quoted path from kExec lands where
        // the row put the marker.
        writeFile(autoStart.entryPath(), QString::fromUtf8(content).arg(kExec).toUtf8());
        QCOMPARE(autoStart.isEnabled(), enabled);
        // Whatever the row left behind, enable() must end in an enabled entry. For the Hidden=true
        // row that means the old key cannot survive the rewrite.
        autoStart.enable();
        QVERIFY(autoStart.isEnabled());
    }

    // Launchers hand Exec to a shell-like parser: every character the format
    // reserves is escaped, so a path cannot turn into another command.
    void execQuotesThePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/tessuro") << QStringLiteral(R"("/usr/bin/tessuro")");
        QTest::newRow("space") << kExe << kExec;
        // Two layers of escaping add up. Quoting the argument puts a backslash before the quote,
        // and the string rules of the file then double that backslash: a"b becomes a\\"b. A
        // backslash in the path goes from one to two to four.
        QTest::newRow("double quote") << QStringLiteral(R"(/opt/a"b/t)") << QStringLiteral(R"("/opt/a\\"b/t")");
        QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/t") << QStringLiteral(R"("/opt/\\$HOME/t")");
        QTest::newRow("backtick") << QStringLiteral("/opt/`id`/t") << QStringLiteral(R"("/opt/\\`id\\`/t")");
        QTest::newRow("backslash") << QStringLiteral(R"(/opt/a\b/t)") << QStringLiteral(R"("/opt/a\\\\b/t")");
        // A percent sign starts a field code in Exec, so it is doubled; left single, %u would be
        // replaced by the launcher.
        QTest::newRow("percent") << QStringLiteral("/opt/100%u/t") << QStringLiteral(R"("/opt/100%%u/t")");
        // The expected text is a raw string, so it holds a backslash followed by the letter n and
        // no line break.
        QTest::newRow("newline") << QStringLiteral("/opt/a\nb/t") << QStringLiteral(R"("/opt/a\nb/t")");
    }
    void execQuotesThePath() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(SystemAutoStart::desktopExec(path), exec);

        QTemporaryDir dir;
        SystemAutoStart autoStart(dir.path());
        autoStart.setup(QStringLiteral("Tessuro"), path);
        autoStart.enable();
        // Reading the entry back must undo or match the same escaping, so this checks that writer
        // and reader agree on each path of the table.
        QVERIFY(autoStart.isEnabled());
        // One Exec line: a newline in the path does not start a new key.
        QCOMPARE(readAll(autoStart.entryPath()).count("\nExec="), 1);
        // Seven pieces mean six line breaks in the whole file. A raw newline let through from the
        // path would make an eighth piece.
        QCOMPARE(readAll(autoStart.entryPath()).split('\n').size(), 7);
    }

    void theUsersFolderFollowsXdgConfigHome() {
        QTemporaryDir dir;
        // A null array means the variable was not set, which differs from set but empty; the
        // restore below relies on that to choose between unsetting and writing back.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // The variable holds the test's folder only while this constructor runs. It is put back
        // before the check, so the location has to be settled at construction, and a failing check
        // cannot leave the variable changed.
        SystemAutoStart autoStart;
        if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(autoStart.location(), dir.filePath(QStringLiteral("autostart")));
    }

    void unwritableFolderThrows() {
        QTemporaryDir dir;
        // A plain file stands where the folder should be, so the entry cannot be created whatever
        // rights the user running the test has.
        writeFile(dir.filePath(QStringLiteral("autostart")), "not a folder");
        SystemAutoStart autoStart(dir.filePath(QStringLiteral("autostart")));
        autoStart.setup(QStringLiteral("Tessuro"), kExe);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, autoStart.enable());
        QVERIFY(!autoStart.isEnabled());

        // The folder is writable this time; what is lacking is setup(), and without a name and a
        // path enable() must throw too.
        SystemAutoStart notSetUp(dir.path());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, notSetUp.enable());
    }
};

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
