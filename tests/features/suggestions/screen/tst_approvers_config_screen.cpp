/*
 * Checks the page where administrators edit who approves EFs, from loading through local edits and
 * a directory import to saving and leaving. open() builds the page against a signed-in session and
 * a directory service that both talk to the local test server. loaded() must be waited for before
 * the lists are touched. Edits and imports change only the page's own lists, and lastPut() shows
 * whether and with what content a save reached the server.
 */
#include "core/auth/ad_directory_service.h"
#include "core/auth/msal_service.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "dev_server.h"
#include "features/suggestions/screen/approvers_config_screen.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "support/open_dialog.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"
#include "widgets/tag_chip.h"
#include "widgets/text_entry_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The same path serves both ways: GET loads the lists and PUT saves them. Counting its requests
// without looking at the method therefore counts loads too.
const QString kPath = u"/api/config/approvers"_qs;
const QString kGraphUsers = u"/v1.0/users"_qs;

// The page over the fixture, with a directory on the stand-in's Graph.
struct Page {
    // Declared before the window on purpose. Members are destroyed in reverse order, so the window
    // and the page inside it go while the directory that the page points to still exists.
    std::unique_ptr<AdDirectoryService> directory;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child. This raw pointer does not clear itself when a test deletes
    // the page.
    ApproversConfigScreen* screen = nullptr;
    int backs = 0;
};

// The page borrows services from the session, so the session has to be declared first and outlive
// the result. The struct lives on the heap, which keeps the address captured by the back callback
// valid after it is returned.
std::unique_ptr<Page> open(SignedInFixture& fx) {
    auto page = std::make_unique<Page>();
    AdDirectorySettings settings;
    settings.baseUrl = fx.server().tlsBaseUrl().toString() + u"/v1.0"_qs;
    settings.timeouts.connect = 2s;
    settings.timeouts.receive = 5s;
    // The test server's TLS certificate is issued by a test authority that the system does not
    // know, so the directory service is given that authority explicitly.
    settings.extraCaCertificates = DevServer::testCaCertificates();
    page->directory = std::make_unique<AdDirectoryService>(settings);
    ApproversConfigScreenDeps deps;
    deps.repository = &fx.services().suggestionRepository();
    deps.directory = page->directory.get();
    deps.acquireToken = [&fx](QWidget* context) { return fx.services().msalService().acquireToken(context); };
    deps.back = [p = page.get()] { ++p->backs; };
    page->window = std::make_unique<QWidget>();
    page->window->resize(1000, 900);
    page->screen = new ApproversConfigScreen(std::move(deps), page->window.get());
    page->screen->resize(1000, 900);
    page->window->show();
    return page;
}

// A failed load ends the wait with true as well, so tests that need the lists go on to check them.
bool loaded(ApproversConfigScreen* s) {
    return QTest::qWaitFor([s] { return !s->isLoading(); }, 10000);
}

// Child lookup also finds cards that are hidden, so only visible ones count. The window must
// therefore be shown before this is called.
QStringList cardTitles(ApproversConfigScreen* s) {
    QStringList out;
    for (auto* card : s->findChildren<approvers_screen::SectionCard*>(u"areaCard"_qs))
        if (card->isVisible()) out << card->title();
    return out;
}

// Later bodies overwrite earlier ones. An empty result means that nothing has been saved so far.
QByteArray lastPut(DevServer& server) {
    QByteArray body;
    for (const DevRequest& r : server.requestsTo(kPath))
        if (r.method == "PUT") body = r.body;
    return body;
}
}  // namespace

class TestApproversConfigScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so a row that switched to dark does not affect the
    // next.
    void init() { painttest::useTheme(Brightness::Light); }

    // The wording follows the error's text: a detail takes the status's place.
    void loadFailureShowsOnlyItsText_data() {
        QTest::addColumn<int>("status");
        // An empty optional means an answer without any detail, which is different from one whose
        // detail is some other text.
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("not there yet") << 404 << std::optional<QString>() << ApproversConfigScreen::kServerNotUpdated;
        QTest::newRow("404 with another detail")
            << 404 << std::optional<QString>(u"falhou"_qs) << ApproversConfigScreen::kLoadFailed;
        QTest::newRow("detail naming a 404")
            << 500 << std::optional<QString>(u"rota 404"_qs) << ApproversConfigScreen::kServerNotUpdated;
        QTest::newRow("other") << 500 << std::optional<QString>(u"falhou"_qs) << ApproversConfigScreen::kLoadFailed;
    }
    void loadFailureShowsOnlyItsText() {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, detail);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // Set before the page is opened, because the page starts loading by itself.
        fx.server().script("GET", kPath, DevScript{.status = status, .detail = detail});
        auto page = open(fx);
        QVERIFY(loaded(page->screen));
        // QTEST compares with the column of that name in the current data row, which is why the
        // text is not fetched above.
        QTEST(*page->screen->error(), "text");
        QCOMPARE(page->screen->findChild<QLabel*>(u"loadError"_qs)->text(), *page->screen->error());
        QVERIFY(page->screen->findChild<QLabel*>(u"loadError"_qs)->isVisible());
        // Without loaded lists the page offers neither an import nor a save.
        QVERIFY(!page->screen->importButton()->isVisible());
        QVERIFY(!page->screen->saveButton()->isVisible());
    }

    void editsStayLocalUntilSaved() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        ApproversConfigScreen* s = page->screen;
        QVERIFY(loaded(s));
        QCOMPARE(cardTitles(s), (QStringList{u"Financeiro"_qs, u"Pesquisa & Desenvolvimento"_qs, u"Recursos Humanos"_qs}));
        QVERIFY(s->saveButton()->isVisible() && s->importButton()->isVisible());

        // An IT approver typed with blanks around it, by keyboard.
        auto* tiCard = s->findChild<QWidget*>(u"tiCard"_qs);
        tiCard->findChild<ChatButton*>(u"addEmail"_qs)->click();
        TextEntryDialog* dialog = openDialog<TextEntryDialog>(page->window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"dialogTitle"_qs)->text(), u"Adicionar aprovador da TI"_qs);
        // The keys go straight to the field, so the test first waits until the dialog has given it
        // the focus, as it would be for someone typing.
        QTRY_VERIFY(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), u"  nova.ti@grupodornell.com.br "_qs);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // The seed has two IT approvers and this makes three. The blanks typed on both sides are
        // trimmed away.
        QTRY_COMPARE(s->ti().size(), 3);
        QCOMPARE(s->ti().last(), u"nova.ti@grupodornell.com.br"_qs);

        // A blank answer adds nothing.
        tiCard = s->findChild<QWidget*>(u"tiCard"_qs);
        // The IT card is looked up again after the change and not reused, as an edit may have
        // rebuilt it. Its button opens a new dialog.
        tiCard->findChild<ChatButton*>(u"addEmail"_qs)->click();
        dialog = openDialog<TextEntryDialog>(page->window.get());
        QTest::keyClicks(dialog->field(), u"   "_qs);
        dialog->confirmButton()->click();
        // Gives a wrongly accepted blank entry time to show up in the list.
        QTest::qWait(50);
        QCOMPARE(s->ti().size(), 3);

        // Removing a chip takes the first equal entry; removing an area needs no question.
        for (TagChip* chip : s->findChild<QWidget*>(u"tiCard"_qs)->findChildren<TagChip*>())
            if (chip->text() == u"thiago.albuquerque@grupodornell.com.br"_qs) chip->removeButton()->click();
        QCOMPARE(s->ti(), (QStringList{u"carolina.menezes@grupodornell.com.br"_qs, u"nova.ti@grupodornell.com.br"_qs}));
        // Index 1 is the middle one of the three areas listed above, so the first and the last
        // remain.
        s->findChildren<approvers_screen::SectionCard*>(u"areaCard"_qs).value(1)->removeButton()->click();
        QCOMPARE(cardTitles(s), (QStringList{u"Financeiro"_qs, u"Recursos Humanos"_qs}));

        // An offered name creates the area as offered; a repeated name makes a second card.
        s->newAreaButton()->click();
        dialog = openDialog<TextEntryDialog>(page->window.get());
        // The dialog offers five ready names. Clicking one is an answer in itself, with no need
        // for the confirm button.
        QCOMPARE(dialog->chips().size(), 5);
        dialog->chips().at(0)->click();
        QTRY_COMPARE(cardTitles(s).size(), 3);
        QCOMPARE(cardTitles(s).last(), u"Financeiro"_qs);
        // The new area is added at the end and starts without approvers, even though an area with
        // the same name already has some.
        QCOMPARE(s->findChildren<QLabel*>(u"sectionDescription"_qs).last()->text(), u"0 gestor(es)"_qs);

        // Everything up to here was an edit on the page, so no save may have been sent yet.
        QVERIFY(lastPut(fx.server()).isEmpty());
        s->saveButton()->click();
        QTRY_COMPARE(s->snackBar()->text(), ApproversConfigScreen::kSaved);
        QCOMPARE(s->snackBar()->look(), SnackLook::Success);
        // Compared as whole text, so the order of keys, people and areas counts too. The two areas
        // with the same name go out as separate entries, the second with an empty list.
        QCOMPARE(lastPut(fx.server()),
                 QByteArray(R"({"ti":["carolina.menezes@grupodornell.com.br","nova.ti@grupodornell.com.br"],"areas":[)"
                            R"({"name":"Financeiro","approvers":["beatriz.fonseca@grupodornell.com.br","rafael.tavares@grupodornell.com.br"]},)"
                            R"({"name":"Recursos Humanos","approvers":["juliana.ribeiro@grupodornell.com.br"]},)"
                            R"({"name":"Financeiro","approvers":[]}]})"));
        QVERIFY(!s->isSaving() && s->saveButton()->isEnabled());

        // A failed save keeps the edits and says why.
        fx.server().script("PUT", kPath, DevScript{.status = 500, .detail = u"Banco fora do ar."_qs});
        s->saveButton()->click();
        QTRY_VERIFY(s->snackBar()->text().startsWith(u"Erro ao salvar: "_qs));
        QCOMPARE(s->snackBar()->look(), SnackLook::ErrorAccent);
        QCOMPARE(cardTitles(s).size(), 3);
    }

    void importMergesWithoutSaving() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        ApproversConfigScreen* s = page->screen;
        QVERIFY(loaded(s));

        // A closed Microsoft window ends the import without a word.
        fx.answerDialogAs({});
        s->importButton()->click();
        QTRY_VERIFY(!s->isImporting());
        QVERIFY(s->snackBar()->isHidden());
        // Without a sign-in there is no token, so the directory is not asked at all.
        QCOMPARE(fx.server().requestsTo(kGraphUsers).size(), 0);

        // Graph refuses: its text, the lists as they were.
        fx.answerDialogAs(SignedInFixture::kAdmin);
        const QList<AreaApprovers> before = s->areas();
        // Refuses one request only, so the import after it gets the server's normal answer.
        fx.server().script("GET", kGraphUsers, DevScript{.status = 403, .times = 1});
        s->importButton()->click();
        QTRY_VERIFY(!s->isImporting());
        QCOMPARE(s->snackBar()->text(),
                 u"O Microsoft Graph recusou a consulta (403). Verifique se a permissão delegada User.Read.All tem "
                 "admin consent no app registration do Tessuro e faça login novamente."_qs);
        QCOMPARE(s->areas(), before);

        // A save pressed during an import sends the lists as they are then.
        DevScript slow;
        // Holds the directory's answer for 400 ms, which leaves room to press save while the
        // import is still running.
        slow.delay = 400ms;
        slow.times = 1;
        fx.server().script("GET", kGraphUsers, slow);
        s->importButton()->click();
        // The refused request was the first one, so a count of two shows that the slow one has
        // reached the server.
        QTRY_VERIFY(fx.server().requestsTo(kGraphUsers).size() >= 2);
        QVERIFY(s->isImporting() && !s->importButton()->isEnabled());
        s->saveButton()->click();
        QTRY_VERIFY(!lastPut(fx.server()).isEmpty());
        // The capitalised word appears in the names of imported areas. The addresses have it in
        // lower case and do not match this case-sensitive search, so its absence shows that the
        // save held the lists from before the import.
        QVERIFY(!lastPut(fx.server()).contains("Grupodornell"));
        QTRY_VERIFY(!s->isImporting());
        QCOMPARE(s->snackBar()->text(),
                 u"Importado do AD: 6 área(s) nova(s), 1 atualizada(s). Revise e salve."_qs);
        // "Pesquisa & Desenvolvimento" (the department alone) met the page's own area.
        QCOMPARE(s->areas().size(), 9);
        // An import into an existing area joins the people: both approvers are in the list, each
        // of them once.
        QCOMPARE(s->areas().at(1).approvers,
                 (QStringList{u"rafael.tavares@grupodornell.com.br"_qs, u"helena.castro@grupodornell.com.br"_qs}));
        // Three areas were there and six are new, which makes nine. The new ones come after the
        // existing ones, so index 3 is the first imported area.
        QCOMPARE(s->areas().at(3).name, u"Financeiro · Grupodornell"_qs);
        // Counts the requests to the save path so far, so that the check after the second import
        // can show that none was added.
        const int puts = int(fx.server().requestsTo(kPath).size());

        // A second import only counts updates; nothing was saved by it.
        s->importButton()->click();
        // The six areas added before and the one updated then are all known now, which gives 0 new
        // and 7 updated. The list must stay at nine.
        QTRY_COMPARE(s->snackBar()->text(), u"Importado do AD: 0 área(s) nova(s), 7 atualizada(s). Revise e salve."_qs);
        QCOMPARE(s->areas().size(), 9);
        QCOMPARE(int(fx.server().requestsTo(kPath).size()), puts);
    }

    // Escape leaves at once without edits; with edits it asks first, and
    // only a yes leaves. A save makes the edits saved ones.
    void escapeAsksBeforeDroppingEdits_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void escapeAsksBeforeDroppingEdits() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        ApproversConfigScreen* s = page->screen;
        QVERIFY(loaded(s));
        page->window->activateWindow();
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Escape);
        // Nothing has been edited, so the callback runs within the key press and no waiting is
        // needed.
        QCOMPARE(page->backs, 1);

        // Removes the first area found, leaving two of the three, and so gives the page an unsaved
        // edit.
        s->findChild<ChatButton*>(u"removeArea"_qs)->click();
        QTest::keyClick(s, Qt::Key_Escape);
        QuestionDialog* question = nullptr;
        // The lambda stores what it finds in question, so the pointer is ready for use once the
        // wait succeeds. It is searched for again each time, as the dialog appears only after the
        // key press.
        QVERIFY(QTest::qWaitFor([&] { return (question = page->window->findChild<QuestionDialog*>()) && question->isVisible(); }));
        QCOMPARE(page->backs, 1);
        painttest::shoot(page->window.get(), u"approvers_escape_question_"_qs + (dark ? u"dark"_qs : u"light"_qs));
        question->noButton()->click();
        // Waits until the dialog is gone and not merely hidden, so that the next search cannot
        // find the old one.
        QVERIFY(QTest::qWaitFor([&] { return !page->window->findChild<QuestionDialog*>(); }));
        QCOMPARE(page->backs, 1);
        QCOMPARE(cardTitles(s).size(), 2);  // the edit is still there

        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return (question = page->window->findChild<QuestionDialog*>()) && question->isVisible(); }));
        question->yesButton()->click();
        // The callback here only counts, so the page stays open with its edit after leaving, and
        // the save below can go on with it.
        QVERIFY(QTest::qWaitFor([&] { return page->backs == 2; }));

        // Saved, the same lists leave without a question.
        runTask(s->save());
        // The saved lists are now the ones that edits are compared with, so leaving is immediate
        // again and the count goes from 2 to 3.
        QTest::keyClick(s, Qt::Key_Escape);
        QCOMPARE(page->backs, 3);
    }

    void closedPageIgnoresLateAnswers_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("load") << u"load"_qs;
        QTest::newRow("save") << u"save"_qs;
        QTest::newRow("import") << u"import"_qs;
    }
    void closedPageIgnoresLateAnswers() {
        QFETCH(QString, step);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        DevScript slow;
        // The answer comes after 300 ms. The page is deleted well before that, and the 600 ms wait
        // afterwards covers its arrival.
        slow.delay = 300ms;
        auto page = open(fx);
        if (step == u"load"_qs) {
            // Set right after the page is built, before the test turns the event loop again, so
            // the page's own first load meets the delay.
            fx.server().script("GET", kPath, slow);
        } else {
            QVERIFY(loaded(page->screen));
            fx.server().script(step == u"save"_qs ? "PUT" : "GET", step == u"save"_qs ? kPath : kGraphUsers, slow);
            (step == u"save"_qs ? page->screen->saveButton() : page->screen->importButton())->click();
            QTRY_VERIFY(!fx.server().requests().isEmpty());
        }
        // Lets the request get under way before the page is deleted.
        QTest::qWait(50);
        // Deleting a child removes it from its parent, so the window does not delete it a second
        // time. A late answer that still touched the page would show up here as a crash or a stray
        // notice.
        delete page->screen;
        QTest::qWait(600);  // the answer arrives and finds nobody
        QVERIFY(page->window->findChildren<SnackBar*>().isEmpty());
    }

    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("empty");
        QTest::newRow("light areas") << false << false;
        QTest::newRow("dark areas") << true << false;
        QTest::newRow("light empty") << false << true;
        QTest::newRow("dark empty") << true << true;
    }
    void screenshots() {
        QFETCH(bool, dark);
        QFETCH(bool, empty);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // The areas are cleared in the server's data before the page loads, so the page gets a
        // successful but empty answer and not an error.
        if (empty) fx.server().seed().suggestions.areas.clear();
        auto page = open(fx);
        QVERIFY(loaded(page->screen));
        if (empty) QVERIFY(page->screen->findChild<QWidget*>(u"emptyAreas"_qs)->isVisible());
        // Gives layout and painting time to settle before the picture is taken.
        QTest::qWait(50);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        painttest::shoot(page->screen, QStringLiteral("approvers_%1_%2").arg(theme, empty ? u"empty"_qs : u"areas"_qs));
        if (empty) return;
        // A save on its way: its spinner where the icon was, the import still free.
        DevScript slow;
        slow.delay = std::chrono::milliseconds(400);
        slow.times = 1;
        fx.server().script("PUT", kPath, slow);
        page->screen->saveButton()->click();
        // Checked straight after the click, because the button must turn busy before any answer
        // can arrive. The 400 ms delay keeps it so for the picture.
        QVERIFY(page->screen->saveButton()->isBusy());
        QVERIFY(page->screen->importButton()->isEnabled());
        QTest::qWait(30);
        painttest::shoot(page->screen, QStringLiteral("approvers_%1_saving").arg(theme));
        // Lets the save finish before the page and the session are destroyed.
        QTRY_VERIFY(!page->screen->saveButton()->isBusy());
    }
};

QTEST_MAIN(TestApproversConfigScreen)
#include "tst_approvers_config_screen.moc"
