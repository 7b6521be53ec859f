/*
 * Shows notices in a SnackBar laid over a button in a real window, then checks what the bar
 * reports through its getters against the pixels, geometry and visibility it ends up with. Each
 * test builds a fresh Host after the theme is set, so no notice outlives its test. Several tests
 * call show twice on one bar: the second call passes no options, and the sign, action or docking
 * of the first must be gone.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/tokens/status_colors.h"
#include "widgets/paint_test_helpers.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QtTest>

// Test tables keep their cells as QVariant, so both types must be known to Qt's meta-type system
// before addColumn and QFETCH name them.
Q_DECLARE_METATYPE(SnackLook)
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

namespace {
// The window is the parent of both widgets and deletes them with itself, so the raw pointers hold
// just as long as the Host does.
struct Host {
    QWidget window;
    QPushButton* under;
    SnackBar* snack;
    Host() {
        window.resize(900, 400);
        under = new QPushButton(QStringLiteral("por baixo"), &window);
        // Covers rows 300 to 399, the strip where the bar comes up, so there is something beneath
        // it to receive clicks. It is made before the bar, which therefore stacks above it.
        under->setGeometry(0, 300, 900, 100);
        snack = new SnackBar(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Takes a point in the bar's own coordinates. The whole window is grabbed, and the image
    // counts device pixels: at a ratio of 2, window point (450, 330) is read at (900, 660).
    QColor groundAt(const QPoint& inSnack) {
        const QImage shot = window.grab().toImage();
        return shot.pixelColor(snack->mapTo(&window, inSnack) * shot.devicePixelRatio());
    }
};
}  // namespace

class TestSnackBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test and each data row, so a row that ended in the dark theme
    // does not colour the next one.
    void init() { useTheme(Brightness::Light); }

    // One ground per look, with no column for brightness: the same colour is expected in both
    // themes. Error and ErrorAccent differ in ground, yet both count as errors.
    void groundSaysWhatItReports_data() {
        QTest::addColumn<SnackLook>("look");
        QTest::addColumn<QRgb>("ground");
        QTest::addColumn<bool>("error");
        QTest::newRow("neutral") << SnackLook::Neutral << StatusColors::snackNeutral << false;
        QTest::newRow("success") << SnackLook::Success << StatusColors::snackSuccess << false;
        QTest::newRow("error") << SnackLook::Error << StatusColors::snackError << true;
        QTest::newRow("accent") << SnackLook::ErrorAccent << StatusColors::snackErrorAccent << true;
    }
    void groundSaysWhatItReports() {
        QFETCH(SnackLook, look);
        QFETCH(QRgb, ground);
        QFETCH(bool, error);
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            useTheme(brightness);
            Host host;
            host.snack->show(QStringLiteral("Pronto"), look);
            QCOMPARE(host.snack->look(), look);
            QCOMPARE(host.snack->isError(), error);
            // Half way along and 3 pixels down, the point is clear of the rounded corners and of
            // the line of text, so it reads bare ground.
            QVERIFY(near(host.groundAt(QPoint(host.snack->width() / 2, 3)), QColor::fromRgba(ground), 4));
        }
    }

    // A sign stands white before the text, which moves past it; the next
    // notice without one shows the text alone again.
    void signBeforeTheText_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void signBeforeTheText() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        Host host;
        const auto whiteIn = [&](const QRect& area) { return whitePixels(host.snack, area); };
        SnackOptions options;
        options.sign = ChatIcons::Glyph::CheckCircle;
        host.snack->show(QStringLiteral("Comunicado publicado com sucesso!"), SnackLook::Success, options);
        const QRect sign = host.snack->signRect();
        QCOMPARE(sign.size(), QSize(SnackBar::kSignSize, SnackBar::kSignSize));
        QVERIFY(whiteIn(sign) > 60);
        // QRect::right() is the last column inside the rectangle: a sign over columns 16 to 35
        // lets the label start at column 43 at the earliest.
        QVERIFY(host.snack->label()->geometry().left() >= sign.right() + 8);
        shoot(&host.window, QStringLiteral("snack-sign-%1").arg(themeName(brightness)));
        host.snack->show(QStringLiteral("Pronto"), SnackLook::Error);
        QVERIFY(!host.snack->sign());
        QVERIFY(host.snack->signRect().isEmpty());
        // signRect() is empty by now, so the place is written out by hand: a 20 pixel square, 16
        // from the left and centred in the height. It is held to the same count of 60 as above, so
        // a few white pixels there do not fail the test.
        QCOMPARE(whiteIn(QRect(16, (host.snack->height() - 20) / 2, 20, 20)) > 60, false);
    }

    // The older call picks its look from a bool: true gives ErrorAccent, not Error, and false
    // gives Neutral.
    void oldCallKeepsItsColours() {
        Host host;
        host.snack->showMessage(QStringLiteral("Falhou"), true);
        QCOMPARE(host.snack->look(), SnackLook::ErrorAccent);
        host.snack->showMessage(QStringLiteral("Já aberta"), false);
        QCOMPARE(host.snack->look(), SnackLook::Neutral);
        QVERIFY(!host.snack->actionButton()->isVisible());
    }

    void actionRunsOnceAndHides() {
        Host host;
        int runs = 0;
        SnackOptions options;
        options.actionLabel = QStringLiteral("Abrir");
        options.onAction = [&] { ++runs; };
        host.snack->show(QStringLiteral("Salvo em Downloads"), SnackLook::Success, options);
        QAbstractButton* action = host.snack->actionButton();
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), QStringLiteral("Abrir"));
        // The label keeps clear of the button.
        QVERIFY(host.snack->label()->geometry().right() < action->geometry().left());

        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(!host.snack->isVisible());
        // click() works on a hidden button too, so a count that stays at 1 shows the action itself
        // was let go, not merely put out of reach.
        action->click();
        QCOMPARE(runs, 1);
    }

    void actionByKeyboard_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void actionByKeyboard() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        Host host;
        int runs = 0;
        SnackOptions options;
        options.actionLabel = QStringLiteral("Abrir");
        options.onAction = [&] { ++runs; };
        host.snack->show(QStringLiteral("Salvo em /home/ana/Downloads"), SnackLook::Success, options);
        // Focus starts on a known widget, so the walk to the action does not depend on what the
        // window focused when it opened.
        host.under->setFocus();
        QAbstractButton* action = host.snack->actionButton();
        QVERIFY(uichecks::tabTo(&host.window, action));
        // The ring shows on the dark ground, in white.
        const QImage shot = shoot(host.snack, QStringLiteral("snack_action_focus_") + QTest::currentDataTag());
        QVERIFY(uichecks::ringShows(shot, action->geometry(), Qt::white, true));
        QTest::keyClick(action, Qt::Key_Return);
        // Polls the count instead of reading it once, which leaves room for an action that runs
        // from the event loop after the key press.
        QTRY_COMPARE(runs, 1);
    }

    void aNewNoticeDropsTheOldAction() {
        Host host;
        int runs = 0;
        SnackOptions options;
        options.actionLabel = QStringLiteral("Abrir");
        options.onAction = [&] { ++runs; };
        host.snack->show(QStringLiteral("Salvo"), SnackLook::Success, options);
        host.snack->show(QStringLiteral("Outra coisa"), SnackLook::Neutral);
        QVERIFY(!host.snack->actionButton()->isVisible());
        host.snack->actionButton()->click();
        QCOMPARE(runs, 0);
    }

    void clicksPassThroughOnlyWithoutAnAction() {
        Host host;
        int pressed = 0;
        connect(host.under, &QPushButton::clicked, [&] { ++pressed; });
        host.snack->show(QStringLiteral("Aviso"), SnackLook::Neutral);
        // childAt() passes over widgets that are transparent to the mouse, so getting the button
        // back means a click at the bar's centre would land on it.
        QCOMPARE(host.window.childAt(host.snack->geometry().center()), host.under);

        SnackOptions options;
        options.actionLabel = QStringLiteral("Abrir");
        options.onAction = [] {};
        host.snack->show(QStringLiteral("Aviso"), SnackLook::Neutral, options);
        // Near the top left corner, far from the action on the right: with an action the whole bar
        // must take the mouse, not just its button. A label in the way counts as well, being a
        // child of the bar.
        QWidget* hit = host.window.childAt(host.snack->geometry().topLeft() + QPoint(4, 4));
        QVERIFY(hit == host.snack || host.snack->isAncestorOf(hit));
    }

    void dockedSpansTheBottom() {
        Host host;
        SnackOptions options;
        options.docked = true;
        host.snack->show(QStringLiteral("Enviado"), SnackLook::Success, options);
        QCOMPARE(host.snack->geometry().left(), 0);
        QCOMPARE(host.snack->width(), host.window.width());
        // QRect::bottom() is the last row inside, so in a window 400 high a docked bar ends at row
        // 399.
        QCOMPARE(host.snack->geometry().bottom(), host.window.height() - 1);
        // Square corners: the ground reaches the very corner.
        QVERIFY(near(host.groundAt(QPoint(0, 0)), QColor::fromRgba(StatusColors::snackSuccess), 4));

        // The same bar without the docked option must float again: no wider than 560, and
        // kBottomGap rows above the last one.
        host.snack->show(QStringLiteral("Flutuante"), SnackLook::Success);
        QVERIFY(host.snack->width() <= 560);
        QCOMPARE(host.snack->geometry().bottom(), host.window.height() - 1 - SnackBar::kBottomGap);
    }

    void goesAwayByItself() {
        Host host;
        SnackOptions options;
        options.durationMs = 30;
        host.snack->show(QStringLiteral("Breve"), SnackLook::Neutral, options);
        // No events are handled between show() and this line, so the 30 ms cannot run out before
        // the bar is seen.
        QVERIFY(host.snack->isVisible());
        QTRY_VERIFY(!host.snack->isVisible());
        QCOMPARE(host.snack->text(), QString());
    }

    void textIsPlain() {
        Host host;
        // Qt's detection of rich text would take this string for markup and show a bold x; the
        // tags must appear as typed.
        host.snack->show(QStringLiteral("<b>x</b>"), SnackLook::Error);
        QVERIFY(uichecks::showsLiterally(host.snack->label()));
    }
};

QTEST_MAIN(TestSnackBar)
#include "tst_snack_bar.moc"
