#pragma once

#include "core/json.h"
#include "features/agents/dornell_agent.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A custom assistant as the back end lists it ("/api/admin/bots").
struct CustomBot {
    QString id;
    QString name;
    QString role;
    quint32 accentColor = kDefaultAccent;  // 0xAARRGGBB
    std::optional<QString> photoPath;      // as the back end sent it; see toDornellAgent
    QString webhookUrl;
    QString createdBy;
    QDateTime createdAt;
    bool restricted = false;
    bool agentic = false;

    static constexpr quint32 kDefaultAccent = 0xFF0EA5C7;

    // Lenient, except that an "accent_color" present and not a number fails
    // (AppError): the whole list is then refused. A missing or unreadable
    // "created_at" becomes `now`.
    static CustomBot fromJson(const Json& object, const QDateTime& now = QDateTime::currentDateTime());
    // Keys in the order above; "photo_path" only when there is one.
    Json toJson() const;

    QColor accent() const;
    // The right key that lets a user see and open a restricted bot.
    QString permissionId() const;
    // The catalogue entry. The photo path is taken only as a path on the back
    // end at `apiBaseUrl` (remotePhotoUrl), never as a file on this computer.
    DornellAgent toDornellAgent(const QString& apiBaseUrl) const;

    bool operator==(const CustomBot&) const = default;

    static inline const QString kDefaultArea = QStringLiteral("Assistente personalizado");
    static inline const QString kDefaultDescription = QStringLiteral("Assistente personalizado da sua equipe.");
};

namespace custom_bots {

// The "bots" list of a "/api/admin/bots" answer; an answer without "bots"
// gives none. Throws AppError when "bots" is not a list, or an element is not
// an object or has an accent that is not a number.
QList<CustomBot> fromListAnswer(const Json& body, const QDateTime& now = QDateTime::currentDateTime());

inline const QString kUnexpectedAnswer = QStringLiteral("O servidor enviou uma resposta em formato inesperado.");

}  // namespace custom_bots
