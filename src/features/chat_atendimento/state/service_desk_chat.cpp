/*
 * Drives the service-desk panel: it sends messages with pasted pictures to the agent, looks up
 * tickets by number, refetches the ticket list and turns stopped time into input text. What the
 * panel shows is held in m_state, which is replaced whole when the person changes. Each coroutine
 * works under a ticket from m_answers or m_lookupAnswers and gives up after an await once that
 * ticket has lapsed, so a late answer does not land in another person's state. A send waits for
 * the pictures pasted before it, uploads them in turn and then posts the text with their URLs.
 */
#include "features/chat_atendimento/state/service_desk_chat.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/chat_atendimento/data/print_imagem.h"
#include "platform/clock.h"

#include <QGuiApplication>
#include <QtMath>

#include <algorithm>
#include <utility>

using namespace std::chrono;

namespace {

const QString kNoUrl = QStringLiteral(
    "O servidor aceitou o print mas não devolveu a URL — não vou mandar mensagem com anexo incompleto.");
const QString kUnreadablePrintOnServer = QStringLiteral(
    "O servidor respondeu ao print de um jeito inesperado — não vou mandar mensagem com anexo incompleto.");
const QString kNotAnAgent = QStringLiteral("Você não é atendente ativo no Chamadex.");
const QString kLookupFailure = QStringLiteral("Não foi possível consultar o chamado.");

// The status of a refusal; 0 when no answer came at all.
int statusOf(const ApiError& e) { return e.response() ? e.response()->status : 0; }

// No answer at all (0) gets the general text here, while printError has a sentence of its own for
// it.
QString messageError(int status) {
    switch (status) {
    case 403: return kNotAnAgent;
    case 503: return QStringLiteral("O agente de atendimento ainda não está configurado.");
    case 504:
        return QStringLiteral(
            "O agente demorou demais. Se você confirmou um apontamento, confira no chamado antes de repetir.");
    default: return QStringLiteral("Falha ao falar com o agente.");
    }
}

QString printError(int status) {
    switch (status) {
    case 0: return QStringLiteral("Falha ao enviar o print (sem rede).");
    case 404: return QStringLiteral("Servidor ainda não atualizado: envio de print indisponível.");
    case 413: return QStringLiteral("O print passou do tamanho aceito pelo servidor.");
    case 415: return QStringLiteral("O servidor recusou o formato da imagem.");
    default: return QStringLiteral("Falha ao enviar o print (") + QString::number(status) + QStringLiteral(").");
    }
}

QString lookupErrorText(int status, qint64 codigo) {
    switch (status) {
    case 404:
        return QStringLiteral("Chamado ") + QString::number(codigo) + QStringLiteral(" não encontrado no Chamadex.");
    case 403: return kNotAnAgent;
    default: return kLookupFailure;
    }
}

}  // namespace

QString ServiceDeskChat::StopwatchSwitch::texto() const {
    return QStringLiteral("Já existe contagem no #") + QString::number(current) + QStringLiteral(" (") +
           formatarDuracao(elapsed) + QStringLiteral(").\n\nComeçar no #") + QString::number(novo) +
           QStringLiteral(" descarta esse tempo, sem apontar.");
}

QString ServiceDeskChat::StopwatchSwitch::yesText() const { return QStringLiteral("Trocar para #") + QString::number(novo); }

ServiceDeskChat::ServiceDeskChat(ServiceDeskChatDeps deps, QObject* parent)
    : ServiceDeskChat(deps, Settings{}, parent) {}

ServiceDeskChat::ServiceDeskChat(ServiceDeskChatDeps deps, Settings settings, QObject* parent)
    : QObject(parent), m_deps(deps), m_settings(settings) {
    // From the moment the person's session ends (a sign-out's start
    // included), no answer of it lands and no send goes on.
    m_answers.followSession(m_deps.person.session());
    // Lookups have their own guard, so that a new search can drop the pending one without dropping
    // a send or a picture conversion under way.
    m_lookupAnswers.followSession(m_deps.person.session());
    // One firing makes one refetch; the next is armed only after continuarClassificacao has looked
    // at the list that came.
    m_refetch.setSingleShot(true);
    connect(&m_refetch, &QTimer::timeout, this, [this] {
        // The area may have been closed after the timer was armed.
        if (!m_state.areaAberta) return;
        m_deps.carteira.invalidate();
        (void)carteira();  // loads again
    });
    // This connection keeps the refetches going: a load settles, continuarClassificacao arms the
    // timer, the timer invalidates the list and reads it, and the new load settles here again.
    connect(&m_deps.carteira, &CachedFetchSignals::changed, this, [this] {
        carteiraSettled();
        emitChanged();
    });
    connect(&m_deps.enabled, &CachedFetchSignals::changed, this, &ServiceDeskChat::emitChanged);
    connect(&m_deps.cronometro, &CronometroController::changed, this, &ServiceDeskChat::cronometroChanged);
    connect(&m_deps.person, &SignedInPerson::changed, this, &ServiceDeskChat::personChanged);
    connect(&m_deps.person, &SignedInPerson::checkingChanged, this, &ServiceDeskChat::emitChanged);
}

ServiceDeskChat::~ServiceDeskChat() {
    // A lookup is the one request given up with the panel.
    if (m_lookupStop) m_lookupStop->stop();
}

// Nobody signed in: nothing to show, and nothing is fetched.
const ChatHabilitadoProvider::State& ServiceDeskChat::enabled() const {
    // Static because a reference is returned; a local would be gone by the time the caller reads
    // it.
    static const ChatHabilitadoProvider::State none;
    return m_deps.person.email().isEmpty() ? none : m_deps.enabled.state();
}
const ChatCarteiraProvider::State& ServiceDeskChat::carteira() const {
    // As in enabled(), state() is not called without a person: reading it is what starts a load,
    // which the refetch timer and shown() rely on.
    static const ChatCarteiraProvider::State none;
    return m_deps.person.email().isEmpty() ? none : m_deps.carteira.state();
}
const std::optional<Cronometro>& ServiceDeskChat::cronometro() const { return m_deps.cronometro.state(); }
QString ServiceDeskChat::email() const { return m_deps.person.email(); }
bool ServiceDeskChat::signedIn() const { return !m_deps.person.email().isEmpty(); }
bool ServiceDeskChat::checkingPerson() const { return !signedIn() && m_deps.person.checking(); }

// The stopwatch is read again even with nobody signed in, since a line without an owner can still
// be shown. The requests need a person.
void ServiceDeskChat::shown() {
    m_deps.cronometro.reload();
    if (m_deps.person.email().isEmpty()) return;
    m_deps.enabled.retryIfUnanswered();
    (void)carteira();
    emitChanged();
}

// Clears what belonged to the person before: pending answers, the lookup, the refetch timer with
// its count, the state and a waiting send. The tickets are dropped first, so nothing under way can
// write into the fresh State. inputRewritten goes out because the input text was emptied with it.
// m_nextPrint goes on counting, so the ids of dropped pictures are not given out again.
void ServiceDeskChat::personChanged() {
    m_answers.dropPending();
    m_lookupAnswers.dropPending();
    if (m_lookupStop) m_lookupStop->stop();
    m_lookupStop.reset();
    m_refetch.stop();
    m_recargas = 0;
    m_state = State{};
    m_converting.clear();  // their pictures are dropped when they come
    m_sendWaiting.reset();
    Q_EMIT inputRewritten();
    emitChanged();
}

// Emits nothing, unlike the methods here that change the text themselves and announce it with
// inputRewritten.
void ServiceDeskChat::setEntrada(const QString& text) { m_state.entrada = text; }

// ---------------------------------------------------------------------------
// Sending

void ServiceDeskChat::enviar() {
    const QString texto = m_state.entrada.trimmed();
    if (!signedIn()) return;  // a message without a session would only be refused
    // Pictures still being converted count as content, so a send without text can start on them;
    // continueSend ends it if all of them are refused. enviando stays true from here until the
    // send ends, which keeps a second one out.
    if ((texto.isEmpty() && m_state.prints.isEmpty() && m_converting.isEmpty()) || m_state.enviando) return;
    m_state.enviando = true;
    m_state.erro.reset();
    emitChanged();
    // m_nextPrint is the id the next paste will get, so it marks the border: with 5 here, pictures
    // up to 4 belong to this message and 5 waits for the next.
    m_sendWaiting = WaitingSend{texto, m_nextPrint};
    continueSend();
}

// A picture pasted before the send goes with it, once converted; one
// pasted after it waits for the next message.
void ServiceDeskChat::continueSend() {
    // Also called after each conversion, mostly with no send waiting.
    if (!m_sendWaiting) return;
    const quint64 pastedBefore = m_sendWaiting->pastedBefore;
    // Still waiting for an earlier picture; runAddPrint calls again when it is done.
    if (std::any_of(m_converting.begin(), m_converting.end(), [&](quint64 id) { return id < pastedBefore; })) return;
    // The waiting send is taken out before it starts, so a conversion that ends later cannot start
    // it a second time.
    const QString texto = std::exchange(m_sendWaiting, std::nullopt)->texto;
    QList<Print> prints = m_state.prints;
    // Only the copy loses the later pictures; they stay in m_state.prints for the next message.
    prints.removeIf([&](const Print& p) { return p.id >= pastedBefore; });
    if (texto.isEmpty() && prints.isEmpty()) {  // the pictures were refused
        // runSend is not started on this path, so the flag it would clear has to be cleared here.
        m_state.enviando = false;
        emitChanged();
        return;
    }
    detached(runSend(texto, prints), QStringLiteral("service-desk send"));
}

QCoro::Task<void> ServiceDeskChat::runSend(QString texto, QList<Print> prints) {
    // Taken before the first await, so that a change of person during any of them is noticed.
    // After each co_await the ticket has to be checked before a member is touched, as the panel
    // itself may be gone.
    const AnswerTicket ticket = m_answers.ticket();
    ApiClient& api = m_deps.api;

    QStringList lines;
    if (!texto.isEmpty()) lines << texto;
    if (!prints.isEmpty()) {
        const std::optional<QStringList> urls = co_await subirPrints(prints, ticket);
        if (!ticket) co_return;
        if (!urls) {
            // subirPrints has already set the error text. The input and the prints are left as
            // they were, so the person can send again.
            m_state.enviando = false;
            emitChanged();
            co_return;
        }
        for (const QString& url : *urls) lines << QStringLiteral("print: ") + url;
    }
    const QString mensagem = lines.join(QLatin1Char('\n'));

    // What was added meanwhile stays: only the prints sent go, and the
    // input only while it still holds the text sent.
    m_state.mensagens.append({true, mensagem});
    // Matched by id and not by position, since pictures may have been added or removed during the
    // upload.
    m_state.prints.removeIf([&](const Print& p) {
        return std::any_of(prints.begin(), prints.end(), [&](const Print& sent) { return sent.id == p.id; });
    });
    if (m_state.entrada.trimmed() == texto) {
        m_state.entrada.clear();
        Q_EMIT inputRewritten();
    }
    emitChanged();
    Q_EMIT rolarAoFim();

    Json body = Json::object();
    body["text"] = json::fromQString(mensagem);
    body["chat_id"] = json::fromQString(kChatId);
    std::optional<Json> answer;
    int status = -1;
    try {
        const ApiResponse response = co_await api.post(QStringLiteral("/api/chat-atendimento/mensagem"), body);
        answer = response.data;
    } catch (const ApiError& e) {
        status = statusOf(e);
    } catch (const std::exception&) {
        // Failures other than an ApiError are treated as no answer and get the general text.
        status = 0;
    }
    if (!ticket) co_return;
    m_state.enviando = false;
    // On failure the message stays in the conversation with the error set, and its prints are not
    // put back.
    if (answer) m_state.mensagens.append({false, extrairTexto(*answer)});
    else m_state.erro = messageError(status);
    emitChanged();
    Q_EMIT rolarAoFim();
}

// Uploads one picture after another, so the URLs come back in the order of the prints. The first
// failure sets m_state.erro and ends with none, so that no message goes out with part of its
// pictures. None also comes back when the ticket has lapsed, and then no error is written. The
// ticket is the caller's, so both coroutines give up on the same event.
QCoro::Task<std::optional<QStringList>> ServiceDeskChat::subirPrints(QList<Print> prints, AnswerTicket ticket) {
    ApiClient& api = m_deps.api;
    QStringList urls;
    for (int i = 0; i < prints.size(); ++i) {
        const QString nome = QStringLiteral("print") + QString::number(i + 1) + QStringLiteral(".png");
        std::optional<QString> erro;
        QString url;
        try {
            const ApiResponse response = co_await api.post(
                QStringLiteral("/api/chat-atendimento/imagem"), ApiBody::multipartFile("file", nome, "image/png", prints[i].png));
            if (!response.data.is_object()) erro = kUnreadablePrintOnServer;
            else url = lenient::textForm(response.data, "url");
            // The first reason is kept: url is also empty when the answer was not an object.
            if (!erro && url.isEmpty()) erro = kNoUrl;
        } catch (const ApiError& e) {
            erro = printError(statusOf(e));
        } catch (const std::exception&) {
            erro = kUnreadablePrintOnServer;
        }
        // Checked before the error is stored, because m_state may belong to another person by now.
        if (!ticket) co_return std::nullopt;
        if (erro) {
            m_state.erro = *erro;
            co_return std::nullopt;
        }
        urls << url;
    }
    co_return urls;
}

// Narrows the answer step by step: the "resposta" member if there is one, then the first item of a
// list, then the first text that is not blank. {"resposta": [{"output": "Oi"}]} gives "Oi". When
// nothing fits, the whole answer is shown as indented JSON, so the message is not left empty.
QString ServiceDeskChat::extrairTexto(const Json& answer) {
    const Json* v = &answer;
    if (answer.is_object() && lenient::has(answer, "resposta")) v = &answer["resposta"];
    if (v->is_array() && !v->empty()) v = &(*v)[0];
    if (v->is_object()) {
        // The order is the priority; a member that is absent, blank or not a string passes the
        // turn to the next key.
        for (const char* key : {"output", "text", "texto", "resposta", "message"}) {
            const Json& item = lenient::member(*v, key);
            if (!item.is_string()) continue;
            const QString t = json::toQString(item.get_ref<const std::string&>()).trimmed();
            if (!t.isEmpty()) return t;
        }
    } else if (v->is_string()) {
        const QString t = json::toQString(v->get_ref<const std::string&>()).trimmed();
        if (!t.isEmpty()) return t;
    }
    return json::toQString(answer.dump(2));
}

// ---------------------------------------------------------------------------
// Prints

QString ServiceDeskChat::printTooLarge(QSize size) {
    return QStringLiteral("Print muito grande (") + QString::number(size.width()) + QStringLiteral(" × ") +
           QString::number(size.height()) + QStringLiteral(" pixels). Recorte a área que importa e cole de novo.");
}

void ServiceDeskChat::adicionarPrint(const QByteArray& bytes) { startPrint(bytes); }
void ServiceDeskChat::adicionarPrint(const QImage& image) { startPrint(image); }

void ServiceDeskChat::startPrint(PastedPicture picture) {
    // Those being converted count too, so no more than three pictures are
    // ever decoded for one panel at a time.
    if (m_state.prints.size() + m_converting.size() >= kMaxPrints) {
        Q_EMIT snack(kMaxPrintsText);
        return;
    }
    const quint64 id = m_nextPrint++;
    // Registered before the conversion starts, so a send made right after the paste already waits
    // for this picture. The id also gives the order of pasting.
    m_converting.insert(id);
    detached(runAddPrint(std::move(picture), id), QStringLiteral("pasted picture conversion"));
}

QCoro::Task<void> ServiceDeskChat::runAddPrint(PastedPicture picture, quint64 id) {
    const AnswerTicket ticket = m_answers.ticket();
    // Without a QGuiApplication there is no screen to ask, and the ratio is 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Made in device pixels and rounded up so that it does not fall short: at a ratio of 1.5 a
    // side of 25 is 37.5 and becomes 38.
    const QSize thumbnail(qCeil(kPrintThumbnail.width() * ratio), qCeil(kPrintThumbnail.height() * ratio));
    // Held in a named local and awaited afterwards, for the compiler reason noted at paraPng.
    QCoro::Task<PngConversion> converting = std::holds_alternative<QByteArray>(picture)
                                                ? paraPng(std::get<QByteArray>(std::move(picture)), thumbnail)
                                                : paraPng(std::get<QImage>(std::move(picture)), thumbnail);
    const PngConversion converted = co_await converting;
    // The panel closed or the person changed meanwhile: the picture is dropped.
    if (!ticket) co_return;
    // The order of these three matters. The id has to leave m_converting before continueSend looks
    // at it, or the send would go on waiting, and takePrint has to have stored the picture by
    // then, or the message would go without it.
    m_converting.remove(id);
    takePrint(id, converted);
    continueSend();
}

// A refused picture only raises a snack. Its id has already left m_converting, so it does not hold
// up a waiting send.
void ServiceDeskChat::takePrint(quint64 id, const PngConversion& converted) {
    if (converted.tooLarge) {
        Q_EMIT snack(printTooLarge(*converted.tooLarge));
        return;
    }
    if (!converted.png) {
        Q_EMIT snack(kUnreadablePrint);
        return;
    }
    const QByteArray& png = *converted.png;
    // Measured on the PNG that would be uploaded, not on what was pasted; a small JPEG can become
    // a much larger PNG.
    if (png.size() > kMaxPrintBytes) {
        const double mb = double(png.size()) / 1024.0 / 1024.0;
        Q_EMIT snack(QStringLiteral("Print muito grande (") + QString::number(mb, 'f', 1) +
                     QStringLiteral(" MB). Recorte a área que importa e cole de novo."));
        return;
    }
    // Counted again after the conversion: the limit holds however pastes interleave.
    if (m_state.prints.size() >= kMaxPrints) {
        Q_EMIT snack(kMaxPrintsText);
        return;
    }
    // In the order pasted, whichever conversion ended first.
    const auto at = std::find_if(m_state.prints.begin(), m_state.prints.end(), [id](const Print& p) { return p.id > id; });
    m_state.prints.insert(at, {id, png, converted.thumbnail});
    emitChanged();
}

// An id that is not in the list changes nothing and emits nothing. A picture already handed to
// runSend still goes, as that works on its own list.
void ServiceDeskChat::removePrint(quint64 id) {
    if (m_state.prints.removeIf([id](const Print& p) { return p.id == id; }) > 0) emitChanged();
}

// ---------------------------------------------------------------------------
// Ticket area

void ServiceDeskChat::setAreaAberta(bool open) {
    if (open && !signedIn()) return;  // nobody's tickets to show
    if (m_state.areaAberta == open) return;
    m_state.areaAberta = open;
    // Refetches are not armed while the area is closed, so opening it picks them up again.
    if (open) continuarClassificacao();
    emitChanged();
}

void ServiceDeskChat::carteiraSettled() {
    const auto& s = carteira();
    if (s.loading || s.error || !s.value) return;
    continuarClassificacao();
}

// Arms one more refetch while the loaded list still reports faltam above 0. m_recargas limits how
// many are made; personChanged resets it, while closing the area does not. A timer already running
// is left alone, so repeated changed signals cannot keep pushing it back.
void ServiceDeskChat::continuarClassificacao() {
    const auto& s = carteira();
    if (s.loading || s.error || !s.value) return;
    if (s.value->indisponivel || s.value->faltam <= 0 || !m_state.areaAberta) return;
    if (m_recargas >= m_settings.maxRecargas || m_refetch.isActive()) return;
    ++m_recargas;
    m_refetch.start(m_settings.refetch);
}

void ServiceDeskChat::expandir(std::optional<qint64> codigo) {
    m_state.expandido = codigo;
    emitChanged();
}

void ServiceDeskChat::buscarNumero(const QString& text) {
    if (!signedIn()) return;
    // "#212145", " 212145 " and "# 212145" are all read as 212145; the second trim below is for a
    // blank after the mark.
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char('#'));
    bool ok = false;
    const qint64 codigo = cleaned.trimmed().toLongLong(&ok);
    if (!ok || codigo < 1) {
        m_state.achado.reset();
        m_state.erroBusca = kEnterNumber;
        emitChanged();
        return;
    }
    // The newest lookup wins: the one before is given up.
    if (m_lookupStop) m_lookupStop->stop();
    m_lookupStop = RequestStop();
    m_state.buscando = true;
    m_state.erroBusca.reset();
    m_state.achado.reset();
    emitChanged();
    // Has to come before runLookup takes its ticket, or the new lookup would be dropped together
    // with the old one.
    m_lookupAnswers.dropPending();
    detached(runLookup(codigo, *m_lookupStop), QStringLiteral("service-desk ticket lookup"));
}

QCoro::Task<void> ServiceDeskChat::runLookup(qint64 codigo, RequestStop stop) {
    const AnswerTicket ticket = m_lookupAnswers.ticket();
    ApiClient& api = m_deps.api;
    std::optional<Chamado> achado;
    std::optional<QString> erro;
    try {
        achado = co_await buscarChamado(api, codigo, stop);
    } catch (const ApiError& e) {
        // A cancellation is not a failure to report, so it gets an empty text instead of an error
        // sentence.
        erro = e.kind() == ApiError::Kind::Cancelled ? QString() : lookupErrorText(statusOf(e), codigo);
    } catch (const std::exception&) {
        erro = kLookupFailure;
    }
    // A lookup that was stopped must leave m_lookupStop and buscando alone, since by now they can
    // belong to a newer one.
    if (!ticket || stop.isStopped()) co_return;
    m_lookupStop.reset();
    m_state.buscando = false;
    if (achado) {
        m_state.achado = achado;
        // A ticket marked "meu" makes the loaded list out of date, and the read that follows loads
        // it again.
        if (lenient::isTrue(*achado, "meu")) m_deps.carteira.invalidate();
        (void)carteira();
    } else {
        m_state.erroBusca = erro;
    }
    emitChanged();
}

void ServiceDeskChat::injetar(qint64 codigo) {
    // With "ver" in the input, 212145 gives "ver #212145"; the trim removes the leading blank when
    // the input was empty.
    m_state.entrada = (m_state.entrada + QStringLiteral(" #") + QString::number(codigo)).trimmed();
    m_state.areaAberta = false;
    Q_EMIT inputRewritten();
    emitChanged();
}

// ---------------------------------------------------------------------------
// Stopwatch

std::optional<ServiceDeskChat::StopwatchSwitch> ServiceDeskChat::switchTo(qint64 codigo) {
    // None means that no time is running and nothing would be lost by starting. A switch also
    // comes back when codigo is the ticket already being counted, since starting again discards
    // its time as well.
    m_deps.cronometro.reload();
    const std::optional<Cronometro>& current = m_deps.cronometro.state();
    if (!current) return std::nullopt;
    // The result carries a ticket, so that a change of person between the question and the reply
    // can be noticed.
    return StopwatchSwitch{current->codigo, current->decorridoEm(m_deps.clock.now()), codigo, m_answers.ticket()};
}

// Replaces a running stopwatch without asking; switchTo is the check to make before it.
void ServiceDeskChat::iniciarCronometro(qint64 codigo) { m_deps.cronometro.iniciar(codigo); }

void ServiceDeskChat::pararCronometro() {
    // A copy and not a reference, because parar empties the state before the number is used below.
    // The comma operator runs reload first, so the copy is what the store holds now.
    const std::optional<Cronometro> before = (m_deps.cronometro.reload(), m_deps.cronometro.state());
    if (!before) return;
    const std::optional<milliseconds> loggedTime = m_deps.cronometro.parar();
    // parar reads the store once more and gives none if the stopwatch was stopped elsewhere in
    // between, so the same time is not written twice.
    if (!loggedTime) return;
    const QString frase = fraseDeApontamento(before->codigo, *loggedTime);
    const QString current = m_state.entrada.trimmed();
    // The phrase goes on a line of its own after any text already there. Nothing is sent here; it
    // goes out with the next enviar.
    m_state.entrada = current.isEmpty() ? frase : current + QLatin1Char('\n') + frase;
    Q_EMIT inputRewritten();
    emitChanged();
}
