#include "features/agents/custom_bot.h"

#include "features/agents/server_photo_path.h"
#include "platform/app_error.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoTo32 = 4294967296.0;

// The low 32 bits of the number's integer part.
std::optional<quint32> argbOf(const Json& value) {
    if (value.is_number_unsigned()) return quint32(value.get<quint64>() & 0xFFFFFFFFu);
    // A negative number is a colour written as a signed 32-bit value: -15817273 becomes
    // 0xFF0EA5C7.
    if (value.is_number_integer()) return quint32(quint64(value.get<qint64>()) & 0xFFFFFFFFu);
    if (value.is_number_float()) {
        // fmod keeps the sign, hence the correction below: 4294967297.5 gives 1, and -1.0 gives
        // -1, then 4294967295 (0xFFFFFFFF).
        double wrapped = std::fmod(std::trunc(value.get<double>()), kTwoTo32);
        if (wrapped < 0) wrapped += kTwoTo32;
        return quint32(wrapped);
    }
    return std::nullopt;
}

QColor withLightness(const QColor& color, double lightness) {
    // Qt reports a negative hue for greys; 0 can stand in, since their saturation is 0.
    const float hue = color.hslHueF();
    return QColor::fromHslF(hue < 0 ? 0.0f : hue, color.hslSaturationF(), float(std::clamp(lightness, 0.0, 1.0)),
                            color.alphaF())
        .toRgb();
}

}  // namespace

CustomBot CustomBot::fromJson(const Json& object, const QDateTime& now) {
    CustomBot bot;
    bot.id = lenient::textForm(object, "id");
    bot.name = lenient::textForm(object, "name");
    bot.role = lenient::textForm(object, "role");
    const Json& accent = lenient::member(object, "accent_color");
    // A missing or null accent keeps kDefaultAccent.
    if (!accent.is_null()) {
        const std::optional<quint32> value = argbOf(accent);
        if (!value) throw AppError(custom_bots::kUnexpectedAnswer);
        bot.accentColor = *value;
    }
    const Json& photo = lenient::member(object, "photo_path");
    // A photo path that is not a string counts as no photo.
    if (photo.is_string()) bot.photoPath = json::toQString(photo.get_ref<const std::string&>());
    bot.webhookUrl = lenient::textForm(object, "webhook_url");
    bot.createdBy = lenient::textForm(object, "created_by");
    const QDateTime created = QDateTime::fromString(lenient::textForm(object, "created_at"), Qt::ISODateWithMs);
    bot.createdAt = created.isValid() ? created : now;
    bot.restricted = lenient::isTrue(object, "restricted");
    bot.agentic = lenient::isTrue(object, "agentic");
    return bot;
}

Json CustomBot::toJson() const {
    Json out = Json::object();
    out["id"] = json::fromQString(id);
    out["name"] = json::fromQString(name);
    out["role"] = json::fromQString(role);
    // Written as an unsigned number, which argbOf() reads back unchanged.
    out["accent_color"] = accentColor;
    if (photoPath) out["photo_path"] = json::fromQString(*photoPath);
    out["webhook_url"] = json::fromQString(webhookUrl);
    out["created_by"] = json::fromQString(createdBy);
    out["created_at"] = json::fromQString(createdAt.toString(Qt::ISODateWithMs));
    out["restricted"] = restricted;
    out["agentic"] = agentic;
    return out;
}

QColor CustomBot::accent() const {
    // fromRgba keeps the alpha byte, which QColor's constructor from a QRgb ignores.
    return QColor::fromRgba(QRgb(accentColor));
}

QString CustomBot::permissionId() const {
    return QStringLiteral("bot:") + id;
}

DornellAgent CustomBot::toDornellAgent(const QString& apiBaseUrl) const {
    DornellAgent agent;
    agent.id = id;
    agent.name = name;
    agent.area = role.isEmpty() ? kDefaultArea : role;
    agent.description = role.isEmpty() ? kDefaultDescription : role;
    agent.greeting = QStringLiteral("Olá! Sou o ") + name + QStringLiteral(". Como posso ajudar?");
    agent.category = agents::kCustomCategory;
    const QColor color = accent();
    agent.accent = color;
    // A lightness of 0.50 becomes 0.32; 0.10 would become -0.08, which withLightness() clamps to
    // 0.
    agent.accentDeep = withLightness(color, color.lightnessF() - 0.18);
    agent.bgLight = withLightness(color, 0.97);
    // The dark shades are fixed, whereas the light ones follow the accent's hue.
    agent.bgDark = QColor::fromRgba(0xFF12181C);
    agent.tintLight = withLightness(color, 0.94);
    agent.tintDark = QColor::fromRgba(0xFF1A2228);
    agent.glyph = AgentGlyphKind::bloom;
    agent.restricted = restricted;
    agent.webhookUrl = webhookUrl;
    // When urlFor() turns the path down, the entry simply has no remote picture.
    if (photoPath) agent.remotePhotoUrl = server_photo::urlFor(apiBaseUrl, *photoPath);
    agent.webhookBacked = true;
    agent.agentic = agentic;
    return agent;
}

namespace custom_bots {

QList<CustomBot> fromListAnswer(const Json& body, const QDateTime& now) {
    QList<CustomBot> bots;
    const Json& list = lenient::member(body, "bots");
    if (list.is_null()) return bots;
    if (!list.is_array()) throw AppError(kUnexpectedAnswer);
    bots.reserve(qsizetype(list.size()));
    for (const Json& item : list) {
        if (!item.is_object()) throw AppError(kUnexpectedAnswer);
        // Bots of one answer that lack a readable date share the same `now`.
        bots.append(CustomBot::fromJson(item, now));
    }
    return bots;
}

}  // namespace custom_bots
