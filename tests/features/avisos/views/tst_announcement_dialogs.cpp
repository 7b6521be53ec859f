// The pop-ups and the digest driven by keys and clicks, offscreen.
#include "../../../widgets/paint_test_helpers.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/tabular_text.h"
#include "app/services.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/views/announcement_digest.h"
#include "features/avisos/views/announcement_popups.h"
#include "support/animation_scale.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// The title and the message differ on purpose: a test that empties the title can then tell which
// of the two a label shows. The time lies a minute back, so the announcement is already out when
// the dialog opens.
TessuroAnnouncement aviso(const QString& id, AnnouncementMode mode = AnnouncementMode::popup) {
    TessuroAnnouncement a;
    a.id = id;
    a.title = QStringLiteral("Manutenção programada da VPN");
    a.message = QStringLiteral("A VPN ficará indisponível no sábado, das 22h às 2h. Salve seu trabalho antes.");
    a.targetCompany = QStringLiteral("Todas");
    a.createdBy = QStringLiteral("comunicacao@grupodornell.com.br");
    a.timestamp = QDateTime::currentDateTime().addSecs(-60);
    a.deliveryMode = mode;
    return a;
}

// Ids count from zero and titles from one, so page 0 holds d0, titled "Aviso número 1". excedente
// only sets the surplus figure; no announcements are added to the list for it.
AnnouncementPendencias digestOf(int count, int excedente = 0) {
    AnnouncementPendencias p;
    p.deveExibir = true;
    p.excedente = excedente;
    p.dia = QStringLiteral("2026-12-15");
    for (int i = 0; i < count; ++i) {
        TessuroAnnouncement a = aviso(QStringLiteral("d%1").arg(i), AnnouncementMode::mural);
        a.title = QStringLiteral("Aviso número %1").arg(i + 1);
        // Even indexes are new: d0 and d2 are, d1 is not. digestLayout relies on d0 being new when
        // it looks for the badge on the first page.
        a.novo = i % 2 == 0;
        p.avisos << a;
    }
    return p;
}

// Goes through a real mouse event at the centre, so the widget has to be visible. A failed QVERIFY
// leaves only this helper; the calling test runs on with the failure recorded.
void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// How far a button's sign stands from the ground it is drawn on, as the window shows it.
int inkOf(QWidget* button) {
    QWidget* window = button->window();
    // The whole window is grabbed, not the button alone, so that whatever lies behind a
    // see-through button is in the picture too.
    const QImage shot = window->grab().toImage();
    // The grabbed image is measured in device pixels and widgets in logical ones. At a ratio of 2,
    // a button at (10, 20) is looked for from (20, 40) on.
    const QRect area(button->mapTo(window, QPoint(0, 0)) * shot.devicePixelRatio(),
                     button->size() * shot.devicePixelRatio());
    // One pixel in from the corner stands for the ground, so a button measured here must keep its
    // sign away from that corner.
    const int ground = qGray(shot.pixel(area.topLeft() + QPoint(1, 1)));
    // The strongest single difference counts, in either direction, so the measure works for dark
    // on light and light on dark. With a ground of 250 and a darkest pixel of 90 the result is
    // 160; a flat area gives 0.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) most = std::max(most, std::abs(qGray(shot.pixel(x, y)) - ground));
    return most;
}

// Events are built by hand because QTest::keyClick has no way to mark a key as auto-repeated. Both
// go straight to the given widget, whether or not it has the focus. The release follows even when
// the press closed a dialog, so the widget has to outlive its own key press.
void key(QWidget* to, Qt::Key k, bool repeat = false) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &release);
}

}  // namespace

// Every test function and every data row gets a window of its own from init, and the dialogs are
// built over it. Tests drive a dialog through its accessors and read the outcome from signal
// spies, which must be attached before the action they are to count.
class TestAnnouncementDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Set by init for the current row and added to picture names, so that the light and dark rows
    // of one test don't write over each other.
    QString themeName;
    // Takes one picture, in the theme of the current row; the second theme comes from the row
    // named dark. The widget argument is not read: the picture is of the whole window, which shows
    // the dialog together with what lies around it.
    void shootBoth(QWidget*, const QString& name) {
        // Posted layout and paint work has to run first, or the picture would show the state
        // before the last action.
        QApplication::processEvents();
        painttest::shoot(window.get(), name + u'-' + themeName);
    }

private Q_SLOTS:
    // Runs before each data row. When the check at its end fails, QtTest skips the test function,
    // so no test runs without an active window.
    void init() {
        // The data rows named dark are seen in the dark theme; the pictures are looked at.
        const bool dark = QString::fromLatin1(QTest::currentDataTag()).contains(u"dark"_qs);
        themeName = dark ? u"dark"_qs : u"light"_qs;
        // The theme is in place before the first widget exists, so nothing is built in the colours
        // of the row before.
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1000, 720);
        window->show();
        // Key tests start from QApplication::focusWidget(), which is null as long as no window of
        // the program is active.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The window goes first, then the objects waiting in deleteLater. Without the second step
    // those would live on into the next test, since no event loop runs in between to delete them.
    void cleanup() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Escape twice, the X then Escape, "Entendido" then the X: one close, one record.
    void popupClosesOnce_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("Escape twice") << u"esc"_qs << u"esc"_qs;
        QTest::newRow("X, then Escape") << u"x"_qs << u"esc"_qs;
        QTest::newRow("Entendido, then X") << u"ok"_qs << u"x"_qs;
    }
    // Each row is a pair of closing actions made one after the other with no event processing in
    // between, the case where a second close could slip through.
    void popupClosesOnce() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto* popup = new AnnouncementPopup(aviso(u"p1"_qs), nullptr, window.get());
        QSignalSpy dismissed(popup, &AnnouncementPopup::dismissed);
        QSignalSpy closed(popup, &AnnouncementDialogFrame::closed);
        popup->open();
        // Checked without waiting: open() itself must move the focus inside, because the Escape
        // below is sent to whichever widget holds it.
        QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
        // A press on the barrier does nothing.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!popup->isClosed());
        // The buttons are pressed by calling click() on them, not with the mouse, because the
        // second action comes after the pop-up has closed, when the button may no longer be
        // visible.
        const auto act = [&](const QString& what) {
            if (what == u"esc") key(QApplication::focusWidget(), Qt::Key_Escape);
            else if (what == u"x") popup->header()->closeButton()->click();
            else popup->gotItButton()->click();
        };
        act(first);
        act(second);
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(dismissed.first().first().toString(), u"p1"_qs);
        QCOMPARE(closed.count(), 1);
        // The flag is true when the user closed the dialog; urgentClosedFromOutsideRecordsNothing
        // gets false from dismiss().
        QCOMPARE(closed.first().first().toBool(), true);
        delete popup;
    }

    void popupShowsTheAnnouncement_data() {
        // The column carries nothing, but QtTest wants one before it accepts rows. What matters is
        // the row's name, in which init looks for "dark".
        QTest::addColumn<int>("unused");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 0;
    }
    void popupShowsTheAnnouncement() {
        TessuroAnnouncement a = aviso(u"p2"_qs);
        // Without a title the message moves up into the title label. Nothing is then left for the
        // body, so bodyText() is null and not an empty widget; anexos() is null likewise, as no
        // attachment was given.
        a.title.clear();
        a.message = QStringLiteral("Só uma linha");
        auto* popup = new AnnouncementPopup(a, nullptr, window.get());
        popup->open();
        QCOMPARE(popup->body()->titleLabel()->text(), u"Só uma linha"_qs);
        QVERIFY(!popup->body()->bodyText());
        QVERIFY(!popup->body()->anexos());
        // The stored "Todas" is shown as "Todas as empresas". The exact hour is left out of the
        // comparison, so only the beginning and the end of the line are checked.
        QVERIFY(popup->header()->subtitleLabel()->text().startsWith(u"Todas as empresas  ·  hoje às "_qs));
        QVERIFY(popup->header()->subtitleLabel()->text().endsWith(u"  ·  por comunicacao@grupodornell.com.br"_qs));
        QCOMPARE(popup->header()->closeButton()->tip(), AnnouncementPopup::kCloseTip);
        // At most 560 wide and 82 % of the window's height, in the middle.
        QVERIFY(popup->card()->width() <= 560);
        // The window is 720 high, and 0.82 of that is 590.4, cut to 590.
        QVERIFY(popup->card()->height() <= int(window->height() * 0.82));
        // Tab goes round the X and "Entendido" only.
        QVERIFY(popup->header()->closeButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->gotItButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->header()->closeButton()->hasFocus());
        // Puts the focus on "Entendido" before the picture, with the reason a Tab press would
        // give.
        popup->gotItButton()->setFocus(Qt::TabFocusReason);
        shootBoth(popup, u"announcement-popup"_qs);
        delete popup;
    }

    // The text of several paragraphs at its line height, markup as written,
    // reached by Tab with its ring and copied as it came.
    void popupBodyText_data() {
        QTest::addColumn<int>("unused");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 0;
    }
    // One pop-up goes through layout, focus, copying and closing in turn, so each part starts from
    // the state the part before it left behind.
    void popupBodyText() {
        TessuroAnnouncement a = aviso(u"p3"_qs);
        a.message = QStringLiteral(
            "A VPN ficará indisponível no sábado, das 22h às 2h, para a troca dos certificados de acesso.\n\n"
            "Salve seu trabalho antes e feche as conexões abertas. <b>Não</b> é preciso reiniciar.\n"
            "Dúvidas: ramal 2210.");
        auto* popup = new AnnouncementPopup(a, nullptr, window.get());
        popup->open();
        LazyPlainText* text = popup->body()->bodyText();
        QVERIFY(text);
        // The widget must hold the announcement's own display text unchanged; the <b> tags are
        // plain characters in it, not formatting.
        QCOMPARE(text->text(), a.corpoExibicao());
        QVERIFY(text->text().contains(u"<b>Não</b>"_qs));
        const double line = 16 * AnnouncementPopupBody::kLineHeight;
        // Four paragraphs, the blank one included, each one line when wide enough.
        LazyPlainText probe(u"um\n\ndois\ntrês"_qs);
        probe.setFont(text->font());
        probe.setLineHeight(line);
        QCOMPARE(probe.heightForWidth(2000), int(std::ceil(line)) * 4);
        // Laid out as tall as it says at the width it has.
        QTRY_COMPARE(text->height(), text->heightForWidth(text->width()));
        // Only a lower bound, because at the pop-up's width the long paragraphs may wrap into more
        // than four lines.
        QVERIFY(text->height() >= int(4 * line));

        // Tab goes from the X to the text, then to "Entendido", and back.
        popup->header()->closeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(text->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->gotItButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(text->hasFocus());
        // Its ring shows above the pop-up, however many rings came before it.
        QCoreApplication::processEvents();
        QWidget* ring = painttest::visibleRingFrame(window.get());
        QVERIFY(ring);
        // The ring has to surround the text and not a widget that had the focus earlier, so it
        // must contain the centre of the text.
        QVERIFY(painttest::placeIn(ring, window.get()).contains(text->mapTo(window.get(), text->rect().center())));
        // Above the pop-up's card: in the pop-up's own layer, over its children.
        QVERIFY(popup->isAncestorOf(ring) || window->children().indexOf(ring) > window->children().indexOf(popup));
        // Being the last child of its parent, no sibling can cover the ring.
        QVERIFY(ring->parentWidget()->children().indexOf(ring) == ring->parentWidget()->children().size() - 1);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // The copy is compared with the source text, so the blank paragraph and the written tags
        // must survive it.
        QCOMPARE(QApplication::clipboard()->text(), a.corpoExibicao());
        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
        shootBoth(popup, u"announcement-popup-paragraphs"_qs);
        // Escape from the text still closes the pop-up.
        QSignalSpy dismissed(popup, &AnnouncementPopup::dismissed);
        // The key is sent to the text itself, which has to let Escape through to the pop-up
        // instead of keeping it.
        key(text, Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
        delete popup;
    }

    // Escape and the X count unticked and shake the box; ticked, Escape does
    // nothing and the X closes with the acknowledgement.
    void urgentInsistsOnItsAcknowledgement_data() {
        QTest::addColumn<int>("unused");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 0;
    }
    void urgentInsistsOnItsAcknowledgement() {
        // The test has to catch the shake while it runs and then see it end, so the animation
        // needs a real duration. The override is a local object and lasts as long as this
        // function.
        AnimationScaleOverride animations(1);
        auto* popup = new AnnouncementUrgentePopup(aviso(u"u1"_qs, AnnouncementMode::popupUrgente), nullptr, window.get());
        QSignalSpy shown(popup, &AnnouncementUrgentePopup::shown);
        QSignalSpy ciencia(popup, &AnnouncementUrgentePopup::ciencia);
        QSignalSpy closed(popup, &AnnouncementDialogFrame::closed);
        popup->open();
        // shown may arrive after open() has returned, so it is waited for; the check at the end
        // makes sure it was never sent again.
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), u"u1"_qs);
        AnnouncementCienciaBox* box = popup->cienciaBox();
        // Unticked alone is no reason to highlight the box. That takes a refused attempt to close,
        // which hasn't happened yet.
        QVERIFY(!box->highlighted());
        QCOMPARE(popup->header()->closeButton()->tip(), AnnouncementUrgentePopup::kBlockedTip);
        QCOMPARE(popup->hint()->text(), AnnouncementUrgentePopup::kBlockedHint);
        shootBoth(popup, u"announcement-urgent-open"_qs);

        key(QApplication::focusWidget(), Qt::Key_Escape);
        // tentativas() counts refusals by Escape and by the X together: two Escapes and one click
        // on the X make 3 below.
        QCOMPARE(popup->tentativas(), 1);
        QVERIFY(box->highlighted());
        QVERIFY(box->chip()->isVisible());
        QVERIFY(box->shaking());
        // The first shake must be over before the next Escape, or shaking() could not tell a new
        // shake from the old one.
        QTRY_VERIFY(!box->shaking());
        key(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(popup->tentativas(), 2);
        QVERIFY(box->shaking());
        click(popup->header()->closeButton());
        QCOMPARE(popup->tentativas(), 3);
        QVERIFY(!popup->isClosed());
        QTRY_VERIFY(!box->shaking());
        shootBoth(popup, u"announcement-urgent-refused"_qs);

        // The barrier does nothing either.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!popup->isClosed());

        // Ticking takes back everything the refusals brought, the highlight and the chip, and
        // turns the X's tip and the hint to their other texts.
        click(box->checkBox());
        QVERIFY(popup->ciente());
        QVERIFY(!box->highlighted());
        QVERIFY(!box->chip()->isVisible());
        QCOMPARE(popup->header()->closeButton()->tip(), AnnouncementUrgentePopup::kCloseAndAcknowledgeTip);
        QCOMPARE(popup->hint()->text(), AnnouncementUrgentePopup::kReadyHint);
        shootBoth(popup, u"announcement-urgent-ticked"_qs);
        key(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!popup->isClosed());
        // Once ticked, Escape is ignored altogether: it neither closes the pop-up nor adds to the
        // count, which stays at 3.
        QCOMPARE(popup->tentativas(), 3);
        // Unticked again after a refusal: highlighted at once.
        QTest::mouseClick(box->textLabel(), Qt::LeftButton, {}, box->textLabel()->rect().center());
        QVERIFY(!popup->ciente());
        QVERIFY(box->highlighted());
        QTest::mouseClick(box->textLabel(), Qt::LeftButton, {}, box->textLabel()->rect().center());
        QVERIFY(popup->ciente());

        // The first press is a real mouse click on the visible X. The second calls click()
        // directly, since the pop-up is closed by then, and must not send ciencia or closed again.
        click(popup->header()->closeButton());
        popup->header()->closeButton()->click();
        QCOMPARE(ciencia.count(), 1);
        QCOMPARE(ciencia.first().first().toString(), u"u1"_qs);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(shown.count(), 1);
        delete popup;
    }

    // Closed from outside (another person signed in) it records nothing.
    void urgentClosedFromOutsideRecordsNothing() {
        auto* popup = new AnnouncementUrgentePopup(aviso(u"u2"_qs, AnnouncementMode::popupUrgente), nullptr, window.get());
        QSignalSpy ciencia(popup, &AnnouncementUrgentePopup::ciencia);
        QSignalSpy closed(popup, &AnnouncementDialogFrame::closed);
        popup->open();
        // dismiss() gets through although the box is unticked, where Escape and the X would be
        // refused. It reports closed with false and sends no ciencia.
        popup->dismiss();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toBool(), false);
        QCOMPARE(ciencia.count(), 0);
        delete popup;
    }

    // A picture of the dialog enlarged over it, opened by a click or by Tab
    // and Space: the zoom keeps the focus, Escape and the barrier close it
    // alone, and the focus comes back to the thumbnail in the open dialog.
    void zoomOverADialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("byKeyboard");
        // Three dialogs by two ways of opening make six rows, and the dark one makes seven. "dark"
        // must stay in that last name, as init picks the theme by it.
        for (const QString& dialog : {u"popup"_qs, u"urgent"_qs, u"digest"_qs}) {
            QTest::addRow("%s, mouse", qPrintable(dialog)) << dialog << false;
            QTest::addRow("%s, keyboard", qPrintable(dialog)) << dialog << true;
        }
        QTest::newRow("urgent, keyboard, dark") << u"urgent"_qs << true;
    }
    void zoomOverADialog() {
        QFETCH(QString, dialog);
        QFETCH(bool, byKeyboard);
        // The other tests pass no attachment services. Here a thumbnail has to load its picture,
        // so the dialog gets them from a signed-in environment.
        SignedInFixture env;
        QVERIFY(env.ready());
        QVERIFY(env.signIn());
        AttachmentServices* services = &env.services().announcementAttachments();
        TessuroAnnouncement a = aviso(u"z1"_qs, dialog == u"urgent" ? AnnouncementMode::popupUrgente
                                                                    : AnnouncementMode::popup);
        a.attachmentPaths = {DevAnnouncementAttachments::kPath + u"11__cartaz-vpn.png"_qs};
        AnnouncementDialogFrame* frame = nullptr;
        QWidget* anexos = nullptr;
        if (dialog == u"digest") {
            AnnouncementPendencias digest = digestOf(2);
            // Only the first announcement carries the picture, and currentCard() is that one's
            // card as long as nobody has turned the page.
            digest.avisos.first().attachmentPaths = a.attachmentPaths;
            auto* d = new AnnouncementDigestDialog(digest, services, window.get());
            frame = d;
            anexos = d->currentCard()->anexos();
        } else if (dialog == u"urgent") {
            auto* d = new AnnouncementUrgentePopup(a, services, window.get());
            frame = d;
            anexos = d->body()->anexos();
        } else {
            auto* d = new AnnouncementPopup(a, services, window.get());
            frame = d;
            anexos = d->body()->anexos();
        }
        // Declared after env, so the dialog is destroyed first, while the services it was given
        // still exist. It also frees the dialog when a check returns early.
        std::unique_ptr<QWidget> owned(frame);
        QSignalSpy closed(frame, &AnnouncementDialogFrame::closed);
        frame->open();
        // The cast gives null for a missing block as well as for another type, so the check below
        // covers both.
        auto* block = qobject_cast<AnnouncementAnexos*>(anexos);
        QVERIFY(block && !block->thumbnails().isEmpty());
        AnnouncementThumbnail* thumb = block->thumbnails().first();
        // The picture loads in the background; the thumbnail is used only once loading is over and
        // it did not end up broken.
        QTRY_VERIFY(!thumb->loading());
        QVERIFY(!thumb->broken());

        const auto openZoom = [&]() -> AnnouncementImageZoom* {
            if (byKeyboard) {
                // At most 12 Tabs, so a thumbnail that can't be reached ends in a null result and
                // a failed check, not in an endless loop. On the second round the focus is already
                // back on it and no Tab is sent.
                for (int i = 0; i < 12 && !thumb->hasFocus(); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (!thumb->hasFocus()) return nullptr;
                QTest::keyClick(thumb, Qt::Key_Space);
            } else {
                QTest::mouseClick(thumb, Qt::LeftButton, {}, thumb->rect().center());
            }
            QCoreApplication::processEvents();
            return window->findChild<AnnouncementImageZoom*>();
        };
        // Escape on the first round, the barrier on the second, which also shows that the zoom can
        // be opened again after it closed.
        for (const bool byEscape : {true, false}) {
            // A QPointer turns null when the zoom is deleted, which is how the wait below notices
            // it. A plain pointer would dangle.
            QPointer<AnnouncementImageZoom> zoom = openZoom();
            QVERIFY(zoom && zoom->isVisible());
            // Above the dialog, holding the focus on its X whatever Tab does.
            QCOMPARE(window->childAt(4, 4), zoom.data());
            QVERIFY(zoom->closeButton()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(zoom->closeButton()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(zoom->closeButton()->hasFocus());
            if (byEscape) shootBoth(zoom, u"announcement-zoom-over-"_qs + dialog);
            if (byEscape) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(5, 5));
            // Closing and deleting are two steps: isClosed() must be true at once, while the
            // object itself may go a little later.
            QVERIFY(zoom->isClosed());
            QTRY_VERIFY(!zoom);
            QVERIFY(!frame->isClosed());
            // The same Escape must not travel on to the dialog below, so its closed signal has to
            // stay silent.
            QCOMPARE(closed.count(), 0);
            QTRY_VERIFY(thumb->hasFocus());
            QCOMPARE(window->childAt(4, 4), frame);
        }
        // The dialog goes on as before: Tab goes round its own stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(frame->isAncestorOf(QApplication::focusWidget()));
    }

    void digestLayout_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("navigation");
        QTest::addColumn<int>("dots");
        // A single item has no arrows. Dots appear up to twelve items; from thirteen on the
        // counter alone shows the place, hence 0 dots with navigation still true.
        QTest::newRow("one") << 1 << false << 0;
        QTest::newRow("three") << 3 << true << 3;
        QTest::newRow("three, dark") << 3 << true << 3;
        QTest::newRow("twelve") << 12 << true << 12;
        QTest::newRow("thirteen") << 13 << true << 0;
        QTest::newRow("thirteen, dark") << 13 << true << 0;
    }
    void digestLayout() {
        QFETCH(int, count);
        QFETCH(bool, navigation);
        QFETCH(int, dots);
        // Only the rows of three have a surplus, so the other rows check that the label is absent
        // without one.
        auto* digest = new AnnouncementDigestDialog(digestOf(count, count == 3 ? 1 : 0), nullptr, window.get());
        digest->open();
        // Without navigation the button is not merely hidden: the pointer itself is null.
        QCOMPARE(bool(digest->previousButton()), navigation);
        QCOMPARE(digest->dots().size(), dots);
        if (navigation) {
            QCOMPARE(digest->counter()->text(), QStringLiteral("1 de %1").arg(count));
            // Figures of equal width keep the counter from shifting as its numbers change.
            QVERIFY(digest->counter()->textStyle().tabularFigures);
            QVERIFY(!digest->previousButton()->isEnabled());
            QVERIFY(digest->nextButton()->isEnabled());
            QCOMPARE(digest->previousButton()->tip(), AnnouncementDigestDialog::kPreviousTip);
            // Disabled, an arrow is drawn faded; at the last page the other one is.
            QCoreApplication::processEvents();
            // The disabled arrow must have less than half the contrast of the enabled one: 60
            // against 150 passes, 80 against 150 does not.
            QVERIFY(inkOf(digest->previousButton()) * 2 < inkOf(digest->nextButton()));
            // From page 0, count - 1 presses reach the last page: twelve presses for thirteen
            // items.
            for (int i = 1; i < count; ++i) digest->nextButton()->click();
            QVERIFY(!digest->nextButton()->isEnabled());
            QCoreApplication::processEvents();
            QVERIFY(inkOf(digest->nextButton()) * 2 < inkOf(digest->previousButton()));
            // A page change fades, so the picture waits until the last page stands alone.
            QTRY_VERIFY(!digest->fading());
            if (count == 3) shootBoth(digest, u"announcement-digest-last"_qs);
            // Back to the first page, because the checks below expect d0.
            for (int i = 1; i < count; ++i) digest->previousButton()->click();
        }
        QCOMPARE(bool(digest->excedenteLabel()), count == 3);
        // A surplus of one takes the singular, "aviso".
        if (count == 3) QCOMPARE(digest->excedenteLabel()->text(), u"e mais 1 aviso no mural"_qs);
        QCOMPARE(digest->currentCard()->announcement().id, u"d0"_qs);
        QCOMPARE(digest->currentCard()->badges().contains(AnnouncementCard::kNew), true);
        QVERIFY(digest->card()->width() <= 640);
        if (count == 3 || count == 13) shootBoth(digest, QStringLiteral("announcement-digest-%1").arg(count));
        delete digest;
    }

    // The arrows page on key-down and repeat, never past either end.
    void digestPagesByKeys() {
        auto* digest = new AnnouncementDigestDialog(digestOf(3), nullptr, window.get());
        QSignalSpy shown(digest, &AnnouncementDigestDialog::shown);
        digest->open();
        QTRY_COMPARE(shown.count(), 1);
        // Taken once and used for all the keys below, so the paging is tested from one fixed
        // widget even if turning a page moves the focus.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(digest->isAncestorOf(focus));
        key(focus, Qt::Key_Left);
        QCOMPARE(digest->page(), 0);
        key(focus, Qt::Key_Right);
        QCOMPARE(digest->page(), 1);
        QCOMPARE(digest->currentCard()->announcement().id, u"d1"_qs);
        QCOMPARE(digest->counter()->text(), u"2 de 3"_qs);
        QVERIFY(digest->dots().at(1)->active());
        // Two repeats from page 1: the first reaches page 2, the last one, and the second has to
        // stay there.
        key(focus, Qt::Key_Right, true);
        key(focus, Qt::Key_Right, true);
        QCOMPARE(digest->page(), 2);
        QVERIFY(!digest->nextButton()->isEnabled());
        // A key-up alone moves nothing.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(focus, &release);
        QCOMPARE(digest->page(), 2);
        // Sent to the arrow button itself: a button that gets Left must still let the digest turn
        // the page.
        key(digest->previousButton(), Qt::Key_Left);
        QCOMPARE(digest->page(), 1);
        click(digest->previousButton());
        QCOMPARE(digest->page(), 0);
        QTest::mouseClick(digest, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!digest->isClosed());
        delete digest;
    }

    // Escape twice, "Entendi" then Escape: one close with every item; only
    // "Ver mural" asks for the mural.
    void digestClosesOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("verMural");
        QTest::newRow("Escape twice") << u"esc"_qs << false;
        QTest::newRow("Entendi, then Escape") << u"ok"_qs << false;
        QTest::newRow("the X") << u"x"_qs << false;
        QTest::newRow("Ver mural, then Escape") << u"mural"_qs << true;
    }
    void digestClosesOnce() {
        QFETCH(QString, how);
        QFETCH(bool, verMural);
        // Five items travel in the digest and two more are only counted; dismissed must carry the
        // five, though only the first page was ever shown.
        auto* digest = new AnnouncementDigestDialog(digestOf(5, 2), nullptr, window.get());
        QSignalSpy dismissed(digest, &AnnouncementDigestDialog::dismissed);
        digest->open();
        // Remembered before closing, so that the second Escape reaches a widget of the digest even
        // after the focus has gone elsewhere.
        QWidget* focus = QApplication::focusWidget();
        if (how == u"esc") key(focus, Qt::Key_Escape);
        else if (how == u"ok") click(digest->gotItButton());
        else if (how == u"x") click(digest->header()->closeButton());
        else click(digest->verMuralButton());
        if (focus) key(focus, Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(dismissed.first().first().value<QList<TessuroAnnouncement>>().size(), 5);
        QCOMPARE(digest->verMural(), verMural);
        delete digest;
    }
};

// Provides main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAnnouncementDialogs)
#include "tst_announcement_dialogs.moc"
