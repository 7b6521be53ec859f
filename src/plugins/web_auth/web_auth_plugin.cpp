/*
 * Forwards a sign-in request to the dialog, which alone creates the browser window.
 */
#include "plugins/web_auth/web_auth_plugin.h"

#include "plugins/web_auth/web_auth_dialog.h"

QCoro::Task<std::optional<QString>> WebAuthPlugin::askForCode(QWidget* context, WebAuthRequest request) {
    return WebAuthDialog::ask(context, std::move(request));
}
