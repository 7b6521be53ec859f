#include "features/equipe/state/visao_da_equipe_provider.h"

#include "core/http/api_client.h"
#include "features/chat_atendimento/data/signed_in_person.h"

QCoro::Task<VisaoDaEquipe> carregarVisaoDaEquipe(ApiClient& api) {
    std::optional<ApiResponse> response;
    bool semRota = false;
    try {
        response = co_await api.get(QStringLiteral("/api/equipe/visao"));
    } catch (const ApiError& e) {
        if (!e.response() || e.response()->status != 404) throw;
        semRota = true;
    }
    if (semRota) co_return VisaoDaEquipe::desatualizado();
    if (!response->data.is_object()) throw VisaoDaEquipeShapeError();
    co_return VisaoDaEquipe::fromJson(response->data);
}

VisaoDaEquipeProvider::VisaoDaEquipeProvider(ApiClient& api, SignedInPerson& person, QObject* parent)
    : CachedFetch([&api] { return carregarVisaoDaEquipe(api); },
                  Texts{VisaoDaEquipeShapeError::kMessage, QStringLiteral("A sessão foi encerrada."),
                        QStringLiteral("team view load")},
                  parent) {
    connect(&person, &SignedInPerson::changed, this, [this] {
        reset();
        Q_EMIT esquecido();
    });
}
