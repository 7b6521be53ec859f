/*
 * Computes where each hexagon of the field stands and how much it covers, as plain functions with
 * no shared state. generate() fixes the random traits once; centre() turns them and a time into a
 * position, on which paintedBounds() builds its box.
 */
#include "widgets/hex_geometry.h"

#include <QtMath>

#include <random>

namespace {
// A uniform double in [0, 1) from two 32-bit words (53 bits of it).
double unit(std::mt19937& g) {
    const std::uint64_t a = g() >> 5;  // 27 bits
    const std::uint64_t b = g() >> 6;  // 26 bits
    // The largest value is (2^53 - 1) / 2^53, so 1 is never reached.
    return double((a << 26) | b) / 9007199254740992.0;  // 2^53
}
}  // namespace

namespace HexGeometry {

QList<Hex> generate(int count, std::uint32_t seed) {
    std::mt19937 g(seed);
    QList<Hex> hexes;
    hexes.reserve(qMax(0, count));
    for (int i = 0; i < count; ++i) {
        // Each hexagon takes seven draws in this order; reordering or adding one changes the whole
        // field for a given seed.
        Hex h;
        h.x = unit(g);
        h.y = unit(g);
        h.size = 18 + 60 * unit(g);
        h.alpha = 0.05 + 0.18 * unit(g);
        h.strokeWidth = unit(g) < 0.5 ? 1.0 : 0.6;
        h.phase = 2 * M_PI * unit(g);
        h.speed = 0.4 + 0.6 * unit(g);
        hexes << h;
    }
    return hexes;
}

double angle(const Hex& hex, double t) { return 2 * M_PI * hex.speed * t + hex.phase; }

QPointF centre(const Hex& hex, const QSizeF& field, double t) {
    const double theta = angle(hex, t);
    return QPointF(hex.x * field.width() + driftX * std::sin(theta),
                   hex.y * field.height() + driftY * std::cos(theta));
}

std::array<QPointF, 6> corners(const QPointF& centre, double size) {
    std::array<QPointF, 6> out;
    const double r = size / 2;
    for (int j = 0; j < 6; ++j) {
        // j = 0 is at -30°, upper right, and j = 2 at 90°, the bottom corner.
        const double a = qDegreesToRadians(60.0 * j - 30.0);
        out[j] = QPointF(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    }
    return out;
}

QPolygonF outline(const QPointF& centre, double size) {
    const auto points = corners(centre, size);
    return QPolygonF(QList<QPointF>(points.begin(), points.end()));
}

// 0.05 gives 12.75, rounded to 13.
int strokeAlpha(double alpha) { return qBound(0, qRound(alpha * 255), 255); }

QRectF paintedBounds(const Hex& hex, const QSizeF& field, double t) {
    // A 120° miter reaches stroke / (2 sin 60°) beyond the corner.
    const double reach = hex.size / 2 + hex.strokeWidth / (2 * std::sin(M_PI / 3)) + 1;
    const QPointF c = centre(hex, field, t);
    // Size 60 with stroke 1 reaches 30 + 0.58 + 1 = 31.58, a square about 63.2 wide.
    return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
}

}  // namespace HexGeometry
