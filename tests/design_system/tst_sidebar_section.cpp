/*
 * Checks a collapsible sidebar section: when it hides itself, how tall it is, when its header
 * shows a count, and how clicks, keys and accessible presses flip it. Most tests place the section
 * between two labels in a Sidebar window, so that a wrong height or leftover gap shows up as a
 * shift of the lower label. A flip changes the expanded state and the items' visibility at once,
 * while the height and the chevron catch up by animation, so tests read the first directly and
 * retry on the others. Exact heights build on a header of 36 pixels, or 40 with a count, plus 40
 * per item.
 */
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/dornell_sidebar_section.h"
#include "widgets/paint_test_helpers.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Lets Brightness be stored in a QVariant for the theme columns of the data-driven tests.
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

namespace {
QIcon squareIcon() {
    QPixmap pm(18, 18);
    pm.fill(Qt::black);
    return QIcon(pm);
}

// Makes n items labelled "Item 1" onwards, without a parent: whoever receives the list has to take
// ownership of them. For n = 0 the list is empty.
QList<QWidget*> items(int n) {
    QList<QWidget*> out;
    for (int i = 0; i < n; ++i)
        out << new DornellSidebarItem({.icon = squareIcon(), .label = QString("Item %1").arg(i + 1)});
    return out;
}

// A sidebar column: a label above the section, one below, 8 apart.
struct Sidebar {
    // Owns both labels and the section through its layout, so the raw pointers below are valid as
    // long as this window is.
    QWidget window;
    QLabel* above;
    DornellSidebarSection* section;
    QLabel* below;
    explicit Sidebar(DornellSidebarSection::Params params) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(8);
        above = new QLabel("acima");
        section = new DornellSidebarSection(std::move(params));
        below = new QLabel("abaixo");
        column->addWidget(above);
        column->addWidget(section);
        column->addWidget(below);
        column->addStretch();
        window.resize(260, 400);
        window.show();
        // The left margin is 8 wide, so x = 2 is clear of the section and its header cannot start
        // out hovered.
        if (QTest::qWaitForWindowExposed(&window)) QTest::mouseMove(&window, QPoint(2, 398));
    }
    ~Sidebar() { QTest::mouseMove(&window, QPoint(2, 398)); }
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. If the upper label
    // covers rows 8 to 23 and the lower one starts at 32, the gap is 32 - 23 - 1 = 8.
    int gap() const { return below->geometry().top() - above->geometry().bottom() - 1; }
};

// Clicks inside the header even at its smaller height of 36, near the left end and so away from
// badge and chevron.
void clickHeader(DornellSidebarSection* section) {
    QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(20, 20));
}
}  // namespace

class TestSidebarSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { useTheme(Brightness::Light); }

    void emptySectionLeavesNoTrace() {
        // The count is set on purpose: without children, even a badge must not make the section
        // appear.
        Sidebar bar({.title = "Ferramentas", .children = {}, .badgeCount = 3});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QVERIFY(!bar.section->isVisible());
        // Only the layout's one spacing between the two neighbours: no header, no gap.
        QCOMPARE(bar.gap(), 8);
        // An explicit show() must not bring an empty section back, since a parent or a caller may
        // well try.
        bar.section->show();
        QVERIFY(!bar.section->isVisible());
        QCOMPARE(bar.section->sizeHint(), QSize(0, 0));
    }

    void headerAndBadge_data() {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("badgeCount");
        QTest::addColumn<QString>("pill");  // empty: none
        QTest::addColumn<int>("headerHeight");
        // 16 above, 4 below, a row as tall as its tallest part: 16 (title line,
        // chevron) or 20 with the pill.
        QTest::newRow("expanded, no count") << true << 0 << "" << 36;
        QTest::newRow("expanded never shows its count") << true << 5 << "" << 36;
        QTest::newRow("collapsed, zero") << false << 0 << "" << 36;
        // The pill raises the row from 16 to 20, so the header is 16 + 20 + 4 = 40 high.
        QTest::newRow("collapsed, one") << false << 1 << "1" << 40;
        QTest::newRow("collapsed, many") << false << 250 << "99+" << 40;
    }

    void headerAndBadge() {
        QFETCH(bool, expanded);
        QFETCH(int, badgeCount);
        QFETCH(QString, pill);
        QFETCH(int, headerHeight);
        Sidebar bar({.title = "Assistentes", .children = items(3), .initiallyExpanded = expanded,
                     .badgeCount = badgeCount});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        DornellSidebarSectionHeader* header = bar.section->header();
        QCOMPARE(header->height(), headerHeight);
        DornellCountBadge* badge = header->badge();
        // The badge shows when two conditions meet: the section is collapsed and the count is
        // above zero.
        QCOMPARE(badge->isVisible(), !pill.isEmpty());
        if (!pill.isEmpty()) {
            QCOMPARE(badge->text(), pill);
            // Then 4 pixels, then the 16-pixel chevron, then 8 of padding.
            QCOMPARE(badge->geometry().right(), header->width() - 8 - 16 - 4 - 1);
        }
        // Expanded with three items this is 36 + 120 = 156. Collapsed, nothing but the header is
        // left, at 36 or 40.
        QCOMPARE(bar.section->height(), headerHeight + (expanded ? 3 * 40 : 0));
    }

    void clickFlipsAndAnimatesTheHeight() {
        Sidebar bar({.title = "Assistentes", .children = items(3), .initiallyExpanded = true,
                     .badgeCount = 2});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        DornellSidebarSection* section = bar.section;
        QSignalSpy flips(section, &DornellSidebarSection::expandedChanged);
        const int open = section->height();
        // The count of 2 adds nothing while the section is expanded, so the header is still at 36.
        QCOMPARE(open, 36 + 120);
        QVERIFY(section->items().first()->isVisible());

        // Started before the click, so the measured time covers the whole animation.
        QElapsedTimer clock;
        clock.start();
        clickHeader(section);
        QVERIFY(!section->isExpanded());
        QCOMPARE(flips.count(), 1);
        // The items go at once; the room they took shrinks over 180 ms.
        QVERIFY(!section->items().first()->isVisible());
        // Read right after the click: the height must not have dropped to its final value yet.
        QVERIFY(section->height() > 40);
        QTRY_COMPARE(section->height(), 40);  // the header grew a pill: 40
        // The limit is 30 ms below the nominal 180 to allow for timer granularity, yet an
        // immediate jump would still fail.
        QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
        // The lower label has to follow the shrinking section, keeping the layout's spacing of 8.
        QCOMPARE(bar.below->geometry().top(), section->geometry().bottom() + 1 + 8);
        // The chevron has its own value to animate, a quarter turn back when collapsed, so it is
        // awaited separately from the height.
        QTRY_COMPARE(section->header()->chevronTurns(), -0.25);

        clock.restart();
        clickHeader(section);
        QVERIFY(section->isExpanded());
        QVERIFY(section->items().first()->isVisible());
        // Opening shows the items at once but the room for them still has to grow, so the height
        // starts below its final value.
        QVERIFY(section->height() < open);
        QTRY_COMPARE(section->height(), open);
        QVERIFY(clock.elapsed() >= 150);
        QTRY_COMPARE(section->header()->chevronTurns(), 0.0);
        QCOMPARE(flips.count(), 2);
    }

    void itemsStretchToTheSectionWidth() {
        Sidebar bar({.title = "Assistentes", .children = items(2)});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        for (QWidget* item : bar.section->items()) QCOMPARE(item->width(), bar.section->width());
        // The position is relative to the item's parent. It equals one item height, so there is no
        // spacing between items and the header's 36 pixels are not counted in.
        QCOMPARE(bar.section->items()[1]->geometry().top(), 40);
    }

    void startsCollapsedAndKeepsItsOwnState() {
        Sidebar bar({.title = "Gestão", .children = items(2), .initiallyExpanded = false});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QVERIFY(!bar.section->isExpanded());
        QVERIFY(!bar.section->items().first()->isVisible());
        // Compared without a retry: a section that starts collapsed begins with the chevron
        // already turned, not animating to it.
        QCOMPARE(bar.section->header()->chevronTurns(), -0.25);
        QCOMPARE(bar.section->height(), 36);
        // A count arriving later shows while collapsed and hides once expanded.
        bar.section->setBadgeCount(4);
        // The pill makes the header grow from 36 to 40, and the section's height may take a moment
        // to follow.
        QTRY_COMPARE(bar.section->height(), 40);
        QVERIFY(bar.section->header()->badge()->isVisible());
        clickHeader(bar.section);
        QVERIFY(!bar.section->header()->badge()->isVisible());
    }

    void hoverColoursTitleAndChevron() {
        Sidebar bar({.title = "Assistentes", .children = items(1)});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        DornellSidebarSectionHeader* header = bar.section->header();
        const ColorScheme& c = theme().colors;
        // The chevron's square: 16 wide, ending 8 pixels from the right edge, and 16 down from the
        // header's top.
        const QRect chevron(header->width() - 8 - 16, 16, 16, 16);

        // Grabs the header alone, so the rectangles here are in its own coordinates.
        QImage shot = header->grab().toImage();
        QVERIFY(contains(shot, chevron, c.onSurfaceVariant, 30));
        // Without this check, the primary colour found after the hover would not prove that the
        // hover brought it in.
        QVERIFY(!contains(shot, chevron, c.primary, 10));
        QTest::mouseMove(header, QPoint(20, 20));
        QTRY_VERIFY(header->isHovered());
        shot = header->grab().toImage();
        QVERIFY(contains(shot, chevron, c.primary, 10));
        // Covers the title line, which starts 12 pixels in and is 16 high.
        QVERIFY(contains(shot, QRect(12, 16, 80, 16), c.primary, 30));
        QCOMPARE(header->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(&bar.window, QPoint(2, 398));
        QTRY_VERIFY(!header->isHovered());
    }

    void accessibility() {
        Sidebar bar({.title = "Assistentes", .children = items(2)});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar.section->header());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        // The title as written, not upper-cased.
        QCOMPARE(iface->text(QAccessible::Name), QString("Assistentes, recolher"));
        QVERIFY(iface->state().expandable);
        QVERIFY(iface->state().expanded);
        // The same interface is read again after the press, so name and state must follow the
        // section live.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!bar.section->isExpanded());
        QCOMPARE(iface->text(QAccessible::Name), QString("Assistentes, expandir"));
        QVERIFY(iface->state().collapsed);
        QVERIFY(!iface->state().expanded);
    }

    void disabledHeaderIgnoresClicks() {
        Sidebar bar({.title = "Assistentes", .children = items(1)});
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        // Disabling a widget in Qt also disables its children, so the header stops reacting and
        // the items count as disabled too.
        bar.section->setEnabled(false);
        clickHeader(bar.section);
        QVERIFY(bar.section->isExpanded());
        QVERIFY(!bar.section->items().first()->isEnabled());
    }

    void keyboardFlipsTheSection_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Tab reaches the header with its ring; Enter and Space flip it; Tab
    // skips the items of a collapsed section.
    void keyboardFlipsTheSection() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        // Kept in a variable because the focus of the individual items is checked after the
        // section has taken them.
        QList<QWidget*> children = items(2);
        Sidebar sidebar({.title = "Ferramentas", .children = children});
        // Tab moves focus within the active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&sidebar.window));
        DornellSidebarSectionHeader* header = sidebar.section->header();
        QVERIFY(uichecks::tabTo(&sidebar.window, header));
        // The screenshot is of the window, so the header's rectangle is mapped to window
        // coordinates before looking for the ring.
        const QRect place(header->mapTo(&sidebar.window, QPoint()), header->size());
        const QImage shot = shoot(&sidebar.window, QString("sidebar-section-focus-%1").arg(themeName(brightness)));
        QVERIFY(uichecks::ringShows(shot, place, theme().colors.primary, true));

        QTest::keyClick(header, Qt::Key_Return);
        QTRY_VERIFY(!sidebar.section->isExpanded());
        // Collapsed items are hidden, and Qt's tab order passes over hidden widgets.
        QTest::keyClick(header, Qt::Key_Tab);
        QVERIFY(!children[0]->hasFocus());
        QVERIFY(!children[1]->hasFocus());
        // Focus has moved on by now, so it is brought back to the header before Space is pressed.
        QVERIFY(uichecks::tabTo(&sidebar.window, header));
        QTest::keyClick(header, Qt::Key_Space);
        QVERIFY(sidebar.section->isExpanded());
        QTest::keyClick(header, Qt::Key_Tab);
        // Once expanded, the first item is the very next tab stop after the header.
        QVERIFY(children[0]->hasFocus());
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
        column->setSpacing(0);
        QList<QWidget*> first = items(2);
        // The list holds QWidget pointers; the cast is valid because items() creates nothing but
        // DornellSidebarItem objects.
        static_cast<DornellSidebarItem*>(first[0])->setSelected(true);
        column->addWidget(new DornellSidebarSection({.title = "Assistentes", .children = first, .badgeCount = 2}));
        auto* hovered = new DornellSidebarSection({.title = "Ferramentas", .children = items(3),
                                                   .initiallyExpanded = false, .badgeCount = 12});
        column->addWidget(hovered);
        column->addWidget(new DornellSidebarSection({.title = "Administração", .children = items(2),
                                                     .initiallyExpanded = false}));
        // An empty section among the others should take up no room in the picture.
        column->addWidget(new DornellSidebarSection({.title = "Vazia", .children = {}}));
        column->addStretch();
        window.resize(260, 340);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Sent after the window is exposed, so the screenshot includes a header under the pointer.
        enter(hovered->header());
        shoot(&window, QString("sidebar-section-gallery-%1").arg(themeName(brightness)));
    }
};

// Supplies main(). The .moc file included next holds the meta-object code for the class above,
// which Qt Test needs to find the test slots.
QTEST_MAIN(TestSidebarSection)
#include "tst_sidebar_section.moc"
