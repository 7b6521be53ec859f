/*
 * Turns a finished record into JSON and posts it in the background, so the caller does not wait
 * for the back end.
 */
#include "features/agent_tools/agent_audit.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"

namespace {

// The body is taken by value so that it lives in the coroutine frame across the await. The client
// is held by reference and must outlive the post.
QCoro::Task<void> postEntry(ApiClient& api, Json body) {
    co_await api.post(QStringLiteral("/api/agent/audit"), ApiBody(std::move(body)));
}

}  // namespace

QString auditTimestamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json AgentAuditEntry::toJson() const {
    Json body = Json::object();
    body["action_id"] = json::fromQString(actionId);
    body["tool"] = json::fromQString(tool);
    body["command"] = json::fromQString(command);
    body["reason"] = json::fromQString(reason);
    body["verdict"] = json::fromQString(policyVerdictName(verdict));
    body["status"] = json::fromQString(toolExitStatusName(status));
    body["approved_by_user"] = approvedByUser;
    body["user"] = json::fromQString(user);
    body["chat_id"] = json::fromQString(chatId);
    body["hostname"] = json::fromQString(hostname);
    body["at"] = json::fromQString(auditTimestamp(at));
    return body;
}

void AgentAudit::record(const AgentAuditEntry& entry) {
    // The JSON is built before this call returns, so the caller's entry need not outlive it.
    detached(postEntry(m_api, entry.toJson()), QStringLiteral("agent audit record"));
}
