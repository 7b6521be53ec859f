/*
 * Looks up one ticket at a time and publishes the progress as a single state value, sending
 * changed() after each replacement. lookUp and reset void the tickets handed out earlier before
 * they set the new state, and run publishes only while its own ticket holds, so a slow answer
 * cannot overwrite a newer state.
 */
#include "features/equipe/state/ticket_detail_notifier.h"

#include "core/async/detached.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/equipe/data/equipe_repository.h"

TicketDetailNotifier::TicketDetailNotifier(EquipeRepository& repository, SignedInPerson& person, QObject* parent)
    : QObject(parent), m_repository(repository) {
    resetOnPersonChange(this, person);
}

void TicketDetailNotifier::lookUp(qint64 codigo) {
    m_answers.dropPending();  // the earlier lookup's answer is no longer wanted
    m_state = TicketDetailState{TicketDetailState::Phase::loading, codigo, std::nullopt, std::nullopt};
    Q_EMIT changed();
    // The ticket is drawn after dropPending, or this lookup would be voided with the earlier ones.
    detached(run(codigo, m_answers.ticket()), QStringLiteral("team ticket detail"));
}

void TicketDetailNotifier::reset() {
    m_answers.dropPending();
    m_state = TicketDetailState{};
    Q_EMIT changed();
}

QCoro::Task<void> TicketDetailNotifier::run(qint64 codigo, AnswerTicket ticket) {
    EquipeRepository& repository = m_repository;
    // Built in a local, because members may be touched again only once the ticket shows this
    // object is still there.
    TicketDetailState next{TicketDetailState::Phase::data, codigo, std::nullopt, std::nullopt};
    try {
        Chamado chamado = co_await repository.lookUpTicket(codigo);
        next.chamado = std::move(chamado);
    } catch (const AppError& e) {
        next.phase = TicketDetailState::Phase::error;
        next.error = e;
    } catch (const std::exception& e) {
        next.phase = TicketDetailState::Phase::error;
        next.error = AppError(failureText(e));
    }
    // Overtaken, reset or gone meanwhile.
    if (!ticket) co_return;
    m_state = std::move(next);
    Q_EMIT changed();
}
