#pragma once

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Wire JSON keeps key order and tells 12.0 from 12, so every body that goes on
// or comes off the wire is an ordered_json.
using Json = nlohmann::ordered_json;

// Lenient readers shared by every model: a wrong or missing member never
// throws, it takes the reader's fallback.
namespace lenient {

// The member, or null when `obj` is not an object or lacks it.
const Json& member(const Json& obj, std::string_view key);
bool has(const Json& obj, std::string_view key);  // present and not null

// Text only when the member is a string; otherwise `fallback`.
QString text(const Json& obj, std::string_view key, const QString& fallback = {});
// The member's text form: strings as they are, numbers in decimal (12.0 stays
// "12.0"), booleans "true"/"false"; null or missing give `fallback`.
QString textForm(const Json& obj, std::string_view key, const QString& fallback = {});
QString textFormOf(const Json& value, const QString& fallback = {});
// True only when the member is the boolean true.
bool isTrue(const Json& obj, std::string_view key);
// A number truncated to an integer; anything else gives `fallback`.
qint64 integer(const Json& obj, std::string_view key, qint64 fallback = 0);
double real(const Json& obj, std::string_view key, double fallback = 0.0);
// The member when it is an array (else an empty array) / an object (else {}).
const Json& array(const Json& obj, std::string_view key);
const Json& object(const Json& obj, std::string_view key);
// The string items of an array member, other items skipped.
QStringList textList(const Json& obj, std::string_view key);

}  // namespace lenient

namespace json {
inline QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string fromQString(const QString& s) { return s.toStdString(); }
// Parses without throwing; nullopt on malformed input.
std::optional<Json> parse(const QByteArray& bytes);
QByteArray dump(const Json& value);
}  // namespace json
