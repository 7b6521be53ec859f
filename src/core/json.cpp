#include "core/json.h"

#include "core/json_chosen.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

namespace {

// Builds the document from the parser's events and stops at the first level
// past kMaxDepth. Only ancestors of the value being read are on the stack, and
// no sibling is added to them meanwhile, so the pointers stay valid. A member
// `keep` refuses is counted through (its depth) but never built.
class BoundedBuilder {
public:
    BoundedBuilder(Json& root, const KeepMember& keep) : m_root(root), m_keep(keep) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
    bool string(Json::string_t& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool key(Json::string_t& k) {
        if (m_skipped > 0) return true;
        if (m_keep) {
            m_path.push_back(k);
            m_skipNext = !m_keep(m_path);
            m_key = std::move(m_path.back());
            m_path.pop_back();
            if (m_skipNext) return true;
            m_member = &(*m_open.back())[m_key];
            return true;
        }
        m_member = &(*m_open.back())[std::move(k)];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) { return false; }

    bool tooDeep() const { return m_tooDeep; }

private:
    Json* place(Json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        *m_member = std::move(v);
        return m_member;
    }
    // Whether the value now read is dropped: inside a refused member, or one.
    bool dropped() {
        if (m_skipped > 0) return true;
        if (!m_skipNext) return false;
        m_skipNext = false;
        return true;
    }
    bool put(Json&& v) {
        if (!dropped()) place(std::move(v));
        return true;
    }
    bool open(Json&& v) {
        if (m_open.size() + std::size_t(m_skipped) >= json::kMaxDepth) {
            m_tooDeep = true;
            return false;
        }
        if (dropped()) {
            ++m_skipped;
            return true;
        }
        if (m_keep && !m_open.empty()) m_path.push_back(m_open.back()->is_array() ? std::string() : m_key);
        m_open.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        if (m_skipped > 0) {
            --m_skipped;
            return true;
        }
        m_open.pop_back();
        if (m_keep && !m_path.empty() && !m_open.empty()) m_path.pop_back();
        return true;
    }

    Json& m_root;
    const KeepMember& m_keep;
    std::vector<Json*> m_open;
    // The keys down to the innermost open container, when members are chosen.
    std::vector<std::string> m_path;
    std::string m_key;
    Json* m_member = nullptr;
    bool m_skipNext = false;
    int m_skipped = 0;  // levels open inside a refused member
    bool m_tooDeep = false;
};

}  // namespace

std::optional<Json> saxParseChosen(const QByteArray& bytes, const KeepMember& keep, bool* tooDeep) {
    Json value;
    BoundedBuilder builder(value, keep);
    const bool ok = Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
    if (tooDeep) *tooDeep = builder.tooDeep();
    if (!ok) return std::nullopt;
    return value;
}

namespace {

// Builds the document from simdjson's tree. simdjson refuses everything
// nlohmann refuses, and more (a byte-order mark, integers past 64 bits,
// nesting past its bound): each refusal, and each case where the tree cannot
// tell what nlohmann would build, goes back to the event parser, so results
// and refusals stay exactly its own.
class TreeReader {
public:
    TreeReader(std::string_view text, const KeepMember& keep) : m_text(text), m_keep(keep) {}

    // False when the event parser must decide.
    bool read(simdjson::dom::element root, Json& out) {
        return m_keep ? value<true>(root, out, 0) : value<false>(root, out, 0);
    }

private:
    template <bool Choosing>
    bool value(simdjson::dom::element e, Json& out, std::size_t depth) {
        using simdjson::dom::element_type;
        switch (e.type()) {
        case element_type::ARRAY: {
            if (depth >= kMaxDepth) return false;
            const simdjson::dom::array items = e.get_array().value_unsafe();
            out = Json::array();
            Json::array_t& built = *out.get_ptr<Json::array_t*>();
            built.reserve(items.size());
            if constexpr (Choosing) m_path.emplace_back();  // an element's place in the path
            for (const simdjson::dom::element item : items) {
                built.emplace_back();
                if (!value<Choosing>(item, built.back(), depth + 1)) return false;
            }
            if constexpr (Choosing) m_path.pop_back();
            return true;
        }
        case element_type::OBJECT: {
            if (depth >= kMaxDepth) return false;
            const simdjson::dom::object members = e.get_object().value_unsafe();
            out = Json::object();
            Json::object_t& built = *out.get_ptr<Json::object_t*>();
            built.reserve(members.size());
            for (const simdjson::dom::key_value_pair member : members) {
                if constexpr (Choosing) {
                    m_path.emplace_back(member.key);
                    const bool kept = m_keep(m_path);
                    if (!kept) {
                        m_path.pop_back();
                        continue;
                    }
                    const bool ok = value<Choosing>(member.value, built[member.key], depth + 1);
                    m_path.pop_back();
                    if (!ok) return false;
                } else {
                    // A repeated key lands on its first place and the last value wins.
                    if (!value<Choosing>(member.value, built[member.key], depth + 1)) return false;
                }
            }
            return true;
        }
        case element_type::INT64: {
            const std::int64_t v = e.get_int64().value_unsafe();
            if (v < 0) {
                out = Json::number_integer_t(v);
            } else {
                // nlohmann makes "-0" a signed zero integer; the tree keeps no sign.
                if (v == 0 && mayHoldMinusZero()) return false;
                out = Json::number_unsigned_t(v);
            }
            return true;
        }
        case element_type::UINT64:
            out = Json::number_unsigned_t(e.get_uint64().value_unsafe());
            return true;
        case element_type::DOUBLE:
            out = Json::number_float_t(e.get_double().value_unsafe());
            return true;
        case element_type::STRING:
            out = e.get_string().value_unsafe();
            return true;
        case element_type::BOOL:
            out = e.get_bool().value_unsafe();
            return true;
        case element_type::NULL_VALUE:
            out = nullptr;
            return true;
        }
        return false;
    }

    // Whether "-0" may stand as a whole number somewhere: after the start, a
    // bracket, a comma, a colon or a blank, and before the end, a closer, a
    // comma or a blank. A text may spell that too; then the event parser
    // decides. Looked for once, on the first zero.
    bool mayHoldMinusZero() {
        if (!m_minusZeroKnown) {
            m_minusZeroKnown = true;
            const auto opens = [](char c) { return c == '[' || c == ',' || c == ':' || isBlank(c); };
            const auto closes = [](char c) { return c == ']' || c == '}' || c == ',' || isBlank(c); };
            for (std::size_t at = m_text.find("-0"); at != std::string_view::npos; at = m_text.find("-0", at + 2)) {
                if ((at == 0 || opens(m_text[at - 1])) && (at + 2 == m_text.size() || closes(m_text[at + 2]))) {
                    m_minusZero = true;
                    break;
                }
            }
        }
        return m_minusZero;
    }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view m_text;
    const KeepMember& m_keep;
    std::vector<std::string> m_path;
    bool m_minusZeroKnown = false;
    bool m_minusZero = false;
};

// The tree and its parser's buffers take some 15 bytes a byte of text while
// they live; past this size a text is read event by event, which holds only
// what it builds (and nothing of a member `keep` refuses).
constexpr std::size_t kTreeMaxSize = std::size_t(4) << 20;
// Texts up to this size reuse the thread's parser; a larger one gets a parser
// of its own, freed with it, so no thread keeps large buffers.
constexpr std::size_t kKeptParserCapacity = std::size_t(256) << 10;

}  // namespace

std::optional<Json> treeParseChosen(const QByteArray& bytes, const KeepMember& keep) {
    const auto size = std::size_t(bytes.size());
    if (size > kTreeMaxSize) return std::nullopt;
    thread_local simdjson::dom::parser kept;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser& parser = size > kKeptParserCapacity ? own.emplace() : kept;
    // Nesting past kMaxDepth is refused here and bounded by the event parser.
    if ((parser.capacity() < size || parser.max_depth() != kMaxDepth) &&
        parser.allocate(std::max(size, std::size_t(64) << 10), kMaxDepth) != simdjson::SUCCESS)
        return std::nullopt;
    // The text is copied into the parser's buffer, which reads past its end.
    simdjson::dom::element root;
    if (parser.parse(bytes.constData(), size, true).get(root) != simdjson::SUCCESS) return std::nullopt;
    Json value;
    if (!TreeReader(std::string_view(bytes.constData(), size), keep).read(root, value)) return std::nullopt;
    return value;
}

std::optional<Json> parseChosen(const QByteArray& bytes, const KeepMember& keep, bool* tooDeep) {
    if (std::optional<Json> value = treeParseChosen(bytes, keep)) {
        if (tooDeep) *tooDeep = false;
        return value;
    }
    return saxParseChosen(bytes, keep, tooDeep);
}

std::optional<Json> parse(const QByteArray& bytes, bool* tooDeep) { return parseChosen(bytes, {}, tooDeep); }

QByteArray dump(const Json& value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace json
