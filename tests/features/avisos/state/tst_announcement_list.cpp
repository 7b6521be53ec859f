/*
 * Exercises the announcement list, its record parsing, the rule for who sees a record and the
 * shared history against a scriptable test server. The list tests sign in through the fixture,
 * build the list with make(), call watch() and wait for a status before they compare state, ids
 * and the requests the server recorded. Server scripts and seed changes have to be in place before
 * the call that triggers the request. Delays in those scripts hold an answer back, so a test can
 * look at the state while the request is still open.
 */
#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/state/announcement_list.h"
#include "support/failure_of.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// QTest carries column values in a QVariant, so the record needs a metatype before it can be a
// column of readsLeniently.
Q_DECLARE_METATYPE(TessuroAnnouncement)

class TestAnnouncementList : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Built from the services of fx, so it must not outlive the fixture.
    std::unique_ptr<AdvancedAnnouncementsNotifier> list;

    // The default of 45 s is longer than the waits of the tests that use it, so the timer adds no
    // request to their counts. Tests about polling pass 100 ms instead.
    void make(std::chrono::milliseconds period = 45s) {
        Services& s = fx->services();
        list = std::make_unique<AdvancedAnnouncementsNotifier>(s.announcementRepository(), s.authController(),
                                                               s.clock(), AdvancedAnnouncementsNotifier::Settings{period});
    }
    // Counts by path whatever the query, so a fetch by the history provider would be counted too.
    // No test here mixes the two.
    int loads() const { return int(fx->server().requestsTo(u"/api/announcements"_qs).size()); }
    // Keeps the order of the list, so a comparison also checks where a record was put.
    QStringList ids() const {
        QStringList out;
        for (const TessuroAnnouncement& a : list->state().avisos) out << a.id;
        return out;
    }
    // Leaves createdBy empty, which lets the create test tell the server's record from the one
    // sent.
    static TessuroAnnouncement draft(const QString& id) {
        TessuroAnnouncement a;
        a.id = id;
        a.title = u"Novo"_qs;
        a.targetCompany = u"Todas"_qs;
        return a;
    }

private Q_SLOTS:
    // QTest runs this before each test function and each data row, so seeds, scripts and recorded
    // requests never carry over. It leaves nobody signed in; a test that needs a person calls
    // signIn() itself.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
    }
    // The list goes first because it was built from the fixture's services.
    void cleanup() {
        list.reset();
        fx.reset();
    }

    void readsLeniently_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<TessuroAnnouncement>("expected");
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
        TessuroAnnouncement empty;
        // A record without an id gets one made from the current milliseconds, and localId records
        // that the server does not know it.
        empty.id = QString::number(now.toMSecsSinceEpoch());
        empty.targetCompany = u"Todas"_qs;
        empty.timestamp = now;
        empty.localId = true;
        QTest::newRow("empty object") << QByteArray("{}") << empty;
        TessuroAnnouncement full = empty;
        // The JSON holds the number 42, which must come out as text and count as a server id.
        full.id = u"42"_qs;
        full.localId = false;
        // The title keeps its blanks while the target company in the same row loses them.
        full.title = u" Título "_qs;
        full.targetCompany = u"Dornell Agro"_qs;
        // The trailing Z makes this 09:00 UTC. The scheduled time below has no zone and is read as
        // local time, 08:30 on the machine's clock.
        full.timestamp = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
        full.scheduledFor = QDateTime(QDate(2025, 3, 11), QTime(8, 30));
        // The mode is recognised despite blanks around it and capital letters.
        full.deliveryMode = AnnouncementMode::popupUrgente;
        full.visualizado = true;
        QTest::newRow("every field")
            << QByteArray(R"({"id":42,"title":" Título ","target_company":"  Dornell Agro ",)"
                          R"("timestamp":"2025-03-10T09:00:00Z","scheduled_for":"2025-03-11T08:30:00",)"
                          R"("delivery_mode":" POPUP_URGENTE ","visualizado":true})")
            << full;
        // Each unusable value falls back to what a missing field gives: the blank target to
        // "Todas", "ontem" to now, "amanhã" to no schedule, the text "true" to unseen and "banner"
        // to the default mode.
        TessuroAnnouncement odd = empty;
        QTest::newRow("blank target, unreadable dates, flag as text")
            << QByteArray(R"({"target_company":"   ","timestamp":"ontem","scheduled_for":"amanhã",)"
                          R"("visualizado":"true","delivery_mode":"banner"})")
            << odd;
    }
    void readsLeniently() {
        QFETCH(QByteArray, json);
        QFETCH(TessuroAnnouncement, expected);
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
        // Handing in the same now as the data function makes the fallback timestamp comparable.
        // Two rows make up an id from that same moment, so the second can get a later number than
        // the row expects.
        TessuroAnnouncement got = TessuroAnnouncement::fromJson(*json::parse(json), now);
        // A made-up id is the current milliseconds, or later when those were taken.
        if (expected.localId && got.id.toLongLong() >= now.toMSecsSinceEpoch()) expected.id = got.id;
        QCOMPARE(got, expected);
    }

    // Names are compared without outer blanks or case, and it is enough that one contains the
    // other: "agro" lies within "dornell agro sul". "Todas" is a wildcard as a target but not as
    // the reader's department, as the last row shows.
    void paraMimTable_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Todas") << u"Todas"_qs << u"Financeiro"_qs << true;
        QTest::newRow("todas with blanks, in capitals") << u"  TODAS "_qs << u"Financeiro"_qs << true;
        QTest::newRow("same company") << u"Financeiro"_qs << u" financeiro"_qs << true;
        QTest::newRow("contained in the department") << u"Dornell Agro"_qs << u"Dornell Agro - Financeiro"_qs << true;
        QTest::newRow("contains the department") << u"Dornell Agro Sul"_qs << u"Agro"_qs << true;
        QTest::newRow("another company") << u"Dornell Agro"_qs << u"Financeiro"_qs << false;
        QTest::newRow("no department sees only Todas") << u"Financeiro"_qs << u"Todas"_qs << false;
    }
    void paraMimTable() {
        QFETCH(QString, target);
        QFETCH(QString, empresa);
        QFETCH(bool, shown);
        TessuroAnnouncement a;
        a.targetCompany = target;
        QCOMPARE(avisos::paraMim(a, empresa), shown);
    }

    // Both conditions are needed, so they are added one at a time: neither, then watching alone,
    // then watching while signed in.
    void loadsOnlyWhileWatchedAndSignedIn() {
        make(100ms);
        QTest::qWait(150);
        QCOMPARE(loads(), 0);  // nobody signed in, nobody watching
        list->watch();
        QTest::qWait(150);
        QCOMPARE(loads(), 0);
        QVERIFY(fx->signIn());
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        QCOMPARE(list->state().avisos.size(), 4);
        // Three loads mean the first one plus two rounds of the 100 ms timer.
        QTRY_VERIFY(loads() >= 3);  // again every period
        list->unwatch();
        QVERIFY(!list->polling());
        const int settled = loads();
        // 250 ms spans two periods. A timer still running would add two loads and break the limit
        // of settled + 1.
        QTest::qWait(250);
        QVERIFY(loads() <= settled + 1);  // at most the one on its way
    }

    // The same 503 is met twice: with nothing loaded yet it gives Failed, after a good load it
    // leaves status and records as they were.
    void aFailedReloadKeepsTheList() {
        QVERIFY(fx->signIn());
        make();
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.status = 503, .detail = u"fora"_qs});
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Failed);
        QCOMPARE(list->unreadCount(), 0);
        fx->server().clearScripts();
        runTask(list->load());
        QCOMPARE(list->state().status, AnnouncementList::Status::Ready);
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.status = 503, .detail = u"fora"_qs});
        runTask(list->load());
        QCOMPARE(list->state().status, AnnouncementList::Status::Ready);
        QCOMPARE(list->state().avisos.size(), 4);
        list->unwatch();
    }

    // Unread and due are marked at once, then posted one after the other;
    // a post that fails is skipped.
    void markingEverythingSeen() {
        QVERIFY(fx->signIn());
        make();
        // The server keeps seen ids under the lower-cased login, and the entry must exist before
        // watch() starts the first load.
        fx->server().seed().announcements.seen[SignedInFixture::kAdmin.toLower()].insert(u"av-102"_qs);
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        QCOMPARE(list->unreadCount(), 2);  // av-101 and av-103; av-102 seen, av-104 not due
        QVERIFY(list->hasUnread());
        fx->server().script("POST", u"/api/announcements/av-101/visualizado"_qs, DevScript{.status = 500, .detail = u"falhou"_qs});
        // Created after the list is Ready, so the first load's own signal is not counted.
        QSignalSpy changed(list.get(), &AnnouncementList::changed);
        // The task is held rather than awaited, so the two checks below see what the call did
        // before it first waited for the server.
        auto marking = list->marcarTodosVisualizados();
        QCOMPARE(changed.size(), 1);  // before any answer
        QCOMPARE(list->unreadCount(), 0);
        runTask(std::move(marking));
        QStringList posted;
        for (const DevRequest& r : fx->server().requests())
            if (r.path.endsWith(u"/visualizado"_qs)) posted << r.path;
        // av-103 is still posted although av-101 before it was answered with 500, and the order is
        // that of the list.
        QCOMPARE(posted, (QStringList{u"/api/announcements/av-101/visualizado"_qs,
                                      u"/api/announcements/av-103/visualizado"_qs}));
        // av-101 stays marked despite its failed post, so the local mark is not taken back. av-104
        // is not due and stays unread.
        for (const TessuroAnnouncement& a : list->state().avisos)
            QCOMPARE(a.visualizado, a.id != u"av-104"_qs);

        fx->server().clearRequests();
        runTask(list->marcarTodosVisualizados());
        for (const DevRequest& r : fx->server().requests())  // nothing left to mark
            QVERIFY2(!r.path.startsWith(u"/api/announcements"_qs), qPrintable(r.path));
        list->unwatch();
    }

    // Someone else signing in never sees the last person's list.
    void aNewPersonStartsFromLoading() {
        QVERIFY(fx->signIn());
        make();
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        runTask(fx->auth().signOut());
        QVERIFY(!list->polling());
        // The delay keeps the new person's first answer away long enough for Loading to be
        // observed.
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.delay = 300ms});
        QVERIFY(fx->signIn(u"beatriz.fonseca@grupodornell.com.br"_qs));
        // watch() is not called again: the earlier one still holds, and the sign-in alone resets
        // the state and starts the load.
        QCOMPARE(list->state().status, AnnouncementList::Status::Loading);
        QVERIFY(list->state().avisos.isEmpty());
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        list->unwatch();
    }

    // Signed out, nothing reloads; the next sign-in loads at once.
    void noReloadAfterSignOut() {
        QVERIFY(fx->signIn());
        make(100ms);
        list->watch();
        QTRY_VERIFY(list->polling());
        runTask(fx->auth().signOut());
        QVERIFY(!list->polling());
        // Lets a request that was already leaving reach the server before the count is taken.
        QTest::qWait(50);
        const int settled = loads();
        // Covers three periods of 100 ms, so a surviving timer would show up in the count.
        QTest::qWait(350);
        QCOMPARE(loads(), settled);
        QCOMPARE(list->state().status, AnnouncementList::Status::Ready);  // the last list stays
        QVERIFY(fx->signIn());
        QTRY_COMPARE(loads(), settled + 1);
        QTRY_VERIFY(list->polling());
        list->unwatch();
    }

    // Signed out while the first load is on its way: no timer starts after it.
    void aSignOutDuringTheFirstLoadStartsNoTimer() {
        QVERIFY(fx->signIn());
        make(100ms);
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.delay = 300ms});
        // Has to exist before watch(), or the answer could come unseen.
        QSignalSpy answered(&fx->server(), &DevServer::requestAnswered);
        list->watch();
        QTRY_COMPARE(loads(), 1);
        runTask(fx->auth().signOut());
        // The logout is answered as well, so the wait looks at the path, argument 1 of the signal,
        // until the delayed list answer is the latest one.
        QTRY_VERIFY(!answered.isEmpty() && answered.last().at(1).toString() == u"/api/announcements"_qs);
        // Two periods and a half, enough for a wrongly started timer to send another request.
        QTest::qWait(250);
        QVERIFY(!list->polling());
        QCOMPARE(loads(), 1);
        list->unwatch();
    }

    // A reload whose answer lands while the sign-out waits for the back
    // end's logout shows nothing, and nothing more is loaded for that person.
    void aReloadAnsweredDuringTheSignOutShowsNothing() {
        QVERIFY(fx->signIn());
        make();
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        const QStringList before = ids();
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
        // Adds a record the list does not have yet, so a reload that was shown would change the
        // ids.
        fx->server().seed().announcements.announcements
            << DevAnnouncementsSeed::make("av-371", "Recesso de fim de ano", "Voltamos dia 2.", "Todas", now.constData());
        const QString path = u"/api/announcements"_qs;
        const QString logout = u"/api/auth/logout"_qs;
        // One minute is far beyond the test's run; answerDelayedNow() releases each answer by path
        // instead, which fixes the order in which they land. With times = 1 the script holds a
        // single request.
        fx->server().script("GET", path, DevScript{.delay = 1min, .times = 1});
        fx->server().script("POST", logout, DevScript{.delay = 1min, .times = 1});
        QSignalSpy answered(&fx->server(), &DevServer::requestAnswered);
        // Runs detached because the answer is held back; waiting for the task here would block the
        // test.
        detached(list->load(), u"reload"_qs);
        QTRY_COMPARE(loads(), 2);
        detached(fx->auth().signOut(), u"sign-out"_qs);
        // Once the logout request has arrived, the sign-out has begun but cannot finish, and that
        // is the moment under test.
        QTRY_COMPARE(fx->server().requestsTo(logout).size(), 1);

        QSignalSpy changed(list.get(), &AnnouncementList::changed);
        fx->server().answerDelayedNow(path);
        QTRY_VERIFY(!answered.isEmpty() && answered.last().at(1).toString() == path);
        // A load asked for during the sign-out must send nothing, so the count below stays at 2:
        // the first load and the held reload.
        runTask(list->load());
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(), before);
        QCOMPARE(loads(), 2);

        fx->server().answerDelayedNow(logout);
        // The user is cleared after the logout is answered, hence the wait.
        QTRY_VERIFY(!fx->auth().state().user);
        QCOMPARE(fx->auth().state().error, std::nullopt);
        list->unwatch();
    }

    // The server's record goes first; a failed create changes nothing.
    void createPutsTheAnswerFirst() {
        QVERIFY(fx->signIn());
        make();
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        const TessuroAnnouncement created = runTask(list->createAnnouncement(draft(u"av-900"_qs)));
        // The draft had no author, so this value can only come from the server's answer.
        QCOMPARE(created.createdBy, SignedInFixture::kAdmin);
        QCOMPARE(ids(), (QStringList{u"av-900"_qs, u"av-101"_qs, u"av-102"_qs, u"av-103"_qs, u"av-104"_qs}));
        QCOMPARE(list->state().avisos.first(), created);
        fx->server().script("POST", u"/api/announcements"_qs, DevScript{.status = 500, .detail = u"falhou"_qs});
        QSignalSpy changed(list.get(), &AnnouncementList::changed);
        // No change signal may follow either, which rules out a record that is inserted first and
        // taken out again on failure.
        QVERIFY(failureOf<AppError>(list->createAnnouncement(draft(u"av-901"_qs))));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids().size(), 5);
        list->unwatch();
    }

    // Gone before the server answers; when it cannot be reached the server's list comes back.
    void deleteIsOptimistic() {
        QVERIFY(fx->signIn());
        make();
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        // The delay leaves the server's answer open while the list without av-102 is compared.
        fx->server().script("DELETE", u"/api/announcements/av-102"_qs, DevScript{.delay = 200ms, .times = 1});
        auto removing = list->deleteAnnouncement(u"av-102"_qs);
        QCOMPARE(ids(), (QStringList{u"av-101"_qs, u"av-103"_qs, u"av-104"_qs}));
        runTask(std::move(removing));
        QCOMPARE(ids(), (QStringList{u"av-101"_qs, u"av-103"_qs, u"av-104"_qs}));
        const int before = loads();
        // A dropped connection leaves the outcome unknown, so the list is loaded once more to
        // learn what the server still holds.
        fx->server().script("DELETE", u"/api/announcements/av-103"_qs, DevScript{.drop = true});
        runTask(list->deleteAnnouncement(u"av-103"_qs));
        QCOMPARE(loads(), before + 1);
        // av-103 is back at its place, while av-102 stays away because the server did delete it.
        QCOMPARE(ids(), (QStringList{u"av-101"_qs, u"av-103"_qs, u"av-104"_qs}));  // it still exists
        list->unwatch();
    }

    // An id made here is marked locally but never posted.
    void aRecordWithoutAnIdIsNeverPosted() {
        QVERIFY(fx->signIn());
        make();
        // The first record has no id and gets a local one. Neither has a date or a seen flag, so
        // both count as published now and unread, which gives the 2 below.
        fx->server().script("GET", u"/api/announcements"_qs,
                            DevScript::answer(200, R"({"announcements":[{"title":"sem id"},{"id":"av-101"}]})"));
        list->watch();
        QTRY_COMPARE(list->state().status, AnnouncementList::Status::Ready);
        QCOMPARE(list->unreadCount(), 2);
        fx->server().clearRequests();
        runTask(list->marcarTodosVisualizados());
        QCOMPARE(list->unreadCount(), 0);
        QStringList posted;
        for (const DevRequest& r : fx->server().requests())
            // Other services of the signed-in app (the machine report) may post meanwhile.
            if (r.method == "POST" && r.path.startsWith(u"/api/announcements/"_qs)) posted << r.path;
        QCOMPARE(posted, QStringList{u"/api/announcements/av-101/visualizado"_qs});
        list->unwatch();
    }

    // Fetched with the expired ones on first use, shared, kept until invalidated.
    void historyIsFetchedOnceAndShared() {
        QVERIFY(fx->signIn());
        AnnouncementHistoryProvider& history = fx->services().announcementHistory();
        // The query tells the history's fetches from the list's loads, which use the same path.
        const auto fetches = [this] {
            int n = 0;
            for (const DevRequest& r : fx->server().requestsTo(u"/api/announcements"_qs)) n += r.rawQuery == "include_expired=1";
            return n;
        };
        // Both calls are made before either is awaited, so the second has to join the fetch of the
        // first.
        auto first = history.value();
        auto second = history.value();
        // Five records: the four that the list shows and an expired one.
        QCOMPARE(runTask(std::move(first)).size(), 5);
        QCOMPARE(runTask(std::move(second)).size(), 5);
        QCOMPARE(fetches(), 1);
        QCOMPARE(runTask(history.value()).size(), 5);
        QCOMPARE(fetches(), 1);

        // Invalidated while a fetch is on its way: that answer is dropped.
        history.invalidate();
        // A single late answer with one record, easy to tell from the five real ones. The next
        // fetch is no longer scripted and gets the seed.
        fx->server().script("GET", u"/api/announcements"_qs,
                            DevScript{.status = 200, .rawBody = QByteArray(R"({"announcements":[{"id":"velho"}]})"),
                                      .delay = 300ms, .times = 1});
        QVERIFY(history.state().loading);
        QTRY_COMPARE(fetches(), 2);
        // The late answer is still on its way here, so it belongs to a fetch that no longer
        // counts.
        history.invalidate();
        const QList<TessuroAnnouncement> fresh = runTask(history.value());
        QCOMPARE(fresh.size(), 5);
        QTest::qWait(400);  // the dropped answer has arrived by now
        // Had the late answer been stored, the size would now be 1.
        QCOMPARE(history.state().value->size(), 5);

        // Someone else signs in: the history is fetched again, for them.
        QCOMPARE(fetches(), 3);
        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(u"beatriz.fonseca@grupodornell.com.br"_qs));
        QCOMPARE(runTask(history.value()).size(), 5);
        QCOMPARE(fetches(), 4);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestAnnouncementList)
#include "tst_announcement_list.moc"
