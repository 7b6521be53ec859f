#pragma once

#include "core/http/request_stop.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class ApiClient;

// The back end's speech synthesis: the spoken audio of a text, in whatever
// format the back end chose.
class TtsRepository {
public:
    explicit TtsRepository(ApiClient& api);

    // POST "/api/voz/tts" {"texto": text}; the answer's bytes as they came
    // (empty when it had no body). HTTP failures become the sentences below;
    // other failures pass unchanged.
    QCoro::Task<QByteArray> sintetizar(QString text);
    // The same, given up (failing as cancelled) once `stop` is stopped.
    QCoro::Task<QByteArray> sintetizar(QString text, RequestStop stop);

    static inline const QString kVoiceNotConfigured = QStringLiteral("A voz não está configurada neste servidor.");
    // Followed by " (código N)." when the server answered, else by ".".
    static inline const QString kAudioFailed = QStringLiteral("Não consegui gerar o áudio da resposta");

private:
    ApiClient& m_api;
};
