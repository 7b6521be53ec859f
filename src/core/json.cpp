#include "core/json.h"

namespace {
const Json& nullJson() {
    static const Json value;
    return value;
}
const Json& emptyArray() {
    static const Json value = Json::array();
    return value;
}
const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}
}  // namespace

namespace lenient {

const Json& member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullJson();
    auto it = obj.find(key);
    return it == obj.end() ? nullJson() : *it;
}

bool has(const Json& obj, std::string_view key) { return !member(obj, key).is_null(); }

QString text(const Json& obj, std::string_view key, const QString& fallback) {
    const Json& v = member(obj, key);
    return v.is_string() ? json::toQString(v.get_ref<const std::string&>()) : fallback;
}

QString textFormOf(const Json& v, const QString& fallback) {
    if (v.is_null()) return fallback;
    if (v.is_string()) return json::toQString(v.get_ref<const std::string&>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return json::toQString(v.dump());
}

QString textForm(const Json& obj, std::string_view key, const QString& fallback) {
    return textFormOf(member(obj, key), fallback);
}

bool isTrue(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    return v.is_boolean() && v.get<bool>();
}

qint64 integer(const Json& obj, std::string_view key, qint64 fallback) {
    const Json& v = member(obj, key);
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d != d || d > 9.2e18 || d < -9.2e18) return fallback;
        return static_cast<qint64>(d);
    }
    return fallback;
}

double real(const Json& obj, std::string_view key, double fallback) {
    const Json& v = member(obj, key);
    return v.is_number() ? v.get<double>() : fallback;
}

const Json& array(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    return v.is_array() ? v : emptyArray();
}

const Json& object(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    return v.is_object() ? v : emptyObject();
}

QStringList textList(const Json& obj, std::string_view key) {
    QStringList out;
    for (const Json& item : array(obj, key))
        if (item.is_string()) out << json::toQString(item.get_ref<const std::string&>());
    return out;
}

}  // namespace lenient

namespace json {

std::optional<Json> parse(const QByteArray& bytes) {
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

QByteArray dump(const Json& value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace json
