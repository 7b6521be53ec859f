#pragma once

// Helpers for tests that look at what widgets paint.

#include "design_system/theme/theme.h"

#include <QColor>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QWidget>
#include <QtTest>

namespace painttest {

inline QString artifactDir() {
    QString dir = qEnvironmentVariable("TESSURO_TEST_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + "/tessuro-test-artifacts";
    QDir().mkpath(dir);
    return dir;
}

inline QImage shoot(QWidget* widget, const QString& name) {
    const QImage shot = widget->grab().toImage();
    if (!name.isEmpty()) shot.save(artifactDir() + "/" + name + ".png");
    return shot;
}

// The focus ring's frame showing in `window`, or null.
inline QWidget* visibleRingFrame(QWidget* window) {
    for (QWidget* frame : window->findChildren<QWidget*>(QStringLiteral("focusRingFrame")))
        if (frame->isVisible()) return frame;
    return nullptr;
}

// Where `widget` stands in `window`'s coordinates.
inline QRect placeIn(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint()), widget->size()};
}

// The colour a filled button is drawn in, read from its window's picture
// just inside its left end (clear of its rounded corners and its caption).
inline QColor fillOf(QWidget* button) {
    QWidget* window = button->window();
    const QImage shot = window->grab().toImage();
    const QRect box = placeIn(button, window);
    return shot.pixelColor(QPoint(box.left() + 6, box.center().y()) * shot.devicePixelRatio());
}

inline void useTheme(Brightness brightness) { ThemeHost::instance().setBrightness(brightness, false); }
inline const Theme& theme() { return ThemeHost::instance().theme().operator*(); }
inline const char* themeName(Brightness b) { return b == Brightness::Light ? "light" : "dark"; }

inline QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// `top` laid over the opaque `base`, as the raster engine blends it.
inline QColor over(const QColor& base, const QColor& top) {
    const double a = top.alphaF();
    auto ch = [a](int b, int t) { return qRound(t * a + b * (1 - a)); };
    return QColor(ch(base.red(), top.red()), ch(base.green(), top.green()),
                  ch(base.blue(), top.blue()));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor& c) { return c.name(QColor::HexArgb); }

#define COMPARE_COLOR(actual, expected)                                                         \
    QVERIFY2(painttest::near((actual), (expected)),                                            \
             qPrintable(QString("%1 != %2").arg(painttest::describe(actual),                   \
                                                 painttest::describe(expected))))

// Whether any pixel of `rect` is within `tolerance` of `color`.
inline bool contains(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 6) {
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance)) return true;
    return false;
}

// How many pixels of `widget`'s `area` (logical pixels) it draws white or nearly.
inline int whitePixels(QWidget* widget, const QRect& area) {
    const QImage shot = widget->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect r = QRect(area.topLeft() * ratio, area.size() * ratio) & shot.rect();
    int white = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) white += qGray(shot.pixel(x, y)) > 230;
    return white;
}

// The pointer entering and leaving, the way the window system reports them.
inline void enter(QWidget* widget) {
    const QPointF local = QRectF(widget->rect()).center();
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QCoreApplication::sendEvent(widget, &event);
}
inline void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace painttest
