#pragma once

#include "core/auth/area_approvers.h"
#include "core/http/http_client.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

struct AdDirectorySettings {
    QString baseUrl;  // the Graph v1.0 endpoint, e.g. "https://graph.microsoft.com/v1.0"
    ApiTimeouts timeouts;  // connect 15 s, receive 60 s
    CaCertificates extraCaCertificates;
    // Most pages one listing may read; a directory that pages on beyond it is a failure.
    int maxPages = 200;

    // From the build settings: "https://" + graph host + "/v1.0".
    static AdDirectorySettings standard();
};

// Company directory queries on Microsoft Graph with the user's Microsoft
// access token, over a client of its own (no back-end session, no session
// expiry). Every failure passes to the caller, and a listing that fails on
// any page returns nothing. Paging links are followed only to the host and
// port of the base URL over https, never twice and at most maxPages pages,
// so the token goes nowhere else.
class AdDirectoryService {
public:
    explicit AdDirectoryService(AdDirectorySettings settings = AdDirectorySettings::standard());

    // The user's own department, trimmed; "" when the directory has none.
    QCoro::Task<QString> myDepartment(QString graphToken);
    // The distinct non-empty departments of enabled members, sorted ignoring case.
    QCoro::Task<QStringList> listDepartments(QString graphToken);
    // The areas (department, with " · " and the company from the address)
    // with the e-mails of their members' enabled managers, sorted ignoring case.
    QCoro::Task<QList<AreaApprovers>> departmentsWithManagers(QString graphToken);

    const AdDirectorySettings& settings() const { return m_settings; }

private:
    QCoro::Task<Json> getObject(QUrl url, HeaderList headers);
    // Every object item of "value" over all pages.
    QCoro::Task<QList<Json>> listAll(QString pathAndQuery, QString graphToken);

    AdDirectorySettings m_settings;
    QUrl m_base;
    HttpClient m_http;
};
