#include "core/auth/web_auth_loader.h"

#include "core/auth/web_auth_prompt.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace {

// Never unloaded: the browser engine cannot be torn down and started again
// in one process.
WebAuthPrompt* loadedPrompt = nullptr;

}  // namespace

void WebAuthPromptLoader::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's views render through Qt Quick on OpenGL only; elsewhere
    // (Windows) the scene graph would pick another API.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
}

QString WebAuthPromptLoader::pluginFolder() {
    const QString overridden = qEnvironmentVariable("TESSURO_PLUGIN_DIR");
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

WebAuthPrompt& WebAuthPromptLoader::prompt() {
    if (loadedPrompt) return *loadedPrompt;
    // Without a suffix: the loader adds the platform's own (.so, .dll).
    QPluginLoader loader(QDir(pluginFolder()).filePath(QStringLiteral("tessuro_web_auth")));
    QObject* instance = loader.instance();
    if (!instance) {
        qCWarning(lcApp).noquote() << "sign-in browser plugin not loaded:" << loader.errorString();
        throw WebAuthUnavailableError();
    }
    auto* prompt = qobject_cast<WebAuthPrompt*>(instance);
    if (!prompt) {
        qCWarning(lcApp).noquote() << "sign-in browser plugin" << loader.fileName()
                                   << "does not offer" << TESSURO_WEB_AUTH_PROMPT_IID;
        throw WebAuthUnavailableError();
    }
    loadedPrompt = prompt;
    return *prompt;
}
