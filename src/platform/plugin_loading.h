#pragma once

#include <QObject>
#include <QString>

// Modules the program loads at run time, from one folder: $TESSURO_PLUGIN_DIR
// when set, else "plugins" beside the executable.
namespace plugin_loading {

QString folder();

// The instance of the plugin `baseName` (without the platform's suffix) as
// the interface `iid`; null, with the reason logged, when it is missing,
// broken or offers something else. A loaded plugin is never unloaded, and a
// failed load is tried again on the next call.
void* load(const QString& baseName, const char* iid);

template <class Interface>
Interface* load(const QString& baseName) {
    return static_cast<Interface*>(load(baseName, qobject_interface_iid<Interface*>()));
}

}  // namespace plugin_loading
