#pragma once

#include "core/json.h"
#include "features/quendra/data/models.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The server's proposal for one form parameter, with its provenance.
struct CampoProposto {
    Json valor;                  // as sent: text, number, list of rows, object, or null
    bool semBase = false;        // the base holds nothing for this parameter
    bool indisponivel = false;   // the base could not be reached
    QStringList erros;           // why the server refused what it found
    int descartados = 0;         // rows dropped as incomplete
    bool truncado = false;       // material was cut to fit the server's budget
    QList<FonteQuendra> fontes;

    // False for null, an empty list or a blank text; true for anything else.
    bool temValor() const;

    // Throws QuendraReplyShapeError when "erros" or "fontes" is not a list.
    static CampoProposto fromJson(const Json& obj);
};

// The server's proposal of form values for a document type.
struct PropostaDoc {
    std::optional<QString> sementeId;   // the seed parameter's id
    QMap<QString, Json> valores;        // parameter id -> plain value
    QMap<QString, CampoProposto> propostos;

    // The whole proposal or a throw: "valores" and "propostos" must be
    // objects, each proposed entry an object.
    static PropostaDoc fromJson(const Json& obj);
    // The proposal of a hand-filled form: the seed under its parameter.
    static PropostaDoc embranco(const std::optional<QString>& semente, const std::optional<QString>& sementeId);
};
