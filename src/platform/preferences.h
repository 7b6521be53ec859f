#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Small non-secret working values (theme choice, department, drafts).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Every stored key that starts with the prefix.
    virtual QStringList keysStartingWith(const QString& prefix) const = 0;
    // Removes many keys at once; a store that writes a whole file per change overrides it.
    virtual void removeKeys(const QStringList& keys) {
        for (const QString& key : keys) remove(key);
    }
    // Reads the store again, so that what another process wrote meanwhile is
    // seen; a store only this object writes has nothing to do.
    virtual void reload() {}
};

class QSettings;

// QSettings in the user's scope: the registry on Windows, an ini file on Linux.
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    // An ini file of its own (two of them over one file stand for two processes).
    explicit SettingsPreferences(const QString& iniFile);
    ~SettingsPreferences() override;
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QStringList keysStartingWith(const QString& prefix) const override;
    void removeKeys(const QStringList& keys) override;
    // QSettings answers from its cache until sync() reads the file again.
    void reload() override;

private:
    // The file was found closed to others (its folder is, from the start).
    void keepPrivate();

    QSettings* m_settings;
    bool m_private = false;
};
