/*
 * Keeps one conversation in memory and takes one question at a time. send() appends the question
 * and starts run(), which awaits the repository and appends the answer, or the failure as an error
 * message. reset() voids the ticket of a pending answer, so run() drops it.
 */
#include "features/equipe/state/equipe_chat_notifier.h"

#include "core/async/detached.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/equipe/data/equipe_repository.h"

EquipeChatNotifier::EquipeChatNotifier(EquipeRepository& repository, SignedInPerson& person, QObject* parent)
    : QObject(parent), m_repository(repository) {
    resetOnPersonChange(this, person);
}

bool EquipeChatNotifier::send(const QString& question) {
    const QString texto = question.trimmed();
    if (texto.isEmpty() || m_state.enviando) return false;
    m_state.falas.append(FalaDaEquipe{texto, true, false});
    // Set before run() starts: a QCoro task runs at once up to its first suspension, and an answer
    // ready by then must find the flag set to clear it.
    m_state.enviando = true;
    Q_EMIT changed();
    detached(run(texto, m_answers.ticket()), QStringLiteral("team assistant question"));
    return true;
}

void EquipeChatNotifier::reset() {
    m_answers.dropPending();
    m_state = EquipeChatState{};
    Q_EMIT changed();
}

QCoro::Task<void> EquipeChatNotifier::run(QString question, AnswerTicket ticket) {
    EquipeRepository& repository = m_repository;
    FalaDaEquipe fala;
    try {
        fala.texto = co_await repository.ask(std::move(question));
    } catch (const AppError& e) {
        fala = FalaDaEquipe{e.message(), false, true};
    } catch (...) {
        fala = FalaDaEquipe{equipe_chat::kNoConnection, false, true};
    }
    // Reset or gone meanwhile: the answer belongs to no conversation.
    if (!ticket) co_return;
    m_state.falas.append(std::move(fala));
    m_state.enviando = false;
    Q_EMIT changed();
}
