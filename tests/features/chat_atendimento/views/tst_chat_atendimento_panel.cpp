/*
 * Drives the ticket chat panel as a user would, with real key, mouse and clipboard events, against
 * a signed-in fixture that has a seeded server and a fake clock. init() builds a new fixture for
 * each test and cleanup() drops it, so a test that needs other data changes the seed before it
 * makes its panel. Answers from the server and converted prints arrive later, so they are awaited
 * with the QTRY macros, while a plain compare right after an event also checks that the effect is
 * immediate. The fake clock decides how long the stopwatch has run, but the ticks that make the
 * bar notice it come from a real timer. Several tests also leave screenshots in the light and the
 * dark theme.
 */
#include "core/auth/auth_controller.h"
#include "core/json.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/text_block.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "support/async_test.h"
#include "support/drawn_text.h"
#include "support/open_dialog.h"
#include "support/signed_in_fixture.h"
#include "widgets/composer_field.h"
#include "widgets/lazy_card_column.h"
#include "widgets/message_list.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace painttest;

namespace {
// Calls back for every paint of the widgets it watches.
class PaintSpy final : public QObject {
public:
    // Installed as an event filter, it calls back before the widget handles the paint, and returns
    // false so that the paint goes ahead as usual.
    explicit PaintSpy(std::function<void(QObject*)> onPaint) : m_onPaint(std::move(onPaint)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_onPaint(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_onPaint;
};

// Signed in where a test needs someone who is not registered as an agent, which is what brings up
// the not-enabled banner, or simply a second person.
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;

QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    return image;
}
// A real 8×8 PNG filled up with 'x' to exactly `size` bytes. A PNG decoder stops at the image's
// end chunk, so the picture stays readable while the byte count is the one wanted. `size` must not
// be less than the small PNG itself, or nothing is added and the result is longer than asked.
QByteArray pngOfSize(qint64 size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(8, 8).save(&buffer, "PNG");
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}
}  // namespace

// The fixture lives from init() to cleanup(). Panels are locals of the test functions, so they are
// gone before the services they were built on.
class TestChatAtendimentoPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Counts the close callback of panels made by docked(). init() sets it back to 0, so a test
    // can compare it with an absolute number.
    int closes = 0;

    // Read from the current fixture at each call. The result must not be kept from one test to the
    // next, since cleanup() destroys the services behind it.
    ServiceDeskChatDeps deps() {
        Services& s = fx->services();
        return {s.apiClient(), s.signedInPerson(), s.chatHabilitado(), s.chatCarteira(), s.cronometro(), s.clock()};
    }
    // Returns null if the window does not become active, because the key and focus checks depend
    // on an active window. QVERIFY cannot stand in a function that returns a value, so each caller
    // checks the pointer itself before using it.
    std::unique_ptr<ChatAtendimentoPanel> docked() {
        auto panel = std::make_unique<ChatAtendimentoPanel>([this] { ++closes; }, 420, [] {}, deps());
        panel->resize(420, 760);
        panel->show();
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get())) return nullptr;
        return panel;
    }
    // The panel as it stands, in the light and the dark theme; back to light after.
    static void shootBoth(QWidget* widget, const QString& name) {
        // Events are processed between the change of theme and the shot, so that the widgets have
        // taken the new colours before they are drawn.
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            useTheme(b);
            QCoreApplication::processEvents();
            shoot(widget, name + u'_' + QString::fromLatin1(themeName(b)));
        }
        useTheme(Brightness::Light);
        QCoreApplication::processEvents();
    }
    // Waits for both questions the panel asks, whether the person is enabled and what the
    // portfolio holds. Each needs a value and no load under way: the first alone would let a test
    // start in the middle of a reload.
    static void settle(ChatAtendimentoPanel& panel) {
        QTRY_VERIFY(panel.chat()->enabled().value && !panel.chat()->enabled().loading);
        QTRY_VERIFY(panel.chat()->carteira().value && !panel.chat()->carteira().loading);
    }

private Q_SLOTS:
    // The light theme is set first because some tests end in the dark one and leave it so. Both
    // checks stop the test here, before a panel is built on a fixture that did not start.
    void init() {
        useTheme(Brightness::Light);
        closes = 0;
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
    }
    // The clipboard belongs to the application and not to the fixture: a picture left in it would
    // still be there for the next test to paste.
    void cleanup() {
        QGuiApplication::clipboard()->clear();
        fx.reset();
    }

    void dockedFrame() {
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        QCOMPARE(panel->title(), u"Atendimento"_qs);
        QCOMPARE(panel->closeButton()->tip(), ChatAtendimentoPanel::kCloseTip);
        QCOMPARE(panel->detachButton()->tip(), ChatAtendimentoPanel::kDetachTip);
        // These two are null and not merely hidden: docked() gives no callback for the hub or the
        // end, and the buttons exist in the variant that gives them.
        QVERIFY(!panel->openHubButton() && !panel->endButton());
        // The name and the count come from the seeded server, so this also shows that the panel's
        // header was updated after the answers came in.
        QCOMPARE(panel->subtitle(), u"Carolina Menezes  ·  3 em aberto…"_qs);
        QVERIFY(panel->emptyHelp()->isVisible());
        QVERIFY(panel->emptyHelp()->text().contains(u"Ex.: \"apontar 50 min no #212145\"."_qs));
        QVERIFY(panel->notEnabledBanner()->isHidden());
        QVERIFY(panel->cronometroBar()->isHidden());
        QCOMPARE(panel->input()->placeholderText(), ChatAtendimentoPanel::kInputHint);
        // Escape from inside the input closes.
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
    }

    // The floating variant is made through Params, whose callbacks decide which header buttons
    // there are. The counters and the drag list are declared before the panel, so they outlive the
    // callbacks that write to them.
    void ballVariant() {
        int collapsed = 0, hub = 0, ended = 0;
        ChatAtendimentoPanel::Params params;
        params.onFechar = [&] { ++collapsed; };
        params.largura = 380;
        params.onAbrirHub = [&] { ++hub; };
        params.onEncerrar = [&] { ++ended; };
        QList<QPointF> drag;
        params.onCabecalhoPanStart = [&](QPointF p) { drag << p; };
        params.onCabecalhoPanUpdate = [&](QPointF p) { drag << p; };
        params.onCabecalhoPanEnd = [&](QPointF p) { drag << p; };
        ChatAtendimentoPanel panel(params, deps());
        panel.resize(380, 560);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.title(), u"Chat de Apontamento"_qs);
        QCOMPARE(panel.width(), 380);
        QCOMPARE(panel.closeButton()->tip(), ChatAtendimentoPanel::kCollapseTip);
        QVERIFY(!panel.detachButton());
        QCOMPARE(panel.openHubButton()->tip(), u"Abrir o Tessuro"_qs);
        QCOMPARE(panel.endButton()->tip(), u"Encerrar o Chat de Apontamento"_qs);
        QTest::mouseClick(panel.openHubButton(), Qt::LeftButton);
        QTest::mouseClick(panel.endButton(), Qt::LeftButton);
        // Escape goes through onFechar here too, the callback the docked panel closes with. In
        // this variant the close button's tip speaks of collapsing, and that is what the count is
        // named after.
        QTest::keyClick(&panel, Qt::Key_Escape);
        QCOMPARE(hub, 1);
        QCOMPARE(ended, 1);
        QCOMPARE(collapsed, 1);
        // A press, a move and a release on the title block. At least two of the three drag
        // callbacks must have run; the points they receive are collected but not compared.
        QTest::mousePress(panel.headerTitleBlock(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(panel.headerTitleBlock(), QPoint(30, 12));
        QTest::mouseRelease(panel.headerTitleBlock(), Qt::LeftButton, {}, QPoint(30, 12));
        QVERIFY(drag.size() >= 2);
    }

    void notEnabledBanner() {
        // Signs in over the administrator that init() signed in, and before the panel is made, so
        // the panel's first question is already about this person.
        QVERIFY(fx->signIn(kBeatriz));
        auto panel = docked();
        QVERIFY(panel);
        // Whether the person is an agent is known only after an answer, so the banner is awaited
        // rather than expected at once.
        QTRY_VERIFY(!panel->notEnabledBanner()->isHidden());
        QCOMPARE(panel->bannerText(),
                 u"Seu e-mail não está cadastrado como atendente no Chamadex. Consultar chamado funciona; gravar "
                 "apontamento não, porque o Chamadex exige o código de atendente.\nVerificado com: "_qs + kBeatriz);
        // It only informs: the input still sends.
        QVERIFY(panel->input()->isEnabled());
        shoot(panel.get(), u"atendimento_banner_light"_qs);
        useTheme(Brightness::Dark);
        shoot(panel.get(), u"atendimento_banner_dark"_qs);
    }

    // Through the platform's real clipboard: an image, then a text over a selection.
    void pastesFromTheClipboard() {
        auto panel = docked();
        QVERIFY(panel);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setImage(picture(300, 200));
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        // The picture becomes a print away from the key event, so its arrival is awaited. The
        // input must stay empty: an image on the clipboard goes to the prints and leaves no text
        // behind.
        QTRY_COMPARE(panel->chat()->state().prints.size(), 1);
        QCOMPARE(panel->thumbnails().size(), 1);
        QCOMPARE(panel->printsNote()->text(), u"1 print(s) — vão com a mensagem"_qs);
        QCOMPARE(panel->input()->toPlainText(), QString());

        clipboard->setText(u"#212145"_qs);
        panel->input()->setPlainText(u"apontar no XXX agora"_qs);
        QTextCursor cursor = panel->input()->textCursor();
        // Positions 11 to 14 hold "XXX": "apontar" takes 0 to 6, a space 7, "no" 8 and 9, a space
        // 10. The pasted "#212145" has 7 characters and replaces them, so the cursor ends at 11 +
        // 7 = 18.
        cursor.setPosition(11);
        cursor.setPosition(14, QTextCursor::KeepAnchor);
        panel->input()->setTextCursor(cursor);
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(panel->input()->toPlainText(), u"apontar no #212145 agora"_qs);
        QCOMPARE(panel->input()->textCursor().position(), 18);
        // The chat's state has to follow the field, since it is the state's text that a send
        // takes.
        QCOMPARE(panel->chat()->state().entrada, u"apontar no #212145 agora"_qs);

        // Shift+Insert and the paste button take the same road.
        clipboard->setImage(picture(20, 20));
        QTest::keyClick(panel->input(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(panel->pasteButton(), Qt::LeftButton);
        // One print from before plus the two just pasted make three, the most a message takes. The
        // wait also makes sure that the next paste meets a full list and not one still converting.
        QTRY_COMPARE(panel->thumbnails().size(), 3);
        // The fourth is refused at once: the list is unchanged and the message is already visible
        // right after the click, with no wait.
        QTest::mouseClick(panel->pasteButton(), Qt::LeftButton);
        QCOMPARE(panel->thumbnails().size(), 3);
        QVERIFY(panel->snackBar()->isVisible());
        QCOMPARE(panel->snackBar()->text(), u"Máximo de 3 prints por mensagem."_qs);
        panel->chat()->setEntrada(u"Impressora voltou após troca do cabo."_qs);
        QCoreApplication::processEvents();
        shoot(panel.get(), u"atendimento_prints_light"_qs);
        useTheme(Brightness::Dark);
        shoot(panel.get(), u"atendimento_prints_dark"_qs);

        // A remove button takes one away.
        QTest::mouseClick(static_cast<PrintThumb*>(panel->thumbnails().first())->removeButton(), Qt::LeftButton);
        QCOMPARE(panel->thumbnails().size(), 2);
    }

    // Each thumbnail shows the one made with its print on the worker: a
    // change of the list (a paste, a removal) draws them again as they are.
    void thumbnailsShowWhatCameWithThePrints() {
        auto panel = docked();
        QVERIFY(panel);
        // Three colours that cannot be confused, so that a thumbnail lost, repeated or out of
        // order shows up in the comparison.
        const QList<QColor> colours{QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200)};
        for (const QColor& colour : colours) {
            QImage image(7680, 2160, QImage::Format_RGB32);
            image.fill(colour);
            panel->chat()->adicionarPrint(image);
        }
        QTRY_COMPARE(panel->chat()->state().prints.size(), 3);
        // Grabs each thumbnail as it is drawn and reads one pixel inside its picture. The sources
        // are of a single colour, so one pixel is enough to tell which print it shows.
        const auto drawn = [&] {
            QList<QColor> seen;
            for (QWidget* w : panel->thumbnails()) {
                auto* thumb = static_cast<PrintThumb*>(w);
                seen << thumb->grab().toImage().pixelColor(20, 6 + 21);
            }
            return seen;
        };
        QCOMPARE(drawn(), colours);
        for (int i = 0; i < 3; ++i) {
            const auto* thumb = static_cast<PrintThumb*>(panel->thumbnails().at(i));
            // The widget's picture must equal the thumbnail kept in the state, pixel by pixel. One
            // scaled again from the full print could differ, and would cost the window's thread a
            // pass over 7680×2160 pixels.
            QCOMPARE(thumb->picture().toImage(), panel->chat()->state().prints[i].thumbnail);
        }
        QTest::mouseClick(static_cast<PrintThumb*>(panel->thumbnails().at(1))->removeButton(), Qt::LeftButton);
        // With the middle one gone, the first and the third remain in their order, drawn from the
        // thumbnails they already had.
        QCOMPARE(drawn(), (QList<QColor>{colours[0], colours[2]}));
        shootBoth(panel.get(), u"atendimento_print_thumbnails"_qs);
    }

    // The limit is 8 × 1024 × 1024 = 8,388,608 bytes and is itself accepted. One byte more is the
    // smallest print refused.
    void printSizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("8,388,608") << qint64(8388608) << true;
        QTest::newRow("8,388,609") << qint64(8388609) << false;
    }
    void printSizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        auto panel = docked();
        QVERIFY(panel);
        // The bytes go in as image/png and not as a decoded image, so the panel receives exactly
        // the length being tested. The clipboard takes ownership of the object, so nothing deletes
        // it here.
        auto* mime = new QMimeData;
        mime->setData(u"image/png"_qs, pngOfSize(size));
        QGuiApplication::clipboard()->setMimeData(mime);
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        // Nothing may be left converting before the prints are counted, or the accepted case could
        // be read too early. The refused one shows 8.0 MB because 8,388,609 / 1,048,576 rounds to
        // that.
        QTRY_COMPARE(panel->chat()->converting(), 0);
        QCOMPARE(panel->chat()->state().prints.size(), accepted ? 1 : 0);
        if (!accepted)
            QCOMPARE(panel->snackBar()->text(),
                     u"Print muito grande (8.0 MB). Recorte a área que importa e cole de novo."_qs);
    }

    // A picture the clipboard decoded itself, past the pixel bound: refused
    // with its size, without a PNG made of it on the window's thread.
    void pictureOverThePixelBoundIsRefused() {
        auto panel = docked();
        QVERIFY(panel);
        // 8000 × 5200 is 41,600,000 pixels. In grey at one byte a pixel that is about 42 MB of
        // test data, a quarter of what a 32-bit image would take.
        QImage huge(8000, 5200, QImage::Format_Grayscale8);
        huge.fill(200);
        QGuiApplication::clipboard()->setImage(huge);
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        // Right after the key there must be no message yet: the refusal arrives later, outside the
        // key event. The next line waits for it.
        QVERIFY(!panel->snackBar()->isVisible());
        QTRY_VERIFY(panel->snackBar()->isVisible());
        QCOMPARE(panel->snackBar()->text(),
                 u"Print muito grande (8000 × 5200 pixels). Recorte a área que importa e cole de novo."_qs);
        QCOMPARE(panel->thumbnails().size(), 0);
        QGuiApplication::clipboard()->clear();
        shootBoth(panel.get(), u"atendimento_print_pixels"_qs);
    }

    void conversationAndEnter() {
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), u"apontar 50 min no #212145"_qs);
        // Key_Enter with the keypad modifier is the numeric keypad's key, which Qt tells apart
        // from the main Return. Both have to send; bubblesWithPrintsWaiting() sends with the
        // other.
        QTest::keyClick(panel->input(), Qt::Key_Enter, Qt::KeypadModifier);
        // Two bubbles: the message just sent and the reply to it.
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        QCOMPARE(panel->input()->toPlainText(), QString());
        QVERIFY(panel->conversation()->isVisible());
        // The typing that follows starts once the send is over, so that the line break is tested
        // on an input at rest.
        QTRY_VERIFY(!panel->sendingShown());
        // Shift+Enter breaks the line instead.
        QTest::keyClicks(panel->input(), u"uma"_qs);
        QTest::keyClick(panel->input(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(panel->input()->toPlainText(), u"uma\n"_qs);
        shoot(panel.get(), u"atendimento_conversa_light"_qs);
    }

    void ticketAreaAndStopwatch() {
        // The fixture's own clock, from which the stopwatch reads its elapsed time: eight hours
        // pass in one call instead of in a real wait.
        FakeClock& clock = *fx->fakes().clock;
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        QVERIFY(panel->ticketArea()->isVisible());
        QCOMPARE(panel->areaToggle()->tip(), u"Esconder"_qs);
        // The portfolio is still being classified, 5 of 10, yet the rows known so far are already
        // listed and can be used.
        QVERIFY(panel->areaText().contains(u"Montando sua carteira — 5 de 10"_qs));
        QCOMPARE(panel->rows().size(), 3);
        shoot(panel.get(), u"atendimento_carteira_light"_qs);

        // A row opens into the user's card.
        TicketRow* first = panel->rows().first();
        QCOMPARE(lenient::integer(first->chamado(), "codigo"), 212145);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(panel->expandedCard());
        QVERIFY(panel->expandedCard()->texts().contains(u"Seu chamado"_qs));
        QVERIFY(panel->expandedCard()->texts().contains(u"Falta para encerrar: solução, causa raiz"_qs));
        // A ticket of the user's that is open offers to start the stopwatch. For someone else's,
        // looked up below, the button does not exist at all, so the card gives no way to start on
        // it.
        QVERIFY(panel->expandedCard()->startButton());

        // Someone else's ticket by number.
        panel->numberField()->setText(u"212300"_qs);
        QTest::keyClick(panel->numberField(), Qt::Key_Return);
        QTRY_VERIFY(panel->foundCard());
        QVERIFY(panel->foundCard()->texts().contains(u"Atendido por Thiago Albuquerque — o agente não escreve aqui"_qs));
        QVERIFY(!panel->foundCard()->startButton());
        shoot(panel.get(), u"atendimento_cartoes_light"_qs);
        useTheme(Brightness::Dark);
        shoot(panel.get(), u"atendimento_cartoes_dark"_qs);
        useTheme(Brightness::Light);

        // Start the stopwatch from the card; the tick repaints only the bar.
        QTest::mouseClick(panel->expandedCard()->startButton(), Qt::LeftButton);
        QTRY_VERIFY(panel->cronometroBar()->isVisible());
        QCOMPARE(panel->cronometroBar()->text(), u"#212145 · menos de 1min em atendimento"_qs);
        // Taken before the clock jumps, so that the wait below can tell a new paint from the old
        // ones.
        const int paints = panel->cronometroBar()->paints();
        // One second past eight hours, 28,801,000 ms in all. The bar then counts as forgotten and
        // asks for a check, and its time reads 8h00 because the odd second does not show.
        clock.advance(8 * 3600 * 1000 + 1000);
        QTRY_VERIFY(panel->cronometroBar()->paints() > paints);
        QVERIFY(panel->cronometroBar()->forgotten());
        QCOMPARE(panel->cronometroBar()->text(), u"#212145 · 8h00 — confira antes de apontar"_qs);
        shoot(panel.get(), u"atendimento_esquecido_light"_qs);
        useTheme(Brightness::Dark);
        shoot(panel.get(), u"atendimento_esquecido_dark"_qs);
        useTheme(Brightness::Light);

        // Another ticket asks; "Manter" keeps it.
        TicketRow* other = panel->rows().first();
        // The first row is no longer 212145: that ticket stands open as a card and has left
        // rows(). The play button here therefore belongs to another ticket, and the panel has to
        // ask before it switches.
        QTest::mouseClick(other->playButton(), Qt::LeftButton);
        QuestionDialog* dialog = openDialog<QuestionDialog>(panel.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->yesButton()->text(), u"Trocar para #"_qs + QString::number(lenient::integer(other->chamado(), "codigo")));
        QCOMPARE(dialog->noButton()->text(), u"Manter"_qs);
        shoot(panel.get(), u"atendimento_troca_light"_qs);
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        QTRY_VERIFY(!anyOpenDialog<QuestionDialog>(panel.get()));
        // Keeping means that the running stopwatch is untouched, still on the ticket it was
        // started for.
        QCOMPARE(fx->services().cronometro().state()->codigo, 212145);

        // Stop and log: the phrase goes into the input, nothing is sent.
        panel->chat()->setEntrada(QString());
        QTest::mouseClick(panel->cronometroBar()->stopButton(), Qt::LeftButton);
        QCOMPARE(panel->input()->toPlainText(), u"apontar 8h no #212145"_qs);
        QVERIFY(panel->cronometroBar()->isHidden());

        // "Usar na conversa" cites and closes the area.
        panel->chat()->setAreaAberta(true);
        QTest::mouseClick(panel->foundCard()->useButton(), Qt::LeftButton);
        // The citation is added after what was already written, with a space between, and does not
        // replace it.
        QCOMPARE(panel->input()->toPlainText(), u"apontar 8h no #212145 #212300"_qs);
        QVERIFY(panel->ticketArea()->isHidden());
    }

    // Crowded with a forgotten stopwatch, the ticket area open on a found
    // card and the portfolio, a conversation or its help text and (for
    // someone who is not an agent) the not-enabled banner and the send's
    // error: at every panel height each part lies below the one before it
    // and inside the panel, the conversation keeps room for its help text,
    // and the area takes what the rest leaves (up to 320) and scrolls.

    // The switch was asked of the person signed in then: answered after a
    // sign-out, or after another person signed in, it starts nothing.
    void aSwitchAnsweredAfterThePersonLeftStartsNothing_data() {
        QTest::addColumn<bool>("anotherSignsIn");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another person's sign-in") << true;
    }
    // Starts the stopwatch on one ticket, asks to switch to another and changes the person while
    // the question is still open. Then it answers yes and checks that no stopwatch runs.
    void aSwitchAnsweredAfterThePersonLeftStartsNothing() {
        QFETCH(bool, anotherSignsIn);
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        panel->chat()->iniciarCronometro(212145);
        TicketRow* other = nullptr;
        QTRY_VERIFY(!panel->rows().isEmpty());
        // Needs a ticket other than the running one, and one that can be started, since the
        // question comes up only for a switch. If several qualify, the last one is taken.
        for (TicketRow* row : panel->rows())
            if (lenient::integer(row->chamado(), "codigo") != 212145 && row->playButton()) other = row;
        QVERIFY(other);
        QTest::mouseClick(other->playButton(), Qt::LeftButton);
        // A QPointer turns null when the dialog is deleted, so it can be tested safely after the
        // answer. That deletion is what the wait below takes as the sign that the answer was
        // handled.
        QPointer<QuestionDialog> dialog = openDialog<QuestionDialog>(panel.get());
        QVERIFY(dialog);

        runTask(fx->auth().signOut());
        if (anotherSignsIn) QVERIFY(fx->signIn(kBeatriz));
        // The dialog must have survived the sign-out. If it had closed by then, the click on yes
        // would no longer test a late answer.
        QVERIFY(dialog && !dialog->isClosed());
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);  // the answer was taken
        // One more round of events gives a start that was wrongly queued by the answer the chance
        // to happen before the state is read.
        QCoreApplication::processEvents();
        QVERIFY(!fx->services().cronometro().state());
    }
    // Six combinations of variant, height and conversation, each with and without the banner:
    // twelve rows. The ball at 420 is the tightest and the docked panel at 1000 the roomiest.
    void nothingOverlapsAtAnyHeight_data() {
        QTest::addColumn<bool>("ball");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("conversa");
        for (const bool banner : {false, true}) {
            const char* who = banner ? "not an agent" : "an agent";
            QTest::addRow("ball 558, %s, conversation", who) << true << 558 << banner << true;
            QTest::addRow("ball 558, %s, help", who) << true << 558 << banner << false;
            QTest::addRow("ball 420, %s, conversation", who) << true << 420 << banner << true;
            QTest::addRow("docked 570, %s, help", who) << false << 570 << banner << false;
            QTest::addRow("docked 760, %s, conversation", who) << false << 760 << banner << true;
            QTest::addRow("docked 1000, %s, conversation", who) << false << 1000 << banner << true;
        }
    }
    // Fills the panel with everything it can show for the row, then walks its layout from top to
    // bottom and compares the rectangles. The screenshot at the end carries the row's values in
    // its name.
    void nothingOverlapsAtAnyHeight() {
        QFETCH(bool, ball);
        QFETCH(int, height);
        QFETCH(bool, banner);
        QFETCH(bool, conversa);
        if (banner) QVERIFY(fx->signIn(kBeatriz));
        ChatAtendimentoPanel::Params params;
        params.onFechar = [] {};
        params.largura = ball ? 378 : 420;
        // The callbacks given make the variant: hub and end for the ball, detach for the docked
        // panel.
        if (ball) {
            params.onAbrirHub = [] {};
            params.onEncerrar = [] {};
        } else {
            params.onSoltar = [] {};
        }
        ChatAtendimentoPanel panel(params, deps());
        panel.resize(params.largura, height);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(panel.chat()->enabled().value && !panel.chat()->enabled().loading);
        // An error counts as an answer too, which settle() would not accept.
        QTRY_VERIFY(panel.chat()->carteira().value || panel.chat()->carteira().error);
        QTRY_VERIFY(!panel.chat()->carteira().loading);
        fx->services().cronometro().iniciar(212145);
        // A minute past eight hours, so the bar shows its forgotten text, the longer of the two,
        // and takes the most room.
        fx->fakes().clock->advance(8 * 3600 * 1000 + 60 * 1000);
        if (conversa) {
            panel.chat()->setEntrada(u"apontar 50 min no #212145"_qs);
            panel.chat()->enviar();
            QTRY_VERIFY(!panel.chat()->state().enviando);
        }
        panel.chat()->setAreaAberta(true);
        panel.chat()->buscarNumero(u"212300"_qs);
        QTRY_VERIFY(panel.foundCard());
        QTRY_VERIFY(!panel.chat()->carteira().loading);
        QCOMPARE(panel.notEnabledBanner()->isVisible(), banner);
        QVERIFY(panel.cronometroBar()->isVisible());
        QCOMPARE(panel.conversation()->isVisible(), conversa);
        QCoreApplication::processEvents();
        // Geometry is read just below, so any layout still pending is applied first; otherwise the
        // rectangles could be those from before the last part appeared.
        panel.layout()->activate();

        QStringList parts;
        QList<QRect> rects;
        for (int i = 0; i < panel.layout()->count(); ++i) {
            // Spacers and nested layouts have no widget and are passed over, as are hidden parts,
            // which keep an old geometry that says nothing about overlap.
            QWidget* w = panel.layout()->itemAt(i)->widget();
            if (!w || !w->isVisible()) continue;
            parts << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            rects << w->geometry();
        }
        const QString where = parts.join(u", "_qs) + u" at "_qs + QDebug::toString(rects);
        // A guard for the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY2(rects.size() >= 6, qPrintable(where));
        for (qsizetype i = 0; i < rects.size(); ++i) {
            // QRect::bottom() is the last row inside the rectangle: a part from 0 with height 60
            // has bottom 59, so the next may start at 60, which is bottom + 1. For the same reason
            // the last bottom must be less than the panel's height, not equal to it.
            QVERIFY2(rects[i].top() >= (i == 0 ? 0 : rects[i - 1].bottom() + 1), qPrintable(where));
            QVERIFY2(rects[i].bottom() < height, qPrintable(where));
        }
        QWidget* help = panel.emptyHelp()->parentWidget();
        // At 420 there is not room for everything, so the conversation's minimum is asked only
        // from 558 up. It is measured by the help text's height at its own width, even while a
        // conversation is shown in its place.
        if (height >= 558)
            QVERIFY2(panel.conversation()->parentWidget()->height() >= help->heightForWidth(help->width()),
                     qPrintable(where));
        // The area holds all it has, across and down, and scrolls to it.
        QScrollArea* area = panel.ticketArea();
        QWidget* content = area->widget();
        QCOMPARE(content->width(), area->viewport()->width());
        // The height the content needs once wrapped at the viewport's width. The scroll bar must
        // then reach exactly the part that does not fit: content of 500 in a viewport of 320 gives
        // a maximum of 180.
        const int holds = content->heightForWidth(area->viewport()->width());
        QVERIFY2(content->height() >= holds, qPrintable(where));
        QCOMPARE(area->verticalScrollBar()->maximum(), content->height() - area->viewport()->height());
        QVERIFY2(area->height() <= 320, qPrintable(where));
        // With this much height nothing presses on the area: it is as tall as its content, and no
        // taller than 320.
        if (height >= 760) QCOMPARE(area->height(), qMin(320, holds));
        shoot(&panel, u"atendimento_altura_%1_%2_%3_%4"_qs.arg(ball ? u"bola"_qs : u"doca"_qs)
                          .arg(height)
                          .arg(banner ? u"banner"_qs : u"agente"_qs)
                          .arg(conversa ? u"conversa"_qs : u"ajuda"_qs));
    }

    // The stopwatch bar draws its whole text, on two lines where one is not
    // enough, left of "Parar e apontar" and inside the bar; the rest of the
    // panel moves down to make room.
    void stopwatchBarDrawsItsWholeText_data() {
        // 65 minutes lies under the eight hours and gives the running text. The forgotten rows
        // stand at 8 h 01 min and, for a longer figure in the bar, at 75 hours.
        QTest::addColumn<bool>("ball");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("ball, running") << true << qint64(65 * 60 * 1000);
        QTest::newRow("ball, forgotten") << true << qint64(8 * 3600 * 1000 + 60 * 1000);
        QTest::newRow("docked, running") << false << qint64(65 * 60 * 1000);
        QTest::newRow("docked, forgotten") << false << qint64(8 * 3600 * 1000 + 60 * 1000);
        QTest::newRow("docked, forgotten for days") << false << qint64(75LL * 3600 * 1000);
    }
    void stopwatchBarDrawsItsWholeText() {
        QFETCH(bool, ball);
        QFETCH(qint64, elapsedMs);
        ChatAtendimentoPanel::Params params;
        params.onFechar = [] {};
        params.largura = ball ? 378 : 420;
        if (ball) params.onAbrirHub = [] {};
        ChatAtendimentoPanel panel(params, deps());
        panel.resize(params.largura, ball ? 558 : 760);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        fx->services().cronometro().iniciar(212145);
        CronometroBar* bar = panel.cronometroBar();
        QTRY_VERIFY(bar->isVisible());
        fx->fakes().clock->advance(elapsedMs);
        // The tick that follows the clock lays the bar out again.
        const int paints = bar->paints();
        // Two more paints are asked for, since the first may still belong to what was pending
        // before the clock moved. The ticks come in real time, hence the longer timeout.
        QTRY_VERIFY_WITH_TIMEOUT(bar->paints() > paints + 1, 5000);
        QCoreApplication::processEvents();
        const QRect button = bar->stopButton()->geometry();
        QStringList lines;
        QString drawn;
        // Works from what was really painted, each text with its box. The button's own label is
        // left out, and everything else must end at or before the button's left edge, with half a
        // pixel allowed for fractional boxes.
        for (const DrawnText& t : drawnTexts(bar)) {
            drawn += u'[' + t.text + u"] "_qs + QDebug::toString(t.box) + u'\n';
            if (t.text == CronometroBar::kStop) continue;
            QVERIFY2(t.box.right() <= button.left() + 0.5, qPrintable(drawn));
            QVERIFY2(t.box.top() >= 0 && t.box.bottom() <= bar->height(), qPrintable(drawn));
            lines << t.text.trimmed();
        }
        // Put together again, the lines must give the bar's text. A word cut off or replaced by an
        // ellipsis would break the equality; the trim drops the space left where a line wraps.
        QCOMPARE(lines.join(u' '), bar->text());
        QVERIFY(bar->text().endsWith(elapsedMs > 8 * 3600 * 1000 ? u" — confira antes de apontar"_qs
                                                                   : u" em atendimento"_qs));
        QVERIFY2(lines.size() <= 2, qPrintable(drawn));
        // The bar stands between the header and the conversation.
        const QRect barRect = bar->geometry();
        // Compared through parents because the title block and the conversation sit inside
        // containers. Those containers are what share the panel's coordinates with the bar.
        QVERIFY(barRect.top() >= panel.headerTitleBlock()->parentWidget()->geometry().bottom() + 1);
        QVERIFY(panel.conversation()->parentWidget()->geometry().top() >= barRect.bottom() + 1);
        shoot(&panel, u"atendimento_cronometro_%1_%2"_qs.arg(ball ? u"bola"_qs : u"doca"_qs).arg(lines.size()));
    }

    // A ticket's badge is the status's ground with its text in the status's
    // ink, in either theme: read on the tint, not the bare strong colour.
    void ticketBadgesTakeTheStatusTone_data() {
        // Four rows: the user's own ticket expects the success tone and another person's the
        // warning tone, in each theme. The role travels as an int and is cast back in the test.
        QTest::addColumn<bool>("meu");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::addRow("own %s", dark ? "dark" : "light") << true << int(StatusRole::success) << dark;
            QTest::addRow("another's %s", dark ? "dark" : "light") << false << int(StatusRole::warning) << dark;
        }
    }
    void ticketBadgesTakeTheStatusTone() {
        QFETCH(bool, meu);
        QFETCH(int, role);
        QFETCH(bool, dark);
        useTheme(dark ? Brightness::Dark : Brightness::Light);
        // The few fields the card is given here; `meu` is the one that changes between the rows
        // and decides the tone. The card stands alone, without a panel.
        const Chamado chamado = Json{{"codigo", 7}, {"titulo", "Impressora"}, {"meu", meu}, {"em_aberto", true},
                                     {"atendente_nome", "Thiago"}};
        TicketCard card(chamado, true, false, QDateTime::currentDateTime());
        card.resize(360, card.sizeHint().height());
        Selo* selo = card.findChild<Selo*>();
        QVERIFY(selo);
        const StatusTone& tone = toneOf(DornellDesignSystemX::of(&card).status(), StatusRole(role));
        // The badge is rendered alone over transparency, and without the window background flag,
        // so the tint keeps its own alpha. Over the card it would be mixed with the card's colour
        // and could not be compared with the tone.
        QImage drawn(selo->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        selo->render(&drawn, {}, {}, QWidget::DrawChildren);
        // In the middle across but one pixel from the top, where there is ground and no text.
        const QColor ground = drawn.pixelColor(drawn.width() / 2, 1);
        QCOMPARE(ground.alpha(), tone.ground.alpha());
        // Premultiplied storage loses a little of each channel when the alpha is low: at alpha 40
        // a value of 200 is kept as 31 and comes back as about 198. The alpha itself is not
        // affected and is compared exactly.
        QVERIFY(qAbs(ground.red() - tone.ground.red()) <= 3 && qAbs(ground.green() - tone.ground.green()) <= 3 &&
                qAbs(ground.blue() - tone.ground.blue()) <= 3);
        // The edges of letters are blended with the ground, so only fully covered pixels have the
        // exact ink. One of them is enough to show which colour the text was drawn in.
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) == tone.ink.rgba()) ++inked;
        QVERIFY2(inked > 0, "no pixel of the text in the status ink");
        shoot(&card, u"atendimento_ticket_card_%1_%2"_qs.arg(meu ? u"own"_qs : u"other"_qs, dark ? u"dark"_qs : u"light"_qs));
        useTheme(Brightness::Light);
    }

    // A badge is one line where it fits and wraps at its words where it
    // does not (the ball's narrower card), drawn whole either way.
    void badgesWrapRatherThanCut() {
        // Checks the badge at two widths, the one it asks for by itself and 200. At each it takes
        // the height the badge gives for that width, as a layout would.
        const QString text = u"Atendido por Thiago Albuquerque — o agente não escreve aqui"_qs;
        Selo selo(text, StatusPalette::light().warning);
        const QSize oneLine = selo.sizeHint();
        for (const int width : {oneLine.width(), 200}) {
            selo.resize(width, selo.heightForWidth(width));
            QStringList lines;
            for (const DrawnText& t : drawnTexts(&selo)) {
                // The text boxes must lie inside the badge, so neither a second line nor the end
                // of the first may be cut by its edge.
                QVERIFY(QRectF(selo.rect()).contains(t.box));
                lines << t.text.trimmed();
            }
            QCOMPARE(lines.join(u' '), text);
            QCOMPARE(lines.size(), width == oneLine.width() ? 1 : 2);
            if (width == oneLine.width()) QCOMPARE(selo.height(), oneLine.height());
        }
        // The minimum has to be smaller than the one-line width, or a layout would never narrow
        // the badge and it would push the card wider instead of wrapping.
        QVERIFY(selo.minimumSizeHint().width() < 200);
    }

    // A long portfolio: rows are made as the area's scroll nears them, kept by
    // ticket number across a reload that changes a ticket, and the stopwatch's
    // tick repaints its bar alone.
    void longPortfolioRowsAreKeptByNumber() {
        // The seed is filled before the panel is made, so the first load already brings the 80
        // tickets, numbered 400000 to 400079. With 75 of them classified, the portfolio still
        // counts as being worked on.
        DevAtendimentoSeed& seed = fx->server().seed().atendimento;
        const QString email = SignedInFixture::kAdmin;
        const Json sample = *seed.find(212145);
        QList<qint64> candidatos;
        for (int i = 0; i < 80; ++i) {
            Json c = sample;
            c["codigo"] = 400000 + i;
            c["titulo"] = json::fromQString(u"Chamado longo %1"_qs.arg(i));
            seed.chamados.append(c);
            seed.donos.insert(400000 + i, email);
            candidatos << 400000 + i;
        }
        seed.candidatos.insert(email, candidatos);
        seed.classificados.insert(email, 75);
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        QCOMPARE(panel->chat()->carteira().value->chamados.size(), 80);
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        QTRY_VERIFY(!panel->rows().isEmpty());
        QCOMPARE(panel->ticketArea()->height(), 320);
        // The column knows all 80 entries, so the scroll has its full range, while fewer than 30
        // row widgets exist. Making them all at once would pass the first check and fail the
        // second.
        QCOMPARE(panel->rowsColumn()->count(), 80);
        QVERIFY2(panel->findChildren<TicketRow*>().size() < 30,
                 qPrintable(QString::number(panel->findChildren<TicketRow*>().size())));
        QCOMPARE(lenient::integer(panel->rows().first()->chamado(), "codigo"), 400000);

        // The end of the scroll brings the last ticket's row.
        QScrollBar* scroll = panel->ticketArea()->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        // Goes down in steps, with events processed between them, so that rows are made along the
        // way and the maximum may change as they take their real height. The limit of 100 steps,
        // at most 12,000 px, keeps the loop from running on.
        for (int step = 0; step < 100 && scroll->value() < scroll->maximum(); ++step) {
            scroll->setValue(scroll->value() + 120);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(lenient::integer(panel->rows().last()->chamado(), "codigo"), 400079);
        scroll->setValue(0);
        QTRY_COMPARE(lenient::integer(panel->rows().first()->chamado(), "codigo"), 400000);

        // A reload in which one ticket changed: the same rows, that one drawn anew.
        QHash<qint64, QPointer<TicketRow>> before;
        for (TicketRow* row : panel->findChildren<TicketRow*>()) before.insert(lenient::integer(row->chamado(), "codigo"), row);
        for (Json& c : seed.chamados)
            if (c["codigo"].get<qint64>() == 400001) c["titulo"] = "Título novo";
        fx->services().chatCarteira().invalidate();
        (void)fx->services().chatCarteira().state();
        QTRY_VERIFY(!panel->chat()->carteira().loading);
        // Asked of the row recorded before the reload: the same widget now carries the new title,
        // so it was updated and not replaced.
        QTRY_COMPARE(ticketField(before.value(400001)->chamado(), "titulo"), u"Título novo"_qs);
        // Every row there is now must be the one recorded for its number. A newly made row fails,
        // either against the old pointer or against the null of a number that was not recorded.
        for (TicketRow* row : panel->findChildren<TicketRow*>())
            QCOMPARE(before.value(lenient::integer(row->chamado(), "codigo")), QPointer<TicketRow>(row));

        // A card opened in the middle stands in its row's place; the rows after it stay.
        TicketRow* third = panel->rows().value(2);
        QVERIFY(third);
        QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(40, 10));
        QTRY_VERIFY(panel->expandedCard());
        // Opening the card must not move the scroll, so the user keeps seeing the place that was
        // clicked.
        QCOMPARE(panel->ticketArea()->verticalScrollBar()->value(), 0);
        QCOMPARE(panel->rowsColumn()->placedCards().value(2)->findChild<TicketCard*>(), panel->expandedCard());
        // With 400002 shown as a card, its row is out of rows(), and index 2 falls to 400003.
        QCOMPARE(lenient::integer(panel->rows().value(2)->chamado(), "codigo"), 400003);
        QVERIFY(before.value(400002));  // kept for when the card is closed
        panel->expandedCard()->useButton()->setFocus(Qt::TabFocusReason);
        shootBoth(panel.get(), u"atendimento_carteira_longa"_qs);
        QTest::mouseClick(panel->expandedCard()->collapseButton(), Qt::LeftButton);
        QTRY_VERIFY(!panel->expandedCard());
        // Closing the card brings back the very row that was there before it, not a new one for
        // the same ticket.
        QTRY_COMPARE(panel->rows().value(2), before.value(400002).data());

        // The tick moves the bar and repaints nothing else.
        fx->services().cronometro().iniciar(400000);
        QTRY_VERIFY(panel->cronometroBar()->isVisible());
        // The bar has just appeared and pushed the rest down. Those paints have to be over before
        // the spy is installed, or they would be taken for the tick's.
        QTest::qWait(50);
        // What the area holds (its scroll bar repaints on its own, tick or not).
        QList<QWidget*> watched{panel->ticketArea()->widget()};
        for (QWidget* w : panel->ticketArea()->widget()->findChildren<QWidget*>()) watched << w;
        watched << panel->conversation() << panel->input();
        int others = 0;
        QStringList painted;
        // Records the class and name of what it sees, so a failure says which widget was
        // repainted. It is declared after the panel and so destroyed before it, and Qt drops a
        // destroyed filter from the widgets it was on.
        PaintSpy spy([&](QObject* w) {
            ++others;
            painted << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
        });
        for (QWidget* w : std::as_const(watched)) w->installEventFilter(&spy);
        const int paints = panel->cronometroBar()->paints();
        // Three more paints of the bar stand for ticks that really happened; without them, no
        // paints elsewhere would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(panel->cronometroBar()->paints() >= paints + 3, 6000);
        QVERIFY2(others == 0, qPrintable(painted.join(u", "_qs)));
        // The same number of rows as before the reload: the card, its closing and the ticks made
        // none and lost none.
        QCOMPARE(panel->findChildren<TicketRow*>().size(), before.size());
    }

    void keyboardReachesEverything() {
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        panel->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited;
        // Each Tab goes to whatever has the focus at that moment, as it would from a keyboard. The
        // order is not checked, only that these controls are among the twelve stops.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QVERIFY(visited.contains(panel->areaToggle()));
        QVERIFY(visited.contains(panel->detachButton()));
        QVERIFY(visited.contains(panel->closeButton()));
        QVERIFY(visited.contains(panel->input()));
        QVERIFY(visited.contains(panel->pasteButton()));
        QVERIFY(visited.contains(panel->sendButton()));
        // The toggle by Space.
        panel->areaToggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->areaToggle(), Qt::Key_Space);
        QVERIFY(panel->chat()->state().areaAberta);
        QVERIFY(!panel->rows().isEmpty());
        panel->rows().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->rows().first(), Qt::Key_Return);
        QTRY_VERIFY(panel->expandedCard());
        // The row that had the focus gives its place to the card, so the focus has to move to a
        // control inside it, or the keyboard user would lose the place.
        QCOMPARE(QApplication::focusWidget(), panel->expandedCard()->collapseButton());
        QTest::keyClick(panel->expandedCard()->useButton(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
    }

    // A conversation under way with two prints waiting to go with the next message.
    void bubblesWithPrintsWaiting() {
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), u"apontar 50 min no #212145"_qs);
        QTest::keyClick(panel->input(), Qt::Key_Return);
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        QGuiApplication::clipboard()->setImage(picture(300, 200));
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        // The clipboard is changed without waiting for the first print, as when pasting quickly,
        // and both are awaited together below. One picture is wide and the other tall, so the
        // thumbnails are seen with both shapes.
        QGuiApplication::clipboard()->setImage(picture(120, 220));
        QTest::keyClick(panel->input(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(panel->thumbnails().size(), 2);
        QTest::keyClicks(panel->input(), u"Segue o print do erro"_qs);
        QTRY_VERIFY(panel->conversation()->isVisible());
        // The input's ring shows when the keyboard brought the focus there.
        panel->input()->setFocus(Qt::TabFocusReason);
        shootBoth(panel.get(), u"atendimento_bolhas_prints"_qs);
    }

    // Bubbles space their lines at 1.45 of the text's size, are as wide as
    // their text up to 330, show markup as written and copy it back.
    void bubblesSpaceTheirLines() {
        // Five lines, the empty one included, and tags that must appear as typed and not as bold
        // or italic.
        const QString answer = u"Registro pronto:\n• chamado #212145\n• 50 min\n\nConfirma? <b>sim</b>/<i>não</i>"_qs;
        Json inner = Json::object();
        inner["texto"] = json::fromQString(answer);
        Json reply = Json::object();
        reply["resposta"] = inner;
        // Queued before the message is sent, so that this is the reply it gets.
        fx->server().seed().atendimento.respostas.append(reply);
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        const QString sent = u"apontar 50 min no #212145, atendimento por telefone com a loja de Campinas sobre a "
                             u"impressora fiscal que parou de emitir o cupom"_qs;
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), sent);
        QTest::keyClick(panel->input(), Qt::Key_Return);
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        // The bubbles' widgets are awaited apart from their texts, since what the conversation
        // holds and what it has made widgets for may differ for a moment.
        QTRY_COMPARE(panel->conversation()->findChildren<LazyPlainText*>(u"bubbleText"_qs).size(), 2);
        // Told apart by their text, because the order of findChildren() follows the object tree
        // and not the conversation.
        LazyPlainText* mine = nullptr;
        LazyPlainText* theirs = nullptr;
        for (LazyPlainText* t : panel->conversation()->findChildren<LazyPlainText*>(u"bubbleText"_qs))
            (t->text() == sent ? mine : theirs) = t;
        QVERIFY(mine && theirs);
        QCOMPARE(theirs->text(), answer);
        // 12.5 × 1.45 = 18.125 px for each line of text.
        const double line = 12.5 * 1.45;
        QTRY_COMPARE(mine->height(), mine->heightForWidth(mine->width()));
        QCOMPARE(theirs->height(), theirs->heightForWidth(theirs->width()));
        // The user's long text wraps at 330; the answer's five lines are each one line.
        QCOMPARE(mine->width(), 330);
        // The 16 px of the height that are not text come off first. Three lines would take 54.375
        // px, rounded up to 55, and 55 / 18.125 is 3.03: the tolerance of 0.1 takes in that
        // rounding but not a different spacing.
        const double mineLines = (mine->height() - 16) / line;
        QVERIFY2(mineLines >= 2 && qAbs(mineLines - qRound(mineLines)) < 0.1, qPrintable(QString::number(mineLines)));
        QVERIFY(theirs->width() < 330);
        // Here each line is a paragraph of its own and is rounded up by itself: 18.125 becomes 19,
        // and 16 + 5 × 19 = 111.
        QCOMPARE(theirs->height(), 16 + 5 * int(std::ceil(line)));
        // The user's on the right, the agent's on the left.
        const QRect list = panel->conversation()->viewport()->rect();
        // Compares the user's right edge and the agent's left edge with the middle of the list, so
        // the check holds whatever the margins are.
        QVERIFY(mine->mapTo(panel->conversation()->viewport(), QPoint(mine->width(), 0)).x() > list.width() / 2);
        QVERIFY(theirs->mapTo(panel->conversation()->viewport(), QPoint()).x() < list.width() / 2);

        // As a Tab would bring it there: the ring goes round the bubble.
        panel->setAttribute(Qt::WA_KeyboardFocusChange);
        theirs->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QWidget* ring = visibleRingFrame(panel.get());
        QVERIFY(ring);
        QVERIFY(placeIn(ring, panel.get()).contains(theirs->mapTo(panel.get(), theirs->rect().center())));
        QTest::keyClick(theirs, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(theirs, Qt::Key_C, Qt::ControlModifier);
        // The copy has to give back the bullets, the empty line and the tags exactly as they were
        // sent.
        QCOMPARE(QGuiApplication::clipboard()->text(), answer);
        // From the very start, one line down and on to that line's end, which selects the first
        // two lines. The break between them must come out as a plain newline.
        QTest::keyClick(theirs, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(theirs, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(theirs, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(theirs->selectedText(), u"Registro pronto:\n• chamado #212145"_qs);
        // The text's colour follows the theme.
        useTheme(Brightness::Dark);
        QCoreApplication::processEvents();
        // Compared with the theme in force at the moment, once in the dark and once back in the
        // light, so a colour fixed when the bubble was made would fail.
        QCOMPARE(theirs->textColor(), painttest::theme().colors.onSurface);
        useTheme(Brightness::Light);
        QCoreApplication::processEvents();
        QCOMPARE(theirs->textColor(), painttest::theme().colors.onSurface);
        shootBoth(panel.get(), u"atendimento_bolhas_linhas"_qs);
        // Escape from a bubble still closes the panel.
        const int before = closes;
        QTest::keyClick(theirs, Qt::Key_Escape);
        QCOMPARE(closes, before + 1);
    }

    // The ticket area while the back end classifies, and a card of each
    // ownership: the user's open ticket, the user's ticket no longer open,
    // and someone else's.
    void ticketAreaAndCardsInBothThemes() {
        // Closes one of the user's tickets in the seed before the panel loads it, which gives the
        // third kind of card: the user's own, but with nothing left to start.
        for (Json& c : fx->server().seed().atendimento.chamados)
            if (c["codigo"].get<qint64>() == 212147) {
                c["em_aberto"] = false;
                c["status_descricao"] = "Resolvido";
            }
        auto panel = docked();
        QVERIFY(panel);
        settle(*panel);
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        QVERIFY(panel->areaText().contains(u"Montando sua carteira — 5 de 10"_qs));
        auto* bar = panel->ticketArea()->findChild<QWidget*>(u"filaBarra"_qs);
        QVERIFY(bar);
        // The bar's fraction follows from the text above: 5 of 10 classified is 0.5.
        QCOMPARE(bar->property("fraction").toDouble(), 0.5);
        panel->numberField()->setFocus(Qt::TabFocusReason);
        shootBoth(panel.get(), u"atendimento_carteira"_qs);

        QTest::mouseClick(panel->rows().first(), Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(panel->expandedCard());
        panel->numberField()->setText(u"212147"_qs);
        QTest::keyClick(panel->numberField(), Qt::Key_Return);
        QTRY_VERIFY(panel->foundCard());
        QVERIFY(panel->foundCard()->texts().contains(u"Já resolvido"_qs));
        QVERIFY(!panel->foundCard()->startButton());
        QTRY_VERIFY(panel->chat()->carteira().value && !panel->chat()->carteira().loading);
        QTRY_VERIFY(panel->expandedCard());
        panel->expandedCard()->useButton()->setFocus(Qt::TabFocusReason);
        // Shoots the area's content and not the panel, so the cards come out whole, with the parts
        // that are scrolled out of sight.
        shootBoth(panel->ticketArea()->widget(), u"atendimento_cartoes_meus"_qs);

        panel->numberField()->setText(u"#212300"_qs);
        QTest::keyClick(panel->numberField(), Qt::Key_Return);
        // The card of the previous search may still be there, so its mere presence would end the
        // wait too early. The text is what tells the new ticket's card. The number was typed with
        // its "#" this time, and that is accepted as well.
        QTRY_VERIFY(panel->foundCard() && panel->foundCard()->texts().contains(u"Atendido por"_qs));
        shootBoth(panel->ticketArea()->widget(), u"atendimento_cartao_outro"_qs);
    }

    // Makes a new panel under each theme instead of switching one as shootBoth() does, so this
    // also covers colours chosen while the panel is being built.
    void emptyPanelScreenshots() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            useTheme(b);
            auto panel = docked();
            QVERIFY(panel);
            settle(*panel);
            shoot(panel.get(), u"atendimento_vazio_"_qs + QString::fromLatin1(themeName(b)));
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp, so the
// code moc generates for its Q_OBJECT has to be included after it.
QTEST_MAIN(TestChatAtendimentoPanel)
#include "tst_chat_atendimento_panel.moc"
