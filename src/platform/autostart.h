#pragma once

#include <QString>

// Starting the program with the user's session.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // The entry this object speaks about: `name` starting `executablePath`
    // with no arguments. Nothing is written yet.
    virtual void setup(const QString& name, const QString& executablePath) = 0;
    // The entry exists, starts this executable and is switched on.
    virtual bool isEnabled() const = 0;
    // Writes the entry (again), switched on. Throws std::runtime_error when it
    // cannot be written.
    virtual void enable() = 0;
};

// Windows: a value under the user's Run key. Elsewhere: an XDG autostart
// entry <folder>/<name>.desktop, where a user's Hidden=true or
// X-GNOME-Autostart-enabled=false switches it off.
class SystemAutoStart final : public AutoStart {
public:
    // `location` is the autostart folder (or, on Windows, the registry key);
    // empty means the user's own ($XDG_CONFIG_HOME/autostart, or the Run key).
    explicit SystemAutoStart(QString location = {});

    void setup(const QString& name, const QString& executablePath) override;
    bool isEnabled() const override;
    void enable() override;

    const QString& location() const { return m_location; }
    // Where the entry lives: the .desktop file, or the registry value's name.
    QString entryPath() const;

    // The Exec= value that starts `executablePath`: quoted, with the
    // characters the desktop entry format reserves escaped.
    static QString desktopExec(const QString& executablePath);

private:
    QString m_location;
    QString m_name;
    QString m_executable;
};
