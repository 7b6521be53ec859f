#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// The three families the program draws with, all shipped in our resources
// (design_system/fonts), so a machine that lacks them draws the same faces.
namespace Fonts {
inline const QString inter = QStringLiteral("Inter");
inline const QString fraunces = QStringLiteral("Fraunces");
inline const QString jetBrainsMono = QStringLiteral("JetBrains Mono");

// Registers every bundled weight of the default family (Inter 400 to 700),
// which text that names no family can reach by weight alone, once per
// process. The other families (Fraunces 300 to 500, JetBrains Mono 400) are
// reached only through familiesFor(), which registers each face the first
// time it is asked for: a start pays only for what its first screen draws.
// Does nothing before the QGuiApplication exists; safe to call again.
void ensureLoaded();

// Starts the platform's font set-up (fontconfig reading its configuration
// and font lists) on a thread of its own, so that it runs while the program
// builds its first screen; the first registration waits for it. For a start
// that will draw text soon; before the QGuiApplication is fine.
void prepareInBackground();

// For a process whose first frame draws no text (the floating ball): from
// here until loadDeferred(), nothing is registered, and the font system
// (fontconfig's own set-up) is not started; familiesFor() names the bundled
// family without registering it. Call loadDeferred() before any text is laid
// out, then apply the theme again. Does nothing once a face is registered.
void deferLoading();
// Ends the deferral and registers what ensureLoaded() does; false when
// nothing was deferred.
bool loadDeferred();

// The family list to give a QFont for `family` at `weight`: the bundled face
// nearest that weight first (registered now if it was not yet), then
// platform faces of the same kind, for characters outside the bundled subset
// or a file that failed to load.
QStringList familiesFor(const QString& family, int weight);

// A font of `family` at a pixel size and weight, with the fallbacks above.
QFont font(const QString& family, int pixelSize, int weight = 400);
}  // namespace Fonts

// A text style in logical pixels. Unset parts inherit from where the style is
// used: no family means the theme's default (Inter), no colour the widget's text
// colour, no height the font's own line height.
struct TextStyle {
    QString family;
    double size = 14;
    int weight = 400;
    std::optional<double> height;  // line height as a multiple of the size
    double letterSpacing = 0;
    std::optional<QColor> color;
    // Digits in cells of equal width (see tabular_text.h for how they are laid out).
    bool tabularFigures = false;

    QFont font() const;
    // Line height in logical pixels; the font's own when no height is set.
    double lineHeight() const;

    // Numbers blend; the family and the figure style switch at the midpoint.
    static TextStyle lerp(const TextStyle& a, const TextStyle& b, double t);

    bool operator==(const TextStyle&) const = default;
};

// Text styles that are design tokens rather than part of the text theme; the
// same in both themes.
struct AppTypography {
    // Counts and figures that must not jitter as they change.
    TextStyle tabular;

    static AppTypography standard();
    static AppTypography lerp(const AppTypography& a, const AppTypography& b, double t);

    bool operator==(const AppTypography&) const = default;
};
