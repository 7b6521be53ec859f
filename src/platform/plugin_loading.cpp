/*
 * Finds a plugin in the plugin folder, loads it through Qt and hands back the interface asked for
 * as an untyped pointer.
 */
#include "platform/plugin_loading.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

QString plugin_loading::folder() {
    const QString overridden = qEnvironmentVariable("TESSURO_PLUGIN_DIR");
    // A variable set to nothing counts as unset.
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

void* plugin_loading::load(const QString& baseName, const char* iid) {
    // Without a suffix: the loader adds the platform's own (.so, .dll).
    QPluginLoader loader(QDir(folder()).filePath(baseName));
    QObject* instance = loader.instance();
    if (!instance) {
        qCWarning(lcPlatform).noquote() << "plugin" << baseName << "not loaded:" << loader.errorString();
        return nullptr;
    }
    // qt_metacast returns a pointer already adjusted to the interface `iid` names, which is why
    // the template in the header can static_cast it from void*.
    void* offered = instance->qt_metacast(iid);
    if (!offered)
        qCWarning(lcPlatform).noquote() << "plugin" << loader.fileName() << "does not offer" << iid;
    return offered;
}
