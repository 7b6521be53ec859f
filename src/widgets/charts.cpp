/*
 * Hands each chart request to an engine loaded from a plugin on first use and kept in
 * `loadedEngine`, or puts a notice in the chart's place when there is none. Both ways the caller
 * gets a widget made with its `parent`.
 */
#include "widgets/charts.h"

#include "design_system/atoms/plain_label.h"
#include "platform/plugin_loading.h"

namespace {

ChartEngine* loadedEngine = nullptr;

ChartEngine* engine() {
    // A failed load leaves the pointer null, so the next chart tries again.
    if (!loadedEngine) loadedEngine = plugin_loading::load<ChartEngine>(QStringLiteral("tessuro_charts"));
    return loadedEngine;
}

QWidget* unavailable(QWidget* parent) {
    auto* notice = new PlainLabel(Charts::kUnavailable, parent);
    notice->setObjectName(QStringLiteral("chartsUnavailable"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setForegroundRole(QPalette::PlaceholderText);
    return notice;
}

}  // namespace

namespace Charts {

QWidget* pie(const PieChartSpec& spec, QWidget* parent) {
    ChartEngine* e = engine();
    return e ? e->newPieChart(spec, parent) : unavailable(parent);
}

QWidget* line(const LineChartSpec& spec, QWidget* parent) {
    ChartEngine* e = engine();
    return e ? e->newLineChart(spec, parent) : unavailable(parent);
}

bool loaded() { return loadedEngine != nullptr; }

}  // namespace Charts
