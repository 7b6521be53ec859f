/*
 * Holds the light and the dark set of category colours and blends between them. Both sets fill the
 * same fields, so a category keeps its hue name when the theme changes, and lerp() pairs the sets
 * field by field through lerpColor().
 */
#include "design_system/tokens/categorical_colors.h"

#include "design_system/tokens/lerp.h"

namespace {
// fromRgba keeps the top byte as alpha, so a literal written without its leading FF would come out
// transparent.
QColor c(QRgb argb) { return QColor::fromRgba(argb); }
}  // namespace

CategoricalColors CategoricalColors::light() {
    return {
        .red = c(0xFFC62828),
        .ochre = c(0xFF9A6400),
        .teal = c(0xFF0A6F87),
        .violet = c(0xFF6B5BD2),
        .green = c(0xFF2E7D32),
        .terracotta = c(0xFFB4522F),
        .rose = c(0xFFC5847A),
        .slate = c(0xFF6F7E86),
        .gold = c(0xFFE0C97D),
        .lavender = c(0xFFB59AC8),
    };
}

CategoricalColors CategoricalColors::dark() {
    return {
        .red = c(0xFFF2B8B5),
        .ochre = c(0xFFF5C46B),
        .teal = c(0xFF7FD1E8),
        .violet = c(0xFFB7AEF0),
        .green = c(0xFF7FD98A),
        .terracotta = c(0xFFF3A98C),
        .rose = c(0xFFE0AAA1),
        .slate = c(0xFFA9B6BD),
        .gold = c(0xFFEBDCA6),
        .lavender = c(0xFFD3BFE3),
    };
}

CategoricalColors CategoricalColors::lerp(const CategoricalColors& a, const CategoricalColors& b,
                                          double t) {
    // For example, red at t = 0.25 has a red channel of 198 + (242 - 198) * 0.25 = 209.
    auto l = [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); };
    return {
        .red = l(a.red, b.red),
        .ochre = l(a.ochre, b.ochre),
        .teal = l(a.teal, b.teal),
        .violet = l(a.violet, b.violet),
        .green = l(a.green, b.green),
        .terracotta = l(a.terracotta, b.terracotta),
        .rose = l(a.rose, b.rose),
        .slate = l(a.slate, b.slate),
        .gold = l(a.gold, b.gold),
        .lavender = l(a.lavender, b.lavender),
    };
}
