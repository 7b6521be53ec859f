#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>

// The drifting hexagons of HexField, without any painting.
namespace HexGeometry {

// One hexagon, fixed at creation.
struct Hex {
    double x = 0;            // centre, fraction of the field's width
    double y = 0;            // centre, fraction of the field's height
    double size = 0;         // across-corners diameter, logical pixels
    double alpha = 0;        // stroke opacity 0..1
    double strokeWidth = 0;  // logical pixels
    double phase = 0;        // radians
    double speed = 0;        // turns of its drift per animation loop

    bool operator==(const Hex&) const = default;
};

inline constexpr std::uint32_t defaultSeed = 42;
// Radii of the drift ellipse, across and down.
inline constexpr double driftX = 20;
inline constexpr double driftY = 16;

// `count` hexagons from a generator seeded with `seed`: the same field on every
// start and every platform (the draws are made from 32-bit Mersenne Twister
// words by hand; the standard distributions differ between libraries).
QList<Hex> generate(int count, std::uint32_t seed = defaultSeed);

// θ = 2π × speed × t + phase, for t in [0, 1).
double angle(const Hex& hex, double t);
// (x × width + 20 sin θ, y × height + 16 cos θ).
QPointF centre(const Hex& hex, const QSizeF& field, double t);
// Corners at (60 j − 30)° for j = 0..5 (y downwards): corners top and bottom,
// flat sides left and right, size / 2 from the centre.
std::array<QPointF, 6> corners(const QPointF& centre, double size);
QPolygonF outline(const QPointF& centre, double size);
// The stroke's alpha out of 255.
int strokeAlpha(double alpha);
// Everything the hexagon's stroke can cover at time t (miter corners
// included), with a pixel to spare for antialiasing.
QRectF paintedBounds(const Hex& hex, const QSizeF& field, double t);

}  // namespace HexGeometry
