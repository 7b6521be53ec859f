#pragma once

#include "core/json.h"
#include "platform/app_error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// In this order: positions are compared.
enum class AnnouncementMode { mural, popup, popupUrgente };

namespace AnnouncementModeX {
// Trimmed and lower-cased: "popup", "popup_urgente"; anything else is the mural.
AnnouncementMode fromApi(const QString& text);
QString label(AnnouncementMode mode);
}  // namespace AnnouncementModeX

enum class AnnouncementRecurrence { none, daily, weekly, monthly };

namespace announcement_recurrence {
QString wireText(AnnouncementRecurrence recurrence);
// Exactly one of the wire texts, case included; anything else is `none`.
AnnouncementRecurrence fromWire(const QString& text);
QString label(AnnouncementRecurrence recurrence);
}  // namespace announcement_recurrence

// A record the back end sent in a shape that cannot be read.
class AnnouncementShapeError : public AppError {
public:
    explicit AnnouncementShapeError(const QString& what);
};

// One entry of an announcement's attachments, as stored.
struct AnnouncementAttachment {
    QString path;

    // The last segment without the query, after the server's "__" prefix.
    QString nome() const;
    // Lower case, after the last "."; empty without one.
    QString extensao() const;
    bool ehImagem() const;

    bool operator==(const AnnouncementAttachment&) const = default;
};

// One announcement; the three flags are the signed-in user's and come only
// from the server.
struct TessuroAnnouncement {
    QString id;
    QString title;
    QString message;
    QString targetCompany;  // a company name, or "Todas"
    QDateTime timestamp;
    QString createdBy;  // read, never sent
    QStringList attachmentPaths;
    std::optional<QDateTime> scheduledFor;  // none: due at once
    AnnouncementRecurrence recurrence = AnnouncementRecurrence::none;
    std::optional<QDateTime> expiresAt;  // none: no end
    AnnouncementMode deliveryMode = AnnouncementMode::mural;
    bool visualizado = false;
    bool ciente = false;
    bool novo = false;
    // Set when the record came without an "id": its id was made here, so it
    // is never sent back as seen, acknowledged or shown.
    bool localId = false;

    // Lenient; throws AnnouncementShapeError only for "attachment_paths"
    // that is neither null nor a list. `now` stands in for a missing id and
    // an unreadable publication time.
    static TessuroAnnouncement fromJson(const Json& object, const QDateTime& now);
    // The nine keys the server takes, in its order.
    Json toJson() const;

    struct Changes {
        std::optional<bool> visualizado;
    };
    TessuroAnnouncement copyWith(const Changes& changes) const;

    // Due: no schedule, or a schedule not after `now`.
    bool elegivel(const QDateTime& now) const;
    // Strictly after the expiry.
    bool isExpired(const QDateTime& now) const;
    // The title, else the message's first line; "Aviso" when both are empty;
    // longer than 80 code units: the first 77 and "…".
    QString tituloExibicao() const;
    // The message; without a title, the lines after the first.
    QString corpoExibicao() const;
    QList<AnnouncementAttachment> anexos() const;
    QList<AnnouncementAttachment> imagens() const;
    QList<AnnouncementAttachment> arquivos() const;

    bool operator==(const TessuroAnnouncement&) const = default;
};

// The answer of the pending-deliveries check.
struct AnnouncementPendencias {
    bool deveExibir = false;  // the digest is to be shown now
    QList<TessuroAnnouncement> avisos;  // the digest's items
    int excedente = 0;  // the day's announcements left out of the digest
    QList<TessuroAnnouncement> popups;
    QList<TessuroAnnouncement> urgentes;
    QString dia;  // the digest's day, as the server wrote it

    // Throws AnnouncementShapeError for a "resumo" that is not an object, a
    // list member that is not a list, or an "excedente" that is not a number.
    static AnnouncementPendencias fromJson(const Json& object, const QDateTime& now);

    bool operator==(const AnnouncementPendencias&) const = default;
};

// Who acknowledged an announcement, when, and which text.
struct AnnouncementCiencia {
    QString por;
    std::optional<QDateTime> em;
    QString texto;

    static AnnouncementCiencia fromJson(const Json& object);

    bool operator==(const AnnouncementCiencia&) const = default;
};

namespace avisos {
inline const QString kAllDepartments = QStringLiteral("Todas");
}  // namespace avisos
