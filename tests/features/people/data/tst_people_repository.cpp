/*
 * Checks the people repository, and the list and worker-status notifiers fed by it, against the
 * HTTP server that the signed-in fixture runs. A test calls a method and waits for its task, then
 * looks at the request the server recorded or at what was read from the reply. Replies come from
 * the server's seed, which the tests change in place, or from scripts that put a fixed, delayed or
 * failing answer on one path. The fixture is made anew before each test and dropped after it.
 * Where loads overlap, the order of scripting, starting and waiting is itself what is tested.
 */
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "features/people/state/people_lists.h"
#include "features/people/data/people_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QTimeZone>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kJuliana = u"juliana.ribeiro@grupodornell.com.br"_qs;
const QString kFernanda = u"fernanda.lopes@grupodornell.com.br"_qs;
const QString kGustavo = u"gustavo.reis@grupodornell.com.br"_qs;
const QString kBulk = u"/api/offboarding/jobs/bulk"_qs;
const QString kJobs = u"/api/offboarding/jobs"_qs;
}  // namespace

// The fixture owns the server and the services, so the references handed out below are good only
// between init and cleanup; outside them fx is null.
class TestPeopleRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    PeopleRepository& repo() { return fx->services().peopleRepository(); }
    DevServer& server() { return fx->server(); }
    // Reads the newest request on the path. No request, or a body that does not parse, both give a
    // null Json, which has no keys and equals no object, so a comparison of the whole body fails
    // in either case.
    Json lastBody(const QString& path) {
        const QList<DevRequest> sent = server().requestsTo(path);
        if (sent.isEmpty()) return Json();
        return sent.last().json().value_or(Json());
    }
    // Keeps the order in which the keys stand in the body. The callers compare whole lists, so a
    // key added, dropped or moved fails the test, not just a wrong value.
    QStringList keysOf(const Json& body) {
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
        return keys;
    }
    // Only this user's rights, in the stand-in's seed.
    void giveRights(const QString& email, QStringList rights) {
        // This changes what the server knows, and the change counts from the next request:
        // rightsPerType switches rights several times without signing in again. An address that no
        // user has changes nothing.
        for (DevUser& u : server().seed().users)
            if (u.email == email) u.permissions = std::move(rights);
    }
    // Asks the server for the list at every call, so it can stand inside a polling check and see a
    // job move on. An id that is not listed gives a default-made job, not a failure.
    OffboardingJob jobOf(const QString& id) {
        for (const OffboardingJob& j : runTask(repo().listJobs()))
            if (j.id == id) return j;
        return {};
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        // Qt Test skips the test function when a check in init fails, so no test goes on with a
        // server that did not start or without a session.
        QVERIFY(fx->ready());
        // Short steps keep the tests that wait for the worker far inside their 10 second limits,
        // and let scheduledBlockWaits be sure with a wait of 200 ms.
        server().seed().offboarding.workerStepTime = 20ms;
        QVERIFY(fx->signIn(kJuliana));
    }
    void cleanup() { fx.reset(); }

    void bulkBodies_data() {
        // The enum travels as an int and is cast back in the test, which spares registering it as
        // a meta type.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withDates");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QStringList>("keys");
        // A value not given leaves its key out instead of sending null or an empty text. The
        // reason is the exception: it is empty in these rows and is still sent.
        QTest::newRow("no dates, no forward") << int(JobType::desligamento) << false << ""
                                              << QStringList{"emails", "type", "reason"};
        QTest::newRow("forward") << int(JobType::desligamento) << false << "rafael.tavares@grupodornell.com.br"
                                 << QStringList{"emails", "type", "reason", "mail_forward_to"};
        QTest::newRow("dates") << int(JobType::ferias) << true << ""
                               << QStringList{"emails", "type", "reason", "return_date", "start_date"};
    }
    void bulkBodies() {
        QFETCH(int, type);
        QFETCH(bool, withDates);
        QFETCH(QString, forward);
        // Left empty unless the row asks for dates; an empty optional is what makes the repository
        // leave out the two date keys.
        std::optional<QDate> back, start;
        if (withDates) {
            // Counted from today, so both days lie ahead whenever the test runs. On 3 May the
            // start is 4 May and the return 13 May.
            start = QDate::currentDate().addDays(1);
            back = QDate::currentDate().addDays(10);
        }
        // The return date comes before the start date in the arguments, and both have the same
        // type, so a swap would compile. The row with dates has two different days to catch it.
        // The second address belongs to nobody in the seed.
        const BulkResult result = runTask(repo().createBulk({kFernanda, u"ninguem@grupodornell.com.br"_qs}, JobType(type),
                                                            u""_qs, back, start, forward));
        const Json body = lastBody(kBulk);
        QTEST(keysOf(body), "keys");
        QCOMPARE(body["emails"], Json::array({kFernanda.toStdString(), "ninguem@grupodornell.com.br"}));
        QCOMPARE(body["type"], Json(JobTypeX::wire(JobType(type)).toStdString()));
        QCOMPARE(body["reason"], Json(""));
        if (withDates) {
            QCOMPARE(body["return_date"], Json(back->toString(Qt::ISODate).toStdString()));
            QCOMPARE(body["start_date"], Json(start->toString(Qt::ISODate).toStdString()));
        }
        // One unknown address does not fail the call: the known person is queued, and the other
        // comes back with a reason text beside the address.
        QCOMPARE(result.created.size(), 1);
        QCOMPARE(result.rejected.size(), 1);
        QCOMPARE(result.rejected[0].first, u"ninguem@grupodornell.com.br"_qs);
        QVERIFY(!result.rejected[0].second.isEmpty());
    }

    void bulkReplyShapes() {
        // Single bad items in `rejected` are tolerated. The bare "x" is no object and is dropped,
        // while the object without a reason is kept with an empty one, so two items sent leave one
        // pair.
        server().script("POST", kBulk, DevScript::answer(200, R"({"created":["j1"],"rejected":["x",{"email":"a@b.c"}]})"));
        const BulkResult result = runTask(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate(2030, 1, 1), {}, {}));
        QCOMPARE(result.created, QStringList{u"j1"_qs});
        QCOMPARE(result.rejected.size(), 1);
        QCOMPARE(result.rejected[0], qMakePair(u"a@b.c"_qs, QString()));
        server().clearScripts();
        // Here the shape of the reply itself is wrong: `created` is a text where a list belongs.
        // That must be an error, since reading it as nothing created would hide that a job may
        // exist.
        server().script("POST", kBulk, DevScript::answer(200, R"({"created":"j1"})"));
        QVERIFY(failureOf<AppError>(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate(2030, 1, 1), {}, {})));
        server().clearScripts();
        // An empty array is valid JSON but not the object expected, and fails as well instead of
        // reading as an empty result.
        server().script("POST", kBulk, DevScript::answer(200, R"([])"));
        QVERIFY(failureOf<AppError>(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate(2030, 1, 1), {}, {})));
    }

    void reactivationAndRetryBodies() {
        // The call gives an address and an empty text. The id, the type and the reason in the body
        // come from the repository, and the two empty values are sent as empty texts, not left
        // out.
        runTask(repo().createJob(kGustavo, u""_qs));
        const Json body = lastBody(kJobs);
        QCOMPARE(keysOf(body), (QStringList{"target_id", "target_email", "target_name", "type", "reason"}));
        QCOMPARE(body["target_id"], Json(""));
        QCOMPARE(body["target_name"], Json(""));
        QCOMPARE(body["type"], Json("reativacao"));
        QCOMPARE(body["reason"], Json("Retorno de afastamento"));

        runTask(repo().postpone(u"job-4"_qs, QDate(2031, 2, 3)));
        QCOMPARE(lastBody(u"/api/offboarding/jobs/job-4/postpone"_qs), Json::object({{"return_date", "2031-02-03"}}));
        // The flag means cancelled, not switched on: true goes out as `cancelled` and makes the
        // job read back as one that will not reactivate by itself.
        runTask(repo().setAutoReactivation(u"job-4"_qs, true));
        QCOMPARE(lastBody(u"/api/offboarding/jobs/job-4/auto-reactivation"_qs), Json::object({{"cancelled", true}}));
        QVERIFY(jobOf(u"job-4"_qs).autoReactivateCancelled);

        // The retry sends no body; the reply names the steps.
        server().script("POST", u"/api/offboarding/jobs/a b/retry"_qs,
                        DevScript::answer(200, R"({"job":{"only_steps":["Revogar licença","Remover dos grupos"]}})"));
        // The space in the id checks the encoding: the server must find the request under the
        // plain path, and the accents of the step names must come through unchanged.
        QCOMPARE(runTask(repo().retryJob(u"a b"_qs)), (QStringList{u"Revogar licença"_qs, u"Remover dos grupos"_qs}));
        const DevRequest retry = server().requestsTo(u"/api/offboarding/jobs/a b/retry"_qs).last();
        QVERIFY(retry.body.isEmpty());
        server().clearScripts();
        // A reply that is no object names no steps and reads as an empty list. The retry was
        // accepted, so this is not taken for a failure.
        server().script("POST", u"/api/offboarding/jobs/x/retry"_qs, DevScript::answer(200, R"([1])"));
        QVERIFY(runTask(repo().retryJob(u"x"_qs)).isEmpty());
        server().clearScripts();
        // A `job` that is there but is no object is a different case and does fail.
        server().script("POST", u"/api/offboarding/jobs/x/retry"_qs, DevScript::answer(200, R"({"job":"x"})"));
        QVERIFY(failureOf<AppError>(repo().retryJob(u"x"_qs)));
        // An id is one path segment.
        server().clearRequests();
        QVERIFY(failureOf<AppError>(repo().retryJob(u"../x"_qs)));
        // Put into the path as it stands, the id would give /api/offboarding/jobs/../x/retry,
        // which folds to the path counted here. No request may arrive there.
        QCOMPARE(server().requestsTo(u"/api/offboarding/x/retry"_qs).size(), 0);
    }

    void searchSendsTheQuery() {
        const QList<DirectoryUser> users = runTask(repo().searchUsers(u"fernanda lo"_qs));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].email, kFernanda);
        // The path is matched without its query, so the query is read apart. Full decoding turns
        // the escaped space back into a plain one before the comparison.
        QCOMPARE(server().requestsTo(u"/api/directory/users"_qs).last().query.queryItemValue(u"q"_qs,
                                                                                          QUrl::FullyDecoded),
                 u"fernanda lo"_qs);
    }

    // The stand-in's worker: one step at a time, the failing person partial,
    // a retry running only what failed, then done.
    void workerRunsStepsAndRetries() {
        const BulkResult result = runTask(repo().createBulk({kFernanda}, JobType::desligamento, u"Fim"_qs, {}, {}, {}));
        QCOMPARE(result.created.size(), 1);
        const QString id = result.created[0];
        // Each try fetches the list again. The four steps need far less than the limit, which is
        // there for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(jobOf(id).status == JobStatus::partial, 10000);
        const OffboardingJob partial = jobOf(id);
        // A failed step does not end the job: the four steps are listed and the finish time is
        // set, although the job is only partly done.
        QCOMPARE(partial.steps.size(), 4);
        QVERIFY(partial.finishedAt);
        QCOMPARE(runTask(repo().retryJob(id)), QStringList{u"Revogar licença"_qs});
        QTRY_VERIFY_WITH_TIMEOUT(jobOf(id).status == JobStatus::done, 10000);
        // Still four after the retry: the new outcome takes the place of the failed step's and is
        // not added as a fifth.
        QCOMPARE(jobOf(id).steps.size(), 4);
        QVERIFY(jobOf(id).todosOsPassosOk());
    }

    void scheduledBlockWaits() {
        const BulkResult result =
            runTask(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate::currentDate().addDays(9),
                                      QDate::currentDate().addDays(2), {}));
        const QString id = result.created[0];
        // Ten times the step time, enough for a job that wrongly started at once to have left the
        // pending state.
        QTest::qWait(200);
        const OffboardingJob job = jobOf(id);
        QCOMPARE(job.status, JobStatus::pending);
        QVERIFY(job.scheduledFor);
        QCOMPARE(job.scheduledFor->date(), QDate::currentDate().addDays(2));
    }

    void workerStatusFollowsTheWorker() {
        WorkerStatus status = runTask(repo().workerStatus());
        QCOMPARE(status.state(), WorkerStatus::State::online);
        // The seed is read when the status is asked for, so changing it is enough; nothing has to
        // be restarted or signed in again.
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::late;
        QCOMPARE(runTask(repo().workerStatus()).state(), WorkerStatus::State::late);
        server().seed().offboarding.worker = DevOffboardingSeed::Worker::silent;
        status = runTask(repo().workerStatus());
        // With no contact there is no age to give, and the field is empty rather than zero, which
        // would read as just seen.
        QVERIFY(!status.secondsAgo);
        // Queued after the worker fell silent, so nobody takes the job and it is still waiting
        // when the count is read.
        runTask(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate::currentDate().addDays(9), {}, {}));
        QCOMPARE(runTask(repo().workerStatus()).pending, 1);
    }

    void rightsPerType() {
        // The two rights cover separate kinds of work. This one allows blocks and refuses
        // terminations; the other allows terminations and refuses blocks, reactivations,
        // postponements and the automatic switch. Either one is enough to read the list, and with
        // neither even that is 403.
        giveRights(kJuliana, {u"gente-gestao"_qs});
        QCOMPARE(failureOf<AppError>(repo().createBulk({kGustavo}, JobType::desligamento, {}, {}, {}, {}))->status(), 403);
        QCOMPARE(runTask(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate(2030, 1, 1), {}, {})).created.size(), 1);
        giveRights(kJuliana, {u"desligamento"_qs});
        QCOMPARE(runTask(repo().createBulk({kGustavo}, JobType::desligamento, {}, {}, {}, {})).created.size(), 1);
        QCOMPARE(failureOf<AppError>(repo().createBulk({kGustavo}, JobType::ferias, {}, QDate(2030, 1, 1), {}, {}))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().createJob(kGustavo, {}))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().postpone(u"job-4"_qs, QDate(2030, 1, 1)))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().setAutoReactivation(u"job-4"_qs, true))->status(), 403);
        QCOMPARE(runTask(repo().listJobs()).isEmpty(), false);
        giveRights(kJuliana, {});
        QCOMPARE(failureOf<AppError>(repo().listJobs())->status(), 403);
        // A forward address outside the group is refused.
        giveRights(kJuliana, {u"desligamento"_qs});
        // The right is held here, so the refusal is about the data and is 422, not 403.
        QCOMPARE(failureOf<AppError>(repo().createBulk({kGustavo}, JobType::desligamento, {}, {}, {},
                                                       u"alguem@gmail.com"_qs))->status(),
                 422);
    }

    void silentFailureKeepsTheList() {
        OffboardingJobsNotifier& jobs = fx->services().offboardingJobs();
        // The service loads its list by itself. A failure scripted before that first load is in
        // would leave no list to keep.
        QTRY_VERIFY(jobs.state().hasData());
        const qsizetype shown = jobs.state().jobs.size();
        server().script("GET", kJobs, DevScript::answer(500, R"({"detail":"fora"})"));
        runTask(jobs.load(true));
        QVERIFY(jobs.state().hasData());
        QCOMPARE(jobs.state().jobs.size(), shown);
        // A loud load gives up the shown list, so the same failure that was hidden a moment ago
        // now shows. The silent load after it must not wipe that error away either.
        runTask(jobs.load());
        QVERIFY(jobs.state().hasError());
        runTask(jobs.load(true));  // silent, but nothing to keep
        QVERIFY(jobs.state().hasError());
        // The text comes from the reply's `detail`, not from a general message.
        QCOMPARE(jobs.state().error->message(), u"fora"_qs);
    }

    // A silent reload that fails while a loud one is on its way says nothing:
    // the loud one's answer, landing after it, is shown.
    void failedSilentLoadLeavesTheLoudOne() {
        OffboardingJobsNotifier& jobs = fx->services().offboardingJobs();
        QTRY_VERIFY(jobs.state().hasData());
        const qsizetype shown = jobs.state().jobs.size();
        DevScript held;
        // The script sets no answer of its own, so it just holds back the seed's list for 600 ms
        // and is used up by one request.
        held.delay = 600ms;
        held.times = 1;
        server().script("GET", kJobs, held);
        server().clearRequests();
        int errorsShown = 0;
        QObject watcher;
        // The connection is tied to the watcher, declared after the counter, so it ends before the
        // counter it writes to goes away. An error shown for a moment and then replaced is counted
        // too.
        connect(&jobs, &JobListNotifier::changed, &watcher, [&](const JobListState& state) { errorsShown += state.hasError(); });
        auto loud = jobs.load();
        // The loud request must have reached the server, and taken the delaying script, before the
        // failing one is set. Otherwise the two answers could change places.
        QTRY_COMPARE(server().requestsTo(kJobs).size(), 1);
        DevScript fails = DevScript::answer(500, R"({"detail":"fora"})");
        fails.times = 1;
        server().script("GET", kJobs, fails);
        runTask(jobs.load(true));
        QCOMPARE(server().requestsTo(kJobs).size(), 2);
        QVERIFY(jobs.state().isLoading());
        runTask(std::move(loud));
        QVERIFY(jobs.state().hasData());
        QCOMPARE(jobs.state().jobs.size(), shown);
        QCOMPARE(errorsShown, 0);
    }

    // A long list is read a part a turn: every job comes, in order, and an
    // item that is no job fails the whole list wherever it stands.
    void longListReadWhole_data() {
        QTest::addColumn<int>("badAt");  // -1: none
        // A position in the list, where 0 and 999 are its ends. The bad item far inside shows that
        // a late failure also discards the jobs already read.
        QTest::newRow("all jobs") << -1;
        QTest::newRow("bad first") << 0;
        QTest::newRow("bad in a later part") << 700;
        QTest::newRow("bad last") << 999;
    }
    void longListReadWhole() {
        QFETCH(int, badAt);
        Json list = Json::array();
        for (int i = 0; i < 1000; ++i) {
            if (i == badAt) {
                list.push_back("não é um job");
                continue;
            }
            Json job = Json::object();
            job["id"] = "long-" + std::to_string(i);
            job["target_email"] = "pessoa" + std::to_string(i) + "@grupodornell.com.br";
            job["created_at"] = "2026-12-01T10:00:00Z";
            list.push_back(std::move(job));
        }
        Json body = Json::object();
        body["jobs"] = std::move(list);
        DevScript answer;
        answer.times = 1;
        answer.status = 200;
        // The body is built whole and sent raw, so the bad text can stand among the objects just
        // as a faulty server would send it.
        answer.rawBody = QByteArray::fromStdString(body.dump());
        server().script("GET", kJobs, answer);
        QList<OffboardingJob> jobs;
        QString failure;
        // Waiting for the task throws its error here. It is caught and kept as a text, so that the
        // rows with and without a bad item share one path.
        try {
            jobs = runTask(repo().listJobs());
        } catch (const AppError& e) {
            failure = e.message();
        }
        if (badAt >= 0) {
            QCOMPARE(failure, u"O servidor enviou uma resposta em formato inesperado."_qs);
            return;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(jobs.size(), 1000);
        // Every job carries its own position in its id, so one lost, doubled or swapped shifts
        // what is found at these indexes even when the total is right.
        for (int i : {0, 249, 250, 251, 999}) QCOMPARE(jobs[i].id, u"long-%1"_qs.arg(i));
        QCOMPARE(jobs[500].createdAt, QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc()));
    }

    // A load started later is never replaced by an older answer arriving after it.
    void laterLoadWins() {
        OnLeaveNotifier& leave = fx->services().onLeave();
        QTRY_VERIFY(leave.state().hasData());
        DevScript slow;
        // The older load gets an empty list after 400 ms, the later one the seed's three at once.
        // If the late answer were taken, the list would end with 0 jobs instead of 3.
        slow.delay = 400ms;
        slow.times = 1;
        slow.rawBody = R"({"jobs":[]})";
        slow.status = 200;
        server().script("GET", u"/api/offboarding/on-leave"_qs, slow);
        auto older = leave.load(true);
        // Gives the older request time to reach the server and use up the script before the later
        // load starts.
        QTest::qWait(50);
        runTask(leave.load(true));
        QCOMPARE(leave.state().jobs.size(), 3);
        runTask(std::move(older));
        QCOMPARE(leave.state().jobs.size(), 3);
    }

    // Another person's sign-in drops the lists, the worker status and any load on its way.
    void personChangeDropsEverything() {
        OffboardingJobsNotifier& jobs = fx->services().offboardingJobs();
        WorkerStatusProvider& worker = fx->services().workerStatus();
        QTRY_VERIFY(jobs.state().hasData());
        worker.watch();
        QTRY_VERIFY(worker.last());
        DevScript slow;
        slow.delay = 500ms;
        slow.times = 1;
        server().script("GET", kJobs, slow);
        auto late = jobs.load(true);
        // Puts a status request on its way as well, so the sign-in has both a list load and a
        // status load to drop.
        worker.invalidate();
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(!worker.last());
        // How far the new session's own load has come is not fixed at this point, so either state
        // will do; an error will not.
        QVERIFY(jobs.state().isLoading() || jobs.state().hasData());
        // The earlier person's load is waited for, so that its answer has arrived before the list
        // is checked.
        runTask(std::move(late));
        QTRY_VERIFY(jobs.state().hasData());
        // The admin sees the same back end's jobs, loaded for the new session.
        QVERIFY(!jobs.state().jobs.isEmpty());
        QVERIFY(!worker.last());
    }

    // A person without the right to the lists signing in costs no request
    // for them; one with it has them loaded again.
    void listsLoadOnlyForWhoMayReadThem() {
        OffboardingJobsNotifier& jobs = fx->services().offboardingJobs();
        OnLeaveNotifier& leave = fx->services().onLeave();
        QTRY_VERIFY(jobs.state().hasData() && leave.state().hasData());
        server().clearRequests();
        QVERIFY(fx->signIn(u"beatriz.fonseca@grupodornell.com.br"_qs));
        // Proving that no request comes takes a wait long enough for one to have come.
        QTest::qWait(300);
        QCOMPARE(server().requestsTo(kJobs).size(), 0);
        QCOMPARE(server().requestsTo(u"/api/offboarding/on-leave"_qs).size(), 0);
        // The first person's lists are gone all the same.
        QVERIFY(jobs.state().isLoading() && leave.state().isLoading());
        QVERIFY(fx->signIn(kJuliana));
        QTRY_VERIFY(jobs.state().hasData() && leave.state().hasData());
        // The requests were not cleared since before the second sign-in, so this one load is the
        // total for both changes of person.
        QCOMPARE(server().requestsTo(kJobs).size(), 1);
        QCOMPARE(server().requestsTo(u"/api/offboarding/on-leave"_qs).size(), 1);
    }

    void workerStatusKeepsTheLastAndSaysWhenStale() {
        WorkerStatusProvider& worker = fx->services().workerStatus();
        QSignalSpy changes(&worker, &WorkerStatusProvider::changed);
        worker.watch();
        QTRY_VERIFY(worker.last());
        QVERIFY(!worker.isStale());
        server().script("GET", u"/api/offboarding/worker-status"_qs, DevScript::answer(500, "{}"));
        // Drops nothing by itself: it asks again, and when that fails the last status stays and is
        // marked stale. The next answer that succeeds takes the mark away.
        worker.invalidate();
        QTRY_VERIFY(worker.isStale());
        QVERIFY(worker.last());
        server().clearScripts();
        worker.invalidate();
        QTRY_VERIFY(!worker.isStale());
    }
};

// No window is made, so an application without a GUI is enough; it still gives the event loop that
// the tasks and the polling need.
QTEST_GUILESS_MAIN(TestPeopleRepository)
#include "tst_people_repository.moc"
