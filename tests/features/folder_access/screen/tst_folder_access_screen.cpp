/*
 * Runs the folder access screen end to end against a development server: a test signs a person in,
 * seeds or scripts what the server answers, opens the screen on the session's notifiers, and
 * checks widgets, recorded HTTP requests and in places the drawn pixels. The fixture owns the
 * server and the services while the page merely borrows them, so the fixture is declared first and
 * outlives the page. A seed or script has to be in place before the load that should meet it.
 * After opening, settled() waits out the loads, since widgets built for the lists come later than
 * the answers.
 */
#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "dev_server.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/data/folder_repository.h"
#include "features/folder_access/screen/folder_access_screen.h"
#include "features/folder_access/state/folder_receipt.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "platform/clipboard.h"
#include "support/async_test.h"
#include "support/card_column_check.h"
#include "support/signed_in_fixture.h"
#include "support/open_dialog.h"
#include "widgets/question_dialog.h"
#include "widgets/lazy_card_column.h"
#include "widgets/paint_test_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

using namespace std::chrono_literals;
using namespace folder_access_screen;

namespace {

const QString kThiago = u"thiago.albuquerque@grupodornell.com.br"_qs;
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;  // manages "Pesquisa & Desenvolvimento"
// The list is read with GET and a new request sent with POST on this same path; a decision goes to
// it with "/<id>/decision" appended.
const QString kRequests = u"/api/folder-access/requests"_qs;
const QString kGranted = u"/api/folder-access/granted"_qs;
// The ampersand has to come through unchanged in the JSON body and in the card's text, which tests
// compare in full.
const QString kArea = u"Pesquisa & Desenvolvimento"_qs;

// The window owns the screen as its Qt parent. A test may delete the screen early: the QPointer
// then turns null, and the window, having lost that child, does not delete it again.
struct Page {
    std::unique_ptr<QWidget> window;
    QPointer<FolderAccessScreen> screen;
};

// Builds a shown window around a new screen wired to the fixture's services. The follow-up tests
// pass 150 ms or 100 ms in place of the eight seconds, so that several ticks fit into a short
// wait.
std::unique_ptr<Page> open(SignedInFixture& fx, std::chrono::milliseconds period = 8000ms) {
    auto page = std::make_unique<Page>();
    FolderAccessScreenDeps deps;
    deps.repository = &fx.services().folderRepository();
    deps.requests = &fx.services().folderRequests();
    deps.granted = &fx.services().folderGranted();
    deps.areas = &fx.services().suggestionAreas();
    deps.auth = &fx.auth();
    deps.clock = &fx.services().clock();
    deps.followUpPeriod = period;
    page->window = std::make_unique<QWidget>();
    // The height decides how much of the page is near the view, and with it how many cards and
    // rows the lazy columns make. The upper bounds in the long history test hang on it.
    page->window->resize(900, 1500);
    page->screen = new FolderAccessScreen(std::move(deps), page->window.get());
    // The window has no layout, so the screen is sized by hand, here and again where a test
    // resizes the window.
    page->screen->resize(900, 1500);
    page->window->show();
    return page;
}

// The lists loaded, and the widgets built for them shown (a child laid into
// a shown parent shows a turn later).
bool settled(SignedInFixture& fx) {
    // qWaitFor keeps the event loop turning so that answers can arrive, and gives false after ten
    // seconds. The state is asked as well as the count of loads, because a notifier can be in its
    // loading state with nothing in flight, as it is after a sign-out. An areas load that failed
    // counts as settled too.
    const bool done = QTest::qWaitFor([&] {
        return fx.services().folderRequests().loadsInFlight() == 0 && fx.services().folderGranted().loadsInFlight() == 0 &&
               !fx.services().folderRequests().state().isLoading() && !fx.services().suggestionAreas().isLoading();
    }, 10000);
    QTest::qWait(20);
    return done;
}

// A hidden bar reads as an empty string, so one QTRY_COMPARE waits for both the bar and its words.
QString snack(FolderAccessScreen* s) { return s->snackBar()->isVisible() ? s->snackBar()->text() : QString(); }

// isVisibleTo() asks whether the widget would show if root did, so a card scrolled out of view is
// still found while one hidden on purpose is left out.
QList<QWidget*> named(QWidget* root, const QString& name) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisibleTo(root)) out << w;
    return out;
}

// QVERIFY returns from the function it stands in, so this helper has to be void.
void pickArea(FolderAccessScreen* s, const QString& area) {
    const int at = s->areaBox()->findText(area);
    QVERIFY(at >= 0);
    s->areaBox()->setCurrentIndex(at);
    // QComboBox sends activated() for a choice made by the user and not for setCurrentIndex(), so
    // the signal is emitted by hand to stand for the click.
    Q_EMIT s->areaBox()->activated(at);
}

Json seeded(const char* id, const QString& requester, const char* status, const QDateTime& created,
            const char* path = "\\\\fs01\\pesquisa\\x") {
    // Builds a request in the shape the server's seed keeps. There is no "steps" key; a test that
    // needs steps adds them to the returned object.
    Json r = Json::object();
    r["id"] = id;
    r["requester"] = json::fromQString(requester);
    r["requester_name"] = "Thiago Albuquerque";
    r["folder_path"] = path;
    r["permission"] = "leitura";
    r["area"] = json::fromQString(kArea);
    r["justification"] = "Projeto novo";
    r["status"] = status;
    r["approver"] = "";
    // ISODate after toUTC() writes whole seconds and a trailing Z. Two requests that have to sort
    // by age therefore need created times at least a second apart.
    r["created_at"] = json::fromQString(created.toUTC().toString(Qt::ISODate));
    // This one entry gives the history row something to open. Tests that want a row which cannot
    // open replace the log with an empty array.
    r["log"] = Json::array({Json{{"at", json::fromQString(created.toUTC().toString(Qt::ISODate))}, {"event", "solicitado"}}});
    return r;
}

// Only `count` granted requests of Thiago, one a minute back from now, each
// on its own folder "lote-<i>".
void seedGrantedBatch(SignedInFixture& fx, const char* idPrefix, int count) {
    // The time is read once, so the steps between requests are exact minutes and index order is
    // newest first: number 0 is created now, number 250 is 15000 seconds back, a little over four
    // hours.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto& seed = fx.server().seed().folderAccess.requests;
    // The server's own requests go, so that the tests can compare the list's length with count.
    // Callers do this before signing in.
    seed.clear();
    for (int i = 0; i < count; ++i) {
        const QByteArray id = idPrefix + QByteArray::number(i);
        const QByteArray path = "\\\\fs01\\pesquisa\\lote-" + QByteArray::number(i);
        seed << seeded(id.constData(), kThiago, "concedido", now.addSecs(-60 * i), path.constData());
    }
}

// Counts what the server received on the path whatever the method, so a POST to the same path is
// counted along with the loads.
int gets(SignedInFixture& fx, const QString& path) { return int(fx.server().requestsTo(path).size()); }

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own fixture, so neither session nor server data passes from one
// to the next. The theme, the clipboard and the global thread pool lie outside the fixture and
// have to be put right by the tests themselves.
class TestFolderAccessScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a dark row that stopped at a failed
    // check does not leave its theme to the next one.
    void init() { painttest::useTheme(Brightness::Light); }

    // Follows the order in which the screen checks a request: path first, then area, then the
    // POST. It ends with two answers of the server that leave the request unsent.
    void sendingARequest() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kThiago));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // A bad path is refused before the area is looked at.
        s->pathField()->setText(u"  C:/dados "_qs);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QCOMPARE(snack(s), folder_access::kInvalidPath);
        // It begins like a proper share path, but the ".." step in the middle is enough to have it
        // refused.
        s->pathField()->setText(u"\\\\fs01\\pesquisa\\..\\rh"_qs);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QCOMPARE(snack(s), folder_access::kInvalidPath);
        // The spaces around the path do not make it invalid, and the body compared below carries
        // it without them. With the path accepted, the missing area is what stops the request.
        s->pathField()->setText(u" \\\\fs01\\pesquisa\\ensaios "_qs);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QCOMPARE(snack(s), FolderAccessScreen::kChooseArea);
        QCOMPARE(gets(fx, kRequests), 1);  // the first load only

        pickArea(s, kArea);
        QTest::mouseClick(s->tile(FolderPermission::escrita), Qt::LeftButton);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        // The click handler returns while the POST is still on its way. No event loop turn lies
        // between the click and these two checks, so the busy state can be seen for certain.
        QVERIFY(s->isSubmitting());
        QVERIFY(!s->submitButton()->isEnabled());
        QTRY_COMPARE(snack(s), FolderAccessScreen::kSent);
        DevRequest post;
        // The loads share this path, so the list is filtered by method; the last POST found is
        // kept.
        for (const DevRequest& r : fx.server().requestsTo(kRequests))
            if (r.method == "POST") post = r;
        // Compared byte for byte, so the order of the keys counts, and an empty justification is
        // still sent. The raw string shows JSON escapes: four backslashes stand for the two that
        // open the path.
        QCOMPARE(post.body, QByteArray(R"({"folder_path":"\\\\fs01\\pesquisa\\ensaios","permission":"escrita",)"
                                       R"("area":"Pesquisa & Desenvolvimento","justification":"",)"
                                       R"("requester_name":"Thiago Albuquerque"})"));
        // A success empties the path and keeps the area and the permission, so a further request
        // for another folder can follow at once.
        QVERIFY(s->pathField()->text().isEmpty());
        QCOMPARE(s->selectedArea(), kArea);
        QCOMPARE(s->chosenPermission(), FolderPermission::escrita);
        QVERIFY(s->tile(FolderPermission::escrita)->isChosen());
        // Sending is followed by a reload of the lists; the new request is looked for after it has
        // landed.
        QVERIFY(settled(fx));
        QVERIFY(s->texts().contains(u"Aguardando aprovação"_qs));
        QVERIFY(!s->texts().contains(FolderAccessScreen::kNoRequests));
        // The requester decides nothing and revokes nothing.
        QVERIFY(!s->texts().contains(u"Aprovações pendentes (sua área)"_qs));
        QVERIFY(!s->texts().contains(u"Acessos concedidos (revogar)"_qs));

        // A refusal of the back end keeps the fields.
        s->pathField()->setText(u"\\\\outro\\c"_qs);
        // The area chosen earlier still stands and the path passes the screen's own check, so this
        // one reaches the server and is refused there.
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(snack(s), FolderAccessScreen::kSendFailed);
        QCOMPARE(s->pathField()->text(), u"\\\\outro\\c"_qs);
        DevScript missing;
        // A 404 gets a message of its own, apart from the one for other refusals.
        missing.status = 404;
        fx.server().script("POST", kRequests, missing);
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(snack(s), FolderAccessScreen::kServerNotUpdated);
    }

    void pendingCardsShowAgeAndWhoAsked_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pendingCardsShowAgeAndWhoAsked() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        // Taken from the services' clock, the one the screen is given, so that the seeded times
        // and the ages shown are counted from the same now.
        const QDateTime now = fx.services().clock().now();
        auto& requests = fx.server().seed().folderAccess.requests;
        // One hour, 30 hours and 50 hours back: in whole days that is 0, 1 and 2, which the badges
        // show as "hoje", "há 1d" and "há 2d".
        requests << seeded("fa-h1", kThiago, "pendente", now.addSecs(-3600))
                 << seeded("fa-h30", kThiago, "pendente", now.addSecs(-30 * 3600))
                 << seeded("fa-h50", kThiago, "pendente", now.addSecs(-50 * 3600));
        QVERIFY(fx.signIn(kRafael));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        const QStringList texts = s->texts();
        QVERIFY(texts.contains(u"Aprovações pendentes (sua área)"_qs));
        QVERIFY(texts.contains(u"Thiago Albuquerque <thiago.albuquerque@grupodornell.com.br> · Leitura · Pesquisa & Desenvolvimento"_qs));
        QVERIFY(texts.contains(u"hoje"_qs));
        QVERIFY(texts.contains(u"há 1d"_qs));
        QVERIFY(texts.contains(u"há 2d"_qs));
        QVERIFY(texts.contains(u"\"Projeto novo\""_qs));
        painttest::shoot(page->window.get(), u"folder-pending-ages-"_qs + (dark ? u"dark"_qs : u"light"_qs));
        for (QWidget* card : s->findChildren<QWidget*>(u"folderCard"_qs)) {
            const QString id = card->property("requestId").toString();
            // A card without the requestId property yields an empty string here and has no age to
            // check.
            if (id.isEmpty()) continue;
            // Two days or more: fa-h50, and the seed's fa-102 of five days.
            const bool old = id == u"fa-h50"_qs || id == u"fa-102"_qs;
            const StatusPalette& status = painttest::theme().status;
            // Comparing with old checks both directions: the strong border colour has to be there
            // on an old card and absent on a newer one. The badge's ink is checked in the same way
            // below.
            QCOMPARE(card->styleSheet().contains(css(withAlpha(status.warning.strong, 0.60))), old);
            auto* age = card->findChild<QLabel*>(u"badge"_qs);
            QCOMPARE(age->styleSheet().contains(u"color: "_qs + css(status.danger.ink), Qt::CaseInsensitive), old);
            // What is drawn: the ground is an amber tint whatever the age (more
            // green than blue in it; a red tint has as much of both).
            const QImage drawn = age->grab().toImage();
            const QColor ground = drawn.pixelColor(3, drawn.height() / 2);
            // For example, an amber ground of (255, 243, 224) gives 243 - 224 = 19 and passes,
            // while a red one of (255, 235, 235) gives 0 and fails.
            QVERIFY2(ground.green() - ground.blue() >= 10,
                     qPrintable(id + u": "_qs + ground.name() + u" ("_qs + age->text() + u')'));
        }
        // The granted section names the requester too, and its dialog.
        QVERIFY(texts.contains(u"Beatriz Fonseca <beatriz.fonseca@grupodornell.com.br> · Leitura"_qs));
        QTest::mouseClick(named(s, u"revoke"_qs).first(), Qt::LeftButton);
        QuestionDialog* dialog = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(),
                 u"Remover o acesso de Beatriz Fonseca <beatriz.fonseca@grupodornell.com.br> à pasta \\\\fs01\\pesquisa\\orcamentos?"_qs);
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        // Leaves time for a request to reach the server, so that the empty list below means none
        // was sent and not that none had arrived yet.
        QTest::qWait(50);
        QVERIFY(fx.server().requestsTo(u"/api/folder-access/requests/fa-101/revoke"_qs).isEmpty());
    }

    // Each decision's yes in its own colour, both themes: "Negar" and
    // "Revogar" on the failure red, "Aprovar" on the success green.
    void eachDecisionIsFilledInItsColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("fill");
        // Two themes by three decisions make six rows. The expected fill is the same in both
        // themes, and fromRgb() ignores the leading FF byte and gives an opaque colour.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s, Negar", theme) << dark << u"deny"_qs << QColor::fromRgb(0xFFC62828);
            QTest::addRow("%s, Revogar", theme) << dark << u"revoke"_qs << QColor::fromRgb(0xFFC62828);
            QTest::addRow("%s, Aprovar", theme) << dark << u"approve"_qs << QColor::fromRgb(0xFF2E7D32);
        }
    }
    void eachDecisionIsFilledInItsColour() {
        QFETCH(bool, dark);
        QFETCH(QString, button);
        QFETCH(QColor, fill);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn(kRafael));
        auto page = open(fx);
        QVERIFY(settled(fx));
        // The column holds the button's object name. The test seeds nothing, so it counts on the
        // server's own seed giving this manager at least one card to decide and one to revoke.
        const QList<QWidget*> buttons = named(page->screen, button);
        QVERIFY(!buttons.isEmpty());
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QuestionDialog* dialog = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(dialog);
        // The fill is read from what is drawn, so the dialog has to be showing first.
        QTRY_VERIFY(dialog->isVisible());
        COMPARE_COLOR(painttest::fillOf(dialog->yesButton()), fill);
        painttest::shoot(page->window.get(), u"folder-decision-"_qs + button + (dark ? u"-dark"_qs : u"-light"_qs));
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        painttest::useTheme(Brightness::Light);
    }

    // Approving starts the follow-up; ticks keep their period; it stops when
    // the worker is done; a loud load stops it and the next data restarts it.
    void followUpAgainstTheWorker() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        // The server's worker moves on one step in this time. With ticks 150 ms apart the screen
        // sees the request at stages in between and not just at its end.
        fx.server().seed().folderAccess.workerStepTime = 250ms;
        // With this one gone, the request added below is the single card to approve, which the
        // size check before the click relies on.
        fx.server().seed().folderAccess.requests.removeIf([](const Json& r) { return r["id"] == "fa-102"; });
        fx.server().seed().folderAccess.requests << seeded("fa-900", kThiago, "pendente", QDateTime::currentDateTimeUtc());
        QVERIFY(fx.signIn(kRafael));
        auto page = open(fx, 150ms);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // A request that merely waits for a decision is no work in progress and does not start the
        // follow-up.
        QVERIFY(!s->isFollowingUp());
        QList<QWidget*> approve = named(s, u"approve"_qs);
        QCOMPARE(approve.size(), 1);
        QTest::mouseClick(approve.first(), Qt::LeftButton);
        QuestionDialog* dialog = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(),
                 u"Thiago Albuquerque <thiago.albuquerque@grupodornell.com.br> · Leitura\n\\\\fs01\\pesquisa\\x"_qs);
        // The spaces around the comment are gone in the body checked below.
        dialog->commentField()->setPlainText(u"  liberado  "_qs);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(snack(s), FolderAccessScreen::kApproved);
        QCOMPARE(fx.server().requestsTo(kRequests + u"/fa-900/decision"_qs).last().body,
                 QByteArray(R"({"approved":true,"comment":"liberado"})"));
        QTRY_VERIFY(s->isFollowingUp());
        QVERIFY(named(s, u"approve"_qs).isEmpty());
        // Ticks are silent: the row stays in place, spinner on, open.
        FolderLogRow* row = nullptr;
        // The row is looked up by its id, since the history also holds requests from the server's
        // own seed.
        for (FolderLogRow* r : s->historyRows())
            if (r->request().id == u"fa-900"_qs) row = r;
        QVERIFY(row);
        row->toggle();
        QVERIFY(row->isOpen());
        QVERIFY(row->spinner()->isVisibleTo(row));
        const int before = gets(fx, kRequests);
        // Two further requests, and not one, show that the tick repeats.
        QTRY_VERIFY_WITH_TIMEOUT(gets(fx, kRequests) >= before + 2, 3000);
        // The same pointer still comes first: the ticks changed the row's content and did not
        // build a new row. The checks that follow go on using this pointer.
        QCOMPARE(s->historyRows().first(), row);
        QTRY_COMPARE_WITH_TIMEOUT(row->request().status, FolderStatus::concedido, 5000);
        QVERIFY(row->isOpen());
        QTRY_VERIFY(!s->isFollowingUp());
        QVERIFY(!row->spinner()->isVisibleTo(row));
        QStringList lines;
        // The lines are the log entries put into words, oldest first, with the manager's comment
        // joined to the approval.
        for (const FolderLogRow::Line& l : row->lines()) lines << l.text;
        QCOMPARE(lines, (QStringList{u"Acesso solicitado"_qs, u"Aprovado pelo gestor — liberado"_qs,
                                     u"Worker do domínio assumiu"_qs, u"Validação do caminho"_qs,
                                     u"Permissão aplicada na pasta — Leitura"_qs}));
        const int after = gets(fx, kRequests);
        // Longer than two periods of 150 ms, so a follow-up still running would have sent
        // something by now.
        QTest::qWait(400);
        QCOMPARE(gets(fx, kRequests), after);

        // A loud load stops it while it runs and restarts it when work shows.
        fx.server().seed().folderAccess.find(u"fa-900"_qs)->operator[]("status") = "revogando";
        DevScript slow;
        // With the answer held for 300 ms, the look after 100 ms falls inside the loud load. One
        // use is enough: the ticks that follow are answered at normal speed.
        slow.delay = 300ms;
        slow.times = 1;
        fx.server().script("GET", kRequests, slow);
        QTest::mouseClick(named(s, u"refresh"_qs).first(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!s->isFollowingUp());
        QTRY_VERIFY(s->isFollowingUp());
        // A failed silent tick keeps the data and the follow-up.
        DevScript broken;
        broken.status = 500;
        fx.server().script("GET", kRequests, broken);
        // Counted once the script is in place, so the further requests waited for below are ones
        // that meet the 500.
        const int failedFrom = gets(fx, kRequests);
        QTRY_VERIFY_WITH_TIMEOUT(gets(fx, kRequests) >= failedFrom + 2, 3000);
        QVERIFY(s->isFollowingUp());
        QVERIFY(!s->historyRows().isEmpty());
        QVERIFY(named(s, u"listFailure"_qs).isEmpty());
        fx.server().clearScripts();

        // Closing the screen ends the follow-up: no request afterwards.
        delete page->screen;
        // A request sent just before the screen went may still arrive, so the count is taken after
        // a short pause. The 500 ms that follow would hold three ticks of 150 ms.
        QTest::qWait(50);
        const int closedAt = gets(fx, kRequests);
        QTest::qWait(500);
        QCOMPARE(gets(fx, kRequests), closedAt);
    }

    // A back end slower than the follow-up's period: each tick starts before
    // the last one answered, and the answers still land until the work is done.
    void aSlowBackEndStillLands() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        fx.server().seed().folderAccess.workerStepTime = 150ms;
        fx.server().seed().folderAccess.requests << seeded("fa-900", kThiago, "pendente", QDateTime::currentDateTimeUtc());
        QVERIFY(fx.signIn(kRafael));
        // Ticks 100 ms apart against answers that take 350 ms: about three more ticks start before
        // the first is answered.
        auto page = open(fx, 100ms);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // Scripted after the first load has settled, so that the slowness falls on the refresh and
        // the ticks.
        DevScript slow;
        slow.delay = 350ms;
        fx.server().script("GET", kRequests, slow);
        fx.server().script("GET", kGranted, slow);
        // Goes straight to the repository, past the dialog, so the screen does not hear of the
        // decision from its own handlers. The refresh below brings it the changed status and with
        // that the follow-up.
        runTask(fx.services().folderRepository().decide(u"fa-900"_qs, true, {}));
        QTest::mouseClick(named(s, u"refresh"_qs).first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->isFollowingUp(), 5000);
        FolderLogRow* row = nullptr;
        for (FolderLogRow* r : s->historyRows())
            if (r->request().id == u"fa-900"_qs) row = r;
        QVERIFY(row);
        // The row found above is used through all the overlapping answers, so this also needs them
        // to update it in place.
        QTRY_COMPARE_WITH_TIMEOUT(row->request().status, FolderStatus::concedido, 10000);
        QVERIFY(!row->header()->secondLine().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!s->isFollowingUp(), 5000);
        QVERIFY(!row->spinner()->isVisibleTo(row));
        // Ticks overlapped: more requests left than answers could have landed one by one.
        QVERIFY(fx.server().requestsTo(kRequests).size() >= 4);
    }

    // A history row's controls at the right, in order: progress circle,
    // status badge, copy button, arrow; each drawn where it stands.
    void historyRowControlsStandInOrder_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void historyRowControlsStandInOrder() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // "aplicando" is work in progress and brings the spinner; the denied request below, its
        // log emptied, has nothing to open and so no arrow.
        fx.server().seed().folderAccess.requests << seeded("fa-w1", kRafael, "aplicando", now.addSecs(-600));
        Json undecided = seeded("fa-w2", kRafael, "negado", now.addSecs(-900));
        undecided["log"] = Json::array();
        fx.server().seed().folderAccess.requests << undecided;
        QVERIFY(fx.signIn(kRafael));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        FolderLogRow* working = nullptr;
        FolderLogRow* closed = nullptr;
        // Looks both rows up afresh on each poll, because the history makes its rows a few at a
        // time and one may exist before the other.
        const auto find = [&] {
            for (FolderLogRow* r : s->historyRows()) {
                if (r->request().id == u"fa-w1"_qs) working = r;
                if (r->request().id == u"fa-w2"_qs) closed = r;
            }
            return working && closed;
        };
        QTRY_VERIFY(find());
        QTest::qWait(20);
        FolderLogHeader* header = working->header();
        const QRect spinner = working->spinner()->geometry();
        const QRect copy = working->copyButton()->geometry();
        QVERIFY(working->spinner()->isVisibleTo(working) && working->copyButton()->isVisibleTo(working));
        // geometry() is relative to the parent. With the header as parent of both controls, their
        // rectangles can be compared with badgeRect() and arrowRect(), which lie in the header's
        // coordinates.
        QCOMPARE(working->spinner()->parentWidget(), header);
        QCOMPARE(working->copyButton()->parentWidget(), header);
        QVERIFY(spinner.right() < header->badgeRect().left());
        QVERIFY(header->badgeRect().right() < copy.left());
        QVERIFY(copy.right() < header->arrowRect().left());
        QVERIFY(header->arrowRect().right() <= header->width());
        // Each box has to cross the header's middle line, so a control pushed to the top or bottom
        // edge fails even when the order from left to right is right.
        for (const QRectF& box : {QRectF(spinner), header->badgeRect(), QRectF(copy), header->arrowRect()})
            QVERIFY(box.top() < header->height() / 2.0 && box.bottom() > header->height() / 2.0);

        // What is drawn there: the badge in its status colour, the arrow's ink.
        const QImage shot = header->grab().toImage();
        // Counts the points in the box whose colour lies near the given one, by the sum of the
        // three channel differences. With a tolerance of 60, differences of 20, 20 and 19 count
        // and three of 20 do not.
        const auto inks = [&](const QRectF& box, const QColor& color, int tolerance) {
            int n = 0;
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                for (int x = int(box.left()); x < int(box.right()); ++x) {
                    // Box coordinates are logical and the image has device pixels: at a ratio of
                    // 2, point (10, 4) is read at (20, 8). One point is read per logical pixel, so
                    // the counts stay comparable between screens.
                    const QColor c = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
                    n += qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) <
                         tolerance;
                }
            return n;
        };
        // A point near the top edge, half way across, serves as the header's own ground.
        const QColor ground = shot.pixelColor(QPoint(header->width() / 2, 2) * shot.devicePixelRatio());
        QVERIFY(inks(header->badgeRect(), DornellDesignSystemX::of(header).status().info.ink, 60) > 10);
        const QRectF arrow = header->arrowRect();
        // Counts the ground showing inside the arrow's box: in a box of 20 by 20, fewer than 390
        // of 400 points may match, so more than ten have to be ink.
        QVERIFY(inks(arrow, ground, 30) < int(arrow.width() * arrow.height()) - 10);

        // A row that cannot open has no arrow; its copy button stands in the same column.
        FolderLogHeader* bare = closed->header();
        QVERIFY(bare->arrowRect().isEmpty());
        QVERIFY(bare->badgeRect().right() < closed->copyButton()->geometry().left());
        // The place of the arrow stays reserved on a row without one, which keeps the copy buttons
        // of both rows at the same right edge.
        QCOMPARE(closed->copyButton()->geometry().right(), copy.right());

        // At the window's smallest, scrolled to the history.
        page->window->resize(960, 640);
        // Resizing the window does not carry the screen along, as no layout joins them.
        s->resize(960, 640);
        QTest::qWait(50);
        // Finds the scroll area by what it contains and brings the row into view with a vertical
        // margin of 200 pixels.
        for (QScrollArea* area : s->findChildren<QScrollArea*>())
            if (area->widget() && area->widget()->isAncestorOf(working)) area->ensureWidgetVisible(working, 0, 200);
        QTest::qWait(50);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        painttest::shoot(s, u"folder_access_960_"_qs + theme);
        painttest::shoot(working, u"folder_access_row_"_qs + theme);
    }

    void rowsKeepTheirStateAcrossReorderingAndSearch() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // "beta" is 50 seconds old and "alfa" 100, so "beta" comes first until the times are
        // changed below.
        fx.server().seed().folderAccess.requests << seeded("fa-a", kThiago, "negado", now.addSecs(-100), "\\\\fs01\\pesquisa\\alfa")
                                                 << seeded("fa-b", kThiago, "falha", now.addSecs(-50), "\\\\fs01\\pesquisa\\beta");
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        QList<FolderLogRow*> rows = s->historyRows();
        // Exactly these two: the server's own seed adds nothing to this person's history.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->request().id, u"fa-b"_qs);  // newest first
        // Opened by the keyboard.
        rows[1]->header()->setFocus();
        // The key goes to the header, which holds the focus and does the toggling for its row.
        QTest::keyClick(rows[1]->header(), Qt::Key_Space);
        QVERIFY(rows[1]->isOpen());
        FolderLogRow* alfa = rows[1];
        // "alfa" becomes the newest: the same row, still open, now first.
        (*fx.server().seed().folderAccess.find(u"fa-a"_qs))["created_at"] = json::fromQString(now.toString(Qt::ISODate));
        // load(true) stands for a silent tick here and further down; runTask() comes back once its
        // answer has landed.
        runTask(fx.services().folderRequests().load(true));
        QCOMPARE(s->historyRows().first(), alfa);
        QVERIFY(alfa->isOpen());
        // A search in capitals finds the lower-case text; a row that leaves comes back closed.
        s->searchField()->setText(u"BETA"_qs);
        QCOMPARE(s->historyRows().size(), 1);
        // Spaces alone are no search, so both rows are back.
        s->searchField()->setText(u"   "_qs);
        QCOMPARE(s->historyRows().size(), 2);
        // The notice repeats the search in the lower-case form that is used for matching.
        s->searchField()->setText(u"Nada Disso"_qs);
        QVERIFY(s->historyRows().isEmpty());
        QVERIFY(s->texts().contains(u"Nada encontrado para \"nada disso\"."_qs));
        s->searchField()->clear();
        QTest::qWait(10);
        // The row left the list during the search and with that lost its open state. Compare the
        // long history, where a row that merely scrolls away keeps it.
        QVERIFY(!s->historyRows().first()->isOpen());
        // A request with neither log nor steps shows no arrow and ignores presses.
        (*fx.server().seed().folderAccess.find(u"fa-b"_qs))["log"] = Json::array();
        runTask(fx.services().folderRequests().load(true));
        FolderLogRow* bare = nullptr;
        for (FolderLogRow* r : s->historyRows())
            if (r->request().id == u"fa-b"_qs) bare = r;
        QVERIFY(bare);
        QTest::mouseClick(bare->header(), Qt::LeftButton);
        QVERIFY(!bare->isOpen());
        // Without focus the header is also passed over by Tab, so the keyboard cannot reach a row
        // that does not open.
        QCOMPARE(bare->header()->focusPolicy(), Qt::NoFocus);
    }

    // A long history makes rows only near the view; a tick brings the rows
    // made up to date in place and makes none; scrolling away and back keeps
    // an open row open; a search reaches requests never made.
    void aLongHistoryMakesOnlyRowsNearTheView() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        seedGrantedBatch(fx, "fa-l", 300);
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // The own requests stand above the history: at the top of the page
        // only some of their cards are made, and no history row.
        auto* mine = s->findChild<LazyCardColumn*>(u"mineList"_qs);
        QVERIFY(mine);
        // count() is the length of the list, while findChildren() below counts the widgets that
        // exist. The gap between the two is what this test is about.
        QCOMPARE(mine->count(), 300);
        QVERIFY(s->findChildren<QWidget*>(u"folderCard"_qs).size() < 150);
        QCOMPARE(s->historyCount(), 300);
        QVERIFY(s->findChildren<FolderLogRow*>().isEmpty());

        QScrollBar* bar = s->pageScroll()->verticalScrollBar();
        // The search field's height inside the page's content is also the scroll value that puts
        // the field at the top of the view, with the history right below it.
        const int history = s->searchField()->mapTo(s->pageScroll()->widget(), QPoint(0, 0)).y();
        bar->setValue(history);
        QTRY_VERIFY(!s->historyRows().isEmpty());
        // Counts the row widgets that exist anywhere under the screen, so rows prepared outside
        // the view are included.
        const auto made = [s] { return s->findChildren<FolderLogRow*>().size(); };
        // The rows prepared ahead, an idle turn each: until no more come
        // (a slow build takes more than a fixed wait).
        qsizetype seen = -1;
        // True when two polls in a row find the same number. Starting from -1 keeps the first poll
        // from passing.
        const auto settledRows = [&] {
            const qsizetype now = made();
            const bool same = now == seen;
            seen = now;
            return same;
        };
        QTRY_VERIFY(settledRows());
        const qsizetype first = made();
        QVERIFY2(first < 100, qPrintable(QString::number(first)));
        QList<FolderLogRow*> rows = s->historyRows();
        QCOMPARE(rows.first()->request().id, u"fa-l0"_qs);
        rows.first()->toggle();
        QVERIFY(rows.first()->isOpen());

        // A tick with one request changed: the same rows, that one up to date.
        (*fx.server().seed().folderAccess.find(u"fa-l1"_qs))["status"] = "revogando";
        runTask(fx.services().folderRequests().load(true));
        // The lists hold pointers, so equality means the very same widgets in the same order; the
        // count made below adds that none was built on the side.
        QCOMPARE(s->historyRows(), rows);
        QCOMPARE(rows[1]->request().status, FolderStatus::revogando);
        QVERIFY(rows[1]->spinner()->isVisibleTo(rows[1]));
        QCOMPARE(made(), first);

        // Far away the rows are given back; back again, the open one is made
        // open and draws as it did.
        QTest::qWait(20);
        const QImage openFace = rows.first()->grab().toImage();
        // Scrolling away deletes the row, and a plain pointer would not show it. The QPointer
        // turns null and can be checked afterwards.
        QPointer<FolderLogRow> opened(rows.first());
        // Puts the focus on the screen itself, so that no history row holds it while the page
        // scrolls away.
        s->setFocus();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(s->historyRows().last()->request().id, u"fa-l299"_qs);
        // Carries out waiting deleteLater() calls now, so the check on the old row does not depend
        // on when the event loop gets to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!opened);
        QVERIFY(s->findChildren<FolderLogRow*>().size() < 150);
        bar->setValue(history);
        QTRY_VERIFY(!s->historyRows().isEmpty() && s->historyRows().first()->request().id == u"fa-l0"_qs);
        FolderLogRow* again = s->historyRows().first();
        // The old widget is gone, so the open state has to come from somewhere outside the row.
        QVERIFY(again->isOpen());
        QTest::qWait(20);
        QCOMPARE(again->grab().toImage(), openFace);
        rows = s->historyRows();

        // Matches number 250 alone. "lote-25" would also have found number 25 and 251 to 259.
        s->searchField()->setText(u"LOTE-250"_qs);
        QCOMPARE(s->historyCount(), 1);
        QCOMPARE(s->historyRows().size(), 1);
        QCOMPARE(s->historyRows().first()->request().id, u"fa-l250"_qs);
        s->searchField()->clear();
        // The full length is back at once, but the rows near the view are made over the next
        // turns, hence the wait below.
        QCOMPARE(s->historyCount(), 300);
        QTRY_VERIFY(!s->historyRows().isEmpty());
        QCOMPARE(s->historyRows().first()->request().id, u"fa-l0"_qs);
        QVERIFY(!s->historyRows().first()->isOpen());  // it left the list and came back
    }

    // The own requests and the history: no card or row shows before it is
    // placed, at any scroll position of the page.
    void noStrayCardAtAnyScrollPosition() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        seedGrantedBatch(fx, "fa-s", 40);
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // The helper scrolls the page with both columns and returns what it found wrong as text,
        // so an empty string is a pass and the text serves as the failure message.
        const QString problems = card_column_check::strayCardsWhileScrolling(
            {s->findChild<LazyCardColumn*>(u"mineList"_qs), s->findChild<LazyCardColumn*>(u"historyList"_qs)},
            s->pageScroll());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void copyingTheReceipt() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kRafael));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // value(0) gives null for an empty list, so the check on the next line fails cleanly where
        // an index would not.
        FolderLogRow* row = s->historyRows().value(0);
        QVERIFY(row);
        // The clipboard is shared with whatever ran before; emptying it first means the text found
        // afterwards came from this click.
        clipboard::putPlainText(QString());
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
        // The expected text is built from the row's own request; the check on its first line then
        // pins the wording itself.
        QCOMPARE(clipboard::plainText(), folder_receipt::comprovante(row->request()));
        QVERIFY(clipboard::plainText().startsWith(u"COMPROVANTE DE ACESSO A PASTA — Tessuro\n"_qs));
        QCOMPARE(snack(s), FolderAccessScreen::kCopied);
        QCOMPARE(s->snackBar()->look(), SnackLook::Success);
        QVERIFY(!row->isOpen());  // the copy button does not toggle
    }

    void failedListsAreNotEmptyOnes() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kThiago));
        DevScript broken;
        broken.status = 500;
        // Scripted before the screen opens, so the first loads are the ones that fail.
        fx.server().script("GET", kRequests, broken);
        fx.server().script("GET", u"/api/suggestions/areas"_qs, broken);
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QTRY_COMPARE(named(s, u"listFailure"_qs).size(), 2);
        QTRY_VERIFY(s->texts().contains(FolderAccessScreen::kAreasFailed));
        QVERIFY(!s->texts().contains(FolderAccessScreen::kNoAreas));
        QVERIFY(!s->areaBox()->isVisibleTo(s));
        fx.server().clearScripts();
        // With the scripts gone, each part still has to be asked again: this button reloads the
        // areas, and the lists keep their failure until the refresh below.
        QTest::mouseClick(s->areaRetryButton(), Qt::LeftButton);
        QTRY_VERIFY(s->areaBox()->count() > 0);
        QVERIFY(s->areaBox()->isVisibleTo(s));
        QTest::mouseClick(named(s, u"refresh"_qs).first(), Qt::LeftButton);
        QTRY_VERIFY(named(s, u"listFailure"_qs).isEmpty());
        // A list that really is empty keeps the empty texts and the red notice.
        fx.server().seed().folderAccess.requests.clear();
        fx.server().seed().suggestions.areas.clear();
        runTask(fx.services().folderRequests().load());
        QTest::qWait(20);
        QVERIFY(s->texts().contains(FolderAccessScreen::kNoRequests));
        QVERIFY(s->texts().contains(FolderAccessScreen::kNoRecords));
        QVERIFY(named(s, u"listFailure"_qs).isEmpty());
        fx.server().seed().suggestions.availableAreas.clear();
        // The areas were emptied above and the available ones just now, so the retry gets a good
        // answer without a single area.
        fx.services().suggestionAreas().retry();
        QTRY_VERIFY(s->texts().contains(FolderAccessScreen::kNoAreas));
    }

    // A decision answered after the screen closed shows nothing and reloads nothing.
    void lateAnswersAfterClosing() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kRafael));
        auto page = open(fx);
        QVERIFY(settled(fx));
        DevScript slow;
        slow.delay = 300ms;
        fx.server().script("POST", kRequests + u"/fa-102/decision"_qs, slow);
        fx.server().script("POST", kRequests, slow);
        QTest::mouseClick(named(page->screen, u"deny"_qs).first(), Qt::LeftButton);
        QuestionDialog* dialog = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // The server has the decision but holds its answer for 300 ms, so the screen closes in
        // between.
        QTRY_COMPARE(fx.server().requestsTo(kRequests + u"/fa-102/decision"_qs).size(), 1);
        // Both lists are counted together, since a decision that landed would reload them.
        const int lists = gets(fx, kRequests) + gets(fx, kGranted);
        delete page->screen;
        // Twice the delay, so the answer has come back by the time the counts are compared.
        QTest::qWait(600);
        QCOMPARE(gets(fx, kRequests) + gets(fx, kGranted), lists);
        // Searched from the window, which outlives the screen, so a bar shown by the late answer
        // would be found here.
        QVERIFY(page->window->findChildren<SnackBar*>().isEmpty());
    }

    // The requests are read on a worker: an answer still being read there
    // when the person signs out, or when the screen closes, lands nothing
    // and touches nothing that went.
    void anAnswerReadAfterItsOwnerWent_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signed out") << true;
        QTest::newRow("screen closed") << false;
    }
    void anAnswerReadAfterItsOwnerWent() {
        QFETCH(bool, signOut);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        seedGrantedBatch(fx, "fa-r", 50);
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        QVERIFY(settled(fx));
        FolderRequestsNotifier& requests = fx.services().folderRequests();
        // Every worker held: the answer waits to be read.
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore gate;
        const int workers = pool->maxThreadCount();
        // One blocked job for each thread the pool may use leaves none free, so the job that reads
        // the answer has to queue. The jobs hold the semaphore by reference, so they have to end
        // before it goes out of scope.
        for (int i = 0; i < workers; ++i) pool->start([&gate] { gate.acquire(); });
        (*fx.server().seed().folderAccess.find(u"fa-r0"_qs))["status"] = "revogado";
        // The load has reached the server once the count goes up by one; the pause after that lets
        // the answer come back and queue for reading.
        const int asked = gets(fx, kRequests);
        QCoro::Task<void> load = requests.load(true);
        QTRY_COMPARE(gets(fx, kRequests), asked + 1);
        QTest::qWait(150);
        // The answer is in but unread, which is the moment this test needs before the owner goes.
        QVERIFY(!load.isReady());
        if (signOut) runTask(fx.auth().signOut());
        else delete page->screen;
        // Frees the blocked jobs together, after which the queued reading gets its turn with its
        // owner already gone.
        gate.release(workers);
        // The load still has to finish, even with nobody left to show its result.
        runTask(std::move(load));
        // After this no job refers to the semaphore any longer.
        QVERIFY(pool->waitForDone(5000));
        QTest::qWait(20);
        if (signOut) {
            // Signing out put the notifier back to loading with no data. Still being there shows
            // that the late answer was dropped.
            QVERIFY(requests.state().isLoading());
            QCOMPARE(page->screen->historyCount(), 0);
        } else {
            QVERIFY(!page->screen);
            QVERIFY(page->window->findChildren<FolderLogRow*>().isEmpty());
        }
    }

    // Tab walks the history a row at a time, its header then its copy
    // button, each with its focus ring, past rows made on the way.
    void tabWalksTheRows() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        seedGrantedBatch(fx, "fa-t", 60);
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // Keyboard focus follows the active window, so without this the Tab presses below would
        // have no focused widget to go to.
        page->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page->window.get()));
        // Scrolled to the history, as someone reading it has it.
        QScrollBar* bar = s->pageScroll()->verticalScrollBar();
        bar->setValue(s->searchField()->mapTo(s->pageScroll()->widget(), QPoint(0, 0)).y());
        QTRY_VERIFY(!s->historyRows().isEmpty());
        s->searchField()->setFocus();
        QTRY_VERIFY(s->searchField()->hasFocus());
        // Each turn takes two Tabs, header then copy button, so 30 turns walk the first half of
        // the 60 rows and reach ones not made at the start.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* header = qobject_cast<FolderLogHeader*>(QApplication::focusWidget());
            QVERIFY2(header, qPrintable(QString::number(i) + u' ' +
                                        (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())));
            auto* row = static_cast<FolderLogRow*>(header->parentWidget());
            // Comparing the id with the turn's number catches a row skipped or visited twice.
            QCOMPARE(row->request().id, u"fa-t%1"_qs.arg(i));
            // The ring is drawn on the header while it has the focus, and goes with it.
            const QImage focused = header->grab().toImage();
            QTest::keyClick(header, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), row->copyButton());
            QVERIFY(header->grab().toImage() != focused);
        }
        // Space opens the row that has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        auto* header = qobject_cast<FolderLogHeader*>(QApplication::focusWidget());
        QVERIFY(header);
        QTest::keyClick(header, Qt::Key_Space);
        QVERIFY(static_cast<FolderLogRow*>(header->parentWidget())->isOpen());
    }

    // The lists belong to the signed-in person: a change drops them and any load on its way.
    void aChangeOfPersonDropsTheLists() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kRafael));
        {
            // The page closes with this block, while the notifier lives in the services and keeps
            // its data, as the checks below expect.
            auto page = open(fx);
            QVERIFY(settled(fx));
        }
        FolderRequestsNotifier& requests = fx.services().folderRequests();
        QVERIFY(requests.state().hasData());
        QVERIFY(!requests.state().value.pending.isEmpty());
        // Reopened in the same session: shown at once, without a load.
        const int before = gets(fx, kRequests);
        {
            // Opened without waiting for settled(): the texts have to be there from the data
            // already held, and the count shows that no load was sent.
            auto page = open(fx);
            QVERIFY(page->screen->texts().contains(u"Aprovações pendentes (sua área)"_qs));
            QCOMPARE(gets(fx, kRequests), before);
        }
        DevScript slow;
        slow.delay = 400ms;
        slow.times = 1;
        fx.server().script("GET", kRequests, slow);
        // Left running on purpose. The answer is held for 400 ms, so the sign-out below overtakes
        // it.
        auto load = requests.load(true);
        runTask(fx.auth().signOut());
        QVERIFY(requests.state().isLoading());
        runTask(std::move(load));
        // The load has now finished with the former person's answer, and the state has not moved:
        // the answer was thrown away.
        QVERIFY(requests.state().isLoading());
        QVERIFY(fx.signIn(kThiago));
        auto page = open(fx);
        QVERIFY(settled(fx));
        // The approvals that the manager saw before must not show for the next person.
        QVERIFY(requests.state().value.pending.isEmpty());
    }

    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto& seed = fx.server().seed().folderAccess.requests;
        // One hour and 60 hours back, so the picture holds a fresh age badge and one past the
        // two-day mark.
        seed << seeded("fa-s1", kThiago, "pendente", now.addSecs(-3600))
             << seeded("fa-s2", kThiago, "pendente", now.addSecs(-60 * 3600));
        Json mine = seeded("fa-s3", kRafael, "falha", now.addSecs(-7200), "\\\\fs09\\legado\\antigo");
        // With the log emptied, the steps are what this row has to open on: one that passed and
        // one that failed with a detail.
        mine["steps"] = Json::array({Json{{"name", "validar_pasta"}, {"ok", true}},
                                     Json{{"name", "aplicar_acl"}, {"ok", false}, {"detail", "Acesso negado"}}});
        mine["log"] = Json::array();
        seed << mine << seeded("fa-s4", kRafael, "aplicando", now.addSecs(-600));
        QVERIFY(fx.signIn(kRafael));
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        // Opens the failed request and one from the server's own seed, so that the picture shows
        // rows open and closed side by side.
        for (FolderLogRow* row : s->historyRows())
            if (row->request().id == u"fa-s3"_qs || row->request().id == u"fa-101"_qs) row->toggle();
        QTest::qWait(100);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        painttest::shoot(s, u"folder_access_"_qs + theme);
    }

    // The request card when the areas could not be read, and when there are none.
    void requestCardScreenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("failed");
        QTest::newRow("failed areas, light") << false << true;
        QTest::newRow("failed areas, dark") << true << true;
        QTest::newRow("no areas, light") << false << false;
        QTest::newRow("no areas, dark") << true << false;
    }
    void requestCardScreenshots() {
        QFETCH(bool, dark);
        QFETCH(bool, failed);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn(kThiago));
        // Either case is set up before the screen opens, so the first load of the areas already
        // meets it.
        if (failed) {
            DevScript broken;
            broken.status = 500;
            fx.server().script("GET", u"/api/suggestions/areas"_qs, broken);
        } else {
            fx.server().seed().suggestions.areas.clear();
            fx.server().seed().suggestions.availableAreas.clear();
        }
        auto page = open(fx);
        FolderAccessScreen* s = page->screen;
        QVERIFY(settled(fx));
        const QStringList texts = s->texts();
        // Both texts are checked in either case, so a failure that also claimed there were no
        // areas would not pass. Retrying is offered for the failure and not for the empty answer.
        QCOMPARE(texts.contains(FolderAccessScreen::kAreasFailed), failed);
        QCOMPARE(texts.contains(FolderAccessScreen::kNoAreas), !failed);
        QCOMPARE(s->areaRetryButton()->isVisibleTo(s), failed);
        QVERIFY(!s->areaBox()->isVisibleTo(s));
        QTest::qWait(50);
        const QString name = u"folder_access_"_qs + (failed ? u"failed_areas_"_qs : u"no_areas_"_qs) +
                             (dark ? u"dark"_qs : u"light"_qs);
        // The shot takes in the widget that directly holds the path field, not the whole page.
        painttest::shoot(s->pathField()->parentWidget(), name);
    }
};

// Supplies main() with an application object and runs the slots above. The class has Q_OBJECT
// inside a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(TestFolderAccessScreen)
#include "tst_folder_access_screen.moc"
