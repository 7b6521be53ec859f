// The ball's controller over a window and displays that answer late: taps,
// drags and their snaps, the moves' pace, expand and collapse kept apart,
// show requests, rescues after a display goes.
#include "features/bolinha/state/bolinha_controller.h"
#include "features/bolinha/state/bolinha_geometria.h"
#include "support/async_test.h"
#include "support/ball_fakes.h"

#include <QtTest>

using namespace std::chrono_literals;
using bolinha::kBallSize;

namespace {
const QRect kScreen(0, 0, 1920, 1040);
const QRect kCorner(1852, 972, 56, 56);  // the ball 12 from the right and bottom
const QRect kPanelAtCorner(1528, 468, 380, 560);

struct Ball {
    FakeBallWindow window;
    FakeDisplays displays;
    BolinhaController controller{window, displays};

    Ball() {
        displays.areas = {kScreen};
        window.rect = kCorner;
        controller.setUltimaBolinha(kCorner);
        controller.markReady();
    }
    ~Ball() { settle(); }
    // Every gesture end and move done.
    void settle() {
        QTRY_COMPARE_WITH_TIMEOUT(controller.pendingGestures(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.moveEmVoo(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.ocupado(), 5000);
    }
    void drag(QPoint cursor, QPointF from = {20, 20}, QPointF to = {30, 30}) {
        displays.cursor = cursor;
        controller.onPanStart(from);
        controller.onPanUpdate(to);
    }
};
}  // namespace

class TestBolinhaController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tapOpensThePanelAndEscapeClosesIt() {
        Ball b;
        b.controller.onPanStart({20, 20});
        b.controller.onPanUpdate({22, 23});  // under the threshold
        b.controller.onPanEnd();
        b.settle();
        QCOMPARE(b.controller.state(), BolinhaEstado::painel);
        QCOMPARE(b.window.rect, kPanelAtCorner);
        QVERIFY(b.window.focuses > 0);

        runTask(b.controller.colapsar());
        QCOMPARE(b.controller.state(), BolinhaEstado::bolinha);
        QCOMPARE(b.window.rect, kCorner);
    }

    void dragSnapsAndNeverOpens() {
        Ball b;
        b.window.rect = QRect(100, 100, 56, 56);
        b.drag({600, 300});
        b.settle();
        QCOMPARE(b.window.rect.topLeft(), QPoint(580, 280));
        b.controller.onPanEnd();
        b.settle();
        QCOMPARE(b.controller.state(), BolinhaEstado::bolinha);
        QCOMPARE(b.window.rect, QRect(12, 280, 56, 56));
        QCOMPARE(*b.controller.ultimaBolinha(), QRect(12, 280, 56, 56));
    }

    // A lost grab is a cancel: a press never opens the panel, a drag snaps.
    void cancelNeverOpens() {
        Ball b;
        b.controller.onPanStart({20, 20});
        b.controller.onPanCancel();
        b.settle();
        QCOMPARE(b.controller.state(), BolinhaEstado::bolinha);
        QVERIFY(b.window.boundsSet.isEmpty());

        b.drag({700, 500});
        b.settle();
        b.controller.onPanCancel();
        b.settle();
        QCOMPARE(b.controller.state(), BolinhaEstado::bolinha);
        QCOMPARE(b.window.rect, QRect(12, 480, 56, 56));
    }

    void movesAreSpacedAndOneAtATime_data() {
        QTest::addColumn<int>("latencyMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("slow window") << 25;
    }
    void movesAreSpacedAndOneAtATime() {
        QFETCH(int, latencyMs);
        Ball b;
        b.window.latency = std::chrono::milliseconds(latencyMs);
        b.controller.onPanStart({20, 20});
        QElapsedTimer t;
        t.start();
        int i = 0;
        while (t.elapsed() < 150) {
            b.displays.cursor = QPoint(300 + i, 300);
            b.controller.onPanUpdate({30.0 + (i % 2), 30});
            ++i;
            QTest::qWait(2);
        }
        b.settle();
        QVERIFY2(b.window.moves.size() >= 2, qPrintable(QString::number(b.window.moves.size())));
        QVERIFY(b.window.moves.size() < i / 2);
        QCOMPARE(b.window.mostInFlight, 1);
        for (qsizetype k = 1; k < b.window.moveStartsNs.size(); ++k) {
            const qint64 gap = b.window.moveStartsNs[k] - b.window.moveStartsNs[k - 1];
            QVERIFY2(gap >= 15'500'000, qPrintable(QString::number(gap)));
        }
        // The displays were read once for the whole gesture.
        QCOMPARE(b.displays.areaReads, 1);
        b.controller.onPanEnd();
    }

    // The end of a drag waits for the move on its way, then snaps from
    // where it left the window; it waits no longer than its limit.
    void endOfDragWaitsForTheMoveInFlight() {
        Ball b;
        b.window.rect = QRect(100, 100, 56, 56);
        b.window.moveLatency = 60ms;
        b.drag({1500, 400});
        QVERIFY(b.controller.moveEmVoo());
        b.controller.onPanEnd();
        b.settle();
        QCOMPARE(b.window.moves.size(), 2);
        QCOMPARE(b.window.moves[0].to, QPoint(1480, 380));
        QCOMPARE(b.window.rect, QRect(1852, 380, 56, 56));
    }
    void endOfDragWaitsNoLongerThanItsLimit() {
        Ball b;
        b.window.rect = QRect(100, 100, 56, 56);
        b.window.moveLatency = 2000ms;
        b.drag({1500, 400});
        bool stillMoving = false;
        connect(&b.controller, &BolinhaController::gestureFinished, this,
                [&] { stillMoving = b.controller.moveEmVoo(); });
        b.window.moveLatency = 0ms;  // the snap's own move
        b.controller.onPanEnd();
        QTRY_COMPARE_WITH_TIMEOUT(b.controller.pendingGestures(), 0, 1500);
        QVERIFY(stillMoving);
        b.settle();
    }

    // Escape pressed twice quickly: the second collapse finds the first running.
    void escapeTwiceCollapsesOnce() {
        Ball b;
        runTask(b.controller.expandir());
        b.window.boundsSet.clear();
        b.window.latency = 20ms;
        auto first = b.controller.colapsar();
        auto second = b.controller.colapsar();
        runTask(std::move(second));
        runTask(std::move(first));
        QCOMPARE(b.window.boundsSet, QList<QRect>{kCorner});
        QCOMPARE(b.controller.state(), BolinhaEstado::bolinha);
    }

    // A show request while the panel opens skips the rescue and lets the
    // expand place the window.
    void showRequestDuringAnExpand() {
        Ball b;
        b.window.latency = 15ms;
        b.window.onSomeMonitor = false;  // a rescue would move it to the corner ball
        auto expand = b.controller.expandir();
        auto show = b.controller.trazerParaFrente();
        runTask(std::move(show));
        runTask(std::move(expand));
        QCOMPARE(b.controller.state(), BolinhaEstado::painel);
        QCOMPARE(b.window.boundsSet, QList<QRect>{kPanelAtCorner});
        QVERIFY(b.window.visible);
    }

    void showRequestsAreCoalescedAndWaitForTheWindow() {
        Ball b;
        BolinhaController late(b.window, b.displays);
        b.window.latency = 10ms;
        auto first = late.trazerParaFrente();
        auto second = late.trazerParaFrente();
        QTest::qWait(50);
        QCOMPARE(b.window.shows, 0);  // not prepared yet
        late.markReady();
        runTask(std::move(second));
        runTask(std::move(first));
        QCOMPARE(b.window.shows, 1);
        QVERIFY(b.window.visible);
    }

    void minimisedWindowIsRestoredOnShow() {
        Ball b;
        b.window.minimized = true;
        runTask(b.controller.trazerParaFrente());
        QCOMPARE(b.window.restores, 1);
        QVERIFY(b.window.visible);
        QVERIFY(b.window.raises > 0 && b.window.focuses > 0);
    }

    // The display the window was on is unplugged: the next show request
    // brings it to the primary display's corner, as it was.
    void unpluggedDisplayIsRescued_data() {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("ball") << false << kCorner;
        QTest::newRow("panel") << true << kPanelAtCorner;
    }
    void unpluggedDisplayIsRescued() {
        QFETCH(bool, panel);
        QFETCH(QRect, expected);
        Ball b;
        b.displays.areas = {kScreen, QRect(1920, 0, 1280, 1024)};
        const QRect onSecond(2500, 300, 56, 56);
        b.window.rect = onSecond;
        b.controller.setUltimaBolinha(onSecond);
        if (panel) runTask(b.controller.expandir());
        b.displays.areas = {kScreen};
        b.window.onSomeMonitor = false;
        runTask(b.controller.trazerParaFrente());
        QCOMPARE(b.window.rect, expected);
        QCOMPARE(*b.controller.ultimaBolinha(), kCorner);
        QCOMPARE(b.controller.state(), panel ? BolinhaEstado::painel : BolinhaEstado::bolinha);
    }

    // Moved by its header and closed: the ball lands at the panel's former
    // corner, snapped to the nearer side.
    void headerDragThenCloseBallAtThePanelsCorner() {
        Ball b;
        b.window.rect = QRect(12, 12, 56, 56);
        b.controller.setUltimaBolinha(b.window.rect);
        runTask(b.controller.expandir());
        QCOMPARE(b.window.rect, QRect(12, 12, 380, 560));
        b.displays.cursor = {600, 300};
        b.controller.onPainelPanStart({100, 20});
        b.controller.onPanUpdate({110, 20});
        b.settle();
        QCOMPARE(b.window.rect, QRect(500, 280, 380, 560));
        b.controller.onPainelPanEnd();
        b.settle();
        QCOMPARE(*b.controller.ultimaBolinha(), QRect(500, 280, 56, 56));
        runTask(b.controller.colapsar());
        QCOMPARE(b.window.rect, QRect(12, 280, 56, 56));
    }

    void openingRectangle_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("default") << false << false << QPointF() << kCorner;
        QTest::newRow("given") << false << true << QPointF(700.4, 300.6) << QRect(700, 301, 56, 56);
        QTest::newRow("far off") << false << true << QPointF(100000, 100000) << kCorner;
        QTest::newRow("absurdly far off") << false << true << QPointF(-1e300, 1e300) << QRect(12, 972, 56, 56);
        QTest::newRow("no display information") << true << false << QPointF() << QRect(1212, 652, 56, 56);
        QTest::newRow("no display information, far off")
            << true << true << QPointF(100000, 100000) << QRect(1212, 652, 56, 56);
    }
    void openingRectangle() {
        QFETCH(bool, unreadable);
        QFETCH(bool, given);
        QFETCH(QPointF, at);
        QFETCH(QRect, expected);
        Ball b;
        b.displays.areas = {kScreen, QRect(1920, 0, 1280, 1024)};
        b.displays.unreadable = unreadable;
        QCOMPARE(runTask(b.controller.posicaoDeAbertura(given ? std::optional(at) : std::nullopt)), expected);
    }

    // The check before drawing runs at every expand and show.
    void checkRunsBeforeEveryShow() {
        Ball b;
        int checks = 0;
        BolinhaEstado seen = BolinhaEstado::painel;
        b.controller.setBeforeShow([&]() -> QCoro::Task<void> {
            ++checks;
            seen = b.controller.state();
            co_return;
        });
        runTask(b.controller.expandir());
        QCOMPARE(seen, BolinhaEstado::bolinha);  // before the panel was drawn
        runTask(b.controller.trazerParaFrente());
        QCOMPARE(checks, 2);
    }

    // The controller goes while the window or the displays answer: its road
    // resumes, and asks nothing more of either (they outlive it here).
    void goingMidWaitAsksNothingMore_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("show, rescue check") << u"show"_qs;
        QTest::newRow("expand, panel placing") << u"expand"_qs;
        QTest::newRow("collapse, unknown corner") << u"collapse"_qs;
    }
    void goingMidWaitAsksNothingMore() {
        QFETCH(QString, road);
        FakeBallWindow window;
        FakeDisplays displays;
        displays.areas = {kScreen};
        window.rect = kCorner;
        window.latency = 40ms;
        displays.latency = 40ms;
        auto controller = std::make_unique<BolinhaController>(window, displays);
        if (road != u"collapse") controller->setUltimaBolinha(kCorner);
        controller->markReady();
        QCoro::Task<void> task = road == u"show"     ? controller->trazerParaFrente()
                                 : road == u"expand" ? controller->expandir()
                                                     : controller->colapsar();
        // Each road is at its first wait: the window's bounds, or the displays for the panel.
        const int areaReads = displays.areaReads;
        controller.reset();
        runTask(std::move(task));
        QTest::qWait(200);  // whatever it would still ask has landed
        QCOMPARE(displays.areaReads, areaReads + (road == u"expand" ? 1 : 0));
        QVERIFY(window.boundsSet.isEmpty());
        QVERIFY(window.moves.isEmpty());
        QCOMPARE(window.raises, 0);
        QCOMPARE(window.shows, 0);
        QCOMPARE(window.focuses, 0);
    }
};

QTEST_GUILESS_MAIN(TestBolinhaController)
#include "tst_bolinha_controller.moc"
