/*
 * Derives the views' palette from an agent's accent colours and the brightness; acento alone
 * ignores the brightness.
 */
#include "features/quendra/views/colors.h"

CoresDoQuendra CoresDoQuendra::de(const DornellAgent& agente, bool escuro) {
    return {
        .acento = agente.accent,
        .titulo = escuro ? agente.accent : agente.accentDeep,
        .texto = escuro ? QColor(0xED, 0xF2, 0xF7) : QColor(0x10, 0x2A, 0x43),
        .superficie = escuro ? QColor(0x13, 0x27, 0x3A) : QColor(Qt::white),
        .escuro = escuro,
    };
}
