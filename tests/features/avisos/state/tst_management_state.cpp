/*
 * Drives the announcement management page state against an in-process server, from filled form to
 * stored record, including replies that arrive late or fail. A test makes the page, sets the form,
 * scripts the server's next replies and runs the publish task; it then compares the requests the
 * server recorded, its stored records, the form and the notices shown. The fixture, the page and
 * the notice list are shared by the helpers and rebuilt or emptied before a test runs. Scripted
 * replies have to be in place before the call that triggers the request, because a change of mode
 * or company can start a count at once.
 */
#include "core/auth/auth_controller.h"
#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/avisos/state/management_state.h"
#include "seed_announcement_history.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using namespace avisos_admin;

namespace {
// Three separate paths, though the first is a prefix of the others. The tests count on requests
// being recorded by exact path: an upload to the attachment path must not show up among the
// requests to the base path, or the number of published records would be wrong.
const QString kBase = u"/api/announcements"_qs;
const QString kAlcance = u"/api/announcements/alcance"_qs;
const QString kUpload = u"/api/announcements/attachment"_qs;
// A seeded user without the announcements right.
const QString kNoRight = u"beatriz.fonseca@grupodornell.com.br"_qs;
}  // namespace

// Qt Test calls init before a test function and cleanup after it, for a data-driven test once per
// row, so rows don't see one another's records. The helpers above the slots are plain members and
// are not run as tests.
class TestManagementState : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Declared after the fixture so that it is destroyed first: the page is given raw pointers to
    // the fixture's services.
    std::unique_ptr<AnnouncementManagementPageState> page;
    // Texts gathered through the connection in make. Cleared in init and not in make, so a test
    // that makes several pages checks the notices of all of them together.
    QStringList notices;

    // Builds a page with a fresh form over the fixture's services. It can be called again within a
    // test, as when a page has been closed; the server keeps its records and request log in
    // between.
    void make() {
        Services& s = fx->services();
        ManagementDeps deps;
        deps.repository = &s.announcementRepository();
        deps.announcements = &s.announcementNotifier();
        deps.history = &s.announcementHistory();
        deps.clock = &s.clock();
        // Asks the auth controller at the time of the call, so a sign-out during a publish is
        // seen. An empty string means nobody is signed in. The reference is into the fixture,
        // which must outlive the page.
        deps.signedInEmail = [&auth = s.authController()] {
            return auth.state().user ? auth.state().user->email : QString();
        };
        // Handed over as a function and not as a number, so that the page can read the current
        // generation again after a wait.
        deps.sessionGeneration = [&auth = s.authController()] { return auth.sessionGeneration(); };
        page = std::make_unique<AnnouncementManagementPageState>(deps, SignedInFixture::kAdmin);
        // The connection ends with the page, so a page that has been reset adds nothing to the
        // list.
        connect(page.get(), &AnnouncementManagementPageState::notice, this,
                [this](const QString& text, bool) { notices << text; });
    }
    // The defaults carry spaces and a line break around the text, which lets a test tell the
    // trimmed text on the wire from the raw text the form keeps.
    void fill(const QString& title = u"  Título  "_qs, const QString& message = u" Mensagem \n"_qs) {
        page->setTitle(title);
        page->setMessage(message);
    }
    // Bodies of the publishing requests, in the order the server recorded them. A body that can't
    // be read as JSON still counts, as a null value, so the size stays the number of POSTs.
    QList<Json> posted() const {
        QList<Json> out;
        for (const DevRequest& r : fx->server().requestsTo(kBase))
            if (r.method == "POST") out << r.json().value_or(Json());
        return out;
    }
    // A filled urgent pop-up whose first count answers after 300 ms.
    void fillPopupWhileCounting() {
        make();
        fill();
        // Must come before the mode is chosen, since choosing a pop-up starts the count. The delay
        // is used up by that first count; the next one is answered at once.
        fx->server().script("GET", kAlcance, DevScript{.delay = 300ms, .times = 1});
        page->selecionarModo(AnnouncementMode::popupUrgente);
    }
    int counts() const { return int(fx->server().requestsTo(kAlcance).size()); }
    // Makes a confirmation that gives a fixed reply and, if asked is given, counts how often it
    // was put. The counter must outlive the press. The captures live in the lambda and not in the
    // coroutine; that holds here because a QCoro task starts at once and this body never suspends.
    static AnnouncementManagementPageState::Confirm answer(bool yes, int* asked = nullptr) {
        return [yes, asked]() -> QCoro::Task<bool> {
            if (asked) ++*asked;
            co_return yes;
        };
    }
    // Looks straight into the server's records, past the app's own lists. Null means the server
    // holds no such record, which is how a lost announcement shows; dereference it only where the
    // record must exist.
    const Json* stored(const QString& id) { return fx->server().seed().announcements.find(id); }
    // Reads the record through the repository, so the test edits the same parsed form the app
    // would. An unknown id gives a default announcement and not a failure.
    TessuroAnnouncement fromServer(const QString& id) {
        for (const TessuroAnnouncement& a : runTask(fx->services().announcementRepository().list(true)))
            if (a.id == id) return a;
        return {};
    }

private Q_SLOTS:
    // The history records are added before the sign-in, so that they are there for whatever a
    // signed-in session loads. The fixture must be ready before its server can be seeded.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        DevAnnouncementHistory::addTo(fx->server().seed().announcements);
        QVERIFY(fx->signIn());
        notices.clear();
    }
    // The page goes before the services it points to.
    void cleanup() {
        page.reset();
        fx.reset();
    }

    // A fresh form; a mural goes out at once without confirmation or count, trimmed.
    void muralPublishesWithoutConfirmation() {
        make();
        const AnnouncementForm& f = page->form();
        QCOMPARE(f.targetCompany, u"Todas"_qs);
        QCOMPARE(f.recurrence, AnnouncementRecurrence::none);
        QCOMPARE(f.modo, AnnouncementMode::mural);
        // Compared with the fixture's clock and not the system date, so the thirty days hold
        // whenever the test runs.
        QCOMPARE(f.expiresDate, fx->fakes().clock->current.addDays(30).date());
        QVERIFY(!page->canPress());
        // A title of spaces alone counts as empty, even with a message present.
        fill(u"   "_qs, u"texto"_qs);
        QVERIFY(!page->canPress());
        fill();
        QVERIFY(page->canPress());
        // The confirmation would refuse, so a mural that did ask would fail twice: the counter
        // would be 1 and nothing would be posted.
        int asked = 0;
        runTask(page->saveAnnouncement(answer(false, &asked)));
        QCOMPARE(asked, 0);
        QCOMPARE(counts(), 0);
        QCOMPARE(posted().size(), 1);
        const Json sent = posted().first();
        QCOMPARE(lenient::textForm(sent, "title"), u"Título"_qs);
        QCOMPARE(lenient::textForm(sent, "message"), u"Mensagem"_qs);
        QVERIFY(lenient::member(sent, "scheduled_for").is_null());
        QCOMPARE(notices, QStringList{AnnouncementManagementPageState::kPublished});
        QVERIFY(page->form().title.isEmpty());
        QVERIFY(!page->form().saving);
    }

    // A pop-up waits for the newest count, then asks; a dismissal sends nothing.
    void popupWaitsForTheNewestCount() {
        fillPopupWhileCounting();
        QVERIFY(page->form().contandoAlcance);
        // Both values start as the wrong answer, so the comparisons below fail if the confirmation
        // is never reached.
        std::optional<int> seenAtConfirm;
        bool countingAtConfirm = true;
        auto confirm = [&]() -> QCoro::Task<bool> {
            seenAtConfirm = page->form().alcance;
            countingAtConfirm = page->form().contandoAlcance;
            co_return false;
        };
        // The task runs up to its first wait at once and is kept here, so the test can act while
        // the press is held by the count.
        auto saving = page->saveAnnouncement(confirm);
        // A second press while the first waits does nothing.
        runTask(page->saveAnnouncement(confirm));
        page->setTargetCompany(u"Servitra"_qs);  // a newer count, answered at once
        runTask(std::move(saving));
        QCOMPARE(countingAtConfirm, false);
        // 312 is the reach of the newly chosen company. The first count, for everyone, would have
        // given 1280, so this shows that the question was put with the newer figure.
        QCOMPARE(seenAtConfirm, std::optional<int>(312));
        QCOMPARE(posted().size(), 0);
        QVERIFY(notices.isEmpty());
        QVERIFY(!page->form().saving);
        // One count from choosing the mode and one from changing the company; neither press starts
        // a further one.
        QTRY_COMPARE(fx->server().requestsTo(kAlcance).size(), 2);
    }

    // The page closing while a press waits for the count ends the press:
    // nothing asked, nothing sent, and no task left waiting for good.
    void closingWhileAPressWaitsForTheCountEndsThePress() {
        fillPopupWhileCounting();
        QVERIFY(page->form().contandoAlcance);
        int asked = 0;
        auto saving = page->saveAnnouncement(answer(true, &asked));
        // The press counts as awaiting confirmation already while it waits for the count, before
        // the question is put.
        QVERIFY(page->isAwaitingConfirmation());
        page.reset();
        // Checked with a limit before the task is run to its end: a press left hanging fails here
        // after two seconds, well past the 300 ms of the count, and does not block the test.
        QTRY_VERIFY_WITH_TIMEOUT(saving.isReady(), 2000);
        runTask(std::move(saving));
        QCOMPARE(asked, 0);
        QCOMPARE(posted().size(), 0);
        QVERIFY(notices.isEmpty());
    }

    // Two quick target changes whose first answer arrives last: only the second count shows.
    void olderCountIsDroppedWhole() {
        make();
        fx->server().script("GET", kAlcance, DevScript{.delay = 400ms, .times = 1});
        page->selecionarModo(AnnouncementMode::popup);  // Todas: 1280, slow
        page->setTargetCompany(u"Quellon"_qs);           // 1, at once
        QTRY_VERIFY(!page->form().contandoAlcance);
        QCOMPARE(page->form().alcance, std::optional<int>(1));
        QCOMPARE(page->resumoAlcance(), u"1 pessoa"_qs);
        // Long enough for the first answer, held for 400 ms, to arrive after the second. If it
        // were taken, the reach would jump from 1 to 1280.
        QTest::qWait(600);
        QCOMPARE(page->form().alcance, std::optional<int>(1));
        QVERIFY(!page->form().contandoAlcance);
        // An answer without a number is an uncounted reach.
        page->setTargetCompany(u"Ykon"_qs);
        QTRY_VERIFY(!page->form().contandoAlcance);
        // A failed count ends the counting and sets its own flag, so the summary can tell a reach
        // that is unknown from one of zero.
        QVERIFY(page->form().alcanceFalhou);
        QCOMPARE(page->resumoAlcance(), u"não foi possível contar"_qs);
        // The mural clears it.
        page->selecionarModo(AnnouncementMode::mural);
        QVERIFY(!page->form().alcance && !page->form().alcanceFalhou && !page->form().contandoAlcance);
    }

    // Uploads one after the other; an empty URL drops that attachment; server entries go as they are.
    void uploadsInOrder() {
        QTemporaryDir dir;
        QStringList files;
        for (const QString& name : {u"a.pdf"_qs, u"b.png"_qs, u"c.xlsx"_qs}) {
            // The file object ends with the loop turn, which closes it and writes its bytes out
            // before the upload reads the path.
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
            files << f.fileName();
        }
        make();
        fill();
        // The server entry stands between local files on purpose: three uploads must give four
        // paths, with the server's address still in second place.
        page->addAttachments({{AttachmentEntry::Kind::localFile, files[0]},
                              {AttachmentEntry::Kind::onServer, u"/api/announcements/files/9__x.pdf"_qs},
                              {AttachmentEntry::Kind::localFile, files[1]},
                              {AttachmentEntry::Kind::localFile, files[2]}});
        QStringList events;
        // Sending and answering are noted in one list so that their order can be compared. The
        // lambdas refer to local variables; the publish is run to its end before these go out of
        // scope.
        connect(&fx->server(), &DevServer::requestReceived, this, [&](const QString&, const QString& path) {
            if (path == kUpload) events << u"sent"_qs;
        });
        connect(&fx->server(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path == kUpload) events << u"answered"_qs;
        });
        // A slow first answer: were the uploads parallel, the second would be sent before it.
        fx->server().script("POST", kUpload, DevScript{.delay = 150ms, .times = 1});
        runTask(page->saveAnnouncement(answer(true)));
        QCOMPARE(events, (QStringList{u"sent"_qs, u"answered"_qs, u"sent"_qs, u"answered"_qs, u"sent"_qs,
                                      u"answered"_qs}));
        const Json paths = lenient::member(posted().first(), "attachment_paths");
        QCOMPARE(paths.size(), std::size_t(4));
        QCOMPARE(QString::fromStdString(paths[1].get<std::string>()), u"/api/announcements/files/9__x.pdf"_qs);
        // A local file is never sent as a server address.
        for (const Json& p : paths) QVERIFY(!QString::fromStdString(p.get<std::string>()).startsWith(dir.path()));
    }

    void emptyUploadUrlDropsThatAttachment() {
        QTemporaryDir dir;
        QFile f(dir.filePath(u"a.pdf"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Closed so that the content is on disk before the upload opens the file.
        f.close();
        make();
        fill();
        page->addAttachments({{AttachmentEntry::Kind::localFile, f.fileName()}});
        // The upload succeeds by its status but names no address. The announcement still goes out,
        // with an empty list of paths and the usual notice.
        fx->server().script("POST", kUpload, DevScript::answer(200, R"({"url":""})"));
        runTask(page->saveAnnouncement(answer(true)));
        QCOMPARE(lenient::member(posted().first(), "attachment_paths").size(), std::size_t(0));
        QCOMPARE(notices, QStringList{AnnouncementManagementPageState::kPublished});
    }

    // Republishing deletes, then creates under the same id; the register keeps the earlier text.
    void republishReplacesUnderTheSameId() {
        make();
        AnnouncementList& home = fx->services().announcements();
        // The home list has to be watched and loaded before the publish, so that the checks at the
        // end see a list that already held the old record. The matching unwatch is at the end of
        // the test.
        home.watch();
        QTRY_COMPARE(home.state().status, AnnouncementList::Status::Ready);
        const TessuroAnnouncement old = fromServer(DevAnnouncementHistory::kUrgente);
        page->onEditar(old);
        QCOMPARE(page->form().editingId, std::optional<QString>(old.id));
        QCOMPARE(page->form().modo, AnnouncementMode::popupUrgente);
        // Editing an urgent pop-up starts a count by itself. It is left to finish before the
        // company changes, which asks for another.
        QTRY_VERIFY(!page->form().contandoAlcance);
        page->setMessage(u"Texto novo"_qs);
        page->setTargetCompany(u"Marvesa"_qs);
        runTask(page->saveAnnouncement(answer(true)));
        // The first request to the record's own path is the deletion; the new text then goes as a
        // POST to the base path with the old id in its body.
        QCOMPARE(fx->server().requestsTo(kBase + u"/"_qs + old.id).first().method, QByteArray("DELETE"));
        QCOMPARE(lenient::textForm(posted().last(), "id"), old.id);
        QCOMPARE(lenient::textForm(*stored(old.id), "message"), u"Texto novo"_qs);
        // After a success the form leaves editing and returns to a mural, but the company chosen
        // last stays for the next announcement.
        QVERIFY(!page->form().editingId);
        QCOMPARE(page->form().targetCompany, u"Marvesa"_qs);  // kept
        QCOMPARE(page->form().modo, AnnouncementMode::mural);
        // The home list holds the record once, in its new text.
        int held = 0;
        // Adds one for a match, so 0 would mean the record was lost from the list and 2 that the
        // old text stayed beside the new.
        for (const TessuroAnnouncement& a : home.state().avisos) held += a.id == old.id;
        QCOMPARE(held, 1);
        QCOMPARE(home.state().avisos.first().message, u"Texto novo"_qs);
        home.unwatch();
    }

    // A create that fails after the delete puts the old record back, and says so.
    void failedCreatePutsTheOldOneBack_data() {
        // The flag decides whether the second POST, which puts the old record back, fails as well.
        // The notice is the same failure text with a different ending in each case.
        QTest::addColumn<bool>("restoreFails");
        QTest::addColumn<QString>("text");
        QTest::newRow("put back") << false
                                  << u"Não foi possível publicar o aviso. Tente novamente."_qs +
                                         AnnouncementManagementPageState::kEarlierKept;
        QTest::newRow("lost") << true
                              << u"Não foi possível publicar o aviso. Tente novamente."_qs +
                                     AnnouncementManagementPageState::kEarlierLost;
    }
    void failedCreatePutsTheOldOneBack() {
        QFETCH(bool, restoreFails);
        QFETCH(QString, text);
        make();
        const TessuroAnnouncement old = fromServer(u"av-h03"_qs);
        page->onEditar(old);
        page->setTitle(u"Outro título"_qs);
        // Creating and restoring are both POSTs to the base path. With one scripted failure the
        // create fails and the restore passes; with two, both fail and the record is gone from the
        // server.
        fx->server().script("POST", kBase, DevScript{.status = 500, .detail = u"falhou"_qs, .times = restoreFails ? 2 : 1});
        runTask(page->saveAnnouncement(answer(true)));
        QCOMPARE(notices, QStringList{text});
        QCOMPARE(stored(old.id) != nullptr, !restoreFails);
        if (!restoreFails) QCOMPARE(lenient::textForm(*stored(old.id), "title"), old.title);
        // The form stays in editing with the text as typed, so the person can press again without
        // losing work, even when the old record is lost.
        QCOMPARE(page->form().editingId, std::optional<QString>(old.id));
        QCOMPARE(page->form().title, u"Outro título"_qs);
        QVERIFY(!page->form().saving);
    }

    void failureTexts() {
        make();
        fill();
        // A 404 with a plain text body stands for a server that lacks the route, and gets its own
        // text in place of the general one.
        fx->server().script("POST", kBase, DevScript::answer(404, "nada", "text/plain"));
        runTask(page->saveAnnouncement(answer(true)));
        QCOMPARE(notices, QStringList{u"Servidor ainda não atualizado — avisos indisponíveis no momento."_qs});
        QCOMPARE(page->form().title, u"  Título  "_qs);
    }

    // An expiry day before the schedule's day sends nothing.
    void expiryBeforeScheduleIsNotPublished() {
        make();
        fill();
        page->setScheduled(true);
        // Schedule on day 10 and expiry on day 5 from the fixture's today. The block has a reason
        // to show, and a press made anyway returns without a request or a notice.
        page->setScheduledDate(fx->fakes().clock->current.date().addDays(10));
        page->setExpiresDate(fx->fakes().clock->current.date().addDays(5));
        QVERIFY(!page->publishBlock().isEmpty());
        QVERIFY(!page->canPress());
        runTask(page->saveAnnouncement(answer(true)));
        QCOMPARE(posted().size(), 0);
        QVERIFY(notices.isEmpty());
    }

    // Late answers: a page closed during a count or a publish, a sign-out during a publish.
    void lateAnswersChangeNothing() {
        make();
        fx->server().script("GET", kAlcance, DevScript{.delay = 200ms, .times = 1});
        page->selecionarModo(AnnouncementMode::popup);
        page.reset();
        QTest::qWait(300);  // the stopped count's answer reaches nobody

        make();
        fill();
        fx->server().script("POST", kBase, DevScript{.delay = 200ms, .times = 1});
        detached(page->saveAnnouncement(answer(true)), u"test publish"_qs);
        // The page is closed only once the server has the POST, so it is the reply that comes late
        // and not the request.
        QTRY_COMPARE(posted().size(), 1);
        page.reset();
        // The size is tested first because the list may be empty until the delayed create is
        // carried out. The wait after it gives the reply time to come back to the app.
        QTRY_VERIFY(fx->server().seed().announcements.announcements.size() > 0 &&
                    lenient::textForm(fx->server().seed().announcements.announcements.first(), "title") ==
                        u"Título"_qs);
        QTest::qWait(100);
        QVERIFY(notices.isEmpty());

        make();
        fill();
        fx->server().script("POST", kBase, DevScript{.delay = 200ms, .times = 1});
        auto saving = page->saveAnnouncement(answer(true));
        // Two, because the server's log still holds the publish of the page closed above.
        QTRY_COMPARE(posted().size(), 2);
        runTask(fx->auth().signOut());
        runTask(std::move(saving));
        QVERIFY(notices.isEmpty());
        // A press cut off by the sign-out leaves the form as it stood, so the saving flag is not
        // cleared.
        QVERIFY(page->form().saving);  // nothing of the page changes after the person left
    }

    // A publish that has started goes on when its page closes while a reply
    // is out (the DELETE of a republish, the upload of a new mural's file):
    // the record goes out as it was confirmed, the history reloads, a failed
    // create puts the replaced record back, and nothing is said to a page
    // that is gone. A sign-out at the same moment sends nothing more.
    void publishOutlivesItsPage_data() {
        // The first column picks the request that is held: the DELETE of a republish or the upload
        // of a new mural. The second adds a sign-out at that moment, and the third makes the
        // create after the DELETE fail.
        QTest::addColumn<bool>("republish");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("createFails");
        QTest::newRow("republish, page closed during the DELETE") << true << false << false;
        QTest::newRow("republish, page closed, the create fails") << true << false << true;
        QTest::newRow("new mural, page closed during its upload") << false << false << false;
        QTest::newRow("republish, sign-out during the DELETE") << true << true << false;
        QTest::newRow("new mural, sign-out during its upload") << false << true << false;
    }
    void publishOutlivesItsPage() {
        QFETCH(bool, republish);
        QFETCH(bool, signOut);
        QFETCH(bool, createFails);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"cartaz.png"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        make();
        AnnouncementList& home = fx->services().announcements();
        home.watch();
        QTRY_COMPARE(home.state().status, AnnouncementList::Status::Ready);
        const TessuroAnnouncement old = fromServer(u"av-h03"_qs);
        if (republish) {
            page->onEditar(old);
            page->setTitle(u"Título republicado"_qs);
        } else {
            fill(u"Mural novo"_qs, u"Com cartaz"_qs);
            page->addAttachments({{AttachmentEntry::Kind::localFile, file.fileName()}});
        }
        // Path and method of the request during which the page closes. The same pair scripts the
        // delay and is matched in the listener below, so the two must agree.
        const QString held = republish ? kBase + u"/"_qs + old.id : kUpload;
        const QByteArray heldMethod = republish ? "DELETE" : "POST";
        fx->server().script(heldMethod, held, DevScript{.delay = 300ms, .times = 1});
        // Fails once, so the POST that puts the old record back goes through.
        if (createFails) fx->server().script("POST", kBase, DevScript{.status = 500, .detail = u"falhou"_qs, .times = 1});
        // Set up after the page and the home list have loaded, just before the press, to catch the
        // history's reload.
        QSignalSpy reloads(&fx->services().announcementHistory(), &CachedFetchSignals::changed);
        bool closed = false;
        // The page goes while the reply is held, as the screen's own goes with a sign-out or the back arrow.
        connect(&fx->server(), &DevServer::requestReceived, this, [&](const QString& method, const QString& path) {
            // The flag is set before anything else happens, so a later request to the same path
            // can't start a second sign-out. The sign-out begins before the page is destroyed, and
            // is detached because this listener can't wait for it.
            if (closed || method.toLatin1() != heldMethod || path != held) return;
            closed = true;
            if (signOut) detached(fx->auth().signOut(), u"test sign-out"_qs);
            page.reset();
        });
        auto saving = page->saveAnnouncement(answer(true));
        // The page is gone from here on; only the task and the fixture's services carry the
        // publish further, so nothing below may use the page.
        QTRY_VERIFY(closed);
        runTask(std::move(saving));
        // Passes at once in the rows without a sign-out; in the others it waits until the detached
        // sign-out has taken effect.
        QTRY_VERIFY(!fx->auth().state().signedIn() || !signOut);
        QVERIFY(notices.isEmpty());
        home.unwatch();
        if (signOut) {
            // Nothing went out after the person left, and no 401 ended a session that had ended.
            QCOMPARE(posted().size(), 0);
            QVERIFY(!fx->auth().state().error);
            return;
        }
        QCOMPARE(reloads.isEmpty(), false);
        if (createFails) {
            QVERIFY(stored(old.id));
            QCOMPARE(lenient::textForm(*stored(old.id), "title"), old.title);
            return;
        }
        QCOMPARE(posted().size(), 1);
        const Json sent = posted().first();
        if (republish) {
            QCOMPARE(lenient::textForm(sent, "id"), old.id);
            QCOMPARE(lenient::textForm(*stored(old.id), "title"), u"Título republicado"_qs);
        } else {
            QCOMPARE(lenient::textForm(sent, "title"), u"Mural novo"_qs);
            const Json paths = lenient::member(sent, "attachment_paths");
            QCOMPARE(paths.size(), std::size_t(1));
            QVERIFY(QString::fromStdString(paths[0].get<std::string>()).contains(u"cartaz"_qs));
        }
        // The home screen's list holds it at its head.
        QCOMPARE(home.state().avisos.first().title, lenient::textForm(sent, "title"));
    }

    // The stand-in refuses the page's calls to a user without the right.
    void refusesWithoutTheRight() {
        // The set-up signs in with the default account, so that session is ended first. The calls
        // then go to the repository directly, with no page in between, so it is the server's own
        // refusal that is tested.
        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(kNoRight));
        AnnouncementRepository& repo = fx->services().announcementRepository();
        QTemporaryDir dir;
        QFile f(dir.filePath(u"a.pdf"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        TessuroAnnouncement a;
        a.title = u"t"_qs;
        a.message = u"m"_qs;
        // Runs a task of whichever result type and gives the status of its error. A call that
        // succeeds gives 0, which can't be mistaken for the expected 403.
        const auto status = [](auto task) {
            try {
                runTask(std::move(task));
            } catch (const AppError& e) {
                return e.status();
            }
            return 0;
        };
        QCOMPARE(status(repo.alcance(u"Todas"_qs)), 403);
        QCOMPARE(status(repo.create(a)), 403);
        QCOMPARE(status(repo.remove(u"av-101"_qs)), 403);
        QCOMPARE(status(repo.ciencias(DevAnnouncementHistory::kUrgente)), 403);
        QCOMPARE(status(repo.uploadAttachment(f.fileName())), 403);
    }
};

// Supplies main with the application and its event loop. The generated moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestManagementState)
#include "tst_management_state.moc"
