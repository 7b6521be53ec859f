#pragma once

// The sign-in browser's two decisions, kept apart from the browser itself so
// that code without it (the protocol steps, their tests) can make them too.
// Inline: the sign-in plugin compiles them into its own module.

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace webauth {

// The code carried by `url` when it is the redirect URI (scheme and host
// ignoring case, path exactly; port and fragment not compared) with "state"
// exactly `expectedState`; nothing otherwise.
inline std::optional<QString> extractCodeIfValid(const QUrl& url, const QUrl& redirectUri,
                                                 const QString& expectedState) {
    if (!url.isValid() || !redirectUri.isValid() || url.scheme().isEmpty() ||
        redirectUri.scheme().isEmpty())
        return std::nullopt;
    if (url.scheme().compare(redirectUri.scheme(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (url.host().compare(redirectUri.host(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (url.path() != redirectUri.path()) return std::nullopt;

    const QUrlQuery query(url);
    const QString state = QStringLiteral("state");
    if (!query.hasQueryItem(state) || query.queryItemValue(state, QUrl::FullyDecoded) != expectedState)
        return std::nullopt;
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

// True when `chain` (leaf first) verifies up to one of `trusted` for `host`,
// and the only complaint is that this root is not a system CA.
inline bool isTrustedChain(const QList<QSslCertificate>& chain, const QString& host,
                           const QList<QSslCertificate>& trusted) {
    if (trusted.isEmpty() || chain.isEmpty() || host.isEmpty()) return false;
    // A root the server sends along takes no part: only ours may end the path.
    QList<QSslCertificate> path;
    for (const QSslCertificate& certificate : chain) {
        if (!certificate.isNull() && !certificate.isSelfSigned()) path << certificate;
    }
    if (path.isEmpty()) return false;
    path += trusted;
    // Signatures, dates and the host are checked; the one complaint allowed
    // is that the path ends at one of our roots, which the system lacks.
    const QList<QSslError> errors = QSslCertificate::verify(path, host);
    return errors.size() == 1 && errors.first().error() == QSslError::SelfSignedCertificateInChain &&
           trusted.contains(errors.first().certificate());
}

}  // namespace webauth
