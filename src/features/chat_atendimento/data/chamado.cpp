/*
 * Reads single facts out of a ticket's JSON and fetches a ticket from the back end. The readers
 * answer with a fallback when a member is missing or unsuitable, while the fetch throws.
 */
#include "features/chat_atendimento/data/chamado.h"

#include "core/http/api_client.h"

bool chamadoEhMeu(const Chamado& chamado, bool seOmisso) {
    if (!chamado.is_object() || !chamado.contains("meu")) return seOmisso;
    return lenient::isTrue(chamado, "meu");
}

std::optional<qint64> ticketNumber(const Chamado& chamado) {
    // The type is checked first, so a number sent as text, such as "212145", gives none.
    const Json& codigo = lenient::member(chamado, "codigo");
    if (!codigo.is_number()) return std::nullopt;
    const qint64 n = lenient::integer(chamado, "codigo", 0);
    if (n <= 0) return std::nullopt;
    return n;
}

QString ticketField(const Chamado& chamado, std::string_view key) { return lenient::textForm(chamado, key); }

ChamadoShapeError::ChamadoShapeError() : AppError(kMessage) {}

// The client is held by reference across the wait, so it must outlive the task.
QCoro::Task<Chamado> buscarChamado(ApiClient& api, qint64 codigo, std::optional<RequestStop> stop) {
    ApiRequestOptions options;
    options.stop = std::move(stop);
    const ApiResponse response =
        co_await api.get(QStringLiteral("/api/chat-atendimento/chamado/") + QString::number(codigo), options);
    // An array, a text or null is refused here, so callers receive only objects.
    if (!response.data.is_object()) throw ChamadoShapeError();
    co_return response.data;
}
