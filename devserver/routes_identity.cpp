/*
 * Takes a browser through sign-in and then trades the result for tokens. The authorize route shows
 * an account picker whose links lead back to the same route with a choice; that second pass stores
 * a one-time code and redirects with it. The token route checks the code against what was stored
 * and replies with tokens, or trades a refresh token for a new access token. Codes, tokens and the
 * counter that numbers them live in the server's seed, which both routes share.
 */
#include "dev_server.h"
#include "routes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

// The Microsoft identity platform's v2.0 authorize and token endpoints: an
// account picker over the seeded users, and the authorization-code (PKCE,
// S256 only) and refresh-token grants. Every access token issued is
// registered in DevSeed::msAccessTokens for the Graph and back-end stand-ins.

namespace {

// Padding is left out because a PKCE challenge has none: the 32-byte SHA-256 digest gives 43
// characters, and a trailing = would make the comparison in the token route fail.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The counter is shared by codes, access tokens and refresh tokens, so each takes a new number.
// Starting from 0, one sign-in yields ms-code-1-, ms-at-2- and ms-rt-3-, each followed by 24
// characters made from 18 random bytes.
QString randomToken(const char* prefix, int& counter) {
    QByteArray bytes(18, Qt::Uninitialized);
    QRandomGenerator::global()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(prefix) + QString::number(++counter) + u'-' + base64Url(bytes);
}

// QUrlQuery expects values already percent-encoded, so text goes through here before addQueryItem;
// a bare plus sign, say, would be read as a blank by a form decoder.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString queryValue(const QUrlQuery& query, const QString& key) {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// application/x-www-form-urlencoded, "+" meaning a blank.
QHash<QString, QString> parseForm(const QByteArray& body) {
    QHash<QString, QString> out;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs are replaced before percent-decoding, so an encoded one survives: a%2Bb+c
        // becomes a+b c.
        key.replace('+', ' ');
        value.replace('+', ' ');
        const QString k = QUrl::fromPercentEncoding(key);
        if (!out.contains(k)) out.insert(k, QUrl::fromPercentEncoding(value));
    }
    return out;
}

DevResponse oauthError(int status, const char* error, const QString& description) {
    Json body = Json::object();
    body["error"] = error;
    body["error_description"] = json::fromQString(description);
    return DevResponse::json(body, status);
}

QByteArray page(const QString& title, const QString& body) {
    // The title is escaped here but the body is inserted as markup, so callers must escape what
    // they put in it. Both are filled by one arg call, which does not rescan inserted text; a
    // second call could replace percent codes inside the links.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
               "<title>%1</title><style>"
               "body{margin:0;font-family:'Segoe UI',Arial,sans-serif;background:#fff;color:#1b1b1b}"
               "main{padding:44px 40px}"
               ".marca{font-size:15px;font-weight:600;color:#5e5e5e;letter-spacing:.02em}"
               "h1{font-size:24px;font-weight:600;margin:20px 0 4px}"
               "p{margin:0 0 24px;color:#5e5e5e;font-size:15px}"
               "a.conta{display:flex;align-items:center;gap:14px;padding:12px 8px;"
               "border-top:1px solid #e6e6e6;text-decoration:none;color:inherit}"
               "a.conta:hover{background:#f2f2f2}"
               ".inicial{width:40px;height:40px;border-radius:50%;background:#0f6cbd;color:#fff;"
               "display:flex;align-items:center;justify-content:center;font-weight:600}"
               ".nome{font-size:15px}.email{font-size:13px;color:#5e5e5e}"
               ".rodape{margin-top:28px;font-size:12px;color:#8a8a8a}"
               "</style></head><body><main>%2</main></body></html>")
        .arg(title.toHtmlEscaped(), body)
        .toUtf8();
}

DevResponse errorPage(const QString& reason) {
    // Every refusal of the authorize route ends here as a page in the browser; nothing is sent to
    // the redirect URI.
    const QString body = QStringLiteral("<div class=\"marca\">Entrada corporativa</div>"
                                        "<h1>Não foi possível entrar</h1><p>%1</p>")
                             .arg(reason.toHtmlEscaped());
    return DevResponse::text(page(QStringLiteral("Erro"), body), 400, "text/html; charset=utf-8");
}

DevResponse accountPicker(const DevSeed& seed, const QUrlQuery& query) {
    QString accounts;
    for (const DevUser& user : seed.users) {
        QUrlQuery choice = query;
        // An empty escolha also leads to the picker. Left in the query it would come before the
        // new one and be read first, so picking an account would only show the picker again.
        choice.removeAllQueryItems(QStringLiteral("escolha"));
        choice.addQueryItem(QStringLiteral("escolha"), encoded(user.email));
        const QString href = u'?' + choice.query(QUrl::FullyEncoded);
        accounts += QStringLiteral("<a class=\"conta\" href=\"%1\" data-email=\"%2\">"
                                   "<span class=\"inicial\">%3</span><span>"
                                   "<div class=\"nome\">%4</div><div class=\"email\">%2</div>"
                                   "</span></a>")
                        .arg(href.toHtmlEscaped(), user.email.toHtmlEscaped(),
                             user.name.left(1).toHtmlEscaped(), user.name.toHtmlEscaped());
    }
    const QString body = QStringLiteral("<div class=\"marca\">Entrada corporativa</div>"
                                        "<h1>Escolha uma conta</h1><p>para continuar no Tessuro</p>"
                                        "%1<div class=\"rodape\">Ambiente local de desenvolvimento</div>")
                             .arg(accounts);
    return DevResponse::text(page(QStringLiteral("Entrar"), body), 200, "text/html; charset=utf-8");
}

QString idToken(const DevSeed& seed, const QString& email, const QString& clientId) {
    Json header = Json::object();
    header["alg"] = "none";
    header["typ"] = "JWT";
    Json claims = Json::object();
    claims["aud"] = json::fromQString(clientId);
    claims["email"] = json::fromQString(email);
    claims["preferred_username"] = json::fromQString(email);
    const DevUser* user = seed.findUser(email);
    claims["name"] = json::fromQString(user ? user->name : email);
    return base64Url(json::dump(header)) + u'.' + base64Url(json::dump(claims)) + u'.';
}

// A token reply; a refresh token is issued when `withRefresh`.
DevResponse issueTokens(DevSeed& seed, const QString& email, const QString& clientId,
                        const QString& scope, bool withRefresh) {
    DevIdentitySeed& id = seed.identity;
    // The access token is stored before the reply is built, so tokenEmail can resolve it from the
    // client's first call.
    const QString access = randomToken("ms-at-", id.issued);
    seed.msAccessTokens.insert(access, email);
    Json out = Json::object();
    out["token_type"] = "Bearer";
    out["access_token"] = json::fromQString(access);
    out["id_token"] = json::fromQString(idToken(seed, email, clientId));
    if (withRefresh) {
        const QString refresh = randomToken("ms-rt-", id.issued);
        // Only the e-mail is kept, so a later refresh knows neither the client nor the scope of
        // the first grant.
        id.refreshTokens.insert(refresh, email);
        out["refresh_token"] = json::fromQString(refresh);
    }
    out["expires_in"] = 3600;
    out["scope"] = json::fromQString(scope);
    return DevResponse::json(out);
}

}  // namespace

void registerIdentityRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/{tenant}/oauth2/v2.0/authorize"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString clientId = queryValue(r.query, QStringLiteral("client_id"));
        const QString redirectUri = queryValue(r.query, QStringLiteral("redirect_uri"));
        const QUrl redirect(redirectUri, QUrl::StrictMode);
        // An empty configured id switches this check off.
        if (!seed.identity.clientId.isEmpty() && clientId != seed.identity.clientId)
            return errorPage(QStringLiteral("O aplicativo informado não está registrado."));
        if (queryValue(r.query, QStringLiteral("response_type")) != QLatin1String("code"))
            return errorPage(QStringLiteral("Tipo de resposta não suportado."));
        // A path such as /retorno parses as a valid URL, so the scheme is tested as well; the
        // redirect has to be absolute.
        if (redirectUri.isEmpty() || !redirect.isValid() || redirect.scheme().isEmpty())
            return errorPage(QStringLiteral("Endereço de retorno inválido."));
        const QString challenge = queryValue(r.query, QStringLiteral("code_challenge"));
        if (challenge.isEmpty() ||
            queryValue(r.query, QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
            return errorPage(QStringLiteral("É preciso um desafio PKCE do tipo S256."));

        const QString chosen = queryValue(r.query, QStringLiteral("escolha"));
        // The first visit ends here. The checks above run again on the second one, since the
        // picker's links carry the whole query.
        if (chosen.isEmpty()) return accountPicker(seed, r.query);
        const DevUser* user = seed.findUser(chosen);
        if (!user) return errorPage(QStringLiteral("Conta desconhecida."));

        // The grant keeps what the token route compares later: client, redirect URI text and
        // challenge. The e-mail is the seed's own spelling, not the one in the query.
        DevAuthCode grant;
        grant.email = user->email;
        grant.clientId = clientId;
        grant.redirectUri = redirectUri;
        grant.codeChallenge = challenge;
        grant.scope = queryValue(r.query, QStringLiteral("scope"));
        const QString code = randomToken("ms-code-", seed.identity.issued);
        seed.identity.codes.insert(code, grant);

        QUrl location = redirect;
        // Starting from the redirect URI's own query keeps its parameters, so ?x=1 becomes
        // ?x=1&code=... with the state after it. The state is returned only if it was sent, even
        // when empty, which hasQueryItem can tell and queryValue cannot.
        QUrlQuery back(location);
        back.addQueryItem(QStringLiteral("code"), encoded(code));
        if (r.query.hasQueryItem(QStringLiteral("state")))
            back.addQueryItem(QStringLiteral("state"),
                              encoded(queryValue(r.query, QStringLiteral("state"))));
        location.setQuery(back.query(QUrl::FullyEncoded), QUrl::StrictMode);
        DevResponse response = DevResponse::empty(302);
        response.headers.append({"Location", location.toEncoded()});
        return response;
    });

    server.route("POST", QStringLiteral("/{tenant}/oauth2/v2.0/token"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        DevIdentitySeed& id = seed.identity;
        const QHash<QString, QString> form = parseForm(r.body);
        const QString grantType = form.value(QStringLiteral("grant_type"));
        const QString clientId = form.value(QStringLiteral("client_id"));
        const QString scope = form.value(QStringLiteral("scope"));
        if (clientId.isEmpty())
            return oauthError(400, "invalid_request", QStringLiteral("client_id is missing."));
        if (!id.clientId.isEmpty() && clientId != id.clientId)
            return oauthError(401, "invalid_client", QStringLiteral("Unknown client_id."));

        if (grantType == QLatin1String("authorization_code")) {
            const QString code = form.value(QStringLiteral("code"));
            // The used flag is set on the stored grant itself and the entry stays in the table, so
            // a repeat is told apart from an unknown code.
            auto it = id.codes.find(code);
            if (code.isEmpty() || it == id.codes.end())
                return oauthError(400, "invalid_grant", QStringLiteral("Unknown authorization code."));
            if (it->used)
                return oauthError(400, "invalid_grant", QStringLiteral("The code was already redeemed."));
            // Set before the remaining checks, so one attempt uses up the code even if it fails:
            // after a wrong verifier, the right one gets the already redeemed error and the client
            // has to authorize again.
            it->used = true;
            if (it->clientId != clientId)
                return oauthError(400, "invalid_grant", QStringLiteral("The code belongs to another client."));
            // An exact text comparison: a trailing slash on one side is enough to fail.
            if (it->redirectUri != form.value(QStringLiteral("redirect_uri")))
                return oauthError(400, "invalid_grant", QStringLiteral("redirect_uri does not match."));
            const QByteArray verifier = form.value(QStringLiteral("code_verifier")).toUtf8();
            const QString computed =
                base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
            // An empty verifier also has a digest, so it is refused on its own.
            if (verifier.isEmpty() || computed != it->codeChallenge)
                return oauthError(400, "invalid_grant", QStringLiteral("PKCE verification failed."));
            return issueTokens(seed, it->email, clientId, scope.isEmpty() ? it->scope : scope, true);
        }

        if (grantType == QLatin1String("refresh_token")) {
            const QString token = form.value(QStringLiteral("refresh_token"));
            const QString email = id.refreshTokens.value(token);
            if (token.isEmpty() || email.isEmpty())
                return oauthError(400, "invalid_grant", QStringLiteral("The refresh token is not valid."));
            // With rotation on, the old token is removed and the reply carries a new one. With it
            // off, the old token stays valid and no refresh_token is sent, so the client has to
            // keep the one it has.
            if (id.rotateRefreshTokens) id.refreshTokens.remove(token);
            return issueTokens(seed, email, clientId, scope, id.rotateRefreshTokens);
        }

        return oauthError(400, "unsupported_grant_type",
                          QStringLiteral("Only authorization_code and refresh_token are supported."));
    });
}
