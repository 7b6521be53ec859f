/*
 * Queries Microsoft Graph for departments and their managers, and reduces the raw entries to
 * sorted lists. The public queries rest on getObject, which turns one GET into a JSON object or an
 * exception. Both listings go through listAll, which gathers the pages before anything is
 * evaluated, so a failure on a late page leaves no partial result. The token comes in with each
 * call and is kept in no member.
 */
#include "core/auth/ad_directory_service.h"

#include "core/config/build_settings.h"
#include "core/http/tls_trust.h"

#include <QHash>
#include <QNetworkRequest>
#include <QSet>

#include <algorithm>

namespace {

const QString kUnexpectedAnswer =
    QStringLiteral("O diretório da Microsoft respondeu em um formato inesperado.");
const QString kUntrustedNextPage =
    QStringLiteral("O diretório da Microsoft indicou a página seguinte em um endereço não confiável.");
const QString kRepeatedPage = QStringLiteral("O diretório da Microsoft repetiu uma página da listagem.");
const QString kTooManyPages =
    QStringLiteral("A listagem do diretório da Microsoft passou do limite de páginas.");

// Filter, select and expand go as written; only their blanks are encoded.
const QString kMe = QStringLiteral("/me?$select=department");
const QString kDepartments = QStringLiteral(
    "/users?$filter=accountEnabled%20eq%20true&$count=true&$select=department&$top=100");
const QString kMembersWithManagers = QStringLiteral(
    "/users?$filter=accountEnabled%20eq%20true&$count=true"
    "&$select=id,accountEnabled,department,mail,userPrincipalName"
    "&$expand=manager($select=id,mail,userPrincipalName,accountEnabled)&$top=100");

int effectivePort(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// Only a JSON false counts. Null or the text "false" does not, so an entry is not dropped merely
// because its flag is unreadable.
bool isFalse(const Json& obj, std::string_view key) {
    const Json& v = lenient::member(obj, key);
    return v.is_boolean() && !v.get<bool>();
}

// "mail", or "userPrincipalName" when "mail" is absent or null.
QString addressOf(const Json& obj) {
    return lenient::textForm(obj, lenient::has(obj, "mail") ? "mail" : "userPrincipalName");
}

// "ana@acme.com.br" -> "Acme"; "" without a domain.
QString companyFromEmail(const QString& address) {
    const QString normalised = address.trimmed().toLower();
    const qsizetype at = normalised.indexOf(u'@');
    if (at < 0) return {};
    const QString domain = normalised.mid(at + 1);
    if (domain.isEmpty()) return {};
    const QString label = domain.section(u'.', 0, 0).trimmed();
    if (label.isEmpty()) return label;
    return label.left(1).toUpper() + label.mid(1);
}

// Names that differ only in case compare equal here, so the sorts that use it are stable and keep
// such names in the order they were found.
bool lessIgnoringCase(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

}  // namespace

AdDirectorySettings AdDirectorySettings::standard() {
    AdDirectorySettings s;
    s.baseUrl = QStringLiteral("https://") + QString::fromUtf8(BuildSettings::graphHost) + QStringLiteral("/v1.0");
    s.timeouts.connect = std::chrono::seconds(15);
    s.timeouts.receive = std::chrono::seconds(60);
    s.extraCaCertificates = CaCertificates::extraTrusted();
    return s;
}

namespace {
ApiClientSettings clientSettings(const AdDirectorySettings& s) {
    ApiClientSettings c;
    c.timeouts = s.timeouts;
    c.extraCaCertificates = s.extraCaCertificates;
    c.defaultHeaders = {{"Accept", "application/json"}};
    return c;
}
}  // namespace

// The base URL and the client are built from m_settings, not from the parameter, which has been
// moved from by then. This relies on m_settings being declared before them in the class.
AdDirectoryService::AdDirectoryService(AdDirectorySettings settings)
    : m_settings(std::move(settings)), m_base(m_settings.baseUrl), m_http(clientSettings(m_settings)) {
    // The network layer would carry the Authorization header along a redirect
    // to any host; Graph does not redirect these calls, so a 3xx is a failure.
    m_http.network().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<Json> AdDirectoryService::getObject(QUrl url, HeaderList headers) {
    ApiRequestOptions options;
    options.headers = std::move(headers);
    ApiResponse response = co_await m_http.send("GET", std::move(url), {}, std::move(options));
    // Redirects are not followed, so a 302 ends here as a failure too.
    if (response.status < 200 || response.status > 299) throw HttpClient::statusError(std::move(response));
    if (!response.isJson || !response.data.is_object()) throw AppError(kUnexpectedAnswer);
    co_return std::move(response.data);
}

QCoro::Task<QList<Json>> AdDirectoryService::listAll(QString pathAndQuery, QString graphToken) {
    HeaderList headers;
    headers.append({QByteArray("Authorization"), "Bearer " + graphToken.toUtf8()});
    // Graph asks for this header, together with $count=true in the URL, for its advanced directory
    // queries.
    headers.append({QByteArray("ConsistencyLevel"), QByteArray("eventual")});
    QList<Json> items;
    QUrl url = HttpClient::resolve(m_settings.baseUrl, pathAndQuery);
    // The first address counts as visited, so a link back to the start is caught as a repeat.
    QSet<QString> visited{url.toString(QUrl::FullyEncoded)};
    for (int pages = 1;; ++pages) {
        const Json page = co_await getObject(url, headers);
        for (const Json& item : lenient::array(page, "value"))
            if (item.is_object()) items.append(item);

        const Json& link = lenient::member(page, "@odata.nextLink");
        if (link.is_null()) break;
        // A link of the wrong type must not pass for the last page, or a cut-off listing would
        // look complete.
        if (!link.is_string()) throw AppError(kUntrustedNextPage);
        const QUrl next = QUrl::fromEncoded(QByteArray::fromStdString(link.get<std::string>()));
        // The next request carries the token, so the link is checked before use. A relative link
        // has no scheme and fails, as does the right host on port 8443 when the base uses 443.
        const bool sameGraph = next.isValid() && next.scheme() == QLatin1String("https") &&
                               next.host().compare(m_base.host(), Qt::CaseInsensitive) == 0 &&
                               effectivePort(next) == effectivePort(m_base);
        if (!sameGraph) throw AppError(kUntrustedNextPage);
        // Checked only when another page is announced: with a limit of 200, a listing of exactly
        // 200 pages succeeds, and a link on page 200 throws before request 201.
        if (pages >= m_settings.maxPages) throw AppError(kTooManyPages);
        const QString key = next.toString(QUrl::FullyEncoded);
        if (visited.contains(key)) throw AppError(kRepeatedPage);
        visited.insert(key);
        url = next;
    }
    co_return items;
}

QCoro::Task<QString> AdDirectoryService::myDepartment(QString graphToken) {
    HeaderList headers;
    headers.append({QByteArray("Authorization"), "Bearer " + graphToken.toUtf8()});
    const Json me = co_await getObject(HttpClient::resolve(m_settings.baseUrl, kMe), std::move(headers));
    // Empty is an answer, not a failure: AuthController::resolveDepartment stores it over the
    // earlier department, and falls back on the stored one only after an exception.
    co_return lenient::textForm(me, "department").trimmed();
}

QCoro::Task<QStringList> AdDirectoryService::listDepartments(QString graphToken) {
    const QList<Json> members = co_await listAll(kDepartments, std::move(graphToken));
    QStringList departments;
    QSet<QString> seen;
    for (const Json& member : members) {
        const QString department = lenient::textForm(member, "department").trimmed();
        // The comparison is exact, so "TI" and "ti" both stay in the list.
        if (department.isEmpty() || seen.contains(department)) continue;
        seen.insert(department);
        departments << department;
    }
    std::stable_sort(departments.begin(), departments.end(), lessIgnoringCase);
    co_return departments;
}

// Works in two passes, because a manager may be listed after the people they manage: the first
// collects areas, manager ids and enabled ids, the second keeps the managers found enabled.
QCoro::Task<QList<AreaApprovers>> AdDirectoryService::departmentsWithManagers(QString graphToken) {
    const QList<Json> members = co_await listAll(kMembersWithManagers, std::move(graphToken));

    QStringList areaOrder;                     // areas in order of first appearance
    QHash<QString, QStringList> areaManagers;  // area -> manager ids, each once
    QSet<QString> enabledIds;
    QHash<QString, QString> managerEmails;     // manager id -> e-mail

    for (const Json& member : members) {
        if (isFalse(member, "accountEnabled")) continue;
        const QString id = lenient::textForm(member, "id");
        // Recorded before the department check, so a manager who has no department still counts as
        // enabled.
        if (!id.isEmpty()) enabledIds.insert(id);

        const QString department = lenient::textForm(member, "department").trimmed();
        if (department.isEmpty()) continue;
        const QString company = companyFromEmail(addressOf(member));
        const QString area = company.isEmpty() ? department : department + QStringLiteral(" · ") + company;
        // Registered before the manager is looked at, so an area without a usable manager still
        // appears, with an empty list.
        if (!areaManagers.contains(area)) {
            areaOrder << area;
            areaManagers.insert(area, {});
        }

        const Json& manager = lenient::member(member, "manager");
        if (!manager.is_object() || isFalse(manager, "accountEnabled")) continue;
        const QString managerId = lenient::textForm(manager, "id");
        const QString managerEmail = addressOf(manager).trimmed().toLower();
        if (managerId.isEmpty() || managerEmail.isEmpty()) continue;
        managerEmails.insert(managerId, managerEmail);
        // The key exists by now, and the hash is not changed while this reference is in use.
        QStringList& ids = areaManagers[area];
        if (!ids.contains(managerId)) ids << managerId;
    }

    QList<AreaApprovers> areas;
    for (const QString& area : areaOrder) {
        QStringList emails;
        for (const QString& managerId : areaManagers.value(area)) {
            // A manager never listed as an enabled member is dropped.
            if (!enabledIds.contains(managerId)) continue;
            const QString email = managerEmails.value(managerId);
            // Two manager ids may share one address, which is listed once.
            if (!emails.contains(email)) emails << email;
        }
        std::sort(emails.begin(), emails.end());
        areas.append(AreaApprovers{area, emails});
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const AreaApprovers& a, const AreaApprovers& b) { return lessIgnoringCase(a.name, b.name); });
    co_return areas;
}
