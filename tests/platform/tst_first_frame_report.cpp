/*
 * Checks the line that FirstFrameReport prints when a watched widget first paints. Standard output
 * is redirected to a file at descriptor level, and the tests count and parse the lines that arrive
 * there. With the environment variable set there must be exactly one line, after the widget itself
 * is shown; without it there must be none.
 */
#include "platform/first_frame_report.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Standard output goes to a file for the life of the object.
class CapturedOutput {
public:
    // Text still buffered is flushed first so that it goes to the old output and not into the
    // file. The duplicate in m_saved keeps the original output open for restore().
    explicit CapturedOutput(const QString& path) : m_path(path) {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~CapturedOutput() { restore(); }
    void restore() {
        // -1 means already restored, so an explicit call followed by the destructor does the work
        // once.
        if (m_saved < 0) return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QStringList lines() {
        // Printed text may still sit in the stdio buffer, where reading the file would miss it.
        std::fflush(stdout);
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_path;
    int m_saved = -1;
};
}  // namespace

class TestFirstFrameReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Variables set by one test last for the whole process, so each test starts with this one
    // unset.
    void init() { qunsetenv("TESSURO_REPORT_FIRST_FRAME"); }

    // The window is on screen before the watched screen is; the report waits
    // for the screen's own first paint, and comes once.
    void reportsTheWatchedWidgetsFirstPaintOnce() {
        QTemporaryDir dir;
        CapturedOutput out(dir.filePath(QStringLiteral("stdout")));
        qputenv("TESSURO_REPORT_FIRST_FRAME", "1");
        QWidget window;
        window.resize(400, 300);
        auto* screen = new QWidget(&window);
        screen->resize(400, 300);
        // A child hidden explicitly stays hidden when its parent is shown, which separates the
        // window's first paint from the screen's.
        screen->hide();
        FirstFrameReport::watch(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QVERIFY2(out.lines().isEmpty(), qPrintable(out.lines().join(QLatin1Char('|'))));

        screen->show();
        QTRY_COMPARE(out.lines().size(), 1);
        const QStringList words = out.lines().first().split(QLatin1Char(' '));
        // The monotonic time, the process's and the window thread's CPU
        // time, in nanoseconds; the thread's is part of the process's.
        QCOMPARE(words.size(), 4);
        QCOMPARE(words[0], QStringLiteral("first-frame"));
        for (int i : {1, 2, 3}) {
            bool number = false;
            // toLongLong() gives 0 for text that is no number, so the first half already fails on
            // it.
            QVERIFY(words[i].toLongLong(&number) > 0 && number);
        }
        // Allows 10 ms of slack between the two CPU readings.
        QVERIFY(words[3].toLongLong() <= words[2].toLongLong() + 10'000'000);

        screen->update();
        window.update();
        QTest::qWait(50);
        QCOMPARE(out.lines().size(), 1);
    }

    void silentWithoutTheVariable() {
        QTemporaryDir dir;
        CapturedOutput out(dir.filePath(QStringLiteral("stdout")));
        QWidget window;
        window.resize(200, 100);
        FirstFrameReport::watch(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QVERIFY(out.lines().isEmpty());
    }
};

QTEST_MAIN(TestFirstFrameReport)
#include "tst_first_frame_report.moc"
