#include "core/async/idle_steps.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

class TestIdleSteps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Steps run in order, none in the turn that queued them, and a turn
    // whose budget is spent lets other events through before the next.
    void stepsYieldBetweenTurns() {
        QObject owner;
        auto* steps = new IdleSteps(&owner, 0);
        QStringList seen;
        for (int i = 0; i < 3; ++i)
            steps->add([&seen, steps, i] {
                seen << QStringLiteral("step%1").arg(i);
                // An event that comes while a turn runs (input, a frame).
                if (i == 0) QTimer::singleShot(0, steps, [&seen] { seen << QStringLiteral("other"); });
            });
        QCOMPARE(seen.size(), 0);
        QSignalSpy drained(steps, &IdleSteps::drained);
        QVERIFY(drained.wait(2000));
        QCOMPARE(seen, (QStringList{"step0", "other", "step1", "step2"}));
        QVERIFY(!steps->pending());
    }

    // Cheap steps share one turn while the budget lasts.
    void cheapStepsShareATurn() {
        QObject owner;
        auto* steps = new IdleSteps(&owner, 1000);
        int ran = 0;
        int ranBeforeOther = -1;
        for (int i = 0; i < 50; ++i)
            steps->add([&, i] {
                ++ran;
                if (i == 0) QTimer::singleShot(0, steps, [&] { ranBeforeOther = ran; });
            });
        QSignalSpy drained(steps, &IdleSteps::drained);
        QVERIFY(drained.wait(2000));
        QCOMPARE(ran, 50);
        QCOMPARE(drained.size(), 1);
        QTRY_COMPARE(ranBeforeOther, 50);
    }

    void clearDropsAndFinishNowRunsAll() {
        QObject owner;
        auto* steps = new IdleSteps(&owner, 0);
        int ran = 0;
        steps->add([&ran] { ++ran; });
        steps->clear();
        QTest::qWait(20);
        QCOMPARE(ran, 0);

        // A step that queues another: finishNow runs both, at once.
        steps->add([&ran, steps] {
            ++ran;
            steps->add([&ran] { ran += 10; });
        });
        steps->finishNow();
        QCOMPARE(ran, 11);
        QVERIFY(!steps->pending());
    }

    // The owner going (even from inside a step) takes the rest with it.
    void stepsDieWithTheirOwner() {
        auto owner = std::make_unique<QObject>();
        auto* steps = new IdleSteps(owner.get(), 0);
        int ran = 0;
        steps->add([&] {
            ++ran;
            owner.reset();
        });
        steps->add([&ran] { ++ran; });
        QTest::qWait(50);
        QCOMPARE(ran, 1);

        auto second = std::make_unique<QObject>();
        (new IdleSteps(second.get(), 0))->add([&ran] { ++ran; });
        second.reset();
        QTest::qWait(20);
        QCOMPARE(ran, 1);
    }
};

QTEST_GUILESS_MAIN(TestIdleSteps)
#include "tst_idle_steps.moc"
