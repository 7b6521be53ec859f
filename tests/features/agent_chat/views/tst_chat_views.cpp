// The chat screen's views on their own: what they show for the values they
// are given and which controls they offer.
#include "design_system/atoms/animation_loop.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "features/agent_chat/screen/agent_screen.h"
#include "features/agent_chat/views/code_block.h"
#include "features/agent_chat/views/history_sheet.h"
#include "features/agent_chat/views/message_bubble.h"
#include "features/agent_chat/views/tool_card.h"
#include "features/agent_chat/views/typing_indicator.h"
#include "features/agent_chat/views/visible_text.h"
#include "features/agents/dornell_agent.h"
#include "widgets/composer_field.h"
#include "widgets/paint_test_helpers.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

// Checks the chat views as standalone widgets, without a server or session: each test builds a
// view from fixed values, then reads its accessors, its painted pixels and the signals it sends.
// toolEntry makes the entries that the card and chip tests start from, and Host puts a single view
// into a real shown window, because visibility, focus and final sizes mean little before a window
// is exposed. Table-driven tests come in pairs: the function ending in _data fills named columns
// and its partner fetches them by the same names. The metatype declarations let these enums and
// the optional status travel through those columns.
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(ToolPhase)
Q_DECLARE_METATYPE(StatusRole)
Q_DECLARE_METATYPE(std::optional<ToolExitStatus>)

using namespace painttest;

namespace {

// Takes the first built-in agent by position, so the order of that list matters here: several
// tests expect texts with the name Zarvo. It hands out a reference, which needs the list to
// outlive every widget built from it.
const DornellAgent& zarvo() { return agents::builtInAgents().at(0); }

// Builds an entry in the shape its phase calls for. A policy decision exists only while awaiting
// approval, and a result only when a status is passed. An output given without a status is
// therefore dropped, and done without a status yields an entry with no result, which the chip test
// uses on purpose.
ToolEntry toolEntry(ToolPhase phase, std::optional<ToolExitStatus> status = std::nullopt, QString output = {}) {
    ToolEntry entry;
    entry.action.id = QStringLiteral("a1");
    entry.action.kind = AgentToolKind::powershell;
    entry.action.tool = QStringLiteral("powershell");
    entry.action.command = QStringLiteral("Get-Service Spooler");
    entry.action.reason = QStringLiteral("Ver se o spooler está parado.");
    entry.phase = phase;
    if (phase == ToolPhase::awaitingApproval)
        entry.decision = PolicyDecision{PolicyVerdict::needsApproval, QStringLiteral("Comando altera o sistema.")};
    // The result is derived from the action, so this has to come after the action's fields are
    // filled in.
    if (status) entry.result = AgentToolResult::forAction(entry.action, *status, output);
    return entry;
}

// A page wide enough for a card, holding one view as the list would.
struct Host {
    // Held by value, so the page and the view parented to it go away together with the Host. The
    // view must come from new and must not be deleted by the test.
    QWidget page;
    // The height comes from the view's own answer for the width left after 24 pixels of margins.
    // With the default 760 that is heightForWidth(736) plus 40 spare, and never less than 200,
    // which also covers a view that answers -1 because it has no height for width.
    explicit Host(QWidget* view, int width = 760) {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(view);
        layout->addStretch(1);
        view->setParent(&page);
        page.resize(width, qMax(200, view->heightForWidth(width - 24) + 40));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
};

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared, except init and the
// _data functions, which it calls around them.
class TestChatViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and again before each data row, so a row that switched to the dark
    // theme and stopped early cannot colour the next one.
    void init() { useTheme(Brightness::Light); }

    // A command or its output is read-only: selectable, with no caret blinking.
    void codeBlockShowsNoCaret() {
        CodeBlock block(QStringLiteral("Get-Service -Name Spooler"), false);
        block.resize(400, block.heightForWidth(400));
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        // The mask tests the Tab bit alone, so a wider policy such as StrongFocus passes too. The
        // keyboard must still reach the text to select and copy it, even though no caret blinks.
        QCOMPARE(block.editor()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QVERIFY(!uichecks::caretBlinks(block.editor()));
    }

    // Each text goes through two renderings. The command form marks every control character, since
    // the user approves what it shows; the output form lets tabs and ordinary line breaks through
    // so that normal program output stays readable.
    void controlAndInvisibleCharactersShow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << QStringLiteral("Get-Service | Select Name") << QStringLiteral("Get-Service | Select Name")
                               << QStringLiteral("Get-Service | Select Name");
        QTest::newRow("accents stay") << QStringLiteral("Serviço ação") << QStringLiteral("Serviço ação")
                                      << QStringLiteral("Serviço ação");
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + "b" << QStringLiteral("a␀b") << QStringLiteral("a␀b");
        QTest::newRow("escape") << QStringLiteral("\x1b[2J") << QStringLiteral("␛[2J") << QStringLiteral("␛[2J");
        QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a␡") << QStringLiteral("a␡");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a␉b") << QStringLiteral("a\tb");
        // In a command the line feed gets its symbol and still breaks the line, so a second line
        // is seen as part of the command. In output the break alone is enough.
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a␊\nb") << QStringLiteral("a\nb");
        // A lone carriage return is marked in both forms, because a terminal would go back to the
        // line's start and write "rm" over "safe".
        QTest::newRow("carriage return") << QStringLiteral("safe\rrm") << QStringLiteral("safe␍rm")
                                         << QStringLiteral("safe␍rm");
        // Output folds the Windows pair into one plain break, unlike the lone carriage return
        // above. A command keeps both symbols, followed by a single real break.
        QTest::newRow("crlf") << QStringLiteral("a\r\nb") << QStringLiteral("a␍␊\nb") << QStringLiteral("a\nb");
        // Characters with no visible shape are spelled out as their code point in braces, at the
        // place where they stand. Without that, this name would look the same as the real
        // Get-Item.
        QTest::newRow("zero width space") << QStringLiteral("Get\u200B-Item") << QStringLiteral("Get\\u{200B}-Item")
                                          << QStringLiteral("Get\\u{200B}-Item");
        // This character reverses the display order of what follows it, so a command could read
        // differently from what runs. Spelling it out keeps the text in its stored order.
        QTest::newRow("right-to-left override") << QStringLiteral("a\u202Eb") << QStringLiteral("a\\u{202E}b")
                                                << QStringLiteral("a\\u{202E}b");
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << QStringLiteral("a\\u{00A0}b")
                                        << QStringLiteral("a\\u{00A0}b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u{2028}b")
                                        << QStringLiteral("a\\u{2028}b");
        QTest::newRow("next line (C1)") << QStringLiteral("a\u0085b") << QStringLiteral("a\\u{0085}b")
                                        << QStringLiteral("a\\u{0085}b");
        QTest::newRow("hangul filler") << QStringLiteral("a\u3164b") << QStringLiteral("a\\u{3164}b")
                                       << QStringLiteral("a\\u{3164}b");
        // This code point lies above U+FFFF and takes two UTF-16 units in a QString. The expected
        // text has one escape, E0041, so the renderer has to join the pair before it decides;
        // going unit by unit would give two escapes.
        const char32_t tag = 0xE0041;
        QTest::newRow("tag character") << QStringLiteral("a") + QString::fromUcs4(&tag, 1)
                                       << QStringLiteral("a\\u{E0041}") << QStringLiteral("a\\u{E0041}");
        // Half of a surrogate pair is no character by itself. It is shown as the replacement code
        // point FFFD instead of being dropped, so the reader still sees that something stood
        // there.
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(char16_t(0xD800)) << QStringLiteral("a\\u{FFFD}")
                                        << QStringLiteral("a\\u{FFFD}");
    }
    void controlAndInvisibleCharactersShow() {
        QFETCH(QString, text);
        QFETCH(QString, command);
        QFETCH(QString, output);
        QCOMPARE(VisibleText::command(text), command);
        QCOMPARE(VisibleText::output(text), output);
    }

    // Server text in a bubble is never read as markup.
    void bubbleTextIsPlain_data() {
        // The role travels as an int because ChatRole is not among the metatypes declared above;
        // the test casts it back.
        QTest::addColumn<int>("role");
        QTest::newRow("assistant") << int(ChatRole::agent);
        QTest::newRow("user") << int(ChatRole::user);
    }
    void bubbleTextIsPlain() {
        QFETCH(int, role);
        const QString markup = QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\"> &amp;");
        auto* bubble = new MessageBubble(ChatMessage(ChatRole(role), markup), zarvo(),
                                         ChatColors::of(zarvo(), false), false);
        Host host(bubble);
        // The label must hold the string exactly as given, with the tags and the "&amp;" neither
        // removed, decoded nor escaped a second time. The checks after it cover the label's format
        // and what it really shows.
        QCOMPARE(bubble->label()->text(), markup);
        QCOMPARE(bubble->label()->textFormat(), Qt::PlainText);
        QVERIFY(uichecks::showsLiterally(bubble->label()));
    }

    // The user's bubble sits on the right in the accent, the assistant's on
    // the left after its avatar, neither wider than 55 % of the width.
    void bubblesSitOnTheirSpeakersSide() {
        // 80 times 8 characters makes 640, enough to push both bubbles against their width limit.
        // With a short text the width checks below would pass without proving anything.
        const QString longText = QString(QStringLiteral("palavra ")).repeated(80);
        auto* user = new MessageBubble(ChatMessage(ChatRole::user, longText), zarvo(), ChatColors::of(zarvo(), false), false);
        auto* agent = new MessageBubble(ChatMessage(ChatRole::agent, longText), zarvo(), ChatColors::of(zarvo(), false), false);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        // Without margins each view is as wide as the page, 1000 pixels, so 55 % comes to the 550
        // checked below.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(user);
        layout->addWidget(agent);
        page.resize(1000, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // QRect::right() is left plus width minus 1, so a bubble flush with the edge ends at
        // width() - 1.
        QCOMPARE(user->bubbleRect().right(), user->width() - 1);
        QCOMPARE(agent->bubbleRect().left(), MessageBubble::kAvatarSize + MessageBubble::kAvatarGap);
        QVERIFY(user->bubbleRect().width() <= 550);
        QVERIFY(agent->bubbleRect().width() <= 550);
        const QImage shot = page.grab().toImage();
        // Samples the middle column 3 pixels above the bubble's lower edge, in the padding under
        // the text, so that no letter is hit. For a 100 pixel high bubble starting at 0 that is
        // row 49 + 50 - 3 = 96 of 99.
        const QPoint inUser = user->mapTo(&page, user->bubbleRect().center() + QPoint(0, user->bubbleRect().height() / 2 - 3));
        QVERIFY(near(shot.pixelColor(inUser), zarvo().accent, 6));
    }

    // While an entry is waiting or running the phase alone picks the look; once done, the exit
    // status does. Every status used here has its own text, while roles repeat, such as warning
    // for both waiting and timeout.
    void statusChipFollowsPhaseAndStatus_data() {
        QTest::addColumn<ToolPhase>("phase");
        QTest::addColumn<std::optional<ToolExitStatus>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusRole>("role");
        QTest::newRow("awaiting") << ToolPhase::awaitingApproval << std::optional<ToolExitStatus>() << "Aguardando"
                                  << StatusRole::warning;
        QTest::newRow("running") << ToolPhase::running << std::optional<ToolExitStatus>() << "Executando"
                                 << StatusRole::info;
        QTest::newRow("ok") << ToolPhase::done << std::optional(ToolExitStatus::ok) << "Concluído" << StatusRole::success;
        QTest::newRow("denied") << ToolPhase::done << std::optional(ToolExitStatus::denied) << "Bloqueado"
                                << StatusRole::danger;
        QTest::newRow("cancelled") << ToolPhase::done << std::optional(ToolExitStatus::cancelled) << "Recusado"
                                   << StatusRole::neutral;
        QTest::newRow("timeout") << ToolPhase::done << std::optional(ToolExitStatus::timeout) << "Timeout"
                                 << StatusRole::warning;
        QTest::newRow("error") << ToolPhase::done << std::optional(ToolExitStatus::error) << "Erro" << StatusRole::danger;
        // A finished entry that carries no result is shown as an error, so a lost result cannot
        // pass for success.
        QTest::newRow("done without result") << ToolPhase::done << std::optional<ToolExitStatus>() << "Erro"
                                             << StatusRole::danger;
    }
    void statusChipFollowsPhaseAndStatus() {
        QFETCH(ToolPhase, phase);
        QFETCH(std::optional<ToolExitStatus>, status);
        QFETCH(QString, text);
        QFETCH(StatusRole, role);
        const StatusChip::Look look = StatusChip::lookFor(toolEntry(phase, status));
        QCOMPARE(look.text, text);
        QCOMPARE(look.role, role);
        // What is drawn: the label and icon in the role's ink, in either theme.
        for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
            useTheme(b);
            StatusChip chip;
            chip.setEntry(toolEntry(phase, status));
            // The chip is never shown, so no layout gives it a size. grab() can paint a hidden
            // widget, but it needs this size first.
            chip.resize(chip.sizeHint());
            const QImage shot = chip.grab().toImage();
            // Read after useTheme, because the ink for the same role comes from the theme in
            // force.
            const QColor ink = toneOf(theme().status, role).ink;
            // Counts pixels within 24 of the ink. Smooth edges blend into the background, so an
            // exact match would miss much of the drawing, and asking for more than 20 keeps a few
            // stray pixels from passing.
            int inked = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) inked += near(shot.pixelColor(x, y), ink, 24);
            QVERIFY2(inked > 20, themeName(b));
        }
        useTheme(Brightness::Light);
    }

    void toolLabelByKind_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("label");
        QTest::newRow("powershell") << "powershell" << "COMANDO NA MÁQUINA";
        QTest::newRow("machine info") << "machineInfo" << "COLETA DE INFORMAÇÕES";
        // An unknown tool's name appears verbatim in brackets, so the user still learns what was
        // asked for. The markup shows that the name is not altered on its way into the label.
        QTest::newRow("unknown") << "<b>rm</b>" << "FERRAMENTA (<b>rm</b>)";
    }
    void toolLabelByKind() {
        QFETCH(QString, tool);
        QFETCH(QString, label);
        AgentAction action;
        action.tool = tool;
        // The kind is derived from the name, so each row covers the name lookup as well as the
        // label.
        action.kind = agentToolKindFromString(tool);
        QCOMPARE(ToolCard::toolLabel(action), label);
    }

    // Awaiting approval: the assistant's reason and the policy's verdict are
    // two labels, the command shows whole with its hidden characters marked,
    // and "Executar" neither takes the focus nor answers an Enter elsewhere.
    void approvalCardShowsWhatRuns() {
        ToolEntry entry = toolEntry(ToolPhase::awaitingApproval);
        // Hides two things a careless display would lose: a zero width space inside a file name,
        // and a second command after a line break.
        entry.action.command = QStringLiteral("Get-Item C:\\a\u200B.txt\r\nRemove-Item C:\\x");
        entry.action.reason = QStringLiteral("<i>Só leitura</i>");
        auto* card = new ToolCard(entry, zarvo(), ChatColors::of(zarvo(), false));
        Host host(card);
        // A second focusable widget, so that Enter can be pressed while the focus is surely
        // outside the card.
        auto* field = new QLineEdit(&host.page);
        host.page.layout()->addWidget(field);
        field->setFocus();
        QVERIFY(card->runButton()->isVisible());
        QVERIFY(card->refuseButton()->isVisible());
        QVERIFY(!card->runButton()->hasFocus());
        QCOMPARE(card->reasonLabel()->text(), entry.action.reason);
        QVERIFY(uichecks::showsLiterally(card->reasonLabel()));
        QCOMPARE(card->verdictLabel()->text(), QStringLiteral("Comando altera o sistema."));
        QVERIFY(card->reasonLabel() != card->verdictLabel());
        const QString shown = card->commandBlock()->editor()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("\\u{200B}")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("␍␊")));
        QVERIFY(shown.contains(QStringLiteral("Remove-Item C:\\x")));
        QVERIFY(!card->commandBlock()->editor()->acceptRichText());

        QSignalSpy decided(card, &ToolCard::decided);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(&host.page, Qt::Key_Return);
        QCOMPARE(decided.count(), 0);
        // Both buttons are pressed on the same card and both are reported: the card sends the
        // decision, true to run and false to refuse, and does not lock itself after the first.
        // Moving the entry to its next phase is left to the receiver, through setEntry.
        QTest::mouseClick(card->runButton(), Qt::LeftButton);
        QTest::mouseClick(card->refuseButton(), Qt::LeftButton);
        QCOMPARE(decided.count(), 2);
        QCOMPARE(decided.at(0).at(0).toBool(), true);
        QCOMPARE(decided.at(1).at(0).toBool(), false);
        // Reached by Tab, it answers the keyboard like any button.
        QVERIFY(uichecks::tabTo(&host.page, card->runButton()));
        // Space is the usual key for pressing a focused button, so this decision counts as the
        // third.
        QTest::keyClick(card->runButton(), Qt::Key_Space);
        QCOMPARE(decided.count(), 3);
    }

    // Reached with Tab, a chat button draws the focus ring inside its shape.
    void buttonsShowTheFocusRing() {
        auto* card = new ToolCard(toolEntry(ToolPhase::awaitingApproval), zarvo(), ChatColors::of(zarvo(), false));
        Host host(card);
        host.page.activateWindow();
        // A widget has keyboard focus only in an active window, so being exposed is not enough for
        // this test.
        QVERIFY(QTest::qWaitForWindowActive(&host.page));
        ChatButton* run = card->runButton();
        // The picture is of the whole page, so the button's rectangle is mapped into page
        // coordinates first.
        const QRect shape(run->mapTo(&host.page, QPoint(0, 0)), run->size());
        const QColor ring = FocusRing::color(run);
        // Looks for the ring before focus arrives as well; otherwise a border that is always drawn
        // in that colour would pass for it.
        QVERIFY(uichecks::ringAbsent(host.page.grab().toImage(), shape, ring, true));
        QVERIFY(uichecks::tabTo(&host.page, run));
        const QImage focused = shoot(&host.page, QStringLiteral("chat-run-button-focused"));
        QVERIFY(uichecks::ringShows(focused, shape, ring, true));
    }

    void approvalWithoutReasonAsksPlainly() {
        ToolEntry entry = toolEntry(ToolPhase::awaitingApproval);
        // The decision can be dereferenced because toolEntry fills it for this phase. With both
        // reasons empty the verdict falls back to a fixed sentence, while the assistant's label is
        // hidden instead of left blank.
        entry.decision->reason.clear();
        entry.action.reason.clear();
        auto* card = new ToolCard(entry, zarvo(), ChatColors::of(zarvo(), false));
        Host host(card);
        QCOMPARE(card->verdictLabel()->text(), QStringLiteral("Requer sua aprovação para executar."));
        QVERIFY(!card->reasonLabel()->isVisible());
    }

    // The card changes in place through its phases.
    void cardFollowsItsEntry() {
        auto* card = new ToolCard(toolEntry(ToolPhase::running), zarvo(), ChatColors::of(zarvo(), false));
        Host host(card);
        QVERIFY(card->runningLabel()->isVisible());
        QCOMPARE(card->runningLabel()->text(), QStringLiteral("Executando…"));
        QVERIFY(!card->runButton()->isVisible());
        QVERIFY(!card->outputBlock()->isVisible());
        // Success with empty output still opens the output block, with a placeholder, so the user
        // can tell it from a command whose output has not arrived.
        card->setEntry(toolEntry(ToolPhase::done, ToolExitStatus::ok, QString()));
        QVERIFY(!card->runningLabel()->isVisible());
        QVERIFY(card->outputBlock()->isVisible());
        QCOMPARE(card->outputBlock()->text(), QStringLiteral("(sem saída)"));
        QVERIFY(!card->truncatedLabel()->isVisible());
        ToolEntry truncated = toolEntry(ToolPhase::done, ToolExitStatus::ok, QStringLiteral("<b>saída</b>"));
        // The result exists because a status was passed. Truncation is a flag beside the output,
        // so the notice has its own label and the output text stays unchanged.
        truncated.result->truncated = true;
        card->setEntry(truncated);
        QCOMPARE(card->outputBlock()->text(), QStringLiteral("<b>saída</b>"));
        QVERIFY(card->truncatedLabel()->isVisible());
        QCOMPARE(card->truncatedLabel()->text(), QStringLiteral("Saída truncada."));
    }

    // A long output stays 220 pixels high and scrolls inside.
    void longOutputScrollsInside() {
        QStringList lines;
        for (int i = 0; i < 200; ++i) lines << QStringLiteral("linha %1").arg(i);
        auto* card = new ToolCard(toolEntry(ToolPhase::done, ToolExitStatus::ok, lines.join('\n')), zarvo(),
                                  ChatColors::of(zarvo(), false));
        Host host(card);
        // Retries because the height settles only after pending layout events have run.
        QTRY_COMPARE(card->outputBlock()->height(), ToolCard::kOutputMaxHeight);
        QScrollBar* bar = card->outputBlock()->editor()->verticalScrollBar();
        // A maximum above 0 means the text is taller than the visible part, so the limit hides
        // nothing for good: the last line can be scrolled to.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        // A short one is as high as its text.
        auto* shortCard = new ToolCard(toolEntry(ToolPhase::done, ToolExitStatus::ok, QStringLiteral("ok")), zarvo(),
                                       ChatColors::of(zarvo(), false));
        Host other(shortCard);
        QVERIFY(shortCard->outputBlock()->height() < 60);
    }

    // The rows fit one curve: p = t + 0.15 × dot, wrapped into 0 to 1, c = distance of p from 0.3,
    // and rise = 3 × (1 - 3c), not below 0. So dot 0 peaks at t = 0.3, dot 1 at 0.15 and dot 2 at
    // 0.
    void typingDotsRiseInTurn_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("dot");
        QTest::addColumn<double>("rise");
        QTest::addColumn<double>("opacity");
        QTest::newRow("first at its peak") << 0.3 << 0 << 3.0 << 1.0;
        QTest::newRow("second 0.15 later") << 0.15 << 1 << 3.0 << 1.0;
        QTest::newRow("third 0.3 later") << 0.0 << 2 << 3.0 << 1.0;
        // 0.9 + 0.3 = 1.2 wraps to 0.2, so c = 0.1 and the rise is 3 × 0.7 = 2.1, the same as for
        // the first dot at 0.2. Without the wrap the dot would lie flat here and jump when t
        // starts again.
        QTest::newRow("third wraps round") << 0.9 << 2 << 2.1 << 1.0;
        QTest::newRow("on the way up") << 0.2 << 0 << 2.1 << 1.0;
        QTest::newRow("close to the peak") << 0.25 << 0 << 2.55 << 1.0;
        // Here c is 0.3, so the dot is still 3 × 0.1 = 0.3 up but already dimmed. Opacity drops
        // slightly before the movement ends at c = 1/3, so the two need separate expectations.
        QTest::newRow("dimmed from c = 0.3") << 0.0 << 0 << 0.3 << 0.4;
        QTest::newRow("resting from c = 1/3") << 0.65 << 0 << 0.0 << 0.4;
        QTest::newRow("resting") << 0.7 << 0 << 0.0 << 0.4;
    }
    void typingDotsRiseInTurn() {
        QFETCH(double, t);
        QFETCH(int, dot);
        QFETCH(double, rise);
        QFETCH(double, opacity);
        // Sums such as 0.9 + 0.3 are not exact in binary, hence a tolerance in place of equality.
        QVERIFY2(qAbs(TypingIndicator::dotRise(t, dot) - rise) < 1e-9,
                 qPrintable(QString::number(TypingIndicator::dotRise(t, dot))));
        QCOMPARE(TypingIndicator::dotOpacity(t, dot), opacity);
    }

    // In the dark theme the indicator's bubble stays white.
    void typingBubbleIsWhiteInBothThemes_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void typingBubbleIsWhiteInBothThemes() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        // Paints the page in the agent's background for the theme, so in the dark theme a white
        // pixel can come only from the bubble.
        pal.setColor(QPalette::Window, brightness == Brightness::Dark ? zarvo().bgDark : zarvo().bgLight);
        page.setPalette(pal);
        auto* typing = new TypingIndicator(zarvo(), &page);
        typing->setGeometry(10, 10, 300, TypingIndicator::kBubbleHeight);
        page.resize(320, 60);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(typing->loop()->isRunning());
        const QImage shot = page.grab().toImage();
        // bubbleRect is relative to the indicator, which sits at 10, 10, while the picture is of
        // the page; the shift brings both into the same coordinates.
        const QRect bubble = typing->bubbleRect().translated(typing->pos());
        QCOMPARE(shot.pixelColor(bubble.left() + 20, bubble.top() + 4), QColor(Qt::white));
    }

    void composerControls_data() {
        QTest::addColumn<bool>("canAttach");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("dictation");
        QTest::newRow("IT assistant, idle") << true << false << true;
        QTest::newRow("IT assistant, busy") << true << true << true;
        QTest::newRow("other assistant") << false << false << true;
        QTest::newRow("other assistant, busy, no voice") << false << true << false;
    }
    void composerControls() {
        QFETCH(bool, canAttach);
        QFETCH(bool, busy);
        QFETCH(bool, dictation);
        AssistantComposer composer(AgentScreen::composerOptions(zarvo(), ChatColors::of(zarvo(), false), canAttach));
        composer.setBusy(busy);
        composer.setDictationAvailable(dictation);
        composer.resize(900, composer.sizeHint().height());
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        // Without permission to attach, the button is not created at all, so the accessor returns
        // null and may be followed only when canAttach is true.
        QCOMPARE(composer.attachButton() != nullptr, canAttach);
        if (canAttach) QCOMPARE(composer.attachButton()->isEnabled(), !busy);
        // Sending stays enabled while busy, and the counts below hold in the busy rows too: the
        // composer only reports the request. Whoever receives sendRequested has to decide what a
        // press during an answer means.
        QVERIFY(composer.sendButton()->isEnabled());
        // The microphone depends on dictation alone, not on busy, and its tip gives the reason
        // when it is off.
        QCOMPARE(composer.micButton()->isEnabled(), dictation);
        QCOMPARE(composer.micButton()->tip(), dictation ? QStringLiteral("Clique para começar a gravar")
                                                        : QStringLiteral("Ditado indisponível: middleware de voz não configurado"));
        QCOMPARE(composer.field()->placeholderText(), QStringLiteral("Pergunte algo para Zarvo…"));
        QCOMPARE(composer.cautionLabel()->text(), QStringLiteral("Zarvo pode cometer erros. Confirme informações importantes."));
        QVERIFY(composer.field()->width() > 400);
        QVERIFY(composer.field()->window()->width() >= composer.field()->width());

        QSignalSpy send(&composer, &AssistantComposer::sendRequested);
        composer.field()->setFocus();
        QTest::keyClicks(composer.field(), QStringLiteral("oi"));
        QTest::keyClick(composer.field(), Qt::Key_Return);
        QCOMPARE(send.count(), 1);
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        QCOMPARE(send.count(), 2);
    }

    void composerShowsTheAttachment() {
        AssistantComposer composer(AgentScreen::composerOptions(zarvo(), ChatColors::of(zarvo(), false), true));
        composer.resize(900, 200);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QVERIFY(!composer.attachment()->isVisible());
        composer.setAttachmentName(QStringLiteral("<b>print</b>.png"));
        QVERIFY(composer.attachment()->isVisible());
        QCOMPARE(composer.attachmentName()->text(), QStringLiteral("<b>print</b>.png"));
        QCOMPARE(composer.attachButton()->look().ink, zarvo().accent);
        QSignalSpy clear(&composer, &AssistantComposer::removeAttachmentRequested);
        QTest::mouseClick(composer.removeAttachmentButton(), Qt::LeftButton);
        QCOMPARE(clear.count(), 1);
        // Passing no name is what hides the attachment again. The remove button is tested for its
        // signal, so the owner is expected to answer that signal with this call.
        composer.setAttachmentName(std::nullopt);
        QVERIFY(!composer.attachment()->isVisible());
    }

    void historySheetStates() {
        QWidget host;
        host.resize(900, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* sheet = new HistorySheet(QStringLiteral("<b>Zarvo</b>"), ChatColors::of(zarvo(), false), &host);
        QCOMPARE(sheet->geometry(), host.rect());
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Conversas com <b>Zarvo</b>"));
        QVERIFY(uichecks::showsLiterally(sheet->titleLabel()));
        // A new sheet starts in its loading state. showChats ends it, with the empty notice for an
        // empty list or with rows otherwise, and may be called again on the same sheet.
        QVERIFY(sheet->spinner()->isVisible());
        QVERIFY(!sheet->emptyLabel()->isVisible());
        sheet->showChats({}, QString());
        QVERIFY(!sheet->spinner()->isVisible());
        QVERIFY(sheet->emptyLabel()->isVisible());
        QCOMPARE(sheet->emptyLabel()->text(), QStringLiteral("Nenhuma conversa ainda."));
        // The second argument is the id of the open conversation, which selects the matching row.
        // Rows keep the order given, so c1 is the second one.
        sheet->showChats({{QStringLiteral("c2"), QStringLiteral("Segunda"), QStringLiteral("zarvo")},
                          {QStringLiteral("c1"), QStringLiteral("Primeira"), QStringLiteral("zarvo")}},
                         QStringLiteral("c1"));
        QCOMPARE(sheet->rows().size(), 2);
        QVERIFY(!sheet->rows().at(0)->isSelected());
        QVERIFY(sheet->rows().at(1)->isSelected());
        QVERIFY(sheet->panel()->height() <= HistorySheet::kMaxHeight);
        // The panel's geometry is relative to the sheet. The two bottoms compare directly because
        // the sheet covers the host from 0, 0.
        QCOMPARE(sheet->panel()->geometry().bottom(), host.rect().bottom());

        QSignalSpy chosen(sheet, &HistorySheet::chatChosen);
        QSignalSpy deleted(sheet, &HistorySheet::deleteRequested);
        // Deleting only sends the row's id. The sheet stays open with its rows, which is why the
        // next row can still be clicked.
        QTest::mouseClick(sheet->rows().at(0)->deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("c2"));
        // Choosing a conversation closes the sheet, which then deletes itself from the event loop.
        // The guard turns null at that moment, and the plain pointer must not be used after the
        // click.
        QPointer<HistorySheet> guard(sheet);
        QTest::mouseClick(sheet->rows().at(1)->openButton(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("c1"));
        QTRY_VERIFY(guard.isNull());
    }

    // The sheet holds the keyboard: Tab goes round its controls, Esc closes
    // it and the focus goes back where it was.
    void historySheetKeepsTheKeyboard() {
        QWidget host;
        auto* field = new QLineEdit(&host);
        host.resize(900, 700);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        auto* sheet = new HistorySheet(QStringLiteral("Zarvo"), ChatColors::of(zarvo(), false), &host);
        sheet->showChats({{QStringLiteral("c1"), QStringLiteral("Primeira"), QStringLiteral("zarvo")}}, QString());
        QVERIFY(sheet->newChatButton()->hasFocus());
        QList<QWidget*> seen;
        // Six presses go twice round the three controls, so the wrap from last to first is
        // covered. If Tab left the sheet, the focus would land on the field behind it and fail the
        // ancestor check.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(sheet->isAncestorOf(now));
            if (!seen.contains(now)) seen.append(now);
        }
        QCOMPARE(seen.size(), 3);  // "Nova conversa", the row, its delete button
        QSignalSpy closed(sheet, &HistorySheet::closed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        // Checked without waiting: the focus must be back by the time the Escape press returns, so
        // the next key already reaches the field.
        QVERIFY(field->hasFocus());
    }

    void historySheetNewChat() {
        QWidget host;
        host.resize(900, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* sheet = new HistorySheet(QStringLiteral("Zarvo"), ChatColors::of(zarvo(), false), &host);
        QPointer<HistorySheet> guard(sheet);  // it deletes itself once closed
        QSignalSpy fresh(sheet, &HistorySheet::newChatRequested);
        QSignalSpy closed(sheet, &HistorySheet::closed);
        QTest::keyClick(sheet->newChatButton(), Qt::Key_Return);
        QTRY_COMPARE(fresh.count(), 1);
        QCOMPARE(closed.count(), 1);
        // Waiting for the signal runs the event loop, so the sheet may already be gone here. If it
        // still exists it must at least be hidden, and the last check waits for the deletion.
        QVERIFY(!guard || !guard->isVisible());
        QTRY_VERIFY(guard.isNull());
    }
};

// Provides main with a QApplication, which widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestChatViews)
#include "tst_chat_views.moc"
