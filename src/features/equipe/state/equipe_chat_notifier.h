#pragma once

#include "core/async/late_answer_guard.h"
#include "features/equipe/data/equipe_chat.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class EquipeRepository;
class SignedInPerson;

// The conversation with the team assistant as it stands.
struct EquipeChatState {
    QList<FalaDaEquipe> falas;
    bool enviando = false;  // a question waits for its answer
};

// One conversation with the team assistant, one question at a time. It lives
// as long as whoever shows it; a change of person empties it, and an answer
// that arrives after that, or after this is gone, lands nowhere.
class EquipeChatNotifier final : public QObject {
    Q_OBJECT
public:
    EquipeChatNotifier(EquipeRepository& repository, SignedInPerson& person, QObject* parent = nullptr);

    const EquipeChatState& state() const { return m_state; }

    // Sends `question` trimmed; false, and nothing sent, when it is blank or
    // a question is pending. A failure comes back as an error message.
    bool send(const QString& question);
    // Empties the conversation; the pending answer, if any, is dropped.
    void reset();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(QString question, AnswerTicket ticket);

    EquipeRepository& m_repository;
    EquipeChatState m_state;
    LateAnswerGuard m_answers;  // last: goes first
};
