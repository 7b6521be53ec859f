#pragma once

#include "core/json.h"
#include "platform/app_error.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// A reply of the document assistant whose shape its readers refuse: a list or
// an object where something else came. The request that brought it failed.
class QuendraReplyShapeError : public AppError {
public:
    explicit QuendraReplyShapeError(const char* key);
};

// The reading rules shared by the document assistant's records. Missing or
// null members take the fallback; a list or object member of the wrong kind
// throws QuendraReplyShapeError.
namespace quendra_reading {

// The text form; "" when missing or null.
QString text(const Json& obj, const char* key);
// The text form; none when missing or null.
std::optional<QString> optionalText(const Json& obj, const char* key);
// Trimmed text form; none when missing, null, empty after trimming or "N/A".
std::optional<QString> cleanText(const Json& obj, const char* key);
// True only for the JSON true.
bool flag(const Json& obj, const char* key);
// The integer part of a number (saturated at the ends of int); else 0.
int count(const Json& obj, const char* key);
// The member when it is an array, an empty array when missing or null.
const Json& list(const Json& obj, const char* key);
// The member when it is an object, an empty object when missing or null.
const Json& object(const Json& obj, const char* key);
// Each element of the list member in its text form.
QStringList textList(const Json& obj, const char* key);

// The members of an answer to a question, and of a conversation's history,
// that their readers look at (json::KeepMember, core/json_chosen.h): what else a reply carries is
// read over unbuilt, so its size costs no memory.
bool keptInAnswer(const std::vector<std::string>& path);
bool keptInHistory(const std::vector<std::string>& path);

// Each object element of the list member read by `read`; other elements skipped.
template <typename T, typename Reader>
QList<T> objectList(const Json& obj, const char* key, Reader read) {
    QList<T> out;
    for (const Json& element : list(obj, key))
        if (element.is_object()) out << read(element);
    return out;
}

}  // namespace quendra_reading
