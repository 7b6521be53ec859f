/*
 * Drives the panel that lists document sources as a shown widget, and checks the two functions
 * that word its count line and location line. The helpers fonte() and sample() supply the sources;
 * the panel also takes its colours, a dark flag and a close callback. The tests read back labels,
 * entry pointers, selection and scroll position, because setSources() has to change a shown panel
 * in place instead of rebuilding it. The test slots share no fields, so none depends on another
 * having run first.
 */
#include "design_system/atoms/plain_label.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/colors.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/quendra/views/sources_panel.h"

#include "widgets/paint_test_helpers.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The test tables hold these types in typed columns, which QTest stores and fetches through the
// meta-type system.
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(QList<FonteQuendra>)

namespace {

// Arguments left out or passed as {} stay absent, which differs from an empty string;
// locationLine_data() tries both for the date and expects no text from either.
FonteQuendra fonte(QString arquivo, std::optional<QString> trecho = {}, std::optional<double> score = {},
                   std::optional<QString> pagina = {}, std::optional<QString> secao = {},
                   std::optional<QString> modificadoEm = {}) {
    FonteQuendra f;
    f.arquivo = std::move(arquivo);
    f.trecho = std::move(trecho);
    f.score = score;
    f.pagina = std::move(pagina);
    f.secao = std::move(secao);
    f.modificadoEm = std::move(modificadoEm);
    return f;
}

// Two of the three sources share a file, so the count line reads 3 excerpts from 2 documents. The
// second has tags in its file name. The third has a page but no excerpt or score, which
// absentPartsTakeNoLine() relies on.
QList<FonteQuendra> sample() {
    return {
        fonte("NT-204 Liberação de lote.pdf",
              "Cada lote deve ser liberado após ensaio de esterilidade, endotoxinas e particulado, "
              "com registro assinado pelo responsável técnico.",
              0.873, "12", "Ensaios", "2025-03-14T09:12:00Z"),
        fonte("RE-118 <b>Relatório</b> de ensaio.docx", "Limite de endotoxinas: 0,5 UE/mL.", 0.61, {}, {}, "2024-11-02"),
        fonte("NT-204 Liberação de lote.pdf", {}, {}, "3"),
    };
}

// Picks the agent by its position, so reordering builtInAgents() changes whose colours the panel
// gets.
const DornellAgent& quendra() { return agents::builtInAgents()[2]; }

}  // namespace

class TestSourcesPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The panel's texts are read-only: Tab reaches them, a selection copies,
    // but no caret blinks in them.
    void readOnlyTextsShowNoCaret() {
        painttest::useTheme(Brightness::Light);
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), false);
        QuendraFontesPanel panel(sample(), cores.acento, cores.titulo, cores.escuro, {});
        panel.resize(340, 520);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QuendraFontesPanel::Fonte* first = panel.entries().first();
        for (PlainLabel* label : {first->arquivo(), first->trecho()}) {
            // A focus policy such as StrongFocus holds more bits than TabFocus, so the value is
            // masked before it is compared.
            QCOMPARE(label->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            QVERIFY2(!uichecks::caretBlinks(label), qPrintable(label->text()));
        }
    }

    void countLine_data() {
        QTest::addColumn<QList<FonteQuendra>>("fontes");
        QTest::addColumn<QString>("expected");
        // Excerpts are counted one by one and documents by distinct file name: NT-204, RE-118,
        // NT-204 gives 3 and 2. Each noun takes its singular at 1 on its own, as in 2 TRECHOS · 1
        // DOCUMENTO.
        QTest::newRow("three from two files") << sample() << "3 TRECHOS · 2 DOCUMENTOS";
        QTest::newRow("one") << QList<FonteQuendra>{fonte("a.pdf")} << "1 TRECHO · 1 DOCUMENTO";
        QTest::newRow("two from one file") << QList<FonteQuendra>{fonte("a.pdf"), fonte("a.pdf")}
                                           << "2 TRECHOS · 1 DOCUMENTO";
    }
    void countLine() {
        QFETCH(QList<FonteQuendra>, fontes);
        QFETCH(QString, expected);
        QCOMPARE(sourcesCount(fontes), expected);
    }

    void locationLine_data() {
        QTest::addColumn<FonteQuendra>("f");
        QTest::addColumn<QString>("expected");
        // A date time is cut to its date, a shorter value such as 2025 stays whole, and the
        // section is put in capitals.
        QTest::newRow("page, section and date time")
            << fonte("a", {}, {}, "12", "Ensaios", "2025-03-14T09:12:00Z") << "P. 12 · ENSAIOS · 2025-03-14";
        QTest::newRow("short date whole") << fonte("a", {}, {}, {}, {}, "2025") << "2025";
        QTest::newRow("only the page") << fonte("a", {}, {}, "3") << "P. 3";
        QTest::newRow("nothing") << fonte("a") << "";
        QTest::newRow("empty date") << fonte("a", {}, {}, {}, {}, "") << "";
    }
    void locationLine() {
        QFETCH(FonteQuendra, f);
        QFETCH(QString, expected);
        QCOMPARE(locationText(f), expected);
    }

    void absentPartsTakeNoLine() {
        QuendraFontesPanel panel(sample(), quendra().accent, quendra().accentDeep, false, {});
        const QList<QuendraFontesPanel::Fonte*> entries = panel.entries();
        QCOMPARE(entries.size(), 3);
        // isVisible() is false for the children of a window not yet shown, so without this call
        // the score check would fail and the negative checks would prove nothing.
        panel.show();
        QVERIFY(entries[0]->score()->isVisible());
        QCOMPARE(entries[0]->score()->text(), QStringLiteral("0.87"));
        QVERIFY(!entries[2]->score()->isVisible());
        QVERIFY(!entries[2]->trecho()->isVisible());
        QCOMPARE(entries[2]->localizacao()->text(), QStringLiteral("P. 3"));
        // A server's file name is text, tags and all.
        QCOMPARE(entries[1]->arquivo()->textFormat(), Qt::PlainText);
        QCOMPARE(entries[1]->arquivo()->text(), QStringLiteral("RE-118 <b>Relatório</b> de ensaio.docx"));
    }

    void closeByKeyboard() {
        int closed = 0;
        QuendraFontesPanel panel(sample(), quendra().accent, quendra().accentDeep, true, [&] { ++closed; });
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* close = qobject_cast<QAbstractButton*>(panel.closeButton());
        QVERIFY(close);
        QCOMPARE(close->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Space);
        QCOMPARE(closed, 1);
        QVERIFY(close->toolTip().contains(QStringLiteral("Fechar")));
    }

    void republishingUpdatesInPlace() {
        QuendraFontesPanel panel(sample(), quendra().accent, quendra().accentDeep, false, {});
        // The height of 260 makes the list taller than its view, so that there is a scroll
        // position to keep; the check on scrolled confirms it.
        panel.resize(340, 260);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<QuendraFontesPanel::Fonte*> before = panel.entries();
        PlainLabel* excerpt = before[0]->trecho();
        excerpt->setSelection(5, 4);
        QVERIFY(excerpt->hasSelectedText());
        auto* bar = panel.findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);

        panel.setSources(sample());
        // Equal pointers show that the same entry widgets are still there. A rebuild with equal
        // texts would pass a check of the texts alone.
        QCOMPARE(panel.entries(), before);
        QVERIFY(excerpt->hasSelectedText());
        QCOMPARE(bar->value(), scrolled);

        QList<FonteQuendra> changed = sample();
        changed[1].trecho = QStringLiteral("Outro trecho.");
        // Without the third source one entry of each file is left, so both counts become 2.
        changed.removeLast();
        panel.setSources(changed);
        QCOMPARE(panel.entries().size(), 2);
        QCOMPARE(panel.entries()[0], before[0]);
        QVERIFY(excerpt->hasSelectedText());  // the unchanged entry was left alone
        QCOMPARE(panel.entries()[1]->trecho()->text(), QStringLiteral("Outro trecho."));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 TRECHOS · 2 DOCUMENTOS"));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), brightness == Brightness::Dark);
        QuendraFontesPanel panel(sample(), cores.acento, cores.titulo, cores.escuro, {});
        panel.resize(340, 520);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.activateWindow();
        panel.closeButton()->setFocus(Qt::OtherFocusReason);
        // Going back and forth by key makes Tab the reason of the last focus change, unlike the
        // setFocus() call before it, so the picture shows the close button as a keyboard user
        // reaches it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QImage shot =
            painttest::shoot(&panel, QStringLiteral("quendra_fontes_panel_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestSourcesPanel)
#include "tst_sources_panel.moc"
