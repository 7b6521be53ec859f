#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// One event of the dictation transcript, as the speech server reports it.
struct EventoTranscricao {
    // The current utterance so far; a later event replaces it.
    struct Parcial {
        QString texto;
        bool operator==(const Parcial&) const = default;
    };
    // The settled transcript of an utterance.
    struct Final {
        QString texto;
        bool operator==(const Final&) const = default;
    };
    // A failure reported by the server or found in a frame.
    struct Erro {
        QString mensagem;
        bool operator==(const Erro&) const = default;
    };

    std::variant<Parcial, Final, Erro> kind;

    bool operator==(const EventoTranscricao&) const = default;

    static EventoTranscricao makePartial(QString text) { return {Parcial{std::move(text)}}; }
    static EventoTranscricao makeFinal(QString text) { return {Final{std::move(text)}}; }
    static EventoTranscricao makeError(QString message) { return {Erro{std::move(message)}}; }

    // A text frame of the server: a JSON object with "tipo". Never fails:
    // whatever cannot be used becomes an Erro.
    static EventoTranscricao fromTextFrame(const QByteArray& utf8);
    // A binary frame is never a transcript.
    static EventoTranscricao fromBinaryFrame();

    static inline const QString kInvalidMessage = QStringLiteral("Mensagem inválida do servidor.");
    static inline const QString kUnknownMessage = QStringLiteral("Mensagem desconhecida do servidor.");
};

// For test failures and debug output: "parcial: bom dia".
QString describe(const EventoTranscricao& event);
