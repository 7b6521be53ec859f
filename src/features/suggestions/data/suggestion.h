#pragma once

#include "core/auth/area_approvers.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The two kinds of functional specification (EF): an improvement of an
// existing process, or a new assistant. Written to the back end by name.
enum class SuggestionCategory { melhoria, bot };

namespace suggestion_category {
QString apiText(SuggestionCategory category);
// "bot" gives bot; anything else, nothing included, gives melhoria.
SuggestionCategory fromApi(const QString& text);
}  // namespace suggestion_category

// Where an EF stands; the back end moves it along the votes.
enum class SuggestionStatus { nova, emAnalise, aguardandoGestor, aprovada, recusada, concluida };

namespace SuggestionStatusX {
// Exact and case-sensitive; every other text gives nova.
SuggestionStatus fromApi(const QString& text);
QString apiText(SuggestionStatus status);
}  // namespace SuggestionStatusX

// One vote of an approval stage.
struct ApprovalStamp {
    QString decision;  // "aprovado" or "recusado"
    QString by;
    QString comment;

    // Nothing when `value` is not an object.
    static std::optional<ApprovalStamp> fromJson(const Json& value);
    bool isApproved() const { return decision == QStringLiteral("aprovado"); }
    bool operator==(const ApprovalStamp&) const = default;
};

// One EF as the back end lists it.
struct Suggestion {
    QString id;
    QString message;  // the plain-text document
    SuggestionCategory category = SuggestionCategory::melhoria;
    SuggestionStatus status = SuggestionStatus::nova;
    QString createdBy;
    QString company;
    QDateTime createdAt;
    Json spec = Json::object();      // the authoring form's answers
    Json estimate = Json::object();  // IT's estimates
    QList<ApprovalStamp> approvalsTi;
    QList<ApprovalStamp> approvalsManager;

    // Lenient per key; a "spec" or "estimate" that is neither an object nor
    // null throws AppError. `now` stands for a missing or unreadable date.
    static Suggestion fromJson(const Json& object, const QDateTime& now);
    // The same, taking "spec" and "estimate" out of `object` instead of copying them.
    static Suggestion fromJson(Json&& object, const QDateTime& now);

    // The short title of lists and file names: the form's name or title,
    // else the message (cut to 57 units and "…" past 60, never inside a
    // character), else "EF " and the id.
    QString tituloEf() const;
    bool operator==(const Suggestion&) const = default;
};

// Who approves EFs: IT first, then each area's managers.
struct ApproversConfig {
    QStringList ti;
    QList<AreaApprovers> areas;
    QStringList availableAreas;  // offered when an area is created; never written

    // Each of the three keys an array or absent; any other type throws AppError.
    static ApproversConfig fromJson(const Json& object);
    // {"ti": [...], "areas": [...]}
    Json toJson() const;
    bool operator==(const ApproversConfig&) const = default;
};

namespace suggestions {
inline const QString kUnexpectedAnswer =
    QStringLiteral("A lista de especificações funcionais veio em um formato inesperado.");
inline const QString kUnexpectedConfig =
    QStringLiteral("A configuração de aprovadores veio em um formato inesperado.");

// The answer of GET /api/suggestions: {"suggestions": [...]} (missing or
// null: none). Anything else, or one EF of the wrong shape, throws AppError.
QList<Suggestion> fromListAnswer(const Json& body, const QDateTime& now);
// The same, moving each EF's "spec" and "estimate" out of `body`.
QList<Suggestion> fromListAnswer(Json&& body, const QDateTime& now);
}  // namespace suggestions
