#pragma once

#include "design_system/theme/theme_mode_controller.h"
#include "design_system/tokens/action_colors.h"
#include "design_system/tokens/categorical_colors.h"
#include "design_system/tokens/semantic_colors.h"
#include "design_system/tokens/spacing.h"
#include "design_system/tokens/status_palette.h"
#include "design_system/tokens/typography.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <memory>

class QApplication;
class QVariantAnimation;
class QWidget;

enum class Brightness { Light, Dark };

// Material 3 colour roles. The roles the design fixes are set by buildTheme; the
// others take the usual derivation (a container falls back to its colour).
struct ColorScheme {
    Brightness brightness = Brightness::Light;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;  // also the window background
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    bool isDark() const { return brightness == Brightness::Dark; }
    bool operator==(const ColorScheme&) const = default;
};

// The fifteen Material 3 text styles. Display and headline styles are Fraunces,
// the rest Inter; all are coloured onSurface.
struct TextTheme {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    bool operator==(const TextTheme&) const = default;
};

// Everything one brightness looks like. The token groups come last: the four
// in the order the design lists them, then the status palette and the
// action colours.
struct Theme {
    Brightness brightness = Brightness::Light;
    ColorScheme colors;
    TextTheme text;
    QString fontFamily;  // default family of every text: Inter

    SemanticColors sem;
    CategoricalColors cat;
    Spacing space;
    AppTypography typo;
    StatusPalette status;
    ActionColors action;

    bool isDark() const { return brightness == Brightness::Dark; }
    bool operator==(const Theme&) const = default;
};

// The light or the dark theme. Pure: the same brightness gives the same value.
Theme buildTheme(Brightness brightness);

// The fill of a button of `tone` in `theme`, and the ink of its caption and
// icon: the tone's own "on" colour where the theme has one, else
// readableInkOn() the fill.
QColor actionFill(const Theme& theme, ActionTone tone);
QColor actionInk(const Theme& theme, ActionTone tone);
// White where it reads on `fill` (4.5:1), else a near-black.
QColor readableInkOn(const QColor& fill);

// Values of the dynamic property "variant" that the theme's style sheet knows.
// QPushButton without it is the filled button; QFrame (or any widget with
// Qt::WA_StyledBackground) with "card" is a card.
namespace ThemeVariant {
inline constexpr char property[] = "variant";
inline constexpr char outlined[] = "outlined";  // QPushButton
inline constexpr char text[] = "text";          // QPushButton
inline constexpr char chip[] = "chip";          // QPushButton or QLabel
inline constexpr char card[] = "card";
}  // namespace ThemeVariant

// How a theme reaches Qt. Colours that have a QPalette role go through the
// palette (so Fusion-drawn widgets and custom painting that reads the palette
// follow); shapes, paddings and the roles QPalette lacks go through one style
// sheet generated per theme; what a style sheet cannot draw (ripples, the
// rounded dialog frame) is left to custom painting with the tokens below.
QPalette themePalette(const Theme& theme);
QString themeStyleSheet(const Theme& theme);
// Style (Fusion), palette, fonts and style sheet of the whole application. The
// application-wide style sheet belongs to the theme: screens style their own
// widgets with widget-level sheets.
void applyTheme(QApplication& app, const Theme& theme);

// The theme in force in this process, and the animated change between the two
// brightnesses. Light until told otherwise.
//
// A change is shown as a 200 ms cross-fade on every visible window from a
// picture of the old look to the new one: each pixel blends channel by channel,
// which is what blending every colour of the theme would show, at the cost of
// two window grabs instead of re-styling every widget on every frame. The new
// theme is in force (palette, style sheet, tokens) from the first frame of the
// fade. Widgets that paint with the tokens are repainted by Qt's palette change;
// those that cache anything listen to themeChanged(). With animations switched
// off (Motion::animationScale() 0) the change takes no pictures at all.
class ThemeHost final : public QObject {
    Q_OBJECT
public:
    static ThemeHost& instance();

    std::shared_ptr<const Theme> theme() const { return m_current; }
    Brightness brightness() const { return m_current->brightness; }

    // Puts the theme of `brightness` in force and applies it to the application
    // (when there is one), with the cross-fade when `animated`.
    void setBrightness(Brightness brightness, bool animated = true);
    // Applies the theme in force again, without animation: after fonts whose
    // loading was put off (Fonts::deferLoading) have been registered.
    void reapply();
    // Applies the controller's mode now without animation, then animates each
    // change it reports. Once per process, by the application root.
    void follow(ThemeModeController& controller);
    Brightness brightnessFor(ThemeMode mode) const;

    // The operating system's choice, for the "system" mode: the Windows
    // "AppsUseLightTheme" setting, elsewhere the lightness of the platform
    // palette's window colour against its text. The platform palette is the
    // one from before any theme was applied, renewed whenever the platform
    // reports a change while running (see eventFilter).
    Brightness systemBrightness() const;

Q_SIGNALS:
    void themeChanged();

protected:
    // While a theme is in force: a palette set on the application by anyone
    // else is taken as the platform's new palette, and a theme change reported
    // by the platform makes the platform palette read again. Then the "system"
    // mode follows the new brightness, and the theme's own palette is put back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeHost();
    void finishFade();
    void scheduleReconcile(bool rereadPlatform);
    void reconcile();
    void readPlatformPalette(QApplication& app);

    std::shared_ptr<const Theme> m_light;
    std::shared_ptr<const Theme> m_dark;
    std::shared_ptr<const Theme> m_current;
    QPalette m_platformPalette;
    QPointer<ThemeModeController> m_followed;
    bool m_applied = false;
    bool m_settingPalette = false;  // our own palette changes are not the platform's
    bool m_reconcilePending = false;
    bool m_rereadPlatform = false;
    QVariantAnimation* m_fade = nullptr;
    QList<QPointer<QWidget>> m_fadeLayers;
};

// The design tokens as any widget reads them, in paint code or when building
// its children:
//
//     const auto ds = DornellDesignSystemX::of(this);
//     layout->setSpacing(ds.space().sm);
//     painter.fillRect(r, ds.sem().successContainer);
//     painter.setBrush(ds.status().danger.strong);
//     painter.setPen(ds.colors().onSurface);
//     label->setFont(ds.text().titleMedium.font());
//
// Every widget of a process sees the same theme (ThemeHost's); the widget is
// taken so call sites read like the rest of Qt's "of this widget" look-ups, and
// may be null. The value keeps the theme it was made from alive, so it stays
// valid across a theme change; take a new one for each paint.
// The categorical colours are reached through theme().cat.
class DornellDesignSystemX {
public:
    static DornellDesignSystemX of(const QWidget* widget);

    const Theme& theme() const { return *m_theme; }
    const ColorScheme& colors() const { return m_theme->colors; }
    const TextTheme& text() const { return m_theme->text; }
    const Spacing& space() const { return m_theme->space; }
    const SemanticColors& sem() const { return m_theme->sem; }
    const AppTypography& typo() const { return m_theme->typo; }
    // Status colours: ground, ink and strong of success, warning, danger, info
    // and neutral.
    const StatusPalette& status() const { return m_theme->status; }
    // Named fills of buttons whose colour says what they do.
    const ActionColors& action() const { return m_theme->action; }
    QColor containerFor() const { return m_theme->sem.infoContainer; }
    QColor onContainerFor() const { return m_theme->sem.onInfoContainer; }

private:
    explicit DornellDesignSystemX(std::shared_ptr<const Theme> theme) : m_theme(std::move(theme)) {}
    std::shared_ptr<const Theme> m_theme;
};
