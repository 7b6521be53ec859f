// The message list: which views it builds, when, and where they stand.
#include "widgets/message_list.h"

#include <QPointer>
#include <QScrollBar>
#include <QtTest>

namespace {

// Plain views of one height, named by their keys, counted as they are built.
auto countingBuilder(int& built, int height) {
    return [&built, height](quint64 key, QWidget* parent) {
        ++built;
        auto* view = new QWidget(parent);
        view->setObjectName(QString::number(key));
        view->setFixedHeight(height);
        return view;
    };
}

}  // namespace

class TestMessageList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only what comes near the visible part is built; views leave with their keys.
    void listBuildsLazily() {
        int built = 0;
        MessageList list(countingBuilder(built, 60), [](quint64, int) { return 60; });
        list.resize(600, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<quint64> keys;
        for (quint64 k = 1; k <= 2000; ++k) keys.append(k);
        list.setKeys(keys);
        list.layoutNow();
        QVERIFY2(built > 0 && built < 40, qPrintable(QString::number(built)));
        QVERIFY(list.atEnd());
        QVERIFY(list.viewFor(2000));
        QVERIFY(!list.viewFor(1));
        list.verticalScrollBar()->setValue(0);
        QVERIFY(list.viewFor(1));
        QVERIFY(list.viewFor(1)->isVisible());
        QCOMPARE(list.viewFor(1)->y(), MessageList::kMarginY);
        const int before = built;
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCOMPARE(built, before);  // the end was built already
        QPointer<QWidget> last = list.viewFor(2000);
        keys.removeLast();
        list.setKeys(keys);
        QVERIFY(last.isNull());
        // At the end, it stays there as views are added.
        keys.append(5000);
        list.setKeys(keys);
        list.layoutNow();
        QVERIFY(list.atEnd());
        QVERIFY(list.viewFor(5000)->isVisible());
    }

    // Views ahead of the visible part are built while the event loop is idle,
    // nearest first and only as far as asked; a view above that turns out
    // taller than estimated leaves what shows where it was.
    void listBuildsAheadWhileIdle() {
        int built = 0;
        MessageList list(countingBuilder(built, 100), [](quint64, int) { return 60; });
        list.resize(600, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<quint64> keys;
        for (quint64 k = 1; k <= 400; ++k) keys.append(k);
        list.setKeys(keys);
        list.layoutNow();
        const int lazily = built;
        QVERIFY(!list.viewFor(386));
        list.setBuildAhead(1000, 50);
        QTRY_VERIFY(list.viewFor(386));
        QTest::qWait(50);
        // Views within 1,000 pixels of the built part (less what the ones
        // built above the end grew): no more.
        QVERIFY2(built >= lazily + 3 && built <= lazily + 12, qPrintable(QString::number(built - lazily)));
        QVERIFY(!list.viewFor(300));
        QVERIFY(list.atEnd());

        // Scrolled up into the middle: what shows stays put while the views
        // above it are built and turn out taller than their estimate.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 6000);
        list.layoutNow();
        QWidget* first = nullptr;
        for (quint64 k = 1; k <= 400 && !first; ++k) {
            QWidget* view = list.viewFor(k);
            if (view && view->isVisible() && view->y() >= 0) first = view;
        }
        QVERIFY(first);
        const int y = first->y();
        const int before = built;
        QTRY_VERIFY(built > before + 3);
        QTest::qWait(50);
        QCOMPARE(first->y(), y);
        QVERIFY(first->isVisible());
    }
};

QTEST_MAIN(TestMessageList)
#include "tst_message_list.moc"
