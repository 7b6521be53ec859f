/*
 * Posts a text to the back end and returns the audio bytes, turning an ApiError into an AppError
 * whose sentence depends on whether a status came back.
 */
#include "features/voice/tts_repository.h"

#include "core/http/api_client.h"

TtsRepository::TtsRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<QByteArray> TtsRepository::sintetizar(QString text) {
    return sintetizar(std::move(text), RequestStop());
}

QCoro::Task<QByteArray> TtsRepository::sintetizar(QString text, RequestStop stop) {
    Json body = Json::object();
    body["texto"] = json::fromQString(text);
    ApiRequestOptions options;
    options.asBytes = true;
    options.stop = std::move(stop);

    ApiResponse response;
    std::optional<ApiError> failure;
    try {
        response = co_await m_api.post(QStringLiteral("/api/voz/tts"), std::move(body), std::move(options));
    } catch (const ApiError& e) {
        failure = e;
    }
    // Status 503 gives the not-configured sentence, 500 gives one ending in " (código 500).", and
    // 0 gives one ending in "." that carries no status or detail.
    if (failure) {
        const int status = failure->status();
        if (status == 503) throw AppError(kVoiceNotConfigured, status, failure->detail());
        if (status > 0)
            throw AppError(kAudioFailed + QStringLiteral(" (código %1).").arg(status), status, failure->detail());
        throw AppError(kAudioFailed + QLatin1Char('.'));
    }
    co_return response.body;
}
