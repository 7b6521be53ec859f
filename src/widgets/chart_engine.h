#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QtPlugin>

class QWidget;

// The charts as the charts plugin (plugins/charts/) draws them with Qt
// Charts, which pulls in Qt's OpenGL widgets and is needed only once the
// dashboard opens. Plain values cross into the plugin; what comes back is a
// widget of Qt's own, which the caller owns.

struct PieSlice {
    double value = 0;
    QColor color;
    QString label;  // drawn on the slice
};

struct PieChartSpec {
    QList<PieSlice> slices;
    double holeSize = 0.45;  // of the pie's diameter
    QColor labelColor = Qt::white;
    QFont labelFont;
    QColor background = Qt::transparent;
};

struct LineSeriesSpec {
    QList<QPointF> points;
    QColor color;
    QString name;
};

struct LineChartSpec {
    QList<LineSeriesSpec> series;
    bool grid = false;
    // Bottom labels at whole positions; the bottom axis spans them. Where
    // they do not fit the chart's width, every second shows (then every
    // third, ...), the first and the last always.
    QList<QPair<int, QString>> bottomLabels;
    double minX = 0;
    double maxX = 1;
    QColor axisText;
    QColor axisLine;
    QColor gridColor;
    QFont labelFont;
    QColor background = Qt::transparent;
    qreal lineWidth = 2.5;
};

class ChartEngine {
public:
    virtual ~ChartEngine() = default;
    virtual QWidget* newPieChart(const PieChartSpec& spec, QWidget* parent) = 0;
    virtual QWidget* newLineChart(const LineChartSpec& spec, QWidget* parent) = 0;
};

#define TESSURO_CHART_ENGINE_IID "app.tessuro.ChartEngine/1"
Q_DECLARE_INTERFACE(ChartEngine, TESSURO_CHART_ENGINE_IID)
