/*
 * Paints a widget into a device that has no pixels and hands back the text it drew. `drawnTexts`
 * renders into a `RecordingDevice`; QPainter gets its engine from there and sends state changes
 * and text runs to `TextRecorder`, which pairs each run with the transform, pen and opacity last
 * reported. The runs pile up in the engine, so each call makes a fresh device.
 */
#include "support/drawn_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>
#include <QWidget>

namespace {
// Keeps the text runs and draws nothing else.
class TextRecorder final : public QPaintEngine {
public:
    // AllFeatures keeps QPainter from emulating transforms and opacity itself, so text arrives as
    // text with that state beside it.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
        // Only what is flagged dirty is read; the rest keeps its last value, which still holds for
        // the next run.
        if (state.state() & QPaintEngine::DirtyTransform) m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen) m_ink = state.pen().color();
        if (state.state() & QPaintEngine::DirtyOpacity) m_opacity = state.opacity();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // `at` lies on the baseline: y 20, ascent 12 and descent 4 give a box from 8 to 24, before
        // the transform.
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QColor ink = m_ink;
        // An opaque pen under opacity 0.5 is recorded with alpha 0.5.
        ink.setAlphaF(ink.alphaF() * m_opacity);
        texts << DrawnText{item.text(), m_transform.mapRect(box), ink};
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

private:
    QTransform m_transform;
    QColor m_ink;
    qreal m_opacity = 1.0;
};

class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // 25.4 mm to 96 dots in whole numbers: 960 pixels are 254 mm. Must agree with the dpi
        // below.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};
}  // namespace

QList<DrawnText> drawnTexts(QWidget* widget) {
    RecordingDevice device(widget->size());
    widget->render(&device);
    return device.texts();
}
