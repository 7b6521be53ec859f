#include "features/equipe/data/equipe_chat.h"


namespace equipe_chat {

namespace {
// Deep enough for any answer a person would read; the wire reader already
// bounds nesting, this keeps a list of lists from recursing without end.
constexpr int kMaxDepth = 64;

QString readAnswer(const Json& value, int depth) {
    if (depth > kMaxDepth) return kUnreadableAnswer;
    if (value.is_string()) return json::toQString(value.get<std::string>()).trimmed();
    if (value.is_array() && !value.empty()) return readAnswer(value.front(), depth + 1);
    if (!value.is_object()) return kUnreadableAnswer;
    for (const char* key : {"texto", "output", "text", "resposta", "message"}) {
        const Json& v = lenient::member(value, key);
        if (v.is_null()) continue;
        if (v.is_string()) {
            const QString t = json::toQString(v.get<std::string>()).trimmed();
            if (t.isEmpty()) continue;
            return t;
        }
        return readAnswer(v, depth + 1);
    }
    return kUnreadableAnswer;
}
}  // namespace

QString textoDaResposta(const Json& value) { return readAnswer(value, 0); }

}  // namespace equipe_chat
