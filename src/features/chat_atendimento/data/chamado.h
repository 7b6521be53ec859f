#pragma once

#include "core/http/request_stop.h"
#include "core/json.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

// A ticket of the help desk is the back end's JSON object as it came (keys
// "codigo", "titulo", "status_descricao", "solicitante", "prioridade",
// "abertura", "descricao", "em_aberto", "meu", "atendente_nome",
// "pendencias_para_encerrar", "termino_previsto", "hora_termino_previsto",
// "empresa", "servico", "categoria"); no class of its own.
using Chamado = Json;

// With the key "meu": exactly when it is true; without it, `seOmisso`.
bool chamadoEhMeu(const Chamado& chamado, bool seOmisso);
// "codigo" when it is a JSON number above 0: only such a ticket can be cited or timed.
std::optional<qint64> ticketNumber(const Chamado& chamado);
// A member's text form, empty when missing or null.
QString ticketField(const Chamado& chamado, std::string_view key);

// The answer of "/api/chat-atendimento/chamado/{n}" was not an object.
class ChamadoShapeError : public AppError {
public:
    ChamadoShapeError();
    static inline const QString kMessage = QStringLiteral("Não foi possível consultar o chamado.");
};

// GET "/api/chat-atendimento/chamado/" + codigo; the answer must be an object.
// Every failure (ApiError, ChamadoShapeError) goes to the caller.
QCoro::Task<Chamado> buscarChamado(ApiClient& api, qint64 codigo, std::optional<RequestStop> stop = std::nullopt);
