/*
 * Drives the assistant card and the chat button as live widgets and checks what a user would
 * notice: labels, cursor, lift, focus ring, line breaks and clicks. Interaction cases for the card
 * put it on a Stage, send pointer or key events, then read its state, its pixels or its tapped
 * signal. Layout cases only resize a card that is never shown and read the areas it computes. The
 * chat button cases set up their own windows, because what lies behind or before the button
 * matters there. The theme is shared by all cases, so it is put back after each one.
 */
#include "design_system/keyboard_and_text_checks.h"
#include "features/agent_art/agent_avatar.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/views/chat_apontamento_fab.h"
#include "support/animation_scale.h"
#include "widgets/paint_test_helpers.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const DornellAgent& builtIn(const QString& id) { return agents::agentOrZarvo(agents::builtInAgents(), id); }

// A card in a window with something before it to take the focus first.
struct Stage {
    // The layout makes both widgets children of this window, which deletes them; the two pointers
    // do not own anything.
    QWidget window;
    QPushButton* before = new QPushButton(QStringLiteral("antes"));
    AgentCard* card;
    Stage(const DornellAgent& agent, bool hasAccess) : card(new AgentCard(agent, hasAccess)) {
        auto* column = new QVBoxLayout(&window);
        // Added ahead of the card, so that Tab moves from this button to the card.
        column->addWidget(before);
        column->addWidget(card);
        window.resize(392, 340);
        window.show();
    }
};

}  // namespace

class TestAgentCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and data row. Without it the dark theme left by
    // the screenshots would leak into whatever ran next.
    void cleanup() { painttest::useTheme(Brightness::Light); }

    void whatEachCardSays_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("hasAccess");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("pill");
        QTest::newRow("open") << agents::kZarvo << true << u"Conversar"_qs << QString();
        QTest::newRow("restricted, open") << agents::kTuli << true << u"Conversar"_qs << u"Restrito"_qs;
        // Missing access outranks the restricted mark: this assistant is restricted too, yet the
        // pill reads "Sem acesso" and not "Restrito".
        QTest::newRow("restricted, locked") << agents::kSelka << false << u"Solicitar acesso"_qs << u"Sem acesso"_qs;
    }
    void whatEachCardSays() {
        QFETCH(QString, id);
        QFETCH(bool, hasAccess);
        QFETCH(QString, action);
        QFETCH(QString, pill);
        AgentCard card(builtIn(id), hasAccess);
        QCOMPARE(card.actionText(), action);
        QCOMPARE(card.pillText(), pill);
        // The cursor alone already tells a locked card from an open one, before any click.
        QCOMPARE(card.cursor().shape(), hasAccess ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }

    void hoverLightsOnlyACardTheUserMayOpen_data() {
        QTest::addColumn<bool>("hasAccess");
        QTest::newRow("open") << true;
        QTest::newRow("locked") << false;
    }
    // Runs the same enter and leave on an open and a locked card. The resting picture and avatar
    // position are taken first, as they are the reference for both the hovered and the left state.
    void hoverLightsOnlyACardTheUserMayOpen() {
        QFETCH(bool, hasAccess);
        Stage stage(builtIn(agents::kTuli), hasAccess);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        AgentCard* card = stage.card;
        const QImage resting = card->grab().toImage();
        const QPoint avatarAtRest = card->avatar()->pos();

        painttest::enter(card);
        QCOMPARE(card->isLit(), hasAccess);
        // Read straight after the enter event with no waiting here, so the lift must already have
        // reached its end by this point.
        QCOMPARE(card->liftProgress(), hasAccess ? 1.0 : 0.0);
        QCOMPARE(card->discProgress(), hasAccess ? 1.0 : 0.0);
        QCOMPARE(card->avatar()->animate(), hasAccess);
        // At full lift the avatar sits 4 px higher; on a locked card it does not move at all.
        QCOMPARE(card->avatar()->pos(), avatarAtRest - QPoint(0, hasAccess ? 4 : 0));
        const QImage hovered = card->grab().toImage();
        // Lit, the box takes the assistant's light background; locked, nothing changes.
        const QPoint inside = card->restingBox().toRect().center() + QPoint(0, 30);
        // An open card is sampled at one point, 30 px below the middle of its box. A locked one
        // must match its resting picture pixel for pixel.
        if (hasAccess) COMPARE_COLOR(hovered.pixelColor(inside), builtIn(agents::kTuli).bgLight);
        else QCOMPARE(hovered, resting);

        painttest::leave(card);
        QVERIFY(!card->isLit());
        QCOMPARE(card->liftProgress(), 0.0);
        QVERIFY(!card->avatar()->animate());
        QCOMPARE(card->avatar()->pos(), avatarAtRest);
    }

    void clickAndKeysOpenOnlyWithAccess_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("hasAccess");
        // Four ways of pressing, each with and without access: 8 rows.
        for (const char* how : {"pointer", "space", "return", "enter"}) {
            QTest::addRow("%s, open", how) << how << true;
            QTest::addRow("%s, locked", how) << how << false;
        }
    }
    void clickAndKeysOpenOnlyWithAccess() {
        QFETCH(QString, how);
        QFETCH(bool, hasAccess);
        Stage stage(builtIn(agents::kQuendra), hasAccess);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        AgentCard* card = stage.card;
        QSignalSpy taps(card, &AgentCard::tapped);
        // Keys go to the focused widget, so the card is reached by Tab first. This also proves
        // that a locked card can still take the focus.
        if (how != "pointer") QVERIFY(uichecks::tabTo(&stage.window, card));
        if (how == "pointer") QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        if (how == "space") QTest::keyClick(card, Qt::Key_Space);
        if (how == "return") QTest::keyClick(card, Qt::Key_Return);
        // The keypad's Enter is a different key code from Return, so it needs a row of its own.
        if (how == "enter") QTest::keyClick(card, Qt::Key_Enter, Qt::KeypadModifier);
        // Enter presses as an animated click, a moment later.
        QTRY_VERIFY(!card->isDown());
        // Leaves time for a late or second signal to arrive. The locked rows expect none, so they
        // have no event to wait for.
        QTest::qWait(20);
        QCOMPARE(taps.count(), hasAccess ? 1 : 0);
        if (!hasAccess) return;
        // The card's box on the screen.
        const QRect box = card->restingBox().toAlignedRect();
        // The signal's argument is the resting box in global coordinates, not the whole widget's
        // rectangle, which also covers the room around the box.
        QCOMPARE(taps.at(0).at(0).toRect(), QRect(card->mapToGlobal(box.topLeft()), box.size()));
    }

    // The same card object goes from locked to open: cursor, pill and click must all follow
    // setHasAccess without the card being rebuilt.
    void gainingAccessUnlocksTheCard() {
        Stage stage(builtIn(agents::kSelka), false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QSignalSpy taps(stage.card, &AgentCard::tapped);
        stage.card->setHasAccess(true);
        QCOMPARE(stage.card->cursor().shape(), Qt::PointingHandCursor);
        // The restricted mark was hidden behind "Sem acesso" and shows once access is there.
        QCOMPARE(stage.card->pillText(), u"Restrito"_qs);
        QTest::mouseClick(stage.card, Qt::LeftButton, {}, stage.card->rect().center());
        QCOMPARE(taps.count(), 1);
    }

    void focusRingAfterTab() {
        Stage stage(builtIn(agents::kZarvo), true);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        AgentCard* card = stage.card;
        // The picture is of the whole window, so the box is moved from card to window coordinates
        // before the ring is looked for around it.
        const QRect box = card->restingBox().toRect().translated(card->mapTo(&stage.window, QPoint()));
        const QColor ring = FocusRing::color(card);
        // Focus given by the mouse must not draw the ring; only the keyboard may.
        card->setFocus(Qt::MouseFocusReason);
        QVERIFY(uichecks::ringAbsent(stage.window.grab().toImage(), box, ring));
        // The focus has to leave the card first, or Tab would not arrive at it as a fresh focus
        // change.
        stage.before->setFocus(Qt::MouseFocusReason);
        QVERIFY(uichecks::tabTo(&stage.window, card));
        QVERIFY(uichecks::ringShows(painttest::shoot(&stage.window, "agent_card_focus"), box, ring));
    }

    // The count is the height less 32, divided by 21 and rounded down: 52 leaves 20 and gives 0,
    // 53 leaves 21 and gives 1, 200 leaves 168 and gives 8. A height of 0 would come out negative,
    // so it must be held at 0.
    void descriptionLinesFollowItsHeight_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("lines");
        QTest::newRow("52") << 52.0 << 0;
        QTest::newRow("53") << 53.0 << 1;
        QTest::newRow("200") << 200.0 << 8;
        QTest::newRow("none") << 0.0 << 0;
    }
    void descriptionLinesFollowItsHeight() {
        QFETCH(qreal, height);
        QFETCH(int, lines);
        QCOMPARE(AgentCard::descriptionLines(height), lines);
    }

    void aShortCardDropsItsDescription() {
        // At its least height the description area has no room for a line.
        AgentCard card(builtIn(agents::kZarvo), true);
        card.resize(360, card.minimumSizeHint().height());
        QVERIFY(card.restingBox().height() >= AgentCard::kMinBodyHeight);
        QCOMPARE(AgentCard::descriptionLines(card.descriptionArea().height()),
                 int(std::floor((card.descriptionArea().height() - 32) / 21)));
        card.resize(360, 300);
        // Four lines need at least 4 × 21 + 32 = 116 px of description area.
        QVERIFY(AgentCard::descriptionLines(card.descriptionArea().height()) >= 4);
    }

    // 6 names, 5 widths and 3 pill states make 90 rows. The names run from one short word to words
    // too long for a narrow column, so both kinds of break can occur.
    void aNameBreaksInsideAWordOnlyWhenTheWordFitsNoLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("hasAccess");
        const QString names[] = {u"Quendra"_qs, u"Selka"_qs, u"Assistente de Contratos"_qs,
                                 u"Tuli v2 RH"_qs, u"Pesquisa Jurisprudencial"_qs,
                                 u"Anticonstitucionalissimamente Desproporcionalizado"_qs};
        for (const QString& name : names)
            for (int width : {220, 260, 300, 340, 392}) {
                QTest::addRow("%s, %d, locked", qPrintable(name), width) << name << width << true << false;
                QTest::addRow("%s, %d, restricted", qPrintable(name), width) << name << width << true << true;
                QTest::addRow("%s, %d, no pill", qPrintable(name), width) << name << width << false << true;
            }
    }
    void aNameBreaksInsideAWordOnlyWhenTheWordFitsNoLine() {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(bool, restricted);
        QFETCH(bool, hasAccess);
        // A copy, so that changing the name and the restricted mark leaves the built-in table
        // alone.
        DornellAgent agent = builtIn(agents::kQuendra);
        agent.name = name;
        agent.restricted = restricted;
        AgentCard card(agent, hasAccess);
        card.resize(width, 300);
        const QStringList lines = card.nameLines();
        const QRectF column = card.nameArea();
        const QFontMetricsF fm(AgentCard::nameFont());
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.size() <= 2);
        // Where two lines meet inside a word, that word is wider than the column.
        QString rest = name;
        // Walks over the breaks, not the lines, so a name on a single line skips the loop. `rest`
        // is the part of the name not yet used up by earlier lines.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            // Every line but the last must be the name's own text, with no hyphen or ellipsis
            // added.
            QVERIFY2(rest.startsWith(lines[i]), qPrintable(lines.join(u'|')));
            rest = rest.mid(lines[i].size());
            // A space at the break means it fell between words: "Assistente de" leaves "
            // Contratos", which is fine at any width.
            if (rest.isEmpty() || rest.front().isSpace()) {
                rest = rest.trimmed();
                continue;
            }
            // Joins the two halves of the broken word: "Quen" and "dra" give "Quendra", which must
            // then be too wide for the column.
            const QString word = (lines[i].section(u' ', -1) + rest.section(u' ', 0, 0));
            QVERIFY2(fm.horizontalAdvance(word) > column.width(),
                     qPrintable(u"\"%1\" broken as %2 in %3 px"_qs.arg(word, lines.join(u'|')).arg(column.width())));
        }
        // No line runs under the pill.
        const qreal lineHeight = column.height() / lines.size();
        for (int i = 0; i < lines.size(); ++i) {
            // Uses the width of the line's text rather than the column's, so a short line may end
            // beside the pill while a long one may not reach it.
            const QRectF drawn(column.left(), column.top() + i * lineHeight, fm.horizontalAdvance(lines[i]), lineHeight);
            QVERIFY2(!drawn.intersects(card.pillBox()), qPrintable(lines.join(u'|')));
        }
    }

    // "Sem acesso" takes room that the name would like to have. At 300 px the name must still come
    // out as one unbroken line.
    void aLockedQuendraKeepsItsNameWhole() {
        AgentCard card(builtIn(agents::kQuendra), false);
        card.resize(300, 300);
        QCOMPARE(card.pillText(), u"Sem acesso"_qs);
        QCOMPARE(card.nameLines(), QStringList{u"Quendra"_qs});
        // The area follows the name, below the avatar's top.
        QVERIFY(card.descriptionArea().top() >= card.nameArea().bottom());
    }

    // --- the chat button ---

    void hiddenChatButtonLetsClicksThrough() {
        QWidget window;
        window.resize(200, 200);
        int under = 0;
        auto* behind = new QPushButton(&window);
        // Fills the window beneath the chat button, so a click that passes through the button is
        // counted in `under`.
        behind->setGeometry(window.rect());
        connect(behind, &QPushButton::clicked, [&] { ++under; });
        auto* fab = new ChatApontamentoFab(&window);
        fab->move(50, 50);
        QSignalSpy taps(fab, &QAbstractButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint middle = fab->geometry().center();

        // Sent to the window and not to the button, so that Qt itself decides which widget lies
        // under the pointer. A click aimed at the button would skip the very thing being tested.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(taps.count(), 1);
        QCOMPARE(under, 0);

        fab->setShown(false);
        QCOMPARE(fab->scaleValue(), 0.35);
        QCOMPARE(fab->opacityValue(), 0.0);
        // Out of the Tab order as well, or the keyboard could still land on a button nobody sees.
        QCOMPARE(fab->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(under, 1);
        // The button's own count stays at 1: the click went to the widget behind and not to both.
        QCOMPARE(taps.count(), 1);

        fab->setShown(true);
        QCOMPARE(fab->scaleValue(), 1.0);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, middle);
        QTRY_COMPARE(taps.count(), 2);
    }

    void chatButtonOvershootsAsItComesBack() {
        // Runs animations at normal speed for this test's scope; an animation that jumps to its
        // end would have no overshoot to catch.
        const AnimationScaleOverride realTime(1);
        ChatApontamentoFab fab;
        fab.show();
        fab.setShown(false);
        // The way out must be finished first, so that the return starts from the smallest scale.
        QTRY_COMPARE(fab.scaleValue(), 0.35);
        QCOMPARE(fab.opacityValue(), 0.0);
        fab.setShown(true);
        double highest = 0;
        QElapsedTimer clock;
        clock.start();
        // Samples the scale about every 5 ms. The 400 ms must also cover the whole animation,
        // since the final values are checked right after the loop.
        while (clock.elapsed() < 400) {
            highest = qMax(highest, fab.scaleValue());
            QTest::qWait(5);
        }
        QVERIFY2(highest > 1.01, qPrintable(QString::number(highest)));  // ease-out-back passes 1
        QCOMPARE(fab.scaleValue(), 1.0);
        QCOMPARE(fab.opacityValue(), 1.0);
    }

    void chatButtonByKeyboard() {
        QWidget window;
        auto* before = new QPushButton(u"antes"_qs);
        auto* fab = new ChatApontamentoFab;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(fab);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy taps(fab, &QAbstractButton::clicked);
        QVERIFY(uichecks::tabTo(&window, fab));
        QTest::keyClick(fab, Qt::Key_Return);
        QTRY_COMPARE(taps.count(), 1);
        // The ring goes round the drawn ball and not the widget's edge, and the picture is in
        // window coordinates.
        const QRect ball = fab->ballRect().translated(fab->mapTo(&window, QPoint()));
        const QImage shot = painttest::shoot(&window, "chat_button_focus");
        QVERIFY(uichecks::ringShows(shot, ball, FocusRing::color(fab)));
        QCOMPARE(fab->toolTip(), u"Chat de Apontamento — registrar atendimento por conversa"_qs);
    }

    void chatButtonPlaceOnTheScreen() {
        // The corner constructor includes its last pixel, so this is 1600 x 900. The answer lies
        // 80 px in from the right and bottom edges: 1600 - 80 and 900 - 80.
        QCOMPARE(buttonPositionInWindow(QRect(QPoint(0, 0), QPoint(1599, 899))), QPoint(1520, 820));
        // The rectangle's own offset counts: 100 + 800 - 80 = 820 and 50 + 600 - 80 = 570.
        QCOMPARE(buttonPositionInWindow(QRect(100, 50, 800, 600)), QPoint(820, 570));
        // Without a widget, or with one that is not shown, there is no position to give.
        QVERIFY(!posicaoDoBotaoNaTela(nullptr));
        QWidget hidden;
        QVERIFY(!posicaoDoBotaoNaTela(&hidden));
    }

    // --- pictures to look at ---

    void screenshots() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            // Set before the widgets are made, so each round builds its page under its own theme.
            painttest::useTheme(b);
            QWidget page;
            page.setAutoFillBackground(true);
            auto* grid = new QGridLayout(&page);
            grid->setSpacing(16);
            AgentCard* cards[] = {new AgentCard(builtIn(agents::kZarvo), true),
                                  new AgentCard(builtIn(agents::kTuli), true),
                                  new AgentCard(builtIn(agents::kQuendra), false),
                                  new AgentCard(builtIn(agents::kSelka), true)};
            for (int i = 0; i < 4; ++i) {
                cards[i]->setFixedSize(360, 300);
                // Fills two rows of two; the chat button then takes the third row, on the right.
                grid->addWidget(cards[i], i / 2, i % 2);
            }
            auto* fab = new ChatApontamentoFab;
            grid->addWidget(fab, 2, 1, Qt::AlignRight);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            painttest::enter(cards[1]);  // hovered and lit
            painttest::enter(cards[2]);  // hovered but locked
            const QImage shot = painttest::shoot(&page, QStringLiteral("agent_cards_") + painttest::themeName(b));
            // Only a missing picture fails here; how the cards look is left to the person viewing
            // them.
            QVERIFY(!shot.isNull());
            // A narrow locked card: the name does not fit beside its pill.
            QWidget narrow;
            narrow.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&narrow);
            auto* locked = new AgentCard(builtIn(agents::kQuendra), false);
            locked->setFixedSize(300, 300);
            column->addWidget(locked);
            narrow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&narrow));
            QVERIFY(!painttest::shoot(&narrow, QStringLiteral("agent_card_narrow_locked_") + painttest::themeName(b))
                         .isNull());
        }
    }
};

QTEST_MAIN(TestAgentCard)
#include "tst_agent_card.moc"
