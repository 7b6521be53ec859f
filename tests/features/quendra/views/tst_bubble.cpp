/*
 * Checks the chat bubble QuendraBolha from outside: small builders make messages, and the tests
 * read back labels, visibility, focus, selection and pixels. A bubble takes a message with its
 * export state, an agent, a set of colours and a set of actions, and present() later hands it a
 * new state in place. Several tests therefore build once, present again, and compare what changed
 * with what had to stay. Visibility and focus are live widget state, so a test shows its window
 * before it reads them.
 */
#include "design_system/atoms/plain_label.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/views/bubble.h"
#include "features/quendra/views/view_parts.h"
#include "features/quendra/views/markdown_text.h"

#include "widgets/paint_test_helpers.h"

#include <QBuffer>
#include <QLabel>
#include <QPixmapCache>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(Brightness)

namespace {

// The agent is picked by its position in the built-in list, so a reordering of that list changes
// whose colours and name these tests run with.
const DornellAgent& quendra() { return agents::builtInAgents()[2]; }

FonteQuendra fonte(QString arquivo) {
    FonteQuendra f;
    f.arquivo = std::move(arquivo);
    return f;
}

// Builds an answer whose sources alternate between two names: with three sources the list is
// doc0.pdf, doc1.pdf, doc0.pdf. The footer test expects "3 fontes" for it, so the label counts
// entries and not distinct files. The text mixes a heading, bold and a list, which gives the
// markdown view something to format.
MensagemQuendra reply(int fontes, bool rag, bool exportavel, std::optional<QString> pergunta,
                         std::optional<QString> decorrido = {}) {
    MensagemQuendra m;
    m.id = QStringLiteral("r1");
    m.texto = QStringLiteral("## Resposta\nA norma exige **três** ensaios.\n- esterilidade\n- endotoxinas");
    for (int i = 0; i < fontes; ++i) m.fontes.append(fonte(QStringLiteral("doc%1.pdf").arg(i % 2)));
    m.ragEncontrado = rag;
    m.exportavel = exportavel;
    m.pergunta = std::move(pergunta);
    m.decorrido = std::move(decorrido);
    return m;
}

QString pngDataUrl() {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(0xE0, 0x9A, 0x3C));
    // The picture is 40 wide but 30 high, so the row wraps: x = 29 paints row 29 and x = 30 starts
    // again at row 0. Without the modulo the last ten pixels would fall outside the image.
    for (int x = 0; x < 40; ++x) image.setPixelColor(x, x % 30, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The same closure fills all four actions, so the counter tells how many actions ran and not which
// one. The counter must outlive the bubble; with the default null pointer the actions are present,
// which makes their buttons appear, but count nothing.
QuendraBolha::Actions everyAction(int* calls = nullptr) {
    auto count = [calls] {
        if (calls) ++*calls;
    };
    return {count, count, count, count};
}

// The screenshots' backdrop, in the theme's window colour: a column with
// margins of 24 for the bubbles.
QVBoxLayout* screenshotColumn(QWidget* host, Brightness brightness) {
    // A plain child widget does not paint its own background unless asked to, and one caller
    // places this host inside a scroll area.
    host->setAutoFillBackground(true);
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, brightness == Brightness::Dark ? QColor(0x0C, 0x1C, 0x2C) : QColor(0xF0, 0xF4, 0xF8));
    host->setPalette(pal);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    return column;
}

}  // namespace

// Each test builds its own bubbles. What they share is application-wide: the theme set by the
// screenshot tests and the pixmap cache, which one test clears on purpose.
class TestBubble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourcesLabel_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << "1 fonte";
        QTest::newRow("three") << 3 << "3 fontes";
    }
    void sourcesLabel() {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(sourcesButtonText(n), expected);
    }

    void footer_data() {
        QTest::addColumn<int>("fontes");
        QTest::addColumn<bool>("rag");
        QTest::addColumn<bool>("exportavel");
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<bool>("useGiven");
        QTest::addColumn<QString>("shown");  // the footer's visible parts, in order
        QTest::newRow("everything") << 3 << true << true << "q" << true << "3 fontes|Usar no documento|Exportar .docx|resposta em 01:05";
        // An answer that is not exportable loses the use button as well as the export button,
        // although a question and a use action are given. The sources button alone is enough to
        // keep the footer and the time.
        QTest::newRow("one source") << 1 << true << false << "q" << true << "1 fonte|resposta em 01:05";
        // Two sources are listed, but with the search flag false the sources button stays away.
        // The list alone does not bring it up.
        QTest::newRow("search found nothing") << 2 << false << true << "q" << true << "Usar no documento|Exportar .docx|resposta em 01:05";
        // Two rules in one row: an empty use action removes its button but leaves export alone,
        // and zero sources hide the sources button even with the search flag true.
        QTest::newRow("no use action") << 0 << true << true << "q" << false << "Exportar .docx|resposta em 01:05";
        // Without the question that led to the answer, both use and export go, although the
        // message is exportable. No button is left, so the elapsed time is not shown on its own
        // either.
        QTest::newRow("neither: no footer, no time") << 0 << true << true << "" << true << "";
        QTest::newRow("not exportable, no sources") << 2 << false << false << "q" << true << "";
    }
    void footer() {
        QFETCH(int, fontes);
        QFETCH(bool, rag);
        QFETCH(bool, exportavel);
        QFETCH(QString, pergunta);
        QFETCH(bool, useGiven);
        QFETCH(QString, shown);
        QuendraBolha::Actions acoes = everyAction();
        if (!useGiven) acoes.aoUsarNoDocumento = {};
        // The data column is a plain string, so an empty one stands for "no question" and is
        // turned into nullopt here. The elapsed time is the same in each row, which leaves its
        // visibility to depend on the footer.
        QuendraBolha b({reply(fontes, rag, exportavel, pergunta.isEmpty() ? std::nullopt : std::optional(pergunta),
                                 QStringLiteral("01:05"))},
                       quendra(), CoresDoQuendra::de(quendra(), false), acoes);
        b.resize(900, 400);
        // A child widget reports isVisible() as true only once its window is shown, so without
        // this call each row would read as an empty footer.
        b.show();
        QStringList parts;
        if (b.rodape()->isVisible()) {
            // This list sets the order of the joined text: sources, use, export, then the time.
            // The expected strings in the data rows follow the same order.
            for (QuendraSubtleButton* button : {b.sourcesButton(), b.useButton(), b.exportButton()})
                if (button->isVisible()) parts << button->rotulo();
            if (b.elapsed()->isVisible()) parts << b.elapsed()->text();
        }
        QCOMPARE(parts.join(u'|'), shown);
    }

    void exportRunningDisablesOnlyThatAnswer() {
        int calls = 0;
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), false);
        // Both bubbles carry a message with the same id, "r1", and share one counter. They differ
        // only in the running flag, so the disabled button and its changed label come from that
        // flag and not from the message.
        QuendraBolha running({reply(0, false, true, "q"), true}, quendra(), cores, everyAction(&calls));
        QuendraBolha idle({reply(0, false, true, "q"), false}, quendra(), cores, everyAction(&calls));
        QCOMPARE(running.exportButton()->rotulo(), QStringLiteral("Gerando…"));
        QVERIFY(!running.exportButton()->isEnabled());
        QVERIFY(idle.exportButton()->isEnabled());
        idle.exportButton()->click();
        QCOMPARE(calls, 1);
        QVERIFY(idle.exportButton()->toolTip().contains(QStringLiteral("Baixar esta resposta em .docx, com as fontes")));
    }

    // The label names the last folder and the file: the path ending in Downloads\resposta <1>.docx
    // becomes "Salvo em Downloads · resposta <1>.docx". The first path uses backslashes and the
    // second slashes. Angle brackets in the error and in the file name have to come through as
    // typed.
    void errorAndSavedFile() {
        QuendraBolha b({reply(0, false, true, "q"), false, QStringLiteral("Falhou <b>feio</b>."),
                        QStringLiteral("C:\\Users\\ana\\Downloads\\resposta <1>.docx")},
                       quendra(), CoresDoQuendra::de(quendra(), false), everyAction());
        b.show();
        // Plain text format is what keeps the tags as characters; under automatic detection a
        // label would take <b> for bold.
        QCOMPARE(b.erro()->textFormat(), Qt::PlainText);
        QCOMPARE(b.erro()->text(), QStringLiteral("Falhou <b>feio</b>."));
        QVERIFY(b.arquivo()->isVisible());
        QCOMPARE(b.arquivo()->shownText(), QStringLiteral("Salvo em Downloads · resposta <1>.docx"));
        QVERIFY(b.arquivo()->openButton()->isVisible());

        // The second state drops the error and all actions but keeps a saved file, so the error
        // must vanish again and the file's open button must go with its action.
        b.present({reply(0, false, true, "q"), false, {}, QStringLiteral("/home/ana/Downloads/x.docx")},
                  CoresDoQuendra::de(quendra(), false), {});
        QVERIFY(!b.erro()->isVisible());
        QVERIFY(!b.arquivo()->openButton()->isVisible());  // no action, no button
    }

    // What a bubble does not show it does not make: a question no footer, an
    // answer no error, saved file or picture, until one shows.
    void partsMadeOnlyWhenShown_data() {
        QTest::addColumn<bool>("user");
        QTest::addColumn<int>("buttons");
        QTest::newRow("question") << true << 0;
        QTest::newRow("answer") << false << 3;
    }
    // The counts use findChildren because it also finds hidden widgets. A visibility check could
    // not tell a part that was hidden from one that was not made.
    void partsMadeOnlyWhenShown() {
        QFETCH(bool, user);
        QFETCH(int, buttons);
        MensagemQuendra m = reply(2, true, true, "q");
        m.ehUsuario = user;
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), false);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* b = new QuendraBolha({m}, quendra(), cores, everyAction(), nullptr, &window);
        column->addWidget(b);
        window.resize(900, 400);
        window.show();
        QCOMPARE(b->findChildren<QuendraSubtleButton*>().size(), buttons);
        QVERIFY(b->findChildren<QuendraArquivoSalvo*>().isEmpty());
        QVERIFY(b->findChildren<PlainLabel*>().isEmpty());
        QVERIFY(b->findChildren<QLabel*>().isEmpty());
        // A question ends here; the rest is about parts an answer gains later.
        if (user) return;

        // Made later, the saved file's button still follows the answer's in Tab order.
        auto* after = new QuendraSubtleButton(QuendraIcon::document, QStringLiteral("depois"), std::nullopt,
                                              cores.acento, [] {}, &window);
        // This button is made before the saved file's open button. By order of creation alone, Tab
        // would go from export to this one first, so the later checks show that the bubble puts
        // its new button in the right place.
        column->addWidget(after);
        // A widget added to a window that is already visible is not shown at once, and a hidden
        // button would be left out of the Tab chain.
        after->show();
        b->present({m, false, QStringLiteral("Sem espaço em disco."), QStringLiteral("/home/ana/Downloads/r.docx")},
                   cores, everyAction());
        QVERIFY(b->erro()->isVisible());
        QCOMPARE(b->erro()->text(), QStringLiteral("Sem espaço em disco."));
        QVERIFY(b->arquivo()->isVisible());
        QVERIFY(b->erro()->geometry().bottom() <= b->arquivo()->geometry().top());
        // Key presses go to the application's focus widget, which is null while no window is
        // active, so the test waits for activation before it sends Tab.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        b->exportButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b->arquivo()->openButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    void thumbnail_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("shown");
        QTest::newRow("data URL") << pngDataUrl() << true;
        // section() from field 1 keeps what follows the first comma, so the same picture arrives
        // without its data URL prefix and must still be shown.
        QTest::newRow("bare base64") << pngDataUrl().section(u',', 1) << true;
        QTest::newRow("not base64") << "data:image/png;base64,@@@@" << false;
        // Base64 that decodes is not enough: the bytes also have to load as a picture.
        QTest::newRow("base64 of text") << "data:,aGVsbG8=" << false;
    }
    void thumbnail() {
        QFETCH(QString, image);
        QFETCH(bool, shown);
        MensagemQuendra m;
        m.ehUsuario = true;
        m.texto = QStringLiteral("o que é isto?");
        m.imagemBase64 = image;
        QuendraBolha b({m}, quendra(), CoresDoQuendra::de(quendra(), true), {});
        b.show();
        QCOMPARE(b.miniatura()->isVisible(), shown);
        // The source is 40 pixels wide, so a width of 220 shows that a small picture is scaled up.
        if (shown) QCOMPARE(b.miniatura()->pixmap().width(), 220);
        // A picture that cannot be read costs only the thumbnail. The question's text stays in
        // each row.
        QVERIFY(b.texto()->isVisible());
        QVERIFY(!b.rodape()->isVisible());
    }

    void republishKeepsSelectionAndFocus() {
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), false);
        QuendraBolha b({reply(3, true, true, "q", QStringLiteral("00:41"))}, quendra(), cores, everyAction());
        b.resize(900, 400);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        // A selection from 2 to 9 and a focused button are the state a rebuilt text or a recreated
        // button would lose.
        QTextCursor c(b.texto()->document());
        c.setPosition(2);
        c.setPosition(9, QTextCursor::KeepAnchor);
        b.texto()->setTextCursor(c);
        b.exportButton()->setFocus(Qt::TabFocusReason);
        // The count is taken after the first layout, so the builds needed for showing the bubble
        // are not charged to the repeated calls.
        const int builds = b.texto()->rebuilds();

        // Each round passes a newly built but equal message. The bubble has to compare content to
        // see that nothing changed.
        for (int i = 0; i < 3; ++i)
            b.present({reply(3, true, true, "q", QStringLiteral("00:41"))}, cores, everyAction());
        QCOMPARE(b.texto()->rebuilds(), builds);
        QVERIFY(b.exportButton()->hasFocus());
        QCOMPARE(b.texto()->textCursor().selectionStart(), 2);
        QCOMPARE(b.texto()->textCursor().selectionEnd(), 9);
    }

    // Every bubble of one look shares its pictures: a bubble whose colours
    // changed is drawn as one built in them with nothing shared yet.
    void changedColoursDrawTheNewLook_data() {
        QTest::addColumn<bool>("user");
        QTest::addColumn<int>("agentBefore");
        QTest::addColumn<bool>("darkBefore");
        QTest::addColumn<int>("agentAfter");
        QTest::addColumn<bool>("darkAfter");
        QTest::newRow("answer, light to dark") << false << 2 << false << 2 << true;
        QTest::newRow("answer, dark to light") << false << 2 << true << 2 << false;
        QTest::newRow("answer, another accent") << false << 2 << false << 0 << false;
        QTest::newRow("user, another accent") << true << 2 << false << 0 << false;
        QTest::newRow("user, another accent, dark") << true << 0 << true << 2 << true;
    }
    // Draws a bubble that went from one look to another and a bubble built directly in the second
    // look, then requires equal pixels. Rows with equal agents change only the brightness, the
    // others only the accent.
    void changedColoursDrawTheNewLook() {
        QFETCH(bool, user);
        QFETCH(int, agentBefore);
        QFETCH(bool, darkBefore);
        QFETCH(int, agentAfter);
        QFETCH(bool, darkAfter);
        MensagemQuendra m = reply(3, true, true, "q");
        m.ehUsuario = user;
        const CoresDoQuendra before = CoresDoQuendra::de(agents::builtInAgents()[agentBefore], darkBefore);
        const CoresDoQuendra after = CoresDoQuendra::de(agents::builtInAgents()[agentAfter], darkAfter);
        // Both hosts are grabbed at the same size; otherwise the images could not be equal.
        auto shot = [](QWidget& host) {
            host.resize(700, 260);
            host.show();
            return host.grab().toImage();
        };
        auto hosted = [](QuendraBolha* bolha) {
            auto host = std::make_unique<QWidget>();
            host->setAutoFillBackground(true);
            QPalette pal = host->palette();
            // A constant grey backdrop keeps the surroundings the same before and after, so a
            // difference between two shots comes from the bubble.
            pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
            host->setPalette(pal);
            auto* column = new QVBoxLayout(host.get());
            column->addWidget(bolha);
            column->addStretch(1);
            return host;
        };
        auto* changed = new QuendraBolha({m}, quendra(), before, everyAction());
        auto changedHost = hosted(changed);
        const QImage first = shot(*changedHost);
        changed->present({m}, after, everyAction());
        const QImage changedShot = shot(*changedHost);
        // This guards the last comparison: without a visible change here, the two looks would not
        // be distinct enough to prove anything.
        QVERIFY(changedShot != first);

        // Clearing the cache makes the fresh bubble draw its pictures itself. Otherwise it could
        // pick up ones the changed bubble had stored, and a wrong picture would match itself.
        QPixmapCache::clear();
        auto freshHost = hosted(new QuendraBolha({m}, quendra(), after, everyAction()));
        QCOMPARE(changedShot, shot(*freshHost));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        // The theme is application-wide, so it is set before any widget is built.
        painttest::useTheme(brightness);
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), brightness == Brightness::Dark);
        QWidget host;
        QVBoxLayout* column = screenshotColumn(&host, brightness);
        MensagemQuendra pergunta;
        pergunta.ehUsuario = true;
        pergunta.texto = QStringLiteral("Quais ensaios a norma exige para **liberação** de lote?");
        pergunta.imagemBase64 = pngDataUrl();
        column->addWidget(new QuendraBolha({pergunta}, quendra(), cores, {}));
        column->addWidget(new QuendraBolha({reply(3, true, true, "q", QStringLiteral("01:12")), false,
                                            QStringLiteral("Não foi possível exportar."),
                                            QStringLiteral("/home/ana/Downloads/resposta.docx")},
                                           quendra(), cores, everyAction()));
        column->addStretch(1);
        host.resize(860, 560);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = painttest::shoot(&host, QStringLiteral("quendra_bolha_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }

    // Answers a careless back end could send, shown from their top.
    void longAnswerScreenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each line ends in a carriage return and a line feed, as a Windows source would send it.
        const QString windowsLines = QStringLiteral("## Ensaios\r\nA norma exige **três ensaios**.\r\n- Esterilidade\r\n"
                                                    "- Endotoxinas\r\nFim.");
        // The repeated piece has 15 characters, so 70,000 copies make 1,050,000 characters without
        // a space to break at.
        const QString run = QStringLiteral("Hash do arquivo: ") + QStringLiteral("aGVsbG8gd29ybGQ").repeated(70000);
        // Each copy holds a bold and a monospaced span, so 8,000 copies give the 16,000 spans in
        // the row's name.
        const QString spans = QStringLiteral("**forte** `mono` ").repeated(8000);
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const QString theme = painttest::themeName(b);
            QTest::addRow("CR LF, %s", qPrintable(theme)) << b << "crlf" << windowsLines;
            QTest::addRow("a megabyte run, %s", qPrintable(theme)) << b << "sem_espacos" << run;
            QTest::addRow("16,000 spans, %s", qPrintable(theme)) << b << "muitos_trechos" << spans;
        }
    }
    void longAnswerScreenshots() {
        QFETCH(Brightness, brightness);
        QFETCH(QString, name);
        QFETCH(QString, text);
        painttest::useTheme(brightness);
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), brightness == Brightness::Dark);
        QScrollArea area;
        // The host follows the width of the view, so long text has to wrap to what is visible
        // instead of widening the page.
        area.setWidgetResizable(true);
        auto* host = new QWidget;
        QVBoxLayout* column = screenshotColumn(host, brightness);
        MensagemQuendra answer = reply(0, false, true, "q", QStringLiteral("00:42"));
        answer.texto = text;
        column->addWidget(new QuendraBolha({answer}, quendra(), cores, everyAction()));
        column->addStretch(1);
        // The scroll area takes ownership of the host, which was made without a parent. The layout
        // is already filled at this point, as a scroll area needs it to size its content.
        area.setWidget(host);
        area.resize(860, 560);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const QImage shot = painttest::shoot(
            &area, QStringLiteral("quendra_bolha_%1_%2").arg(name, painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TestBubble)
#include "tst_bubble.moc"
