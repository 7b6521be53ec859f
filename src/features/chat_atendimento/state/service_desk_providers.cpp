/*
 * Asks the back end whether the signed-in person may use the chat and which tickets they hold, and
 * turns both JSON answers into records. The fetch functions send the request and check the shape;
 * the provider classes hand them to CachedFetch with the texts for a failure and reset themselves
 * when the person changes. A refused check returns a record with its reason, while a malformed
 * body throws.
 */
#include "features/chat_atendimento/state/service_desk_providers.h"

#include "core/http/api_client.h"
#include "features/chat_atendimento/data/signed_in_person.h"

namespace {
const QString kSessionEnded = QStringLiteral("A sessão foi encerrada.");

// A number, or 0 when missing or null; anything else breaks the shape.
int numero(const Json& obj, std::string_view key) {
    const Json& v = lenient::member(obj, key);
    if (v.is_null()) return 0;
    if (!v.is_number()) throw CarteiraShapeError();
    const double d = v.get<double>();
    // Tested before the cast, since converting a double that int cannot hold is undefined: 3e9
    // throws, NaN fails both comparisons and throws too, and 2.7 becomes 2.
    if (!(d > -2.0e9 && d < 2.0e9)) throw CarteiraShapeError();
    return int(d);
}
}  // namespace

QCoro::Task<ChatHabilitado> fetchChatHabilitado(ApiClient& api) {
    ChatHabilitado out;
    std::optional<ApiResponse> response;
    int status = 0;
    bool failed = false;
    try {
        response = co_await api.get(QStringLiteral("/api/chat-atendimento/eu"));
    } catch (const ApiError& e) {
        failed = true;
        // An error without a response has no status; 0 marks it and becomes noAnswer below, which
        // retryIfUnanswered looks for.
        status = e.response() ? e.response()->status : 0;
    }
    if (failed) {
        out.motivo = status == 404 ? QStringLiteral("Servidor ainda não atualizado.")
                                   : QStringLiteral("Chat indisponível para este usuário.");
        out.noAnswer = status == 0;
        co_return out;
    }
    const Json& body = response->data;
    if (!body.is_object()) throw AppError(QStringLiteral("Não foi possível verificar o atendente."));
    if (!lenient::isTrue(body, "habilitado")) {
        out.motivo = lenient::textForm(body, "detalhe", QStringLiteral("Chat disponível apenas para atendentes."));
        co_return out;
    }
    const Json& agent = lenient::member(body, "atendente");
    if (!agent.is_null() && !agent.is_object())
        throw AppError(QStringLiteral("Não foi possível verificar o atendente."));
    out.ok = true;
    out.nome = lenient::textForm(agent, "nome");
    co_return out;
}

CarteiraShapeError::CarteiraShapeError() : AppError(kMessage) {}

Carteira readCarteira(const Json& answer) {
    if (!answer.is_object()) throw CarteiraShapeError();
    const Json& progresso = lenient::member(answer, "progresso");
    if (!progresso.is_null() && !progresso.is_object()) throw CarteiraShapeError();
    Carteira c;
    // Two counts share this key: the one here is the open tickets, the one inside progresso
    // becomes candidatos, the divisor of the panel's progress bar.
    c.total = numero(answer, "total");
    c.faltam = numero(progresso, "faltam");
    c.classificados = numero(progresso, "classificados");
    c.candidatos = numero(progresso, "total");
    const Json& chamados = lenient::member(answer, "chamados");
    if (!chamados.is_null()) {
        if (!chamados.is_array()) throw CarteiraShapeError();
        // An entry that is not an object is skipped without failing the list, so chamados can be
        // shorter than total.
        for (const Json& item : chamados)
            if (item.is_object()) c.chamados.append(item);
    }
    c.indisponivel = lenient::isTrue(answer, "indisponivel");
    c.aviso = lenient::textForm(answer, "aviso");
    return c;
}

QCoro::Task<Carteira> fetchCarteira(ApiClient& api) {
    ApiRequestOptions options;
    options.query = {{QStringLiteral("lote"), QStringLiteral("5")}};
    const ApiResponse response = co_await api.get(QStringLiteral("/api/chat-atendimento/carteira"), options);
    co_return readCarteira(response.data);
}

ChatHabilitadoProvider::ChatHabilitadoProvider(ApiClient& api, SignedInPerson& person, QObject* parent)
    : CachedFetch([&api] { return fetchChatHabilitado(api); },
                  Texts{QStringLiteral("Não foi possível verificar o atendente."), kSessionEnded,
                        QStringLiteral("service-desk agent check")},
                  parent) {
    resetOnPersonChange(this, person);
}

void ChatHabilitadoProvider::retryIfUnanswered() {
    const State& s = state();
    // A load on its way is left to finish. Below, a refusal with a status, such as a 404, counts
    // as an answer and is kept.
    if (s.loading) return;
    if (s.error || (s.value && s.value->noAnswer)) invalidate();
}

ChatCarteiraProvider::ChatCarteiraProvider(ApiClient& api, SignedInPerson& person, QObject* parent)
    : CachedFetch([&api] { return fetchCarteira(api); },
                  Texts{CarteiraShapeError::kMessage, kSessionEnded, QStringLiteral("service-desk portfolio load")},
                  parent) {
    resetOnPersonChange(this, person);
}
