/*
 * Shows the welcome block in a real window and checks its texts, its numbered question cards, its
 * keyboard path, its card heights and its light and dark rendering. Tests that need layout, pixels
 * or focus build a Stage, wait until the window is exposed or active, and then read the block
 * through its accessors. New values go in through present() on a live block, which must update the
 * cards already there. The greeting rule is also tested alone, as a plain function without a
 * window.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/welcome.h"
#include "features/quendra/views/view_parts.h"

#include "widgets/paint_test_helpers.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Picked by position: the tests need at least three built-in agents, and reordering that list
// points them at another one.
const DornellAgent& quendra() { return agents::builtInAgents()[2]; }
CoresDoQuendra cores(bool escuro = false) { return CoresDoQuendra::de(quendra(), escuro); }

// The window is a value and the block is its child, so leaving a test's scope destroys both.
struct Stage {
    QWidget window;
    // Owned by the window as its parent. It is declared after the window because its initializer
    // passes the window's address, and members are built in declaration order.
    QuendraWelcome* block;
    explicit Stage(QuendraWelcome::Values valores, bool dark = false)
        : block(new QuendraWelcome(std::move(valores), cores(dark), &window)) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(block);
        QPalette pal = window.palette();
        // The block is judged over the agent's background for the chosen mode, so a grab shows its
        // colours on the surface that goes with them.
        pal.setColor(QPalette::Window, dark ? quendra().bgDark : quendra().bgLight);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        window.resize(900, 640);
        window.show();
        // Focus tests wait for an active window, which showing it does not guarantee.
        window.activateWindow();
    }
};

}  // namespace

class TestWelcome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The greeting uses the first word alone, and a name of blanks falls back to the same text as
    // no name at all.
    void greeting_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words") << std::optional<QString>(u"Ana Beatriz Lima"_qs) << "Olá, Ana.";
        QTest::newRow("one word") << std::optional<QString>(u"Ramires"_qs) << "Olá, Ramires.";
        QTest::newRow("no user") << std::optional<QString>() << "Olá, Colaborador.";
        QTest::newRow("blank name") << std::optional<QString>(u"  "_qs) << "Olá, Colaborador.";
    }
    void greeting() {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, expected);
        QCOMPARE(quendraGreeting(name), expected);
    }

    void showsTheEntrysSuggestionsNumbered() {
        Stage stage({u"Ana Lima"_qs, quendra().suggestions});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCOMPARE(stage.block->kicker()->text(), u"BASE DE CONHECIMENTO DO DEPARTAMENTO"_qs);
        QCOMPARE(stage.block->greeting()->text(), u"Olá, Ana."_qs);
        QCOMPARE(stage.block->linha()->text(),
                 u"Pergunte sobre normas técnicas, relatórios de ensaio e documentação interna. Cada resposta vem "
                 u"com os trechos de origem."_qs);
        // With no suggestions the size check and the loop below would pass without looking at a
        // single card.
        QVERIFY(!quendra().suggestions.isEmpty());
        QCOMPARE(stage.block->suggestions().size(), quendra().suggestions.size());
        for (int i = 0; i < stage.block->suggestions().size(); ++i) {
            // Numbers start at one and are padded to two digits: index 0 gives "01", index 9 would
            // give "10".
            QCOMPARE(stage.block->suggestions()[i]->numero(), QStringLiteral("%1").arg(i + 1, 2, 10, QChar(u'0')));
            QCOMPARE(stage.block->suggestions()[i]->pergunta(), quendra().suggestions[i]);
        }
        QVERIFY(stage.block->widget()->findChildren<QWidget*>().size() > 0);
        // The limit is read on the greeting's parent, since the block itself is laid out across
        // the 900 pixel window.
        QVERIFY(stage.block->greeting()->parentWidget()->width() <= QuendraWelcome::kMaxWidth);
    }

    // Every card is reached by Tab with a ring and reports its question on Return or a click.
    void keyboardAndClicksReportTheQuestion() {
        // The theme is set before the block is built, because the ring's colour is later looked
        // for in the grabbed pixels.
        painttest::useTheme(Brightness::Light);
        const QStringList suggestions{u"Quais ensaios a NT-204 exige?"_qs, u"Resuma o RE-118."_qs};
        Stage stage({std::nullopt, suggestions});
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QSignalSpy chosen(stage.block, &QuendraWelcome::suggestionChosen);
        for (QuendraSuggestion* card : stage.block->suggestions()) {
            QVERIFY(uichecks::tabTo(&stage.window, card));
            const QImage shot = stage.window.grab().toImage();
            // The grab covers the whole window, so the card's corner is mapped from its own
            // coordinates to the window's.
            const QRect shape(card->mapTo(&stage.window, QPoint()), card->size());
            QVERIFY(uichecks::ringShows(shot, shape, FocusRing::color(card), true));
            QTest::keyClick(card, Qt::Key_Return);
        }
        QTRY_COMPARE(chosen.size(), 2);  // Return presses as an animated click
        // A mouse click reports before the call returns, so the count can be compared at once,
        // without the retry that Return needs.
        QTest::mouseClick(stage.block->suggestions()[0], Qt::LeftButton);
        QCOMPARE(chosen.size(), 3);
        // The rows follow the order of the presses: Return on the first card, Return on the
        // second, then the click on the first again.
        QCOMPARE(chosen[0][0].toString(), suggestions[0]);
        QCOMPARE(chosen[1][0].toString(), suggestions[1]);
        QCOMPARE(chosen[2][0].toString(), suggestions[0]);
    }

    // The name is cut at the blank, so the tags stay around "Ana". The label's text() would be the
    // same if the tags were rendered as bold, which is why a second check looks at how it is
    // shown.
    void nameShownLiterally() {
        Stage stage({u"<b>Ana</b> Lima"_qs, {}});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QCOMPARE(stage.block->greeting()->text(), u"Olá, <b>Ana</b>."_qs);
        QVERIFY(uichecks::showsLiterally(stage.block->greeting()));
    }

    // Changing the name and the colours must not rebuild the cards, or a keyboard user would lose
    // their place.
    void setterKeepsFocus() {
        Stage stage({u"Ana"_qs, quendra().suggestions});
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QuendraSuggestion* second = stage.block->suggestions()[1];
        QVERIFY(uichecks::tabTo(&stage.window, second));
        stage.block->present({u"Bruno"_qs, quendra().suggestions}, cores(true));
        QCOMPARE(stage.block->greeting()->text(), u"Olá, Bruno."_qs);
        // Identity is compared first: a failed QCOMPARE leaves the function, so the old pointer is
        // only asked for its focus while it is still the card in the list.
        QCOMPARE(stage.block->suggestions()[1], second);
        QVERIFY(second->hasFocus());
    }

    // A card reused for a longer question grows to hold it, at a width it
    // was measured at before; narrower cards are taller.
    void cardHeightFollowsItsQuestion() {
        const QString shortQuestion = u"Resuma o RE-118."_qs;
        const QString longQuestion =
            u"Quais ensaios a NT-204 exige para o recebimento de matéria-prima e quem assina o relatório de "
            u"inspeção quando o responsável pela metrologia do departamento está de férias?"_qs;
        Stage stage({std::nullopt, {shortQuestion}});
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QuendraSuggestion* card = stage.block->suggestions().first();
        // The same width is used before and after the change, so a height remembered for the short
        // question would be caught.
        const int width = card->width();
        const int shortHeight = card->heightForWidth(width);
        QCOMPARE(card->height(), shortHeight);
        stage.block->present({std::nullopt, {longQuestion}}, cores());
        QCOMPARE(stage.block->suggestions().first(), card);
        QVERIFY(card->heightForWidth(width) > shortHeight);
        QVERIFY(card->heightForWidth(width / 2) > card->heightForWidth(width));
        // The layout takes up the new height through the event loop, so the comparison is retried
        // until the card has been resized.
        QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        // The row's brightness sets both the theme and the Stage's colours; the two have to agree
        // for a true picture.
        Stage stage({u"Ana Beatriz Lima"_qs, quendra().suggestions}, brightness == Brightness::Dark);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // The theme's name is part of the picture's name, which keeps the light and dark rows
        // apart. The test itself only asks that a picture was made.
        const QImage shot = painttest::shoot(
            &stage.window, QStringLiteral("quendra_welcome_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
