#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <optional>

class QWidget;

// What the sign-in browser is asked to do: show `authorizeUrl` and catch the
// navigation to `redirectUri` that carries `expectedState`.
struct WebAuthRequest {
    QUrl authorizeUrl;
    QString redirectUri;
    QString expectedState;
    // Hosts the browser may show besides the redirect URI's host; lower case.
    QStringList signInHosts;
    // CAs that a certificate error may be overridden for (the dev CA); empty
    // in production, where every certificate error stays an error.
    QList<QSslCertificate> extraCaCertificates;
};

// Asks the user for the authorization code in a browser over `context`'s
// window. The browser engine is large and most starts never need it, so the
// implementation is a plugin loaded on the first interactive sign-in
// (WebAuthPromptLoader).
class WebAuthPrompt {
public:
    virtual ~WebAuthPrompt() = default;
    // The code, or nothing when the user dismissed the browser or it left the
    // allowed hosts. Resolves with nothing, too, when `context` goes away.
    virtual QCoro::Task<std::optional<QString>> askForCode(QWidget* context, WebAuthRequest request) = 0;
};

#define TESSURO_WEB_AUTH_PROMPT_IID "app.tessuro.WebAuthPrompt/1"
Q_DECLARE_INTERFACE(WebAuthPrompt, TESSURO_WEB_AUTH_PROMPT_IID)
