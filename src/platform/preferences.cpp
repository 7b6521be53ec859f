#include "platform/preferences.h"

#include "platform/private_files.h"

#include <QFileInfo>
#include <QSettings>

SettingsPreferences::SettingsPreferences()
    : m_settings(new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                               QStringLiteral("Tessuro"), QStringLiteral("Tessuro"))) {
#ifdef Q_OS_WIN
    m_private = true;  // the registry's hive of this user
#else
    // Made before QSettings would make it open to others; an earlier
    // version kept the conversations here.
    PrivateFiles::makeFolder(QFileInfo(m_settings->fileName()).absolutePath());
    keepPrivate();
#endif
}

SettingsPreferences::SettingsPreferences(const QString& iniFile)
    : m_settings(new QSettings(iniFile, QSettings::IniFormat)) {}

void SettingsPreferences::keepPrivate() {
    // QSettings keeps a file's mode when it writes it again: closed once, it stays so.
    if (!m_private) m_private = PrivateFiles::closeFile(m_settings->fileName());
}

SettingsPreferences::~SettingsPreferences() { delete m_settings; }

std::optional<QString> SettingsPreferences::value(const QString& key) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void SettingsPreferences::setValue(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
    m_settings->sync();
    keepPrivate();
}

void SettingsPreferences::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
    keepPrivate();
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
    keepPrivate();
}

void SettingsPreferences::reload() { m_settings->sync(); }
