/*
 * Drives the announcement management screen in a real window against an in-process server, with
 * keys, clicks and emitted signals, and checks the widgets, the form state and the requests that
 * reach the server. init() makes a fresh signed-in fixture with a seeded history; a test then
 * calls build(), or buildFilling() to catch the page half made, and cleanup() takes the window
 * down before the fixture. Answers, dialogs and reloads come through the event loop, so their
 * results are waited for with QTRY macros, while effects of a click inside the form are checked at
 * once. Server delays and failures have to be scripted before the action that sends the request.
 * Pages and rows can be replaced by a rebuild or a reload, so they are looked up again through
 * page() and rowOf().
 */
#include "app/startup.h"
#include "core/async/idle_steps.h"
#include "core/auth/auth_controller.h"
#include "core/json.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/screen/avisos_screen.h"
#include "features/avisos/screen/history_search.h"
#include "features/avisos/screen/management_dialogs.h"
#include "features/avisos/screen/management_views.h"
#include "seed_announcement_history.h"
#include "support/async_test.h"
#include "support/drawn_text.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace avisos_admin;

namespace {
// The path that posts() counts on; the tests that script a DELETE append "/" and the record's id
// to it.
const QString kBase = u"/api/announcements"_qs;
// An account that can sign in but lacks the announcements right, so the screen makes no page for
// it.
const QString kNoRight = u"beatriz.fonseca@grupodornell.com.br"_qs;

// Returns the first visible, unclosed T in child order, not in stacking order, so it suits one
// open dialog of a type at a time. It gives null until the dialog is up, which is why callers poll
// it inside QTRY_VERIFY.
template <typename T>
T* topOverlay(QWidget* window) {
    // The search goes through the whole tree below the window, so a dialog is found whichever
    // widget inside is its parent.
    const QList<T*> all = window->findChildren<T*>();
    // A closed dialog may still sit in the tree until it is deleted; isClosed() keeps it from
    // being taken for an open one.
    for (T* w : all)
        if (w->isVisible() && !w->isClosed()) return w;
    return nullptr;
}
}  // namespace

// One object serves all the test functions, so whatever a test leaves in these members has to be
// reset by init() or cleanup(). The fixture is declared before the window, so the window, whose
// screen uses the fixture's services, is also destroyed first if cleanup() has not run.
class TestAvisosScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Owns the screen through Qt's parent tree; resetting it destroys the screen, its page and the
    // dialogs opened over them.
    std::unique_ptr<QWidget> window;
    // Not an owner: it turns null when the window goes or when a test deletes the screen, as the
    // tests for leaving do.
    QPointer<AvisosScreen> screen;
    // The destinations the screen asked for, in order. The callback records them and does nothing
    // else, so the screen stays until the test removes it.
    QStringList navigations;
    // What the replaced file picker hands back; it has to be filled before the attach button is
    // clicked.
    QList<PickedFile> nextPicked;

    // Builds the window and the screen without showing them, so that buildFilling() can still
    // change how the page fills before the first event turn.
    void makeScreen() {
        window = std::make_unique<QWidget>();
        window->resize(1360, 1640);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        AvisosScreenDeps deps = avisosScreenDeps(fx->services(), [this](const QString& to) { navigations << to; });
        // Takes the place of the file dialog, which would block the test. The coroutine finishes
        // without suspending and reads nextPicked when it is called, not when the screen is made.
        deps.page.pickFiles = [this](QWidget*, QStringList) -> QCoro::Task<QList<PickedFile>> { co_return nextPicked; };
        screen = new AvisosScreen(std::move(deps));
        // The layout already belongs to the window, so adding the screen makes it the window's
        // child and hands over its ownership.
        layout->addWidget(screen);
    }
    // Shows the screen and waits until its page is whole. The wait is skipped for a user without
    // the right, since page() stays null for them and the wait would time out.
    void build() {
        makeScreen();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The page fills in idle turns after the frame.
        if (fx->auth().state().user && fx->auth().state().user->canAvisos()) QTRY_VERIFY(screen->page());
    }
    // Null until the page is whole; buildFilling() returns the page before that. After a theme
    // change it gives the new page, so pointers taken from the old one must be fetched again.
    AnnouncementManagementPage* page() const { return screen->page(); }
    // The records arrive after the page does. This needs at least one row that passes the current
    // filters; with none it runs into the QTRY time limit.
    void waitForHistory() { QTRY_VERIFY(!page()->history()->shownRows().isEmpty()); }
    // Saves a picture of the window under a name that carries the theme in force, so the light and
    // dark runs of a test do not overwrite each other.
    void shot(const QString& name) {
        // Lets pending layouts and updates run first, so the picture shows the state the test just
        // set.
        QCoreApplication::processEvents();
        const QString theme = ThemeHost::instance().brightness() == Brightness::Dark ? u"dark"_qs : u"light"_qs;
        QVERIFY(window->grab().save(u"/tmp/avisos-admin-%1-%2.png"_qs.arg(name, theme)));
    }
    // Counts the POSTs to the base path since init(), which starts a new server for each test. The
    // comparison yields 0 or 1, so requests with other methods on that path add nothing.
    int posts() const {
        int n = 0;
        for (const DevRequest& r : fx->server().requestsTo(kBase)) n += r.method == "POST";
        return n;
    }
    // Looks through the rows that exist as widgets. Null can mean that the record is filtered out
    // or not loaded yet, or, in a long list, that its row is too far from the view to have been
    // made.
    LinhaHistorico* rowOf(const QString& id) const {
        for (LinhaHistorico* row : page()->history()->shownRows())
            if (row->announcement().id == id) return row;
        return nullptr;
    }
    // The screen shown with its page still to fill, one part an idle turn.
    AnnouncementManagementPage* buildFilling() {
        // The page is already a child of the screen here, though screen->page() does not give it
        // out until it is whole; hence the search by type.
        makeScreen();
        auto* filling = screen->findChild<AnnouncementManagementPage*>();
        // Has to come before show(): from then on idle turns may run, and a larger budget could
        // fill several parts in one turn and skip the half-made states the tests stop at.
        if (filling && filling->fillSteps()) filling->fillSteps()->setBudget(0);
        window->show();
        return filling;
    }
    // Turns the event loop until `ready` holds or the page is whole.
    template <typename Ready>
    static void turnUntil(AnnouncementManagementPage* filling, Ready ready) {
        // Gives up after five seconds without reporting it, so callers check afterwards both that
        // what they waited for is there and that the page is still not whole.
        QElapsedTimer clock;
        clock.start();
        while (!ready() && !filling->isBuilt() && clock.elapsed() < 5000) QCoreApplication::processEvents();
    }
    // Types into both fields key by key, so their edit handlers run as for a user. The text joins
    // what the field already holds; a test that replaces a title selects it first.
    void type(const QString& title, const QString& message) {
        page()->titleField()->setFocus();
        QTest::keyClicks(page()->titleField(), title);
        // Return in the title must not submit or add a line; freshForm() checks that it moves the
        // focus to the message.
        QTest::keyClick(page()->titleField(), Qt::Key_Return);
        QTest::keyClicks(page()->messageField(), message);
    }

private Q_SLOTS:
    // Runs before each test function and each of its data rows. The history is seeded while no
    // screen exists, so the first load already finds it.
    void init() {
        ThemeHost::instance().setBrightness(Brightness::Light, false);
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        DevAnnouncementHistory::addTo(fx->server().seed().announcements, fx->fakes().clock->current.toUTC());
        QVERIFY(fx->signIn());
        // The test object outlives a single test, so places and files left by the one before would
        // otherwise leak into this one.
        navigations.clear();
        nextPicked.clear();
    }
    // Runs after a failed test too, so a case that stopped in the dark theme still hands the light
    // one on. The window goes first because its screen works on the fixture's services.
    void cleanup() {
        window.reset();
        fx.reset();
        ThemeHost::instance().setBrightness(Brightness::Light, false);
    }

    // The fresh form: nothing to publish yet, sent at once, the mural.
    void freshForm() {
        build();
        QVERIFY(page());
        PublishButton* publish = page()->publishButton();
        QCOMPARE(publish->look().label, u"Publicar comunicado"_qs);
        QCOMPARE(publish->look().sign, PublishSign::send);
        QVERIFY(!publish->isEnabled());
        QCOMPARE(page()->publishHint()->text(), u"Título e mensagem são obrigatórios."_qs);
        QVERIFY(page()->publishHint()->isVisible());
        QVERIFY(!page()->scheduleRow()->isVisible());
        QCOMPARE(page()->scheduleToggle()->label()->text(), u"Enviar imediatamente"_qs);
        QCOMPARE(page()->targetField()->shownText(), u"Todas"_qs);
        QCOMPARE(page()->recurrenceField()->shownText(), u"Apenas uma vez"_qs);
        QVERIFY(page()->modeCards().at(0)->isSelected());
        QVERIFY(!page()->alcance()->isVisible());
        // Days are counted from the fixture's clock, not the machine's. With that clock at 10
        // January the default expiry is 9 February.
        const QDate expiry = fx->fakes().clock->current.addDays(30).date();
        QCOMPARE(page()->expiresField()->shownText(), expiry.toString(u"dd/MM/yyyy"_qs));
        // The note gives day and month without the year, so 9 February is looked for as "09/02".
        QVERIFY(page()->expiryNote()->text().contains(expiry.toString(u"dd/MM"_qs)));
        // Enter in the title moves to the message; blanks keep it disabled.
        type(u"   "_qs, u"texto"_qs);
        QVERIFY(page()->messageField()->hasFocus());
        // Three blanks in the title count as no title, though the message is filled.
        QVERIFY(!publish->isEnabled());
        page()->titleField()->setFocus();
        QTest::keyClicks(page()->titleField(), u"Aviso"_qs);
        // The title now reads as three blanks followed by "Aviso"; the leading blanks do not stand
        // in the way.
        QVERIFY(publish->isEnabled());
        QVERIFY(!page()->publishHint()->isVisible());
        QCOMPARE(page()->titleField()->maxLength(), 90);
        waitForHistory();
    }

    // The schedule, the repetition and the urgent pop-up with its reach.
    void scheduleRepetitionAndUrgent() {
        build();
        page()->scheduleToggle()->toggle()->click();
        QVERIFY(page()->scheduleRow()->isVisible());
        QCOMPARE(page()->dateField()->shownText(), u"Selecionar data"_qs);
        QVERIFY(page()->dateField()->showsPlaceholder());
        QCOMPARE(page()->timeField()->shownText(), u"Selecionar hora"_qs);
        QVERIFY(page()->clearSchedule()->isVisible());
        QCOMPARE(page()->publishButton()->look().label, u"Confirmar agendamento"_qs);
        // Emitting the field's signal stands for choosing the entry at that index, without opening
        // its menu.
        Q_EMIT page()->recurrenceField()->chosen(2);  // "Semanalmente"
        QCOMPARE(page()->recurrenceField()->shownText(), u"Semanalmente"_qs);
        // A repetition needs the schedule, so the way back to sending at once goes: the switch
        // gives way to the banner, and the clear button disappears while the date and time stay.
        QVERIFY(!page()->scheduleToggle()->isVisible());
        QVERIFY(page()->repetitionBanner()->isVisible());
        QVERIFY(page()->scheduleRow()->isVisible());
        QVERIFY(!page()->clearSchedule()->isVisible());
        type(u"Reuniao semanal"_qs, u"Toda segunda, 9h."_qs);
        waitForHistory();

        // Scripted before the click, because choosing the card sends the count. The delay holds
        // the "counting" state open for the checks below, and times = 1 limits it to this one
        // request.
        fx->server().script("GET", u"/api/announcements/alcance"_qs, DevScript{.delay = 300ms, .times = 1});
        // The cards are in the order mural, pop-up, urgent pop-up, so index 2 is the urgent one.
        page()->modeCards().at(2)->click();
        QVERIFY(page()->alcance()->isVisible());
        QVERIFY(page()->alcance()->counting());
        QVERIFY(!page()->alcance()->recount()->isVisible());
        QVERIFY(page()->alcance()->text()->text().startsWith(u"Contando quantas pessoas"_qs));
        QTRY_VERIFY(!page()->alcance()->counting());
        // The number comes from the server's answer and is shown without a thousands separator;
        // the words after it follow the target, still at its default of all companies.
        QCOMPARE(page()->alcance()->text()->text(), u"1280 pessoas serão interrompidas em todas as empresas."_qs);
        QVERIFY(page()->alcance()->recount()->isVisible());
        // The schedule is still on, which gave "Confirmar agendamento" above; the urgent mode's
        // label takes precedence over it.
        QCOMPARE(page()->publishButton()->look().label, u"Revisar e publicar"_qs);
        QCOMPARE(page()->modeSection()->accent(), DornellDesignSystemX::of(page()).status().danger.strong);
    }

    // Chips by name and sign; a removed chip leaves the list; a file above the cap is refused.
    void attachmentChips() {
        QTemporaryDir dir;
        // The capitals in ".PDF" check that the suffix is matched without regard to case, and the
        // name without a suffix falls back to the clip sign.
        QStringList names{u"Relatório.PDF"_qs, u"foto.png"_qs, u"planilha.xlsx"_qs, u"LEIAME"_qs};
        for (const QString& name : names) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            nextPicked << PickedFile{name, f.fileName(), std::nullopt};
        }
        QFile big(dir.filePath(u"enorme.pdf"_qs));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the cap is the smallest size that must be refused. resize() sets the
        // length without the test having to write the content.
        QVERIFY(big.resize(kMaxAttachmentBytes + 1));
        big.close();
        nextPicked << PickedFile{u"enorme.pdf"_qs, big.fileName(), std::nullopt};
        build();
        page()->addAttachButton()->click();
        // Five files were picked and four become chips: the large one is refused by itself and the
        // rest of the choice is kept.
        QTRY_COMPARE(page()->attachChips().size(), 4);
        QCOMPARE(page()->attachChips().at(0)->icon(), AttachIcon::pdf);
        QCOMPARE(page()->attachChips().at(1)->icon(), AttachIcon::image);
        QCOMPARE(page()->attachChips().at(3)->icon(), AttachIcon::clip);
        QVERIFY(page()->snackBar()->text().contains(u"enorme.pdf"_qs));
        type(u"Com anexos"_qs, u"Veja os arquivos."_qs);
        waitForHistory();
        page()->attachChips().at(1)->removeButton()->click();
        // Chips and form must agree at once after the removal, 4 - 1 = 3 in both; a chip that went
        // alone would leave its file to be sent.
        QCOMPARE(page()->attachChips().size(), 3);
        QCOMPARE(page()->state().form().attachments.size(), 3);
    }

    // The history: 30 days at first, rows of each kind, filters, the register.
    // A long history makes only the rows near the page's view; Tab runs from
    // the company chip through the rows' buttons in list order, and scrolling
    // the page brings the last rows.
    void longHistoryMakesRowsNearTheView() {
        // A reference to the server's own list, so the records added here are served by the first
        // load. The seeded ones stay in it, which is why the total further down is records.size()
        // and not 400.
        QList<Json>& records = fx->server().seed().announcements.announcements;
        const QDateTime now = fx->fakes().clock->current.toUTC();
        for (int i = 0; i < 400; ++i) {
            Json a = DevAnnouncementsSeed::make("", "", "", "", "");
            // Padded to three digits: 7 becomes "longo-007", and the last record is "longo-399".
            a["id"] = json::fromQString(u"longo-%1"_qs.arg(i, 3, 10, QChar(u'0')));
            a["title"] = json::fromQString(u"Comunicado longo %1"_qs.arg(i));
            a["message"] = json::fromQString(u"Texto %1"_qs.arg(i));
            a["target_company"] = "Servitra";
            // Each record is a minute older than the one before, from 1 minute for i = 0 to 400
            // minutes for i = 399. The newest-first list therefore follows the index, and the
            // whole set lies within the default 30 days.
            a["timestamp"] = json::fromQString(now.addSecs(-qint64(i + 1) * 60).toString(Qt::ISODateWithMs));
            // Even records are urgent and have a register button, odd ones have none; the expected
            // Tab stops below rest on this.
            a["delivery_mode"] = i % 2 == 0 ? "popup_urgente" : "mural";
            records << a;
        }
        build();
        waitForHistory();
        AnnouncementHistorySearch* history = page()->history();
        history->searchField()->setText(u"comunicado longo"_qs);
        // shownCount() counts the matches, while shownRows() holds just the rows made for them.
        // The lower-case query also matches the capital in the titles.
        QCOMPARE(history->shownCount(), 400);
        QCOMPARE(history->countLine()->text(), u"400 de %1 aviso(s)"_qs.arg(records.size()));
        const QList<LinhaHistorico*> first = history->shownRows();
        QVERIFY(!first.isEmpty());
        // A loose bound far below 400 rather than the exact number, which depends on row heights
        // and the size of the view.
        QVERIFY2(first.size() < 120, qPrintable(QString::number(first.size())));
        QCOMPARE(first.at(0)->announcement().id, u"longo-000"_qs);
        QCOMPARE(first.at(1)->announcement().id, u"longo-001"_qs);

        window->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the key presses below
        // would have no receiver.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        history->chips().at(2)->setFocus(Qt::TabFocusReason);
        // Row 0 is urgent and gives three stops, row 1 is a mural with two, and row 2 starts again
        // with its register button.
        QList<QWidget*> expected{first.at(0)->cienciasButton(), first.at(0)->editButton(),
                                 first.at(0)->deleteButton(), first.at(1)->editButton(),
                                 first.at(1)->deleteButton(), first.at(2)->cienciasButton()};
        for (QWidget* stop : expected) {
            // The key goes to whichever widget has the focus at that moment, so one wrong stop
            // shows at once in the comparison below.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), stop);
        }
        // Enter on a row's edit button edits that announcement.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first.at(2)->editButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(page()->state().form().editingId, std::optional<QString>(u"longo-002"_qs));

        auto* scroll = page()->findChild<QScrollArea*>(u"gestaoRolagem"_qs);
        QVERIFY(scroll);
        // Down to the end, the page's height following the rows measured on the way.
        QVERIFY(QTest::qWaitFor([&] {
            // The maximum is read again on each try: rows placed between two tries can change the
            // page's height, and a single jump could stop short of the end.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            return history->shownRows().last()->announcement().id == u"longo-399"_qs;
        }));
        // The rows follow the view instead of piling up, so the bound still holds after the scroll
        // through 400 records.
        QVERIFY(history->shownRows().size() < 120);
        QVERIFY(history->shownRows().last()->isVisible());
        // isVisible() is also true for a widget scrolled out of sight. The visible region is
        // clipped by the parents, so a height above zero shows that the row really lies in the
        // view.
        QVERIFY(history->shownRows().last()->visibleRegion().boundingRect().height() > 0);
        // The old pointer can still be asked because the row that left the view is hidden, not
        // deleted.
        QVERIFY(first.at(0)->isHidden());
    }

    void historyAndRegister() {
        build();
        waitForHistory();
        AnnouncementHistorySearch* history = page()->history();
        const int loaded = int(fx->server().seed().announcements.announcements.size());
        QCOMPARE(history->chips().at(0)->currentText(), u"Últimos 30 dias"_qs);
        QCOMPARE(history->chips().at(1)->currentText(), u"Vigentes e vencidos"_qs);
        QCOMPARE(history->chips().at(2)->currentText(), u"Todas as empresas"_qs);
        // The number in front depends on how many records fall within the 30 days, so only the
        // total is compared.
        QVERIFY(history->countLine()->text().endsWith(u" de %1 aviso(s)"_qs.arg(loaded)));
        LinhaHistorico* urgent = rowOf(DevAnnouncementHistory::kUrgente);
        QVERIFY(urgent);
        QVERIFY(urgent->cienciasButton());
        QCOMPARE(urgent->statusText(), u"VIGENTE"_qs);
        LinhaHistorico* popup = rowOf(u"av-h02"_qs);
        // A plain pop-up has no register of acknowledgements, so its row carries no button for
        // one.
        QVERIFY(popup && !popup->cienciasButton());
        QCOMPARE(rowOf(u"av-h04"_qs)->statusText(), u"VENCIDO"_qs);
        // Thirteen characters are the mode, the separator with two blanks on either side (5 + 5)
        // and the first three letters of the company; the rest may be cut to fit and is not
        // compared.
        QCOMPARE(rowOf(u"av-h04"_qs)->metaShown().left(13), u"Mural  ·  Mar"_qs);
        // Both spellings of a company are offered.
        Q_EMIT history->chips().at(0)->chosen(0);
        // With nothing filtered out the line drops its "de N" part and gives the total alone.
        QCOMPARE(history->countLine()->text(), u"%1 aviso(s)"_qs.arg(loaded));
        QVERIFY(history->chips().at(2)->labels().contains(u"Servitra"_qs));
        QVERIFY(history->chips().at(2)->labels().contains(u"servitra"_qs));
        history->setEmpresa(u"Servitra"_qs);
        Q_EMIT history->chips().at(1)->chosen(1);  // "Só vigentes"
        // Company and validity work together: one record is both of that company, in this exact
        // spelling, and still in force.
        QCOMPARE(history->shownRows().size(), 1);
        QTest::keyClicks(history->searchField(), u"nada assim"_qs);
        QCOMPARE(history->emptyLine()->text(), u"Nada encontrado com esses filtros."_qs);
        QVERIFY(history->emptyLine()->isVisible());
        history->searchField()->clear();
        // The blanks around the word are trimmed and its case ignored, so this searches for
        // "energia".
        QTest::keyClicks(history->searchField(), u"  ENERGIA "_qs);
        QCOMPARE(history->shownRows().size(), 1);
        // A reload with a new match: the search reads the new list's texts.
        fx->server().seed().announcements.announcements << DevAnnouncementHistory::record(
            u"av-h99"_qs, u"Gerador testado"_qs, u"Teste do gerador de ENERGIA no sábado."_qs, u"Servitra"_qs,
            DevAnnouncementHistory::isoDaysAgo(fx->fakes().clock->current, 1), u"popup"_qs, QString());
        history->refreshButton()->click();
        // The new record is a day old, in force, of the chosen company and has the word in its
        // message, so it joins the earlier match. The filters and the query stay in place through
        // the reload.
        QTRY_COMPARE(history->shownRows().size(), 2);
        QVERIFY(rowOf(u"av-h99"_qs));

        rowOf(DevAnnouncementHistory::kUrgente)->cienciasButton()->click();
        CienciasDialog* dialog = nullptr;
        // The dialog opens before its records arrive, so both conditions are needed before the
        // list is read.
        QTRY_VERIFY((dialog = topOverlay<CienciasDialog>(window.get())) && !dialog->loading());
        QCOMPARE(dialog->countLine()->text(), u"3 pessoa(s) deram ciência"_qs);
        QCOMPARE(dialog->records().size(), 3);
        // Gives an empty string both for a missing label and for an empty one, so a record made
        // without the "earlier version" line passes the isEmpty() check below.
        const auto textOf = [](QWidget* record, const char* name) {
            auto* label = record->findChild<PlainLabel*>(QLatin1String(name));
            return label ? label->text() : QString();
        };
        QVERIFY(textOf(dialog->records().at(0), "cienciaVersaoAnterior").isEmpty());
        QCOMPARE(textOf(dialog->records().at(1), "cienciaVersaoAnterior"),
                 u"Deu ciência sobre uma versão anterior do texto."_qs);
        // A record without a usable date still gets its line, with words in place of the day.
        QCOMPARE(textOf(dialog->records().at(2), "cienciaQuando"), u"data não registrada"_qs);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!topOverlay<CienciasDialog>(window.get()));
        Q_EMIT history->chips().at(0)->chosen(0);
    }

    // A register that answers after its screen closed changes nothing.
    void registerAnswerAfterTheScreenClosed() {
        build();
        waitForHistory();
        // The delay leaves time to take the window down between the dialog opening and its answer.
        fx->server().script("GET", u"/api/announcements/%1/ciencias"_qs.arg(DevAnnouncementHistory::kUrgente),
                            DevScript{.delay = 300ms, .times = 1});
        rowOf(DevAnnouncementHistory::kUrgente)->cienciasButton()->click();
        QTRY_VERIFY(topOverlay<CienciasDialog>(window.get()));
        window.reset();
        // Longer than the 300 ms delay, so the answer comes while the loop still turns and its
        // receiver is gone. There is nothing left to compare: the test passes by getting through
        // this wait.
        QTest::qWait(450);
    }

    // The confirmation of a pop-up: dismissed by a press outside, nothing is sent; confirmed, it goes.
    void confirmation() {
        build();
        type(u"Pesquisa"_qs, u"Responda hoje."_qs);
        page()->modeCards().at(1)->click();
        // The confirmation names the number of people, so the count has to be in before the dialog
        // is opened.
        QTRY_VERIFY(!page()->alcance()->counting());
        page()->publishButton()->click();
        QuestionDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = topOverlay<QuestionDialog>(window.get())));
        const QList<LinhaResumo*> lines = dialog->findChildren<LinhaResumo*>();
        // The first three lines are mode, target and reach, in that order; the fourth is merely
        // counted.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0)->value()->text(), u"Pop-up"_qs);
        QCOMPARE(lines.at(1)->value()->text(), u"Todas as empresas"_qs);
        QCOMPARE(lines.at(2)->value()->text(), u"1280 pessoas"_qs);
        QCOMPARE(dialog->yesButton()->text(), u"Publicar pop-up"_qs);
        QCOMPARE(dialog->noButton()->text(), u"Voltar e revisar"_qs);
        waitForHistory();
        // The dialog covers more than its card, so a point near its top left corner is a press
        // outside the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!topOverlay<QuestionDialog>(window.get()));
        // Gives a request sent by mistake time to reach the server; without the turn the count of
        // zero would prove little.
        QTest::qWait(50);
        QCOMPARE(posts(), 0);
        // The dismissed publish must have ended completely, or the second press below would find
        // the form still saving.
        QVERIFY(!page()->state().form().saving);
        // Nothing is typed again: the form kept its text and mode through the dismissal.
        page()->publishButton()->click();
        QTRY_VERIFY((dialog = topOverlay<QuestionDialog>(window.get())));
        dialog->yesButton()->click();
        QTRY_COMPARE(page()->snackBar()->text(), AnnouncementManagementPageState::kPublished);
        QCOMPARE(posts(), 1);
        // A successful publish puts the form back to its defaults, so the mode is the mural again.
        QCOMPARE(page()->state().form().modo, AnnouncementMode::mural);
    }

    // The confirmation's sign and yes: the urgent pop-up's warning triangle
    // and yes in the danger red, the pop-up's information sign in the info
    // colour and its yes in the primary colour; both themes.
    void confirmationSignAndYes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("urgent");
        // Two themes by two modes give four rows, and the row name tells which combination failed.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s, pop-up", theme) << dark << false;
            QTest::addRow("%s, urgent", theme) << dark << true;
        }
    }
    void confirmationSignAndYes() {
        QFETCH(bool, dark);
        QFETCH(bool, urgent);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        build();
        type(u"Pesquisa"_qs, u"Responda hoje."_qs);
        page()->modeCards().at(urgent ? 2 : 1)->click();
        QTRY_VERIFY(!page()->alcance()->counting());
        page()->publishButton()->click();
        QuestionDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = topOverlay<QuestionDialog>(window.get())) && dialog->isVisible());
        QVERIFY(dialog->signMark());
        QTRY_VERIFY(dialog->signMark()->isVisible());
        const QImage shot = painttest::shoot(
            window.get(), QStringLiteral("avisos-confirmation-%1-%2").arg(urgent ? u"urgent"_qs : u"popup"_qs,
                                                                         dark ? u"dark"_qs : u"light"_qs));
        // The sign has the same two colours in both themes, so they are written out here and not
        // taken from the theme.
        const QColor signColor = QColor::fromRgb(urgent ? 0xFFC62828 : 0xFF0EA5C7);
        const QRect mark = painttest::placeIn(dialog->signMark(), window.get());
        const qreal ratio = shot.devicePixelRatio();
        // Widget places are in logical pixels and the picture is in device pixels. At a ratio of
        // 2, a mark at (100, 40) of 24 by 24 is looked for at (200, 80) in 48 by 48.
        QVERIFY(painttest::contains(shot, QRect(mark.topLeft() * ratio, mark.size() * ratio), signColor, 8));
        // The title starts beside the sign, on its line.
        QVERIFY(mark.right() < painttest::placeIn(dialog->titleLabel(), window.get()).left());
        COMPARE_COLOR(painttest::fillOf(dialog->yesButton()),
                      urgent ? QColor::fromRgb(0xFFC62828) : painttest::theme().colors.primary);
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        QTRY_VERIFY(!topOverlay<QuestionDialog>(window.get()));
        painttest::useTheme(Brightness::Light);
    }

    // Editing from the history and deleting: the row goes once the reload arrives.
    void editAndDeleteFromTheHistory() {
        build();
        waitForHistory();
        rowOf(u"av-h04"_qs)->editButton()->click();  // expired: the expiry goes back to the default
        QCOMPARE(page()->titleField()->text(), u"Campanha de vacinação"_qs);
        QCOMPARE(page()->state().form().editingId, std::optional<QString>(u"av-h04"_qs));
        QCOMPARE(page()->expiresField()->shownText(),
                 fx->fakes().clock->current.addDays(30).date().toString(u"dd/MM/yyyy"_qs));
        fx->server().script("DELETE", kBase + u"/av-h03"_qs, DevScript{.delay = 200ms, .times = 1});
        rowOf(u"av-h03"_qs)->deleteButton()->click();
        // Nothing is removed ahead of the server's answer, so a DELETE that failed would not have
        // hidden a record that still exists.
        QVERIFY(rowOf(u"av-h03"_qs));  // still shown until the reload
        QTRY_VERIFY(!rowOf(u"av-h03"_qs));
        // Deleting one announcement leaves the edit of another as it was.
        QCOMPARE(page()->state().form().editingId, std::optional<QString>(u"av-h04"_qs));
    }

    // The expiry picker starts at a later schedule day; a chosen day replaces the expiry, a cancel nothing.
    void pickers() {
        build();
        const QDate today = fx->fakes().clock->current.date();
        page()->scheduleToggle()->toggle()->click();
        page()->dateField()->click();
        DayPicker* picker = nullptr;
        QTRY_VERIFY((picker = topOverlay<DayPicker>(window.get())));
        QCOMPARE(picker->calendar()->minimumDate(), today);
        // The schedule can be set from today up to 365 days ahead, both ends included.
        QCOMPARE(picker->calendar()->maximumDate(), today.addDays(365));
        picker->calendar()->setSelectedDate(today.addDays(40));
        picker->okButton()->click();
        QTRY_COMPARE(page()->dateField()->shownText(), today.addDays(40).toString(u"dd/MM/yyyy"_qs));
        // The expiry (30 days ahead) now comes before the schedule: nothing can go out.
        QCOMPARE(page()->expiresField()->shownText(), today.addDays(30).toString(u"dd/MM/yyyy"_qs));
        type(u"Aviso"_qs, u"Texto"_qs);
        // Title and message are filled, so the dates alone hold the button back: expiry on day 30,
        // schedule on day 40.
        QVERIFY(!page()->publishButton()->isEnabled());
        QVERIFY(page()->publishHint()->text().startsWith(u"A vigência termina antes do agendamento"_qs));
        page()->expiresField()->click();
        QTRY_VERIFY((picker = topOverlay<DayPicker>(window.get())));
        QCOMPARE(picker->calendar()->minimumDate(), today.addDays(40));
        // The current expiry, day 30, lies before the earliest day allowed, so the picker opens on
        // day 40 instead.
        QCOMPARE(picker->calendar()->selectedDate(), today.addDays(40));
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!topOverlay<DayPicker>(window.get()));
        // The day the picker had moved to on opening does not count until it is confirmed; after
        // Escape the form still has day 30.
        QCOMPARE(page()->state().form().expiresDate, today.addDays(30));
        page()->expiresField()->click();
        QTRY_VERIFY((picker = topOverlay<DayPicker>(window.get())));
        // Confirmed without touching the calendar, which takes the preselected day 40.
        picker->okButton()->click();
        QTRY_COMPARE(page()->state().form().expiresDate, today.addDays(40));
        // An expiry on the same day as the schedule is enough; it need not be later.
        QVERIFY(page()->publishButton()->isEnabled());
        page()->resetExpiry()->click();
        // The reset goes back to the default of 30 days from today, without regard to the schedule
        // on day 40.
        QCOMPARE(page()->state().form().expiresDate, today.addDays(30));
        page()->timeField()->click();
        TimePicker* clock = nullptr;
        QTRY_VERIFY((clock = topOverlay<TimePicker>(window.get())));
        clock->editor()->setTime(QTime(18, 45));
        clock->okButton()->click();
        QTRY_COMPARE(page()->timeField()->shownText(), u"18:45"_qs);
        page()->clearSchedule()->click();
        QVERIFY(!page()->scheduleRow()->isVisible());
        // Clearing empties the stored date and time as well as hiding the row, so a hidden
        // schedule cannot go out with the form.
        QVERIFY(!page()->state().form().scheduledDate && !page()->state().form().scheduledTime);
    }

    // Keyboard: the cards, the fields and the chips are stops.
    void keyboardReachesTheControls() {
        build();
        waitForHistory();
        QList<QWidget*> wanted{page()->titleField(), page()->messageField(), page()->addAttachButton(),
                               page()->targetField(), page()->recurrenceField(), page()->modeCards().at(2),
                               page()->scheduleToggle()->toggle(), page()->expiresField(),
                               page()->history()->searchField(), page()->history()->chips().at(2)};
        screen->backButton()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        // Tab goes round in a circle, so the limit of 80 presses ends the loop when a control is
        // out of reach. The set ignores repeated visits, and the order of the stops is not checked
        // here.
        for (int i = 0; i < 80 && reached.size() < wanted.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (wanted.contains(QApplication::focusWidget())) reached.insert(QApplication::focusWidget());
        }
        QCOMPARE(reached.size(), wanted.size());
        // Space on a card chooses it.
        page()->modeCards().at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page()->modeCards().at(1), Qt::Key_Space);
        QCOMPARE(page()->state().form().modo, AnnouncementMode::popup);
    }

    // The screen's first frame has the bars and a box for each part of the
    // page, none of the form's or history's widgets; they come in the turns
    // after, and then the whole page works.
    void pageFillsAfterTheFirstFrame_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pageFillsAfterTheFirstFrame() {
        QFETCH(bool, dark);
        ThemeHost::instance().setBrightness(dark ? Brightness::Dark : Brightness::Light, false);
        AnnouncementManagementPage* filling = buildFilling();
        QVERIFY(filling);
        QVERIFY(!filling->isBuilt());
        // The page exists as a child but the screen does not give it out yet; that is how callers
        // tell a half-made page from a whole one.
        QVERIFY(!screen->page());
        QVERIFY(screen->backButton());
        QVERIFY(!filling->titleField());
        QVERIFY(screen->findChildren<ModeCard*>().isEmpty());
        QVERIFY(screen->findChildren<AnnouncementHistorySearch*>().isEmpty());
        // As the router takes it for its transition, before any idle turn.
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        QVERIFY(window->grab().save(u"/tmp/avisos-admin-filling-%1.png"_qs.arg(theme)));
        QTRY_VERIFY(screen->page());
        // The page is completed in place, so a pointer taken while it was filling stays good.
        QCOMPARE(screen->page(), filling);
        waitForHistory();
        QCOMPARE(page()->modeCards().size(), 3);
        QVERIFY(page()->titleField()->isVisible());
        QVERIFY(page()->publishHint()->isVisible());
        QVERIFY(rowOf(DevAnnouncementHistory::kUrgente));
        // Tab from the back arrow reaches the title, as before.
        screen->backButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->backButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page()->titleField());
    }

    // Keys typed into the title and a click on a mode while the rest of the
    // page is still coming are kept once it is whole.
    void inputWhileThePageFills() {
        AnnouncementManagementPage* filling = buildFilling();
        // Stops at the first turn in which the title exists, while later parts are still to come.
        turnUntil(filling, [&] { return filling->titleField() != nullptr; });
        QVERIFY(filling->titleField());
        QVERIFY(!filling->isBuilt());
        filling->titleField()->setFocus();
        QTest::keyClicks(filling->titleField(), u"Aviso cedo"_qs);
        turnUntil(filling, [&] { return filling->modeCards().size() == 3; });
        QVERIFY(!filling->isBuilt());
        QTest::mouseClick(filling->modeCards().at(1), Qt::LeftButton);
        QTRY_VERIFY(screen->page());
        QCOMPARE(page()->titleField()->text(), u"Aviso cedo"_qs);
        // Field and form are both checked: text seen in the field alone would be lost on
        // publishing.
        QCOMPARE(page()->state().form().title, u"Aviso cedo"_qs);
        QCOMPARE(page()->state().form().modo, AnnouncementMode::popup);
        QVERIFY(page()->modeCards().at(1)->isSelected());
        // Neither the click on the card nor the parts added since may take the focus from someone
        // who is typing.
        QVERIFY(page()->titleField()->hasFocus());
    }

    // The back arrow pressed while the page fills leaves, and the screen
    // taken down then (as the router does) builds nothing more.
    void leavingWhileThePageFills() {
        AnnouncementManagementPage* filling = buildFilling();
        // The plain pointer would dangle after the delete below; this one turns null and can be
        // tested.
        QPointer<AnnouncementManagementPage> alive(filling);
        turnUntil(filling, [&] { return filling->modeCards().size() == 3; });
        QVERIFY(!filling->isBuilt());
        QTest::keyClick(screen->backButton(), Qt::Key_Space);
        QCOMPARE(navigations, QStringList{u"/hub"_qs});
        // The navigation callback just records, so the test plays the router's part and removes
        // the screen itself.
        delete screen.data();
        QVERIFY(!alive);
        // Turns the loop long enough for a fill step left behind to run, so that the check after
        // it means something.
        QTest::qWait(200);
        QVERIFY(window->findChildren<AnnouncementHistorySearch*>().isEmpty());
    }

    // Pictures of each state in both themes, looked at by hand (/tmp/avisos-admin-*.png).
    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots() {
        QFETCH(bool, dark);
        ThemeHost::instance().setBrightness(dark ? Brightness::Dark : Brightness::Light, false);
        QTemporaryDir dir;
        for (const QString& name : {u"Relatório.pdf"_qs, u"foto.png"_qs, u"planilha.xlsx"_qs}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            // The files are ready before the attach button is pressed; the picker returns them all
            // at once.
            nextPicked << PickedFile{name, f.fileName(), std::nullopt};
        }
        build();
        waitForHistory();
        shot(u"fresh"_qs);
        type(u"Reuniao semanal"_qs, u"Toda segunda, 9h."_qs);
        Q_EMIT page()->recurrenceField()->chosen(2);
        page()->addAttachButton()->click();
        QTRY_COMPARE(page()->attachChips().size(), 3);
        shot(u"weekly"_qs);
        page()->modeCards().at(2)->click();
        QTRY_VERIFY(!page()->alcance()->counting());
        shot(u"urgent"_qs);
        page()->publishButton()->click();
        QTRY_VERIFY(topOverlay<QuestionDialog>(window.get()));
        shot(u"confirmation"_qs);
        topOverlay<QuestionDialog>(window.get())->noButton()->click();
        QTRY_VERIFY(!topOverlay<QuestionDialog>(window.get()));
        AnnouncementHistorySearch* history = page()->history();
        Q_EMIT history->chips().at(0)->chosen(0);
        Q_EMIT history->chips().at(1)->chosen(1);
        shot(u"history"_qs);
        rowOf(DevAnnouncementHistory::kUrgente)->cienciasButton()->click();
        // Looked up in each try, and waited on until the records are in, so the picture does not
        // show the loading state.
        QTRY_VERIFY(topOverlay<CienciasDialog>(window.get()) && !topOverlay<CienciasDialog>(window.get())->loading());
        shot(u"register"_qs);
        // Built again in the other theme, the form keeps what was typed.
        ThemeHost::instance().setBrightness(dark ? Brightness::Light : Brightness::Dark, false);
        QTRY_COMPARE(page()->titleField()->text(), u"Reuniao semanal"_qs);
        QCOMPARE(page()->attachChips().size(), 3);
        QVERIFY(page()->modeCards().at(2)->isSelected());
    }

    // A republish left by the back arrow while its DELETE is out still
    // creates the record under its id; the screen is gone, so nothing is said.
    void republishSurvivesLeavingTheScreen() {
        build();
        waitForHistory();
        rowOf(u"av-h03"_qs)->editButton()->click();
        // The edit filled the title with the old text; with that selected, the first key replaces
        // it.
        page()->titleField()->selectAll();
        QTest::keyClicks(page()->titleField(), u"Republicado ao sair"_qs);
        const QString deleted = kBase + u"/av-h03"_qs;
        // Holds the answer back, so the screen is certainly gone by the time the DELETE is
        // answered and the POST can follow.
        fx->server().script("DELETE", deleted, DevScript{.delay = 300ms, .times = 1});
        bool left = false;
        connect(&fx->server(), &DevServer::requestReceived, this, [&](const QString& method, const QString& path) {
            // Acts on the first DELETE of this record and lets other requests pass. The flag is
            // set before the click, so a second signal could not touch a screen already deleted.
            if (left || method != u"DELETE" || path != deleted) return;
            left = true;
            screen->backButton()->click();
            // As the router does: the screen it left goes.
            delete screen.data();
        });
        page()->publishButton()->click();
        QTRY_VERIFY(left);
        QCOMPARE(navigations, QStringList{u"/hub"_qs});
        QVERIFY(!screen);
        // The record is read from the server's own data, since no widget is left to show it. It
        // may be missing between the DELETE and the POST, so its presence is checked before the
        // title is read.
        QTRY_VERIFY(fx->server().seed().announcements.find(u"av-h03"_qs) &&
                    lenient::textForm(*fx->server().seed().announcements.find(u"av-h03"_qs), "title") ==
                        u"Republicado ao sair"_qs);
        // One POST exactly: the republish went through after the screen closed and was not sent
        // twice.
        QCOMPARE(posts(), 1);
    }

    // The notices of a publish carry their signs, as drawn: a check-circle on
    // green, an error sign on the failure red.
    void publishNoticesCarryTheirSigns_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("dark");
        QTest::newRow("published, light") << false << false;
        QTest::newRow("published, dark") << false << true;
        QTest::newRow("failed, light") << true << false;
        QTest::newRow("failed, dark") << true << true;
    }
    void publishNoticesCarryTheirSigns() {
        QFETCH(bool, fails);
        QFETCH(bool, dark);
        ThemeHost::instance().setBrightness(dark ? Brightness::Dark : Brightness::Light, false);
        build();
        type(u"Aviso"_qs, u"Texto."_qs);
        // Scripted before the click and for one request; in the other rows the server gives its
        // normal answer.
        if (fails) fx->server().script("POST", kBase, DevScript{.status = 500, .detail = u"falhou"_qs, .times = 1});
        page()->publishButton()->click();
        SnackBar* bar = page()->snackBar();
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->look(), fails ? SnackLook::Error : SnackLook::Success);
        QCOMPARE(bar->sign(), std::optional<ChatIcons::Glyph>(fails ? ChatIcons::Glyph::Error
                                                                    : ChatIcons::Glyph::CheckCircle));
        if (!fails) QCOMPARE(bar->text(), AnnouncementManagementPageState::kPublished);
        // A floor that an empty or missing sign would not reach, not the exact size of the glyph.
        QVERIFY(painttest::whitePixels(bar, bar->signRect()) > 60);
        QVERIFY(bar->label()->geometry().left() > bar->signRect().right());
        shot(fails ? u"notice-failed"_qs : u"notice-published"_qs);
    }

    // At 960 pixels the history's meta lines are cut with an ellipsis in
    // the company, and the day always shows whole, as drawn.
    void historyMetaLineAt960_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void historyMetaLineAt960() {
        QFETCH(bool, dark);
        ThemeHost::instance().setBrightness(dark ? Brightness::Dark : Brightness::Light, false);
        build();
        // Narrowed after the page was built, so the rows have to fit their lines to the new width.
        window->resize(960, 900);
        waitForHistory();
        Q_EMIT page()->history()->chips().at(0)->chosen(0);
        // The new width and filter must have reached the rows before their painted text and their
        // geometry are compared.
        QCoreApplication::processEvents();
        int cut = 0;
        for (LinhaHistorico* row : page()->history()->shownRows()) {
            const QString full = metaLine(row->announcement());
            const QString tail = metaTail(row->announcement());
            // The row draws its own lines: read them off its paint.
            const QList<DrawnText> texts = drawnTexts(row);
            // Finds the meta line by its end. A line whose day had been cut would not be found,
            // and the check below would fail.
            const auto meta = std::find_if(texts.cbegin(), texts.cend(),
                                           [&](const DrawnText& t) { return t.text.endsWith(tail); });
            QVERIFY2(meta != texts.cend(), qPrintable(full));
            const QString drawn = meta->text;
            QCOMPARE(drawn, row->metaShown());
            // Measured in the row's own font, the text must fit the space given to it, cut or not.
            QVERIFY(QFontMetrics(row->metaFont()).horizontalAdvance(drawn) <= row->metaRect().width());
            if (drawn != full) {
                ++cut;
                QVERIFY2(drawn.contains(u'…'), qPrintable(drawn));
            }
            // Texts and chip are drawn by the row: its only widgets are its actions.
            QCOMPARE(row->findChildren<QWidget*>().size(), row->cienciasButton() ? 3 : 2);
            // The line stays clear of the actions beside it.
            QVERIFY(meta->box.right() < row->deleteButton()->geometry().left());
            QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                                [&](const DrawnText& t) { return t.text == row->statusText(); }));
        }
        // Makes sure the width really forced a cut; if the whole lines fitted, the ellipsis check
        // above would never have run.
        QVERIFY(cut > 0);
        shot(u"history-960"_qs);
    }

    // A theme change builds the page again; the history keeps its search and
    // its three filters, in the field, the chips and the rows.
    void themeChangeKeepsTheHistorySearch() {
        build();
        waitForHistory();
        AnnouncementHistorySearch* history = page()->history();
        Q_EMIT history->chips().at(0)->chosen(0);  // "Qualquer data"
        Q_EMIT history->chips().at(1)->chosen(1);  // "Só vigentes"
        history->setEmpresa(u"Servitra"_qs);
        QTest::keyClicks(history->searchField(), u"  ENERGIA "_qs);
        // Taken before the rebuild, to compare with what the new history shows under the same
        // filters.
        const qsizetype shown = history->shownCount();
        const QStringList chips{history->chips().at(0)->currentText(), history->chips().at(1)->currentText(),
                                history->chips().at(2)->currentText()};
        // The rebuild deletes the old history, so a plain pointer could not be asked afterwards
        // whether it is still the same one.
        QPointer<AnnouncementHistorySearch> before(history);
        ThemeHost::instance().setBrightness(Brightness::Dark, false);
        // Passes once the old history is gone or the page gives a different one; page() must not
        // be read into `history` before that.
        QTRY_VERIFY(!before || page()->history() != before);
        history = page()->history();
        QTRY_VERIFY(!history->shownRows().isEmpty() || history->shownCount() == 0);
        // The field keeps the text as typed, blanks and capitals included, while the filter beside
        // it holds the trimmed, lower-case form.
        QCOMPARE(history->searchField()->text(), u"  ENERGIA "_qs);
        QCOMPARE(history->filter().query, u"energia"_qs);
        QCOMPARE(history->filter().periodo, Periodo::tudo);
        QCOMPARE(history->filter().situacao, Situacao::vigentes);
        QCOMPARE(history->filter().empresa, u"Servitra"_qs);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{history->chips().at(0)->currentText(), history->chips().at(1)->currentText(),
                              history->chips().at(2)->currentText()}),
                 chips);
        QCOMPARE(history->shownCount(), shown);
        // Without this, a search that found nothing both before and after would pass as well.
        QCOMPARE(shown, qsizetype(1));
        // A new visit starts from the defaults.
        window.reset();
        // The same fixture with a new window: what a theme change carries over is not kept for the
        // next visit.
        build();
        QCOMPARE(page()->history()->searchField()->text(), QString());
        QCOMPARE(page()->history()->filter().periodo, Periodo::trinta);
    }

    // Without the right the screen shows nothing and leaves for the home screen after its first frame.
    void withoutTheRightLeaves() {
        // init() has already signed in an account with the right, so that session ends first.
        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(kNoRight));
        // build() does not wait for a page here, because this user has no right to one.
        build();
        QVERIFY(!page());
        QTRY_COMPARE(navigations, QStringList{u"/hub"_qs});
    }
};

// Supplies main() with a QApplication and runs the slots of the class. They are found through the
// meta-object, and as the class is declared in a .cpp, the generated code has to be included
// below.
QTEST_MAIN(TestAvisosScreen)
#include "tst_avisos_screen.moc"
