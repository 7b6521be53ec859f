#pragma once

#include "features/quendra/data/models.h"

#include <QString>
#include <QStringView>

#include <array>

// One timed stage of the processing card shown while a question runs.
struct EtapaDoPipeline {
    QStringView id;
    QStringView rotulo;
    int estimativaSegundos;
};

inline constexpr std::array<EtapaDoPipeline, 4> kEtapasDoQuendra{{
    {u"decompor", u"Decompondo a pergunta", 20},
    {u"buscar", u"Buscando na base", 200},
    {u"reordenar", u"Reordenando trechos", 100},
    {u"redigir", u"Redigindo resposta", 150},
}};

inline constexpr int kTotalEstimadoDoQuendra = [] {
    int total = 0;
    for (const EtapaDoPipeline& etapa : kEtapasDoQuendra) total += etapa.estimativaSegundos;
    return total;
}();

// The state of stage `index` when `decomposta` tells whether the
// decomposition finished and `segundos` have passed since the question left.
// The later stages follow the clock only; the last never ends on its own.
EstadoDaEtapa estadoDaEtapa(int index, bool decomposta, qint64 segundos);

// The line under a stage that is not waiting.
QString detalheDaEtapa(int index, bool decomposta, int subconsultas, qint64 segundos);

// "mm:ss": minutes of at least two digits and not capped.
QString relogio(qint64 segundos);
