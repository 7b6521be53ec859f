// The message list: which views it builds, when, and where they stand.
#include "widgets/message_list.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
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

// Views showing the text of their key in `model`, as tall as the text has
// lines; the estimate is always one line, so only a measured height is right.
struct TextModel {
    QHash<quint64, QString> texts;
    int built = 0;
    static constexpr int kLine = 40;

    MessageList::Builder builder() {
        return [this](quint64 key, QWidget* parent) {
            ++built;
            auto* view = new QLabel(texts.value(key), parent);
            view->setObjectName(QString::number(key));
            view->setFixedHeight(kLine * int(texts.value(key).count(QLatin1Char('\n')) + 1));
            return view;
        };
    }
    static MessageList::Estimator estimator() {
        return [](quint64, int) { return kLine; };
    }
};

// Counts the polish events its widget gets.
class PolishCounter : public QObject {
public:
    PolishCounter(int& count, QObject* parent) : QObject(parent), m_count(count) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Polish) ++m_count;
        return false;
    }

private:
    int& m_count;
};

QList<quint64> keysUpTo(quint64 last) {
    QList<quint64> keys;
    for (quint64 k = 1; k <= last; ++k) keys.append(k);
    return keys;
}

// Shown at 600 x 500 with `count` keys, releasing views 1,000 pixels out.
bool showReleasing(MessageList& list, quint64 count) {
    list.resize(600, 500);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) return false;
    list.setReleaseBeyond(1000);
    list.setKeys(keysUpTo(count));
    list.layoutNow();
    return true;
}

// The first view (in key order) whose top is inside the viewport.
QWidget* firstShown(MessageList& list) {
    for (quint64 key : list.keys()) {
        QWidget* view = list.viewFor(key);
        if (view && view->isVisible() && view->y() >= 0) return view;
    }
    return nullptr;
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

    // A view built ahead is polished and laid out, hidden, at the width it
    // will show at, so its first show in a scroll's frame only moves it.
    void viewsBuiltAheadAreLaidOut() {
        MessageList list(
            [](quint64 key, QWidget* parent) {
                auto* view = new QWidget(parent);
                view->setObjectName(QString::number(key));
                auto* column = new QVBoxLayout(view);
                column->setContentsMargins(10, 10, 10, 10);
                auto* label = new QLabel(QStringLiteral("texto"), view);
                label->setObjectName(QStringLiteral("label"));
                column->addWidget(label);
                view->setFixedHeight(100);
                return view;
            },
            [](quint64, int) { return 100; });
        list.resize(600, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setKeys(keysUpTo(100));
        list.layoutNow();
        QVERIFY(!list.viewFor(88));
        list.setBuildAhead(600, 50);
        QTRY_VERIFY(list.viewFor(88));
        QWidget* ahead = list.viewFor(88);
        QVERIFY(!ahead->isVisible());
        QVERIFY(ahead->testAttribute(Qt::WA_WState_Polished));
        QCOMPARE(ahead->width(), list.contentWidth());
        auto* label = ahead->findChild<QLabel*>(QStringLiteral("label"));
        QCOMPARE(label->geometry(), QRect(10, 10, list.contentWidth() - 20, 80));
        int polishes = 0;
        ahead->installEventFilter(new PolishCounter(polishes, ahead));
        list.verticalScrollBar()->setValue(MessageList::kMarginY + 87 * (100 + MessageList::kSpacing));
        list.layoutNow();
        QVERIFY(ahead->isVisible());
        QCOMPARE(polishes, 0);
        QCOMPARE(label->geometry(), QRect(10, 10, list.contentWidth() - 20, 80));
    }

    // Far out of view a view is deleted and counts with the height it
    // measured, so the content keeps its length; coming near, it is built
    // again and knows it is a second build.
    void farViewsAreReleasedAndBuiltAgain() {
        TextModel model;
        for (quint64 k = 1; k <= 300; ++k) model.texts.insert(k, k % 2 ? QStringLiteral("a\nb\nc") : QStringLiteral("d"));
        MessageList list(model.builder(), TextModel::estimator());
        QVERIFY(showReleasing(list, 300));
        QCOMPARE(list.releaseDistance(), 1000);
        QScrollBar* bar = list.verticalScrollBar();
        QVERIFY(list.atEnd());
        QPointer<QWidget> last = list.viewFor(300);
        QVERIFY(last);
        QVERIFY(list.builtBefore(300));
        QVERIFY(!list.builtBefore(1));

        // Up to the top one screen at a time, as a scroll goes.
        while (bar->value() > 0) bar->setValue(bar->value() - 400);
        const int maximum = bar->maximum();
        QVERIFY(last.isNull());
        QVERIFY(!list.viewFor(300));
        QVERIFY(list.viewFor(1));
        // What is built is what lies within the release distance of the visible part.
        QVERIFY2(list.builtCount() <= 25, qPrintable(QString::number(list.builtCount())));
        const int built = model.built;

        // Down again: the range keeps its length all the way, and the end is built again.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 400);
            QCOMPARE(bar->maximum(), maximum);
        }
        QVERIFY(list.viewFor(300));
        QVERIFY(list.builtBefore(300));
        QVERIFY(model.built > built);
        QVERIFY(!list.viewFor(1));
        QCOMPARE(list.viewFor(300)->y() + list.viewFor(300)->height() + MessageList::kMarginY,
                 list.viewport()->height());
    }

    // Never closer than what is built ahead, so nothing is built and released in turn.
    void releaseStaysBeyondTheBuildReach() {
        TextModel model;
        MessageList list(model.builder(), TextModel::estimator());
        QCOMPARE(list.releaseDistance(), 0);
        list.setReleaseBeyond(10);
        QCOMPARE(list.releaseDistance(), MessageList::kOverscan + MessageList::kReleaseSlack);
        list.setBuildAhead(2000);
        QCOMPARE(list.releaseDistance(), MessageList::kOverscan + 2000 + MessageList::kReleaseSlack);
        list.setReleaseBeyond(0);
        QCOMPARE(list.releaseDistance(), 0);
    }

    // Views released and built again above what shows leave it in place,
    // whether it stands still or is scrolled back to.
    void scrollPositionHoldsWhileViewsAreReleased() {
        TextModel model;
        for (quint64 k = 1; k <= 300; ++k) model.texts.insert(k, QString(k % 3, QLatin1Char('\n')));
        MessageList list(model.builder(), TextModel::estimator());
        QVERIFY(showReleasing(list, 300));
        QScrollBar* bar = list.verticalScrollBar();
        // Every view measured once, from the top down.
        bar->setValue(0);
        while (bar->value() < bar->maximum()) bar->setValue(bar->value() + 400);
        const int maximum = bar->maximum();
        const int middle = maximum / 2;
        bar->setValue(middle);
        list.layoutNow();
        QWidget* first = firstShown(list);
        QVERIFY(first);
        const QString name = first->objectName();
        const int y = first->y();
        QVERIFY(!list.viewFor(1));
        QVERIFY(!list.viewFor(300));

        // Away to each end and back: the same view at the same place.
        for (int end : {0, maximum}) {
            bar->setValue(end);
            list.layoutNow();
            QVERIFY(!list.viewFor(name.toULongLong()));
            bar->setValue(middle);
            list.layoutNow();
            QCOMPARE(bar->maximum(), maximum);
            QCOMPARE(bar->value(), middle);
            QWidget* again = firstShown(list);
            QVERIFY(again);
            QCOMPARE(again->objectName(), name);
            QCOMPARE(again->y(), y);
        }
    }

    // The view holding the focus stays however far it is scrolled, and
    // goes once the focus has left it.
    void focusedViewIsKept() {
        QWidget window;
        auto* list = new MessageList(
            [](quint64 key, QWidget* parent) -> QWidget* {
                auto* view = new QLineEdit(QString::number(key), parent);
                view->setObjectName(QString::number(key));
                view->setFixedHeight(60);
                return view;
            },
            [](quint64, int) { return 60; }, &window);
        auto* outside = new QLineEdit(&window);
        outside->setGeometry(0, 510, 600, 30);
        list->setGeometry(0, 0, 600, 500);
        window.resize(600, 540);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list->setReleaseBeyond(1000);
        list->setKeys(keysUpTo(400));
        list->layoutNow();
        QPointer<QWidget> focused = list->viewFor(395);
        QVERIFY(focused);
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        QScrollBar* bar = list->verticalScrollBar();
        while (bar->value() > 0) bar->setValue(bar->value() - 400);
        QVERIFY(!list->viewFor(390));
        QVERIFY(focused);
        QCOMPARE(list->viewFor(395), focused.data());
        QVERIFY(focused->hasFocus());
        // Typing still reaches it.
        QTest::keyClick(focused, Qt::Key_X);
        QCOMPARE(qobject_cast<QLineEdit*>(focused.data())->text(), QStringLiteral("395x"));

        outside->setFocus();
        QTRY_VERIFY(outside->hasFocus());
        bar->setValue(bar->value() + 1);
        list->layoutNow();
        QTRY_VERIFY(focused.isNull());
        QVERIFY(!list->viewFor(395));
    }

    // The owner changes its model while a view is released and tells the
    // list nothing: the view built again shows the change, and what is on
    // screen below it does not move though it grew.
    void lateChangeShowsWhenTheViewComesBack() {
        TextModel model;
        for (quint64 k = 1; k <= 300; ++k) model.texts.insert(k, QStringLiteral("texto %1").arg(k));
        MessageList list(model.builder(), TextModel::estimator());
        QVERIFY(showReleasing(list, 300));
        QScrollBar* bar = list.verticalScrollBar();
        bar->setValue(0);
        list.layoutNow();
        QVERIFY(list.viewFor(5));
        bar->setValue(bar->maximum());
        list.layoutNow();
        QVERIFY(!list.viewFor(5));

        model.texts.insert(5, QStringLiteral("mudou\nem duas linhas"));
        // Scrolled to just below it: it is built above what shows, one line
        // taller than it was, and the view at the top stays where it was.
        const int stride = TextModel::kLine + MessageList::kSpacing;
        bar->setValue(600);
        list.layoutNow();
        auto* label = qobject_cast<QLabel*>(list.viewFor(5));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("mudou\nem duas linhas"));
        QCOMPARE(label->height(), 2 * TextModel::kLine);
        QVERIFY(list.viewFor(12));
        QCOMPARE(list.viewFor(12)->y(), MessageList::kMarginY + 11 * stride - 600);
        QCOMPARE(bar->value(), 600 + TextModel::kLine);
    }
};

QTEST_MAIN(TestMessageList)
#include "tst_message_list.moc"
