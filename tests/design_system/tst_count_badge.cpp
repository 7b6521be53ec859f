/*
 * Pins down the count badge: its capped text, its size, its text style and its painted look. The
 * size tests work out the expected width from the badge's own text style, while the layout and
 * paint tests put a badge in a shown host window. The paint test then samples pixels of a grab of
 * that host against the current theme's colours.
 */
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/tokens/tabular_text.h"
#include "widgets/paint_test_helpers.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

using namespace painttest;

class TestCountBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test row, so a row that switched to the dark theme doesn't affect the next
    // one.
    void init() { useTheme(Brightness::Light); }

    void textAndSize_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("one digit") << 7 << "7";
        QTest::newRow("two digits") << 42 << "42";
        QTest::newRow("largest number") << 99 << "99";
        // The cap starts at 100: 99 is still written out, while every larger count in these rows
        // reads "99+".
        QTest::newRow("first capped") << 100 << "99+";
        QTest::newRow("far above") << 250 << "99+";
    }

    void textAndSize() {
        QFETCH(int, count);
        QFETCH(QString, text);
        DornellCountBadge badge(count);
        QCOMPARE(badge.text(), text);
        QCOMPARE(badge.accessibleName(), text);

        // At least 20 by 20; beyond that the text plus 4 at each side.
        const QFontMetricsF metrics(DornellCountBadge::textStyle().font());
        // The minimum applies after the padding is added: text 7 wide gives 15 and is raised to
        // 20, while text 15.2 wide rounds up to 16 and gives 24.
        const int expectedWidth = qMax(20, qCeil(TabularText::width(metrics, text)) + 8);
        QCOMPARE(badge.sizeHint(), QSize(expectedWidth, 20));
    }

    void styleIsTheBoldTabularToken() {
        const TextStyle style = DornellCountBadge::textStyle();
        QCOMPARE(style.size, 12.0);
        QCOMPARE(style.weight, 700);
        // An unset height becomes 0 here, so it fails the comparison.
        QCOMPARE(style.height.value_or(0), 1.0);
        QVERIFY(style.tabularFigures);
        QVERIFY(!style.color);
    }

    void widthDoesNotJitterBetweenCounts() {
        // With proportional figures 11 could be narrower than 88; equal sizes show that each digit
        // takes the same width.
        QCOMPARE(DornellCountBadge::sizeFor(11), DornellCountBadge::sizeFor(88));
        QVERIFY(DornellCountBadge::sizeFor(100).width() > DornellCountBadge::sizeFor(88).width());
    }

    void growsAndShrinksWithItsCount() {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        // Created without a parent; adding it to the layout hands it to the host, which deletes
        // it.
        auto* badge = new DornellCountBadge(3);
        row->addWidget(badge);
        // The stretch takes up the spare width of the row, so the badge stays at its hinted width.
        row->addStretch();
        host.resize(200, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(badge->width(), 20);
        badge->setCount(1234);
        // The layout reacts to the new size hint through a posted event, so the width is polled.
        // Both 1234 and 100 show "99+" and so share one width.
        QTRY_COMPARE(badge->width(), DornellCountBadge::sizeFor(100).width());
        QCOMPARE(badge->accessibleName(), QString("99+"));
    }

    void paintsAPrimaryPill_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<int>("count");
        // Two themes by three counts, covering one digit, two digits and the capped text.
        for (Brightness b : {Brightness::Light, Brightness::Dark})
            for (int count : {5, 42, 100})
                QTest::addRow("%s/%d", themeName(b), count) << b << count;
    }

    void paintsAPrimaryPill() {
        QFETCH(Brightness, brightness);
        QFETCH(int, count);
        useTheme(brightness);
        QWidget host;
        host.setFixedSize(80, 40);
        auto* badge = new DornellCountBadge(count, &host);
        badge->move(10, 10);
        // No layout manages this host, so the badge must be given its hinted size by hand.
        badge->resize(badge->sizeHint());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = shoot(&host, QString("count-badge-%1-%2").arg(themeName(brightness)).arg(count));

        const ColorScheme& c = theme().colors;
        // The badge is a direct child of the host, so its geometry is already in the coordinates
        // of the grab.
        const QRect pill = badge->geometry();
        // Straight top edge and the middle of the left cap are filled...
        COMPARE_COLOR(shot.pixelColor(pill.center().x(), pill.top() + 1), c.primary);
        COMPARE_COLOR(shot.pixelColor(pill.left() + 3, pill.center().y()), c.primary);
        // ...the corners of the box are not: it is round.
        COMPARE_COLOR(shot.pixelColor(pill.topLeft()), c.surface);
        COMPARE_COLOR(shot.pixelColor(pill.bottomRight()), c.surface);
        // The digits are drawn in onPrimary.
        QVERIFY(contains(shot, pill.adjusted(3, 3, -3, -3), c.onPrimary, 40));
    }
};

QTEST_MAIN(TestCountBadge)
#include "tst_count_badge.moc"
