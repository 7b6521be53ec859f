/*
 * Keeps one immutable-style state for all conversations of the signed-in person and drives a
 * question from text to answer or error card. Methods copy the state, change the copy and publish
 * it, which replaces the state and signals the views. A question first reserves its conversation,
 * waits for the session, may be turned into a document offer, and only then becomes a running
 * query. Two checks follow the awaits: a ticket that a reset invalidates, and a per-question
 * serial that shows whether the question still holds its place. While a query or a document check
 * runs, a timer republishes the state so elapsed times advance.
 */
#include "features/quendra/state/chat_controller.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/auth/person_change.h"
#include "features/quendra/data/stages.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QCoroSignal>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kConnectionError = QStringLiteral("Erro de conexão com o servidor.");
const QString kTimedOut = QStringLiteral(
    "A consulta ultrapassou 8 minutos e foi interrompida. A fila de indexação do servidor pode estar ocupada.");
const QString kHistoryFailed = QStringLiteral("Não foi possível carregar o histórico desta conversa.");
const QString kLoginTookTooLong = QStringLiteral(
    "A autenticação com a Microsoft não foi concluída. Tente de novo — se a janela de login não aparecer, feche e "
    "reabra o Tessuro.");
const QString kSessionFailed = QStringLiteral("Não foi possível abrir a sessão do Quendra.");

// The timer is held by a shared pointer, so every copy of the returned function, including those
// stored in query records, counts from the same start.
MonotonicMs steadyClock() {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

// The back end stores every exchange, so a history loaded again ends with the
// messages this process already holds in the buffer (those with their
// sources and times): the history leaves out that tail, else they show twice.
QList<MensagemQuendra> withoutBuffered(QList<MensagemQuendra> historico, const QList<MensagemQuendra>& buffer) {
    // Ids cannot be compared: a reloaded message gets a new one each time, so author and text
    // decide.
    const auto sameMessage = [](const MensagemQuendra& a, const MensagemQuendra& b) {
        return a.ehUsuario == b.ehUsuario && a.texto == b.texto;
    };
    // Tries the longest overlap first, matching the end of the history with the start of the
    // buffer. With history Q1 A1 Q2 A2 and buffer Q2 A2 Q3, k=3 fails, k=2 matches and the history
    // keeps Q1 A1. With no overlap or an empty list it is returned whole.
    for (qsizetype k = std::min(historico.size(), buffer.size()); k > 0; --k) {
        const qsizetype inicio = historico.size() - k;
        bool same = true;
        for (qsizetype i = 0; i < k && same; ++i) same = sameMessage(historico[inicio + i], buffer[i]);
        if (same) {
            historico.resize(inicio);
            break;
        }
    }
    return historico;
}

}  // namespace

// The outcome of a session check that the controller waits for only so long.
class QuendraLoginWait final : public QObject {
    Q_OBJECT
public:
    // Tells a finished check from a wait that ran out of time.
    bool done = false;
    // Set when the check failed; sessaoPronta rethrows it there to choose the message.
    std::exception_ptr error;
Q_SIGNALS:
    void finished();
};

namespace {

// Runs detached and may outlast its caller's wait, so it takes the fetcher and the shared wait
// object by value. The repository is only referenced and must outlive it.
QCoro::Task<void> runLogin(QuendraRepository& repository, QuendraRepository::TokenFetcher fetchTokens,
                           std::shared_ptr<QuendraLoginWait> wait) {
    try {
        co_await repository.garantirSessao(std::move(fetchTokens));
    } catch (...) {
        wait->error = std::current_exception();
    }
    // Set before the signal, because whoever resumes on the signal reads this flag at once.
    wait->done = true;
    Q_EMIT wait->finished();
}

}  // namespace

// Works for each kind of item without a switch, so a kind added to the variant needs an id field
// too.
QString idDoItem(const ItemDaConversa& item) {
    return std::visit([](const auto& i) { return i.id; }, item);
}

// Whole seconds, rounded down: 61999 ms gives 61. A record without a clock, such as a default one,
// gives 0, and the result is never negative.
qint64 ConsultaEmCurso::segundos() const {
    if (!monotonicClock) return 0;
    return std::max<qint64>(0, (monotonicClock() - monotonicStart) / 1000);
}

// Copies the record, so serial, start time and cancel token carry over and the question still
// counts as the same one.
ConsultaEmCurso ConsultaEmCurso::withSubqueries(QStringList list) const {
    ConsultaEmCurso out = *this;
    out.subconsultas = std::move(list);
    out.decomposta = true;
    return out;
}

// Points into the state's own hash, so the pointer dies with the next publish; copy what is needed
// before calling anything that publishes.
const ConsultaEmCurso* QuendraChatState::consultaAtiva() const {
    const auto it = consultas.constFind(chatId);
    return it == consultas.constEnd() ? nullptr : &*it;
}

const ConsultaEmCurso* QuendraChatState::recognisingNow() const {
    const auto it = recognising.constFind(chatId);
    return it == recognising.constEnd() ? nullptr : &*it;
}

// The order on screen: loaded history, messages of this process, then the pending offer and the
// error card. The 2 extra places reserved are for those last two.
QList<ItemDaConversa> QuendraChatState::itens() const {
    QList<ItemDaConversa> out;
    out.reserve(historico.value(chatId).size() + buffer.value(chatId).size() + 2);
    for (const MensagemQuendra& m : historico.value(chatId)) out << m;
    for (const MensagemQuendra& m : buffer.value(chatId)) out << m;
    if (const auto it = ofertas.constFind(chatId); it != ofertas.constEnd()) out << *it;
    if (const auto it = erros.constFind(chatId); it != erros.constEnd()) out << *it;
    return out;
}

// Checks the same four sources as itens() without building the list, so a source added there
// belongs here as well.
bool QuendraChatState::hasItems() const {
    return !historico.value(chatId).isEmpty() || !buffer.value(chatId).isEmpty() || ofertas.contains(chatId) ||
           erros.contains(chatId);
}

QuendraChatController::QuendraChatController(QuendraRepository& repository, Preferences& preferences, Clock& clock,
                                             Settings settings, QObject* parent)
    : QObject(parent),
      m_repository(repository),
      m_preferences(preferences),
      m_clock(clock),
      m_settings(std::move(settings)) {
    // A clock given in the settings is kept; otherwise one starts at zero here. Only differences
    // between its readings are used.
    if (!m_settings.monotonic) m_settings.monotonic = steadyClock();
    m_relogio.setInterval(m_settings.tick);
    connect(&m_relogio, &QTimer::timeout, this, &QuendraChatController::tick);
}

QuendraChatController::~QuendraChatController() = default;

// Trimming and lower-casing give one person a single key, however the address was typed.
QString QuendraChatController::activeChatKey(const QString& email) {
    return QStringLiteral("quendra_conversa_ativa_") + email.trimmed().toLower();
}

void QuendraChatController::followSession(AuthController& auth) {
    // A question's next step does not go once its person's session ended.
    m_resets.followSession(&auth);
    // Noted before listening starts, so the first notification is compared with the person already
    // signed in and does not wipe the state needlessly.
    m_email = signedInEmail(auth.state());
    onPersonChange(this, auth, [this](const AuthState& state) {
        const QString now = signedInEmail(state);
        if (now.compare(m_email, Qt::CaseInsensitive) != 0) reset(now);
    });
}

// Drops everything of the previous person. Tickets are invalidated first, so that requests failing
// because of the stop calls below find their round over and add no error card to the new state.
void QuendraChatController::reset(const QString& email) {
    m_resets.dropPending();
    for (const ConsultaEmCurso& c : std::as_const(m_state.consultas)) c.cancelToken.stop();
    m_relogio.stop();
    m_reservations.clear();
    m_email = email;
    publish(QuendraChatState{});
}

// Replaces the whole state, which ends iterators and pointers into the old one. Since others may
// publish during an await, or inside a helper, a caller must copy m_state afresh afterwards, or it
// would write back stale data.
void QuendraChatController::publish(QuendraChatState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}

// One counter serves all prefixes, so ids do not repeat within the controller: an error after
// msg-7 becomes erro-8.
QString QuendraChatController::novoId(const char* prefix) {
    return QString::fromLatin1(prefix) + u'-' + QString::number(++m_counter);
}

// Uses the time in milliseconds, but always at least one above the last id. If the last was 1000
// and the clock reads 1000 or 990, the next is chat_1001.
QString QuendraChatController::novaChatId() {
    m_lastChatId = std::max(m_clock.nowMs(), m_lastChatId + 1);
    return QStringLiteral("chat_") + QString::number(m_lastChatId);
}

// With nobody signed in there is no key to store under, so nothing is written.
void QuendraChatController::storeActiveChat(const QString& chatId) {
    if (m_email.isEmpty()) return;
    m_preferences.setValue(activeChatKey(m_email), chatId);
}

QList<MensagemQuendra> QuendraChatController::emItens(const QList<ChatMessage>& mensagens) {
    QList<MensagemQuendra> out;
    // Each answer carries the latest user message before it. Two answers in a row share that
    // question, and an answer ahead of any question has none.
    std::optional<QString> lastQuestion;
    for (const ChatMessage& m : mensagens) {
        MensagemQuendra item;
        item.id = novoId("hist");
        item.texto = m.text;
        if (m.role == ChatRole::user) {
            item.ehUsuario = true;
            lastQuestion = m.text;
        } else {
            item.pergunta = lastQuestion;
        }
        out << item;
    }
    return out;
}

QCoro::Task<void> QuendraChatController::prepararSessao(QuendraRepository::TokenFetcher fetchTokens) {
    try {
        // A restored session ends the work here, so the token fetcher runs only when restoring did
        // not succeed. Without a fetcher or tokens, nothing more happens.
        if (co_await m_repository.tentarRestaurarSessao()) co_return;
        std::optional<MsTokens> tokens;
        if (fetchTokens) tokens = co_await fetchTokens();
        if (tokens) co_await m_repository.abrirSessao(*tokens);
    } catch (...) {
        // A silent preparation: the first question checks the session again.
    }
}

QCoro::Task<void> QuendraChatController::iniciar(QString email, std::optional<QString> routeChatId) {
    // Must come before the ticket is taken, since a reset would invalidate it and end this start
    // at once.
    if (email.compare(m_email, Qt::CaseInsensitive) != 0) reset(email);
    const AnswerTicket round = m_resets.ticket();
    // An empty id from the route counts as none, so the stored conversation can be used.
    if (routeChatId && routeChatId->isEmpty()) routeChatId.reset();
    // Chooses a conversation only when none is on show: the route's id first, then the stored one,
    // then a fresh id. This is published before the list is read, so the screen has a conversation
    // to show meanwhile.
    if (m_state.chatId.isEmpty()) {
        std::optional<QString> id = routeChatId;
        if (!id) id = m_preferences.value(activeChatKey(email));
        QuendraChatState next = m_state;
        if (id && !id->isEmpty()) {
            next.chatId = *id;
            next.ehNova = false;
        } else {
            next.chatId = novaChatId();
            next.ehNova = true;
        }
        publish(std::move(next));
    }
    const bool read = co_await recarregarConversas(email);
    // Gone with the container while the list was read: nothing of it is left.
    if (!round) co_return;
    const QString current = m_state.chatId;
    // A listed conversation gets its history loaded. One that is not listed gives way to the first
    // of the list, unless the route asked for it: a stored chat_5 with a list of chat_9 and chat_7
    // opens chat_9.
    const bool listed = std::any_of(m_state.conversas.cbegin(), m_state.conversas.cend(),
                                     [&](const ChatSummary& s) { return s.id == current; });
    // Without the list, the conversation on show is still read rather than shown empty.
    if (listed || (!read && !m_state.ehNova)) {
        co_await abrirConversa(email, current);
    } else if (!routeChatId && !m_state.conversas.isEmpty()) {
        co_await abrirConversa(email, m_state.conversas.first().id);
    }
}

// Switches at once and fills in the history when it arrives. Questions running in other
// conversations go on, because their records are kept per conversation.
QCoro::Task<void> QuendraChatController::abrirConversa(QString email, QString chatId) {
    const AnswerTicket round = m_resets.ticket();
    QuendraChatState next = m_state;
    next.chatId = chatId;
    next.ehNova = false;
    next.carregandoHistorico = true;
    publish(std::move(next));
    storeActiveChat(chatId);

    std::optional<QList<ChatMessage>> mensagens;
    try {
        mensagens = co_await m_repository.historico(email, chatId);
    } catch (...) {
        // An absent list marks a failed read, which becomes an error card; an empty list is a
        // valid, empty history.
        mensagens.reset();
    }
    if (!round) co_return;
    // Copied again, as questions may have been sent or answered while the history was loading.
    next = m_state;
    if (mensagens) {
        // Compared with the buffer as it is now, so an exchange completed during the load is not
        // shown twice.
        next.historico.insert(chatId, withoutBuffered(emItens(*mensagens), next.buffer.value(chatId)));
        // An earlier load's failure no longer holds; a question's own card stays.
        // (No declaration inside the condition: GCC 12 destroys it twice in a coroutine.)
        const bool failedBefore = next.erros.value(chatId).mensagem == kHistoryFailed;
        if (failedBefore) next.erros.remove(chatId);
    } else next.erros.insert(chatId, BlocoDeErro{novoId("erro"), kHistoryFailed, std::nullopt});
    // Another conversation opened since waits for its own history.
    if (next.chatId == chatId) next.carregandoHistorico = false;
    publish(std::move(next));
}

// Returns false both for a failed read and for a round that ended, so a caller that goes on must
// check its own ticket, as iniciar does.
QCoro::Task<bool> QuendraChatController::recarregarConversas(QString email) {
    const AnswerTicket round = m_resets.ticket();
    std::optional<QList<ChatSummary>> list;
    try {
        list = co_await m_repository.listarConversas(email);
    } catch (...) {
        // The list on screen stays as it was: a refused read is no empty list.
        list.reset();
    }
    if (!round || !list) co_return false;
    QuendraChatState next = m_state;
    next.conversas = std::move(*list);
    publish(std::move(next));
    co_return true;
}

// The conversation id alone is not enough: after a cancelled question another may run in the same
// place, and only the serial tells them apart.
bool QuendraChatController::isCurrentQuery(const QString& chatId, quint64 serial) const {
    const auto it = m_state.consultas.constFind(chatId);
    return it != m_state.consultas.constEnd() && it->serial == serial;
}

// Session preparation blocks every conversation, whereas a query or reservation blocks only its
// own.
bool QuendraChatController::acceptsQuestion() const {
    const QString& c = m_state.chatId;
    return !m_state.preparandoSessao && !m_state.consultas.contains(c) && !m_reservations.contains(c);
}

QCoro::Task<void> QuendraChatController::enviar(QString email, QString texto, std::optional<QString> imagemBase64,
                                                bool ignorarDocumento) {
    // The conversation is fixed here. If the user opens another one meanwhile, the question,
    // answer or error still lands in this one.
    const QString c = m_state.chatId;
    const QString p = texto.trimmed();
    if (p.isEmpty() && !imagemBase64) co_return;
    // One question per conversation, from the first step on.
    if (m_state.consultas.contains(c) || m_reservations.contains(c)) co_return;
    const AnswerTicket round = m_resets.ticket();
    const quint64 serial = ++m_serial;
    // Holds the place until the query record exists. Removing or replacing this entry is also how
    // a question is withdrawn during the early steps.
    m_reservations.insert(c, serial);
    // Frees the place only if this question still owns it, so it cannot remove the reservation of
    // a later one. The ticket is tested first, before the controller is touched.
    const auto release = [this, c, serial, round] {
        if (round && m_reservations.value(c) == serial) m_reservations.remove(c);
    };

    const bool ready = co_await sessaoPronta(c, p, round);
    // Gone, or reset: the reservation went with the reset.
    if (!round) co_return;
    // The reservation goes when the conversation is deleted meanwhile.
    if (!ready || m_reservations.value(c) != serial) {
        release();
        co_return;
    }

    // The question's clock starts here, whether or not a document check comes first.
    const qint64 startedAt = m_settings.monotonic();
    const QDateTime startedOn = m_clock.now();
    // Used for the document check and again for the query, with the same start. If the check took
    // 3 seconds, the query's card continues from 3 rather than from 0.
    const auto startedRecord = [&] {
        ConsultaEmCurso record;
        record.chatId = c;
        record.inicio = startedOn;
        record.serial = serial;
        record.monotonicClock = m_settings.monotonic;
        record.monotonicStart = startedAt;
        return record;
    };
    // Only plain text is checked. An image skips this, and so does an offer the user chose to have
    // answered as a question, which would otherwise be offered again.
    if (!imagemBase64 && !ignorarDocumento && m_recogniser) {
        QuendraChatState checked = m_state;
        checked.recognising.insert(c, startedRecord());
        publish(std::move(checked));
        garantirRelogio();

        std::optional<DocumentoReconhecido> documento;
        try {
            documento = co_await m_recogniser(p);
        } catch (...) {
            // A failed check counts as no document found, and the text goes on as an ordinary
            // question.
            documento.reset();
        }
        // Given up, deleted with its conversation, or another person's now.
        if (!round || m_reservations.value(c) != serial) co_return;
        if (documento) {
            // The place is freed and the check's record removed before the state is copied below,
            // since endRecognition publishes. The text goes into the offer instead of the message
            // buffer.
            release();
            endRecognition(c, serial);
            QuendraChatState next = m_state;
            next.ofertas.insert(c, OfertaDeDocumento{novoId("oferta"), *documento, p});
            publish(std::move(next));
            co_return;
        }
    }

    limparPendurados(c);
    // Read before ehNova is cleared below; it decides whether the conversation list is read again
    // after the answer.
    const bool wasNew = m_state.ehNova && m_state.chatId == c;

    QuendraChatState next = m_state;
    MensagemQuendra pergunta;
    pergunta.id = novoId("msg");
    pergunta.ehUsuario = true;
    pergunta.texto = p.isEmpty() ? QStringLiteral("Analisando imagem…") : p;
    pergunta.imagemBase64 = imagemBase64;
    next.buffer[c] << pergunta;

    const ConsultaEmCurso consulta = startedRecord();
    // Taken from the record that is stored, so stopping through the state reaches the request made
    // with this token.
    const RequestStop stop = consulta.cancelToken;
    next.consultas.insert(c, consulta);
    // The same card goes on showing the question, now as its query.
    if (next.recognising.value(c).serial == serial) next.recognising.remove(c);
    if (next.chatId == c) next.ehNova = false;
    // Reservation and query change hands without an await between them, so no second question can
    // slip in.
    m_reservations.remove(c);
    publish(std::move(next));
    garantirRelogio();

    std::optional<RespostaQuendra> reply;
    std::optional<QString> falha;
    // Decides whether the error card carries the question. It does for time-outs, connection
    // errors and an expired session, but not for other failures reported by the assistant.
    bool withQuestion = true;
    try {
        QStringList subconsultas;
        // An image question is not split, so its list stays empty, yet its record is still marked
        // as split below.
        if (!imagemBase64) subconsultas = co_await m_repository.decompor(p);
        // A question cancelled during the split ends here, before the main request is sent.
        if (!round || !isCurrentQuery(c, serial)) co_return;  // given up meanwhile
        QuendraChatState decomposta = m_state;
        decomposta.consultas.insert(c, decomposta.consultas.value(c).withSubqueries(subconsultas));
        publish(std::move(decomposta));

        RespostaQuendra r = co_await m_repository.perguntar(stop, c, imagemBase64, p, subconsultas);
        reply = std::move(r);
    } catch (const FalhaQuendra& e) {
        falha = e.mensagem();
        withQuestion = e.erro() == QLatin1String("sessao_expirada");
    } catch (const ApiError& e) {
        falha = e.kind() == ApiError::Kind::Timeout ? kTimedOut : kConnectionError;
    } catch (...) {
        falha = kConnectionError;
    }
    // After a reset, or once the user gave this question up, it shows nothing.
    if (!round || !isCurrentQuery(c, serial)) co_return;

    if (reply) {
        // Must be read before encerrarConsulta removes the record; afterwards the lookup would
        // give a default record and a time of 0.
        const QString decorrido = relogio(m_state.consultas.value(c).segundos());
        encerrarConsulta(c, serial);
        QuendraChatState answered = m_state;
        MensagemQuendra m;
        m.id = novoId("msg");
        m.texto = reply->texto;
        m.fontes = reply->fontes;
        m.ragEncontrado = reply->ragEncontrado;
        m.exportavel = reply->exportavel;
        m.pergunta = p;
        m.decorrido = decorrido;
        answered.buffer[c] << m;
        publish(std::move(answered));
        // A new conversation was not in the list when it began, so the list is read again after a
        // delay. The ticket is tested when the timer fires, as the person may have changed by
        // then.
        if (wasNew)
            QTimer::singleShot(m_settings.relistDelay, this, [this, email, round] {
                if (round) detached(recarregarConversas(email), QStringLiteral("document chat list"));
            });
        co_return;
    }
    // Reached only with falha set: the try block either stores a reply, returns, or throws into
    // one of the handlers.
    encerrarConsulta(c, serial);
    pendurarErro(c, *falha, withQuestion ? std::optional<QString>(p) : std::nullopt);
}

QCoro::Task<bool> QuendraChatController::sessaoPronta(QString chatId, QString pergunta, AnswerTicket round) {
    // One preparation at a time for the whole controller; a second caller gets false without an
    // error card.
    if (m_state.preparandoSessao) co_return false;
    QuendraChatState next = m_state;
    next.preparandoSessao = true;
    publish(std::move(next));

    auto wait = std::make_shared<QuendraLoginWait>();
    QuendraRepository::TokenFetcher fetchTokens = pedirLogin;
    // Without a login function, the session check still runs but receives no tokens.
    if (!fetchTokens) fetchTokens = []() -> QCoro::Task<std::optional<MsTokens>> { co_return std::nullopt; };
    // The time-out ends only this wait: a login that completes later still
    // opens the session.
    detached(runLogin(m_repository, std::move(fetchTokens), wait), QStringLiteral("document assistant session check"));
    // The check may finish before detached returns. Its signal has then already gone out, and
    // waiting for it would last until the time-out.
    if (!wait->done) co_await qCoro(wait.get(), &QuendraLoginWait::finished, m_settings.loginWait);
    // The reset already published a state without the preparing flag, so there is nothing to
    // clear.
    if (!round) co_return false;

    std::optional<QString> falha;
    if (!wait->done) {
        falha = kLoginTookTooLong;
    } else if (wait->error) {
        try {
            std::rethrow_exception(wait->error);
        } catch (const FalhaQuendra& e) {
            falha = e.mensagem();
        } catch (...) {
            falha = kSessionFailed;
        }
    }
    next = m_state;
    // Cleared on success and failure alike, before an error card is added; left set, it would
    // block every further question.
    next.preparandoSessao = false;
    publish(std::move(next));
    if (!falha) co_return true;
    pendurarErro(chatId, *falha, pergunta);
    co_return false;
}

void QuendraChatController::pendurarErro(const QString& chatId, const QString& mensagem,
                                         std::optional<QString> pergunta) {
    QuendraChatState next = m_state;
    // One card per conversation: a newer error replaces the one before.
    next.erros.insert(chatId, BlocoDeErro{novoId("erro"), mensagem, std::move(pergunta)});
    publish(std::move(next));
}

void QuendraChatController::encerrarConsulta(const QString& chatId, quint64 serial) {
    // A query already ended, or replaced by a later one, is left alone, so a late call is
    // harmless.
    if (!isCurrentQuery(chatId, serial)) return;
    QuendraChatState next = m_state;
    next.consultas.remove(chatId);
    // The timer serves all conversations and stops only when no query and no document check is
    // left in any of them.
    if (next.consultas.isEmpty() && next.recognising.isEmpty()) m_relogio.stop();
    publish(std::move(next));
}

void QuendraChatController::endRecognition(const QString& chatId, quint64 serial) {
    const auto it = m_state.recognising.constFind(chatId);
    if (it == m_state.recognising.constEnd() || it->serial != serial) return;
    QuendraChatState next = m_state;
    next.recognising.remove(chatId);
    if (next.consultas.isEmpty() && next.recognising.isEmpty()) m_relogio.stop();
    publish(std::move(next));
}

void QuendraChatController::limparPendurados(const QString& chatId) {
    // Returns without publishing when there is nothing to clear, which spares the views a needless
    // update.
    if (!m_state.ofertas.contains(chatId) && !m_state.erros.contains(chatId)) return;
    QuendraChatState next = m_state;
    next.ofertas.remove(chatId);
    next.erros.remove(chatId);
    publish(std::move(next));
}

void QuendraChatController::garantirRelogio() {
    if (!m_relogio.isActive()) m_relogio.start();
}

void QuendraChatController::tick() {
    if (m_state.consultas.isEmpty() && m_state.recognising.isEmpty()) {
        m_relogio.stop();
        return;
    }
    // Nothing changed but the time: a fresh copy makes every reader redraw.
    publish(m_state);
}

QCoro::Task<void> QuendraChatController::responderComoPergunta(QString email, OfertaDeDocumento oferta) {
    // The send below would drop it: the offer stays rather than vanish.
    if (!acceptsQuestion()) co_return;
    // The offer was passed by value, so its text outlives its removal from the state here.
    limparPendurados(m_state.chatId);
    co_await enviar(std::move(email), oferta.texto, std::nullopt, true);
}

void QuendraChatController::dispensarErro() {
    if (!m_state.erros.contains(m_state.chatId)) return;
    QuendraChatState next = m_state;
    // Removes only the error card; a pending offer stays.
    next.erros.remove(next.chatId);
    publish(std::move(next));
}

void QuendraChatController::novaConversa() {
    // Only the conversation on show changes. Queries running elsewhere stay in the copied state
    // and finish there.
    QuendraChatState next = m_state;
    next.chatId = novaChatId();
    next.ehNova = true;
    next.carregandoHistorico = false;  // a new conversation has no history to wait for
    const QString id = next.chatId;
    publish(std::move(next));
    storeActiveChat(id);
}

QCoro::Task<void> QuendraChatController::apagarConversa(QString email, QString chatId) {
    const AnswerTicket round = m_resets.ticket();
    // A failure here is thrown to the caller with the state untouched, so the conversation stays
    // until the back end has deleted it.
    co_await m_repository.apagarConversa(email, chatId);
    if (!round) co_return;
    QuendraChatState next = m_state;
    next.conversas.removeIf([&](const ChatSummary& s) { return s.id == chatId; });
    next.historico.remove(chatId);
    next.buffer.remove(chatId);
    // A question awaited there is given up, so its answer lands nowhere.
    std::optional<RequestStop> stop;
    // The token is copied out before its record is removed. It is stopped only after publishing,
    // so the failing request finds its question gone and adds no error card.
    if (const auto q = next.consultas.constFind(chatId); q != next.consultas.constEnd()) stop = q->cancelToken;
    next.consultas.remove(chatId);
    next.recognising.remove(chatId);
    if (next.consultas.isEmpty() && next.recognising.isEmpty()) m_relogio.stop();
    next.ofertas.remove(chatId);
    next.erros.remove(chatId);
    // Also withdraws a question still waiting for the session or the document check, which
    // compares its serial with this entry.
    m_reservations.remove(chatId);
    const bool wasCurrent = next.chatId == chatId;
    // Sent before publishing, so a direct listener still finds the conversation in the
    // controller's state.
    Q_EMIT conversationDeleted(chatId);
    publish(std::move(next));
    if (stop) stop->stop();
    if (!wasCurrent) co_return;
    // The deleted conversation was on show, so another takes its place: the first one left, or a
    // fresh one when the list is empty.
    if (m_state.conversas.isEmpty()) {
        novaConversa();
        co_return;
    }
    co_await abrirConversa(std::move(email), m_state.conversas.first().id);
}

void QuendraChatController::cancelarConsulta() {
    const ConsultaEmCurso* consulta = m_state.consultaAtiva();
    if (!consulta) {
        // Still checked for a document request: the check's answer finds
        // its reservation gone and does nothing.
        if (const ConsultaEmCurso* checking = m_state.recognisingNow()) {
            const QString chatId = checking->chatId;
            const quint64 serial = checking->serial;
            if (m_reservations.value(chatId) == serial) m_reservations.remove(chatId);
            endRecognition(chatId, serial);
        }
        return;
    }
    // Token, id and serial are copied because encerrarConsulta publishes, which ends the record
    // this pointer refers to.
    const RequestStop stop = consulta->cancelToken;
    const QString chatId = consulta->chatId;
    const quint64 serial = consulta->serial;
    encerrarConsulta(chatId, serial);
    // Stopped after the record is gone, so the failing request finds it ended
    // by the user and shows no card.
    stop.stop();
}

// Clears the error card of this conversation along with the offer.
void QuendraChatController::dispensarOferta() { limparPendurados(m_state.chatId); }

// Stops only the timer; the state and any requests under way are left as they are.
void QuendraChatController::dispose() { m_relogio.stop(); }

#include "chat_controller.moc"
