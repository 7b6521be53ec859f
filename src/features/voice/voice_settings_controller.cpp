#include "features/voice/voice_settings_controller.h"

#include "platform/preferences.h"

VoiceSettingsController::VoiceSettingsController(Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    // Only the exact text "true" turns it on: anything else stored is off.
    m_state = m_preferences.value(preferencesKey) == QLatin1String("true");
}

void VoiceSettingsController::toggle() {
    setState(!m_state);
    m_preferences.setValue(preferencesKey, m_state ? QStringLiteral("true") : QStringLiteral("false"));
}

void VoiceSettingsController::setState(bool value) {
    if (value == m_state) return;
    m_state = value;
    Q_EMIT stateChanged(value);
}
