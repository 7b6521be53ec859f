#include "features/equipe/data/equipe_chat.h"

#include "core/http/api_client.h"

namespace equipe_chat {

namespace {
// Deep enough for any answer a person would read; the wire reader already
// bounds nesting, this keeps a list of lists from recursing without end.
constexpr int kMaxDepth = 64;

QString ler(const Json& value, int depth) {
    if (depth > kMaxDepth) return kFormatoIlegivel;
    if (value.is_string()) return json::toQString(value.get<std::string>()).trimmed();
    if (value.is_array() && !value.empty()) return ler(value.front(), depth + 1);
    if (!value.is_object()) return kFormatoIlegivel;
    for (const char* key : {"texto", "output", "text", "resposta", "message"}) {
        const Json& v = lenient::member(value, key);
        if (v.is_null()) continue;
        if (v.is_string()) {
            const QString t = json::toQString(v.get<std::string>()).trimmed();
            if (t.isEmpty()) continue;
            return t;
        }
        return ler(v, depth + 1);
    }
    return kFormatoIlegivel;
}
}  // namespace

QString textoDaResposta(const Json& value) { return ler(value, 0); }

QCoro::Task<FalaDaEquipe> perguntar(ApiClient& api, QString pergunta) {
    Json body = Json::object();
    body["text"] = json::fromQString(pergunta);
    std::optional<ApiResponse> response;
    FalaDaEquipe falha{kSemConexao, false, true};
    try {
        response = co_await api.post(QStringLiteral("/api/equipe/chat"), ApiBody(std::move(body)));
    } catch (const ApiError& e) {
        if (e.response() && e.response()->data.is_object()) {
            const QString detail = lenient::textForm(e.response()->data, "detail").trimmed();
            if (!detail.isEmpty()) falha.texto = detail;
        }
        response.reset();
    } catch (const AppError&) {
        response.reset();
    }
    if (!response) co_return falha;
    if (!response->data.is_object()) co_return FalaDaEquipe{kFormatoIlegivel, false, true};
    co_return FalaDaEquipe{textoDaResposta(lenient::member(response->data, "resposta")), false, false};
}

}  // namespace equipe_chat
