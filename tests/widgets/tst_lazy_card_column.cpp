#include "widgets/lazy_card_column.h"

#include "support/card_column_check.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QApplication>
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

// A card whose height follows its width, as a wrapped text's does.
class WrappingCard final : public QWidget {
public:
    explicit WrappingCard(QWidget* parent, int area = 30000) : QWidget(parent), m_area(area) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_area / std::max(1, width); }
    QSize sizeHint() const override { return {100, heightForWidth(100)}; }

private:
    int m_area;
};

// A page holding a section with a column scrolled with the page, and a
// button after the section, as on a screen.
struct SectionedPage {
    explicit SectionedPage(std::function<QWidget*(QWidget*)> cardIn) {
        page.setWidgetResizable(true);
        page.resize(600, 400);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(section);
        column = new LazyCardColumn([this, cardIn](qsizetype) { return cardIn(column->column()); }, section);
        sectionLayout->addWidget(column);
        after = new QPushButton(QStringLiteral("depois"), content);
        layout->addWidget(after);
        layout->addStretch(1);
        page.setWidget(content);
        column->scrollWith(&page);
    }
    void show() { page.show(); }

    QScrollArea page;
    QWidget* content = new QWidget;
    QWidget* section = new QWidget(content);
    QVBoxLayout* sectionLayout = new QVBoxLayout(section);
    LazyCardColumn* column = nullptr;
    QPushButton* after = nullptr;
};

// A column of cards 100 px tall with 10 px between them, which records the
// positions asked for and the cards made.
struct RecordedColumn {
    QList<qsizetype> asked;
    QHash<qsizetype, QPointer<FixedCard>> made;
    LazyCardColumn area{[this](qsizetype i) -> QWidget* {
        asked << i;
        if (!made.value(i)) made[i] = new FixedCard(100, area.column());
        return made[i];
    }};
    RecordedColumn() {
        area.setSpacing(10);
        area.resize(300, 400);
    }
};

}  // namespace

class TestLazyCardColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Of a thousand positions only those near the view are asked for; a
    // scroll to the end asks for the last ones and places nothing far away.
    void onlyCardsNearTheViewAreMade() {
        RecordedColumn recorded;
        auto& [asked, made, area] = recorded;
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

    // Far out of view cards go back to their owner and come again, made
    // anew, where they stood; one the owner refuses to give up is kept, and
    // Tab walks the cards made anew in their order.
    void cardsFarOutOfViewAreGivenBack() {
        QHash<qsizetype, QPointer<FixedCard>> made;
        QList<qsizetype> released;
        const qsizetype pinned = 5;
        LazyCardColumn* column = nullptr;
        LazyCardColumn area([&](qsizetype i) -> QWidget* {
            if (!made.value(i)) {
                auto* card = new FixedCard(i % 2 ? 120 : 80, column->column());
                card->setFocusPolicy(Qt::StrongFocus);
                made[i] = card;
            }
            return made[i];
        });
        column = &area;
        area.setSpacing(10);
        area.resize(300, 400);
        area.setReleaseBeyond(500, [&](qsizetype i, QWidget* card) {
            if (i == pinned) return false;
            released << i;
            made.remove(i);
            card->deleteLater();
            return true;
        });
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        area.setCount(200);
        QScrollBar* bar = area.verticalScrollBar();
        bar->setValue(600);
        QList<int> tops;
        // Cards 3 to 12 lie near the view there.
        for (qsizetype i = 3; i < 13; ++i) tops << made.value(i)->geometry().top();
        QPointer<FixedCard> kept = made.value(pinned);

        for (int y = 0; y < bar->maximum(); y += 150) {
            bar->setValue(y);
            QTest::qWait(0);
            const qsizetype alive = std::count_if(made.cbegin(), made.cend(), [](const auto& c) { return !c.isNull(); });
            // About the reach kept (a screen above, two below, 500 px beyond each side): some 26 of the 200.
            QVERIFY2(alive < 40, qPrintable(QString::number(alive)));
        }
        QVERIFY(released.contains(0) && released.contains(150));
        QVERIFY(!released.contains(pinned) && kept);
        QCOMPARE(area.column()->height(), 100 * 90 + 100 * 130 - 10);

        bar->setValue(600);
        QTest::qWait(0);
        for (qsizetype i = 3; i < 13; ++i) {
            QVERIFY(made.value(i));
            QCOMPARE(made.value(i)->geometry().top(), tops[i - 3]);
        }
        QCOMPARE(made.value(pinned), kept.data());
        // Tab still walks the list in its order, the cards made anew included.
        made.value(3)->setFocus(Qt::TabFocusReason);
        area.chainFocusFrom(made.value(3));
        for (qsizetype i = 4; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), made.value(i).data());
        }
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

    // Cards further below are made between frames, hidden, and placed the
    // cards already placed where they were.
    void cardsBelowArePreparedWhenIdle() {
        QHash<qsizetype, QPointer<FixedCard>> made;
        LazyCardColumn* column = nullptr;
        LazyCardColumn area([&](qsizetype i) -> QWidget* {
            if (!made.value(i)) made[i] = new FixedCard(i % 2 ? 80 : 100, column->column());
            return made[i];
        });
        column = &area;
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // one width throughout
        area.resize(300, 400);
        area.setPrepareAhead(2);
        area.show();
        area.setCount(1000);
        const QList<QWidget*> placed = area.placedCards();
        QList<QRect> where;
        for (QWidget* card : placed) where << card->geometry();
        const qsizetype before = made.size();
        // Two screens more: about nine cards of 90 px on average.
        QTRY_VERIFY(made.size() >= before + 8);
        QTest::qWait(50);
        QVERIFY2(made.size() < before + 14, qPrintable(QString::number(made.size() - before)));
        QCOMPARE(area.placedCards(), placed);
        for (qsizetype i = 0; i < placed.size(); ++i) QCOMPARE(placed[i]->geometry(), where[i]);
        for (qsizetype i = placed.size(); i < made.size(); ++i) {
            QVERIFY(made.value(i));
            QVERIFY(made.value(i)->isHidden());
        }
        // Scrolled to them, they are shown where they were laid out.
        const QRect prepared = made.value(placed.size() + 2)->geometry();
        area.verticalScrollBar()->setValue(prepared.top());
        QVERIFY(made.value(placed.size() + 2)->isVisible());
        QCOMPARE(made.value(placed.size() + 2)->geometry(), prepared);
    }

    // Whatever the column makes before it shows, and between frames after,
    // shows only once placed: at its place, at full width, over no other,
    // alone or scrolled with a page, at every scroll position.
    void noCardShowsBeforeItIsPlaced_data() {
        QTest::addColumn<bool>("withPage");
        QTest::newRow("own scroll") << false;
        QTest::newRow("scrolled with its page") << true;
    }
    void noCardShowsBeforeItIsPlaced() {
        QFETCH(bool, withPage);
        // Cards whose height follows their width, filled before anything
        // shows, taller than a first guess: measured, they take the place of
        // some that were made for the guess.
        const auto makeCard = [](QWidget* parent) -> QWidget* {
            auto* card = new WrappingCard(parent, 120000);
            card->setAutoFillBackground(true);
            return card;
        };
        QWidget window;
        window.resize(500, 400);
        auto* layout = new QVBoxLayout(&window);
        SectionedPage* page = nullptr;
        LazyCardColumn* column = nullptr;
        std::unique_ptr<SectionedPage> ownPage;
        if (withPage) {
            ownPage = std::make_unique<SectionedPage>(makeCard);
            page = ownPage.get();
            page->page.setParent(&window);
            layout->addWidget(&page->page);
            column = page->column;
        } else {
            column = new LazyCardColumn(
                [&column, makeCard](qsizetype) { return makeCard(column->column()); }, &window);
            layout->addWidget(column);
        }
        column->setSpacing(12);
        column->setPrepareAhead(2);
        column->setCount(60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString problems =
            card_column_check::strayCardsWhileScrolling(column, page ? &page->page : nullptr);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        if (page) page->page.setParent(nullptr);
    }

    // With no card outside the view made at once, a placing makes only the
    // cards in view; the rest of the near range follows in idle turns, placed
    // where the estimate left room for them.
    void cardsOutsideTheViewFollowInIdleTurns() {
        RecordedColumn recorded;
        auto& [asked, made, area] = recorded;
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setMakeOutsideViewPerTurn(0);
        area.show();
        area.setCount(1000);
        const int viewHeight = area.viewport()->height();
        const auto inView = [&](qsizetype i) {
            const int top = area.verticalScrollBar()->value();
            return i * 110 + 110 > top && i * 110 < top + viewHeight;
        };
        QVERIFY(!made.isEmpty());
        for (qsizetype i : made.keys()) QVERIFY2(inView(i), qPrintable(QString::number(i)));
        // Two screens below come in the next turns, each where its place says.
        QTRY_VERIFY(made.value(2 * viewHeight / 110));
        QTRY_COMPARE(area.placedCards().size(), qsizetype(2 * viewHeight / 110 + 1));
        for (qsizetype i = 0; i < area.placedCards().size(); ++i)
            QCOMPARE(made.value(i)->geometry().top(), int(i) * 110);

        // A jump far down makes the cards in view within the step, then those around them.
        made.clear();
        asked.clear();
        area.verticalScrollBar()->setValue(500 * 110);
        QVERIFY(made.value(500));
        QVERIFY(made.value(500)->isVisible());
        for (qsizetype i : made.keys()) QVERIFY2(inView(i), qPrintable(QString::number(i)));
        QTRY_VERIFY(made.value(499));
        QTRY_VERIFY(made.value(500 + 2 * viewHeight / 110));
        QCOMPARE(made.value(499)->geometry().top(), 499 * 110);
    }

    // A column inside a longer page stands at its whole height and makes
    // only the cards near the page's view; Tab runs through the cards in
    // their order whatever order they were made in.
    void columnScrolledByItsPage() {
        QScrollArea page;
        page.setWidgetResizable(true);
        page.resize(300, 400);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* header = new QPushButton(QStringLiteral("topo"), content);
        header->setFixedHeight(500);
        layout->addWidget(header);
        QHash<qsizetype, QPointer<FixedCard>> made;
        LazyCardColumn* column = nullptr;
        auto* area = new LazyCardColumn([&](qsizetype i) -> QWidget* {
            if (!made.value(i)) {
                made[i] = new FixedCard(100, column->column());
                made[i]->setFocusPolicy(Qt::StrongFocus);
            }
            return made[i];
        }, content);
        column = area;
        layout->addWidget(area);
        auto* after = new QPushButton(QStringLiteral("fim"), content);
        layout->addWidget(after);
        page.setWidget(content);
        area->setSpacing(10);
        area->scrollWith(&page);
        area->chainFocusFrom(header);
        page.show();
        area->setCount(1000);
        QTRY_COMPARE(area->height(), 1000 * 110 - 10);
        QTRY_COMPARE(content->height(), 500 + area->height() + after->height());
        // The header fills the view: only the first cards, a screen below, exist.
        QVERIFY(made.contains(0));
        QVERIFY2(made.size() < 15, qPrintable(QString::number(made.size())));

        // The page scrolled to card 500: it stands in view, where its place says.
        page.verticalScrollBar()->setValue(500 + 500 * 110);
        QVERIFY(made.value(500));
        QCOMPARE(made.value(500)->geometry().top(), 500 * 110);
        QVERIFY(made.value(500)->isVisible());
        QVERIFY(made.value(0)->isHidden());
        QVERIFY(made.size() < 45);
        for (QWidget* card : area->placedCards()) QVERIFY(std::abs(card->geometry().top() - 500 * 110) < 1300);

        // Back at the top, after cards were made further down: Tab goes in order.
        page.verticalScrollBar()->setValue(0);
        QVERIFY(made.value(0)->isVisible());
        QWidget* stop = header;
        for (qsizetype i = 0; i < 3; ++i) {  // those placed below the header
            do stop = stop->nextInFocusChain();
            while (!(stop->focusPolicy() & Qt::TabFocus));
            QVERIFY2(stop == made.value(i).data(),
                     qPrintable(u"%1: %2 %3 (card %4)"_qs.arg(i).arg(stop->metaObject()->className(), stop->objectName())
                                    .arg(made.key(static_cast<FixedCard*>(stop), -1))));
        }
        // Keyboard: tabbing far down scrolls the page and brings the next cards.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        header->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 30; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), made.value(29).data());
        QVERIFY(page.verticalScrollBar()->value() > 0);
    }

    // A column whose cards grow when the page narrows tells the page's layout
    // so, though it learns its new width in the middle of that layout's pass:
    // what follows it moves down instead of lying under its cards.
    void pageMakesRoomWhenTheColumnGrowsInItsLayout() {
        SectionedPage p([](QWidget* parent) -> QWidget* { return new WrappingCard(parent); });
        p.sectionLayout->insertWidget(0, new QPushButton(QStringLiteral("título"), p.section));
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        p.column->setCount(3);
        const auto followsTheColumn = [&] { return p.after->y() >= p.section->geometry().bottom(); };
        QTRY_VERIFY(followsTheColumn());
        const int wide = p.column->height();

        p.page.resize(200, 400);
        QTRY_VERIFY(p.column->height() > wide);
        QTest::qWait(20);
        QVERIFY2(followsTheColumn(), qPrintable(u"section %1-%2, next at %3"_qs.arg(p.section->y())
                                                    .arg(p.section->geometry().bottom())
                                                    .arg(p.after->y())));
    }

    // A page whose layout requests got lost between its nested layouts (the
    // column grew, its section and the page did not) is set right in the
    // next turn, not left with its next part under the cards.
    void lostLayoutRequestIsMadeGoodInTheNextTurn() {
        SectionedPage p([](QWidget* parent) -> QWidget* { return new FixedCard(100, parent); });
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        p.column->setCount(1);
        QTRY_COMPARE(p.after->y(), p.section->y() + p.section->height());

        p.column->setCount(5);
        QCoreApplication::removePostedEvents(p.section, QEvent::LayoutRequest);
        QCoreApplication::removePostedEvents(p.content, QEvent::LayoutRequest);
        QCOMPARE(p.column->height(), 500);
        QTRY_COMPARE(p.section->height(), 500);
        QCOMPARE(p.after->y(), p.section->y() + p.section->height());
        QVERIFY(p.page.verticalScrollBar()->maximum() > 0);
        QCOMPARE(p.page.verticalScrollBar()->maximum(), p.content->height() - p.page.viewport()->height());
    }
};

QTEST_MAIN(TestLazyCardColumn)
#include "tst_lazy_card_column.moc"
