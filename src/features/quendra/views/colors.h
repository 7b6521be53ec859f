#pragma once

#include "features/agents/dornell_agent.h"

#include <QColor>

// The colours the document assistant's views draw with, for one brightness.
struct CoresDoQuendra {
    QColor acento;
    QColor titulo;      // the accent in the dark theme, its deeper shade in the light one
    QColor texto;
    QColor superficie;
    bool escuro = false;

    static CoresDoQuendra de(const DornellAgent& agente, bool escuro);

    bool operator==(const CoresDoQuendra&) const = default;
};
