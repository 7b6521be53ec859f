/*
 * Turns a frame from the speech server into a transcript event. fromTextFrame() parses, reads
 * "tipo", picks the member that type needs and builds the matching event, with every unusable
 * frame ending as an Erro.
 */
#include "features/voice/evento_transcricao.h"

#include "core/json.h"

namespace {

// The member as text, or nothing when it is missing or not a string.
std::optional<QString> textMember(const Json& object, std::string_view key) {
    const Json& value = lenient::member(object, key);
    if (!value.is_string()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

}  // namespace

EventoTranscricao EventoTranscricao::fromTextFrame(const QByteArray& utf8) {
    const std::optional<Json> parsed = json::parse(utf8);
    if (!parsed || !parsed->is_object()) return makeError(kInvalidMessage);
    const Json& frame = *parsed;

    const std::optional<QString> type = textMember(frame, "tipo");
    // Stays null for a missing or unknown type. "parcial" with "texto": "bom dia" becomes a
    // Parcial, "final" without "texto" gives the invalid message, and any other type gives the
    // unknown one. An empty text is accepted.
    const char* needed = nullptr;
    if (type == QLatin1String("parcial") || type == QLatin1String("final")) needed = "texto";
    else if (type == QLatin1String("erro")) needed = "mensagem";
    if (!needed) return makeError(kUnknownMessage);

    const std::optional<QString> value = textMember(frame, needed);
    if (!value) return makeError(kInvalidMessage);
    if (*type == QLatin1String("parcial")) return makePartial(*value);
    if (*type == QLatin1String("final")) return makeFinal(*value);
    return makeError(*value);
}

EventoTranscricao EventoTranscricao::fromBinaryFrame() { return makeError(kInvalidMessage); }

QString describe(const EventoTranscricao& event) {
    return std::visit(
        [](const auto& e) -> QString {
            using T = std::decay_t<decltype(e)>;
            // The last branch takes Erro; a new alternative without `mensagem` would fail to
            // compile there.
            if constexpr (std::is_same_v<T, EventoTranscricao::Parcial>) return QStringLiteral("parcial: ") + e.texto;
            else if constexpr (std::is_same_v<T, EventoTranscricao::Final>) return QStringLiteral("final: ") + e.texto;
            else return QStringLiteral("erro: ") + e.mensagem;
        },
        event.kind);
}
