#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The emblem drawn for an assistant without a photo.
enum class AgentGlyphKind { circuit, bloom, lattice };

// One assistant of the catalogue: a built-in entry or a custom bot. Never
// changed once made.
struct DornellAgent {
    QString id;
    QString name;
    QString area;
    QString description;
    QString greeting;
    QString category;
    QColor accent;
    QColor accentDeep;
    QColor bgLight;
    QColor bgDark;
    QColor tintLight;
    QColor tintDark;
    AgentGlyphKind glyph = AgentGlyphKind::circuit;
    QStringList suggestions;
    // Open only to administrators and to holders of a right: the id of a
    // built-in entry, "bot:" + id for a custom bot.
    bool restricted = false;
    std::optional<QString> webhookUrl;
    // A picture file on this computer; only ever set by the program itself.
    std::optional<QString> localPhotoPath;
    bool webhookBacked = false;
    bool agentic = false;
    // A custom bot's picture on the back end: the base URL followed by the
    // bot's server-relative photo path, when that path is safe.
    std::optional<QString> remotePhotoUrl;

    bool operator==(const DornellAgent&) const = default;
};

namespace agents {

inline const QString kZarvo = QStringLiteral("zarvo");
inline const QString kTuli = QStringLiteral("tuli-v2");
inline const QString kQuendra = QStringLiteral("quendra");
inline const QString kSelka = QStringLiteral("selka");

inline const QString kOperationsCategory = QStringLiteral("Operações");
inline const QString kSpecialisedCategory = QStringLiteral("Especializados");
inline const QString kCustomCategory = QStringLiteral("Personalizados");

// The HR assistant's webhook on the group's automation host.
QString tuliWebhookUrl();

// The four built-in assistants, in catalogue order: zarvo, tuli-v2, quendra, selka.
const QList<DornellAgent>& builtInAgents();

// The entry of `list` with this id; the built-in zarvo entry when there is none.
const DornellAgent& agentOrZarvo(const QList<DornellAgent>& list, const QString& id);

}  // namespace agents
