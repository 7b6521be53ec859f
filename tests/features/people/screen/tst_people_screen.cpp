/*
 * Drives the people screen as a person would, by clicks and keys in a real window, against the
 * server that the signed-in fixture runs. Tests seed the server's jobs and rights first and then
 * open the screen, which waits until both lists are in; from there they check widgets, snack
 * texts, recorded requests and the pixels of a grab. Delayed answers are used to overtake, close
 * or scroll away what started a request. The window owns the screen, and both must go before the
 * fixture whose services the screen points to. Many tests run once per theme and save pictures.
 */
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/people/state/people_lists.h"
#include "features/people/data/people_repository.h"
#include "features/people/screen/people_screen.h"
#include "features/people/screen/pieces.h"
#include "features/people/screen/form_parts.h"
#include "features/people/screen/sections.h"
#include "platform/clipboard.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "support/card_column_check.h"
#include "support/open_dialog.h"
#include "widgets/question_dialog.h"
#include "widgets/lazy_card_column.h"
#include "widgets/paint_test_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace std::chrono_literals;
using namespace people_screen;

namespace {
const QString kJuliana = u"juliana.ribeiro@grupodornell.com.br"_qs;
const QString kFernanda = u"fernanda.lopes@grupodornell.com.br"_qs;
const QString kGustavo = u"gustavo.reis@grupodornell.com.br"_qs;
const QString kBulk = u"/api/offboarding/jobs/bulk"_qs;
// This is the start of the bulk path and of each single job's path too, so a count by prefix takes
// those requests in as well.
const QString kJobs = u"/api/offboarding/jobs"_qs;

// The contrast ratio of two colours, as the design system measures it.
double luminance(const QColor& c) {
    // Undoes the sRGB curve, so that the channels can be added as amounts of light. A middle value
    // of 0.5 becomes about 0.214; very dark values follow the straight part near zero.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    // The lighter colour is put on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, the highest ratio there is, and a colour on itself gives 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The colour most pixels of `rect` have.
QColor groundOf(const QImage& image, const QRect& rect) {
    QHash<QRgb, int> counts;
    // Clipped to the picture, since reading a pixel outside it is not valid. If nothing is left
    // the result is black.
    const QRect r = rect & image.rect();
    // QRect's bottom and right are its last row and column, not one past them, hence the `<=`.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb best = 0;
    // Below every real count, so the first colour looked at is taken. Between equally frequent
    // colours the hash order decides, which is why callers pass rectangles where the ground
    // clearly prevails.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) std::tie(best, most) = std::pair(it.key(), it.value());
    return QColor::fromRgb(best);
}
// What is drawn on `ground` in `rect`: the pixel that stands out the most.
QColor inkOf(const QImage& image, const QRect& rect, const QColor& ground) {
    // Starts from the ground itself, whose contrast with itself is 1. A rectangle with nothing
    // drawn in it therefore gives back the ground, and the caller's ratio of 1 fails its check.
    // Softened edge pixels lie between ink and ground and lose to the full stroke.
    QColor ink = ground;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (contrast(image.pixelColor(x, y), ground) > contrast(ink, ground)) ink = image.pixelColor(x, y);
    return ink;
}

// Counts by the start of the path over every recorded request, unlike the server's own method of
// the same name, which is asked for one path. It suits the checks that nothing at all was sent
// below an address.
int requestsTo(DevServer& server, const QString& prefix) {
    int n = 0;
    for (const DevRequest& r : server.requests())
        if (r.path.startsWith(prefix)) ++n;
    return n;
}
}  // namespace

// Each test gets its own fixture, and makes its window when it has seeded what it needs. The
// helpers that check something return only from themselves when a check fails; the test goes on
// unless it looks for the failure.
class TestPeopleScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Parent of the screen, so dropping the window deletes the screen, unless the test has deleted
    // it before.
    std::unique_ptr<QWidget> window;
    // Does not own. It turns null when the screen is deleted, either by a test that closes it
    // early or with the window.
    QPointer<PeopleScreen> screen;

    DevServer& server() { return fx->server(); }
    // Changes the server's seed alone. What the screen locks or offers depends on the session, so
    // tests about that sign another person in and this one back, which builds the session from the
    // new rights.
    void giveRights(const QString& email, QStringList rights) {
        for (DevUser& u : server().seed().users)
            if (u.email == email) u.permissions = std::move(rights);
    }
    // The screen in a new window, shown at once (`shownFirst`: the screen
    // made inside the window already shown, as the root view makes pages).
    void makeScreen(std::chrono::milliseconds followUp = 8s, bool shownFirst = false) {
        // The screen gets plain pointers into the fixture's services. The default period of 8
        // seconds is long enough that no follow-up tick falls into a test that does not ask for a
        // shorter one.
        PeopleScreenDeps deps;
        deps.repository = &fx->services().peopleRepository();
        deps.jobs = &fx->services().offboardingJobs();
        deps.onLeave = &fx->services().onLeave();
        deps.worker = &fx->services().workerStatus();
        deps.auth = &fx->auth();
        deps.followUpPeriod = followUp;
        // A window left from an earlier call is deleted here together with its screen.
        window = std::make_unique<QWidget>();
        window->resize(1000, 1500);
        // With the window already on show, the constructor runs while nothing is waiting to be
        // painted first. What exists right after it can then be told from what comes in later
        // turns.
        if (shownFirst) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        screen = new PeopleScreen(std::move(deps), window.get());
        screen->resize(1000, 1500);
        // Showing the child first means it appears together with the window; in the other order
        // the window would be painted once without it.
        screen->show();
        window->show();
    }
    // Seed, rights and scripts for the first load must be in place before this, because it returns
    // once both lists have their data. The wait turns the event loop, so the screen's parts that
    // come in later turns have been made as well.
    void open(std::chrono::milliseconds followUp = 8s) {
        makeScreen(followUp);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(fx->services().offboardingJobs().state().hasData());
        QTRY_VERIFY(fx->services().onLeave().state().hasData());
    }
    // The retry of `row` asked and confirmed, its request (to `path`) sent.
    void startRetry(JobRow* row, const QString& path) {
        // Callers script a delayed answer for the path beforehand: the last check needs the retry
        // to be still under way when the request has arrived. They also look at currentTestFailed
        // afterwards, as a failed check leaves this helper only.
        row->retryButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        dialog->yesButton()->click();
        QTRY_COMPARE(server().requestsTo(path).size(), 1);
        QVERIFY(row->isRetrying());
    }
    // Tab once: the row of kind `Row` the focus then stands in, or null.
    template <typename Row>
    static Row* tabIntoRow() {
        // The key goes to whatever has the focus, so a test must have focused something before.
        // The search then climbs from the new focus to its ancestors, since the stop is a button
        // inside the row and not the row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* row = qobject_cast<Row*>(w)) return row;
        return nullptr;
    }
    // A part as the window shows it: grabbed alone, a child loses what is painted behind it.
    void shootPart(QWidget* part, const QString& name) {
        // The part's rectangle is translated into the window's coordinates and cut out of a grab
        // of the window.
        const QImage shot = window->grab(QRect(part->mapTo(window.get(), QPoint(0, 0)), part->size())).toImage();
        QVERIFY(!shot.isNull());
        shot.save(painttest::artifactDir() + u"/"_qs + name + u".png"_qs);
    }
    // A hidden bar counts as no text. So waiting for a text that is not empty waits for a snack on
    // show, and the wording left from one that has gone is not mistaken for it.
    QString snackText() { return screen->snackBar()->isVisible() ? screen->snackBar()->text() : QString(); }
    // Takes the whole way through the dialog, not a setter, so the button's texts and the rules
    // between the two dates run as they do for a person.
    void pickDate(ChatButton* button, QDate day) {
        button->click();
        auto* picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(day);
        picker->okButton()->click();
        // The dialog must be gone before the next one is asked for, or the search for an open
        // picker could find this one again.
        QTRY_VERIFY(!anyOpenDialog<DatePickerDialog>(window.get()));
        QTest::qWait(20);
    }
    // A finished termination with one failed step, for the retry button.
    void seedPartialJob() {
        // Starts from a seeded job, so the fields not set here are filled in as the server
        // expects. The copy is put in front, which moves the seed's jobs up by one: what was
        // jobs[0] is jobs[1] afterwards.
        Json job = server().seed().offboarding.jobs[0];
        job["id"] = "job-partial";
        job["target_email"] = kFernanda.toStdString();
        job["target_name"] = "Fernanda Lopes";
        job["type"] = "desligamento";
        job["status"] = "partial";
        // A termination has no day of return, and the job copied may carry one.
        job["return_date"] = nullptr;
        Json ok = Json::object();
        ok["name"] = "Bloquear conta";
        ok["ok"] = true;
        ok["detail"] = "";
        Json failed = Json::object();
        // The one failed step: its name is what the retry confirms and reports, and the count of
        // one is what the button's tip shows.
        failed["name"] = "Revogar licença";
        failed["ok"] = false;
        failed["detail"] = "a licença está presa a outro contrato";
        job["steps"] = Json::array({ok, failed});
        server().seed().offboarding.jobs.prepend(job);
    }
    // `count` finished jobs after the seed's.
    void seedManyJobs(int count) {
        // A copy and not a reference, because the appends below may move the list's storage.
        const Json base = server().seed().offboarding.jobs[0];
        for (int i = 0; i < count; ++i) {
            Json job = base;
            job["id"] = "job-many-" + std::to_string(i);
            job["target_name"] = "Pessoa " + std::to_string(i);
            server().seed().offboarding.jobs << job;
        }
    }
    // `count` more people on leave ahead of the seed's, "Pessoa 0" the oldest.
    void seedBlocked(int count) {
        // Each new job goes in front of the one before, so the order turns round: with a count of
        // 3 the list begins with Pessoa 2, 1 and 0, and the seed's jobs follow. The base is a
        // copy, as inserting may move the storage.
        const Json base = server().seed().offboarding.jobs[1];  // Ana's leave
        for (int i = 0; i < count; ++i) {
            Json job = base;
            job["id"] = "leave-" + std::to_string(i);
            job["target_email"] = "pessoa" + std::to_string(i) + "@grupodornell.com.br";
            job["target_name"] = "Pessoa " + std::to_string(i);
            server().seed().offboarding.jobs.prepend(job);
        }
    }
    void addPasted(const QString& text) {
        // Replaces what the box held, so text left over from an earlier paste does not mix with
        // the new one.
        screen->pasteBox()->setPlainText(text);
        screen->addPastedButton()->click();
    }

    // Data for the tests that run once per theme. Each of them has its own _data slot that calls
    // this, since Qt Test pairs data and test by name.
    static void themes() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Sets the row's theme before the screen is built; returns its name for the shots.
    static QString theme() {
        // Works only in a test whose data has a `dark` column. The widgets take their colours from
        // the theme in force, so this comes before open().
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        return dark ? u"dark"_qs : u"light"_qs;
    }

private Q_SLOTS:
    void init() {
        // The theme is shared by the whole process and a test before may have left it dark.
        painttest::useTheme(Brightness::Light);
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        // Slow enough for the screen to be seen following a job that runs, and fast enough for the
        // job to end well inside the waits.
        server().seed().offboarding.workerStepTime = 40ms;
        QVERIFY(fx->signIn(kJuliana));
    }
    void cleanup() {
        // The screen holds plain pointers to the fixture's services, so the window and the screen
        // in it go first.
        window.reset();
        fx.reset();
    }

    void cardsAndPanel() {
        open();
        // No action is chosen yet, and without one there is no form to show.
        QVERIFY(!screen->targetPanel()->isVisible());
        screen->card(JobType::ferias)->click();
        QVERIFY(screen->targetPanel()->isVisible());
        QVERIFY(screen->startButton()->isVisible());
        // The two kinds of action have different fields: a block has a start and a return day, a
        // termination has a forward address. What does not belong to the action is hidden.
        QVERIFY(!screen->forwardField()->isVisible());
        QCOMPARE(screen->startButton()->text(), u"Bloquear a partir de (opcional)"_qs);
        const QDate today = QDate::currentDate();
        // Start and return are ten days apart, so the two button texts cannot be mistaken for each
        // other.
        pickDate(screen->startButton(), today.addDays(2));
        pickDate(screen->returnButton(), today.addDays(12));
        QCOMPARE(screen->startButton()->text(), u"Bloqueia em "_qs + today.addDays(2).toString(u"dd/MM/yyyy"_qs));
        QCOMPARE(screen->returnButton()->text(), u"Volta em "_qs + today.addDays(12).toString(u"dd/MM/yyyy"_qs));
        // Switching to a termination and back keeps the start and loses the return.
        screen->card(JobType::desligamento)->click();
        QVERIFY(screen->forwardField()->isVisible());
        QVERIFY(!screen->startButton()->isVisible());
        screen->card(JobType::ferias)->click();
        // The two days are treated differently on the way through the other action: the start is
        // still there, the return has to be chosen again.
        QCOMPARE(screen->startDate(), std::optional(today.addDays(2)));
        QVERIFY(!screen->returnDate());
        // A start after the return clears the return.
        pickDate(screen->returnButton(), today.addDays(5));
        // The start was kept at day 2, so a return on day 5 is fine. Moving the start to day 6
        // puts it behind the return, and it is the earlier choice, the return, that gives way.
        pickDate(screen->startButton(), today.addDays(6));
        QVERIFY(!screen->returnDate());
        // Looked up after a start is set, as this button is what takes the start back and makes
        // the block immediate.
        auto* now = screen->findChild<ChatButton*>(u"blockNow"_qs);
        QVERIFY(now && now->isVisible());
        now->click();
        QVERIFY(!screen->startDate());
    }

    void lockedTerminationCard_data() { themes(); }
    void lockedTerminationCard() {
        const QString shade = theme();
        // The right to block people without the right to end contracts: one card is locked and the
        // others work.
        giveRights(kJuliana, {u"gente-gestao"_qs});
        // Signing in someone else and then this person again makes a session that knows the new
        // rights; changing the seed does not reach the one already open.
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(fx->signIn(kJuliana));
        open();
        ActionCard* card = screen->card(JobType::desligamento);
        QVERIFY(card->isLocked());
        QVERIFY(card->caption().startsWith(u"Sem permissão. Peça à TI a permissão \"Desligamento de colaborador\""_qs));
        QTest::qWait(50);
        shootPart(card->parentWidget(), u"people_cards_locked_"_qs + shade);
        // A real mouse click and not click(), so that the locked card's own handling of the mouse
        // is what refuses it.
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(!screen->action());
        screen->card(JobType::licenca)->click();
        QCOMPARE(screen->action(), std::optional(JobType::licenca));
    }

    void searchAndPaste() {
        open();
        screen->card(JobType::desligamento)->click();
        screen->searchField()->setText(u"f"_qs);
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        // The refusal is given on the screen; the count by prefix after it shows that not one
        // directory request went out.
        QTRY_COMPARE(snackText(), u"Digite ao menos 2 caracteres."_qs);
        QCOMPARE(requestsTo(server(), u"/api/directory"_qs), 0);
        // The spaces around the word are cut off before it is sent, so they do not count towards
        // the two characters either.
        screen->searchField()->setText(u"  comercial  "_qs);
        screen->searchButton()->click();
        QTRY_VERIFY(!screen->results().isEmpty());
        QCOMPARE(server().requestsTo(u"/api/directory/users"_qs).last().query.queryItemValue(u"q"_qs), u"comercial"_qs);
        // The entry without an address cannot be chosen.
        bool sawNoAddress = false;
        // The person without an address is listed but is refused on both ways in, the button and a
        // click on the line. The flag makes sure such a line was really there, or the loop would
        // prove nothing.
        for (ResultLine* line : screen->resultLines()) {
            if (line->person().email.isEmpty()) {
                sawNoAddress = true;
                QVERIFY(!line->button()->isEnabled());
                QTest::mouseClick(line, Qt::LeftButton);
            }
        }
        QVERIFY(sawNoAddress);
        QVERIFY(screen->selected().isEmpty());
        screen->searchField()->setText(u"lopes"_qs);
        screen->searchButton()->click();
        // The lines of the search before may still be on show, so a list with something in it is
        // not enough: the wait is for the expected person to come first.
        QTRY_VERIFY(!screen->resultLines().isEmpty() && screen->resultLines()[0]->person().email == kFernanda);
        for (ResultLine* line : screen->resultLines())
            if (line->person().email == kFernanda) line->button()->click();
        QCOMPARE(screen->selected(), QStringList{kFernanda});
        // Three cases in one text: the first address is already chosen and differs in capitals
        // alone, so it adds nothing; the second is new; the third has an accent before the @ and
        // is no valid address. It stays in the box to be corrected, and the snack names it.
        addPasted(u"FERNANDA.LOPES@grupodornell.com.br, gustavo.reis@grupodornell.com.br produção@grupodornell.com.br"_qs);
        QCOMPARE(screen->selected(), (QStringList{kFernanda, kGustavo}));
        QCOMPARE(screen->pasteBox()->toPlainText(), u"produção@grupodornell.com.br"_qs);
        QVERIFY(snackText().contains(u"produção@grupodornell.com.br"_qs));
        // Two addresses glued together: no piece of them is chosen, and the snack names the text once.
        const QString glued = u"pessoa.lista02@dornell.testpessoa.lista03@dornell.test"_qs;
        addPasted(glued);
        QCOMPARE(screen->selected(), (QStringList{kFernanda, kGustavo}));
        QCOMPARE(snackText(), u"Nenhum e-mail válido encontrado no texto. Ignorado(s): "_qs + glued);
        QCOMPARE(screen->pasteBox()->toPlainText(), glued);
        // Words without an @ were not meant as addresses, so the snack does not list them as
        // ignored, though the text stays in the box all the same.
        addPasted(u"nada aqui"_qs);
        QCOMPARE(snackText(), u"Nenhum e-mail válido encontrado no texto."_qs);
        QCOMPARE(screen->pasteBox()->toPlainText(), u"nada aqui"_qs);
        // The two rejected pastes have not touched the people chosen before; the label counts
        // those.
        QCOMPARE(screen->executeButton()->text(), u"Executar (2)"_qs);
    }

    // Tab runs from "Buscar" through each result's button, in order, to the paste box.
    void searchResultsByKeyboard_data() { themes(); }
    void searchResultsByKeyboard() {
        const QString shade = theme();
        open();
        screen->card(JobType::ferias)->click();
        screen->searchField()->setText(u"grupodornell"_qs);
        screen->searchButton()->click();
        // Enough people to overflow the results' own view, without which the scrolling checked
        // below would not happen.
        QTRY_VERIFY(screen->resultLines().size() >= 8);
        QTest::qWait(20);
        // The order wanted is built from the lines themselves. A disabled button takes no focus,
        // so the person without an address is passed over.
        QList<QWidget*> expected;
        for (ResultLine* line : screen->resultLines())
            if (line->button()->isEnabled()) expected << line->button();
        expected << screen->pasteBox();
        auto* results = screen->findChild<QScrollArea*>(u"peopleResults"_qs);
        QVERIFY(results);
        screen->searchButton()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == expected[i], qPrintable(u"Tab %1 went to %2"_qs.arg(i + 1).arg(focus ? focus->objectName() : u"nothing"_qs)));
            // The last stop, the paste box, lies outside the results and is left out of this
            // check. For the others, the whole button has to be inside the visible part, not just
            // a corner of it.
            if (i + 1 < expected.size())  // a result's button shows in the results' view
                QVERIFY(results->viewport()->rect().contains(QRect(focus->mapTo(results->viewport(), QPoint(0, 0)), focus->size())));
        }
        QVERIFY(results->verticalScrollBar()->value() > 0);
        // And back.
        for (qsizetype i = expected.size() - 2; i >= 0; --i) {
            // The focus is on the last stop, at size - 1, so the way back begins with the one
            // before it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->searchButton()));
        // Space on a result chooses that person and leaves the keyboard on the same line.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The selection holds addresses in lower case whatever the directory's spelling.
        const QString second = screen->resultLines()[1]->person().email.toLower();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(screen->selected(), QStringList{second});
        // The line is asked for again after the choice, because the results may have been drawn
        // anew; what has to hold is the position in the list, not the widget.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->resultLines()[1]->button()));
        QTest::qWait(20);
        shootPart(screen->targetPanel(), u"people_search_results_"_qs + shade);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->resultLines()[2]->button()));
        screen->pasteBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->addPastedButton()));
    }

    // An older search answering after a newer one does not replace it.
    void olderSearchNeverWins() {
        open();
        screen->card(JobType::ferias)->click();
        // No answer is set, so the script just holds back the directory's real reply, once.
        DevScript slow;
        slow.delay = 600ms;
        slow.times = 1;
        server().script("GET", u"/api/directory/users"_qs, slow);
        screen->searchField()->setText(u"gustavo"_qs);
        screen->searchButton()->click();
        // The first search has to reach the server and use up the delay before the second is sent;
        // otherwise the delay could fall on the newer one.
        QTest::qWait(50);
        screen->searchField()->setText(u"fernanda"_qs);
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        QTRY_COMPARE(screen->results().size(), 1);
        QCOMPARE(screen->results()[0].email, kFernanda);
        // Longer than the 600 ms delay, so by now the older answer has come in and had its chance
        // to replace the newer one.
        QTest::qWait(800);
        QCOMPARE(screen->results().size(), 1);
        QCOMPARE(screen->results()[0].email, kFernanda);
    }

    // "Buscar" pressed with Enter, or "Executar" and then the confirmation's
    // "Confirmar": while the work runs the keyboard waits in the panel, where
    // keys reach nothing, and after it is back on the button, whence Tab goes on.
    void theKeyboardComesBackToABusyButton_data() {
        // The two buttons share one test because both are disabled while their request runs, and a
        // widget that is disabled loses the keyboard.
        QTest::addColumn<bool>("execute");
        QTest::newRow("Buscar") << false;
        QTest::newRow("Executar") << true;
    }
    void theKeyboardComesBackToABusyButton() {
        QFETCH(bool, execute);
        open();
        // Focus is given to widgets of the active window only, so without this the focus checks
        // below could find nothing.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        screen->card(JobType::ferias)->click();
        DevScript slow;
        slow.delay = 400ms;
        slow.times = 1;
        ChatButton* button = execute ? screen->executeButton() : screen->searchButton();
        // Executing needs a chosen person and a return day first. Each branch puts the delay on
        // the request its own button sends, so the button stays disabled long enough to look at.
        if (execute) {
            addPasted(kGustavo);
            pickDate(screen->returnButton(), QDate::currentDate().addDays(10));
            server().script("POST", kBulk, slow);
        } else {
            screen->searchField()->setText(u"grupodornell"_qs);
            server().script("GET", u"/api/directory/users"_qs, slow);
        }
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        if (execute) {
            QTRY_VERIFY(anyOpenDialog<QuestionDialog>(window.get()));
            auto* dialog = openDialog<QuestionDialog>(window.get());
            QVERIFY(dialog);
            // Walks to the button as the keyboard would, with a limit so that a dialog where Tab
            // goes nowhere fails the check after the loop and does not hang.
            for (int i = 0; i < 6 && QApplication::focusWidget() != dialog->yesButton(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->yesButton()));
            QTest::keyClick(dialog->yesButton(), Qt::Key_Space);
            QTRY_VERIFY(!anyOpenDialog<QuestionDialog>(window.get()));
        }
        QTRY_VERIFY(!button->isEnabled());  // Enter presses through a short animated click
        QTest::qWait(20);
        QWidget* waiting = QApplication::focusWidget();
        // The keyboard may wait on the panel itself or on something inside it. Left to Qt, the
        // focus of a button being disabled would move on to the next stop.
        QVERIFY(waiting && screen->targetPanel()->isAncestorOf(waiting) || waiting == screen->targetPanel());
        // Letters and a space: the letters would show up in a text field, and the space would
        // press a button.
        QTest::keyClicks(waiting, u"ab c"_qs);
        QVERIFY(screen->pasteBox()->toPlainText().isEmpty());
        // The search field is compared with what each branch left in it: nothing when executing,
        // the searched word when searching.
        QCOMPARE(screen->searchField()->text(), execute ? QString() : u"grupodornell"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        if (!execute) QVERIFY(screen->resultLines().size() >= 8);
        QTest::qWait(20);
        shootPart(screen->targetPanel(), execute ? u"people_executed_by_keyboard"_qs : u"people_searched_by_keyboard"_qs);
        QTest::keyClick(button, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != button);
        // After a search the next stop is the first result, which did not exist when the button
        // was pressed, so the order of stops has to include lines made meanwhile.
        if (!execute) QCOMPARE(next, static_cast<QWidget*>(screen->resultLines().first()->button()));
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    }

    void terminationConfirmation_data() { themes(); }
    void terminationConfirmation() {
        const QString shade = theme();
        open();
        screen->card(JobType::desligamento)->click();
        // Three addresses parted by blanks. The last is well formed, so the screen takes it, but
        // nobody has it; it is the server that refuses it.
        addPasted(u"fernanda.lopes@grupodornell.com.br gustavo.reis@grupodornell.com.br ninguem@grupodornell.com.br"_qs);
        screen->forwardField()->setText(u"Rafael.Tavares@grupodornell.com.br"_qs);
        screen->reasonBox()->setPlainText(u"  Fim de contrato  "_qs);
        QTest::qWait(50);
        shootPart(screen->targetPanel(), u"people_panel_termination_"_qs + shade);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        // The forward applies to the batch as a whole, so the text says how many mailboxes are
        // affected. It shows the address as typed; the small letters come when it is sent.
        auto* forward = dialog->findChild<PlainLabel*>(u"confirmForward"_qs);
        QCOMPARE(forward->text(), u"E-mails recebidos serão redirecionados para: Rafael.Tavares@grupodornell.com.br "
                                  "(de TODAS as 3 caixas do lote)"_qs);
        auto* word = dialog->findChild<QLineEdit*>(u"confirmWord"_qs);
        QVERIFY(!dialog->yesButton()->isEnabled());
        // Part of the word is not enough. The full word is then accepted in small letters and with
        // spaces around it, so spelling is checked but not case.
        QTest::keyClicks(word, u"DESLI"_qs);
        QVERIFY(!dialog->yesButton()->isEnabled());
        word->setText(u"  desligar "_qs);
        QVERIFY(dialog->yesButton()->isEnabled());
        QTest::qWait(50);
        painttest::shoot(window.get(), u"people_confirm_termination_"_qs + shade);
        dialog->yesButton()->click();
        QTRY_VERIFY(!snackText().isEmpty());
        // Both counts come from one reply, and the refused address is followed by the server's
        // reason.
        QCOMPARE(snackText(), u"2 enfileirado(s) · 1 recusado(s): ninguem@grupodornell.com.br (conta não encontrada no diretório)"_qs);
        // One refused address does not make it a failure as long as somebody was queued. The block
        // test below has nobody queued and gets the error look for the same kind of text.
        QCOMPARE(screen->snackBar()->look(), SnackLook::Success);
        const Json body = server().requestsTo(kBulk).last().json().value();
        // What goes out is tidied: the address in small letters, and the reason without the spaces
        // typed around it.
        QCOMPARE(body["mail_forward_to"], Json("rafael.tavares@grupodornell.com.br"));
        QCOMPARE(body["reason"], Json("Fim de contrato"));
        // A success empties the people, reason and forward, and keeps the action.
        QVERIFY(screen->selected().isEmpty());
        QVERIFY(screen->reasonBox()->toPlainText().isEmpty());
        QVERIFY(screen->forwardField()->text().isEmpty());
        QCOMPARE(screen->action(), std::optional(JobType::desligamento));
    }

    void blockConfirmationAndRejection_data() { themes(); }
    void blockConfirmationAndRejection() {
        const QString shade = theme();
        open();
        screen->card(JobType::ferias)->click();
        // Well formed but unknown, and the only person in the batch, so that the reply has nothing
        // created.
        addPasted(u"ninguem@grupodornell.com.br"_qs);
        const QDate today = QDate::currentDate();
        pickDate(screen->startButton(), today.addDays(3));
        pickDate(screen->returnButton(), today.addDays(10));
        shootPart(screen->targetPanel(), u"people_panel_block_"_qs + shade);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"confirmStart"_qs)->text(),
                 u"Início do bloqueio: "_qs + today.addDays(3).toString(u"dd/MM/yyyy"_qs));
        QCOMPARE(dialog->findChild<PlainLabel*>(u"confirmReturn"_qs)->text(),
                 u"Retorno previsto: "_qs + today.addDays(10).toString(u"dd/MM/yyyy"_qs));
        // A block can be undone, so the confirmation asks for no word and its button is ready at
        // once.
        QVERIFY(!dialog->findChild<QLineEdit*>(u"confirmWord"_qs));
        QVERIFY(dialog->yesButton()->isEnabled());
        QTest::qWait(50);
        painttest::shoot(window.get(), u"people_confirm_block_"_qs + shade);
        dialog->yesButton()->click();
        QTRY_VERIFY(!snackText().isEmpty());
        QVERIFY(snackText().startsWith(u"0 enfileirado(s) · 1 recusado(s): "_qs));
        // The request itself succeeded; the error look comes from the count of 0 queued.
        QCOMPARE(screen->snackBar()->look(), SnackLook::Error);
        const Json body = server().requestsTo(kBulk).last().json().value();
        QCOMPARE(body["start_date"], Json(today.addDays(3).toString(Qt::ISODate).toStdString()));
        // The forward field belongs to terminations, so a block leaves the key out altogether
        // instead of sending it empty.
        QVERIFY(!body.contains("mail_forward_to"));
    }

    void failuresKeepTheForm_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("403") << 403 << "Sem permissão.";
        QTest::newRow("500") << 500 << "Não foi possível executar.";
    }
    void failuresKeepTheForm() {
        QFETCH(int, status);
        open();
        // The body carries no `detail`, so the snack has to come from the screen's own texts,
        // which tell a missing right from other failures.
        server().script("POST", kBulk, DevScript::answer(status, "{}"));
        screen->card(JobType::desligamento)->click();
        addPasted(kGustavo);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(u"confirmWord"_qs)->setText(u"DESLIGAR"_qs);
        dialog->yesButton()->click();
        QTRY_VERIFY(!snackText().isEmpty());
        QTEST(snackText(), "snack");
        QCOMPARE(screen->snackBar()->look(), SnackLook::Error);
        // The chosen people stay, unlike after a success, and the button is ready again, so the
        // person can try once more without typing anything.
        QCOMPARE(screen->selected(), QStringList{kGustavo});
        QVERIFY(screen->executeButton()->isEnabled());
    }

    void cancelledDialogSendsNothing() {
        open();
        screen->card(JobType::desligamento)->click();
        addPasted(kGustavo);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // An absent request can only be shown by waiting for as long as one would need to arrive.
        QTest::qWait(100);
        QCOMPARE(server().requestsTo(kBulk).size(), 0);
        QCOMPARE(screen->selected(), QStringList{kGustavo});
    }

    // A bulk reply that arrives after the screen closed shows and reloads nothing.
    void lateBulkAfterClose() {
        open();
        DevScript slow;
        // The answer must still be on its way when the screen is deleted, and the wait of 900 ms
        // afterwards must be longer than this delay.
        slow.delay = 500ms;
        server().script("POST", kBulk, slow);
        screen->card(JobType::desligamento)->click();
        addPasted(kGustavo);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(u"confirmWord"_qs)->setText(u"DESLIGAR"_qs);
        dialog->yesButton()->click();
        // Makes sure the request is out before the screen goes; otherwise the test could pass
        // because nothing had been sent.
        QTRY_COMPARE(server().requestsTo(kBulk).size(), 1);
        server().clearRequests();
        // Deleting the child takes it out of its window, so the window does not delete it a second
        // time in cleanup, and the guarded pointer turns null.
        delete screen.data();
        QTest::qWait(900);
        QCOMPARE(requestsTo(server(), kJobs), 0);
    }

    // The follow-up runs while a job is queued or running, and stops with the last one.
    void followUpStartsAndStops() {
        // A period of 150 ms lets several ticks pass while the worker runs the job at 40 ms a
        // step.
        open(150ms);
        // The seed's jobs are finished or waiting for nothing the screen could see soon, so no
        // timer runs at first.
        QVERIFY(!screen->isFollowingUp());
        QVERIFY(!screen->historySection()->followHintShown());
        // Queued past the screen, which therefore knows nothing of it until its lists are read
        // again.
        runTask(fx->services().peopleRepository().createBulk({kGustavo}, JobType::desligamento, {}, {}, {}, {}));
        screen->reloadLists();
        QTRY_VERIFY(screen->isFollowingUp());
        QVERIFY(screen->historySection()->followHintShown());
        // Cleared once the follow-up is running, so what is counted below was asked for by the
        // follow-up and not by the opening.
        server().clearRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isFollowingUp(), 10000);
        // A tick asks for more than the history: the people on leave and the worker's status
        // change with the job as well.
        QVERIFY(server().requestsTo(u"/api/offboarding/on-leave"_qs).size() >= 1);
        QVERIFY(server().requestsTo(u"/api/offboarding/worker-status"_qs).size() >= 1);
        QVERIFY(!screen->historySection()->followHintShown());
        JobRow* row = nullptr;
        for (JobRow* r : screen->historySection()->visibleRows())
            if (r->job().targetEmail == kGustavo) row = r;
        QVERIFY(row);
        QCOMPARE(row->job().status, JobStatus::done);
        server().clearRequests();
        // More than two periods, so a timer still running would have sent something.
        QTest::qWait(400);
        QCOMPARE(server().requestsTo(kJobs).size(), 0);
    }

    // A loud reload stops the timer for its loading state and starts it again after.
    void loudReloadRestartsTheFollowUp() {
        // With nobody to take the job it stays pending, so the follow-up has no reason to stop by
        // itself and the stop seen below comes from the reload.
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::silent;
        open(150ms);
        runTask(fx->services().peopleRepository().createBulk({kGustavo}, JobType::ferias, {}, QDate::currentDate().addDays(9), {}, {}));
        screen->reloadLists();
        QTRY_VERIFY(screen->isFollowingUp());
        DevScript slow;
        // The reload has to last long enough for its loading state to be seen before the answer
        // starts the timer again.
        slow.delay = 300ms;
        slow.times = 1;
        server().script("GET", kJobs, slow);
        screen->historySection()->findChild<ChatButton*>(u"historyRefresh"_qs)->click();
        // Checked without a turn of the event loop after the click, so the timer must stop as the
        // loading begins.
        QVERIFY(!screen->isFollowingUp());
        QTRY_VERIFY(screen->isFollowingUp());
        // Closing the screen sends nothing more.
        delete screen.data();
        // Cleared after the screen is gone, so the wait that follows would show a tick or a reload
        // outliving it.
        server().clearRequests();
        QTest::qWait(400);
        QCOMPARE(requestsTo(server(), u"/api/offboarding"_qs), 0);
    }

    // Lists not loaded at a sign-in (the person had no right to them) are
    // loaded when the screen opens.
    // The screen opens on its frame; its parts come in the next idle turns,
    // in the order they stand, and Tab walks them in that order.
    void frameFirstPartsAfter() {
        // Does not use open(): waiting for the lists would turn the event loop, and the parts that
        // must still be missing here would have been made.
        makeScreen(8s, true);
        QVERIFY(screen->findChild<QScrollArea*>(u"peopleScroll"_qs));
        // The checks run straight after the constructor, before any idle turn. The scroll area
        // belongs to the frame and is there; the cards and the history are not.
        QVERIFY(!screen->findChild<QWidget*>(u"actionCard"_qs));
        QVERIFY(!screen->findChild<HistorySection*>());
        QTRY_VERIFY(screen->findChild<HistorySection*>());
        QTRY_VERIFY(fx->services().offboardingJobs().state().hasData());
        // Choosing an action opens the panel, whose stops stand between the cards and the lists.
        // Without it the walk could not show where they come.
        screen->pickAction(JobType::ferias);
        QTest::qWait(50);
        auto* back = screen->findChild<QWidget*>(u"back"_qs);
        QVERIFY(back);
        back->setFocus(Qt::TabFocusReason);
        QStringList walked;
        // Stops at the history's search field, the last stop of interest. The limit ends the walk
        // if Tab goes round without getting there.
        for (int i = 0; i < 40 && !walked.contains(u"historySearch"_qs); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        // The first position of a name, or -1 if Tab did not reach it. The cards are checked to be
        // at 0 or later and each following name to come after the one before, so a missing one
        // fails as well.
        const auto at = [&](const QString& name) { return walked.indexOf(name); };
        QVERIFY2(at(u"actionCard"_qs) >= 0 && at(u"actionCard"_qs) < at(u"peopleSearch"_qs), qPrintable(walked.join(u", "_qs)));
        QVERIFY2(at(u"peopleSearch"_qs) < at(u"onLeaveRefresh"_qs), qPrintable(walked.join(u", "_qs)));
        QVERIFY2(at(u"onLeaveRefresh"_qs) < at(u"historyRefresh"_qs), qPrintable(walked.join(u", "_qs)));
        QVERIFY2(at(u"historyRefresh"_qs) < at(u"historySearch"_qs), qPrintable(walked.join(u", "_qs)));
    }

    void listsLoadWhenTheScreenOpens() {
        // Asking for the services creates them, and they load for the first person. Only then does
        // the sign-in below have lists to drop.
        fx->services().offboardingJobs();
        fx->services().onLeave();
        QTRY_VERIFY(fx->services().offboardingJobs().state().hasData());
        const QString beatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;
        // This person has no right to the lists, so both are left unloaded. The right is given
        // after the sign-in, which means that no session change is there to start a load.
        QVERIFY(fx->signIn(beatriz));
        server().clearRequests();
        giveRights(beatriz, {u"gente-gestao"_qs});  // granted meanwhile, seen by the back end
        open();
        // One request each: opening asks for what is missing, and does not ask twice.
        QCOMPARE(server().requestsTo(kJobs).size(), 1);
        QCOMPARE(server().requestsTo(u"/api/offboarding/on-leave"_qs).size(), 1);
        QTRY_VERIFY(screen->historySection()->rowFor(u"job-2"_qs));
    }

    void bannerStates_data() { themes(); }
    void bannerStates() {
        const QString shade = theme();
        open();
        WorkerStatusBanner* banner = screen->banner();
        // The first status comes after the lists, so the banner may still be hidden when open()
        // returns.
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(banner->labelText().startsWith(u"Worker online · visto há "_qs));
        shootPart(banner, u"people_banner_online_"_qs + shade);
        // Changing the seed has no effect on the screen until the banner's button asks again; each
        // state below is reached that way.
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::late;
        banner->refreshButton()->click();
        QTRY_VERIFY(banner->labelText().startsWith(u"Worker atrasado · visto há 5min"_qs));
        shootPart(banner, u"people_banner_late_"_qs + shade);
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::silent;
        banner->refreshButton()->click();
        QTRY_COMPARE(banner->labelText(), u"Worker sem contato — ações não serão executadas"_qs);
        shootPart(banner, u"people_banner_none_"_qs + shade);
        // A failed refetch keeps the last status and says it is not up to date.
        server().script("GET", u"/api/offboarding/worker-status"_qs, DevScript::answer(500, "{}"));
        // The text stays what it was, since the last known status is the best there is; the
        // separate mark is what tells that it could not be refreshed.
        banner->refreshButton()->click();
        QTRY_VERIFY(banner->staleShown());
        QCOMPARE(banner->labelText(), u"Worker sem contato — ações não serão executadas"_qs);
    }

    void onLeaveRowsAndActions_data() { themes(); }
    void onLeaveRowsAndActions() {
        const QString shade = theme();
        open();
        OnLeaveSection* section = screen->onLeaveSection();
        // The people whose block is in force, out of the seed's jobs; the history shows more of
        // them.
        QTRY_COMPARE(section->rows().size(), 3);
        LeaveRow* ana = nullptr;
        LeaveRow* gustavo = nullptr;
        for (LeaveRow* row : section->rows()) {
            // The rows are told apart by the name they show, so the checks do not depend on their
            // order.
            const QString name = row->findChild<PlainLabel*>(u"leaveName"_qs)->text();
            if (name == u"Ana Beatriz Souza"_qs) ana = row;
            if (name == u"Gustavo Reis"_qs) gustavo = row;
        }
        QVERIFY(ana && gustavo);
        // A return two days away is close enough to be picked out. The other row is the contrast:
        // its automatic reactivation is cancelled, so its third entry offers to switch that on
        // again.
        QVERIFY(ana->isHighlighted());
        QCOMPARE(ana->statusText(), u"reativa automaticamente em 2 dias"_qs);
        QCOMPARE(ana->findChild<PlainLabel*>(u"leaveBadge"_qs)->text(), u"Licença"_qs);
        QVERIFY(!gustavo->isHighlighted());
        QCOMPARE(gustavo->entries()[2].label, u"Religar automática"_qs);
        QCOMPARE(gustavo->menuButton()->tip(), u"Ações"_qs);
        QTest::qWait(50);
        shootPart(section, u"people_on_leave_"_qs + shade);

        // Switching the automatic reactivation.
        ana->choose(u"toggle"_qs);
        QTRY_COMPARE(snackText(), u"Reativação automática cancelada — só manual."_qs);
        // The switch reloads the lists and may make the changed row anew, so the row pointers
        // found above are not used after this.
        QTRY_VERIFY(!section->rows().isEmpty());
        // Postponing: the picker opens on the return date; the reload shows the new one.
        LeaveRow* first = nullptr;
        // The row is fetched inside the polling check, because a reload can leave the list empty
        // for a moment; value(0) then gives null instead of reading past the end.
        QTRY_VERIFY((first = section->rows().value(0)) != nullptr);
        first->choose(u"postpone"_qs);
        auto* picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        QCOMPARE(picker->findChild<PlainLabel*>(u"datePickerHelp"_qs)->text(), u"Nova data de retorno"_qs);
        const QDate later = QDate::currentDate().addDays(40);
        picker->calendar()->setSelectedDate(later);
        // Space on the OK button, so that the keyboard's way of accepting a date is covered here
        // too.
        QTest::keyClick(picker->okButton(), Qt::Key_Space);
        QTRY_COMPARE(snackText(), u"Reativação adiada para "_qs + later.toString(u"dd/MM/yyyy"_qs) + u"."_qs);
        // Reactivating now.
        QTRY_VERIFY((first = section->rows().value(0)) != nullptr);
        first->choose(u"reactivate"_qs);
        auto* confirm = openDialog<QuestionDialog>(window.get());
        QVERIFY(confirm);
        // The question opens before anything is sent: a reactivation gives access back, so it asks
        // first, while the switch above acts at once.
        QVERIFY(confirm->textLabel()->text().startsWith(u"Reabilitar o acesso de "_qs));
        confirm->yesButton()->click();
        QTRY_COMPARE(snackText(), u"Reativação enfileirada."_qs);
        Json body;
        // Reloads send GETs to the same path, so the body is taken from the last POST.
        for (const DevRequest& r : server().requestsTo(kJobs))
            if (r.method == "POST") body = r.json().value_or(Json());
        QCOMPARE(body["type"], Json("reativacao"));
    }

    // Many people blocked: only the rows near the page's view are made, and
    // a silent reload keeps them in place; a job that changed gets its row
    // made anew, a job no longer listed loses its row.
    void onLeaveRowsKeptAcrossReloads_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing changed") << u""_qs;
        QTest::newRow("a return postponed") << u"postponed"_qs;
        QTest::newRow("a person reactivated") << u"gone"_qs;
    }
    void onLeaveRowsKeptAcrossReloads() {
        QFETCH(QString, change);
        // With the seed's three this makes 153 people, far more than fit near the view.
        seedBlocked(150);
        open();
        OnLeaveSection* section = screen->onLeaveSection();
        QTRY_VERIFY(!section->rows().isEmpty());
        // The rows near the view but out of it come in idle turns.
        for (qsizetype made = -1; made != section->rows().size();) {
            made = section->rows().size();
            QTest::qWait(150);
        }
        const QList<LeaveRow*> before = section->rows();
        // Roughly half of the people at most; the exact number depends on row heights and is left
        // open.
        QVERIFY2(before.size() < 80, qPrintable(u"%1 rows made"_qs.arg(before.size())));
        const auto nameOf = [](LeaveRow* row) { return row->findChild<PlainLabel*>(u"leaveName"_qs)->text(); };
        // The newest first, in the order the server gave.
        QCOMPARE(nameOf(before[0]), u"Pessoa 149"_qs);
        QCOMPARE(nameOf(before[1]), u"Pessoa 148"_qs);

        // Tells whether the row was deleted. A plain comparison of addresses could be fooled when
        // a new row is given the old one's memory.
        const QPointer<LeaveRow> firstRow(before[0]);
        Json& first = server().seed().offboarding.jobs[0];
        // The first job is Pessoa 149, the last one put in front.
        if (change == u"postponed"_qs) first["return_date"] = QDate::currentDate().addDays(30).toString(Qt::ISODate).toStdString();
        // The reference taken above is no longer good after this.
        if (change == u"gone"_qs) server().seed().offboarding.jobs.removeFirst();
        // A silent load keeps the list on show while it runs. A loud one would pass through the
        // loading state and drop the rows.
        runTask(fx->services().onLeave().load(true));
        // At once: no row waits for an idle turn to be placed again.
        const QList<LeaveRow*> after = section->rows();
        if (change.isEmpty()) {
            // The same widgets in the same order, not merely rows with the same texts.
            QCOMPARE(after, before);
        } else if (change == u"postponed"_qs) {
            QVERIFY(!firstRow);  // made anew (its address may be the old one's)
            QCOMPARE(nameOf(after[0]), u"Pessoa 149"_qs);
            QCOMPARE(after[0]->findChild<PlainLabel*>(u"leaveReturn"_qs)->text(),
                     u"retorno "_qs + QDate::currentDate().addDays(30).toString(u"dd/MM/yyyy"_qs));
            // The five rows behind the changed one are the same widgets as before: one change does
            // not redraw its neighbours.
            QCOMPARE(after.mid(1, 5), before.mid(1, 5));
        } else {
            QCOMPARE(nameOf(after[0]), u"Pessoa 148"_qs);
            // Everybody moves up by one, and the row that was second is reused as it is instead of
            // being filled anew for its new place.
            QCOMPARE(after[0], before[1]);
            QTRY_VERIFY(!firstRow);
        }
    }

    // Tab runs from the section's refresh through every row's menu, in the
    // list's order, into rows below the page's fold that were not made yet.
    void onLeaveRowsByKeyboard() {
        seedBlocked(30);
        open();
        // Made smaller after the lists are in, so that most of the rows lie below the page's fold
        // and are not made yet.
        window->resize(1000, 700);
        screen->resize(1000, 700);
        OnLeaveSection* section = screen->onLeaveSection();
        QTRY_VERIFY(!section->rows().isEmpty());
        auto* page = screen->findChild<QScrollArea*>(u"peopleScroll"_qs);
        QVERIFY(page);
        // The page laid out at its new size, as it is between a person's key presses.
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 2000);
        QTest::qWait(50);
        auto* refresh = section->findChild<ChatButton*>(u"onLeaveRefresh"_qs);
        QVERIFY(refresh);
        refresh->setFocus(Qt::TabFocusReason);
        QStringList names;
        // 30 people added and the seed's 3, with one stop in each row.
        for (int i = 0; i < 33; ++i) {
            LeaveRow* row = tabIntoRow<LeaveRow>();
            QVERIFY2(row, qPrintable(u"Tab %1 left the rows"_qs.arg(i + 1)));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row->menuButton()));
            // The whole row has to be in view, although the focus is on its menu button alone.
            QVERIFY2(page->viewport()->rect().contains(QRect(row->mapTo(page->viewport(), QPoint(0, 0)), row->size())),
                     qPrintable(u"Tab %1: the row is not in view"_qs.arg(i + 1)));
            names << row->findChild<PlainLabel*>(u"leaveName"_qs)->text();
        }
        QCOMPARE(names.first(), u"Pessoa 29"_qs);
        // Pessoa 29 comes first and the numbers go down, so the thirtieth name is Pessoa 0; the
        // seed's people follow.
        QCOMPARE(names[29], u"Pessoa 0"_qs);
        QCOMPARE(names.last(), u"Gustavo Reis"_qs);
    }

    // After an action on a row (its reply and the reloads it starts), the
    // page stands where it stood and the keyboard is on the same row.
    void rowActionKeepsThePlace_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("toggle") << u"toggle"_qs;
        QTest::newRow("postpone") << u"postpone"_qs;
        QTest::newRow("retry") << u"retry"_qs;
    }
    void rowActionKeepsThePlace() {
        QFETCH(QString, action);
        seedBlocked(12);
        // Put in front first and then moved to the end of the list, so that the row to retry
        // stands far down and the page has to be scrolled to reach it.
        seedPartialJob();
        // The job retried is the history's last.
        server().seed().offboarding.jobs.append(server().seed().offboarding.jobs.takeFirst());
        open();
        window->resize(1000, 700);
        screen->resize(1000, 700);
        auto* page = screen->findChild<QScrollArea*>(u"peopleScroll"_qs);
        QVERIFY(page);
        OnLeaveSection* section = screen->onLeaveSection();
        HistorySection* history = screen->historySection();
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 1000);
        QTest::qWait(50);
        // Looked up again at each use, since the reload after an action may replace the row. Null
        // when the name is not among the rows made.
        const auto leaveRowOf = [&](const QString& name) -> LeaveRow* {
            for (LeaveRow* row : section->rows())
                if (row->findChild<PlainLabel*>(u"leaveName"_qs)->text() == name) return row;
            return nullptr;
        };
        // The stop acted on, brought into view by the keyboard, the page scrolled a little further.
        QWidget* stop = nullptr;
        if (action == u"retry"_qs) {
            // The history scrolls inside the page, and its last row is made only when the inner
            // list comes near it.
            history->list()->verticalScrollBar()->setValue(history->list()->verticalScrollBar()->maximum());
            QTRY_VERIFY(history->rowFor(u"job-partial"_qs));
            JobRow* row = history->rowFor(u"job-partial"_qs);
            QVERIFY(row->retryButton());
            stop = row->retryButton();
        } else {
            // A row some way down, so that the page has somewhere to jump to if it lost its place.
            QTRY_VERIFY(leaveRowOf(u"Pessoa 3"_qs));
            stop = leaveRowOf(u"Pessoa 3"_qs)->menuButton();
        }
        stop->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        // The history stands at the page's foot: the page scrolled to its end.
        page->verticalScrollBar()->setValue(action == u"retry"_qs ? page->verticalScrollBar()->maximum()
                                                                   : page->verticalScrollBar()->value() + 40);
        // Taken after the extra scroll. With just the focus's own scrolling, a page that brought
        // the stop into view again after the action would land on the same value and hide the
        // fault looked for.
        const int before = page->verticalScrollBar()->value();
        // Well away from the top, where a page that had jumped back would be noticed.
        QVERIFY(before > 300);
        const QPoint stopAt = stop->mapTo(page->viewport(), QPoint(0, 0));
        QVERIFY(page->viewport()->rect().contains(stopAt));

        // What is counted after this was sent by the action and by the reloads it starts.
        server().clearRequests();
        if (action == u"retry"_qs) {
            QTest::keyClick(stop, Qt::Key_Space);
            auto* dialog = openDialog<QuestionDialog>(window.get());
            QVERIFY(dialog);
            dialog->yesButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dialog->yesButton(), Qt::Key_Return);
            QTRY_COMPARE(snackText(), u"Reexecução enfileirada: Revogar licença"_qs);
            // The row leaves its busy state when the answer is in; the reload of the history then
            // follows.
            QTRY_VERIFY(!history->rowFor(u"job-partial"_qs)->isRetrying());
            QTRY_VERIFY(server().requestsTo(kJobs).size() >= 1);
        } else if (action == u"postpone"_qs) {
            leaveRowOf(u"Pessoa 3"_qs)->choose(u"postpone"_qs);
            auto* picker = openDialog<DatePickerDialog>(window.get());
            QVERIFY(picker);
            picker->calendar()->setSelectedDate(QDate::currentDate().addDays(40));
            picker->okButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(picker->okButton(), Qt::Key_Return);
            QTRY_VERIFY(snackText().startsWith(u"Reativação adiada para "_qs));
        } else {
            leaveRowOf(u"Pessoa 3"_qs)->choose(u"toggle"_qs);
            QTRY_COMPARE(snackText(), u"Reativação automática cancelada — só manual."_qs);
        }
        QTRY_VERIFY(fx->services().offboardingJobs().state().hasData() && fx->services().onLeave().state().hasData());
        // The status request is part of the same round of reloads. Once it is seen, a short wait
        // lets the answers arrive and the rows settle before positions are compared.
        QTRY_VERIFY(server().requestsTo(u"/api/offboarding/worker-status"_qs).size() >= 1);
        QTest::qWait(150);
        QCOMPARE(page->verticalScrollBar()->value(), before);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (action == u"retry"_qs) {
            JobRow* row = history->rowFor(u"job-partial"_qs);
            // The focus may be on another stop of the same row here, because the retry button goes
            // away when there is nothing left to retry.
            QVERIFY2(row->isAncestorOf(focus), qPrintable(focus->objectName()));
        } else {
            LeaveRow* row = leaveRowOf(u"Pessoa 3"_qs);
            QVERIFY(row);
            // The menu button stays whatever the action did, so here the very same stop is
            // required.
            QCOMPARE(focus, static_cast<QWidget*>(row->menuButton()));
        }
        QVERIFY(page->viewport()->rect().contains(focus->mapTo(page->viewport(), QPoint(0, 0))));
    }

    void onLeaveMenuNeedsTheBlockRight() {
        // The reverse of the locked termination card: this person may end contracts but not handle
        // blocks. The list can still be read, but its menus are closed.
        giveRights(kJuliana, {u"desligamento"_qs});
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(fx->signIn(kJuliana));
        open();
        QTRY_COMPARE(screen->onLeaveSection()->rows().size(), 3);
        for (LeaveRow* row : screen->onLeaveSection()->rows()) {
            QVERIFY(!row->menuButton()->isEnabled());
            // The tip names the missing right, as a disabled button alone does not say why.
            QCOMPARE(row->menuButton()->tip(), u"Requer a permissão \"Gente & Gestão (bloqueios temporários)\""_qs);
        }
        // Terminations can still be queued from the cards.
        QVERIFY(!screen->card(JobType::desligamento)->isLocked());
    }

    void lateRowActionsAfterClose() {
        open();
        QTRY_COMPARE(screen->onLeaveSection()->rows().size(), 3);
        DevScript slow;
        // Long enough for the request to have arrived and the screen to be gone before the answer;
        // the wait of 700 ms then outlasts it.
        slow.delay = 400ms;
        server().script("POST", u"/api/offboarding/jobs/job-4/auto-reactivation"_qs, slow);
        for (LeaveRow* row : screen->onLeaveSection()->rows())
            if (row->findChild<PlainLabel*>(u"leaveName"_qs)->text() == u"Ana Beatriz Souza"_qs) row->choose(u"toggle"_qs);
        QTRY_COMPARE(server().requestsTo(u"/api/offboarding/jobs/job-4/auto-reactivation"_qs).size(), 1);
        // After this, a reload would be the only source of requests to the list of people on
        // leave.
        server().clearRequests();
        delete screen.data();
        QTest::qWait(700);
        QCOMPARE(requestsTo(server(), u"/api/offboarding/on-leave"_qs), 0);
    }

    // A search answering after its screen closed is dropped.
    void lateSearchAfterClose() {
        open();
        screen->card(JobType::ferias)->click();
        DevScript slow;
        slow.delay = 400ms;
        server().script("GET", u"/api/directory/users"_qs, slow);
        screen->searchField()->setText(u"fernanda"_qs);
        screen->searchButton()->click();
        QTRY_COMPARE(server().requestsTo(u"/api/directory/users"_qs).size(), 1);
        // The results have nowhere to go once the screen is gone. Nothing is sent after a search,
        // so the test consists in the late answer touching no deleted widget.
        delete screen.data();
        QTest::qWait(600);
        QVERIFY(screen.isNull());
    }

    // A block whose person has no address cannot be reactivated from its row.
    void noAddressNoReactivation() {
        // The second seeded job is the leave looked for below. The address is emptied before
        // open(), so the row is built without one.
        server().seed().offboarding.jobs[1]["target_email"] = "";
        open();
        QTRY_COMPARE(screen->onLeaveSection()->rows().size(), 3);
        LeaveRow* row = nullptr;
        for (LeaveRow* r : screen->onLeaveSection()->rows())
            if (r->findChild<PlainLabel*>(u"leaveName"_qs)->text() == u"Ana Beatriz Souza"_qs) row = r;
        QVERIFY(row);
        QCOMPARE(row->entries()[0].value, u"reactivate"_qs);
        QVERIFY(!row->entries()[0].enabled);
        // Chosen directly, past the menu that would not let a disabled entry be clicked: the row
        // has to refuse by itself.
        row->choose(u"reactivate"_qs);
        QTest::qWait(100);
        QVERIFY(!anyOpenDialog<QuestionDialog>(window.get()));
    }

    void historyFilterAndRows_data() { themes(); }
    void historyFilterAndRows() {
        const QString shade = theme();
        open();
        HistorySection* history = screen->historySection();
        QTRY_COMPARE(history->visibleRows().size(), 5);
        // The count appears when a filter hides something to count against; with the full list it
        // stays empty.
        QVERIFY(history->countText().isEmpty());
        QVERIFY(!history->clearButton()->isVisible());
        // Blanks alone are no filter: nothing is hidden, and no button to clear is offered.
        history->searchField()->setText(u"   "_qs);
        QCOMPARE(history->visibleRows().size(), 5);
        QVERIFY(!history->clearButton()->isVisible());
        history->searchField()->setText(u"Contrato"_qs);
        QCOMPARE(history->visibleRows().size(), 1);
        QCOMPARE(history->countText(), u"1 de 5 ações"_qs);
        QVERIFY(history->clearButton()->isVisible());
        history->clearButton()->click();
        QCOMPARE(history->visibleRows().size(), 5);
        // This text is in no target's name but in the address of the person who asked, which the
        // search covers too. The five jobs have the same requester, so nothing is hidden.
        history->searchField()->setText(u"juliana.rib"_qs);  // the requester
        QCOMPARE(history->visibleRows().size(), 5);
        history->searchField()->clear();
        // The first entry stands for every type, so a type's entry is one after its number in the
        // enum. The test relies on both having the same order.
        history->typeFilter()->setCurrentIndex(1 + int(JobType::desligamento));
        QCOMPARE(history->visibleRows().size(), 2);
        history->typeFilter()->setCurrentIndex(1 + int(JobType::reativacao));
        // An empty result of a filter has its own message, so it is not taken for a history
        // without jobs.
        QCOMPARE(history->message(), u"Nenhuma ação encontrada para esse filtro."_qs);
        history->typeFilter()->setCurrentIndex(0);
        QCOMPARE(history->typeFilter()->currentText(), u"Todos os tipos"_qs);

        // The divergent job: no retry, its note when unfolded.
        JobRow* divergent = history->rowFor(u"job-2"_qs);
        QVERIFY(divergent);
        // The server calls this job failed while its steps do not bear that out. With no failed
        // step there is nothing to retry, and the unfolded row says where the status came from.
        QVERIFY(!divergent->retryButton());
        divergent->setExpanded(true);
        QVERIFY(divergent->divergenceText().contains(u"O status \"Falhou\" veio do servidor"_qs));
        QCOMPARE(divergent->stepTexts().size(), 3);
        // Expanded survives a reload, keyed by id.
        runTask(fx->services().offboardingJobs().load(true));
        // The same widget as before the reload, so it keeps what it showed, here the unfolded
        // state.
        QCOMPARE(history->rowFor(u"job-2"_qs), divergent);
        QVERIFY(divergent->isExpanded());
        QTest::qWait(50);
        shootPart(history, u"people_history_"_qs + shade);

        // Copying a receipt.
        divergent->copyButton()->click();
        QTRY_VERIFY(!snackText().isEmpty());
        // Some platforms give no working clipboard to a test. Either result is accepted, provided
        // that the snack tells the truth about it.
        if (clipboard::plainText().isEmpty()) {
            QCOMPARE(snackText(), u"Não foi possível copiar o comprovante."_qs);
        } else {
            QCOMPARE(clipboard::plainText(), divergent->comprovante());
            QCOMPARE(snackText(), u"Comprovante copiado — cole no chamado ou e-mail."_qs);
        }
    }

    // A reload that changes a job's searched fields makes the search find
    // it by the new text and no longer by the old; a change elsewhere keeps
    // it found. Kept filters apply to the new list at once.
    void searchFollowsChangedJobs_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("oldQuery");
        QTest::addColumn<QString>("newQuery");
        // A job put in front gives each job a new index. This catches searched text that is
        // remembered by position and not by job.
        QTest::addColumn<bool>("reordered");  // a new job ahead: every job moves down
        QTest::addColumn<bool>("oldFindsIt");
        QTest::newRow("name") << u"target_name"_qs << u"Eduarda Moura"_qs << u"eduardo maia"_qs << u"eduarda moura"_qs
                              << false << false;
        QTest::newRow("e-mail") << u"target_email"_qs << u"eduarda.moura@grupodornell.com.br"_qs << u"eduardo.maia@"_qs
                                << u"eduarda.moura@"_qs << false << false;
        QTest::newRow("requester") << u"created_by"_qs << u"rafael.tavares@grupodornell.com.br"_qs
                                   << u"juliana.ribeiro"_qs << u"rafael.tavares"_qs << false << false;
        QTest::newRow("reason") << u"reason"_qs << u"Transferência de área"_qs << u"contrato"_qs << u"transferência"_qs
                                << false << false;
        QTest::newRow("reason, list reordered") << u"reason"_qs << u"Transferência de área"_qs << u"contrato"_qs
                                                << u"TRANSFERÊNCIA DE"_qs << true << false;
        // The searched fields stay the same here, so the old query must go on finding the job; the
        // field that changes is one the search does not read.
        QTest::newRow("status only") << u"status"_qs << u"done"_qs << u"contrato"_qs << u"fim de contrato"_qs << false
                                     << true;
        QTest::newRow("status only, list reordered") << u"status"_qs << u"done"_qs << u"contrato"_qs
                                                     << u"fim de contrato"_qs << true << true;
    }
    void searchFollowsChangedJobs() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, oldQuery);
        QFETCH(QString, newQuery);
        QFETCH(bool, reordered);
        QFETCH(bool, oldFindsIt);
        open();
        HistorySection* history = screen->historySection();
        // Ids and not row pointers, since a reload may change which widgets are on show.
        const auto shown = [&] {
            QStringList ids;
            for (JobRow* row : history->visibleRows()) ids << row->job().id;
            return ids;
        };
        QTRY_COMPARE(history->visibleRows().size(), 5);
        // The filter is set before the reload and left in place, so the reload itself has to apply
        // it to the changed job.
        history->searchField()->setText(oldQuery);
        QVERIFY(shown().contains(u"job-2"_qs));

        for (Json& job : server().seed().offboarding.jobs)
            if (job["id"] == "job-2") job[field.toStdString()] = value.toStdString();
        if (reordered) {
            seedPartialJob();
            // The job just put in front is jobs[0]. Its reason holds the word "contrato" but not
            // "fim de contrato", so it answers the old query and not the new one.
            server().seed().offboarding.jobs[0]["reason"] = "Mudança de contrato";
        }
        runTask(fx->services().offboardingJobs().load(true));
        QCOMPARE(shown().contains(u"job-2"_qs), oldFindsIt);
        // The new job goes through the filter as well: it appears under "contrato" and under no
        // other query of the table.
        if (reordered) QCOMPARE(shown().contains(u"job-partial"_qs), oldQuery == u"contrato"_qs);
        history->searchField()->setText(newQuery);
        QVERIFY(shown().contains(u"job-2"_qs));
        // Just the changed job matches the new text, out of five jobs or of six with the one
        // added.
        QCOMPARE(history->countText(), u"1 de %1 ações"_qs.arg(reordered ? 6 : 5));
    }

    // The history's rows show only once placed, at any scroll position of its list.
    void noStrayRowAtAnyScrollPosition() {
        // Together with the seed's jobs, enough for the list to scroll a long way.
        seedManyJobs(40);
        open();
        HistorySection* history = screen->historySection();
        QTRY_VERIFY(history->visibleRows().size() > 8);
        // Gives a description of what was found wrong, empty when nothing was, so the text can
        // serve as the failure's message.
        const QString problems = card_column_check::strayCardsWhileScrolling(history->list());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Tab and Shift+Tab through the history's rows scroll the page, and the
    // list inside it, so that the focused row shows whole; a click scrolls
    // nothing.
    void focusedRowScrollsIntoView_data() { themes(); }
    void focusedRowScrollsIntoView() {
        const QString shade = theme();
        // The list has to be longer than its own view, and the window below is made low enough for
        // that view to reach past the page's fold. Then both have something to scroll.
        seedManyJobs(40);
        open();
        window->resize(1000, 700);
        screen->resize(1000, 700);
        auto* page = screen->findChild<QScrollArea*>(u"peopleScroll"_qs);
        QVERIFY(page);
        HistorySection* history = screen->historySection();
        LazyCardColumn* list = history->list();
        QTRY_VERIFY(history->visibleRows().size() > 8);
        QTest::qWait(50);
        page->verticalScrollBar()->setValue(0);
        // The list's lower part is below the page's fold.
        QVERIFY(list->viewport()->mapTo(page->viewport(), QPoint(0, list->viewport()->height())).y() >
                page->viewport()->height());
        // Climbs from the focused button to the row that holds it; null when the focus has left
        // the rows.
        const auto focusedRow = []() -> JobRow* {
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (auto* row = qobject_cast<JobRow*>(w)) return row;
            return nullptr;
        };
        // Both views are checked, because a row can be whole within the list while the list itself
        // is cut by the page, and the other way round.
        const auto whole = [&](JobRow* row) {
            const QRect inPage(row->mapTo(page->viewport(), QPoint(0, 0)), row->size());
            const QRect inList(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            return page->viewport()->rect().contains(inPage) && list->viewport()->rect().contains(inList);
        };
        // Where a row stands, for a failure's message.
        const auto where = [&](JobRow* row) {
            const QPoint inPage = row->mapTo(page->viewport(), QPoint(0, 0));
            const QPoint inList = row->mapTo(list->viewport(), QPoint(0, 0));
            // The values fill the markers by number and not by where they stand in the text, so
            // the ninth value, the page's longest scroll, appears right after the fifth.
            return u"%1 (%2 tall) at %3 in the page (view %4, scrolled %5 of %9, content %10 tall), at %6 in the "
                   u"list (view %7, scrolled %8; the list %11 tall at %12 in its section, %13 tall at %14)"_qs
                .arg(row->job().displayName())
                .arg(row->height())
                .arg(inPage.y())
                .arg(page->viewport()->height())
                .arg(page->verticalScrollBar()->value())
                .arg(inList.y())
                .arg(list->viewport()->height())
                .arg(list->verticalScrollBar()->value())
                .arg(page->verticalScrollBar()->maximum())
                .arg(page->widget()->height())
                .arg(list->height())
                .arg(list->y())
                .arg(history->height())
                .arg(history->mapTo(page->widget(), QPoint(0, 0)).y());
        };

        // The type filter is the last stop before the rows, so the first Tab lands in the first
        // row.
        history->typeFilter()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(history->typeFilter()));
        QList<JobRow*> walked;
        for (int i = 0; i < 50; ++i) {
            // A row has several stops, so many of these presses stay in the same row; the list of
            // rows walked takes a row in just when it changes.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            JobRow* row = focusedRow();
            QVERIFY2(row, qPrintable(u"Tab %1 left the rows"_qs.arg(i + 1)));
            // A row the keyboard reaches may be made in the next turn and scrolled to then.
            QTRY_VERIFY2_WITH_TIMEOUT(
                whole(row), qPrintable(u"Tab %1: %2 not in view"_qs.arg(i + 1).arg(where(row))), 2000);
            if (walked.isEmpty() || walked.last() != row) walked << row;
        }
        // Both had to move on the way. The least number of rows guards against a walk that stays
        // in a few of them.
        QVERIFY(page->verticalScrollBar()->value() > 0);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QVERIFY(walked.size() >= 20);
        QTest::qWait(50);
        painttest::shoot(screen, u"people_history_focus_"_qs + shade);

        // Back up, into rows the list scrolled past.
        page->verticalScrollBar()->setValue(0);
        // The forward walk ended on its 50th stop, so 49 steps back lead to the first one. The
        // page was put back to its top before this, so the first step has to bring the focused row
        // into view again.
        for (int i = 0; i < 49; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            JobRow* row = focusedRow();
            QVERIFY(row);
            QTRY_VERIFY2_WITH_TIMEOUT(
                whole(row), qPrintable(u"Shift+Tab %1: %2 not in view"_qs.arg(i + 1).arg(where(row))), 2000);
        }
        QCOMPARE(focusedRow(), walked.first());
        QCOMPARE(list->verticalScrollBar()->value(), 0);

        // Focus given to a stop out of view, below both folds.
        JobRow* far = history->visibleRows().last();
        // The last row made may be near the view but must be out of it, or focusing it would show
        // nothing.
        QVERIFY(!whole(far));
        // Focus set by the program is followed as well, not only focus that comes by Tab, and it
        // is followed at once.
        far->copyButton()->setFocus(Qt::OtherFocusReason);
        QVERIFY(whole(far));

        // A row cut by the page's top edge, clicked: nothing moves.
        JobRow* row = walked.first();
        // The row's top edge, measured from the top of the page's view, plus 6. With the edge at
        // 120 the page scrolls on by 126 and the row starts 6 pixels above the view.
        const int cut = row->mapTo(page->viewport(), QPoint(0, 0)).y() + 6;
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + cut);
        const int pageAt = page->verticalScrollBar()->value();
        QVERIFY(!whole(row));
        // The focus is taken away first, so that the click really gives it to the button. The
        // pointer is already on the spot, and a page that moved under it would be a nuisance.
        window->setFocus();
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row->copyButton()));
        QCOMPARE(page->verticalScrollBar()->value(), pageAt);
    }

    // A row drawn anew (unfolded by Space, or its job changed by a reload)
    // keeps the keyboard on the same stop.
    void keyboardStaysOnARebuiltRow() {
        open();
        HistorySection* history = screen->historySection();
        JobRow* row = nullptr;
        // Fetched inside the polling check, as the row may not be made yet when the lists have
        // just come in.
        QTRY_VERIFY((row = history->rowFor(u"job-2"_qs)) != nullptr);
        auto* arrow = row->findChild<ChatButton*>(u"jobExpand"_qs);
        QVERIFY(arrow);
        arrow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(arrow, Qt::Key_Space);
        QTRY_VERIFY(row->isExpanded());
        // Unfolding may replace the row's buttons, so the old arrow is not used again; the stop is
        // recognised by its name and by being inside the row.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && row->isAncestorOf(focus));
        QCOMPARE(focus->objectName(), u"jobExpand"_qs);

        row->copyButton()->setFocus(Qt::TabFocusReason);
        for (Json& job : server().seed().offboarding.jobs)
            if (job["id"] == "job-2") job["status"] = "done";
        runTask(fx->services().offboardingJobs().load(true));
        // The row widget stays and its content is drawn again for the new status, which the chip
        // shows. The copy button is asked for anew, because that may be another widget by now.
        QCOMPARE(history->rowFor(u"job-2"_qs), row);
        QCOMPARE(row->chipText(), u"Concluído"_qs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row->copyButton()));
    }

    void retryFailedSteps() {
        open();
        // Done through the worker and not by a seeded job, so the row passes through the real
        // states from queued to partly done, and later to done.
        runTask(fx->services().peopleRepository().createBulk({kFernanda}, JobType::desligamento, {}, {}, {}, {}));
        screen->reloadLists();
        HistorySection* history = screen->historySection();
        JobRow* row = nullptr;
        // Each try reloads the history itself, since the screen's own follow-up comes just every 8
        // seconds here. The row is remembered when it shows the partly done job.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            runTask(fx->services().offboardingJobs().load(true));
            for (JobRow* r : history->visibleRows())
                if (r->job().targetEmail == kFernanda && r->job().status == JobStatus::partial) row = r;
            return row != nullptr;
        }(), 10000);
        QVERIFY(row->retryButton());
        QCOMPARE(row->retryButton()->tip(), u"Refazer os 1 passo(s) que falharam"_qs);
        QCOMPARE(row->chipText(), u"Parcial"_qs);
        // Unfolded before the retry, so the steps are on show while their outcome changes.
        row->setExpanded(true);
        row->retryButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"retryStep"_qs)->text(), u"Revogar licença"_qs);
        dialog->yesButton()->click();
        QTRY_COMPARE(snackText(), u"Reexecução enfileirada: Revogar licença"_qs);
        // The row found before is still read after many reloads: a job that changes in the history
        // is drawn in the same row widget.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            runTask(fx->services().offboardingJobs().load(true));
            return row->job().status == JobStatus::done;
        }(), 10000);
        QVERIFY(!row->isRetrying());
        // The job is done, so there is no failed step left to offer.
        QVERIFY(!row->retryButton());
    }

    void retryRightsOnRows() {
        giveRights(kJuliana, {u"gente-gestao"_qs});
        // Made partly done with a failed step, which would bring the retry button. What keeps it
        // away is then the missing right to terminations alone.
        server().seed().offboarding.jobs[3]["status"] = "partial";
        server().seed().offboarding.jobs[3]["steps"][1]["ok"] = false;  // a termination with a failed step
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(fx->signIn(kJuliana));
        open();
        JobRow* row = nullptr;
        QTRY_VERIFY((row = screen->historySection()->rowFor(u"job-2"_qs)) != nullptr);
        QVERIFY(!row->retryButton());
    }

    // The history's kinds of row: scheduled, partial with its retry, the divergence note.
    void historyRowShots_data() { themes(); }
    void historyRowShots() {
        const QString shade = theme();
        seedPartialJob();
        // The partly done job is in front already, so this copies the job that was the seed's
        // first.
        Json scheduled = server().seed().offboarding.jobs[1];
        scheduled["id"] = "job-scheduled";
        scheduled["target_email"] = kGustavo.toStdString();
        scheduled["target_name"] = "Gustavo Reis";
        scheduled["type"] = "ferias";
        scheduled["status"] = "pending";
        // A time of execution some days ahead, with no finish and no steps: that is what makes a
        // pending job read as scheduled.
        scheduled["agendado_para"] = QDateTime::currentDateTimeUtc().addDays(4).toString(Qt::ISODate).toStdString();
        scheduled["finished_at"] = nullptr;
        scheduled["steps"] = Json::array();
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::silent;
        server().seed().offboarding.jobs.prepend(scheduled);
        open();
        HistorySection* history = screen->historySection();
        // Looked up by id, so it does not matter that the scheduled job was put in front of the
        // partly done one.
        QTRY_VERIFY(history->rowFor(u"job-partial"_qs) && history->rowFor(u"job-scheduled"_qs));
        JobRow* partial = history->rowFor(u"job-partial"_qs);
        QVERIFY(partial->retryButton());
        QCOMPARE(partial->chipText(), u"Parcial"_qs);
        QVERIFY(history->rowFor(u"job-scheduled"_qs)->chipText().startsWith(u"Agendado"_qs));
        // Two rows unfolded for the picture: one with a failed step, the other with the note about
        // its status.
        partial->setExpanded(true);
        history->rowFor(u"job-2"_qs)->setExpanded(true);
        QTest::qWait(100);
        shootPart(history, u"people_history_rows_"_qs + shade);
        QVERIFY(partial->height() > 0 && partial->isVisible());
    }

    // Rows far out of view are given back and made again as they were: the
    // same drawing, the same stops, unfolded still; a row whose retry is under
    // way is kept. Tab walks the rows made again.
    void rowsGivenBackAndMadeAgain_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        QTest::newRow("retry shown") << u"shown"_qs << false;
        QTest::newRow("unfolded, dark") << u"unfolded"_qs << true;
        QTest::newRow("retry under way") << u"under way"_qs << false;
    }
    void rowsGivenBackAndMadeAgain() {
        QFETCH(QString, state);
        const QString shade = theme();
        // A long history puts the first row far out of view when the list is scrolled to its end.
        // The job to watch is put in front of these and so stands first.
        seedManyJobs(200);
        seedPartialJob();
        DevScript slow;
        // The retry has to be still running after the scroll down, the waits and the way back up;
        // the delay must cover them together.
        slow.delay = 1500ms;
        const QString retry = u"/api/offboarding/jobs/job-partial/retry"_qs;
        server().script("POST", retry, slow);
        open();
        HistorySection* history = screen->historySection();
        LazyCardColumn* list = history->list();
        QTRY_VERIFY(history->rowFor(u"job-partial"_qs) && history->visibleRows().size() > 8);
        JobRow* row = history->rowFor(u"job-partial"_qs);
        QVERIFY(row->retryButton());
        if (state == u"unfolded"_qs) row->setExpanded(true);
        if (state == u"under way"_qs) {
            startRetry(row, retry);
            // The helper's failed check does not end this test by itself.
            if (QTest::currentTestFailed()) return;
        }
        QTest::qWait(50);
        // Kept to compare with the row made again. It must look the same down to the pixel, which
        // takes in the fold and the buttons.
        const QImage before = row->grab().toImage();
        const QStringList stepsBefore = row->stepTexts();

        // Becomes null when the row is deleted, so it tells a row given back from one merely
        // hidden.
        QPointer<JobRow> watched(row);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTest::qWait(100);
        // Rows given back may be waiting for deletion by the event loop. Delivering those events
        // now keeps them out of the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the rows near the view are left (the list holds 201).
        QVERIFY2(list->column()->findChildren<JobRow*>().size() < 120,
                 qPrintable(QString::number(list->column()->findChildren<JobRow*>().size())));
        if (state == u"under way"_qs) {
            // A row with an answer on its way is kept however far it is scrolled, since the answer
            // has to find it.
            QCOMPARE(history->rowFor(u"job-partial"_qs), row);
            QVERIFY(watched);
        } else {
            QVERIFY(watched.isNull());
            QVERIFY(!history->rowFor(u"job-partial"_qs));
        }

        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(history->rowFor(u"job-partial"_qs));
        row = history->rowFor(u"job-partial"_qs);
        // The row is made before it is placed; it counts as visible after that, and only then can
        // its picture be compared.
        QTRY_VERIFY(history->visibleRows().contains(row));
        QTest::qWait(50);
        // The fold is kept outside the widget: this row object is a new one in the unfolded case
        // and is unfolded still.
        QCOMPARE(row->isExpanded(), state == u"unfolded"_qs);
        QCOMPARE(row->isRetrying(), state == u"under way"_qs);
        QCOMPARE(row->stepTexts(), stepsBefore);
        // The picture is compared for the two still states alone; with a retry running, the row
        // has no retry stop and no tip to read.
        if (state != u"under way"_qs) {
            QCOMPARE(row->grab().toImage(), before);
            QCOMPARE(row->retryButton()->tip(), u"Refazer os 1 passo(s) que falharam"_qs);
        }
        shootPart(history, u"people_history_made_again_"_qs + shade);

        // Tab from the type filter walks the rows made again, in order.
        history->typeFilter()->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int i = 0; i < 6; ++i) {
            JobRow* at = tabIntoRow<JobRow>();
            QVERIFY2(at, qPrintable(u"Tab %1 left the rows"_qs.arg(i + 1)));
            walked << at->job().id + u":"_qs + QApplication::focusWidget()->objectName();
        }
        // The walk goes by row and stop. With a retry running the first stop is the copy button,
        // because the retry button takes no focus then.
        const QStringList firstStops = state == u"under way"_qs
                                           ? QStringList{u"job-partial:jobCopy"_qs, u"job-partial:jobExpand"_qs}
                                           : QStringList{u"job-partial:jobRetry"_qs, u"job-partial:jobCopy"_qs,
                                                         u"job-partial:jobExpand"_qs};
        QCOMPARE(walked.mid(0, firstStops.size()), firstStops);
        // The very next stop belongs to another job, so the row made again has no double stops
        // left over.
        QVERIFY(!walked[firstStops.size()].startsWith(u"job-partial"_qs));
        // The row kept while scrolled away still gets its answer and reports it.
        if (state == u"under way"_qs) QTRY_COMPARE_WITH_TIMEOUT(snackText(), u"Reexecução enfileirada: Revogar licença"_qs, 5000);
    }

    // An answer landing while a row is given back shows when it is made again:
    // the job finished by its retry, the list reloaded with the row far away.
    void answerWhileRowGivenBack() {
        seedManyJobs(200);
        seedPartialJob();
        open();
        HistorySection* history = screen->historySection();
        LazyCardColumn* list = history->list();
        QTRY_VERIFY(history->rowFor(u"job-partial"_qs) && history->visibleRows().size() > 8);
        QPointer<JobRow> row(history->rowFor(u"job-partial"_qs));
        QCOMPARE(row->chipText(), u"Parcial"_qs);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // The row has to be really gone before the job changes; otherwise this would test the
        // ordinary update of a row that exists.
        QTRY_VERIFY(row.isNull());
        // The changes a finished retry would leave: the status is done and the failed step has
        // succeeded.
        for (Json& job : server().seed().offboarding.jobs) {
            if (job["id"] != "job-partial") continue;
            job["status"] = "done";
            job["steps"][1]["ok"] = true;
        }
        runTask(fx->services().offboardingJobs().load(true));
        // The reload alone brings no row back while its place is far from the view.
        QVERIFY(!history->rowFor(u"job-partial"_qs));
        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(history->rowFor(u"job-partial"_qs));
        JobRow* again = history->rowFor(u"job-partial"_qs);
        QTRY_VERIFY(history->visibleRows().contains(again));
        // Made from the new list, not from what the row showed when it was given back.
        QCOMPARE(again->chipText(), u"Concluído"_qs);
        QVERIFY(!again->retryButton());
    }

    // A retry answering after its row or its screen closed shows and reloads nothing.
    void lateRetryAfterClose_data() {
        QTest::addColumn<bool>("closeScreen");
        QTest::newRow("row") << false;
        QTest::newRow("screen") << true;
    }
    void lateRetryAfterClose() {
        QFETCH(bool, closeScreen);
        seedPartialJob();
        open();
        JobRow* row = nullptr;
        QTRY_VERIFY((row = screen->historySection()->rowFor(u"job-partial"_qs)) != nullptr);
        QPointer<JobRow> watched(row);
        const QString retry = u"/api/offboarding/jobs/job-partial/retry"_qs;
        DevScript slow;
        slow.delay = 500ms;
        server().script("POST", retry, slow);
        // Returns with the request at the server and its answer half a second away, so the row or
        // the screen is closed in between.
        startRetry(row, retry);
        if (QTest::currentTestFailed()) return;
        if (closeScreen) {
            delete screen.data();
        } else {
            // The job leaves the list: its row goes with it.
            server().seed().offboarding.jobs.removeFirst();
            // A silent reload without the job: the row is removed while its retry is running.
            // Unlike a row out of view, it is not kept for its answer.
            runTask(fx->services().offboardingJobs().load(true));
            QTRY_VERIFY(watched.isNull());
        }
        server().clearRequests();
        QTest::qWait(800);
        QCOMPARE(requestsTo(server(), u"/api/offboarding"_qs), 0);
        // With the screen still open there is a snack bar that could show the answer, so this case
        // can also check that it stays quiet.
        if (!closeScreen) QCOMPARE(snackText(), QString());
    }

    // A postponement answering after its screen closed shows and reloads nothing.
    void latePostponeAfterClose() {
        open();
        QTRY_COMPARE(screen->onLeaveSection()->rows().size(), 3);
        const QString postpone = u"/api/offboarding/jobs/job-4/postpone"_qs;
        DevScript slow;
        // Has to outlast the deletion of the screen, and the 800 ms waited afterwards have to
        // outlast this.
        slow.delay = 500ms;
        server().script("POST", postpone, slow);
        for (LeaveRow* row : screen->onLeaveSection()->rows())
            if (row->findChild<PlainLabel*>(u"leaveName"_qs)->text() == u"Ana Beatriz Souza"_qs) row->choose(u"postpone"_qs);
        // The picker belongs to the screen's window; it is answered before the screen goes, so
        // what is left open is the request alone.
        auto* picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(QDate::currentDate().addDays(30));
        picker->okButton()->click();
        QTRY_COMPARE(server().requestsTo(postpone).size(), 1);
        server().clearRequests();
        delete screen.data();
        QTest::qWait(800);
        QCOMPARE(requestsTo(server(), u"/api/offboarding"_qs), 0);
    }

    // The date picker by keyboard: Space opens it, Tab walks its stops and
    // wraps, Enter on OK takes the date, Space on Cancel and Escape keep none.
    void datePickerByKeyboard() {
        open();
        screen->card(JobType::ferias)->click();
        ChatButton* start = screen->startButton();
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key_Space);
        auto* picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        const QDate wanted = QDate::currentDate().addDays(7);
        picker->calendar()->setSelectedDate(wanted);
        // The dialog takes the focus in a later turn of the event loop, so this has to be waited
        // for before the first Tab.
        QTRY_VERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        QList<QWidget*> walked;
        // The stop is noted before each Tab, so the first one counts too. Six steps are enough to
        // meet both buttons and to see that the focus does not leave the dialog.
        for (int i = 0; i < 6; ++i) {
            QWidget* at = QApplication::focusWidget();
            QVERIFY(picker->isAncestorOf(at));  // focus never leaves the dialog
            walked << at;
            QTest::keyClick(at, Qt::Key_Tab);
        }
        QVERIFY(std::any_of(walked.cbegin(), walked.cend(),
                            [&](QWidget* w) { return w == picker->okButton(); }));
        QVERIFY(std::any_of(walked.cbegin(), walked.cend(),
                            [&](QWidget* w) { return w == picker->cancelButton(); }));
        // Each try moves on by one stop, so the polling check does the walking until the OK button
        // has the focus, wherever the loop above ended.
        QTRY_VERIFY([&] {
            if (QApplication::focusWidget() == picker->okButton()) return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            return false;
        }());
        QTest::keyClick(picker->okButton(), Qt::Key_Return);
        QTRY_VERIFY(!anyOpenDialog<DatePickerDialog>(window.get()));
        QTRY_COMPARE(screen->startDate(), std::optional(wanted));

        // Cancel by Space, then Escape: the date stays as it was.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
            start->setFocus(Qt::TabFocusReason);
            // Opened with Enter here and with Space the first time, so both keys are covered.
            QTest::keyClick(start, Qt::Key_Return);
            picker = openDialog<DatePickerDialog>(window.get());
            QVERIFY(picker);
            // Another day than the one kept. Were the cancelled choice taken, the start would move
            // three days and the comparison would show it.
            picker->calendar()->setSelectedDate(wanted.addDays(3));
            if (key == Qt::Key_Space) {
                picker->cancelButton()->setFocus(Qt::TabFocusReason);
                QTest::keyClick(picker->cancelButton(), Qt::Key_Space);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            QTRY_VERIFY(!anyOpenDialog<DatePickerDialog>(window.get()));
            QTest::qWait(20);
            // The picker is a new dialog in each round and has to be closed before the next is
            // opened, hence the wait above.
            QCOMPARE(screen->startDate(), std::optional(wanted));
        }
    }

    // The picker draws the days it refuses greyed, the others readable, and
    // speaks Portuguese: month and day names, the week from Sunday.
    void datePickerLooks_data() { themes(); }
    void datePickerLooks() {
        const QString shade = theme();
        open();
        // Of the three days the first and the last bound what may be chosen, from 10 to 25 March,
        // and the middle one is chosen at the start. Fixed days keep the grid the same whenever
        // the test runs.
        auto* picker = new DatePickerDialog(u"Nova data de retorno"_qs, QDate(2026, 3, 10), QDate(2026, 3, 12),
                                            QDate(2026, 3, 25), screen);
        picker->open();
        QTest::qWait(50);
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        QCalendarWidget* calendar = picker->calendar();
        // The names are those that Qt gives to the parts of its calendar widget; there is no
        // public access to them.
        auto* month = calendar->findChild<QToolButton*>(u"qt_calendar_monthbutton"_qs);
        QVERIFY(month);
        QCOMPARE(month->text(), portuguese.standaloneMonthName(3));
        auto* view = calendar->findChild<QTableView*>(u"qt_calendar_calendarview"_qs);
        QVERIFY(view);
        QAbstractItemModel* model = view->model();
        // Row 0 of the model holds the names of the weekdays, so its first column tells which day
        // the week starts with.
        QCOMPARE(model->data(model->index(0, 0)).toString(), portuguese.dayName(Qt::Sunday, QLocale::ShortFormat));
        QCOMPARE(model->data(model->index(0, 1)).toString(), portuguese.dayName(Qt::Monday, QLocale::ShortFormat));

        QWidget* card = picker->card();
        // One picture of the window is used for all the measuring below, with each part's place
        // translated into the window's coordinates.
        const QImage shot = window->grab().toImage();
        shot.copy(QRect(card->mapTo(window.get(), QPoint(0, 0)), card->size()))
            .save(painttest::artifactDir() + u"/people_date_picker_"_qs + shade + u".png"_qs);
        // The month bar's name reads on its ground.
        const QRect monthAt(month->mapTo(window.get(), QPoint(0, 0)), month->size());
        const QColor bar = groundOf(shot, monthAt);
        // 4.5 to 1 is the usual least contrast for text of normal size.
        QVERIFY2(contrast(inkOf(shot, monthAt, bar), bar) >= 4.5, "the month's name is not readable");
        // Every cell of the month: the days of March from the first "1" to the next.
        int seenOnes = 0;
        int checked = 0;
        // Both start beyond what can be measured, from the other side: no ratio exceeds 21 and
        // none is below 1. The first real value replaces them.
        double readable = 100;  // the least contrast of a choosable day
        double greyed = 1;      // the most of a refused one
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const int day = model->data(index).toInt();
                // The grid begins with days of the month before and ends with days of the month
                // after. Before the first "1" the counter is 0, in March it is 1, and the next
                // month's "1" makes it 2, so a 12 counts as March's in the middle stretch alone.
                if (day == 1) ++seenOnes;
                const bool march = seenOnes == 1;
                const QRect cell(view->viewport()->mapTo(window.get(), view->visualRect(index).topLeft()),
                                 view->visualRect(index).size());
                const QColor ground = groundOf(shot, cell);
                const double ratio = contrast(inkOf(shot, cell, ground), ground);
                // A day can be refused for two reasons, being outside the month or outside the
                // allowed range. Both have to look greyed.
                const bool choosable = march && day >= 10 && day <= 25;
                const QString what = u"%1 %2: %3"_qs.arg(march ? u"março"_qs : u"outro mês"_qs).arg(day).arg(ratio);
                if (choosable) {
                    QVERIFY2(ratio >= 4.5, qPrintable(what + u" is not readable"_qs));
                    readable = std::min(readable, ratio);
                } else {
                    // Greyed must not mean gone: a refused day is faint but still has to stand out
                    // a little from its ground.
                    QVERIFY2(ratio > 1.2, qPrintable(what + u" is not drawn"_qs));
                    greyed = std::max(greyed, ratio);
                }
                ++checked;
            }
        }
        // Six weeks of seven days. It shows that the loop saw the complete grid and did not pass
        // for want of cells.
        QCOMPARE(checked, 42);
        // Compares the clearest refused day with the faintest choosable one, so the two groups are
        // apart by a factor of two or more even in the worst pair.
        QVERIFY2(greyed <= readable / 2, qPrintable(u"refused days at %1, choosable ones from %2"_qs.arg(greyed).arg(readable)));
        picker->dismiss();
    }

    // The white of "Executar" and of the confirmation's "Confirmar" reads on
    // every action's colour (a dark ink where white would not).
    void actionButtonsReadable_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("desligamento") << int(JobType::desligamento);
        QTest::newRow("licenca") << int(JobType::licenca);
        QTest::newRow("ferias") << int(JobType::ferias);
        QTest::newRow("afastamento") << int(JobType::afastamento);
    }
    void actionButtonsReadable() {
        QFETCH(int, type);
        const JobType action = JobType(type);
        open();
        screen->card(action)->click();
        addPasted(kGustavo);
        // A temporary block needs its day of return before it can be executed; a termination has
        // none to choose.
        if (JobTypeX::isTemporary(action)) pickDate(screen->returnButton(), QDate::currentDate().addDays(9));
        QTest::qWait(20);
        // Measures the colours as painted and not as the theme names them. Four pixels are cut off
        // on each side, so the button's edge is taken neither for ground nor for ink.
        const auto readable = [&](QWidget* button, const QString& what) {
            const QImage shot = window->grab().toImage();
            const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            const QColor ground = groundOf(shot, at.adjusted(4, 4, -4, -4));
            const double ratio = contrast(inkOf(shot, at.adjusted(4, 4, -4, -4), ground), ground);
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1: %2 on %3"_qs.arg(what).arg(ratio).arg(ground.name())));
        };
        readable(screen->executeButton(), u"Executar"_qs);
        screen->executeButton()->click();
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        // The field exists in the confirmation of a termination alone. The button has to be
        // enabled before it is measured, as its disabled colours are others.
        if (auto* word = dialog->findChild<QLineEdit*>(u"confirmWord"_qs)) word->setText(u"DESLIGAR"_qs);
        QVERIFY(dialog->yesButton()->isEnabled());
        QTest::qWait(20);
        readable(dialog->yesButton(), u"Confirmar"_qs);
        shootPart(dialog->card(), u"people_confirm_"_qs + QString::number(type));
        // Declined, so nothing is sent to the server; the test is about colours.
        dialog->noButton()->click();
        QTRY_VERIFY(!anyOpenDialog<QuestionDialog>(window.get()));
    }

    // The action cards' focus ring stands out from the page and the card
    // (3:1), in either theme.
    void actionCardRing_data() { themes(); }
    void actionCardRing() {
        const QString shade = theme();
        open();
        ActionCard* card = screen->card(JobType::ferias);
        // The card just before the one tested. The focus then moves on by a real Tab, so the ring
        // is the one that a keyboard user gets.
        screen->card(JobType::licenca)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card));
        QTest::qWait(20);
        const QImage shot = window->grab().toImage();
        const QRect at(card->mapTo(window.get(), QPoint(0, 0)), card->size());
        shot.copy(at.adjusted(-8, -8, 8, 8)).save(painttest::artifactDir() + u"/people_card_ring_"_qs + shade + u".png"_qs);
        // The page's colour comes from three rows of pixels a little above the card, which end
        // before its edge. The 20 pixels left out at either side keep the rounded corners out.
        const QColor page = groundOf(shot, QRect(at.left() + 20, at.top() - 6, at.width() - 40, 3));
        // A small piece near the right edge, at half height, for the card's own ground.
        const QColor inside = groundOf(shot, QRect(at.right() - 30, at.center().y(), 20, 10));
        // The ring is looked for in the top four rows of the card, as the pixel that differs most
        // from the page. Were no ring drawn, the card's edge or ground would be found instead and
        // would have to pass both checks.
        const QColor ring = inkOf(shot, QRect(at.left() + 20, at.top(), at.width() - 40, 4), page);
        QVERIFY2(contrast(ring, page) >= 3.0, qPrintable(u"ring %1 on the page's %2"_qs.arg(ring.name(), page.name())));
        QVERIFY2(contrast(ring, inside) >= 3.0, qPrintable(u"ring %1 on the card's %2"_qs.arg(ring.name(), inside.name())));
    }

    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        // With the right to blocks alone, the pictures also show the locked termination card
        // beside a panel in use.
        giveRights(kJuliana, {u"gente-gestao"_qs});
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(fx->signIn(kJuliana));
        open();
        QTRY_VERIFY(screen->banner()->isVisible());
        screen->card(JobType::ferias)->click();
        addPasted(u"ana.souza@grupodornell.com.br gustavo.reis@grupodornell.com.br"_qs);
        screen->searchField()->setText(u"comercial"_qs);
        screen->searchButton()->click();
        QTRY_VERIFY(!screen->results().isEmpty());
        // The row is used without a check for null: open() has waited for the history's data, and
        // this job is near its top.
        screen->historySection()->rowFor(u"job-2"_qs)->setExpanded(true);
        QTest::qWait(100);
        painttest::shoot(screen, u"people_screen_block_"_qs + theme);
        giveRights(kJuliana, {u"gente-gestao"_qs, u"desligamento"_qs});
    }
};

// Widgets need a full QApplication, unlike the repository's tests, which run without a GUI.
QTEST_MAIN(TestPeopleScreen)
#include "tst_people_screen.moc"
