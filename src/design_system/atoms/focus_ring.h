#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;
class QWidget;

// The keyboard focus ring every focusable element draws: a 2-pixel outline in
// the theme's colours, a 2-pixel gap outside the element's own shape. It shows
// only while the keyboard moved the focus there (Tab), as the platform styles
// do, so a click does not leave a ring behind.
//
// Custom-painted widgets draw it themselves at the end of paintEvent:
//
//     if (FocusRing::shows(this)) FocusRing::paint(p, shapeRect, radius, FocusRing::color(this));
//
// or, when the shape fills the whole widget, FocusRing::paintWithin(). Widgets
// the style draws (QPushButton) get a ring frame with FocusRing::attach().
namespace FocusRing {

inline constexpr qreal thickness = 2;
inline constexpr qreal gap = 2;
// How far beyond the element's shape the ring reaches.
inline constexpr qreal reach = thickness + gap;

// `widget` has the focus and the keyboard brought it there.
bool shows(const QWidget* widget);

// On the theme's surfaces: its primary colour.
QColor color(const QWidget* widget);
// On the fixed dark brand pages (login, forced update), in either theme: the
// theme's secondary, the brand gold.
QColor brandColor();

// Strokes the ring around the rounded rectangle `shape`, `reach` beyond it.
// `radius` is the shape's corner radius, at most half its shorter side (999
// makes a pill).
void paint(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color);
// The same ring for a shape that fills `bounds`: drawn just inside them.
void paintWithin(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& color);

// Draws the ring around `target`, a widget the style paints, with a frame
// that follows it in its window. `radius` is the target's corner radius;
// `color` is asked on every paint (the theme may change), FocusRing::color of
// the target when empty.
void attach(QWidget* target, qreal radius, std::function<QColor()> color = {});

}  // namespace FocusRing
