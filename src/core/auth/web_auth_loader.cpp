#include "core/auth/web_auth_loader.h"

#include "core/auth/web_auth_prompt.h"
#include "platform/logging.h"
#include "platform/plugin_loading.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

// Exported by Qt GUI; the setter behind QOpenGLContext::globalShareContext().
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Never unloaded: the browser engine cannot be torn down and started again
// in one process.
WebAuthPrompt* loadedPrompt = nullptr;

}  // namespace

void WebAuthPromptLoader::prepareApplication() {
    // The engine's views render through Qt Quick on OpenGL only; elsewhere
    // (Windows) the scene graph would pick another API.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
}

void WebAuthPromptLoader::prepareBrowserEngine() {
    if (QOpenGLContext::globalShareContext()) return;
    // The context every OpenGL context of the process shares with, which the
    // engine needs before it is loaded. Qt makes it itself when
    // AA_ShareOpenGLContexts is set before the QApplication, but that loads
    // the OpenGL driver on every start; here it is made on the first sign-in.
    auto* shared = new QOpenGLContext(qApp);
    if (!shared->create()) qCWarning(lcApp) << "no OpenGL context for the sign-in browser";
    qt_gl_set_global_share_context(shared);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString WebAuthPromptLoader::pluginFolder() { return plugin_loading::folder(); }

WebAuthPrompt& WebAuthPromptLoader::prompt() {
    if (loadedPrompt) return *loadedPrompt;
    prepareBrowserEngine();
    loadedPrompt = plugin_loading::load<WebAuthPrompt>(QStringLiteral("tessuro_web_auth"));
    if (!loadedPrompt) throw WebAuthUnavailableError();
    return *loadedPrompt;
}
