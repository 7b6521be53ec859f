#include "widgets/lazy_card_column.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

// A card of a fixed height that can grow.
class FixedCard final : public QWidget {
public:
    FixedCard(int height, QWidget* parent) : QWidget(parent), m_height(height) {}
    QSize sizeHint() const override { return {100, m_height}; }
    void grow(int height) {
        m_height = height;
        updateGeometry();
    }

private:
    int m_height;
};

}  // namespace

class TestLazyCardColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Of a thousand positions only those near the view are asked for; a
    // scroll to the end asks for the last ones and places nothing far away.
    void onlyCardsNearTheViewAreMade() {
        QList<qsizetype> asked;
        QHash<qsizetype, QPointer<FixedCard>> made;
        LazyCardColumn* column = nullptr;
        LazyCardColumn area([&](qsizetype i) -> QWidget* {
            asked << i;
            if (!made.value(i)) made[i] = new FixedCard(100, column->column());
            return made[i];
        });
        column = &area;
        area.setSpacing(10);
        area.resize(300, 400);
        area.show();
        area.setCount(1000);
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.size() < 20, qPrintable(QString::number(asked.size())));
        QCOMPARE(area.column()->height(), 1000 * 110 - 10);

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QVERIFY(asked.contains(999));
        QVERIFY(made.size() < 40);
        for (QWidget* card : area.placedCards()) QVERIFY(card->geometry().top() >= area.column()->height() - 1300);
        QVERIFY(made.value(0)->isHidden());
        // Kept cards are asked for again after a new count, not rebuilt.
        asked.clear();
        area.verticalScrollBar()->setValue(0);
        area.setCount(1000);
        QVERIFY(asked.contains(0));
        QVERIFY(made.value(0)->isVisible());
    }

    // A card that grows moves the ones after it; one deleted by its owner is
    // forgotten and asked for again.
    void growingAndDeletedCards() {
        QHash<qsizetype, QPointer<FixedCard>> made;
        LazyCardColumn* column = nullptr;
        LazyCardColumn area([&](qsizetype i) -> QWidget* {
            if (!made.value(i)) made[i] = new FixedCard(50, column->column());
            return made[i];
        });
        column = &area;
        area.resize(300, 400);
        area.show();
        area.setCount(10);
        QCOMPARE(made.value(1)->geometry().top(), 50);
        made.value(0)->grow(120);
        QTRY_COMPARE(made.value(1)->geometry().top(), 120);
        QCOMPARE(area.column()->height(), 120 + 9 * 50);

        FixedCard* first = made.value(0);
        delete first;
        QVERIFY(!area.placedCards().contains(first));
        area.setCount(10);
        QVERIFY(made.value(0));
        QCOMPARE(made.value(0)->geometry().top(), 0);
    }
};

QTEST_MAIN(TestLazyCardColumn)
#include "tst_lazy_card_column.moc"
