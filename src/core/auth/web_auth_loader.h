#pragma once

#include "platform/app_error.h"

#include <QString>

class WebAuthPrompt;

// The sign-in browser could not be opened: its plugin is missing, broken, or
// not the one this program expects.
class WebAuthUnavailableError : public AppError {
public:
    static inline const QString kMessage =
        QStringLiteral("Não foi possível abrir a janela de entrada da Microsoft. Reinstale o Tessuro.");
    WebAuthUnavailableError() : AppError(kMessage) {}
};

// Finds and loads the sign-in browser plugin, once per process: the browser
// engine's libraries are mapped only when somebody signs in interactively.
class WebAuthPromptLoader {
public:
    WebAuthPromptLoader() = delete;

    // What the browser engine needs set before the QApplication exists, for
    // it to start when loaded later: the scene graph on OpenGL. Links nothing
    // of the engine and loads nothing.
    static void prepareApplication();
    // What it needs once the application runs, before the plugin is loaded:
    // the process's shared OpenGL context. Done by prompt().
    static void prepareBrowserEngine();

    // The folder the plugin is looked for in: $TESSURO_PLUGIN_DIR when set,
    // else "plugins" beside the executable.
    static QString pluginFolder();
    // The plugin's prompt, loaded on the first call. Throws
    // WebAuthUnavailableError (and logs why) when it cannot be loaded; the
    // next call tries again.
    static WebAuthPrompt& prompt();
};
