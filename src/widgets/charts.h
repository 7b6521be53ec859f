#pragma once

#include "widgets/chart_engine.h"

class QWidget;

// The charts, through the charts plugin, loaded on the first call. Without
// the plugin each call gives a plain notice in the chart's place.
namespace Charts {

QWidget* pie(const PieChartSpec& spec, QWidget* parent);
QWidget* line(const LineChartSpec& spec, QWidget* parent);
// Whether the plugin is loaded (it is never unloaded).
bool loaded();

inline const QString kUnavailable =
    QStringLiteral("Não foi possível carregar os gráficos do Tessuro. Reinstale o Tessuro.");

}  // namespace Charts
