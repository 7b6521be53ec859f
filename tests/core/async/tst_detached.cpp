#include "core/async/detached.h"
#include "platform/app_error.h"

#include <QCoroTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

enum class Failing { AfterSuspending, BeforeSuspending, NotAnException };

struct Trace {
    int steps = 0;
    bool finished = false;
};

QCoro::Task<int> failing(Failing how, std::shared_ptr<Trace> trace) {
    ++trace->steps;
    if (how == Failing::BeforeSuspending) throw std::runtime_error("store locked");
    co_await QCoro::sleepFor(5ms);
    ++trace->steps;
    if (how == Failing::NotAnException) throw 42;
    throw AppError(QStringLiteral("Falha do índice."));
}

// Suspends several times and keeps `frameAlive` in its frame until the end.
QCoro::Task<int> working(std::shared_ptr<Trace> trace, std::shared_ptr<int> frameAlive) {
    for (int i = 0; i < 3; ++i) {
        co_await QCoro::sleepFor(5ms);
        ++trace->steps;
    }
    trace->finished = true;
    co_return *frameAlive;
}

}  // namespace

Q_DECLARE_METATYPE(Failing)

class TestDetached : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureIsLoggedAndSwallowed_data() {
        QTest::addColumn<Failing>("how");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("logged");
        QTest::newRow("app error after a suspension")
            << Failing::AfterSuspending << 2 << QStringLiteral("update check failed: Falha do índice.");
        QTest::newRow("thrown before the first suspension")
            << Failing::BeforeSuspending << 1 << QStringLiteral("update check failed: store locked");
        QTest::newRow("not a std::exception") << Failing::NotAnException << 2 << QStringLiteral("update check failed");
    }
    void failureIsLoggedAndSwallowed() {
        QFETCH(Failing, how);
        QFETCH(int, steps);
        QFETCH(QString, logged);
        QTest::ignoreMessage(QtInfoMsg, logged.toUtf8().constData());
        auto trace = std::make_shared<Trace>();

        detached(failing(how, trace), QStringLiteral("update check"));

        QTRY_COMPARE(trace->steps, steps);
        // Give a late rethrow or a second log line the chance to show.
        QTest::qWait(20);
    }

    void runsToCompletionAndLetsItsFrameGo() {
        auto trace = std::make_shared<Trace>();
        auto frameAlive = std::make_shared<int>(7);
        const std::weak_ptr<int> watch = frameAlive;

        detached(working(trace, std::move(frameAlive)), QStringLiteral("report"));
        QCOMPARE(trace->steps, 0);  // started, suspended, and the caller goes on

        QTRY_VERIFY(trace->finished);
        QCOMPARE(trace->steps, 3);
        // Nobody holds the finished task: its frame, and what it owned, is gone.
        QTRY_VERIFY(watch.expired());
    }

    // What a fixture waits on before it frees what its tasks read: each task
    // counts, under its name, from its start until its frame ends, however
    // it ends.
    void runningTasksCountUntilTheyEnd() {
        QVERIFY(runningDetachedTasks().isEmpty());
        auto trace = std::make_shared<Trace>();
        QTest::ignoreMessage(QtInfoMsg, "upload failed: Falha do índice.");
        QTest::ignoreMessage(QtInfoMsg, "upload failed: store locked");

        detached(working(trace, std::make_shared<int>(1)), QStringLiteral("report"));
        detached(working(std::make_shared<Trace>(), std::make_shared<int>(2)), QStringLiteral("report"));
        detached(failing(Failing::AfterSuspending, std::make_shared<Trace>()), QStringLiteral("upload"));
        detached(failing(Failing::BeforeSuspending, std::make_shared<Trace>()), QStringLiteral("upload"));
        const QHash<QString, int> running{{QStringLiteral("report"), 2}, {QStringLiteral("upload"), 1}};
        QCOMPARE(runningDetachedTasks(), running);

        QTRY_VERIFY(runningDetachedTasks().isEmpty());
        QVERIFY(trace->finished);
    }
};

QTEST_GUILESS_MAIN(TestDetached)
#include "tst_detached.moc"
