/*
 * Turns theme modes to and from their stored names, and moves the mode from the preferences store
 * through setMode() to modeChanged listeners.
 */
#include "design_system/theme/theme_mode_controller.h"

#include "platform/preferences.h"

#include <QMetaObject>

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

// Compares against themeModeName(), so each spelling lives in one place.
std::optional<ThemeMode> themeModeFromName(const QString& name) {
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        if (name == themeModeName(mode)) return mode;
    return std::nullopt;
}

ThemeModeController::ThemeModeController(Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    // Queued so that the creator can connect to modeChanged before load() may emit it.
    QMetaObject::invokeMethod(this, &ThemeModeController::load, Qt::QueuedConnection);
}

void ThemeModeController::load() {
    const std::optional<QString> stored = m_preferences.value(preferencesKey);
    if (!stored) return;
    // An unknown stored name counts as Light; a missing one leaves the mode alone.
    setMode(themeModeFromName(*stored).value_or(ThemeMode::Light));
}

void ThemeModeController::toggle() {
    setMode(m_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
    // Runs after setMode(), so m_mode is already the new mode.
    m_preferences.setValue(preferencesKey, themeModeName(m_mode));
}

void ThemeModeController::setMode(ThemeMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}
