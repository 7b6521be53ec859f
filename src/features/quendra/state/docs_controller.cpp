/*
 * Takes one person's document from the type catalogue through seed, proposal, form and checklist
 * to a server job, and follows that job by polling. Coroutines call the repository and turn its
 * answers into partial changes, which change() merges into m_state and publish() announces.
 * Tickets tie an answer to the person, and for proposals also to the request, it was asked for, so
 * a late one is dropped after its await. The job id is kept in the preferences per person, which
 * lets iniciar pick a job up again. followUser empties all of this when the person changes.
 */
#include "features/quendra/state/docs_controller.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/auth/person_change.h"
#include "core/config/config.h"
#include "features/quendra/data/docs_repository.h"
#include "platform/preferences.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Joins the parameter forms of the types in list order, so that reconsultarCatalogo can compare
// two catalogues as text. The same types in another order count as a change too.
QString signatureOf(const QList<TipoDocumento>& tipos) {
    QStringList pieces;
    for (const TipoDocumento& t : tipos) pieces << t.formaDosParametros();
    return pieces.join(QLatin1Char(';'));
}

// Whether a typed value counts as an answer: a blank string or an empty array does not, while
// anything else does, including 0 and false.
bool usable(const Json& value) {
    if (value.is_string()) return !lenient::textFormOf(value).trimmed().isEmpty();
    if (value.is_array()) return !value.empty();
    return true;
}

}  // namespace

QuendraDocsController::Settings QuendraDocsController::Settings::fromConfig() {
    Settings settings;
    bool ok = false;
    // Only a positive whole number replaces the default interval: " 1500 " gives 1500 ms, while
    // "abc", "0", "-5" or an unset value leave it alone.
    const qint64 ms = Config::value(QStringLiteral("QUENDRA_JOB_POLL_MS")).value_or(QString()).trimmed().toLongLong(&ok);
    if (ok && ms > 0) settings.poll = std::chrono::milliseconds(ms);
    return settings;
}

QuendraDocsController::QuendraDocsController(QuendraDocsRepository& repository, Preferences& preferences,
                                             Settings settings, QObject* parent)
    : QObject(parent), m_repository(repository), m_preferences(preferences), m_settings(settings) {
    // One read per arming: consultarTrabalho arms the timer again once an answer is in, so the
    // interval runs from the answer and a slow server is not asked on a fixed beat.
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this,
            [this] { detached(consultarTrabalho(false), QStringLiteral("document job status")); });
}

QuendraDocsController::~QuendraDocsController() {
    m_poll.stop();
    if (m_proposta) m_proposta->stop();
}

// Trimming and lower case make " Ana " and "ana" share one stored job. Reading, writing and
// removing must all go through this key.
QString QuendraDocsController::jobKey(const QString& email) {
    return QStringLiteral("quendra_trabalho_id_") + email.trimmed().toLower();
}

void QuendraDocsController::followSession(AuthController& auth) {
    // Takes over whoever is signed in already; the callback below handles the changes after that.
    followUser(signedInEmail(auth.state()));
    onPersonChange(this, auth, [this](const AuthState& state) { followUser(signedInEmail(state)); });
}

void QuendraDocsController::followUser(const QString& email) {
    // A mere difference in letter case is the same person, whose job and form must survive; jobKey
    // ignores case as well.
    if (email.compare(m_email, Qt::CaseInsensitive) == 0) return;
    m_email = email;
    // Voids the tickets of all coroutines under way, so they return after their await without
    // touching the next person's state. They also skip clearing m_requestRunning, which is why it
    // is cleared here; otherwise the next person could not start a request.
    m_users.dropPending();
    dropProposal();
    stopReads();
    m_requestRunning = false;
    publish(QuendraDocsState{});
}

// The state is stored before the signal goes out, so a slot that reads the controller sees the
// same state it was handed.
void QuendraDocsController::publish(QuendraDocsState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}

void QuendraDocsController::change(const QuendraDocsChange& c) {
    QuendraDocsState next = m_state.copyWith(c);
    // A poll or a proposal may publish while a request awaits its answer; without this line such a
    // change could show the controls as free again. A request must therefore clear
    // m_requestRunning before its own last change.
    if (m_requestRunning) next.ocupado = true;
    publish(std::move(next));
}

void QuendraDocsController::agendar(std::chrono::milliseconds delay) {
    m_poll.stop();
    m_poll.start(delay);
}

// Cancels the pending read and forgets the back-off. A read already awaiting its answer is not
// touched; the checks after the await in consultarTrabalho deal with that one.
void QuendraDocsController::stopReads() {
    m_poll.stop();
    m_failuresInARow = 0;
}

void QuendraDocsController::dropProposal() {
    // The tickets go before the stop: should the stop resume preparar at once, it already finds
    // its ticket void and leaves the state alone.
    m_proposals.dropPending();
    if (m_proposta) m_proposta->stop();
    m_proposta.reset();
}

std::optional<TipoDocumento> QuendraDocsController::tipoDe(const QList<TipoDocumento>& tipos, const QString& id) {
    for (const TipoDocumento& t : tipos)
        if (t.id == id) return t;
    return std::nullopt;
}

// m_draftType names the type of the draft last stored by carregarRascunho. It means something only
// while a draft is held, hence the first test.
bool QuendraDocsController::draftOfAnotherType(const QString& tipoId) const {
    return m_state.rascunho && m_draftType != tipoId;
}

// Whether the dialog is on the job itself. A proposal that finishes meanwhile is then stored
// without moving the step.
bool QuendraDocsController::showsJob() const {
    return m_state.passo == PassoDoDocumento::progresso || m_state.passo == PassoDoDocumento::desfecho;
}

// The chosen type wins, then the first of the catalogue; empty only when there is neither.
std::optional<TipoDocumento> QuendraDocsController::typeInUse() const {
    if (m_state.tipo) return m_state.tipo;
    if (!m_state.tipos.isEmpty()) return m_state.tipos.constFirst();
    return std::nullopt;
}

// Reads the catalogue first, since an empty one switches the feature off and ends the start. Then
// it resumes the stored job, and after that loads the draft when there is just one type to load it
// for.
QCoro::Task<void> QuendraDocsController::iniciar() {
    const AnswerTicket userTicket = m_users.ticket();
    const QList<TipoDocumento> tipos = co_await m_repository.tipos();
    if (!userTicket) co_return;
    if (tipos.isEmpty()) {
        change({.disponivel = false, .tipos = QList<TipoDocumento>{}});
        co_return;
    }
    change({.disponivel = true, .tipos = tipos});

    const QString stored = m_email.isEmpty() ? QString() : m_preferences.value(jobKey(m_email)).value_or(QString());
    if (!stored.isEmpty()) {
        // The id must be in the state before the read: consultarTrabalho takes it from there and
        // returns at once without one. The read is silent, so a job that is gone does not move the
        // step.
        change({.trabalhoId = stored});
        co_await consultarTrabalho(true);
        if (!userTicket) co_return;
    }
    if (m_state.tipos.size() == 1) {
        const QString onlyType = m_state.tipos.constFirst().id;
        co_await carregarRascunho(onlyType);
    }
}

// Reads the job's status once and decides whether another read follows: a running job is read
// again after the normal interval, a failed read after a growing one, and a finished or vanished
// job or an expired session not at all.
QCoro::Task<void> QuendraDocsController::consultarTrabalho(bool silencioso) {
    if (!m_state.trabalhoId) co_return;
    const AnswerTicket userTicket = m_users.ticket();
    // Copied because the state may name another job by the time the answer arrives; the comparison
    // after the await relies on it.
    const QString id = *m_state.trabalhoId;

    std::optional<EstadoDoTrabalho> estado;
    bool falhou = false;
    bool sessionExpired = false;
    try {
        estado = co_await m_repository.estado(id);
    } catch (const FalhaQuendra& e) {
        falhou = true;
        // Only this refusal ends the polling. Other refusals and transport errors are treated
        // alike, as failures worth another try.
        sessionExpired = e.erro() == QLatin1String("sessao_expirada");
    } catch (...) {
        falhou = true;
    }
    // Another person, or another job since this read left: not ours to apply.
    if (!userTicket || m_state.trabalhoId != id) co_return;

    if (sessionExpired) {
        // Polling a refused session would only be refused again; the next
        // start, with a session, reads the job anew. Until then the progress
        // says why it stands still.
        stopReads();
        change({.erros = m_state.erros, .aviso = kSignInToFollow, .ocupado = m_state.ocupado});
        co_return;
    }
    if (falhou) {
        ++m_failuresInARow;
        // Doubles the wait with each failure in a row. With a poll of 1000 ms and a maximum of
        // 30000 ms the waits are 1, 2, 4, 8, 16 and then 30 seconds. The limit of 20 bounds the
        // shift however long the outage lasts.
        const int doublings = std::min(m_failuresInARow - 1, 20);
        const auto delay = std::min<std::chrono::milliseconds>(m_settings.poll * (qint64(1) << doublings),
                                                               m_settings.pollMax);
        // Keeps the wait from falling below the normal interval when poll is configured larger
        // than pollMax.
        agendar(std::max(delay, m_settings.poll));
        co_return;
    }
    m_failuresInARow = 0;
    // No status and no failure means the job is gone, so its stored id goes as well. Only a read
    // that is not silent also moves the dialog.
    if (!estado) {
        limparTrabalho();
        if (!silencioso) irAoCatalogo();
        co_return;
    }
    const bool rodando = emCurso(estado->situacao);
    std::optional<PassoDoDocumento> passo;
    // The step follows the job only while the dialog is on it. Elsewhere passo stays empty, so a
    // background read does not pull the user out of a form.
    if (m_state.passo == PassoDoDocumento::progresso || m_state.passo == PassoDoDocumento::desfecho)
        passo = rodando ? PassoDoDocumento::progresso : PassoDoDocumento::desfecho;
    change({.passo = passo,
            .trabalho = *estado,
            .erros = m_state.erros,
            .ocupado = m_state.ocupado,
            .limparAviso = m_state.aviso == kSignInToFollow});  // read again: the session is back
    if (rodando) agendar(m_settings.poll);
    else m_poll.stop();
}

// With a single type there is nothing to choose, so the seed step takes the catalogue's place.
void QuendraDocsController::irAoCatalogo() {
    if (m_state.tipos.size() == 1) {
        irASemente(m_state.tipos.constFirst());
        return;
    }
    change({.passo = PassoDoDocumento::catalogo, .limparTipo = true});
}

void QuendraDocsController::irASemente(const TipoDocumento& tipo) {
    change({.tipo = tipo,
            .passo = PassoDoDocumento::semente,
            .limparRascunho = draftOfAnotherType(tipo.id),
            .limparAviso = true});
}

// Forgets the job together with its form, typed values and draft, and removes the stored id so the
// next start does not resume it. The step is left as it is; callers move the dialog themselves.
void QuendraDocsController::limparTrabalho() {
    stopReads();
    if (!m_email.isEmpty()) m_preferences.remove(jobKey(m_email));
    change({.digitado = TypedValues{},
            .limparTrabalho = true,
            .limparProposta = true,
            .limparPropondo = true,
            .limparRascunho = true,
            .limparAvisoDispensado = true});
}

// Stores the draft when there is one. An empty result leaves a held draft in place, and it can
// also mean that the person changed, so callers check their own ticket before acting on it.
QCoro::Task<std::optional<RascunhoDoc>> QuendraDocsController::carregarRascunho(QString tipoId) {
    const AnswerTicket userTicket = m_users.ticket();
    std::optional<RascunhoDoc> rascunho = co_await m_repository.rascunho(tipoId);
    if (!userTicket) co_return std::nullopt;
    if (rascunho) {
        m_draftType = tipoId;
        change({.rascunho = *rascunho, .erros = m_state.erros, .ocupado = m_state.ocupado});
    }
    co_return rascunho;
}

// Opens the form without a proposal, handing over the seed and the id of the type's seed
// parameter, with a notice saying why. A dialog showing the job keeps its step.
void QuendraDocsController::formularioEmBranco(const std::optional<QString>& semente, const QString& aviso) {
    std::optional<QString> sementeId;
    if (m_state.tipo) {
        if (const std::optional<ParametroDoc> p = m_state.tipo->semente()) sementeId = p->id;
    }
    std::optional<PassoDoDocumento> passo = PassoDoDocumento::formulario;
    if (showsJob()) passo.reset();
    change({.passo = passo,
            .proposta = PropostaDoc::embranco(semente, sementeId),
            .aviso = aviso,
            .limparPropondo = true});
}

// Asks the server for a proposal from the seed while the dialog waits. A proposal fills the form,
// a running job is shown instead, a rejected seed returns to the seed step, and any other failure
// opens a blank form so the user can still go on.
QCoro::Task<void> QuendraDocsController::preparar(QString tipoId, QString semente) {
    const AnswerTicket userTicket = m_users.ticket();
    std::optional<TipoDocumento> tipo = tipoDe(m_state.tipos, tipoId);
    if (!tipo) {
        // The type may be newer than the list held, so the catalogue is read once more before the
        // id is called unknown.
        co_await reconsultarCatalogo();
        if (!userTicket) co_return;
        tipo = tipoDe(m_state.tipos, tipoId);
    }
    if (!tipo) {
        change({.passo = PassoDoDocumento::catalogo, .erros = QStringList{kUnknownType}});
        co_return;
    }

    // The drop has to come before the new ticket is taken, or it would void that one too. Keeping
    // the stop in m_proposta lets a later drop reach this request.
    dropProposal();
    const AnswerTicket proposal = m_proposals.ticket();
    const RequestStop stop;
    m_proposta = stop;
    change({.tipo = *tipo,
            .passo = PassoDoDocumento::espera,
            .propondo = semente,
            .digitado = TypedValues{},
            .limparProposta = true,
            .limparRascunho = draftOfAnotherType(tipo->id),
            .limparAviso = true});

    std::optional<PropostaDoc> proposta;
    std::optional<FalhaQuendra> refusal;
    try {
        proposta = co_await m_repository.propor(stop, semente, tipoId);
    } catch (const FalhaQuendra& e) {
        refusal = e;
    } catch (...) {
        // Transport, cancellation or an unreadable proposal: the form opens blank.
    }
    // Either ticket may be void: the person changed, or another proposal or preencherAMao replaced
    // this one. Only past this check may m_proposta be cleared, since before it the member could
    // already hold the newer request's stop.
    if (!userTicket || !proposal) co_return;
    m_proposta.reset();

    if (proposta) {
        // A dialog opened meanwhile on the earlier job's outcome stays there.
        std::optional<PassoDoDocumento> passo = PassoDoDocumento::formulario;
        if (showsJob()) passo.reset();
        change({.passo = passo, .proposta = *proposta, .limparPropondo = true});
    } else if (refusal && refusal->erro() == QLatin1String("trabalho_em_curso")) {
        change({.limparPropondo = true});
        co_await consultarTrabalho(false);
        if (!userTicket) co_return;
        if (!m_state.trabalho) {
            // Never a silent way back: either the server holds a job this
            // computer does not know of, or this one's status could not be read.
            irAoCatalogo();
            // Set after irAoCatalogo, because with a single type that goes through irASemente,
            // which clears the notice.
            change({.aviso = m_state.trabalhoId ? refusal->mensagem() : kJobElsewhere});
        } else if (m_state.passo == PassoDoDocumento::espera) {
            // Show the job that holds the server, rather than a wait for nothing.
            change({.passo = emCurso(m_state.trabalho->situacao) ? PassoDoDocumento::progresso
                                                                 : PassoDoDocumento::desfecho});
        }
    } else if (refusal && refusal->erro() == QLatin1String("parametros_invalidos")) {
        change({.passo = PassoDoDocumento::semente, .erros = QStringList{refusal->mensagem()}, .limparPropondo = true});
    } else {
        formularioEmBranco(semente, refusal ? kProposalFailed : kNoServer);
    }
}

QCoro::Task<void> QuendraDocsController::abrir() {
    const AnswerTicket userTicket = m_users.ticket();
    const bool formChanged = co_await reconsultarCatalogo();
    if (!userTicket) co_return;
    posicionar();
    // Comes after posicionar, which can end in irASemente and would clear the notice there.
    if (formChanged) change({.aviso = kFormChanged});
}

// True only when a catalogue was held and its parameters now differ. An empty answer keeps the
// held list, so a failed read does not take the feature away.
QCoro::Task<bool> QuendraDocsController::reconsultarCatalogo() {
    const AnswerTicket userTicket = m_users.ticket();
    const QString before = signatureOf(m_state.tipos);
    // Without a catalogue held (its first read failed) nothing can have changed.
    const bool held = !m_state.tipos.isEmpty();
    const QList<TipoDocumento> newTypes = co_await m_repository.tipos();
    if (!userTicket || newTypes.isEmpty()) co_return false;
    // No declaration inside the condition: GCC 12 destroys such a variable
    // of a coroutine twice.
    std::optional<TipoDocumento> tipo = m_state.tipo ? tipoDe(newTypes, m_state.tipo->id) : std::nullopt;
    // The type in use takes its new definition; one that left the catalogue stays as it was, so an
    // open form keeps its type.
    if (!tipo) tipo = m_state.tipo;
    change({.disponivel = true, .tipos = newTypes, .tipo = tipo, .erros = m_state.erros, .ocupado = m_state.ocupado});
    co_return held && signatureOf(newTypes) != before;
}

// Picks the step by what is held, in order of precedence: the job unless a newer proposal exists,
// a proposal still awaited, a ready form, a draft with sections, and last the catalogue.
void QuendraDocsController::posicionar() {
    if (m_state.trabalho && !m_state.newerProposal()) {
        change({.passo = emCurso(m_state.trabalho->situacao) ? PassoDoDocumento::progresso : PassoDoDocumento::desfecho});
    } else if (m_state.propondo) {
        change({.passo = PassoDoDocumento::espera});
    } else if (m_state.proposta) {
        change({.passo = PassoDoDocumento::formulario});
    } else if (m_state.rascunho && m_state.rascunho->temSecoes()) {
        change({.passo = PassoDoDocumento::checklist});
    } else {
        irAoCatalogo();
    }
}

QCoro::Task<void> QuendraDocsController::abrirSeletor(QString chatId, QString pergunta, QString texto) {
    if (!m_state.disponivel || m_state.tipos.isEmpty()) co_return;
    const TipoDocumento tipo = *typeInUse();
    // Another type's sections and product never show for this one.
    change({.tipo = tipo,
            .passo = PassoDoDocumento::seletor,
            .seletorPergunta = pergunta,
            .seletorTexto = texto,
            .seletorChatId = chatId,
            .limparRascunho = draftOfAnotherType(tipo.id)});
    co_await carregarRascunho(tipo.id);
}

// Sends the chosen sections to the draft and moves on to the checklist. True means the server took
// them; missing input, a request already running, a failure or a change of person all give false.
QCoro::Task<bool> QuendraDocsController::usarNoDocumento(QStringList secoes, QString produto, QString texto) {
    if (m_requestRunning) co_return false;
    if (secoes.isEmpty()) {
        change({.erros = QStringList{QStringLiteral("Escolha ao menos uma seção.")}});
        co_return false;
    }
    if (produto.trimmed().isEmpty()) {
        change({.erros = QStringList{QStringLiteral("Informe o produto deste documento.")}});
        co_return false;
    }
    const std::optional<TipoDocumento> tipo = typeInUse();
    if (!tipo) co_return false;
    const AnswerTicket userTicket = m_users.ticket();
    m_requestRunning = true;
    change({.ocupado = true});
    const QString tipoId = tipo->id;
    const QString semente = produto.trimmed();
    // Question and conversation are copied before the await, since the selector may be opened for
    // another answer meanwhile.
    const QString pergunta = m_state.seletorPergunta.value_or(QString());
    const QString chatId = m_state.seletorChatId.value_or(QString());

    std::optional<QString> erro;
    try {
        co_await m_repository.usarNoDocumento(tipoId, semente, secoes, texto, pergunta, chatId);
    } catch (const FalhaQuendra& e) {
        erro = e.mensagem();
    } catch (...) {
        erro = kConnectionFailure;
    }
    // Another person's now: the flag was reset with everything else.
    if (!userTicket) co_return false;
    // Cleared before the next change, which would otherwise mark the state busy again.
    m_requestRunning = false;
    if (erro) {
        change({.erros = QStringList{*erro}});
        co_return false;
    }
    co_await irAoChecklist();
    co_return true;
}

// Reads the draft from the server each time instead of trusting the held one. Without a draft
// there is nothing to list, and the seed step opens.
QCoro::Task<void> QuendraDocsController::irAoChecklist() {
    const std::optional<TipoDocumento> tipo = typeInUse();
    if (!tipo) co_return;
    const AnswerTicket userTicket = m_users.ticket();
    const QString tipoId = tipo->id;
    const std::optional<RascunhoDoc> rascunho = co_await carregarRascunho(tipoId);
    if (!userTicket) co_return;
    if (!rascunho) {
        // Nothing on the server any more: what is held would show a
        // checklist of sections already gone.
        change({.rascunho = std::nullopt, .limparRascunho = true});
        irASemente(*tipo);
        co_return;
    }
    change({.tipo = *tipo, .passo = PassoDoDocumento::checklist});
}

QCoro::Task<void> QuendraDocsController::descartarRascunho() {
    const std::optional<TipoDocumento> tipo = typeInUse();
    const AnswerTicket userTicket = m_users.ticket();
    // Worked out before the await: GCC 12 loses a reference count of a
    // conditional's temporary inside an awaited call's arguments.
    const QString tipoId = tipo ? tipo->id : QString();
    co_await m_repository.descartarRascunho(tipoId);
    if (!userTicket) co_return;
    // carregarRascunho writes only a draft it finds, so the discarded one has to be removed here.
    // irAoChecklist then asks the server and picks the step.
    change({.limparRascunho = true});
    co_await irAoChecklist();
}

QCoro::Task<void> QuendraDocsController::removerSecao(QString sectionId) {
    const std::optional<TipoDocumento> tipo = typeInUse();
    const AnswerTicket userTicket = m_users.ticket();
    const QString tipoId = tipo ? tipo->id : QString();  // not in the awaited call (GCC 12)
    co_await m_repository.removerSecao(sectionId, tipoId);
    if (!userTicket) co_return;
    // The list is read again rather than edited here, so it shows what the server really holds,
    // including no draft at all.
    co_await irAoChecklist();
}

// Replaces an earlier entry for the same parameter. Blank values are stored too; valorDoCampo
// decides whether they count.
void QuendraDocsController::anotar(const QString& parameterId, Json valor) {
    TypedValues digitado = m_state.digitado;
    digitado.insert(parameterId, std::move(valor));
    change({.digitado = std::move(digitado)});
}

// What the user typed wins, then a proposed value that is not null, then the plain value. With
// "10" proposed, a typed "12" gives "12", but a field emptied to "  " falls back to "10".
std::optional<Json> QuendraDocsController::valorDoCampo(const ParametroDoc& parameter) const {
    const auto typed = m_state.digitado.constFind(parameter.id);
    if (typed != m_state.digitado.cend() && usable(*typed)) return *typed;
    if (!m_state.proposta) return std::nullopt;
    const auto proposed = m_state.proposta->propostos.constFind(parameter.id);
    if (proposed != m_state.proposta->propostos.cend() && !proposed->valor.is_null()) return proposed->valor;
    const auto plain = m_state.proposta->valores.constFind(parameter.id);
    if (plain != m_state.proposta->valores.cend()) return *plain;
    return std::nullopt;
}

void QuendraDocsController::preencherAMao() {
    // Must come first: a proposal arriving later would overwrite the form the user is filling in
    // by hand.
    dropProposal();
    const std::optional<QString> semente = m_state.propondo;
    std::optional<QString> sementeId;
    if (m_state.tipo) {
        if (const std::optional<ParametroDoc> p = m_state.tipo->semente()) sementeId = p->id;
    }
    change({.passo = PassoDoDocumento::formulario,
            .proposta = PropostaDoc::embranco(semente, sementeId),
            .limparPropondo = true});
}

QCoro::Task<void> QuendraDocsController::solicitar(QStringList confirmados, TypedValues valores) {
    // One start at a time: a second press while the first awaits its answer
    // would start a second job.
    if (!m_state.tipo || m_requestRunning) co_return;
    const AnswerTicket userTicket = m_users.ticket();
    const QString tipoId = m_state.tipo->id;
    m_requestRunning = true;
    change({.ocupado = true});

    Json parametros = Json::object();
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) parametros[json::fromQString(it.key())] = it.value();

    std::optional<QString> id;
    QStringList erros;
    try {
        id = co_await m_repository.solicitar(tipoId, std::move(parametros), confirmados);
    } catch (const FalhaQuendra& e) {
        // One refusal can carry several errors, one per line: "a\nb" becomes two entries.
        erros = e.mensagem().split(QLatin1Char('\n'));
    } catch (...) {
        erros = QStringList{kConnectionFailure};
    }
    // Leaves m_requestRunning alone: followUser has cleared it, and by now it may belong to a
    // request of the next person.
    if (!userTicket) co_return;
    m_requestRunning = false;
    if (!id) {
        change({.erros = erros});
        co_return;
    }
    if (!m_email.isEmpty()) m_preferences.setValue(jobKey(m_email), *id);
    // Built aside and published once, so listeners do not see the new job's id beside the earlier
    // job's status.
    QuendraDocsState iniciado = m_state.copyWith({.passo = PassoDoDocumento::progresso,
                                                  .trabalhoId = *id,
                                                  .digitado = TypedValues{},
                                                  .limparProposta = true,
                                                  .limparPropondo = true,
                                                  .limparRascunho = true,
                                                  .limparAviso = true,
                                                  .limparAvisoDispensado = true});
    // A job of its own: the status of an earlier one no longer applies.
    iniciado.trabalho.reset();
    publish(std::move(iniciado));
    // Drops the earlier job's pending read and failure count, so the new job is read immediately
    // and starts with the normal interval.
    stopReads();
    co_await consultarTrabalho(false);
}

// Asks for the cancellation and then reads the status, so the dialog shows what became of the job
// rather than assuming it ended.
QCoro::Task<void> QuendraDocsController::cancelarTrabalho() {
    if (!m_state.trabalhoId) co_return;
    const AnswerTicket userTicket = m_users.ticket();
    co_await m_repository.cancelar(*m_state.trabalhoId);
    if (!userTicket) co_return;
    co_await consultarTrabalho(false);
}

// Failures reach the caller as exceptions, and the state stays unchanged.
QCoro::Task<QString> QuendraDocsController::baixar() {
    if (!m_state.trabalhoId) throw FalhaQuendra(QStringLiteral("sem_trabalho"), QStringLiteral("Nada para baixar."));
    const QString path = co_await m_repository.baixar(*m_state.trabalhoId);
    co_return path;
}

void QuendraDocsController::dispensarAviso() {
    // The dismissal is tied to the job's id, so it does not cover a job with another id. Without a
    // job status it counts for the proposal's notice.
    change({.avisoDispensado = m_state.trabalho ? m_state.trabalho->trabalhoId : QuendraDocsState::kProposalNotice});
}

void QuendraDocsController::dismissNewerProposal() { change({.newerProposalDismissed = true}); }

// Without a newer proposal everything goes and the dialog returns to the catalogue. With one, the
// proposal and what was typed for it stay.
void QuendraDocsController::startOver() {
    if (!m_state.newerProposal()) {
        limparTrabalho();
        irAoCatalogo();
        return;
    }
    // Only the job goes; the proposal that came after it takes the dialog,
    // and a dismissal of its card holds as the proposal's own.
    stopReads();
    if (!m_email.isEmpty()) m_preferences.remove(jobKey(m_email));
    // Read before the change below, which clears the dismissal along with the job; the second
    // change then puts it back under the proposal's name.
    const bool dismissed = m_state.newerProposalDismissed || m_state.avisoDispensado == QuendraDocsState::kProposalNotice;
    change({.passo = m_state.propondo ? PassoDoDocumento::espera : PassoDoDocumento::formulario,
            .limparTrabalho = true,
            .limparAvisoDispensado = true});
    if (dismissed) change({.avisoDispensado = QuendraDocsState::kProposalNotice});
}

// Does nothing until a status has been read, since the step depends on whether the job still runs.
void QuendraDocsController::showJob() {
    if (!m_state.trabalho) return;
    change({.passo = emCurso(m_state.trabalho->situacao) ? PassoDoDocumento::progresso : PassoDoDocumento::desfecho});
}
