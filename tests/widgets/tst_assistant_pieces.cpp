// The chat screens' shared header and composer: the text field's line
// limit, and which of the header's actions stand where.
#include "design_system/molecules/chat_button.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestAssistantPieces : public QObject {
    Q_OBJECT

    static AssistantComposer::Options optionsOf(int maxLines) {
        AssistantComposer::Options options;
        // The line limit also picks the variant, so the two test rows cover both Chat and
        // Documents.
        options.variant = maxLines == 1 ? AssistantComposer::Variant::Chat : AssistantComposer::Variant::Documents;
        options.maxLines = maxLines;
        options.colors = {Qt::black, Qt::gray, Qt::blue, Qt::darkBlue, Qt::white, Qt::lightGray, false};
        options.placeholder = QStringLiteral("Pergunte");
        return options;
    }

private Q_SLOTS:
    // A one-line field never grows and every Enter asks to send; a taller one
    // breaks the line on Shift+Enter, grows to its limit, then scrolls.
    void fieldGrowsToItsLimit_data() {
        QTest::addColumn<int>("maxLines");
        QTest::newRow("one line") << 1;
        QTest::newRow("one to five") << 5;
    }
    void fieldGrowsToItsLimit() {
        QFETCH(int, maxLines);
        AssistantComposer composer(optionsOf(maxLines));
        composer.resize(900, composer.sizeHint().height());
        composer.show();
        // Waits for the window to be on screen, so that the heights read below come from a
        // finished layout.
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        ComposerField* field = composer.field();
        field->setFocus();
        // Taken while the field is empty; both height checks below build on it.
        const int oneLine = field->height();
        QSignalSpy send(&composer, &AssistantComposer::sendRequested);
        QTest::keyClicks(field, QStringLiteral("linha"));
        // Seven rounds after the first word type eight lines in the tall field. In the one-line
        // field the same Shift+Enter asks to send and adds no break.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(field, QStringLiteral("linha"));
        }
        if (maxLines == 1) {
            QCOMPARE(send.count(), 7);
            QCOMPARE(field->text().count(QLatin1Char('\n')), 0);
            QCOMPARE(field->height(), oneLine);
            QCOMPARE(field->visibleLines(), 1);
            return;
        }
        QCOMPARE(send.count(), 0);
        QCOMPARE(field->text().count(QLatin1Char('\n')), 7);
        QCOMPARE(field->visibleLines(), 5);
        // Only the four further lines add line spacing; whatever surrounds the text is already in
        // oneLine and must not grow with it.
        QCOMPARE(field->height(), oneLine + 4 * field->fontMetrics().lineSpacing());
        // Eight lines with five visible leave three to scroll to.
        QVERIFY(field->verticalScrollBar()->maximum() > 0);
        // Without Shift, Enter asks to send in the tall field too.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(send.count(), 1);
    }

    // The actions stand in the order given; a hidden one leaves no gap, and
    // the busy pill shows its text.
    void headerActions() {
        using Action = AssistantHeader::Action;
        AssistantHeader::Options options;
        options.variant = AssistantHeader::Variant::Documents;
        options.title = QStringLiteral("Quendra");
        options.actions = {Action::NewChat, Action::History, Action::GenerateDocument, Action::AdminMenu};
        AssistantHeader header(options);
        header.resize(900, AssistantHeader::kHeight);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // An action left out of the options has no button at all, unlike a hidden one, so button()
        // gives null.
        QVERIFY(!header.button(Action::VoiceSettings));
        QCOMPARE(header.button(Action::AdminMenu)->tip(), QStringLiteral("Opções do assistente"));
        QVERIFY(header.button(Action::NewChat)->x() < header.button(Action::History)->x());
        QVERIFY(header.button(Action::History)->x() < header.button(Action::GenerateDocument)->x());
        // Both positions are read before hiding, to tell which side closes the gap.
        const int menuAt = header.button(Action::AdminMenu)->x();
        const int historyAt = header.button(Action::History)->x();
        header.setActionShown(Action::GenerateDocument, false);
        // History has to move right into the freed space while AdminMenu stays put, so the row is
        // held at its right end. The check retries because the new layout may only be applied once
        // events are processed.
        QTRY_VERIFY(header.button(Action::History)->x() > historyAt);
        QCOMPARE(header.button(Action::AdminMenu)->x(), menuAt);
        QSignalSpy asked(&header, &AssistantHeader::actionRequested);
        QTest::mouseClick(header.button(Action::History), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // The signal's first argument has to name the clicked action, not just any action.
        QCOMPARE(asked.at(0).at(0).value<Action>(), Action::History);

        QVERIFY(header.busyText().isEmpty());
        header.setBusyText(QStringLiteral("PROCESSANDO 00:03"));
        QCOMPARE(header.busyText(), QStringLiteral("PROCESSANDO 00:03"));
        // Passing nullopt takes the busy text away, and busyText() then reads as empty.
        header.setBusyText(std::nullopt);
        QVERIFY(header.busyText().isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates and the guiless one does not.
QTEST_MAIN(TestAssistantPieces)
#include "tst_assistant_pieces.moc"
