#include "plugins/charts/charts_plugin.h"

#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QChart* bareChart(const QColor& background) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(background);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

QChartView* viewOf(QChart* chart, QWidget* parent) {
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

void styleAxis(QAbstractAxis* axis, const LineChartSpec& spec) {
    axis->setLabelsColor(spec.axisText);
    axis->setLabelsFont(spec.labelFont);
    axis->setLinePen(QPen(spec.axisLine, 1));
    axis->setGridLineVisible(spec.grid);
    axis->setGridLinePen(QPen(spec.gridColor, 1));
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
    axis->setTitleVisible(false);
}

}  // namespace

QWidget* ChartsPlugin::newPieChart(const PieChartSpec& spec, QWidget* parent) {
    QChart* chart = bareChart(spec.background);
    auto* series = new QPieSeries;
    series->setHoleSize(spec.holeSize);
    series->setPieSize(0.92);
    for (const PieSlice& s : spec.slices) {
        QPieSlice* slice = series->append(s.label, s.value);
        slice->setColor(s.color);
        slice->setBorderColor(spec.background.alpha() ? spec.background : s.color);
        slice->setBorderWidth(1);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(spec.labelColor);
        slice->setLabelFont(spec.labelFont);
    }
    chart->addSeries(series);
    return viewOf(chart, parent);
}

QWidget* ChartsPlugin::newLineChart(const LineChartSpec& spec, QWidget* parent) {
    QChart* chart = bareChart(spec.background);
    // Room for the last day's label, centred on the right edge.
    chart->setMargins(QMargins(0, 4, 20, 0));
    auto* bottom = new QCategoryAxis;
    bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const auto& [position, label] : spec.bottomLabels) bottom->append(label, position);
    bottom->setRange(spec.minX, spec.maxX);
    styleAxis(bottom, spec);
    auto* left = new QValueAxis;
    left->setLabelFormat(QStringLiteral("%.0f"));
    styleAxis(left, spec);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);

    double highest = 0;
    double lowest = 0;
    for (const LineSeriesSpec& s : spec.series) {
        auto* series = new QLineSeries;
        series->setName(s.name);
        series->append(s.points);
        series->setPen(QPen(s.color, spec.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        series->setPointsVisible(false);
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
        for (const QPointF& p : s.points) {
            highest = std::max(highest, p.y());
            lowest = std::min(lowest, p.y());
        }
    }
    left->setRange(lowest, highest > lowest ? highest * 1.1 : lowest + 1);
    left->applyNiceNumbers();
    return viewOf(chart, parent);
}
