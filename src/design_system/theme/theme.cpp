/*
 * Builds the light and dark themes from fixed colour and text tables, turns one into a palette, a
 * font and a style sheet for the application, and switches between the two while the program runs.
 * ThemeHost holds both themes and points m_current at one; setBrightness() makes the switch,
 * taking pictures of the windows before and after so that ThemeFadeLayer can blend them. A switch
 * is asked for by the followed controller or by reconcile(), which gathers platform events seen in
 * eventFilter(). m_settingPalette is raised around the program's own palette changes, so the
 * filter doesn't take them for the platform's.
 */
#include "design_system/theme/theme.h"

#include "design_system/theme/scroll_bar_style.h"

#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QVariantAnimation>
#include <QWidget>

#include <utility>

namespace {

// fromRgba() keeps the alpha byte, which the plain QColor(QRgb) constructor would drop.
QColor c(QRgb argb) { return QColor::fromRgba(argb); }

ColorScheme colorScheme(Brightness brightness) {
    const bool light = brightness == Brightness::Light;
    ColorScheme s;
    s.brightness = brightness;
    s.primary = c(light ? 0xFF3B5059 : 0xFFA2BCC4);
    s.onPrimary = c(light ? 0xFFFFFFFF : 0xFF0E2026);
    s.primaryContainer = c(light ? 0xFFBFD3DA : 0xFF2A3F47);
    s.onPrimaryContainer = c(light ? 0xFF15252C : 0xFFBED8E0);
    s.secondary = c(0xFFB8A574);
    s.onSecondary = c(0xFFFFFFFF);
    s.secondaryContainer = c(0xFFC9B98A);
    s.onSecondaryContainer = c(0xFF3A2F0F);
    s.tertiary = c(0xFFB8A574);
    s.onTertiary = c(0xFFFFFFFF);
    s.error = c(0xFFB3261E);
    s.onError = c(0xFFFFFFFF);
    s.surface = c(light ? 0xFFF7F5F0 : 0xFF11171A);
    s.onSurface = c(light ? 0xFF1B2226 : 0xFFE5EBED);
    s.onSurfaceVariant = c(light ? 0xFF44545C : 0xFFB7C4CA);
    s.surfaceContainerLowest = c(light ? 0xFFFFFFFF : 0xFF080C0E);
    s.surfaceContainerLow = c(light ? 0xFFF1EEE7 : 0xFF161E22);
    s.surfaceContainer = c(light ? 0xFFEBE7DE : 0xFF1A242A);
    s.surfaceContainerHigh = c(light ? 0xFFE5E1D7 : 0xFF233038);
    s.surfaceContainerHighest = c(light ? 0xFFDFDBD1 : 0xFF2C3B43);
    s.outline = c(0xFF7A8A92);
    s.outlineVariant = c(light ? 0xFFC8D0D4 : 0xFF3A4A52);
    s.shadow = c(0xFF000000);
    s.scrim = c(0xFF000000);
    // The inverse pair borrows the other theme's colours: in light, the dark theme's surface and
    // onSurface, and the reverse in dark.
    s.inverseSurface = c(light ? 0xFF11171A : 0xFFF7F5F0);
    s.onInverseSurface = c(light ? 0xFFE5EBED : 0xFF1B2226);
    s.inversePrimary = c(0xFFB8A574);
    // The light primary in both themes, on purpose.
    s.surfaceTint = c(0xFF3B5059);
    // Roles the design leaves open, derived the usual way.
    s.tertiaryContainer = s.tertiary;
    // These are copies, so they must follow the assignments they read from; moved up, they would
    // take colours not yet set.
    s.onTertiaryContainer = s.onTertiary;
    s.errorContainer = s.error;
    s.onErrorContainer = s.onError;
    s.surfaceDim = s.surface;
    s.surfaceBright = s.surface;
    return s;
}

TextStyle style(const QString& family, double size, int weight, double height,
                double letterSpacing, const QColor& color) {
    return TextStyle{.family = family, .size = size, .weight = weight, .height = height,
                     .letterSpacing = letterSpacing, .color = color};
}

// Sizes the design sets; where it keeps a Material 3 default (headlineLarge
// whole, some heights and letter spacings) that default is written out.
TextTheme textTheme(const QColor& ink) {
    // Letter spacings are absolute, not relative to the size: -1.12 at size 56 is -0.02 of it, so
    // a new size needs a new spacing. Heights are factors: 44.0 / 36.0 at size 36 makes a line of
    // 44.
    const QString& serif = Fonts::fraunces;
    const QString& sans = Fonts::inter;
    return {
        .displayLarge = style(serif, 56, 300, 1.05, -1.12, ink),
        .displayMedium = style(serif, 44, 300, 1.1, -0.44, ink),
        .displaySmall = style(serif, 36, 400, 44.0 / 36.0, 0, ink),
        .headlineLarge = style(serif, 32, 400, 40.0 / 32.0, 0, ink),
        .headlineMedium = style(serif, 28, 500, 1.2, 0, ink),
        .headlineSmall = style(serif, 24, 400, 32.0 / 24.0, 0, ink),
        .titleLarge = style(sans, 20, 600, 28.0 / 22.0, -0.2, ink),
        .titleMedium = style(sans, 16, 600, 1.5, 0.15, ink),
        .titleSmall = style(sans, 14, 600, 20.0 / 14.0, 0.1, ink),
        .bodyLarge = style(sans, 16, 400, 1.55, 0.5, ink),
        .bodyMedium = style(sans, 14, 400, 1.5, 0.25, ink),
        .bodySmall = style(sans, 13, 400, 18.0 / 13.0, 0.25, ink),
        .labelLarge = style(sans, 14, 500, 20.0 / 14.0, 0.1, ink),
        .labelMedium = style(sans, 12, 500, 16.0 / 12.0, 0.4, ink),
        .labelSmall = style(sans, 12, 500, 16.0 / 11.0, 0.6, ink),
    };
}

// Material 3 state layers and disabled looks.
constexpr double hoverLayer = 0.08;
constexpr double pressLayer = 0.10;
constexpr double disabledContainer = 0.12;
constexpr double disabledContent = 0.38;

// Covers one window during a theme change: the new look, with the old one on
// top fading out. Mouse events pass through to the live widgets underneath.
class ThemeFadeLayer final : public QWidget {
public:
    ThemeFadeLayer(QWidget* window, QPixmap before, QPixmap after)
        : QWidget(window), m_before(std::move(before)), m_after(std::move(after)) {
        setObjectName(QStringLiteral("themeFadeLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Painting every pixel spares Qt from repainting the window under us
        // on each frame; a translucent window still needs what lies below.
        if (!window->testAttribute(Qt::WA_TranslucentBackground))
            setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(window->rect());
        // The layer is not placed in a layout, so it follows the window's size through this
        // filter.
        window->installEventFilter(this);
        // A child made after its window is on screen stays hidden until shown.
        show();
        raise();
    }

    void setProgress(double t) {
        m_progress = t;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A child added during the fade would otherwise sit above the layer and stand out from the
        // picture.
        if (watched == parent() && event->type() == QEvent::ChildAdded) raise();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The new picture is laid down in full and the old one over it at 1 - progress: a quarter
        // of the way, 0.75 of the old look remains. In a translucent window the live widgets below
        // take the new picture's place.
        if (testAttribute(Qt::WA_OpaquePaintEvent)) {
            p.drawPixmap(rect(), m_after);
        }
        p.setOpacity(1.0 - m_progress);
        p.drawPixmap(rect(), m_before);
    }

private:
    QPixmap m_before;
    QPixmap m_after;
    double m_progress = 0;
};

bool fadeable(const QWidget* w) {
    if (!w->isVisible() || w->isMinimized() || w->size().isEmpty()) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Desktop;
}

}  // namespace

Theme buildTheme(Brightness brightness) {
    Theme t;
    t.brightness = brightness;
    t.colors = colorScheme(brightness);
    // Needs t.colors filled in first, since its ink is onSurface of the same theme.
    t.text = textTheme(t.colors.onSurface);
    t.fontFamily = Fonts::inter;
    t.sem = brightness == Brightness::Light ? SemanticColors::light() : SemanticColors::dark();
    t.cat = brightness == Brightness::Light ? CategoricalColors::light()
                                            : CategoricalColors::dark();
    t.space = Spacing{};
    t.typo = AppTypography::standard();
    t.status = brightness == Brightness::Light ? StatusPalette::light() : StatusPalette::dark();
    t.action = ActionColors::standard();
    return t;
}

QColor actionFill(const Theme& theme, ActionTone tone) {
    switch (tone) {
    case ActionTone::primary: return theme.colors.primary;
    case ActionTone::error: return theme.colors.error;
    case ActionTone::danger: return theme.status.danger.strong;
    case ActionTone::success: return theme.status.success.strong;
    case ActionTone::approveGreen: return theme.action.approveGreen;
    case ActionTone::accentRed: return theme.action.accentRed;
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn about a tone that is added but not handled above.
    return theme.colors.primary;
}

QColor actionInk(const Theme& theme, ActionTone tone) {
    // Only these two have a matching ink in the colour scheme; for the rest the ink is picked by
    // contrast with the fill.
    if (tone == ActionTone::primary) return theme.colors.onPrimary;
    if (tone == ActionTone::error) return theme.colors.onError;
    return readableInkOn(actionFill(theme, tone));
}

QColor readableInkOn(const QColor& fill) {
    const QColor white(Qt::white);
    // White wins whenever it reaches 4.5, the ratio WCAG asks for normal text; otherwise the ink
    // is the light theme's onSurface.
    return contrastRatio(white, fill) >= 4.5 ? white : QColor::fromRgb(0xFF1B2226);
}

QPalette themePalette(const Theme& theme) {
    const ColorScheme& s = theme.colors;
    QPalette p;
    // Writes the active, inactive and disabled groups alike, which is why the disabled looks come
    // after these calls; set earlier, they would be overwritten.
    auto all = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::All, role, color);
    };
    all(QPalette::Window, s.surface);
    all(QPalette::WindowText, s.onSurface);  // icons drawn from the palette too
    all(QPalette::Base, s.surface);
    all(QPalette::AlternateBase, s.surfaceContainerLow);
    all(QPalette::ToolTipBase, s.inverseSurface);
    all(QPalette::ToolTipText, s.onInverseSurface);
    all(QPalette::PlaceholderText, withAlpha(s.onSurfaceVariant, 0.7));
    all(QPalette::Text, s.onSurface);
    all(QPalette::Button, s.surfaceContainer);
    all(QPalette::ButtonText, s.onSurface);
    all(QPalette::BrightText, s.error);
    all(QPalette::Light, s.surfaceContainerLowest);
    all(QPalette::Midlight, s.surfaceContainerHigh);
    all(QPalette::Mid, s.outlineVariant);
    all(QPalette::Dark, s.outline);
    all(QPalette::Shadow, s.shadow);
    all(QPalette::Highlight, s.primary);
    all(QPalette::HighlightedText, s.onPrimary);
    all(QPalette::Link, s.primary);
    all(QPalette::LinkVisited, s.primary);

    const QColor disabledInk = withAlpha(s.onSurface, disabledContent);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledInk);
    p.setColor(QPalette::Disabled, QPalette::Button, withAlpha(s.onSurface, disabledContainer));
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, disabledContainer));
    return p;
}

// Makes one sheet for the whole application. The variant rules build on the plain QPushButton rule
// and leave out what they share with it: the text button's 40 pixels are 10 + 20 + 10, the 20
// being the plain rule's min-height. Qt matches [variant=...] when it polishes a widget, so a
// variant set later shows only after the widget is polished again.
QString themeStyleSheet(const Theme& theme) {
    const ColorScheme& s = theme.colors;
    const QString disabledBg = css(withAlpha(s.onSurface, disabledContainer));
    const QString disabledInk = css(withAlpha(s.onSurface, disabledContent));
    QString sheet;

    // Filled button: 48 high (14 + a 20-pixel label line + 14), so a radius of
    // 24 makes it a stadium. The label's size and weight go here because under a
    // style sheet a child takes its font from its parent, not from per-class
    // application fonts; its letter spacing stays the parent's (0.25 instead of
    // 0.14), which a style sheet cannot set.
    sheet += QStringLiteral(
                 "QPushButton { background-color: %1; color: %2; border: none;"
                 " border-radius: 24px; padding: 14px 24px; min-height: 20px;"
                 " font-size: 14px; font-weight: 500; }\n"
                 "QPushButton:hover { background-color: %3; }\n"
                 "QPushButton:pressed { background-color: %4; }\n"
                 "QPushButton:disabled { background-color: %5; color: %6; }\n")
                 .arg(css(s.primary), css(s.onPrimary),
                      css(blend(s.onPrimary, s.primary, hoverLayer)),
                      css(blend(s.onPrimary, s.primary, pressLayer)), disabledBg, disabledInk);

    // Outlined button: the 1-pixel border plus 13 + 20 + 13 keeps it 48 high.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1;"
                 " border: 1px solid %2; border-radius: 24px; padding: 13px 23px; }\n"
                 "QPushButton[variant=\"outlined\"]:hover { background-color: %3; }\n"
                 "QPushButton[variant=\"outlined\"]:pressed { background-color: %4; }\n"
                 "QPushButton[variant=\"outlined\"]:disabled { background-color: transparent;"
                 " color: %5; border-color: %6; }\n")
                 .arg(css(s.primary), css(s.outline), css(withAlpha(s.primary, hoverLayer)),
                      css(withAlpha(s.primary, pressLayer)), disabledInk, disabledBg);

    // Text button: the toolkit's 40-pixel height and 12-pixel sides.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"text\"] { background-color: transparent; color: %1;"
                 " border: none; border-radius: 20px; padding: 10px 12px; }\n"
                 "QPushButton[variant=\"text\"]:hover { background-color: %2; }\n"
                 "QPushButton[variant=\"text\"]:pressed { background-color: %3; }\n"
                 "QPushButton[variant=\"text\"]:disabled { background-color: transparent;"
                 " color: %4; }\n")
                 .arg(css(s.primary), css(withAlpha(s.primary, hoverLayer)),
                      css(withAlpha(s.primary, pressLayer)), disabledInk);

    // Chip: padding 12 by 8 around a label that keeps the toolkit's own 8 at
    // each side; 34 high with its 13-pixel label, radius half of that.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"chip\"], QLabel[variant=\"chip\"] {"
                 " background-color: %1; color: %2; border: 1px solid %3; border-radius: 17px;"
                 " padding: 7px 19px; min-height: 18px; font-size: 13px; font-weight: 500; }\n"
                 "QPushButton[variant=\"chip\"]:hover { background-color: %4; }\n"
                 "QPushButton[variant=\"chip\"]:pressed { background-color: %5; }\n"
                 "QPushButton[variant=\"chip\"]:disabled { background-color: %6; color: %7; }\n")
                 .arg(css(s.surfaceContainer), css(s.onSurface), css(s.outlineVariant),
                      css(blend(s.onSurface, s.surfaceContainer, hoverLayer)),
                      css(blend(s.onSurface, s.surfaceContainer, pressLayer)), disabledBg,
                      disabledInk);

    // Card: no tint, no shadow, only the hairline border.
    sheet += QStringLiteral(
                 "*[variant=\"card\"] { background-color: %1; border: 1px solid %2;"
                 " border-radius: 16px; }\n")
                 .arg(css(s.surfaceContainerLow), css(s.outlineVariant));

    // Text fields: dense, bare; the screen decorates around them.
    sheet += QStringLiteral(
                 "QLineEdit, QTextEdit, QPlainTextEdit { background: transparent; border: none;"
                 " padding: 0px; selection-background-color: %1; selection-color: %2; }\n")
                 .arg(css(withAlpha(s.primary, 0.4)), css(s.onSurface));

    // Dialogs sit on the plain surface, without tint.
    sheet += QStringLiteral("QDialog { background-color: %1; }\n").arg(css(s.surface));
    return sheet;
}

void applyTheme(QApplication& app, const Theme& theme) {
    // The fonts must be loaded before setFont() asks for their family by name.
    Fonts::ensureLoaded();
    // Fusion, with the program's own scroll bars, once per application.
    static QPointer<QStyle> installed;
    // The application owns the style it is given, so the QPointer turns null when that application
    // goes, and a later one gets a style of its own.
    if (!installed) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            installed = new ScrollBarStyle(fusion);
            app.setStyle(installed);
        }
    }
    // Setting the palette sends change events; the callers in ThemeHost raise m_settingPalette
    // around this function so that its filter ignores them.
    app.setPalette(themePalette(theme));
    QApplication::setFont(theme.text.bodyMedium.font());
    app.setStyleSheet(themeStyleSheet(theme));
}

ThemeHost& ThemeHost::instance() {
    // Lives as long as the process; never destroyed after the application.
    static ThemeHost* host = new ThemeHost;
    return *host;
}

// Both themes are built once and then only swapped, so comparing pointers is enough to tell
// whether the theme changes. Light is merely the starting value: nothing is put on the application
// here.
ThemeHost::ThemeHost()
    : m_light(std::make_shared<const Theme>(buildTheme(Brightness::Light))),
      m_dark(std::make_shared<const Theme>(buildTheme(Brightness::Dark))),
      m_current(m_light) {
    // The application must exist before the first call of instance(); without it neither the
    // platform's palette nor the filter is set up, and the constructor doesn't run again.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Read before applyTheme() covers it with the program's own palette.
        m_platformPalette = QGuiApplication::palette();
        app->installEventFilter(this);
    }
}

Brightness ThemeHost::systemBrightness() const {
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // The registry says what apps should look like, 0 for dark; a missing value falls through to
    // the palette below.
    const QVariant appsUseLight = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (appsUseLight.isValid())
        return appsUseLight.toInt() == 0 ? Brightness::Dark : Brightness::Light;
#endif
    const QColor window = m_platformPalette.color(QPalette::Window);
    const QColor text = m_platformPalette.color(QPalette::WindowText);
    // Dark means a window colour darker than its text: lightness 30 against 230 gives Dark, and
    // equal values give Light.
    return window.lightness() < text.lightness() ? Brightness::Dark : Brightness::Light;
}

Brightness ThemeHost::brightnessFor(ThemeMode mode) const {
    switch (mode) {
    case ThemeMode::Light: return Brightness::Light;
    case ThemeMode::Dark: return Brightness::Dark;
    case ThemeMode::System: return systemBrightness();
    }
    return Brightness::Light;
}

// Applies the controller's mode at once, without a fade, then fades on later changes of mode.
// reconcile() asks m_followed whether the system's setting counts.
void ThemeHost::follow(ThemeModeController& controller) {
    m_followed = &controller;
    setBrightness(brightnessFor(controller.mode()), false);
    connect(&controller, &ThemeModeController::modeChanged, this,
            [this](ThemeMode mode) { setBrightness(brightnessFor(mode), true); });
}

void ThemeHost::reapply() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // There is nothing to renew until a theme has been applied once. m_current doesn't change
    // here, so no themeChanged is emitted.
    if (!app || !m_applied) return;
    finishFade();
    const QScopedValueRollback ownChange(m_settingPalette, true);
    applyTheme(*app, *m_current);
}

void ThemeHost::setBrightness(Brightness brightness, bool animated) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const std::shared_ptr<const Theme> target =
        brightness == Brightness::Light ? m_light : m_dark;
    // The m_applied test lets the very first Light request through, although m_current starts out
    // as m_light. Without a QApplication there is nothing to apply, and a request for the same
    // theme ends here.
    if (target == m_current && (m_applied || !app)) return;

    // The old look, taken while any fade still running is on screen, so a second
    // change mid-fade starts from exactly what the user sees.
    QList<QWidget*> windows;
    QList<QPixmap> before;
    // A scaled duration of zero or less skips the pictures, which leaves `windows` empty, and the
    // switch happens in one step.
    const int fadeMs = Motion::scaled(Motion::themeChange);
    if (animated && app && m_applied && fadeMs > 0) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!fadeable(w)) continue;
            windows << w;
            before << w->grab();
        }
    }
    // Comes after the pictures, which should include the running fade, and before the new look,
    // which the old layers would cover in the second grab.
    finishFade();

    // Changed first, so that applyTheme() and the slots of themeChanged run with the new theme
    // already in m_current.
    m_current = target;
    if (app) {
        const QScopedValueRollback ownChange(m_settingPalette, true);
        applyTheme(*app, *m_current);
        m_applied = true;
    }
    // Widgets that restyle themselves in a slot must do so before the second grab, or the fade
    // would end on a look different from the live one.
    Q_EMIT themeChanged();
    if (windows.isEmpty()) return;

    for (int i = 0; i < windows.size(); ++i) {
        QPixmap after = windows[i]->grab();
        m_fadeLayers << new ThemeFadeLayer(windows[i], before[i], after);
    }
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            for (const QPointer<QWidget>& layer : std::as_const(m_fadeLayers))
                if (layer) static_cast<ThemeFadeLayer*>(layer.data())->setProgress(v.toDouble());
        });
        connect(m_fade, &QVariantAnimation::finished, this, &ThemeHost::finishFade);
    }
    m_fade->setDuration(fadeMs);
    m_fade->start();
}

bool ThemeHost::eventFilter(QObject* watched, QEvent* event) {
    if (!m_settingPalette) {
        if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
            // This palette was not set under m_settingPalette, so it is taken as the platform's.
            // That holds before the first theme too; only the reconciling waits for m_applied.
            m_platformPalette = QGuiApplication::palette();
            if (m_applied) scheduleReconcile(false);
        } else if (event->type() == QEvent::ThemeChange && m_applied) {
            // The event brings no palette along, so reconcile() is told to read the platform's
            // afresh.
            scheduleReconcile(true);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeHost::scheduleReconcile(bool rereadPlatform) {
    // A platform change reaches every window and widget: one pass for them all.
    m_rereadPlatform = m_rereadPlatform || rereadPlatform;
    if (m_reconcilePending) return;
    m_reconcilePending = true;
    // Queued, so it runs from the event loop and not in the middle of the event being filtered.
    QMetaObject::invokeMethod(this, &ThemeHost::reconcile, Qt::QueuedConnection);
}

void ThemeHost::reconcile() {
    // Cleared first, so an event arriving during the pass can queue another.
    m_reconcilePending = false;
    const bool reread = std::exchange(m_rereadPlatform, false);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    const bool followsSystem = m_followed && m_followed->mode() == ThemeMode::System;
    if (reread && followsSystem) readPlatformPalette(*app);
    const Brightness wanted = followsSystem ? systemBrightness() : brightness();
    if (wanted != brightness()) {
        setBrightness(wanted, true);
        return;
    }
    const QPalette own = themePalette(*m_current);
    // The platform may have replaced the palette without a change of brightness. Comparing first
    // avoids sending a palette change through the widgets for nothing.
    if (app->palette() != own) {
        const QScopedValueRollback ownChange(m_settingPalette, true);
        app->setPalette(own);
    }
}

void ThemeHost::readPlatformPalette(QApplication& app) {
    // The theme's palette sets every role, so the application palette hides the
    // platform's; one with no role set resolves to the platform's wholly. Set
    // and replaced in one go, without a frame in between.
    const QScopedValueRollback ownChange(m_settingPalette, true);
    QPalette nothingSet;
    // A zero mask marks no role as explicitly set, so nothing here overrides the platform's
    // colours.
    nothingSet.setResolveMask(0);
    app.setPalette(nothingSet);
    m_platformPalette = QGuiApplication::palette();
    // Puts back m_current's palette even if reconcile() is about to change the theme:
    // setBrightness() needs the old look in place for its first pictures.
    app.setPalette(themePalette(*m_current));
}

void ThemeHost::finishFade() {
    if (m_fade) m_fade->stop();
    // A layer is a child of its window and may have gone with it; its QPointer is then null, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& layer : std::as_const(m_fadeLayers)) delete layer.data();
    m_fadeLayers.clear();
}

// The widget is ignored: one theme serves the whole application.
DornellDesignSystemX DornellDesignSystemX::of(const QWidget*) {
    return DornellDesignSystemX(ThemeHost::instance().theme());
}
