// The desktop's opener as the program runs it: xdg-open found on PATH, the
// file as its one argument, and its refusal reported back.
#include "platform/open_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An xdg-open that writes each argument on a line of `record` and ends with `code`.
void writeOpener(const QString& folder, const QString& record, int code) {
    QFile script(folder + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // %1 becomes the record file and %2 the exit code. With one argument per line, a path split at
    // its blanks would show as several lines.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                     .arg(record)
                     .arg(code)
                     .toUtf8());
    script.close();
    // The lookup on PATH accepts only executable files, so the script needs the owner's execute
    // bit.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Counts the QProcess objects below the application object. This works as long as the opener's
// process is parented there and removed once it has finished.
int openersRunning() { return int(QCoreApplication::instance()->findChildren<QProcess*>().size()); }

}  // namespace

class TestOpenFile : public QObject {
    Q_OBJECT

    QByteArray m_path;

private Q_SLOTS:
    // The tests replace PATH for the whole process; it is saved before each one and put back in
    // cleanup(), which runs even after a failed check.
    void init() { m_path = qgetenv("PATH"); }
    void cleanup() { qputenv("PATH", m_path); }

    void theOpenerGetsThePathAndItsAnswer_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("failure");
        QTest::newRow("a program took it") << 0 << false;
        QTest::newRow("no program for the type") << 3 << true;
        QTest::newRow("the program failed") << 4 << true;
    }
    void theOpenerGetsThePathAndItsAnswer() {
        QFETCH(int, code);
        QFETCH(bool, failure);
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args.txt"));
        writeOpener(bin.path(), record, code);
        // PATH holds nothing but the test's folder, so a real xdg-open on the machine cannot be
        // picked up. The script names /bin/sh by its full path and so still starts.
        qputenv("PATH", bin.path().toUtf8());
        // Blanks, a dash and accents stay one argument, untouched by any shell.
        const QString document = bin.filePath(QStringLiteral("Resposta — calibração $(x).docx"));
        int failures = 0;
        QVERIFY(openWithAssociatedProgram(document, [&] { ++failures; }));
        // The call returns before the opener has ended. Once no process is left, the record is
        // written and the failure callback has had its chance to run.
        QTRY_COMPARE(openersRunning(), 0);
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), document + u'\n');
        QCOMPARE(failures, failure ? 1 : 0);
    }

    void withoutAnOpenerNothingStarts() {
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        int failures = 0;
        QVERIFY(!openWithAssociatedProgram(QStringLiteral("/tmp/documento.docx"), [&] { ++failures; }));
        QCOMPARE(failures, 0);  // the caller reads the false
        QCOMPARE(openersRunning(), 0);
    }

    void aReplacedOpenerIsAsked() {
        QStringList asked;
        setAssociatedProgramOpener([&](const QString& path) {
            asked << path;
            return false;
        });
        QVERIFY(!openWithAssociatedProgram(QStringLiteral("/tmp/documento.docx")));
        // An empty path is refused before the opener is asked, which is why the list below holds a
        // single path after two calls.
        QVERIFY(!openWithAssociatedProgram(QString()));
        // The replacement holds a reference to the local list, so it has to be cleared before the
        // test returns.
        setAssociatedProgramOpener({});
        QCOMPARE(asked, QStringList{QStringLiteral("/tmp/documento.docx")});
    }
};

QTEST_GUILESS_MAIN(TestOpenFile)
#include "tst_open_file.moc"
