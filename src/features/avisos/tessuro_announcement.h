#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

enum class AnnouncementMode { mural, popup, popupUrgente };

// One announcement as the home screen shows it; the flags are the signed-in
// user's and come only from the server.
struct TessuroAnnouncement {
    QString id;
    QString title;
    QString message;
    QString targetCompany;  // a company name, or "Todas"
    QDateTime timestamp;
    std::optional<QDateTime> scheduledFor;  // none: due at once
    AnnouncementMode deliveryMode = AnnouncementMode::mural;
    bool visualizado = false;

    // Lenient: missing texts are empty, a missing or blank target is
    // "Todas", an unreadable publication time is `now`, a flag is set only by
    // the JSON boolean true.
    static TessuroAnnouncement fromJson(const Json& object, const QDateTime& now);

    // Due: no schedule, or a schedule not after `now`.
    bool elegivel(const QDateTime& now) const;

    bool operator==(const TessuroAnnouncement&) const = default;
};

namespace avisos {
inline const QString kAllDepartments = QStringLiteral("Todas");
// An ISO 8601 date and time, with or without a zone; none when unreadable.
std::optional<QDateTime> readDateTime(const QString& text);
}  // namespace avisos
