/*
 * Reads conversations and history messages out of loosely shaped JSON, and joins two conversation
 * lists into one. Reading a list entry swaps an empty or made-up title for the shared untitled
 * text. The merge compares titles with that same text to tell whether the server knows a real one,
 * so both steps must keep using the one constant.
 */
#include "core/models/chat_message.h"

#include "platform/app_error.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString& untitled() {
    static const QString value = QStringLiteral("Nova conversa");
    return value;
}

// Titles the back end makes up from the id itself are not worth showing.
bool isPlaceholderTitle(const QString& title, const QString& id) {
    static const QRegularExpression chatChat(
        QStringLiteral("^chat\\s+chat_"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Every placeholder starts with "chat"; the pattern runs only on those, so
    // a long list is not one regular-expression match per entry.
    if (title.isEmpty() || title == id) return true;
    // "chat_12" and "Chat  chat_12" count as placeholders, while "Chat sobre férias" starts alike
    // but is kept.
    if (!title.startsWith(QLatin1String("chat"), Qt::CaseInsensitive)) return false;
    return title.startsWith(QLatin1String("chat_"), Qt::CaseInsensitive) || chatChat.match(title).hasMatch();
}
}  // namespace

ChatMessage::ChatMessage(ChatRole role_, QString text_, QDateTime time_)
    : role(role_), text(std::move(text_)), time(std::move(time_)) {}

ChatMessage ChatMessage::fromHistory(const Json& message, QDateTime time) {
    const Json& role = lenient::member(message, "role");
    // The type test comes first because get_ref throws when the value is not a string.
    const bool bot = role.is_string() && role.get_ref<const std::string&>() == "bot";
    return ChatMessage(bot ? ChatRole::agent : ChatRole::user, lenient::textForm(message, "content"),
                       std::move(time));
}

ChatSummary ChatSummary::fromJson(const Json& conversation) {
    const Json& id = lenient::member(conversation, "id");
    if (!id.is_string()) throw AppError(QStringLiteral("Conversa inválida na lista."));

    ChatSummary out;
    out.id = json::toQString(id.get_ref<const std::string&>());
    // "agent_id" is preferred when both spellings are present.
    if (lenient::has(conversation, "agent_id"))
        out.agentId = lenient::textForm(conversation, "agent_id");
    else if (lenient::has(conversation, "agentId"))
        out.agentId = lenient::textForm(conversation, "agentId");
    else
        out.agentId = QStringLiteral("zarvo");

    // Trimmed before the test, so a title made only of blanks counts as untitled.
    const QString title = lenient::textForm(conversation, "title").trimmed();
    out.title = isPlaceholderTitle(title, out.id) ? untitled() : title;
    return out;
}

QList<ChatSummary> mergeChatSummaries(const QList<ChatSummary>& server, const QList<ChatSummary>& local) {
    QList<ChatSummary> merged;
    // Index of each id in merged. It holds while entries are only appended or overwritten in
    // place; the final sort makes it stale.
    QHash<QString, qsizetype> position;
    auto put = [&](const ChatSummary& s) {
        const auto it = position.constFind(s.id);
        if (it == position.constEnd()) {
            position.insert(s.id, merged.size());
            merged.append(s);
        } else {
            merged[*it] = s;
        }
    };

    // Local entries go in first so that server entries overwrite them.
    for (const ChatSummary& s : local) put(s);
    for (const ChatSummary& s : server) {
        const auto it = position.constFind(s.id);
        // A local "Notas" outlives an untitled server entry, but the server's agentId is still
        // taken.
        if (it != position.constEnd() && s.title == untitled() && merged.at(*it).title != untitled())
            put(ChatSummary{s.id, merged.at(*it).title, s.agentId});
        else
            put(s);
    }

    // Ids compare as text. Each is present once by now, so there are no ties for the unstable sort
    // to reorder.
    std::sort(merged.begin(), merged.end(), [](const ChatSummary& a, const ChatSummary& b) { return a.id > b.id; });
    return merged;
}
