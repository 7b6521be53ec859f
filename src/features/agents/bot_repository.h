#pragma once

#include "features/agents/custom_bot.h"

#include <QCoro/QCoroTask>
#include <QList>

class ApiClient;

// The back end's custom assistants. Every failure passes to the caller.
class BotRepository {
public:
    explicit BotRepository(ApiClient& api);

    QCoro::Task<QList<CustomBot>> listBots();

private:
    ApiClient& m_api;
};
