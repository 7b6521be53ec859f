/*
 * Tests the cached team view: how it loads, what it keeps across refreshes and whose data it may
 * show. The provider belongs to the fixture's services, so a test sets the server's scenario or
 * script first and only then reads the state, since reading is what gets the first load going.
 * invalidate() asks for a new load, and settle() waits for the current one to end. The later tests
 * overlap a slow load with an invalidate or a change of person and check that the old answer is
 * dropped.
 */
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;
// The one path the view is loaded from; its recorded requests are what loads() counts.
const QString kVisao = u"/api/equipe/visao"_qs;

// Smallest body the provider accepts as a view: area("Nova") gives {"area": "Nova", "times": []}.
// The name goes in unescaped, so it must not contain quotes or backslashes.
QByteArray area(const char* name) { return QByteArray(R"({"area": ")") + name + R"(", "times": []})"; }
}  // namespace

class TestVisaoDaEquipeProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    VisaoDaEquipeProvider& provider() { return fx->services().visaoDaEquipe(); }
    int loads() const { return int(fx->server().requestsTo(kVisao).size()); }
    // Each poll reads state(), so the first call also starts the load it waits for.
    void settle() { QTRY_VERIFY(!provider().state().loading); }

private Q_SLOTS:
    // Leaves the provider unread, so tests can still prepare the server before the first load.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn(kRafael));
    }
    void cleanup() { fx.reset(); }

    void loadsTheStandInsView() {
        settle();
        // A reference to the provider's live state, not a snapshot: later tests hold it across
        // settle() and see the new outcome through it.
        const auto& s = provider().state();
        QVERIFY(s.value && !s.error);
        QCOMPARE(s.value->area, u"Tecnologia da Informação"_qs);
        QCOMPARE(s.value->times.size(), 2);
        QVERIFY(s.value->medidoEm);
        QCOMPARE(s.value->medidoEm->time().toString(u"HH:mm"_qs), u"14:05"_qs);
        QVERIFY(s.value->semAtendente() > 0);
        // Kept: a second reader asks nothing more.
        QCOMPARE(runTask(provider().value()).area, s.value->area);
        QCOMPARE(loads(), 1);
    }

    // Outcomes the view reports as a value with a flag, not as an error. Even the 404 counts as an
    // answer, marking the server as outdated. In "vazio" no flag is set: an empty team is a normal
    // view.
    void answers_data() {
        QTest::addColumn<int>("cenario");
        QTest::addColumn<bool>("desatualizado");
        QTest::addColumn<bool>("indisponivel");
        QTest::addColumn<bool>("semPermissao");
        QTest::addColumn<bool>("semArea");
        using C = DevEquipeSeed::Cenario;
        QTest::newRow("404") << int(C::semRota) << true << false << false << false;
        QTest::newRow("indisponivel") << int(C::indisponivel) << false << true << false << false;
        QTest::newRow("sem permissao") << int(C::semPermissao) << false << false << true << false;
        QTest::newRow("sem area") << int(C::semArea) << false << false << false << true;
        QTest::newRow("vazio") << int(C::vazio) << false << false << false << false;
    }
    void answers() {
        QFETCH(int, cenario);
        // The scenario travels through the table as an int and is cast back here, before settle()
        // triggers the load.
        fx->server().seed().equipe.cenario = DevEquipeSeed::Cenario(cenario);
        settle();
        const auto& s = provider().state();
        QVERIFY(s.value && !s.error);
        QTEST(s.value->servidorDesatualizado, "desatualizado");
        QTEST(s.value->indisponivel, "indisponivel");
        QTEST(s.value->semPermissao, "semPermissao");
        QTEST(s.value->semArea, "semArea");
        QVERIFY(s.value->times.isEmpty());
    }

    // An error status shows the server's own detail text. A 200 with the wrong shape, whether the
    // whole body or just "times", gets one fixed message instead.
    void failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << QByteArray(R"({"detail": "Falhou ao montar a fila."})")
                             << u"Falhou ao montar a fila."_qs;
        QTest::newRow("not an object") << 200 << QByteArray("[1, 2]") << u"Não foi possível ler a fila da equipe."_qs;
        QTest::newRow("times an object") << 200 << QByteArray(R"({"times": {}})")
                                         << u"Não foi possível ler a fila da equipe."_qs;
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        fx->server().script("GET", kVisao, DevScript::answer(status, body));
        settle();
        const auto& s = provider().state();
        QVERIFY(s.error);
        QTEST(s.error->message(), "message");
    }

    void refusedWithoutTheRight() {
        QVERIFY(fx->signIn(kBeatriz));
        settle();
        QVERIFY(provider().state().error);
        // A 403 status ends as an error, unlike the "sem permissao" row of answers(), where the
        // refusal arrives as a flag on a value.
        QCOMPARE(provider().state().error->status(), 403);
    }

    // The previous outcome stays readable while a refresh runs, and a failed
    // refresh keeps the last view for the area name.
    void refreshKeepsThePreviousOutcome() {
        settle();
        DevScript slow = DevScript::answer(500, R"({"detail": "Caiu."})");
        // Leaves time to look at the state while the refresh is still running.
        slow.delay = 300ms;
        fx->server().script("GET", kVisao, slow);
        provider().invalidate();
        const auto& s = provider().state();
        QVERIFY(s.loading);
        QVERIFY(s.value && s.value->area == u"Tecnologia da Informação"_qs);
        settle();
        QVERIFY(s.error);
        QCOMPARE(s.error->message(), u"Caiu."_qs);
        // Value and error stand side by side after a failed refresh, so a reader must not take a
        // value as proof that the last load succeeded.
        QVERIFY(s.value);
        fx->server().clearScripts();
        provider().invalidate();
        QVERIFY(provider().state().loading);
        // The old error also stays during the next load; only that load's success clears it.
        QVERIFY(provider().state().error);
        settle();
        QVERIFY(!provider().state().error);
    }

    // A load overtaken by an invalidate lands nowhere, even when it answers last.
    void invalidateDuringASlowLoad() {
        DevScript slow = DevScript::answer(200, area("Antiga"));
        slow.delay = 400ms;
        slow.times = 1;
        fx->server().script("GET", kVisao, slow);
        QVERIFY(provider().state().loading);
        // The first request must have reached the server before the script is replaced; otherwise
        // it could be answered with "Nova" as well and nothing would be overtaken.
        QTRY_COMPARE(loads(), 1);
        fx->server().script("GET", kVisao, DevScript::answer(200, area("Nova")));
        provider().invalidate();
        (void)provider().state();
        QTRY_VERIFY(provider().state().value.has_value());
        QCOMPARE(provider().state().value->area, u"Nova"_qs);
        // Attached once "Nova" is in place, so only a signal caused by the old answer could be
        // counted. The 600 ms wait outlasts that answer's 400 ms delay.
        QSignalSpy changed(&provider(), &CachedFetchSignals::changed);
        QTest::qWait(600);  // the overtaken answer arrives meanwhile
        QCOMPARE(changed.count(), 0);
        QCOMPARE(provider().state().value->area, u"Nova"_qs);
    }

    // Another person finds nothing of the first one's view, not even a late answer.
    void changeOfPerson() {
        settle();
        QVERIFY(provider().state().value);
        // An answer meant for the first person, still delayed when the session changes hands.
        DevScript slow = DevScript::answer(200, area("Da Rafaela"));
        slow.delay = 300ms;
        fx->server().script("GET", kVisao, slow);
        provider().invalidate();
        QVERIFY(provider().state().loading);
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        // Removes the slow script so that the new person's load gets the server's own answer, the
        // 403 checked at the end.
        fx->server().clearScripts();
        const auto& s = provider().state();
        // Neither the old view nor an old error survives the change, unlike a refresh for the same
        // person, which keeps both.
        QVERIFY(!s.value && !s.error);
        QVERIFY(s.loading);
        settle();
        // Longer than the 300 ms delay, so the first person's answer has had time to arrive and
        // would show up as a value.
        QTest::qWait(400);
        QVERIFY(!s.value);
        QVERIFY(s.error);  // the administrator flag does not grant the view
        QCOMPARE(s.error->status(), 403);
    }
};

QTEST_MAIN(TestVisaoDaEquipeProvider)
#include "tst_visao_da_equipe_provider.moc"
