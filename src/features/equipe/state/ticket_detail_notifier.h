#pragma once

#include "core/async/late_answer_guard.h"
#include "features/chat_atendimento/data/chamado.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class EquipeRepository;
class SignedInPerson;

// One ticket's detail as last looked up.
struct TicketDetailState {
    enum class Phase { idle, loading, data, error };
    Phase phase = Phase::idle;
    qint64 codigo = 0;
    std::optional<Chamado> chamado;  // only in the data phase
    std::optional<AppError> error;   // only in the error phase
};

// The detail of a ticket of a queue, looked up again at each opening. The
// answer of a lookup overtaken by another, or by a change of person (which
// leaves it idle), or arriving after this is gone, lands nowhere.
class TicketDetailNotifier final : public QObject {
    Q_OBJECT
public:
    TicketDetailNotifier(EquipeRepository& repository, SignedInPerson& person, QObject* parent = nullptr);

    const TicketDetailState& state() const { return m_state; }

    void lookUp(qint64 codigo);
    // Idle again; the answer on its way, if any, is dropped.
    void reset();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(qint64 codigo, AnswerTicket ticket);

    EquipeRepository& m_repository;
    TicketDetailState m_state;
    LateAnswerGuard m_answers;  // last: goes first
};
