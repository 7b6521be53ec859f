#pragma once

#include <QObject>
#include <QString>

class Preferences;

// Whether the HR assistant's answers are read aloud automatically, kept in
// the preferences store. False until the user turns it on.
class VoiceSettingsController final : public QObject {
    Q_OBJECT
public:
    static inline const QString preferencesKey = QStringLiteral("tuli_ler_em_voz_alta");

    // Reads the stored value at once (the store answers synchronously).
    explicit VoiceSettingsController(Preferences& preferences, QObject* parent = nullptr);

    bool state() const { return m_state; }

    // Flips the value at once, then stores it.
    void toggle();

Q_SIGNALS:
    void stateChanged(bool readAloud);

private:
    void setState(bool value);

    Preferences& m_preferences;
    bool m_state = false;
};
