#pragma once

#include "core/json.h"

#include <QString>

// One message of the team assistant's conversation.
struct FalaDaEquipe {
    QString texto;
    bool minha = false;  // the user wrote it
    bool erro = false;   // a failure notice in place of an answer
};

namespace equipe_chat {

inline const QString kUnreadableAnswer = QStringLiteral("O agente respondeu em um formato que eu não soube ler.");
inline const QString kNoConnection = QStringLiteral("Não consegui falar com o agente.");

// The text to show for an answer's "resposta": a text trimmed, a list by its
// first item, an object by the first of "texto", "output", "text",
// "resposta", "message" that holds a non-blank text or any value that is no
// text (that value's reading is then the answer); anything else, or nothing
// found, the fixed sentence.
QString textoDaResposta(const Json& value);

}  // namespace equipe_chat
