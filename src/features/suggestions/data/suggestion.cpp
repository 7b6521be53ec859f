/*
 * Reads suggestions and the approvers' configuration from JSON answers, and writes the
 * configuration back. A list answer passes through readList(), which checks its containers and
 * hands each item to read(). Containers of the wrong type mostly throw an AppError, while unknown
 * statuses and categories fall back to a default. The readers are templates so that one body
 * serves both overloads: a const answer is copied from, an rvalue gives up its larger members.
 */
#include "features/suggestions/data/suggestion.h"

#include "core/text_cut.h"
#include "features/avisos/data/iso_date_time.h"
#include "platform/app_error.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// A text of up to 60 stays whole; a longer one is cut at 57 to make room for the ellipsis.
constexpr qsizetype kTitleMax = 60;
constexpr qsizetype kTitleCut = 57;

// The one table for both directions, used by statusOf(), fromApi() and apiText(). A status without
// a row here would be written as "nova" and never read back.
const std::array<std::pair<SuggestionStatus, const char*>, 6> kStatusTexts{{
    {SuggestionStatus::nova, "nova"},
    {SuggestionStatus::emAnalise, "em_analise"},
    {SuggestionStatus::aguardandoGestor, "aguardando_gestor"},
    {SuggestionStatus::aprovada, "aprovada"},
    {SuggestionStatus::recusada, "recusada"},
    {SuggestionStatus::concluida, "concluida"},
}};

// An object member that may be absent or null (an empty object) but nothing
// else; moved out of a non-const `object`, copied from a const one.
template <class Object>
Json objectOrEmpty(Object& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return Json::object();
    if (!found->is_object()) throw AppError(suggestions::kUnexpectedAnswer);
    // With a const `object` this is a const rvalue, which only the copy constructor accepts, so
    // the same line copies there and moves otherwise.
    return std::move(*found);
}

// Whether the member is a string spelling exactly `text`.
bool spells(const Json& object, std::string_view key, std::string_view text) {
    const Json& value = lenient::member(object, key);
    // The type test must come first: get_ref() throws when the value is not a string.
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

QList<ApprovalStamp> stamps(const Json& object, std::string_view key) {
    QList<ApprovalStamp> out;
    const Json& list = lenient::member(object, key);
    // Stamps are read leniently, unlike the lists of the configuration: another type gives no
    // stamps, and an item that is not an object is skipped.
    if (!list.is_array()) return out;
    out.reserve(qsizetype(list.size()));
    for (const Json& item : list)
        if (std::optional<ApprovalStamp> stamp = ApprovalStamp::fromJson(item)) out << *stamp;
    return out;
}

// An array member of text forms; absent or null gives none, another type throws.
QStringList strictTextList(const Json& object, std::string_view key) {
    QStringList out;
    const Json& list = lenient::member(object, key);
    if (list.is_null()) return out;
    if (!list.is_array()) throw AppError(suggestions::kUnexpectedConfig);
    // Null items are dropped; other items that are not strings are kept as their text form.
    for (const Json& item : list)
        if (!item.is_null()) out << lenient::textFormOf(item);
    return out;
}

}  // namespace

namespace suggestion_category {
QString apiText(SuggestionCategory category) {
    return category == SuggestionCategory::bot ? QStringLiteral("bot") : QStringLiteral("melhoria");
}
SuggestionCategory fromApi(const QString& text) {
    // Any text but "bot", the empty one included, reads as an improvement.
    return text == QStringLiteral("bot") ? SuggestionCategory::bot : SuggestionCategory::melhoria;
}
}  // namespace suggestion_category

namespace {
// Compares the JSON string directly, without making a QString for each suggestion, and falls back
// as SuggestionStatusX::fromApi() does.
SuggestionStatus statusOf(std::string_view text) {
    for (const auto& [status, api] : kStatusTexts)
        if (text == api) return status;
    return SuggestionStatus::nova;
}
}  // namespace

namespace SuggestionStatusX {
SuggestionStatus fromApi(const QString& text) {
    for (const auto& [status, api] : kStatusTexts)
        if (text == QLatin1String(api)) return status;
    return SuggestionStatus::nova;
}
QString apiText(SuggestionStatus status) {
    for (const auto& [member, api] : kStatusTexts)
        if (member == status) return QString::fromLatin1(api);
    return QStringLiteral("nova");
}
}  // namespace SuggestionStatusX

std::optional<ApprovalStamp> ApprovalStamp::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return ApprovalStamp{lenient::textForm(value, "decision"), lenient::textForm(value, "by"),
                         lenient::textForm(value, "comment")};
}

namespace {

// `Object` is Json (its "spec" and "estimate" are moved out) or const Json.
template <class Object>
Suggestion read(Object& object, const QDateTime& now) {
    // A reference into `object`. It stays valid while "spec" and "estimate" are moved out below,
    // since that empties those two members and leaves the others in place.
    const Json& status = lenient::member(object, "status");
    // A time that cannot be read leaves this empty, and the suggestion is then dated `now`; one
    // that can is converted to local time.
    const std::optional<QDateTime> created = iso_date_time::read(lenient::textForm(object, "created_at"));
    // Built in place: a default EF's empty forms would be made only to be replaced.
    return Suggestion{
        .id = lenient::textForm(object, "id"),
        .message = lenient::textForm(object, "message"),
        // Only texts name a kind or a status: another value's text form never does.
        .category = spells(object, "category", "bot") ? SuggestionCategory::bot : SuggestionCategory::melhoria,
        .status = status.is_string() ? statusOf(status.get_ref<const std::string&>()) : SuggestionStatus::nova,
        .createdBy = lenient::textForm(object, "created_by"),
        .company = lenient::textForm(object, "company"),
        .createdAt = created ? created->toLocalTime() : now,
        .spec = objectOrEmpty(object, "spec"),
        .estimate = objectOrEmpty(object, "estimate"),
        .approvalsTi = stamps(object, "approvals_ti"),
        .approvalsManager = stamps(object, "approvals_manager"),
    };
}

template <class Body>
QList<Suggestion> readList(Body& body, const QDateTime& now) {
    if (!body.is_object()) throw AppError(suggestions::kUnexpectedAnswer);
    QList<Suggestion> out;
    const auto list = body.find("suggestions");
    // An answer without the list means no suggestions, not an error.
    if (list == body.end() || list->is_null()) return out;
    if (!list->is_array()) throw AppError(suggestions::kUnexpectedAnswer);
    out.reserve(qsizetype(list->size()));
    // `auto&` keeps the constness of `body`, and that decides whether read() copies or moves.
    for (auto& item : *list) {
        // One item of the wrong type fails the whole answer instead of being left out.
        if (!item.is_object()) throw AppError(suggestions::kUnexpectedAnswer);
        out.append(read(item, now));
    }
    return out;
}

}  // namespace

Suggestion Suggestion::fromJson(const Json& object, const QDateTime& now) { return read(object, now); }
// A named rvalue reference is an lvalue of type Json, so this picks the moving form of read(); the
// caller's object loses its "spec" and "estimate". The overload above deduces const Json and
// leaves its argument untouched.
Suggestion Suggestion::fromJson(Json&& object, const QDateTime& now) { return read(object, now); }

QString Suggestion::tituloEf() const {
    // The title is the first of these that is not blank: the name field of the form, the message,
    // and last "EF " with the id. Only the message is shortened.
    const char* key = category == SuggestionCategory::bot ? "nome" : "titulo";
    const QString named = lenient::textForm(spec, key).trimmed();
    if (!named.isEmpty()) return named;
    const QString text = message.trimmed();
    if (text.isEmpty()) return QStringLiteral("EF ") + id;
    if (text.size() <= kTitleMax) return text;
    // The cut goes through wholeCharacterPrefixLength() instead of a bare 57, as a QString index
    // can fall inside a surrogate pair.
    return text.left(wholeCharacterPrefixLength(text, kTitleCut)) + QChar(0x2026);
}

ApproversConfig ApproversConfig::fromJson(const Json& object) {
    ApproversConfig config;
    config.ti = strictTextList(object, "ti");
    const Json& areas = lenient::member(object, "areas");
    if (!areas.is_null() && !areas.is_array()) throw AppError(suggestions::kUnexpectedConfig);
    // Null is let through above because iterating over a null Json runs no rounds. Items that are
    // not objects are skipped.
    for (const Json& item : areas)
        if (item.is_object()) config.areas << AreaApprovers::fromJson(item);
    config.availableAreas = strictTextList(object, "available_areas");
    return config;
}

Json ApproversConfig::toJson() const {
    // Made as arrays from the start: a default Json is null, and an empty list has to go out as
    // [].
    Json tiList = Json::array();
    for (const QString& email : ti) tiList.push_back(json::fromQString(email));
    Json areaList = Json::array();
    for (const AreaApprovers& area : areas) areaList.push_back(area.toJson());
    // availableAreas is read by fromJson() but not written, so a round trip through JSON does not
    // keep it.
    Json out = Json::object();
    out["ti"] = std::move(tiList);
    out["areas"] = std::move(areaList);
    return out;
}

namespace suggestions {

QList<Suggestion> fromListAnswer(const Json& body, const QDateTime& now) { return readList(body, now); }
// `body` is a non-const lvalue here, so the items are emptied as they are read.
QList<Suggestion> fromListAnswer(Json&& body, const QDateTime& now) { return readList(body, now); }

}  // namespace suggestions
