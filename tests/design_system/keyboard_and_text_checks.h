#pragma once

// Checks of the rules every screen keeps: reached by Tab with a visible focus
// ring, and outside text shown as written.

#include "design_system/atoms/focus_ring.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace uichecks {

// Presses Tab in `window` until `target` has the focus, as a user would;
// false when it never comes.
inline bool tabTo(QWidget* window, QWidget* target, int limit = 24) {
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window, Qt::Key_Tab);
        if (target->hasFocus()) return true;
    }
    return false;
}

// The middle pixels of the two rows a ring covers along the top and bottom
// edges of `shape` (in `shot`'s coordinates): `reach` outside it, or just
// inside when the ring is drawn within the shape's bounds.
inline QList<QPoint> ringPixels(const QRect& shape, bool within) {
    const int cx = shape.center().x();
    if (within)
        return {QPoint(cx, shape.top()), QPoint(cx, shape.top() + 1), QPoint(cx, shape.bottom()),
                QPoint(cx, shape.bottom() - 1)};
    const int out = int(FocusRing::reach);
    return {QPoint(cx, shape.top() - out), QPoint(cx, shape.top() - out + 1), QPoint(cx, shape.bottom() + out),
            QPoint(cx, shape.bottom() + out - 1)};
}

inline bool ringShows(const QImage& shot, const QRect& shape, const QColor& color, bool within = false) {
    for (const QPoint& p : ringPixels(shape, within))
        if (!painttest::near(shot.pixelColor(p), color, 8)) return false;
    return true;
}

inline bool ringAbsent(const QImage& shot, const QRect& shape, const QColor& color, bool within = false) {
    for (const QPoint& p : ringPixels(shape, within))
        if (painttest::near(shot.pixelColor(p), color, 24)) return false;
    return true;
}

inline int pixelsNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 24) {
    int count = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) count += painttest::near(image.pixelColor(x, y), color, tolerance);
    return count;
}

// `target`, holding the focus that Tab gave it, shows a ring in `color`
// (FocusRing::color of it when invalid) around its shape or just inside it:
// the window's picture there holds that colour along at least a side's
// length more than when the focus is elsewhere. Leaves the focus on `target`.
inline bool ringDrawn(QWidget* target, QColor color = QColor()) {
    if (!target->hasFocus()) return false;
    if (!color.isValid()) color = FocusRing::color(target);
    QWidget* window = target->window();
    const int out = int(FocusRing::reach) + 1;
    const QRect place = QRect(target->mapTo(window, QPoint()), target->size()).adjusted(-out, -out, out, out);
    QCoreApplication::processEvents();
    const int focused = pixelsNear(window->grab().toImage(), place, color);
    target->clearFocus();
    QCoreApplication::processEvents();
    const int plain = pixelsNear(window->grab().toImage(), place, color);
    target->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return focused - plain >= std::min(place.width(), place.height());
}

// `label` paints what a label told to show plain text paints with the same
// text and look: "<b>" stays "<b>", no image is loaded.
inline bool showsLiterally(QLabel* label) {
    QLabel reference(label->parentWidget());
    reference.setTextFormat(Qt::PlainText);
    reference.setText(label->text());
    reference.setFont(label->font());
    reference.setStyleSheet(label->styleSheet());
    reference.setPalette(label->palette());
    reference.setForegroundRole(label->foregroundRole());
    reference.setBackgroundRole(label->backgroundRole());
    reference.setAutoFillBackground(label->autoFillBackground());
    reference.setWordWrap(label->wordWrap());
    reference.setAlignment(label->alignment());
    reference.setContentsMargins(label->contentsMargins());
    reference.setGeometry(label->geometry());
    reference.ensurePolished();
    auto picture = [](QLabel& l) {
        QImage image(l.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        l.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    return !label->text().isEmpty() && picture(*label) == picture(reference);
}

// Whether a text cursor blinks in `widget` once the keyboard gave it the
// focus: with the blink shortened, pictures half a blink apart differ.
inline bool caretBlinks(QWidget* widget) {
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(100);
    widget->window()->activateWindow();
    widget->clearFocus();
    widget->setFocus(Qt::TabFocusReason);
    QTest::qWait(30);
    const QImage first = widget->grab().toImage();
    bool differs = false;
    for (int i = 0; i < 6 && !differs; ++i) {
        QTest::qWait(35);
        differs = widget->grab().toImage() != first;
    }
    QApplication::setCursorFlashTime(flashTime);
    return differs;
}

}  // namespace uichecks
