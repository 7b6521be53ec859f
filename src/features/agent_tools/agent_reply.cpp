/*
 * Reads loosely shaped assistant replies into text plus a list of actions, and writes actions and
 * results back as JSON. A reply is unwrapped step by step, from string to decoded JSON to first
 * array element, until an object yields text and actions or a plain value yields text alone. Field
 * lookups try several key spellings in order, and time limits are forced into a fixed range
 * whatever their form.
 */
#include "features/agent_tools/agent_reply.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace {

// The first of `keys` whose value is present and not null; null when none.
const Json& firstPresent(const Json& object, std::initializer_list<std::string_view> keys) {
    // Null counts as absent, but an empty string does not: an empty "command" still wins over a
    // filled "cmd".
    for (std::string_view key : keys) {
        const Json& value = lenient::member(object, key);
        if (!value.is_null()) return value;
    }
    // Static because the function returns a reference, which must stay valid after it returns.
    static const Json none;
    return none;
}

QString firstTextForm(const Json& object, std::initializer_list<std::string_view> keys) {
    return lenient::textFormOf(firstPresent(object, keys));
}

// Stopping at 2^40 keeps the next multiplication far inside 64 bits, even in base 16, however many
// digits the text has.
qint64 saturatingAdd(qint64 value, int digit, int base) {
    constexpr qint64 kCeiling = qint64(1) << 40;  // far past any limit worth keeping
    if (value >= kCeiling) return kCeiling;
    return value * base + digit;
}

// A whole number written as text: blanks around it, an optional sign, decimal
// or "0x" hexadecimal digits. Values far outside any limit saturate.
std::optional<qint64> parseWholeNumber(const QString& text) {
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    // The size test asks for at least one digit after the prefix, so a bare "0x" is read as
    // decimal and rejected at the "x".
    if (s.size() > 2 && s.front() == u'0' && (s.at(1) == u'x' || s.at(1) == u'X')) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty()) return std::nullopt;
    qint64 value = 0;
    // One foreign character rejects the whole text: "0x1e" gives 1 * 16 + 14 = 30, while "90s"
    // gives nothing.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f') digit = 10 + (u - u'a');
        else if (base == 16 && u >= u'A' && u <= u'F') digit = 10 + (u - u'A');
        if (digit < 0) return std::nullopt;
        value = saturatingAdd(value, digit, base);
    }
    return negative ? -value : value;
}

// Any usable number ends up between 1 and 300 seconds: 0 becomes 1, 2.9 becomes 2, 900 becomes
// 300. Null or unreadable text leaves the default of 30.
std::chrono::seconds timeLimit(const Json& value) {
    qint64 seconds = AgentAction::kDefaultTimeout.count();
    // Tested before the signed case because is_number_integer() is also true for unsigned values,
    // and a huge one read as qint64 would turn negative and clamp to 1 instead of 300.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        seconds = n > 1000000 ? 1000000 : qint64(n);
    } else if (value.is_number_integer()) {
        seconds = value.get<qint64>();
    } else if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // Bounded before the cast, since converting a double outside the range of qint64 is
        // undefined.
        seconds = d > 1e6 ? 1000000 : (d < -1e6 ? -1000000 : qint64(d));
    } else if (!value.is_null()) {
        if (const auto parsed = parseWholeNumber(lenient::textFormOf(value))) seconds = *parsed;
    }
    return std::chrono::seconds(
        std::clamp(seconds, qint64(AgentAction::kMinTimeout.count()), qint64(AgentAction::kMaxTimeout.count())));
}

QString positionalId(qsizetype position) { return QStringLiteral("act_") + QString::number(position + 1); }

QString textOfObject(const Json& object) {
    for (std::string_view key :
         {"reply", "response", "output", "text", "message", "mensagem", "answer", "resposta", "content"}) {
        const Json& value = lenient::member(object, key);
        // Unlike firstPresent, the search goes on past containers and blank text, so an empty
        // "reply" lets a filled "message" be used.
        if (value.is_null() || value.is_object() || value.is_array()) continue;
        const QString text = lenient::textFormOf(value).trimmed();
        if (!text.isEmpty()) return text;
    }
    return {};
}

QList<AgentAction> actionsOfObject(const Json& object) {
    const Json& found = firstPresent(object, {"actions", "tool_calls", "tools", "commands"});
    // Declared outside the branch because the list pointer may refer to it until the loop ends.
    Json single;
    const Json* list = &found;
    if (found.is_object()) {
        // A lone action object is wrapped so that the loop below handles it as a list of one.
        single = Json::array({found});
        list = &single;
    }
    QList<AgentAction> actions;
    if (!list->is_array()) return actions;

    qsizetype position = 0;
    for (const Json& item : *list) {
        if (item.is_object()) {
            actions.append(AgentAction::fromJson(item, position));
        } else if (item.is_string()) {
            const QString command = json::toQString(item.get_ref<const std::string&>());
            // Trimming is only for the blank test; the command itself keeps its spacing.
            if (!command.trimmed().isEmpty()) {
                AgentAction action;
                action.id = positionalId(position);
                action.kind = AgentToolKind::powershell;
                action.tool = QStringLiteral("run_powershell");
                action.command = command;
                actions.append(std::move(action));
            }
        }
        // Skipped items count too, so ids follow the place in the received list: "dir", 5, "ls"
        // gives act_1 and act_3.
        ++position;
    }
    return actions;
}

}  // namespace

QString agentToolKindName(AgentToolKind kind) {
    switch (kind) {
    case AgentToolKind::powershell: return QStringLiteral("powershell");
    case AgentToolKind::machineInfo: return QStringLiteral("machineInfo");
    case AgentToolKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

AgentToolKind agentToolKindFromString(const QString& name) {
    // Lower-casing turns "machineInfo" into the listed "machineinfo", so the names from
    // agentToolKindName map back to their kinds.
    const QString n = name.trimmed().toLower();
    static const QStringList powershell = {QStringLiteral("run_powershell"), QStringLiteral("powershell"),
                                           QStringLiteral("run_shell"),      QStringLiteral("shell"),
                                           QStringLiteral("cmd"),            QStringLiteral("command")};
    static const QStringList machineInfo = {QStringLiteral("collect_machine_info"), QStringLiteral("machine_info"),
                                            QStringLiteral("machineinfo"), QStringLiteral("system_info")};
    if (powershell.contains(n)) return AgentToolKind::powershell;
    if (machineInfo.contains(n)) return AgentToolKind::machineInfo;
    return AgentToolKind::unknown;
}

AgentAction AgentAction::fromJson(const Json& object, qsizetype position) {
    AgentAction action;
    action.tool = firstTextForm(object, {"tool", "action", "name"});
    action.timeout = timeLimit(firstPresent(object, {"timeout_seconds", "timeout"}));
    const Json& id = firstPresent(object, {"id", "tool_call_id"});
    // The position-based id is used only when both id keys are missing or null.
    action.id = id.is_null() ? positionalId(position) : lenient::textFormOf(id);
    action.kind = agentToolKindFromString(action.tool);
    action.command = firstTextForm(object, {"command", "cmd", "script", "input", "arguments"});
    action.reason = firstTextForm(object, {"reason", "description", "why", "intent"});
    return action;
}

QString AgentAction::toolName() const { return tool.isEmpty() ? agentToolKindName(kind) : tool; }

Json AgentAction::toJson() const {
    Json out = Json::object();
    out["id"] = json::fromQString(id);
    // The kind is not written; a reader derives it again from this name, which falls back to the
    // kind's name when the tool is empty.
    out["tool"] = json::fromQString(toolName());
    out["command"] = json::fromQString(command);
    out["reason"] = json::fromQString(reason);
    out["timeout_seconds"] = qint64(timeout.count());
    return out;
}

AgentReply AgentReply::fromResponseData(const QString& body) {
    const QString trimmed = body.trimmed();
    // Only text that opens like an object or array is decoded, so a reply such as "42" stays as
    // written.
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
        const std::optional<Json> decoded = json::parse(trimmed.toUtf8());
        if (decoded && (decoded->is_object() || decoded->is_array())) {
            try {
                return fromResponseData(*decoded);
            } catch (...) {
                // A reader that trips on the decoded value leaves the text as it came.
            }
        }
    }
    return AgentReply{trimmed, {}};
}

AgentReply AgentReply::fromResponseData(const Json& body) {
    // Goes through the text overload, so JSON held inside a JSON string is decoded as well.
    if (body.is_string()) return fromResponseData(json::toQString(body.get_ref<const std::string&>()));
    // Only the first element is read; an empty array falls through to the last return.
    if (body.is_array() && !body.empty()) return fromResponseData(body.front());
    if (body.is_object()) return AgentReply{textOfObject(body), actionsOfObject(body)};
    return AgentReply{lenient::textFormOf(body), {}};
}

QString toolExitStatusName(ToolExitStatus status) {
    switch (status) {
    case ToolExitStatus::ok: return QStringLiteral("ok");
    case ToolExitStatus::error: return QStringLiteral("error");
    case ToolExitStatus::denied: return QStringLiteral("denied");
    case ToolExitStatus::timeout: return QStringLiteral("timeout");
    case ToolExitStatus::cancelled: break;
    }
    return QStringLiteral("cancelled");
}

AgentToolResult AgentToolResult::forAction(const AgentAction& action, ToolExitStatus status, QString output,
                                           bool truncated, std::optional<int> exitCode) {
    // Values are matched to fields by position, so this order must follow the declaration: id and
    // tool are both strings, and swapping them would still compile.
    return AgentToolResult{action.id, action.toolName(), status, std::move(output), truncated, exitCode};
}

Json AgentToolResult::toJson() const {
    Json out = Json::object();
    out["id"] = json::fromQString(id);
    out["tool"] = json::fromQString(tool);
    out["status"] = json::fromQString(toolExitStatusName(status));
    out["output"] = json::fromQString(output);
    out["truncated"] = truncated;
    // Tested first because dereferencing an empty optional is undefined; an exit code of 0 is
    // still written.
    if (exitCode) out["exit_code"] = *exitCode;
    return out;
}
