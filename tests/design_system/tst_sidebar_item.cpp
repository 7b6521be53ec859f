/*
 * Checks a sidebar item in real windows: its accessible name and badge, the colours it paints in
 * each state, its hover animation, how mouse, keyboard and accessible presses become taps, and its
 * fixed size. Most tests build a Stage, wait until its window is exposed, change the item's state
 * or send it events, and then read either its getters or a screenshot of the whole window. Colour
 * tests must let the background animation finish before taking the screenshot, and they compute
 * the expected colours from the active theme. The pointer is shared by all the windows, so Stage
 * parks it on entry and exit to keep one test's hover out of the next.
 */
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "widgets/paint_test_helpers.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

// Lets Brightness travel through QVariant, which the test data columns and QFETCH below rely on.
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

namespace {
// A solid square: once tinted it is a patch of the item's foreground colour.
QIcon squareIcon() {
    // The 18-pixel side matters to Stage::iconColour, which samples 9 pixels into the icon to hit
    // its middle.
    QPixmap pm(18, 18);
    pm.fill(Qt::black);
    return QIcon(pm);
}

// One item 240 wide in a window of its own.
struct Stage {
    // Held by value, so its destruction also deletes the item, which becomes its child through the
    // layout.
    QWidget window;
    DornellSidebarItem* item;
    explicit Stage(DornellSidebarItem::Params params) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        item = new DornellSidebarItem(std::move(params));
        column->addWidget(item);
        column->addStretch();
        window.resize(260, 80);
        window.show();
        // With 10-pixel margins in a window 260 by 80, the point (2, 78) lies in the bottom left
        // margin and never over the item. Without this move a pointer already resting there could
        // start the test hovered.
        if (QTest::qWaitForWindowExposed(&window)) QTest::mouseMove(&window, QPoint(2, 78));
    }
    // Park the pointer away from where the next window's item will be.
    ~Stage() { QTest::mouseMove(&window, QPoint(2, 78)); }
    // Background sample: a point of the pill clear of icon, label and badge.
    QColor background(const QImage& shot) const {
        // Icon, label and badge are centred vertically, so 3 pixels below the top edge is still
        // plain background. The middle column also stays away from the rounded ends.
        return shot.pixelColor(item->geometry().center().x(), item->geometry().top() + 3);
    }
    QColor iconColour(const QImage& shot) const {
        // 12 pixels of padding plus half of the 18-pixel icon lands on the middle of the square.
        return shot.pixelColor(item->geometry().left() + 12 + 9, item->geometry().center().y());
    }
};

// Waits for the background animation to reach its target. On a timeout the macro marks the test as
// failed but returns from this helper alone, so the caller's remaining lines still run.
void settle(DornellSidebarItem* item) {
    QTRY_COMPARE(item->currentBackground(), item->targetBackground());
}
}  // namespace

class TestSidebarItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a row that
    // switched to the dark theme does not affect the next one.
    void init() { useTheme(Brightness::Light); }

    void accessibleLabel_data() {
        QTest::addColumn<std::optional<int>>("count");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("pill");
        QTest::newRow("no count") << std::optional<int>() << "Chamados" << false;
        QTest::newRow("zero") << std::optional<int>(0) << "Chamados" << false;
        QTest::newRow("one") << std::optional<int>(1) << "Chamados, 1 pendente" << true;
        QTest::newRow("two") << std::optional<int>(2) << "Chamados, 2 pendentes" << true;
        // The pill caps at "99+"; the spoken count does not.
        QTest::newRow("many") << std::optional<int>(150) << "Chamados, 150 pendentes" << true;
        // Negative counts are treated like zero: no pill, and nothing added to the spoken name.
        QTest::newRow("negative") << std::optional<int>(-4) << "Chamados" << false;
    }

    void accessibleLabel() {
        QFETCH(std::optional<int>, count);
        QFETCH(QString, spoken);
        QFETCH(bool, pill);
        // Starts selected so that the accessible state can be seen both set and, after
        // setSelected(false), cleared.
        Stage stage({.icon = squareIcon(), .label = "Chamados", .selected = true, .badgeCount = count});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        DornellSidebarItem* item = stage.item;
        QCOMPARE(item->accessibleName(), spoken);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), spoken);
        QVERIFY(iface->state().selected);
        // The same interface pointer is asked again afterwards, so the state has to be read live
        // from the item rather than fixed when the interface was made.
        item->setSelected(false);
        QVERIFY(!iface->state().selected);

        auto* badge = item->findChild<DornellCountBadge*>();
        QVERIFY(badge);
        // isVisible() is true only if the parents are shown too, which is why the window must be
        // up before this check.
        QCOMPARE(badge->isVisible(), pill);
        if (pill) {
            // Dereferencing count is valid here because the rows that expect a pill all carry a
            // value.
            QCOMPARE(badge->text(), DornellCountBadge::textFor(*count));
            // At the right end, inside the 12-pixel padding, centred on the row.
            QCOMPARE(badge->geometry().right(), item->width() - 12 - 1);
            QCOMPARE(badge->geometry().top(), (item->height() - badge->height()) / 2);
        }
    }

    void countChangesLive() {
        Stage stage({.icon = squareIcon(), .label = "Avisos"});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // The badge widget exists even without a count and is merely hidden, so this one pointer
        // serves for the whole test.
        auto* badge = stage.item->findChild<DornellCountBadge*>();
        QVERIFY(!badge->isVisible());
        stage.item->setBadgeCount(3);
        QVERIFY(badge->isVisible());
        QCOMPARE(stage.item->accessibleName(), QString("Avisos, 3 pendentes"));
        stage.item->setBadgeCount(std::nullopt);
        QVERIFY(!badge->isVisible());
        QCOMPARE(stage.item->accessibleName(), QString("Avisos"));
    }

    void statesPaintTheirColours_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("state");  // which row of the table applies
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const char* n = themeName(b);
            QTest::addRow("%s/idle", n) << b << false << false << true << "idle";
            QTest::addRow("%s/hovered", n) << b << false << true << true << "hovered";
            QTest::addRow("%s/selected", n) << b << true << false << true << "selected";
            // Selection wins over hover: the row expects the plain selected colours, with no hover
            // tint on top.
            QTest::addRow("%s/selected and hovered", n) << b << true << true << true << "selected";
            // The pointer is over the item in this row as well, to show that a disabled item does
            // not take up the hover.
            QTest::addRow("%s/disabled", n) << b << false << true << false << "disabled";
        }
    }

    void statesPaintTheirColours() {
        QFETCH(Brightness, brightness);
        QFETCH(bool, selected);
        QFETCH(bool, hovered);
        QFETCH(bool, enabled);
        QFETCH(QString, state);
        useTheme(brightness);
        Stage stage({.icon = squareIcon(), .label = "Início", .selected = selected});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        DornellSidebarItem* item = stage.item;
        // Disabled before the pointer moves, so the item never sees the hover while it is still
        // enabled.
        item->setEnabled(enabled);
        if (hovered) QTest::mouseMove(item, item->rect().center());
        // Hover arrives through the event loop, so it is awaited where it is expected. The exact
        // comparison after it also covers the rows where hover must stay off.
        if (hovered && enabled) QTRY_VERIFY(item->isHovered());
        QCOMPARE(item->isHovered(), hovered && enabled);
        settle(item);
        // Two rows share the state "selected", so the suffix gives the second its own name, such
        // as sidebar-item-light-selected-hovered.
        const QImage shot = shoot(&stage.window, QString("sidebar-item-%1-%2%3")
                                                     .arg(themeName(brightness), state,
                                                          selected && hovered ? "-hovered" : ""));

        const ColorScheme& c = theme().colors;
        QColor background = c.surface;
        QColor ink;
        int weight = 500;
        if (state == "selected") {
            background = c.primaryContainer;
            ink = c.onPrimaryContainer;
            weight = 600;
        } else if (state == "hovered") {
            // The hover background is the primary colour at 10 percent, flattened onto the surface
            // because a screenshot pixel holds the blended result.
            background = over(c.surface, withAlpha(c.primary, 0.10));
            ink = c.primary;
        } else if (state == "idle") {
            ink = c.onSurfaceVariant;
        } else {
            ink = over(c.surface, withAlpha(c.onSurface, 0.38));
        }
        COMPARE_COLOR(stage.background(shot), background);
        COMPARE_COLOR(stage.iconColour(shot), over(background, ink));
        QCOMPARE(item->labelWeight(), weight);
        // The search area starts 42 pixels in, past the icon that spans 12 to 30. The icon has the
        // same ink, so including it would let the check pass with no label painted.
        QVERIFY(contains(shot, item->geometry().adjusted(42, 10, -12, -10), over(background, ink), 40));
        // The ends are round.
        COMPARE_COLOR(shot.pixelColor(item->geometry().topLeft()), c.surface);
    }

    void hoverFollowsThePointer() {
        Stage stage({.icon = squareIcon(), .label = "Início"});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        DornellSidebarItem* item = stage.item;
        QVERIFY(!item->isHovered());
        QTest::mouseMove(item, item->rect().center());
        QTRY_VERIFY(item->isHovered());
        // Back to the left margin near the bottom of the window, which is outside the item.
        QTest::mouseMove(&stage.window, QPoint(2, stage.window.height() - 2));
        QTRY_VERIFY(!item->isHovered());
        // Enter and leave as the window system sends them, too.
        enter(item);
        // No retry here: the helper must have delivered the event by the time it returns.
        QVERIFY(item->isHovered());
        leave(item);
        QVERIFY(!item->isHovered());
        QCOMPARE(item->cursor().shape(), Qt::PointingHandCursor);
    }

    void backgroundMovesOver160ms() {
        Stage stage({.icon = squareIcon(), .label = "Início"});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        DornellSidebarItem* item = stage.item;
        const QColor idle = item->currentBackground();
        QElapsedTimer clock;
        // Started before the hover begins, so the elapsed time cannot come out shorter than the
        // animation itself.
        clock.start();
        enter(item);
        // Not there at once...
        QVERIFY(item->currentBackground() != item->targetBackground());
        // The first frame still has the idle alpha, so the animation sets off from the current
        // colour without a jump.
        QCOMPARE(item->currentBackground().alpha(), idle.alpha());
        settle(item);
        // ...and not before the animation's time is up.
        QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
        // On the way out of a hover the hue stays the primary's, fading.
        leave(item);
        // Samples about a quarter of the way through the 160 ms fade, while both ends are still
        // some distance away.
        QTest::qWait(40);
        const QColor mid = item->currentBackground();
        // qRound(25.5) + 1 is 27, so alpha 1 to 26 passes: some tint is left, but no more than the
        // full hover tint.
        QVERIFY(mid.alpha() > 0 && mid.alpha() < qRound(255 * 0.10) + 1);
        // The mask leaves red, green and blue. A fade towards transparent black would darken these
        // on the way, and this comparison would catch it.
        QCOMPARE(mid.rgb() & 0xFFFFFF, theme().colors.primary.rgb() & 0xFFFFFF);
        settle(item);
    }

    void clickRunsOnTap() {
        // Declared before the stage so that it outlives the item, whose callback holds a reference
        // to it.
        int taps = 0;
        Stage stage({.icon = squareIcon(), .label = "Início", .onTap = [&taps] { ++taps; }});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // One click has to reach both the callback and the signal, once each.
        QSignalSpy tapped(stage.item, &DornellSidebarItem::tapped);
        QTest::mouseClick(stage.item, Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(taps, 1);
        QCOMPARE(tapped.count(), 1);
        // A press that ends outside the item is no tap.
        QTest::mousePress(stage.item, Qt::LeftButton, {}, QPoint(30, 20));
        // Positions are relative to the item, which is 40 high, so y = 200 is well below it.
        QTest::mouseMove(stage.item, QPoint(30, 200));
        QTest::mouseRelease(stage.item, Qt::LeftButton, {}, QPoint(30, 200));
        QCOMPARE(taps, 1);
        // Nor is anything done to a disabled one.
        stage.item->setEnabled(false);
        QTest::mouseClick(stage.item, Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(taps, 1);
        // The accessible press works like a click.
        stage.item->setEnabled(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(stage.item);
        // The count is compared straight afterwards, so the accessible press must run the callback
        // before doAction returns.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 2);
    }

    void keyboardReachesAndPresses_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Tab reaches each item with the ring inside its pill; Enter and Space tap it.
    void keyboardReachesAndPresses() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        int homeTaps = 0;
        int noticeTaps = 0;
        auto* home = new DornellSidebarItem(
            {.icon = squareIcon(), .label = "Início", .selected = true, .onTap = [&] { ++homeTaps; }});
        auto* notices = new DornellSidebarItem(
            {.icon = squareIcon(), .label = "Avisos", .badgeCount = 3, .onTap = [&] { ++noticeTaps; }});
        column->addWidget(home);
        column->addWidget(notices);
        column->addStretch();
        window.resize(260, 140);
        window.show();
        // Waits for an active window, not just an exposed one, because keyboard focus goes to the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Converts a widget's rectangle to window coordinates, since the screenshot covers the
        // whole window.
        auto place = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
        const QColor ring = theme().colors.primary;

        QVERIFY(uichecks::tabTo(&window, home));
        QTest::keyClick(home, Qt::Key_Return);
        // The tap from Return or Enter may come slightly after the key event, so it is awaited.
        // The one from Space is compared at once further down.
        QTRY_COMPARE(homeTaps, 1);
        QVERIFY(uichecks::tabTo(&window, notices));
        const QImage shot = shoot(&window, QString("sidebar-item-focus-%1").arg(themeName(brightness)));
        QVERIFY(uichecks::ringShows(shot, place(notices), ring, true));
        // The first item is still selected at this point, so this also shows that selection alone
        // draws no ring.
        QVERIFY(uichecks::ringAbsent(shot, place(home), ring, true));
        QTest::keyClick(notices, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(noticeTaps, 1);
        QTest::keyClick(notices, Qt::Key_Space);
        QCOMPARE(noticeTaps, 2);
        QCOMPARE(homeTaps, 1);
        // Lets the pressed look of the last key press end before the window is destroyed.
        QTRY_VERIFY(!notices->isDown());
    }

    void pressShowsARippleInsideThePill() {
        Stage stage({.icon = squareIcon(), .label = "Início", .selected = true});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        DornellSidebarItem* item = stage.item;
        // The undisturbed colour at the sample point, used as the baseline both during the press
        // and after it.
        const QColor rest = stage.background(shoot(&stage.window, {}));
        QTest::mousePress(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 20));
        QVERIFY(item->isDown());
        // The press is at y = 20 and the sample at y = 3, so the ripple needs time to spread 17
        // pixels upwards.
        QTest::qWait(150);
        const QImage pressed = shoot(&stage.window, "sidebar-item-light-pressed");
        QVERIFY(!near(stage.background(pressed), rest, 2));
        // Clipped to the pill: the window's corner stays untouched.
        COMPARE_COLOR(pressed.pixelColor(item->geometry().topLeft()), theme().colors.surface);
        QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 20));
        QVERIFY(!item->isDown());
        // The macro evaluates its expression again on every try, so each attempt takes a fresh
        // screenshot while the ripple fades.
        QTRY_VERIFY(near(stage.background(shoot(&stage.window, {})), rest, 1));
    }

    void layoutNumbers() {
        Stage stage({.icon = squareIcon(), .label = "Início", .badgeCount = 4, .tooltip = "Ir para o início"});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCOMPARE(stage.item->height(), 40);
        QCOMPARE(stage.item->toolTip(), QString("Ir para o início"));
        // A tool tip is shown as written, even when it looks like markup.
        Stage marked({.icon = squareIcon(), .label = "Bot", .tooltip = "<b>Bot</b> da <i>equipe</i>"});
        QTextDocument tip;
        // Reads the tip as rich text, as a tool tip that looks like markup would be. The tags
        // survive as plain text only if they were escaped, for example "<b>" stored as
        // "&lt;b&gt;".
        tip.setHtml(marked.item->toolTip());
        QCOMPARE(tip.toPlainText(), QString("<b>Bot</b> da <i>equipe</i>"));
        // A long label is cut, never wrapped or pushed under the badge.
        stage.item->setLabel("Um rótulo comprido demais para a largura da barra lateral");
        QCOMPARE(stage.item->height(), 40);
        // The minimum width must not grow with the text, or the layout would widen the sidebar
        // instead of letting the label be cut.
        QVERIFY(stage.item->minimumSizeHint().width() < 120);
        // Only the painted label is shortened; the accessible name keeps the full text and the
        // count.
        QCOMPARE(stage.item->accessibleName(),
                 QString("Um rótulo comprido demais para a largura da barra lateral, 4 pendentes"));
    }

    void themeChangeRepaintsAtOnce() {
        Stage stage({.icon = squareIcon(), .label = "Início", .selected = true});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // No settle() follows, so the new theme's background has to be in place without running
        // the hover animation.
        useTheme(Brightness::Dark);
        const QImage shot = shoot(&stage.window, {});
        COMPARE_COLOR(stage.background(shot), theme().colors.primaryContainer);
    }

    void gallery_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void gallery() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setSpacing(4);
        // Returns the item so that a caller can go on to hover or disable it; the layout's window
        // owns it.
        auto add = [&](DornellSidebarItem::Params p) {
            auto* item = new DornellSidebarItem(std::move(p));
            column->addWidget(item);
            return item;
        };
        add({.icon = squareIcon(), .label = "Início", .selected = true});
        auto* hovered = add({.icon = squareIcon(), .label = "Avisos", .badgeCount = 3});
        add({.icon = squareIcon(), .label = "Chamados", .badgeCount = 120});
        add({.icon = squareIcon(), .label = "Selecionado com contagem", .selected = true, .badgeCount = 7});
        add({.icon = squareIcon(), .label = "Um rótulo comprido demais para caber aqui"});
        add({.icon = squareIcon(), .label = "Desativado"})->setEnabled(false);
        window.resize(260, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        enter(hovered);
        // The screenshot would otherwise catch the hover tint partway. Nothing is compared in this
        // test, which just produces an image per theme.
        settle(hovered);
        shoot(&window, QString("sidebar-item-gallery-%1").arg(themeName(brightness)));
    }
};

// Generates main() for this class. The .moc include after it is needed because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_MAIN(TestSidebarItem)
#include "tst_sidebar_item.moc"
