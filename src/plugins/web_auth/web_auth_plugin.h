#pragma once

#include "core/auth/web_auth_prompt.h"

#include <QObject>

// The sign-in browser as a plugin: the only code that links the browser
// engine, loaded by WebAuthPromptLoader on the first interactive sign-in.
class WebAuthPlugin : public QObject, public WebAuthPrompt {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSURO_WEB_AUTH_PROMPT_IID)
    Q_INTERFACES(WebAuthPrompt)
public:
    QCoro::Task<std::optional<QString>> askForCode(QWidget* context, WebAuthRequest request) override;
};
