/*
 * Registers the program to start with the user's session and tells whether that registration still
 * holds. setup() stores a name and an executable, and until it has run isEnabled() is false and
 * enable() throws. Both build the expected command with the same helper, so an entry counts as
 * enabled only when its command text matches what enable() would write now. On Windows the entry
 * is a registry value, elsewhere a small desktop file.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// A string value of a desktop entry: backslash and control characters escaped.
QString escapeString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

#ifdef Q_OS_WIN
const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// The quotes keep a path with spaces together as one program name.
QString runCommand(const QString& executablePath) {
    return QLatin1Char('"') + QDir::toNativeSeparators(executablePath) + QLatin1Char('"');
}
#else
// The keys of the [Desktop Entry] group as written (values not unescaped).
// Empty when the file cannot be read or has no such group.
QHash<QString, QString> readDesktopEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Trimming also drops the carriage return of a file with CRLF line ends.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines outside the group, lines without an equals sign and lines with nothing
        // before it.
        if (!inGroup || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins. The value is cut at the first equals sign, so later
        // ones stay part of it.
        if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool isTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }
bool isFalse(const QString& value) { return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0; }
#endif

}  // namespace

SystemAutoStart::SystemAutoStart(QString location) : m_location(std::move(location)) {
    if (!m_location.isEmpty()) return;
#ifdef Q_OS_WIN
    m_location = kRunKey;
#else
    // Follows $XDG_CONFIG_HOME, falling back to ~/.config.
    m_location = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/autostart");
#endif
}

void SystemAutoStart::setup(const QString& name, const QString& executablePath) {
    m_name = name;
    m_executable = executablePath;
}

QString SystemAutoStart::entryPath() const {
#ifdef Q_OS_WIN
    return m_location + QLatin1Char('\\') + m_name;
#else
    return m_location + QLatin1Char('/') + m_name + QStringLiteral(".desktop");
#endif
}

// Quotes first and escapes second, and the order matters: /opt/a$b becomes "/opt/a\$b" and then
// "/opt/a\\$b" in the file. A percent sign is doubled.
QString SystemAutoStart::desktopExec(const QString& executablePath) {
    // Inside double quotes the format reserves " ` $ and \; % starts a field
    // code. The whole value is then escaped as a string, so a literal
    // backslash ends up as four.
    QString quoted = QStringLiteral("\"");
    for (QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

bool SystemAutoStart::isEnabled() const {
    if (m_name.isEmpty()) return false;
#ifdef Q_OS_WIN
    QSettings run(m_location, QSettings::NativeFormat);
    // A missing value reads as an empty string, which never equals the quoted command. Case is
    // ignored, as Windows paths do.
    return run.value(m_name).toString().compare(runCommand(m_executable), Qt::CaseInsensitive) == 0;
#else
    const QHash<QString, QString> entry = readDesktopEntry(entryPath());
    // Compared in escaped form, since the reader does not unescape. A missing or unreadable file
    // gives an empty value, which differs from even an empty quoted path.
    if (entry.value(QStringLiteral("Exec")) != desktopExec(m_executable)) return false;
    if (isTrue(entry.value(QStringLiteral("Hidden")))) return false;
    // Only an explicit false switches the entry off; without the key it counts as on.
    if (isFalse(entry.value(QStringLiteral("X-GNOME-Autostart-enabled")))) return false;
    return true;
#endif
}

void SystemAutoStart::enable() {
    if (m_name.isEmpty() || m_executable.isEmpty()) throw std::runtime_error("autostart entry not set up");
#ifdef Q_OS_WIN
    QSettings run(m_location, QSettings::NativeFormat);
    run.setValue(m_name, runCommand(m_executable));
    // Pushes the value out before the status is read, so that a refused write is reported.
    run.sync();
    if (run.status() != QSettings::NoError) throw std::runtime_error("cannot write the Run key");
#else
    if (!QDir().mkpath(m_location)) throw std::runtime_error("cannot create the autostart folder");
    // The old entry stays in place until commit() replaces it whole, which also drops a
    // Hidden=true the user had set.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the autostart entry");
    // Both values go into one arg() call: with chained calls, a %2 inside the name would be taken
    // for a placeholder.
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=%1\n"
                             "Exec=%2\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeString(m_name), desktopExec(m_executable));
    file.write(text.toUtf8());
    // A failed write() above is remembered by QSaveFile and makes commit() return false.
    if (!file.commit()) throw std::runtime_error("cannot write the autostart entry");
#endif
}
