/*
 * Drives a small PressableWidget subclass with the pointer, the keys and the accessibility
 * interface, then checks its clicks, state, colours, focus ring and cursor. Each test builds its
 * own Stage, a shown window with another focusable widget ahead of the probe, and waits for that
 * window before sending input. Colours are read both from the widget's own answer and from grabbed
 * pixels, since press feedback shows only in the pixels.
 */
#include "design_system/atoms/pressable_widget.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/pressable_styles.h"
#include "support/animation_scale.h"
#include "widgets/paint_test_helpers.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace painttest;

namespace {
// The three states and the ring differ strongly in at least one channel, so a pixel tells which of
// them was painted.
const QColor idle(200, 40, 40);
const QColor hovered(40, 200, 40);
const QColor held(40, 40, 200);
const QColor ring(Qt::magenta);

// A square that shows its state as its background, with the shared press
// feedback in black over it.
class Probe final : public PressableWidget {
public:
    explicit Probe(bool hitAreaOnly = false) {
        setAccessibleName("Sondar");
        enableRipple();
        // The press test waits 200 ms, which must stay longer than this blend.
        setBackgroundTransition(120, Motion::easeOut());
        setHoverOnlyOverHitArea(hitAreaOnly);
    }
    // Pressed comes first because a pressed widget under the pointer is usually hovered as well.
    QColor targetBackground() const override { return isPressed() ? held : isHovered() ? hovered : idle; }
    QSize sizeHint() const override { return {120, 48}; }
    // Counts the calls to interactionChanged(), so a test can tell one notification from several.
    int changes = 0;

protected:
    // Only the left half presses.
    bool hitButton(const QPoint& pos) const override {
        // At a width of 180 this accepts x from 0 to 89. Tests press at (10, 10) to hit and use
        // width() - 10 to miss.
        return QRect(0, 0, width() / 2, height()).contains(pos);
    }
    // Paints the blended colour, not the target, so a transition is visible; the feedback goes on
    // last or the fill would cover it.
    void paintContent(QPainter& p) override {
        p.fillRect(rect(), currentBackground());
        QPainterPath shape;
        shape.addRect(rect());
        paintPressFeedback(p, shape, Qt::black, PressFeedbackStyle{});
    }
    RingShape focusRingShape() const override { return {.shape = rect(), .radius = 4, .color = ring}; }
    void interactionChanged() override { ++changes; }
};

// The layout makes both widgets children of the window, which deletes them when the stage goes.
struct Stage {
    QWidget window;
    QWidget* before = new QWidget;  // takes the focus first
    Probe* probe;
    explicit Stage(bool hitAreaOnly = false) : probe(new Probe(hitAreaOnly)) {
        before->setFocusPolicy(Qt::TabFocus);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(probe);
        window.resize(200, 120);
        window.show();
        // Parks the pointer in the far corner, off the probe, so that no test starts with it
        // hovered.
        if (QTest::qWaitForWindowActive(&window)) QTest::mouseMove(&window, QPoint(199, 119));
    }
    // The sample point lies in the middle of the half that presses. It includes the ripple, unlike
    // currentBackground().
    QColor middle() { return probe->grab().toImage().pixelColor(probe->width() / 4, probe->height() / 2); }
};
}  // namespace

class TestPressableWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pressesClickOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("enabled");
        for (const char* how : {"pointer", "space", "return", "enter"}) {
            QTest::addRow("%s", how) << how << true;
            QTest::addRow("%s, disabled", how) << how << false;
        }
    }
    void pressesClickOnce() {
        QFETCH(QString, how);
        QFETCH(bool, enabled);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        Probe* probe = stage.probe;
        QSignalSpy clicks(probe, &QAbstractButton::clicked);
        if (how != "pointer") QVERIFY(uichecks::tabTo(&stage.window, probe));
        // Comes after the tabbing, because a disabled widget cannot take the focus by Tab.
        probe->setEnabled(enabled);
        if (how == "pointer") QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(10, 10));
        if (how == "space") QTest::keyClick(probe, Qt::Key_Space);
        if (how == "return") QTest::keyClick(probe, Qt::Key_Return);
        if (how == "enter") QTest::keyClick(probe, Qt::Key_Enter, Qt::KeypadModifier);
        // Once the button is up, another 20 ms of events leaves time for a late or second click to
        // be counted.
        QTRY_VERIFY(!probe->isDown());
        QTest::qWait(20);
        QCOMPARE(clicks.count(), enabled ? 1 : 0);
    }

    // The ring shows once Tab brings the focus, and only then.
    void focusRingAfterTab() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        Probe* probe = stage.probe;
        // In window coordinates, because the images searched for the ring are of the whole window.
        const QRect place(probe->mapTo(&stage.window, QPoint()), probe->size());
        probe->setFocus(Qt::MouseFocusReason);
        QVERIFY(uichecks::ringAbsent(stage.window.grab().toImage(), place, ring, true));
        // Moves the focus off the probe, so that Tab has to bring it back.
        stage.before->setFocus(Qt::MouseFocusReason);
        QVERIFY(uichecks::tabTo(&stage.window, probe));
        const QImage shot = shoot(&stage.window, "pressable-focus");
        QVERIFY(uichecks::ringShows(shot, place, ring, true));
    }

    // Hover and press blend the background and end on their own colours; the
    // ripple is gone once the press is over.
    void backgroundAndRippleEndInTheirFinalState() {
        // Stands before the stage, so the scale is already set when the probe is built and lasts
        // until the stage is gone.
        const AnimationScaleOverride realTime(1);  // looks at the blend part-way
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        Probe* probe = stage.probe;
        COMPARE_COLOR(stage.middle(), idle);
        enter(probe);
        QVERIFY(probe->isHovered());
        QVERIFY(probe->currentBackground() != hovered);  // blends, does not jump
        QTRY_COMPARE(probe->currentBackground(), hovered);
        COMPARE_COLOR(stage.middle(), hovered);

        QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(probe->isPressed());
        // Long enough for the 120 ms blend to finish while the button is still held.
        QTest::qWait(200);
        QCOMPARE(probe->currentBackground(), held);
        // The ripple darkens the held colour.
        QVERIFY(!near(stage.middle(), held, 2));
        QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(probe->currentBackground(), hovered);
        // Waits separately from the background, as the ripple may end at another time; a tolerance
        // of 0 accepts no trace of it.
        QTRY_VERIFY(near(stage.middle(), hovered, 0));

        leave(probe);
        QTRY_COMPARE(probe->currentBackground(), idle);
    }

    void disabledShowsNoHoverOrPress() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        Probe* probe = stage.probe;
        enter(probe);
        QVERIFY(probe->isHovered());
        // Disabled while hovered: the state has to be dropped without the pointer leaving.
        probe->setEnabled(false);
        QVERIFY(!probe->isHovered());
        QCOMPARE(probe->currentBackground(), idle);  // at once
        // A fresh enter must not bring the hover back either.
        enter(probe);
        QVERIFY(!probe->isHovered());
        QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!probe->isPressed());
        QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(10, 10));
    }

    // Hover can be limited to where a press lands, with the hand cursor only there.
    void hoverOverTheHitAreaOnly() {
        Stage stage(true);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        Probe* probe = stage.probe;
        // Inside the widget but outside the half that presses.
        QTest::mouseMove(probe, QPoint(probe->width() - 10, 10));
        QTRY_COMPARE(probe->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!probe->isHovered());
        // Taken after the pointer has settled outside the hit area, so the difference below counts
        // the crossing alone.
        const int before = probe->changes;
        QTest::mouseMove(probe, QPoint(10, 10));
        QTRY_VERIFY(probe->isHovered());
        QCOMPARE(probe->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(probe->changes, before + 1);
        // The pointer stays inside the widget, so no leave event helps here; the move itself has
        // to end the hover.
        QTest::mouseMove(probe, QPoint(probe->width() - 10, 10));
        QTRY_VERIFY(!probe->isHovered());
        QCOMPARE(probe->cursor().shape(), Qt::ArrowCursor);
    }

    void accessibleAsAButton() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QSignalSpy clicks(stage.probe, &QAbstractButton::clicked);
        // Qt keeps ownership of the interface, so it is not deleted here.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(stage.probe);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QString("Sondar"));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Waits for the count, so the action may click at once or from the event loop.
        QTRY_COMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(TestPressableWidget)
#include "tst_pressable_widget.moc"
