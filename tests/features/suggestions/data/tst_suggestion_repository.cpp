/*
 * Drives the suggestion repository over HTTP against the fixture's server, checking the exact
 * requests it sends, how it reads answers, and how rights and votes play out. Each test, and each
 * data row, gets a new signed-in fixture, so changes to the stored suggestions do not reach the
 * next one. runTask turns a coroutine into a blocking call, which lets a test act and then inspect
 * the server's log or list. Some answers come from the server's own data, others are scripted for
 * a path just before the call.
 */
#include "app/services.h"
#include "core/http/api_client.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Must stay above the addresses built from it: globals in one file are initialised in the order
// they are written.
const QString kDomain = QStringLiteral("@grupodornell.com.br");
const QString kRafael = u"rafael.tavares"_qs + kDomain;    // approvals; manages Financeiro and P&D
const QString kBeatriz = u"beatriz.fonseca"_qs + kDomain;  // no right; manages Financeiro
const QString kThiago = u"thiago.albuquerque"_qs + kDomain;  // an IT approver
const QString kJuliana = u"juliana.ribeiro"_qs + kDomain;  // manages Recursos Humanos

using Call = std::function<QCoro::Task<void>(SuggestionRepository&)>;

// The keys are deliberately not in alphabetical order, so a JSON type or a copy that sorted them
// would change the bytes compared in the "key order kept" row.
Json bySpec() {
    Json spec = Json::object();
    spec["nome"] = "FinBot";
    spec["area"] = "Financeiro";
    spec["problema"] = "Dúvidas";
    spec["baseline_tipo"] = "custo";
    return spec;
}
}  // namespace

// Lets Qt Test store a Call in a data column. It specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Call)

class TestSuggestionRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    // The reference belongs to the current fixture and is valid only until cleanup, so tests ask
    // for it anew instead of keeping it.
    SuggestionRepository& repo() { return fx->services().suggestionRepository(); }
    DevServer& server() { return fx->server(); }
    // Picks the suggestion and approver requests out of the server's log, ignoring other traffic.
    // A count other than one only logs a warning. With none, a default request is returned, and
    // the method comparison in requests then fails.
    DevRequest only() {
        QList<DevRequest> mine;
        for (const DevRequest& r : server().requests())
            if (r.path.startsWith(u"/api/suggestions"_qs) || r.path.startsWith(u"/api/config/approvers"_qs)) mine << r;
        if (mine.size() != 1) qWarning() << "EF requests:" << mine.size();
        return mine.isEmpty() ? DevRequest{} : mine.last();
    }
    // The same stand-in (and its EFs) under another signed-in person.
    bool signInAs(const QString& email) { return fx->signIn(email); }
    // Fetches the list again, so it reports the status the server holds now, and returns an empty
    // string for an unknown id. The fetch is itself a logged request that only() would count.
    QString statusOf(const QString& id) {
        for (const Suggestion& s : runTask(repo().list()))
            if (s.id == id) return SuggestionStatusX::apiText(s.status);
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The server must be ready
    // before signing in, and the log is cleared last so that the sign-in requests do not appear in
    // it.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
        server().clearRequests();
    }
    void cleanup() { fx.reset(); }

    // Method, path and body of every call, byte for byte as the stand-in received them.
    void requests_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QByteArray>("body");
        const QStringList base{u"api"_qs, u"suggestions"_qs};
        // The wrapper drops the result so that every call fits Task<void>. The lambdas capture
        // nothing, which matters for coroutines: captures live in the lambda object, not in the
        // coroutine frame, so that object would have to outlive the task.
        QTest::newRow("list") << Call([](SuggestionRepository& r) -> QCoro::Task<void> { co_await r.list(); })
                              << QByteArray("GET") << base << QByteArray();
        QTest::newRow("areas") << Call([](SuggestionRepository& r) -> QCoro::Task<void> { co_await r.listAreas(); })
                               << QByteArray("GET") << base + QStringList{u"areas"_qs} << QByteArray();
        QTest::newRow("send, key order kept")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   co_await r.send(u"ESPECIFICAÇÃO"_qs, SuggestionCategory::bot, bySpec(), u"Financeiro"_qs);
               })
            << QByteArray("POST") << base
            << QByteArray(R"({"message":"ESPECIFICAÇÃO","category":"bot","spec":{"nome":"FinBot","area":"Financeiro","problema":"Dúvidas","baseline_tipo":"custo"},"target_company":"Financeiro"})");
        // Changes left empty produce no key at all, not even a null, so the server sees only what
        // is to change.
        QTest::newRow("update, a status only")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   co_await r.update(u"ef-1"_qs, SuggestionChanges{{}, {}, SuggestionStatus::emAnalise});
               })
            << QByteArray("PUT") << base + QStringList{u"ef-1"_qs} << QByteArray(R"({"status":"em_analise"})");
        // The body holds message, estimate, status in that order, and the estimate keeps the order
        // in which its own keys were added.
        QTest::newRow("update, every key in order")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   Json estimate = Json::object();
                   estimate["prazo"] = "1 mês";
                   estimate["valor"] = "10";
                   SuggestionChanges changes;
                   changes.message = u"Texto"_qs;
                   changes.estimate = estimate;
                   changes.status = SuggestionStatus::concluida;
                   co_await r.update(u"ef-1"_qs, changes);
               })
            << QByteArray("PUT") << base + QStringList{u"ef-1"_qs}
            << QByteArray(R"({"message":"Texto","estimate":{"prazo":"1 mês","valor":"10"},"status":"concluida"})");
        // The flag true becomes "aprovado", and the stage, passed last, is written first.
        QTest::newRow("approve")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   co_await r.approve(u"ef-1"_qs, true, u"Viável"_qs, u"ti"_qs);
               })
            << QByteArray("POST") << base + QStringList{u"ef-1"_qs, u"approve"_qs}
            << QByteArray(R"({"stage":"ti","decision":"aprovado","comment":"Viável"})");
        // An empty comment is still sent as an empty text, and false becomes "recusado".
        QTest::newRow("refuse")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   co_await r.approve(u"ef-1"_qs, false, QString(), u"manager"_qs);
               })
            << QByteArray("POST") << base + QStringList{u"ef-1"_qs, u"approve"_qs}
            << QByteArray(R"({"stage":"manager","decision":"recusado","comment":""})");
        // The slash has to be escaped in the URL so that "a/b" arrives as one segment. Unescaped
        // it would arrive as two, "a" and "b", and the segment comparison would fail.
        QTest::newRow("delete, an id with a slash")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> { co_await r.deleteSuggestion(u"a/b"_qs); })
            << QByteArray("DELETE") << base + QStringList{u"a/b"_qs} << QByteArray();
        QTest::newRow("approvers")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> { co_await r.getApproversConfig(); })
            << QByteArray("GET") << QStringList{u"api"_qs, u"config"_qs, u"approvers"_qs} << QByteArray();
        // The config holds "Jur" as an available area, yet the expected body has only ti and
        // areas.
        QTest::newRow("approvers written without the available areas")
            << Call([](SuggestionRepository& r) -> QCoro::Task<void> {
                   ApproversConfig config{{u"a@x"_qs}, {AreaApprovers{u"Fin"_qs, {u"b@x"_qs}}}, {u"Jur"_qs}};
                   co_await r.setApproversConfig(config);
               })
            << QByteArray("PUT") << QStringList{u"api"_qs, u"config"_qs, u"approvers"_qs}
            << QByteArray(R"({"ti":["a@x"],"areas":[{"name":"Fin","approvers":["b@x"]}]})");
    }
    void requests() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, segments);
        QFETCH(QByteArray, body);
        // The bodies are what counts here, not whether this person may vote.
        for (const QString& path : {u"/api/suggestions/a/b"_qs, u"/api/suggestions/ef-1/approve"_qs})
            server().script("*", path, DevScript::answer(204, ""));
        // The call must have finished before only() reads the log, which is why it runs to its end
        // here.
        runTask(call(repo()));
        const DevRequest r = only();
        QCOMPARE(r.method, method);
        // Compares segments, not the joined path, because "/a/b" looks the same in a decoded path
        // whether it was one segment or two.
        QCOMPARE(r.segments, segments);
        QCOMPARE(r.body, body);
        // Every row also proves that the request carries the current session's token. Reading it
        // relies on the sign-in done in init.
        QCOMPARE(r.header("Authorization"), "Bearer " + fx->services().apiClient().sessionToken()->toUtf8());
    }

    void answers() {
        // These first checks depend on the data the server starts with: eight suggestions, ef-1
        // first. Changing that data means changing these numbers too.
        const QList<Suggestion> all = runTask(repo().list());
        QCOMPARE(all.size(), 8);
        QCOMPARE(all.first().id, u"ef-1"_qs);  // the server's order
        QCOMPARE(runTask(repo().listAreas()),
                 (QStringList{u"Financeiro"_qs, u"Pesquisa & Desenvolvimento"_qs, u"Recursos Humanos"_qs}));
        const ApproversConfig config = runTask(repo().getApproversConfig());
        QCOMPARE(config.ti, (QStringList{kThiago, SignedInFixture::kAdmin}));
        QCOMPARE(config.areas.size(), 3);
        QVERIFY(config.availableAreas.contains(u"Jurídico"_qs));

        // From here on, answers are scripted to reach cases the starting data does not offer. An
        // answer without the list key reads as an empty list.
        server().script("GET", u"/api/suggestions"_qs, DevScript::answer(200, "{}"));
        QVERIFY(runTask(repo().list()).isEmpty());
        server().script("GET", u"/api/suggestions/areas"_qs, DevScript::answer(200, R"({"areas":null})"));
        QVERIFY(runTask(repo().listAreas()).isEmpty());
        // As with ids, a number among the area names becomes its text.
        server().script("GET", u"/api/suggestions/areas"_qs, DevScript::answer(200, R"({"areas":["A",2]})"));
        QCOMPARE(runTask(repo().listAreas()), (QStringList{u"A"_qs, u"2"_qs}));
        // The first item is well formed, but the text spec of the second makes the whole call fail
        // instead of returning a shorter list.
        server().script("GET", u"/api/suggestions"_qs,
                        DevScript::answer(200, R"({"suggestions":[{"id":"a"},{"id":"b","spec":"texto"}]})"));
        QVERIFY(failureOf<AppError>(repo().list()));
        server().script("GET", u"/api/config/approvers"_qs, DevScript::answer(200, R"({"ti":"a@x"})"));
        QVERIFY(failureOf<AppError>(repo().getApproversConfig()));
    }

    // What is sent is what the server then lists.
    void sentEfIsListed() {
        runTask(repo().send(u"Texto da EF"_qs, SuggestionCategory::melhoria, Json{{"titulo", "Novo"}}, u"Financeiro"_qs));
        // The new suggestion is expected at the top of the list, ahead of the ones the server
        // started with.
        const Suggestion first = runTask(repo().list()).first();
        QCOMPARE(first.message, u"Texto da EF"_qs);
        QCOMPARE(first.status, SuggestionStatus::nova);
        // The title comes from the titulo key of the spec, which shows that the spec survived the
        // trip to the server and back.
        QCOMPARE(first.tituloEf(), u"Novo"_qs);
        QCOMPARE(first.createdBy, u"Carolina Menezes"_qs);
    }

    // The stand-in refuses what the real back end refuses, with a "detail" the user reads.
    void rightsAreEnforced() {
        // This person manages an area but may not change, delete, vote for IT or edit the
        // approvers, so each of the four calls must end in 403.
        QVERIFY(signInAs(kBeatriz));
        const auto denied = failureOf<AppError>(repo().update(u"ef-1"_qs, SuggestionChanges{{}, {}, SuggestionStatus::concluida}));
        // Stops the test before the lines below dereference a result that holds no failure.
        QVERIFY(denied);
        QCOMPARE(denied->status(), 403);
        // The server's detail text must reach the error unchanged, since it is what the user is
        // shown.
        QCOMPARE(denied->message(), u"Sem permissão para alterar EFs."_qs);
        QCOMPARE(failureOf<AppError>(repo().deleteSuggestion(u"ef-1"_qs))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().approve(u"ef-1"_qs, true, {}, u"ti"_qs))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().setApproversConfig(ApproversConfig{}))->status(), 403);
        // A manager of another area may not vote.
        QVERIFY(signInAs(kJuliana));
        // Being a manager is not enough: the vote is refused because the suggestion belongs to an
        // area this person does not manage.
        QCOMPARE(failureOf<AppError>(repo().approve(u"ef-4"_qs, true, {}, u"manager"_qs))->status(), 403);
        // The approvals right is no IT approver's, nor a right to delete.
        QVERIFY(signInAs(kRafael));
        QCOMPARE(failureOf<AppError>(repo().approve(u"ef-1"_qs, true, {}, u"ti"_qs))->status(), 403);
        QCOMPARE(failureOf<AppError>(repo().deleteSuggestion(u"ef-1"_qs))->status(), 403);
    }

    // The votes move the status as the back end does.
    void votesMoveTheStatus() {
        QVERIFY(signInAs(kThiago));
        // The IT approval has to come first, since it moves ef-1 to the stage in which the manager
        // votes further down. A refusal, as for ef-2, ends at recusada at once.
        runTask(repo().approve(u"ef-1"_qs, true, u"ok"_qs, u"ti"_qs));
        QCOMPARE(statusOf(u"ef-1"_qs), u"aguardando_gestor"_qs);
        runTask(repo().approve(u"ef-2"_qs, false, u"não"_qs, u"ti"_qs));
        QCOMPARE(statusOf(u"ef-2"_qs), u"recusada"_qs);
        // Financeiro has two managers: one approval leaves it waiting, both approve it.
        QVERIFY(signInAs(kBeatriz));
        // The first of two manager approvals is recorded, but the status must not move yet.
        runTask(repo().approve(u"ef-1"_qs, true, {}, u"manager"_qs));
        QCOMPARE(statusOf(u"ef-1"_qs), u"aguardando_gestor"_qs);
        QVERIFY(signInAs(kRafael));
        // For ef-4 this one vote is enough to reach aprovada, unlike the single manager vote on
        // ef-1 above.
        runTask(repo().approve(u"ef-4"_qs, true, {}, u"manager"_qs));
        QCOMPARE(statusOf(u"ef-4"_qs), u"aprovada"_qs);
        // A single manager's refusal settles the status, with no wait for another vote.
        runTask(repo().approve(u"ef-5"_qs, false, u"Agora não"_qs, u"manager"_qs));
        QCOMPARE(statusOf(u"ef-5"_qs), u"recusada"_qs);
        // The list is read again because the stamps are checked as the server stored them. The
        // vote just cast is expected last, so new stamps go to the end.
        Suggestion five;
        for (const Suggestion& s : runTask(repo().list()))
            if (s.id == u"ef-5"_qs) five = s;
        QCOMPARE(five.approvalsManager.last().comment, u"Agora não"_qs);
        QVERIFY(!five.approvalsManager.last().isApproved());
    }
};

// Needs only an event loop for the network calls, not a GUI.
QTEST_GUILESS_MAIN(TestSuggestionRepository)
#include "tst_suggestion_repository.moc"
