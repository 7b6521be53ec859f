/*
 * Builds pie and line chart widgets from plain specifications. Both kinds start from a bare chart
 * without legend or animation and end in a view that takes no focus. The view owns the chart,
 * which owns its series and axes, so the caller has only the widget to manage. A line chart goes
 * on working after it is built: whenever its plot area changes, it measures the bottom labels and
 * picks how many to show.
 */
#include "plugins/charts/charts_plugin.h"

#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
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

QChartView* styled(QChartView* view) {
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

// Which of `count` labels show when every `stride`-th does: the first, then
// each stride on, and the last, which takes the place of a kept one too near it.
QList<int> keptLabels(int count, int stride) {
    // Needs a count and stride of at least 1. Ten labels at stride 4 give 0, 4, 8; the last index,
    // 9, is only one past 8 and takes its place, leaving 0, 4, 9.
    QList<int> kept;
    for (int i = 0; i < count; i += stride) kept.append(i);
    if (kept.last() != count - 1) {
        if (kept.size() > 1 && count - 1 - kept.last() < stride) kept.removeLast();
        kept.append(count - 1);
    }
    return kept;
}

// A line chart whose bottom labels thin out where they do not fit its
// width: every second shows, then every third, and so on. Qt Charts shares
// the axis's width out evenly among a category axis's labels (one share more
// than there are labels) and cuts a label longer than its share to "...".
class LineChartView final : public QChartView {
public:
    // The bottom axis must have its full range by now, as m_min and m_max are read from it here.
    LineChartView(QChart* chart, QCategoryAxis* bottom, QList<QPair<int, QString>> labels, QWidget* parent)
        : QChartView(chart, parent), m_bottom(bottom), m_labels(std::move(labels)), m_min(bottom->min()),
          m_max(bottom->max()) {
        show(1);
        connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) { fit(plot.width()); });
    }

private:
    // Qt Charts' room on each side of a label, and a gap of our own between two.
    static constexpr qreal kPadding = 5;
    static constexpr qreal kGap = 6;

    void fit(qreal width) {
        const int count = int(m_labels.size());
        if (count < 2 || width <= 0) return;
        const QFontMetricsF fm(m_bottom->labelsFont());
        qreal widest = 0;
        // Measures all the labels, shown or not, so the choice does not depend on the current
        // stride and labels return when the chart widens.
        for (const auto& label : std::as_const(m_labels)) widest = std::max(widest, fm.horizontalAdvance(label.second));
        const qreal perPosition = width / std::max(1e-9, m_max - m_min);
        int stride = 1;
        // Take ten labels at positions 0 to 9, the widest 40, and a width of 300. Stride 1 leaves
        // each 300/11 - 10 = 17 and stride 2 leaves 300/6 - 10 = 40, both short of 41. Stride 3
        // keeps four: 300/5 - 10 = 50, and they stand 100 apart where 46 is needed. If none fits,
        // the loop ends at count, which keeps just the first and last.
        for (; stride < count; ++stride) {
            const QList<int> kept = keptLabels(count, stride);
            const bool ownShare = width / qreal(kept.size() + 1) - 2 * kPadding >= widest + 1;
            bool apart = true;
            for (qsizetype i = 1; i < kept.size() && apart; ++i)
                apart = (m_labels[kept[i]].first - m_labels[kept[i - 1]].first) * perPosition >= widest + kGap;
            if (ownShare && apart) break;
        }
        show(stride);
    }

    void show(int stride) {
        // Also ends the round when relabelling itself changes the plot area and brings fit() back
        // here.
        if (stride == m_stride) return;
        m_stride = stride;
        for (const QString& label : m_bottom->categoriesLabels()) m_bottom->remove(label);
        if (m_labels.isEmpty()) return;
        // QCategoryAxis skips a label it already has or a value that does not rise, so m_labels
        // needs distinct texts in ascending order.
        for (int i : keptLabels(int(m_labels.size()), stride)) m_bottom->append(m_labels[i].second, m_labels[i].first);
        m_bottom->setRange(m_min, m_max);
    }

    QCategoryAxis* m_bottom;
    QList<QPair<int, QString>> m_labels;
    double m_min;
    double m_max;
    int m_stride = 0;
};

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
        // A border in the background colour reads as a gap between slices; with a fully
        // transparent background the slice's own colour is used.
        slice->setBorderColor(spec.background.alpha() ? spec.background : s.color);
        slice->setBorderWidth(1);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(spec.labelColor);
        slice->setLabelFont(spec.labelFont);
    }
    chart->addSeries(series);
    return styled(new QChartView(chart, parent));
}

QWidget* ChartsPlugin::newLineChart(const LineChartSpec& spec, QWidget* parent) {
    QChart* chart = bareChart(spec.background);
    // Room for the last day's label, centred on the right edge.
    chart->setMargins(QMargins(0, 4, 20, 0));
    auto* bottom = new QCategoryAxis;
    bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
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
        // A series and an axis can be attached only within the same chart, so both are added to it
        // first.
        series->attachAxis(bottom);
        series->attachAxis(left);
        for (const QPointF& p : s.points) {
            highest = std::max(highest, p.y());
            lowest = std::min(lowest, p.y());
        }
    }
    // Both limits start from 0, so zero stays on the axis. A peak of 40 gives 44 before the
    // rounding to nice numbers; with no points, or only zeros, the range becomes 0 to 1 instead of
    // empty.
    left->setRange(lowest, highest > lowest ? highest * 1.1 : lowest + 1);
    left->applyNiceNumbers();
    return styled(new LineChartView(chart, bottom, spec.bottomLabels, parent));
}
