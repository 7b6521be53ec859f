#include "core/auth/auth_controller.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/equipe/data/equipe_repository.h"
#include "features/equipe/state/equipe_chat_notifier.h"
#include "features/equipe/state/ticket_detail_notifier.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
// The account init() signs in with; the chat answers it, while kBeatriz is refused.
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;
const QString kChat = u"/api/equipe/chat"_qs;
// Ends in a slash so that a ticket number can be appended directly; by itself it serves as a
// prefix matching any ticket.
const QString kChamado = u"/api/chat-atendimento/chamado/"_qs;
}  // namespace

// Notifiers are locals of the test functions, so they are destroyed before cleanup() resets the
// fixture whose services they were built from.
class TestEquipeNotifiers : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    // A fresh notifier starts with no conversation, which lets answerTo() expect exactly two
    // messages.
    std::unique_ptr<EquipeChatNotifier> chat() {
        return std::make_unique<EquipeChatNotifier>(fx->services().equipeRepository(), fx->services().signedInPerson());
    }
    std::unique_ptr<TicketDetailNotifier> detail() {
        return std::make_unique<TicketDetailNotifier>(fx->services().equipeRepository(),
                                                      fx->services().signedInPerson());
    }
    // The assistant's message after `question`.
    FalaDaEquipe answerTo(const QString& question) {
        // A refused send, a timeout after 10 seconds or a message count other than two all give a
        // default FalaDaEquipe, so the caller's own comparison is what fails. Index 0 is the
        // question and index 1 the answer. The notifier dies on return, hence the copy.
        auto c = chat();
        if (!c->send(question)) return {};
        if (!QTest::qWaitFor([&] { return !c->state().enviando; }, 10000)) return {};
        return c->state().falas.size() == 2 ? c->state().falas[1] : FalaDaEquipe{};
    }
    // Waits until the stand-in has answered a request whose path starts with `path`.
    bool answered(const QString& path) {
        // The handler writes to this local by reference, so the connection has to be cut before
        // returning. Only answers given after the call count, which is why callers delay the
        // request they wait for.
        bool done = false;
        const auto link = connect(&fx->server(), &DevServer::requestAnswered, this,
                                  [&](const QString&, const QString& p, int) { done = done || p.startsWith(path); });
        const bool ok = QTest::qWaitFor([&] { return done; }, 10000);
        disconnect(link);
        return ok;
    }
    // Takes the signed-in person away, or gives the session to another one.
    void changePerson(bool signOut) {
        // Both paths finish before returning, so callers can check the cleared state on the very
        // next line.
        if (signOut) runTask(fx->auth().signOut());
        else QVERIFY(fx->signIn(SignedInFixture::kAdmin));
    }

    // Rows shared by the chat and the ticket test, so both cover a session that ends and one that
    // passes to someone else.
    static void personChangeRows() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign-out") << true;
        QTest::newRow("another person") << false;
    }

private Q_SLOTS:
    void init() {
        // Built anew for each test, so scripts and recorded requests never carry over and counts
        // such as requestsTo(kChat) start at zero.
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn(kRafael));
    }
    void cleanup() { fx.reset(); }

    void chatAnswers_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("erro");
        QTest::newRow("text trimmed") << u"quem tem acima de 90 dias?"_qs
                                      << u"O Ubaldo Ferraz tem 2 chamados acima de 90 dias."_qs << false;
        QTest::newRow("list of output") << u"responda em lista"_qs
                                        << u"A fila mais velha é a do Ubaldo Ferraz: mediana de 65 dias."_qs << false;
        QTest::newRow("nested object") << u"resposta aninhada"_qs
                                       << u"O chamado 227161 pede a troca do switch do 2º andar."_qs << false;
        QTest::newRow("number first") << u"um número"_qs << equipe_chat::kUnreadableAnswer << false;
        QTest::newRow("no resposta") << u"sem resposta"_qs << equipe_chat::kUnreadableAnswer << false;
        QTest::newRow("detail") << u"fora do ar?"_qs << u"O agente da equipe está fora do ar agora."_qs << true;
        QTest::newRow("empty detail") << u"sem detalhe"_qs << equipe_chat::kNoConnection << true;
        QTest::newRow("body not an object") << u"formato estranho"_qs << equipe_chat::kUnreadableAnswer << true;
    }
    void chatAnswers() {
        QFETCH(QString, question);
        // The padding must be gone by the time the request is made: the body is compared with the
        // bare question, and may hold no key besides "text".
        const FalaDaEquipe fala = answerTo(u"  "_qs + question + u"\n"_qs);
        QTEST(fala.texto, "texto");
        QTEST(fala.erro, "erro");
        QVERIFY(!fala.minha);
        const auto sent = fx->server().requestsTo(kChat);
        QCOMPARE(sent.size(), 1);
        const Json body = *sent.front().json();
        QCOMPARE(body.size(), 1u);
        QCOMPARE(json::toQString(body["text"].get<std::string>()), question);
    }

    void chatFailures_data() {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("no connection") << true << QByteArray();
        QTest::newRow("html gateway page") << false << QByteArray("<html>bad gateway</html>");
    }
    void chatFailures() {
        QFETCH(bool, dropped);
        QFETCH(QByteArray, html);
        // One script serves both rows. With drop set the connection fails; otherwise a 502 arrives
        // whose body is not JSON. Both must end in the same message, so no HTML reaches the
        // conversation.
        DevScript script = DevScript::answer(502, html, "text/html");
        script.drop = dropped;
        fx->server().script("POST", kChat, script);
        const FalaDaEquipe fala = answerTo(u"oi"_qs);
        QCOMPARE(fala.texto, equipe_chat::kNoConnection);
        QVERIFY(fala.erro);
    }

    void chatRefusedWithoutTheRight() {
        // Replaces the session from init() before answerTo() builds its notifier, so the question
        // goes out as the person without the right.
        QVERIFY(fx->signIn(kBeatriz));
        const FalaDaEquipe fala = answerTo(u"oi"_qs);
        QVERIFY(fala.erro);
        QCOMPARE(fala.texto, u"Acesso restrito a quem tem a Visão da equipe."_qs);
    }

    // One question at a time: a second one while the first runs sends nothing.
    void chatSecondQuestionWhilePending() {
        DevScript slow;
        // Keeps the first question pending while the next two sends are tried; they run without a
        // turn of the event loop in between.
        slow.delay = 300ms;
        fx->server().script("POST", kChat, slow);
        auto c = chat();
        QVERIFY(c->send(u"primeira"_qs));
        QVERIFY(!c->send(u"segunda"_qs));
        QVERIFY(!c->send(u"   "_qs));
        QVERIFY(c->state().enviando);
        QTRY_VERIFY(!c->state().enviando);
        // Two messages are the first question and its answer; a queued second question would make
        // it more, and would also raise the request count below.
        QCOMPARE(c->state().falas.size(), 2);
        QCOMPARE(c->state().falas[0].texto, u"primeira"_qs);
        QCOMPARE(fx->server().requestsTo(kChat).size(), 1);
    }

    // The conversation goes with the person, and the answer on its way with it.
    void chatLateAnswerAfterPersonChanges() {
        QFETCH(bool, signOut);
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("POST", kChat, slow);
        auto c = chat();
        QVERIFY(c->send(u"oi"_qs));
        changePerson(signOut);
        // Checked before the delayed answer can arrive: the change of person itself empties the
        // conversation and ends the pending state.
        QVERIFY(c->state().falas.isEmpty());
        QVERIFY(!c->state().enviando);
        // Attached after the change of person, so the signals of the clearing are not counted and
        // the expected number is zero.
        QSignalSpy changed(c.get(), &EquipeChatNotifier::changed);
        QVERIFY(answered(kChat));
        // The server having answered does not mean the client has read it; these 50 ms let the
        // reply reach the notifier if anything still listens.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QVERIFY(c->state().falas.isEmpty());
    }
    void chatLateAnswerAfterPersonChanges_data() { personChangeRows(); }

    // Gone before its answer: the answer lands nowhere.
    void chatGoneBeforeTheAnswer() {
        DevScript slow;
        slow.delay = 200ms;
        fx->server().script("POST", kChat, slow);
        auto c = chat();
        QVERIFY(c->send(u"oi"_qs));
        // Destroys the notifier with its request under way. There is no state left to compare, so
        // the test passes when the reply is delivered without touching the dead object.
        c.reset();
        QVERIFY(answered(kChat));
        QTest::qWait(50);
    }

    void detailLooksUp() {
        auto d = detail();
        d->lookUp(212145);
        // lookUp() switches to loading before it returns, with the number already in place, so a
        // view can show which ticket is being fetched.
        QVERIFY(d->state().phase == TicketDetailState::Phase::loading);
        QCOMPARE(d->state().codigo, 212145);
        QTRY_VERIFY(d->state().phase == TicketDetailState::Phase::data);
        QCOMPARE(ticketField(*d->state().chamado, "titulo"), u"Impressora do 3º andar sem rede"_qs);
        // A 200 whose body is an array instead of an object. It follows a successful lookup on the
        // same notifier, so the last check also proves that the earlier ticket is not kept beside
        // the error.
        fx->server().script("GET", kChamado + u"227161"_qs, DevScript::answer(200, "[1]"));
        d->lookUp(227161);
        QTRY_VERIFY(d->state().phase == TicketDetailState::Phase::error);
        QCOMPARE(d->state().error->message(), ChamadoShapeError::kMessage);
        QVERIFY(!d->state().chamado);
    }

    // A second lookup overtakes the first: the first's answer, arriving last, changes nothing.
    void detailSecondLookupOvertakes() {
        DevScript slow;
        slow.delay = 300ms;
        // Only the first number is slowed, so 212146 answers first and the order of arrival is the
        // reverse of the order of asking.
        fx->server().script("GET", kChamado + u"212145"_qs, slow);
        auto d = detail();
        d->lookUp(212145);
        d->lookUp(212146);
        QTRY_VERIFY(d->state().phase == TicketDetailState::Phase::data);
        QCOMPARE(d->state().codigo, 212146);
        QSignalSpy changed(d.get(), &TicketDetailNotifier::changed);
        // The full path is needed here: the bare prefix would match either ticket, and the wait
        // has to end on the overtaken one.
        QVERIFY(answered(kChamado + u"212145"_qs));
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ticketField(*d->state().chamado, "codigo"), u"212146"_qs);
    }

    void detailLateAnswerAfterPersonChanges() {
        QFETCH(bool, signOut);
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("GET", kChamado + u"212145"_qs, slow);
        auto d = detail();
        d->lookUp(212145);
        changePerson(signOut);
        // Back to idle at once, not to an error: the lookup belonged to the person who left.
        QVERIFY(d->state().phase == TicketDetailState::Phase::idle);
        QSignalSpy changed(d.get(), &TicketDetailNotifier::changed);
        QVERIFY(answered(kChamado));
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QVERIFY(d->state().phase == TicketDetailState::Phase::idle);
        QVERIFY(!d->state().chamado);
    }
    void detailLateAnswerAfterPersonChanges_data() { personChangeRows(); }
};

// Supplies main() with the application object and event loop that the waits above depend on.
QTEST_MAIN(TestEquipeNotifiers)
#include "tst_equipe_notifiers.moc"
