#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Points $TESSURO_PLUGIN_DIR at another folder for as long as it lives, then
// restores the folder the test run was given.
class ScopedPluginFolder {
public:
    explicit ScopedPluginFolder(const QString& folder) : m_saved(qgetenv("TESSURO_PLUGIN_DIR")) {
        qputenv("TESSURO_PLUGIN_DIR", folder.toLocal8Bit());
    }
    ~ScopedPluginFolder() { qputenv("TESSURO_PLUGIN_DIR", m_saved); }
    ScopedPluginFolder(const ScopedPluginFolder&) = delete;
    ScopedPluginFolder& operator=(const ScopedPluginFolder&) = delete;

private:
    QByteArray m_saved;
};

// The rows of a test against a plugin folder that cannot serve: the plugin
// is not there, or something else is under its name. The column "content"
// is what UnusablePluginFolder writes.
inline void addUnusablePluginRows() {
    QTest::addColumn<QByteArray>("content");  // of the file under the plugin's name; empty: none
    QTest::newRow("empty folder") << QByteArray();
    QTest::newRow("not a library") << QByteArray("not a plugin\n");
}

// A fresh plugin folder, in use while this lives, holding `content` under
// `fileName` (the plugin's file, suffix included), or nothing when empty.
class UnusablePluginFolder {
public:
    UnusablePluginFolder(const QString& fileName, const QByteArray& content) : m_use(m_folder.path()) {
        m_ready = m_folder.isValid();
        if (m_ready && !content.isEmpty()) {
            QFile file(m_folder.filePath(fileName));
            m_ready = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        }
    }

    bool ready() const { return m_ready; }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    ScopedPluginFolder m_use;
    bool m_ready = false;
};

// Whether a library whose file name contains `name` is mapped into this
// process (Linux; false where /proc is missing).
inline bool libraryMapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(name);
}
