// The failure helper: what it catches, and that a wrong outcome fails the
// test where it was called instead of passing quietly.
#include "support/failure_of.h"

#include "core/http/http_client.h"
#include "core/update/update_status.h"

#include <QCoroTimer>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {
// Taking the message by value keeps a copy in the coroutine's frame; a reference would dangle when
// a lambda returns the task and its temporary string dies before the sleep ends.
QCoro::Task<int> failsLater(QString message) {
    co_await QCoro::sleepFor(5ms);
    throw UpdateError(UpdateError::Kind::Disk, message);
}
QCoro::Task<int> answersLater() {
    co_await QCoro::sleepFor(5ms);
    co_return 1;
}
}  // namespace

class TestFailureOf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catchesTheTasksFailureWhole() {
        const auto failure = failureOf<AppError>(failsLater(QStringLiteral("cheio")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("cheio"));
        // Asked for as an AppError, the failure still has to keep its thrown type and that type's
        // own data.
        QVERIFY(failure.as<UpdateError>());
        QCOMPARE(failure.as<UpdateError>()->kind(), UpdateError::Kind::Disk);
        QVERIFY(!failure.as<ApiError>());
    }

    void runsCallablesAndTheTasksTheyReturn() {
        QCOMPARE(messageOf([] { throw AppError(QStringLiteral("já")); }), QStringLiteral("já"));
        // This lambda itself returns normally; the failure comes later, from the task it hands
        // back.
        QCOMPARE(messageOf([] { return failsLater(QStringLiteral("depois")); }), QStringLiteral("depois"));
    }

    void nothingThrownFailsTheTest() {
        // The next check made uses up this expectation, so it has to be one that fails inside
        // failureOf; left pending, it would turn the passing QVERIFY below into an unexpected
        // pass.
        QEXPECT_FAIL("", "the task answers", Continue);
        const auto failure = failureOf<AppError>(answersLater());
        QVERIFY(!failure);
    }

    void anotherKindFailsTheTest() {
        QEXPECT_FAIL("", "a std::runtime_error is not an AppError", Continue);
        QCOMPARE(messageOf([] { throw std::runtime_error("outro"); }), QStringLiteral("<no failure>"));
    }
};

QTEST_GUILESS_MAIN(TestFailureOf)
#include "tst_failure_of.moc"
