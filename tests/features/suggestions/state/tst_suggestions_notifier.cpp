#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "features/suggestions/views/recarregar_efs_ao_abrir.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QString kList = QStringLiteral("/api/suggestions");
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");  // no EF screen
const QString kRafael = QStringLiteral("rafael.tavares@grupodornell.com.br");    // the approvals right

QStringList idsOf(const SuggestionsState& state) {
    QStringList ids;
    for (const Suggestion& s : state.suggestions) ids << s.id;
    return ids;
}

// One answer of the list, held `delayMs` before it goes.
DevScript heldList(const char* body, int delayMs) {
    DevScript script = DevScript::answer(200, QByteArray(body));
    script.delay = std::chrono::milliseconds(delayMs);
    script.times = 1;
    return script;
}
}  // namespace

class TestSuggestionsNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    SuggestionsNotifier& list() { return fx->services().suggestions(); }
    DevServer& server() { return fx->server(); }
    int requestsOf(const QByteArray& method) const {
        int n = 0;
        for (const DevRequest& r : fx->server().requests())
            if (r.method == method && r.path.startsWith(kList)) ++n;
        return n;
    }

    int gets() const {
        int n = 0;
        for (const DevRequest& r : fx->server().requestsTo(kList)) n += r.method == "GET";
        return n;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
        QVERIFY(list().state().isLoading());  // created loading, and loading at once
        QTRY_VERIFY(list().state().hasData());
        QCOMPARE(list().state().suggestions.size(), 8);
        QCOMPARE(list().state().awaitingManagers(), 2);
    }
    void cleanup() { fx.reset(); }

    // As the list's own rule says: a failed silent reload replaces the list by the error.
    void failedSilentReloadShowsTheError() {
        server().script("GET", kList, DevScript::answer(500, R"({"detail":"Banco fora do ar."})"));
        QList<SuggestionsState> shown;
        connect(&list(), &SuggestionsNotifier::changed, this, [&shown](const SuggestionsState& s) { shown << s; });
        runTask(list().load(false));
        // No loading state on the way: the list stays, marked, until the error replaces it.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.first().hasData() && shown.first().reloading);
        QCOMPARE(shown.first().suggestions.size(), 8);
        QVERIFY(list().state().hasError());
        QCOMPARE(list().state().error->message(), u"Banco fora do ar."_qs);
        QVERIFY(list().state().suggestions.isEmpty());
        QCOMPARE(list().state().awaitingManagers(), 0);

        // One EF of the wrong shape is an error too.
        server().clearScripts();
        server().script("GET", kList, DevScript::answer(200, R"({"suggestions":[{"id":"a"},{"spec":"x"}]})"));
        runTask(list().load());
        QVERIFY(list().state().hasError());
        server().clearScripts();
        runTask(list().load());
        QVERIFY(list().state().hasData());
    }

    // A failed delete: gone at once, back after the reload, no failure towards the caller.
    void failedDeleteBringsTheEfBack() {
        server().script("DELETE", kList + u"/ef-2"_qs, DevScript::answer(500, "{}"));
        QList<QStringList> shown;
        connect(&list(), &SuggestionsNotifier::changed, this,
                [&shown](const SuggestionsState& s) { shown << (s.hasData() ? idsOf(s) : QStringList{u"-"_qs}); });
        runTask(list().deleteSuggestion(u"ef-2"_qs));
        QVERIFY(shown.size() >= 3);
        QVERIFY(!shown.first().contains(u"ef-2"_qs));
        QCOMPARE(shown.first().size(), 7);
        QCOMPARE(shown[1], QStringList{u"-"_qs});  // the reload shows its loading state
        QVERIFY(shown.last().contains(u"ef-2"_qs));

        // A delete that works stays done.
        runTask(list().deleteSuggestion(u"ef-3"_qs));
        QVERIFY(!idsOf(list().state()).contains(u"ef-3"_qs));
        runTask(list().load());
        QVERIFY(!idsOf(list().state()).contains(u"ef-3"_qs));
    }

    void deleteInTheErrorStateFailsAndSendsNothing() {
        server().script("GET", kList, DevScript::answer(503, R"({"detail":"Fora."})"));
        runTask(list().load());
        QVERIFY(list().state().hasError());
        server().clearRequests();
        const auto failure = failureOf<AppError>(list().deleteSuggestion(u"ef-1"_qs));
        QVERIFY(failure);
        QCOMPARE(failure->message(), u"Fora."_qs);
        QCOMPARE(requestsOf("DELETE"), 0);
        QVERIFY(list().state().hasError());
    }

    // A load started earlier never replaces what a later-started one showed.
    void laterStartedLoadWins() {
        server().script("GET", kList, heldList(R"({"suggestions":[{"id":"antes"}]})", 400));
        QCoro::Task<void> earlier = list().load(false);
        QTRY_COMPARE(gets(), 2);  // the first is the creation's
        QCoro::Task<void> later = list().load(false);
        runTask(std::move(later));
        QCOMPARE(list().state().suggestions.size(), 8);
        runTask(std::move(earlier));
        QCOMPARE(list().state().suggestions.size(), 8);
        QVERIFY(!idsOf(list().state()).contains(u"antes"_qs));

        // Nor an optimistic removal made after it started.
        server().script("GET", kList, heldList(R"({"suggestions":[{"id":"ef-1"},{"id":"antes"}]})", 400));
        QCoro::Task<void> beforeDelete = list().load(false);
        QTRY_COMPARE(gets(), 4);
        runTask(list().deleteSuggestion(u"ef-1"_qs));
        runTask(std::move(beforeDelete));
        QCOMPARE(list().state().suggestions.size(), 7);
        QVERIFY(!idsOf(list().state()).contains(u"ef-1"_qs));

    }

    // The next person never sees the list of the one before, nor a load of theirs arriving late.
    void changeOfPersonDropsTheListAndTheLateAnswer() {
        server().script("GET", kList, heldList(R"({"suggestions":[{"id":"da-carolina"}]})", 500));
        QCoro::Task<void> late = list().load(false);
        QTRY_COMPARE(gets(), 2);
        QList<SuggestionsState> shown;
        connect(&list(), &SuggestionsNotifier::changed, this, [&shown](const SuggestionsState& s) { shown << s; });
        QVERIFY(fx->signIn(kRafael));
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.first().isLoading());  // dropped at once
        QTRY_VERIFY(list().state().hasData());
        runTask(std::move(late));
        QVERIFY(!idsOf(list().state()).contains(u"da-carolina"_qs));
        QCOMPARE(list().state().suggestions.size(), 8);

        // Signed out: nothing kept, nothing loaded.
        const int before = gets();
        runTask(fx->auth().signOut());
        QVERIFY(list().state().isLoading());
        QVERIFY(list().state().suggestions.isEmpty());
        QTest::qWait(50);
        QCOMPARE(gets(), before);
    }

    // A person whom no screen shows the list is not made to load it at
    // sign-in; what needs it loads it then.
    void aSignInWithoutAnEfScreenLoadsNothing() {
        runTask(fx->auth().signOut());
        const int before = gets();
        QVERIFY(fx->signIn(kBeatriz));
        QTest::qWait(100);
        QCOMPARE(gets(), before);
        QVERIFY(list().state().isLoading());
        runTask(list().load(false));
        QCOMPARE(gets(), before + 1);
        QVERIFY(list().state().hasData());
    }

    // A send reloads silently: the list never drops to loading, and the new EF is in it.
    void sendReloadsSilently() {
        QList<SuggestionsState> shown;
        connect(&list(), &SuggestionsNotifier::changed, this, [&shown](const SuggestionsState& s) { shown << s; });
        runTask(list().send(u"EF nova"_qs, SuggestionCategory::bot, Json{{"nome", "Novo"}}, u"Financeiro"_qs));
        // The old list marked as reloading, then the new one.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.first().hasData() && shown.first().reloading);
        QVERIFY(!list().state().reloading);
        QCOMPARE(list().state().suggestions.size(), 9);
        QCOMPARE(list().state().suggestions.first().tituloEf(), u"Novo"_qs);

        // A failed post throws and reloads nothing.
        server().script("POST", kList, DevScript::answer(404, "{}"));
        const int before = gets();
        const auto failure = failureOf<AppError>(list().send(u"x"_qs, SuggestionCategory::melhoria, Json::object(), u"A"_qs));
        QVERIFY(failure);
        QVERIFY(failure->message().contains(u"404"_qs));
        QCOMPARE(gets(), before);
        QCOMPARE(list().state().suggestions.size(), 9);
    }

    void updateAndApproveReloadWithTheLoadingState() {
        QList<bool> loading;
        connect(&list(), &SuggestionsNotifier::changed, this,
                [&loading](const SuggestionsState& s) { loading << s.isLoading(); });
        runTask(list().update(u"ef-1"_qs, SuggestionChanges{{}, {}, SuggestionStatus::emAnalise}));
        QCOMPARE(loading, (QList<bool>{true, false}));
        QCOMPARE(list().state().suggestions.first().status, SuggestionStatus::emAnalise);
        loading.clear();
        runTask(list().approve(u"ef-1"_qs, true, u"ti"_qs, u"ok"_qs));
        QCOMPARE(loading, (QList<bool>{true, false}));
        QCOMPARE(list().state().awaitingManagers(), 3);
        // A refused vote throws, and the list stays.
        loading.clear();
        QCOMPARE(failureOf<AppError>(list().approve(u"ef-2"_qs, true, u"manager"_qs))->status(), 403);
        QVERIFY(loading.isEmpty());
    }

    void areasWhileWatched() {
        SuggestionAreasProvider& areas = fx->services().suggestionAreas();
        QVERIFY(areas.isLoading());
        {
            SuggestionAreasWatch watch(areas);
            QTRY_VERIFY(!areas.isLoading());
            QCOMPARE(areas.areas().size(), 3);
        }
        QVERIFY(areas.isLoading());
        QVERIFY(areas.areas().isEmpty());

        // A failure is an empty list, never an error.
        server().script("GET", kList + u"/areas"_qs, DevScript::answer(500, "{}"));
        {
            SuggestionAreasWatch watch(areas);
            QTRY_VERIFY(!areas.isLoading());
            QVERIFY(areas.areas().isEmpty());
        }
        // An answer that arrives after the last view left is dropped.
        server().clearScripts();
        DevScript held = DevScript::answer(200, R"({"areas":["Tarde"]})");
        held.delay = std::chrono::milliseconds(200);
        server().script("GET", kList + u"/areas"_qs, held);
        QSignalSpy changes(&areas, &SuggestionAreasProvider::changed);
        areas.watch();
        areas.unwatch();
        QTest::qWait(400);
        QVERIFY(areas.areas().isEmpty());
        QCOMPARE(changes.size(), 0);
    }

    // The page wrapper reloads once, silently, a turn after it shows, if still shown.
    void wrapperReloadsOnOpening() {
        auto* child = new QWidget;
        RecarregarEfsAoAbrir page(list(), child);
        QCOMPARE(page.child(), child);
        QSignalSpy changes(&list(), &SuggestionsNotifier::changed);
        const int before = gets();
        page.show();
        QCOMPARE(gets(), before);  // not from inside the show
        QTRY_COMPARE(gets(), before + 1);
        QTRY_COMPARE(changes.size(), 2);  // the reloading mark, then the list
        QVERIFY(list().state().hasData());  // never the loading state
        QVERIFY(!list().state().reloading);

        page.hide();
        page.show();
        page.hide();  // gone again before its turn came
        QTest::qWait(50);
        QCOMPARE(gets(), before + 1);
    }
};

QTEST_MAIN(TestSuggestionsNotifier)
#include "tst_suggestions_notifier.moc"
