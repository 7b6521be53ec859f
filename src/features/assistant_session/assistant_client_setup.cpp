/*
 * Plain builders for the assistants' HTTP set-up: a path key cut from an e-mail, timeouts, and the
 * settings that carry them.
 */
#include "features/assistant_session/assistant_client_setup.h"

using namespace std::chrono_literals;

QString assistantUserKey(const QString& email) {
    // The first sign decides: "ana@b@c" gives "ana", and "@b" gives an empty key.
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

ApiTimeouts assistantTimeouts(std::chrono::milliseconds answer) {
    ApiTimeouts timeouts;
    timeouts.connect = 15s;
    timeouts.receive = answer;
    timeouts.send = answer;
    return timeouts;
}

ApiClientSettings assistantHttpSettings(const ApiTimeouts& timeouts,
                                        const CaCertificates& extraCaCertificates) {
    ApiClientSettings out;
    out.timeouts = timeouts;
    out.extraCaCertificates = extraCaCertificates;
    out.defaultHeaders = {{"Content-Type", "application/json"}};
    return out;
}
