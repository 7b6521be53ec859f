#pragma once

#include "features/chat_atendimento/data/chamado.h"
#include "features/equipe/data/visao_da_equipe.h"

#include <QCoro/QCoroTask>
#include <QString>

class ApiClient;

// The one client of the back end for the team view: the view itself, the
// team assistant's questions and the detail of a ticket of a queue. Every
// failure passes to the caller as an AppError holding the sentence to show.
class EquipeRepository {
public:
    explicit EquipeRepository(ApiClient& api);

    // GET "/api/equipe/visao": the view, or the value of a back end without
    // the route (404). Any other failure, or an answer of the wrong shape, throws.
    QCoro::Task<VisaoDaEquipe> fetchVisaoDaEquipe();

    // POST "/api/equipe/chat" with {"text": question} and nothing else: the
    // text of the assistant's answer. A failure throws its "detail", or the
    // no-connection sentence when there is none; a body that is not an object
    // throws the unreadable-format one.
    QCoro::Task<QString> ask(QString question);

    // GET "/api/chat-atendimento/chamado/" + codigo.
    QCoro::Task<Chamado> lookUpTicket(qint64 codigo);

private:
    ApiClient& m_api;
};
