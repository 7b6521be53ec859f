#pragma once

#include "core/async/cached_fetch.h"
#include "features/chat_atendimento/data/chamado.h"

#include <QList>
#include <QString>

class ApiClient;
class SignedInPerson;

// Whether the signed-in person is an active agent of the help desk.
struct ChatHabilitado {
    QString motivo;  // why not, when !ok
    QString nome;    // the agent's name in the help desk, when ok
    bool ok = false;
    // The check got no answer at all (no network, time-out): the next
    // opening of the panel asks again.
    bool noAnswer = false;
};

// "/api/chat-atendimento/eu" read into the record: a refusal with a status
// becomes a record; a body that is not an object is a failure.
QCoro::Task<ChatHabilitado> fetchChatHabilitado(ApiClient& api);

// The agent's own open tickets, as the back end has classified them so far.
struct Carteira {
    QString aviso;
    int candidatos = 0;
    QList<Chamado> chamados;
    int classificados = 0;
    int faltam = 0;
    bool indisponivel = false;
    int total = 0;
};

// The answer of "/api/chat-atendimento/carteira" was not of its shape.
class CarteiraShapeError : public AppError {
public:
    CarteiraShapeError();
    static inline const QString kMessage = QStringLiteral("Não foi possível carregar a lista.");
};

// Strict where the answer must hold a number, a list or an object.
Carteira readCarteira(const Json& answer);
QCoro::Task<Carteira> fetchCarteira(ApiClient& api);

// Both are fetched on first use, shared by every panel of the process, kept
// until invalidated, and forgotten when the person changes (a load on its
// way then lands nowhere).
class ChatHabilitadoProvider final : public CachedFetch<ChatHabilitado> {
public:
    ChatHabilitadoProvider(ApiClient& api, SignedInPerson& person, QObject* parent = nullptr);
    // Asks again when the last check had no answer or could not be read.
    void retryIfUnanswered();
};

class ChatCarteiraProvider final : public CachedFetch<Carteira> {
public:
    ChatCarteiraProvider(ApiClient& api, SignedInPerson& person, QObject* parent = nullptr);
};
