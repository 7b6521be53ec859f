/*
 * Checks that readOnWorker runs the reader it is given on another thread, hands the result back to
 * the awaiting coroutine on the thread that started it, and lets an exception of the reader
 * surface at the co_await. Each test wraps the await in a small coroutine lambda and drives it to
 * its end with runTask, so the checks that follow see final values.
 */
#include "core/http/read_on_worker.h"
#include "platform/app_error.h"
#include "support/async_test.h"

#include <QTest>
#include <QThread>

#include <atomic>

class TestReadOnWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The answer is read, and freed, off the caller's thread; the records
    // come back to it, and a reader's failure is the caller's.
    void readsAndFreesOffTheThread() {
        ApiResponse response;
        response.data = Json::parse(R"({"items":[1,2,3]})");
        QThread* readOn = nullptr;
        QThread* resumedOn = nullptr;
        auto task = [&]() -> QCoro::Task<int> {
            const int sum = co_await readOnWorker(std::move(response), [&readOn](ApiResponse& answer) {
                readOn = QThread::currentThread();
                int total = 0;
                // Adds 1 + 2 + 3, the 6 compared below.
                for (const Json& item : answer.data["items"]) total += item.get<int>();
                return total;
            });
            resumedOn = QThread::currentThread();
            co_return sum;
        };
        QCOMPARE(runTask(task()), 6);
        // A reader that never ran would leave readOn null, which also differs from the current
        // thread, so null is ruled out first.
        QVERIFY(readOn && readOn != QThread::currentThread());
        QCOMPARE(resumedOn, QThread::currentThread());
    }

    void aReadersFailureReachesTheCaller() {
        auto task = []() -> QCoro::Task<QString> {
            try {
                co_await readOnWorker(ApiResponse{}, [](ApiResponse&) -> int {
                    throw AppError(QStringLiteral("Resposta inválida do servidor."));
                });
            } catch (const AppError& error) {
                co_return error.message();
            }
            // Reached only if nothing was thrown; the empty text then fails the comparison.
            co_return QString();
        };
        QCOMPARE(runTask(task()), QStringLiteral("Resposta inválida do servidor."));
    }
};

QTEST_GUILESS_MAIN(TestReadOnWorker)
#include "tst_read_on_worker.moc"
