#pragma once

#include "core/json.h"
#include "design_system/tokens/status_palette.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class FolderPermission { leitura, escrita };

struct FolderPermissionX {
    // "escrita" exactly is write; any other text is read.
    static FolderPermission fromApi(const QString& text);
    static QString label(FolderPermission permission);        // "Leitura", "Escrita"
    static QString description(FolderPermission permission);  // what the tile says under the label
    static QString apiText(FolderPermission permission);      // "leitura", "escrita"
};

enum class FolderStatus {
    pendente,
    aprovado,
    aplicando,
    concedido,
    negado,
    falha,
    revogando,
    revogado,
    falhaRevogacao,
    desconhecido,
};

struct FolderStatusX {
    // Exact, case-sensitive; an unknown text is `desconhecido`.
    static FolderStatus fromApi(const QString& text);
    static QString label(FolderStatus status);
    // Which status colour the badge of `status` takes.
    static StatusRole role(FolderStatus status);
    // The worker still has something to do.
    static bool inProgress(FolderStatus status);
};

// "aplicar_acl" and the other worker steps as a person reads them.
QString stepLabel(const QString& name);

struct FolderStep {
    QString name;
    bool ok = false;  // only the boolean true
    QString detail;

    static FolderStep fromJson(const Json& object);
    friend bool operator==(const FolderStep&, const FolderStep&) = default;
};

struct FolderEvent {
    std::optional<QDateTime> at;
    QString event;
    QString by;
    QString detail;

    QString label() const;
    bool isFailure() const;

    static FolderEvent fromJson(const Json& object);
    friend bool operator==(const FolderEvent&, const FolderEvent&) = default;
};

struct FolderRequest {
    QString id;
    QString requester;
    QString requesterName;
    QString folderPath;
    FolderPermission permission = FolderPermission::leitura;
    QString area;
    QString justification;
    FolderStatus status = FolderStatus::desconhecido;
    QString approver;
    QString comment;
    QDateTime createdAt;
    std::optional<QDateTime> decidedAt;
    std::optional<QDateTime> finishedAt;
    QString revokeBy;
    QList<FolderStep> steps;
    QList<FolderEvent> log;

    // `now` stands in for a missing or unreadable "created_at". Throws
    // AppError when "steps" or "log" is neither missing, null nor an array.
    static FolderRequest fromJson(const Json& object, const QDateTime& now);

    // Whole days since it was asked for, truncated toward zero.
    qint64 pendingDays(const QDateTime& now) const;
    // The display name, else the e-mail.
    QString requesterShown() const;
    // The name beside the authenticated e-mail, for whoever decides:
    // "name <e-mail>", or the one that is there.
    QString requesterWithEmail() const;
    bool hasLog() const { return !log.isEmpty(); }
    bool hasSteps() const { return !steps.isEmpty(); }
    bool canOpen() const { return hasLog() || hasSteps(); }
    friend bool operator==(const FolderRequest&, const FolderRequest&) = default;
};

struct FolderRequestsBundle {
    QList<FolderRequest> mine;
    QList<FolderRequest> pending;
    QList<FolderRequest> history;

    // Some request of the history is approved, being applied or being revoked.
    bool temAndamento() const;
};

namespace folder_access {

inline const QString kUnexpectedAnswer = QStringLiteral("Resposta inesperada do servidor de acesso a pastas.");

// An empty text, or one that is no ISO-8601 date-time, gives none.
std::optional<QDateTime> dataOuNulo(const QString& text);
// The requests reply; throws AppError when it is not an object, a list is
// not an array, or an element is not an object.
FolderRequestsBundle bundleFromJson(const Json& reply, const QDateTime& now);
// The granted reply's "requests", under the same rules.
QList<FolderRequest> grantedFromJson(const Json& reply, const QDateTime& now);

inline const QString kInvalidPath = QStringLiteral("Informe um caminho válido (ex.: \\\\servidor\\area\\pasta).");
// A folder the worker may be given: "\\server\share[\...]" or "X:\...",
// without characters Windows refuses in a name, without "." or ".." or
// empty parts, and not a device ("\\?\", "\\.\"). `path` is already trimmed.
bool isValidFolderPath(const QString& path);

}  // namespace folder_access
