#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// In this order; the names are what the preferences store keeps.
enum class ThemeMode { System, Light, Dark };

QString themeModeName(ThemeMode mode);
// Exact match only: "Dark" is not a mode.
std::optional<ThemeMode> themeModeFromName(const QString& name);

// The user's choice between the light and the dark theme, kept in the
// preferences store under "theme_mode". One per process: the main window and
// the floating ball each hold their own over the same key, so a toggle in one
// reaches the other only when that one starts again.
//
// The mode is Light when the controller is made, so the first frame is always
// light; the stored choice is read on the next turn of the event loop and
// replaces it then (modeChanged fires when that changes anything).
class ThemeModeController final : public QObject {
    Q_OBJECT
public:
    static inline const QString preferencesKey = QStringLiteral("theme_mode");

    explicit ThemeModeController(Preferences& preferences, QObject* parent = nullptr);

    ThemeMode mode() const { return m_mode; }

    // Dark becomes light; light and system become dark. The new mode is written
    // to the store; the store's outcome is not reported.
    void toggle();

Q_SIGNALS:
    void modeChanged(ThemeMode mode);

private:
    void load();
    void setMode(ThemeMode mode);

    Preferences& m_preferences;
    ThemeMode m_mode = ThemeMode::Light;
};
