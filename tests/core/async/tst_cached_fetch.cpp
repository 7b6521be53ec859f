#include "core/async/cached_fetch.h"
#include "platform/app_error.h"
#include "support/async_test.h"
#include "support/failure_of.h"

#include <QCoroTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const CachedFetch<int>::Texts kTexts{QStringLiteral("Falha ao carregar."), QStringLiteral("Sessão encerrada."),
                                     QStringLiteral("test value")};

// A fetch that answers `value` after `delay`.
CachedFetch<int>::Fetch slowly(int value, std::chrono::milliseconds delay) {
    return [value, delay]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(delay);
        co_return value;
    };
}

}  // namespace

class TestCachedFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Readers at the same time share one fetch and its answer.
    void readersShareTheFetch() {
        int fetches = 0;
        CachedFetch<int> value(
            [&fetches]() -> QCoro::Task<int> {
                ++fetches;
                co_await QCoro::sleepFor(20ms);
                co_return 7;
            },
            kTexts);
        auto first = value.value();
        auto second = value.value();
        QCOMPARE(runTask(std::move(first)), 7);
        QCOMPARE(runTask(std::move(second)), 7);
        QCOMPARE(fetches, 1);
    }

    // The one who held the value going away while a reader waits: the reader
    // fails with the session's end instead of waiting for good.
    void readerWaitingWhenTheValueGoesFails() {
        auto value = std::make_unique<CachedFetch<int>>(slowly(7, 300ms), kTexts);
        auto reading = value->value();
        QVERIFY(!reading.isReady());
        value.reset();
        QTRY_VERIFY_WITH_TIMEOUT(reading.isReady(), 2000);
        QCOMPARE(messageOf(std::move(reading)), QStringLiteral("Sessão encerrada."));
        // The fetch itself ends too, its answer dropped.
        QTRY_VERIFY(runningDetachedTasks().isEmpty());
    }

    // A reset fails the readers still waiting; a later read fetches again.
    void resetFailsWaitingReaders() {
        CachedFetch<int> value(slowly(7, 50ms), kTexts);
        auto reading = value.value();
        value.reset();
        QCOMPARE(messageOf(std::move(reading)), QStringLiteral("Sessão encerrada."));
        QCOMPARE(runTask(value.value()), 7);
    }
};

QTEST_GUILESS_MAIN(TestCachedFetch)
#include "tst_cached_fetch.moc"
