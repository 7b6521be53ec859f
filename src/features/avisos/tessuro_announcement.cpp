/*
 * Turns one announcement's JSON into a record that is filled even where fields are missing or
 * malformed, and tells whether that record is due. The caller hands in `now`, so one clock reading
 * can serve both the defaults and the due check.
 */
#include "features/avisos/tessuro_announcement.h"

std::optional<QDateTime> avisos::readDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    // Second try with blanks turned into T: "2024-05-01 08:30:00" is read as
    // "2024-05-01T08:30:00".
    if (!value.isValid()) value = QDateTime::fromString(QString(trimmed).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (!value.isValid()) return std::nullopt;
    return value;
}

TessuroAnnouncement TessuroAnnouncement::fromJson(const Json& object, const QDateTime& now) {
    TessuroAnnouncement a;
    a.id = lenient::textForm(object, "id", QString::number(now.toMSecsSinceEpoch()));
    a.title = lenient::textForm(object, "title");
    a.message = lenient::textForm(object, "message");
    a.targetCompany = lenient::textForm(object, "target_company").trimmed();
    if (a.targetCompany.isEmpty()) a.targetCompany = avisos::kAllDepartments;
    a.timestamp = avisos::readDateTime(lenient::textForm(object, "timestamp")).value_or(now);
    // An unreadable schedule becomes none, so elegivel() then holds at once.
    a.scheduledFor = avisos::readDateTime(lenient::textForm(object, "scheduled_for"));
    const QString mode = lenient::textForm(object, "delivery_mode").trimmed().toLower();
    // An unknown or missing mode falls back to the mural.
    a.deliveryMode = mode == u"popup"       ? AnnouncementMode::popup
                     : mode == u"popup_urgente" ? AnnouncementMode::popupUrgente
                                                 : AnnouncementMode::mural;
    a.visualizado = lenient::isTrue(object, "visualizado");
    return a;
}

bool TessuroAnnouncement::elegivel(const QDateTime& now) const { return !scheduledFor || *scheduledFor <= now; }
