#pragma once

#include <QColor>

// Colours for telling categories apart (chart series, tags). They carry no meaning.
struct CategoricalColors {
    QColor red;
    QColor ochre;
    QColor teal;
    QColor violet;
    QColor green;
    QColor terracotta;
    QColor rose;
    QColor slate;
    QColor gold;
    QColor lavender;

    static CategoricalColors light();
    static CategoricalColors dark();
    // Every colour channel by channel.
    static CategoricalColors lerp(const CategoricalColors& a, const CategoricalColors& b, double t);

    bool operator==(const CategoricalColors&) const = default;
};
