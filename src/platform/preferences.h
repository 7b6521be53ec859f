#pragma once

#include <QString>
#include <optional>

// Small non-secret working values (theme choice, department, drafts).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

class QSettings;

// QSettings in the user's scope: the registry on Windows, an ini file on Linux.
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    ~SettingsPreferences() override;
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    QSettings* m_settings;
};
