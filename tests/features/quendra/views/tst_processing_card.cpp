/*
 * Checks the card that shows how far a question has come through its four stages, and the chips
 * made from its subqueries. QuendraPipeline is given whether the question was decomposed, the
 * subqueries and the elapsed seconds, and derives marks, estimates, chips and clock from them. The
 * slots read these from look() of each stage row. Calling present() again stands for a tick, and
 * the repaint counters of the rows show what it touched.
 */
#include "features/agents/dornell_agent.h"
#include "features/quendra/data/models.h"
#include "features/quendra/views/processing_card.h"
#include "features/quendra/views/view_parts.h"

#include "widgets/paint_test_helpers.h"

#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

namespace {

const DornellAgent& quendra() { return agents::builtInAgents()[2]; }

// The marks and estimates of the four stages, as "✓~20s ›~200s ·— ·—".
QString marks(const QuendraPipeline& card) {
    QStringList parts;
    // Joins mark and estimate of a row without a blank, so one string compares all stages at once
    // and a failure prints the whole card.
    for (QuendraStageRow* row : card.stageRows()) parts << row->look().mark + row->look().estimate;
    return parts.join(u' ');
}

// The lengths lie around the limit of 48 characters: the first is longer, the second fits exactly,
// the third is one too long. Five entries are one more than the four chips shown.
const QStringList kFive{QStringLiteral("Quais ensaios a norma NT-204 exige para a liberação de lotes?"),
                        QString(48, u'b'), QString(49, u'c'), QStringLiteral("d"), QStringLiteral("e")};

}  // namespace

class TestProcessingCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stages_data() {
        QTest::addColumn<bool>("decomposta");
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decomposing, late") << false << 500 << "›~20s ·— ·— ·—";
        // The estimates add up to the moments of change: 20 + 200 = 220, so the second stage still
        // runs at 219 and is done at 220. Time alone finishes neither end: without a decomposition
        // the first stage still runs at 500, and the last one runs on at 600, past the total of
        // 470.
        QTest::newRow("219") << true << 219 << "✓~20s ›~200s ·— ·—";
        QTest::newRow("220") << true << 220 << "✓~20s ✓~200s ›~100s ·—";
        QTest::newRow("600 still drafting") << true << 600 << "✓~20s ✓~200s ✓~100s ›~150s";
    }
    void stages() {
        QFETCH(bool, decomposta);
        QFETCH(int, segundos);
        QFETCH(QString, expected);
        QuendraPipeline card({decomposta, {}, segundos}, CoresDoQuendra::de(quendra(), false), [] {});
        QCOMPARE(marks(card), expected);
        // A waiting stage has no detail text, and a running or finished one must have it.
        for (QuendraStageRow* row : card.stageRows())
            QCOMPARE(row->look().detail.isEmpty(), row->look().state == int(EstadoDaEtapa::esperando));
    }

    void chipsCutWholeCharacters_data() {
        QTest::addColumn<QString>("subquery");
        QTest::addColumn<QString>("chip");
        // QString counts UTF-16 units and the emoji takes two. After 47 letters a cut at 48 would
        // fall inside the pair, so it is dropped whole; after 46 it ends exactly at 48 and stays.
        // In the last row "e" would fit, but its accent would not, so both go.
        QTest::newRow("pair across the cut") << QString(47, u'a') + QStringLiteral("😀z")
                                             << QString(47, u'a') + QStringLiteral("…");
        QTest::newRow("pair before the cut") << QString(46, u'a') + QStringLiteral("😀z")
                                             << QString(46, u'a') + QStringLiteral("😀…");
        QTest::newRow("accent after the cut") << QString(47, u'a') + QStringLiteral("e\u0301z")
                                              << QString(47, u'a') + QStringLiteral("…");
    }
    void chipsCutWholeCharacters() {
        QFETCH(QString, subquery);
        QFETCH(QString, chip);
        QCOMPARE(subqueryChips({subquery}), QStringList{chip});
    }

    void chips() {
        const QStringList chips = subqueryChips(kFive);
        QCOMPARE(chips.size(), 4);
        QCOMPARE(chips[1], QString(48, u'b'));
        QCOMPARE(chips[2], QString(48, u'c') + QStringLiteral("…"));

        // Five subqueries are passed while the question is not decomposed yet, so it is the flag
        // and not an empty list that keeps the chips away.
        QuendraPipeline before({false, kFive, 5}, CoresDoQuendra::de(quendra(), false), [] {});
        QVERIFY(before.stageRows()[0]->look().chips.isEmpty());  // only once decomposed
        QuendraPipeline after({true, kFive, 25}, CoresDoQuendra::de(quendra(), false), [] {});
        QCOMPARE(after.stageRows()[0]->look().chips, chips);
        QVERIFY(after.stageRows()[1]->look().chips.isEmpty());
    }

    void tickingChangesOnlyWhatMoved() {
        int gaveUp = 0;
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), false);
        QuendraPipeline card({true, kFive, 100}, cores, [&] { ++gaveUp; });
        QCOMPARE(card.shownClock(), QStringLiteral("01:40"));
        // Repaints are compared with these counts, because setting up the card may already have
        // painted.
        QList<int> before;
        for (QuendraStageRow* row : card.stageRows()) before << row->repaints();
        // The same data again must not repaint a row, whatever the number of earlier calls.
        card.present({true, kFive, 100}, cores, [&] { ++gaveUp; });
        for (int i = 0; i < 4; ++i) QCOMPARE(card.stageRows()[i]->repaints(), before[i]);
        card.present({true, kFive, 101}, cores, [&] { ++gaveUp; });
        QCOMPARE(card.shownClock(), QStringLiteral("01:41"));
        QCOMPARE(card.stageRows()[3]->repaints(), before[3]);  // a waiting stage does not move
        card.giveUpButton()->click();
        // Three callbacks were handed over, one by the constructor and two by present(). A count
        // of 1 shows that a new one replaces the one before and does not add to it.
        QCOMPARE(gaveUp, 1);
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        QuendraPipeline card({true, kFive, 131}, CoresDoQuendra::de(quendra(), brightness == Brightness::Dark), [] {});
        // QWidget::heightForWidth gives -1 when the height does not depend on the width; the size
        // hint is used then.
        card.resize(640, card.heightForWidth(640) > 0 ? card.heightForWidth(640) : card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QImage shot =
            painttest::shoot(&card, QStringLiteral("quendra_pipeline_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TestProcessingCard)
#include "tst_processing_card.moc"
