/*
 * Fetches the custom bots with one GET and leaves checking and parsing of the answer to
 * custom_bots::fromListAnswer().
 */
#include "features/agents/bot_repository.h"

#include "core/http/api_client.h"

BotRepository::BotRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<QList<CustomBot>> BotRepository::listBots() {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/admin/bots"));
    co_return custom_bots::fromListAnswer(response.data);
}
