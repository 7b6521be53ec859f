/*
 * Turns the calls of the team view into typed results or exceptions, through an ApiClient it
 * refers to but does not own, so the client must outlive it and its running coroutines. The view
 * and the assistant's answer must be JSON objects before they are read; the ticket lookup goes
 * whole to buscarChamado. No result is kept between calls.
 */
#include "features/equipe/data/equipe_repository.h"

#include "core/http/api_client.h"
#include "features/equipe/data/equipe_chat.h"

EquipeRepository::EquipeRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<VisaoDaEquipe> EquipeRepository::fetchVisaoDaEquipe() {
    std::optional<ApiResponse> response;
    bool noRoute = false;
    try {
        response = co_await m_api.get(QStringLiteral("/api/equipe/visao"));
    } catch (const ApiError& e) {
        // An error without a response says nothing about the route, so it is rethrown like the
        // other statuses.
        if (!e.response() || e.response()->status != 404) throw;
        noRoute = true;
    }
    if (noRoute) co_return VisaoDaEquipe::outdatedServer();
    if (!response->data.is_object()) throw VisaoDaEquipeShapeError();
    co_return VisaoDaEquipe::fromJson(response->data);
}

QCoro::Task<QString> EquipeRepository::ask(QString question) {
    Json body = Json::object();
    body["text"] = json::fromQString(question);
    std::optional<ApiResponse> response;
    // Stands unless the reply has a non-blank "detail": a 503 with "Fila parada" throws that text
    // and 503, a 500 without one throws this sentence and 500, no response at all this sentence
    // and 0.
    QString failure = equipe_chat::kNoConnection;
    int status = 0;
    try {
        response = co_await m_api.post(QStringLiteral("/api/equipe/chat"), ApiBody(std::move(body)));
    } catch (const ApiError& e) {
        if (e.response()) {
            status = e.response()->status;
            if (e.response()->data.is_object()) {
                const QString detail = lenient::textForm(e.response()->data, "detail").trimmed();
                if (!detail.isEmpty()) failure = detail;
            }
        }
        response.reset();
    } catch (const AppError&) {
        response.reset();
    }
    if (!response) throw AppError(failure, status);
    if (!response->data.is_object()) throw AppError(equipe_chat::kUnreadableAnswer, response->status);
    co_return equipe_chat::textoDaResposta(lenient::member(response->data, "resposta"));
}

QCoro::Task<Chamado> EquipeRepository::lookUpTicket(qint64 codigo) { return buscarChamado(m_api, codigo); }
