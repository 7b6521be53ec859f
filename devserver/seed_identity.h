#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An authorization code handed out by the stand-in's authorize page.
struct DevAuthCode {
    QString email;          // the account chosen on the page
    QString clientId;
    QString redirectUri;
    QString codeChallenge;  // S256
    QString scope;
    bool used = false;      // a code is redeemed once
};

// Seed data of the identity stand-in (authorize page and token endpoint).
struct DevIdentitySeed {
    // The one application the token endpoint knows; empty accepts any.
    QString clientId = QStringLiteral("tessuro-dev-client");
    // Refresh replies carry a new refresh token and retire the old one.
    // Off: they carry none, and the old one stays valid.
    bool rotateRefreshTokens = true;

    QHash<QString, DevAuthCode> codes;       // code -> what it was issued for
    QHash<QString, QString> refreshTokens;   // valid refresh token -> e-mail
    int issued = 0;                          // tokens issued so far
};
