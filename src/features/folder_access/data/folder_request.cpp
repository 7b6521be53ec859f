/*
 * Turns folder-access replies into typed requests and words their values for the screen.
 * bundleFromJson and grantedFromJson check the outer shape and pass each list to requestList,
 * which builds the elements through FolderRequest::fromJson and, from there, their steps and log.
 * A wrong shape throws AppError, while an unexpected text falls back to something showable, such
 * as an unknown status or an absent date. isValidFolderPath stands apart and judges a typed path
 * by its text alone.
 */
#include "features/folder_access/data/folder_request.h"

#include "platform/app_error.h"

#include <QHash>
#include <QStringView>

namespace {

QString textOf(const Json& object, std::string_view key, const QString& fallback = {}) {
    return lenient::textForm(object, key, fallback);
}

// "steps" and "log": missing or null is empty; anything but an array fails
// the request; elements that are not objects are skipped.
template <class T>
QList<T> entries(const Json& object, std::string_view key) {
    const Json& value = lenient::member(object, key);
    QList<T> out;
    if (value.is_null()) return out;
    if (!value.is_array()) throw AppError(folder_access::kUnexpectedAnswer);
    for (const Json& item : value)
        if (item.is_object()) out.append(T::fromJson(item));
    return out;
}

// Stricter than `entries`: an element that is not an object fails the whole reply instead of being
// skipped, so a list cannot lose a request unnoticed.
QList<FolderRequest> requestList(const Json& reply, std::string_view key, const QDateTime& now) {
    const Json& value = lenient::member(reply, key);
    QList<FolderRequest> out;
    if (value.is_null()) return out;
    if (!value.is_array()) throw AppError(folder_access::kUnexpectedAnswer);
    out.reserve(qsizetype(value.size()));
    for (const Json& item : value) {
        if (!item.is_object()) throw AppError(folder_access::kUnexpectedAnswer);
        out.append(FolderRequest::fromJson(item, now));
    }
    return out;
}

}  // namespace

FolderPermission FolderPermissionX::fromApi(const QString& text) {
    // An unrecognised text becomes read, the lesser of the two rights.
    return text == QLatin1String("escrita") ? FolderPermission::escrita : FolderPermission::leitura;
}

QString FolderPermissionX::label(FolderPermission permission) {
    return permission == FolderPermission::escrita ? QStringLiteral("Escrita") : QStringLiteral("Leitura");
}

QString FolderPermissionX::description(FolderPermission permission) {
    return permission == FolderPermission::escrita ? QStringLiteral("Ver, editar, criar e excluir arquivos")
                                                   : QStringLiteral("Apenas ver e abrir arquivos");
}

QString FolderPermissionX::apiText(FolderPermission permission) {
    return permission == FolderPermission::escrita ? QStringLiteral("escrita") : QStringLiteral("leitura");
}

FolderStatus FolderStatusX::fromApi(const QString& text) {
    // Built at the first call and shared by later ones. Two texts lead to `revogando`, so a status
    // cannot be turned back into the exact text it came from.
    static const QHash<QString, FolderStatus> known{
        {QStringLiteral("pendente"), FolderStatus::pendente},
        {QStringLiteral("aprovado"), FolderStatus::aprovado},
        {QStringLiteral("aplicando"), FolderStatus::aplicando},
        {QStringLiteral("concedido"), FolderStatus::concedido},
        {QStringLiteral("negado"), FolderStatus::negado},
        {QStringLiteral("falha"), FolderStatus::falha},
        {QStringLiteral("revogando"), FolderStatus::revogando},
        {QStringLiteral("revogando_run"), FolderStatus::revogando},
        {QStringLiteral("revogado"), FolderStatus::revogado},
        {QStringLiteral("falha_revogacao"), FolderStatus::falhaRevogacao},
    };
    return known.value(text, FolderStatus::desconhecido);
}

QString FolderStatusX::label(FolderStatus status) {
    switch (status) {
    case FolderStatus::pendente: return QStringLiteral("Aguardando aprovação");
    // Approved and being applied read alike: in both the access is still on its way.
    case FolderStatus::aprovado:
    case FolderStatus::aplicando: return QStringLiteral("Aplicando acesso");
    case FolderStatus::concedido: return QStringLiteral("Acesso concedido");
    case FolderStatus::negado: return QStringLiteral("Negado");
    case FolderStatus::falha: return QStringLiteral("Falha ao aplicar");
    case FolderStatus::revogando: return QStringLiteral("Revogando");
    case FolderStatus::revogado: return QStringLiteral("Acesso revogado");
    case FolderStatus::falhaRevogacao: return QStringLiteral("Falha ao revogar");
    // There is no default case, so a compiler can warn about a status added later; this one falls
    // to the dash below.
    case FolderStatus::desconhecido: break;
    }
    return QStringLiteral("—");
}

StatusRole FolderStatusX::role(FolderStatus status) {
    switch (status) {
    case FolderStatus::pendente: return StatusRole::warning;
    case FolderStatus::concedido: return StatusRole::success;
    case FolderStatus::negado:
    case FolderStatus::falha:
    case FolderStatus::falhaRevogacao: return StatusRole::danger;
    case FolderStatus::revogado: return StatusRole::neutral;
    // These share the informative colour below, and so does an unknown status.
    case FolderStatus::aprovado:
    case FolderStatus::aplicando:
    case FolderStatus::revogando:
    case FolderStatus::desconhecido: break;
    }
    return StatusRole::info;
}

// These states show a spinner on the history row and, through temAndamento, keep the screen's
// timed reload running; a new working status has to be added here to get both.
bool FolderStatusX::inProgress(FolderStatus status) {
    return status == FolderStatus::aprovado || status == FolderStatus::aplicando || status == FolderStatus::revogando;
}

// A name not listed comes back unchanged, so a new worker step still shows, under its raw name.
QString stepLabel(const QString& name) {
    if (name == QLatin1String("aplicar_acl")) return QStringLiteral("Permissão aplicada na pasta");
    if (name == QLatin1String("revogar_acl")) return QStringLiteral("Permissão removida da pasta");
    if (name == QLatin1String("validar_pasta")) return QStringLiteral("Validação do caminho");
    return name;
}

FolderStep FolderStep::fromJson(const Json& object) {
    return FolderStep{textOf(object, "name"), lenient::isTrue(object, "ok"), textOf(object, "detail")};
}

QString FolderEvent::label() const {
    // The prefix tells how the step ended and the rest is its name: "ok:aplicar_acl" loses 3
    // characters and reads "Permissão aplicada na pasta".
    if (event.startsWith(QLatin1String("ok:"))) return stepLabel(event.mid(3));
    // A failed step gets the same words as one that went well; isFailure carries the difference.
    if (event.startsWith(QLatin1String("falha:"))) return stepLabel(event.mid(6));
    if (event == QLatin1String("solicitado")) return QStringLiteral("Acesso solicitado");
    if (event == QLatin1String("aprovado")) return QStringLiteral("Aprovado pelo gestor");
    if (event == QLatin1String("negado")) return QStringLiteral("Negado pelo gestor");
    if (event == QLatin1String("revogacao_solicitada")) return QStringLiteral("Revogação solicitada");
    if (event == QLatin1String("worker_assumiu")) return QStringLiteral("Worker do domínio assumiu");
    return event;
}

// A refusal by the manager counts as a failure too, and gets the same mark in the log as a failed
// step.
bool FolderEvent::isFailure() const {
    return event.startsWith(QLatin1String("falha:")) || event == QLatin1String("negado");
}

FolderEvent FolderEvent::fromJson(const Json& object) {
    return FolderEvent{folder_access::dataOuNulo(textOf(object, "at")), textOf(object, "event"), textOf(object, "by"),
                       textOf(object, "detail")};
}

FolderRequest FolderRequest::fromJson(const Json& object, const QDateTime& now) {
    FolderRequest r;
    r.id = textOf(object, "id");
    r.requester = textOf(object, "requester");
    r.requesterName = textOf(object, "requester_name");
    r.folderPath = textOf(object, "folder_path");
    r.permission = FolderPermissionX::fromApi(textOf(object, "permission", QStringLiteral("leitura")));
    r.area = textOf(object, "area");
    r.justification = textOf(object, "justification");
    r.status = FolderStatusX::fromApi(textOf(object, "status"));
    r.approver = textOf(object, "approver");
    r.comment = textOf(object, "comment");
    r.createdAt = folder_access::dataOuNulo(textOf(object, "created_at")).value_or(now);
    r.decidedAt = folder_access::dataOuNulo(textOf(object, "decided_at"));
    r.finishedAt = folder_access::dataOuNulo(textOf(object, "finished_at"));
    r.revokeBy = textOf(object, "revoke_by");
    r.steps = entries<FolderStep>(object, "steps");
    r.log = entries<FolderEvent>(object, "log");
    return r;
}

qint64 FolderRequest::pendingDays(const QDateTime& now) const {
    const qint64 micros = createdAt.msecsTo(now) * 1000;
    // Divides by the microseconds of a day: 47 hours give 1, 48 give 2, and a creation time less
    // than a day ahead of `now` gives 0.
    return micros / 86'400'000'000LL;
}

QString FolderRequest::requesterShown() const { return requesterName.isEmpty() ? requester : requesterName; }

QString FolderRequest::requesterWithEmail() const {
    // The pair is shown only when both parts are there and differ; otherwise it would repeat one
    // text or leave empty brackets.
    if (requesterName.isEmpty() || requester.isEmpty() || requesterName == requester) return requesterShown();
    return requesterName + QStringLiteral(" <") + requester + u'>';
}

// Looks at the history alone: a request in progress that appears just in `mine` or `pending` does
// not count.
bool FolderRequestsBundle::temAndamento() const {
    for (const FolderRequest& r : history)
        if (FolderStatusX::inProgress(r.status)) return true;
    return false;
}

namespace folder_access {

std::optional<QDateTime> dataOuNulo(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // A text without "Z" or an offset is read as local time, which is Qt's rule for this format.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at;
}

FolderRequestsBundle bundleFromJson(const Json& reply, const QDateTime& now) {
    if (!reply.is_object()) throw AppError(kUnexpectedAnswer);
    FolderRequestsBundle bundle;
    // An exception in a later list discards the ones already read, so the caller gets three lists
    // or none.
    bundle.mine = requestList(reply, "mine", now);
    bundle.pending = requestList(reply, "pending", now);
    bundle.history = requestList(reply, "history", now);
    return bundle;
}

QList<FolderRequest> grantedFromJson(const Json& reply, const QDateTime& now) {
    if (!reply.is_object()) throw AppError(kUnexpectedAnswer);
    return requestList(reply, "requests", now);
}

bool isValidFolderPath(const QString& path) {
    QString rest;
    // Backslashes are doubled in the source: this tests for two of them, and `rest` then starts at
    // the server's name.
    if (path.startsWith(QLatin1String("\\\\"))) {
        // Device paths reach past the file system.
        if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\"))) return false;
        rest = path.mid(2);
    } else if (path.size() >= 3 && path[0].unicode() < 128 && path[0].isLetter() && path[1] == u':' &&
               path[2] == u'\\') {
        // The condition tests the size before it indexes three characters, so a bare "X:" is
        // refused without reading past its end, and so is "X:folder".
        rest = path.mid(3);
    } else {
        return false;
    }
    // The whole remainder is scanned before it is split, so no part needs a scan of its own.
    for (const QChar c : rest) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        if (QStringView(u"\"*?<>|").contains(c)) return false;
    }
    QStringList parts = rest.split(u'\\');
    // "\\server\share\" splits into "server", "share" and an empty part, which is dropped. Just
    // one is dropped, so "\\server\share\\" keeps an empty part and the loop below refuses it.
    if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();  // one closing backslash
    const bool unc = path.startsWith(QLatin1String("\\\\"));
    if (unc && parts.size() < 2) return false;  // both server and share
    // Has to return before the loop, which would refuse the empty part that "X:\" leaves.
    if (!unc && parts.size() == 1 && parts.first().isEmpty()) return true;  // the drive's root
    // A doubled backslash inside the path shows up here as an empty part, and ".." would make the
    // path lead to a folder other than the one it appears to name.
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

}  // namespace folder_access
