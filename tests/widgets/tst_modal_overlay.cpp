#include "widgets/await_dialog.h"
#include "widgets/modal_overlay.h"
#include "support/async_test.h"
#include "support/key_counter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// The smallest dialog: a card with two buttons, counting its announcements.
class TwoButtonOverlay final : public ModalOverlay {
    Q_OBJECT
public:
    explicit TwoButtonOverlay(QWidget* parent) : ModalOverlay(parent) {
        auto* card = new QWidget(this);
        card->setFixedSize(200, 120);
        first = new QPushButton(QStringLiteral("um"), card);
        first->setGeometry(10, 10, 80, 30);
        second = new QPushButton(QStringLiteral("dois"), card);
        second->setGeometry(100, 10, 80, 30);
        setCard(card);
        coverWindow();
    }
    ~TwoButtonOverlay() override { closeOnDestruction(); }
    void takeEveryKey() { setTakesEveryKey(); }
    void keepBarrierInert() { setBarrierPress(BarrierPress::DoesNothing); }
    void paintScrim(const QColor& color) { setScrim(color); }

    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    int announcements = 0;
    bool withoutStops = false;
    // Escape answered here instead of closing.
    bool refusesEscape = false;
    int escapesRefused = 0;

Q_SIGNALS:
    void closed(int count);

protected:
    void placeCard(const QRect& area) override { card()->move(area.center() - card()->rect().center()); }
    QList<QWidget*> focusStops() const override {
        if (withoutStops) return {};
        return {first, second};
    }
    void announceClosed() override { Q_EMIT closed(++announcements); }
    void escapePressed() override {
        if (refusesEscape) ++escapesRefused;
        else ModalOverlay::escapePressed();
    }
};

}  // namespace

class TestModalOverlay : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;

private Q_SLOTS:
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        field = new QLineEdit(window.get());
        field->setGeometry(10, 360, 200, 30);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus(Qt::OtherFocusReason);
    }
    void cleanup() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Over the window as it grows and shrinks, the card kept in the middle,
    // and above what the window adds after it opened.
    void followsTheWindowAndStaysOnTop() {
        auto* overlay = new TwoButtonOverlay(field);
        overlay->open();
        window->resize(900, 700);
        QCOMPARE(overlay->geometry(), window->rect());
        QCOMPARE(overlay->card()->geometry().center(), window->rect().center());
        auto* late = new QWidget(window.get());
        late->setGeometry(window->rect());
        late->show();
        QTRY_COMPARE(window->childAt(5, 5), overlay);
        overlay->dismiss();
    }

    // Overlays opened one above another (a picture enlarged over a pop-up):
    // only the top one keeps the focus, Tab and Shift+Tab go round its stops
    // alone, and each close hands the focus back to the stop below that
    // opened it, by Escape or by a press beside the card.
    void stackedOverlays_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void stackedOverlays() {
        QFETCH(int, count);
        QList<QPointer<TwoButtonOverlay>> open;
        QWidget* opener = field;
        for (int i = 0; i < count; ++i) {
            opener->setFocus(Qt::OtherFocusReason);
            auto* overlay = new TwoButtonOverlay(opener);
            overlay->open();
            QVERIFY(overlay->first->hasFocus());
            open << overlay;
            // The one below a newer one takes a late turn to raise itself.
            QCoreApplication::processEvents();
            QCOMPARE(window->childAt(2, 2), overlay);
            opener = overlay->second;
        }
        for (int i = count - 1; i >= 0; --i) {
            TwoButtonOverlay* top = open.at(i);
            QVERIFY(top->first->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(top->second->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(top->first->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(top->second->hasFocus());
            // A press on a stop of the top one keeps it there.
            QTest::mouseClick(top->first, Qt::LeftButton, {}, top->first->rect().center());
            QVERIFY(top->first->hasFocus());
            for (int below = 0; below < i; ++below) QVERIFY(!open.at(below)->isClosed());
            // The top one alone closes, the odd ones by Escape, the others by the barrier.
            if ((count - i) % 2 == 1) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else QTest::mouseClick(window->childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(top->isClosed());
            for (int below = 0; below < i; ++below) QVERIFY(!open.at(below)->isClosed());
            QWidget* back = i > 0 ? static_cast<QWidget*>(open.at(i - 1)->second) : field;
            QTRY_VERIFY(back->hasFocus());
            if (i > 0) {
                // Its focus back, the one below keeps it and goes on from there.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(open.at(i - 1)->first->hasFocus());
            }
        }
    }

    // However often it is closed, and then destroyed, it says so once.
    void announcesItsCloseOnce_data() {
        QTest::addColumn<bool>("dismissFirst");
        QTest::newRow("dismissed, then destroyed") << true;
        QTest::newRow("destroyed while open") << false;
    }
    void announcesItsCloseOnce() {
        QFETCH(bool, dismissFirst);
        QPointer<TwoButtonOverlay> overlay = new TwoButtonOverlay(window.get());
        QSignalSpy closed(overlay.data(), &TwoButtonOverlay::closed);
        overlay->open();
        if (dismissFirst) {
            overlay->dismiss();
            QTest::keyClick(overlay->first, Qt::Key_Escape);
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(overlay->isClosed());
        }
        delete overlay.data();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toInt(), 1);
    }

    // Awaited, it comes back with what it announced, and the focus with it.
    void awaitedUntilClosed() {
        auto* overlay = new TwoButtonOverlay(window.get());
        QPointer<TwoButtonOverlay> guard(overlay);
        overlay->open();
        QVERIFY(overlay->first->hasFocus());
        QCoro::Task<std::optional<int>> wait = awaitDialog(overlay, &TwoButtonOverlay::closed, window.get());
        QTest::keyClick(overlay->first, Qt::Key_Escape);
        QCOMPARE(runTask(std::move(wait)), std::optional<int>(1));
        QTRY_VERIFY(!guard);
        QVERIFY(field->hasFocus());
    }

    // With nothing to stop on, the focus rests on the overlay itself and
    // Tab cannot leave it for the window behind.
    void withoutStopsTheFocusStaysOnIt() {
        auto* overlay = new TwoButtonOverlay(window.get());
        overlay->withoutStops = true;
        overlay->open();
        QVERIFY(overlay->hasFocus());
        QTest::keyClick(overlay, Qt::Key_Tab);
        QVERIFY(overlay->hasFocus());
        overlay->dismiss();
        QTRY_VERIFY(field->hasFocus());
    }

    // A key the card does not use reaches the window behind, unless the
    // overlay takes every key.
    void keysItDoesNotUse_data() {
        QTest::addColumn<bool>("takesEveryKey");
        QTest::newRow("passed on") << false;
        QTest::newRow("taken") << true;
    }
    void keysItDoesNotUse() {
        QFETCH(bool, takesEveryKey);
        auto* overlay = new TwoButtonOverlay(window.get());
        if (takesEveryKey) overlay->takeEveryKey();
        overlay->open();
        KeyCounter behind;
        window->installEventFilter(&behind);
        QTest::keyClick(overlay->first, Qt::Key_A);
        QCOMPARE(behind.presses, takesEveryKey ? 0 : 1);
        QVERIFY(!overlay->isClosed());
        overlay->dismiss();
    }

    // Today's dialogs close on a press beside the card and on Escape; a
    // dialog may keep its barrier inert, refuse Escape and paint its own scrim.
    void barrierEscapeAndScrim_data() {
        QTest::addColumn<bool>("inert");
        QTest::addColumn<bool>("refuses");
        QTest::newRow("as before") << false << false;
        QTest::newRow("inert barrier") << true << false;
        QTest::newRow("Escape refused") << false << true;
    }
    void barrierEscapeAndScrim() {
        QFETCH(bool, inert);
        QFETCH(bool, refuses);
        auto* overlay = new TwoButtonOverlay(window.get());
        if (inert) overlay->keepBarrierInert();
        overlay->refusesEscape = refuses;
        overlay->paintScrim(QColor(0, 0, 0, 0xDD));
        overlay->open();
        // Black at 87 % over the window: far darker than the usual dim.
        QVERIFY(qGray(overlay->grab().toImage().pixel(2, 2)) < 48);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(overlay->isClosed(), !inert);
        if (overlay->isClosed()) return;
        QTest::keyClick(overlay->first, Qt::Key_Escape);
        QTest::keyClick(overlay->first, Qt::Key_Escape);
        QCOMPARE(overlay->isClosed(), !refuses);
        QCOMPARE(overlay->escapesRefused, refuses ? 2 : 0);
        QCOMPARE(overlay->announcements, refuses ? 0 : 1);
        overlay->dismiss();
    }
};

QTEST_MAIN(TestModalOverlay)
#include "tst_modal_overlay.moc"
