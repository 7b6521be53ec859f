#include "platform/preferences.h"

#include <QSettings>

SettingsPreferences::SettingsPreferences()
    : m_settings(new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                               QStringLiteral("Tessuro"), QStringLiteral("Tessuro"))) {}

SettingsPreferences::SettingsPreferences(const QString& iniFile)
    : m_settings(new QSettings(iniFile, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() { delete m_settings; }

std::optional<QString> SettingsPreferences::value(const QString& key) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void SettingsPreferences::setValue(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsPreferences::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
}

QStringList SettingsPreferences::keysStartingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& key : m_settings->allKeys())
        if (key.startsWith(prefix)) out.append(key);
    return out;
}

void SettingsPreferences::removeKeys(const QStringList& keys) {
    for (const QString& key : keys) m_settings->remove(key);
    m_settings->sync();
}

void SettingsPreferences::reload() { m_settings->sync(); }
