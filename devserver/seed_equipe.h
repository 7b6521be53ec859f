#pragma once

#include "core/json.h"

#include <QString>

struct DevAtendimentoSeed;

// The team view of "/api/equipe/visao": the area as the back end measured it,
// and what the back end says instead of it.
struct DevEquipeSeed {
    enum class Cenario {
        normal,         // the view below
        vazio,          // the area without open tickets
        semRota,        // 404: a back end without the route
        indisponivel,   // Chamadex could not be asked
        semPermissao,   // the back end refuses the view for this user
        semArea,        // the back end found no area for the user
    };
    Cenario cenario = Cenario::normal;
    Json visao;

    // Two teams, a blank-named agent, ages on both sides of every threshold.
    static DevEquipeSeed standard();
    // The desk's lookup knows the team view's tickets too (one without a description).
    static void addTickets(DevAtendimentoSeed& atendimento);
};
