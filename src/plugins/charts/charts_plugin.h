#pragma once

#include "widgets/chart_engine.h"

#include <QObject>

// Qt Charts as a plugin: the only code that links it; loaded by
// widgets/charts.h the first time a chart is asked for.
class ChartsPlugin : public QObject, public ChartEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSURO_CHART_ENGINE_IID)
    Q_INTERFACES(ChartEngine)
public:
    QWidget* newPieChart(const PieChartSpec& spec, QWidget* parent) override;
    QWidget* newLineChart(const LineChartSpec& spec, QWidget* parent) override;
};
