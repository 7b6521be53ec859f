#pragma once

#include "core/http/http_client.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>

// What the two assistants' clients share in their set-up.

// The user in an assistant's paths: the e-mail's text before its first at
// sign, the whole e-mail when it has none.
QString assistantUserKey(const QString& email);

// 15 s to connect and `answer` to receive. No limit of its own on sending: a
// large upload may take as long as an answer.
ApiTimeouts assistantTimeouts(std::chrono::milliseconds answer);

// JSON requests within `timeouts`, trusting `extraCaCertificates` as well.
ApiClientSettings assistantHttpSettings(const ApiTimeouts& timeouts,
                                        const CaCertificates& extraCaCertificates);
