#include "core/auth/ad_directory_service.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/failure_of.h"

#include <QtTest>

using namespace std::chrono_literals;

// Lets a script be a column of failuresEndTheListing_data, since test data travels through
// QVariant.
Q_DECLARE_METATYPE(DevScript)

namespace {
const QString kToken = u"graph-tok"_qs;
// This text and the two below are compared whole with the message of the failure, so rewording one
// in the service means rewording it here.
const QString kUntrusted = u"O diretório da Microsoft indicou a página seguinte em um endereço não confiável."_qs;
const QString kRepeated = u"O diretório da Microsoft repetiu uma página da listagem."_qs;
const QString kTooMany = u"A listagem do diretório da Microsoft passou do limite de páginas."_qs;
const QString kUsers = u"/v1.0/users"_qs;

// Compared with the raw query as it arrived, so the order of the parameters and the escaping
// count: blanks are %20, while $, commas and parentheses stay as they are.
const QString kAreasQuery =
    u"$filter=accountEnabled%20eq%20true&$count=true&$select=id,accountEnabled,department,mail,userPrincipalName"
    "&$expand=manager($select=id,mail,userPrincipalName,accountEnabled)&$top=100"_qs;
// Also used to build paging links. The row "the first page again" works only while this equals the
// client's own first request, character for character.
const QString kDepartmentsQuery = u"$filter=accountEnabled%20eq%20true&$count=true&$select=department&$top=100"_qs;

// With `times` at 1 the script covers one request and the seeded directory answers the next; at -1
// it goes on answering, which aRepeatedPageStops needs to hand out the same link twice.
DevScript page(const Json& body, int times = -1) {
    DevScript s;
    s.status = 200;
    s.rawBody = json::dump(body);
    s.times = times;
    return s;
}

// Areas are compared as text, so their order, the order of the approvers and the spelling of names
// are all part of the check.
QByteArray areasJson(const QList<AreaApprovers>& areas) {
    Json out = Json::array();
    for (const AreaApprovers& a : areas) out.push_back(a.toJson());
    return json::dump(out);
}
}  // namespace

class TestAdDirectoryService : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Declared after the server, so it is destroyed before the server it talks to.
    std::unique_ptr<AdDirectoryService> service;
    // Valid only after init, which reads it from the running server.
    QString base;  // https://localhost:<port>/v1.0

    void makeService(int maxPages = 200) {
        AdDirectorySettings settings;
        settings.baseUrl = base;
        settings.timeouts.connect = 2s;
        settings.timeouts.receive = 2s;
        settings.extraCaCertificates = DevServer::testCaCertificates();
        settings.maxPages = maxPages;
        service = std::make_unique<AdDirectoryService>(settings);
    }
    // Keeps the order of arrival, so index 0 is the first page and the size is the number of pages
    // asked for.
    QList<DevRequest> graphRequests() const {
        QList<DevRequest> out;
        for (const DevRequest& r : server->requests())
            if (r.path.startsWith(u"/v1.0/"_qs)) out << r;
        return out;
    }

private Q_SLOTS:
    // A QVERIFY that fails in here keeps the test function itself from running.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        QVERIFY(server->listen() != 0);
        // Requests with any other token get 401. The account behind this one is what /v1.0/me
        // answers for.
        server->seed().msAccessTokens.insert(kToken, u"rafael.tavares@grupodornell.com.br"_qs);
        base = server->tlsBaseUrl().toString() + u"/v1.0"_qs;
        makeService();
    }
    void cleanup() {
        service.reset();
        server.reset();
    }

    // Checks the defaults only; the other tests override the address and the timeouts, so they
    // would not notice a change here.
    void standardSettingsPointAtGraph() {
        const AdDirectorySettings s = AdDirectorySettings::standard();
        QVERIFY(s.baseUrl.startsWith(u"https://"_qs));
        QVERIFY(s.baseUrl.endsWith(u"/v1.0"_qs));
        QCOMPARE(s.timeouts.connect, 15s);
        QCOMPARE(s.timeouts.receive, 60s);
    }

    // QString compares null and empty as equal, so the last two rows accept either form of "no
    // department".
    void myDepartment_data() {
        QTest::addColumn<QString>("seeded");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as is") << u"Pesquisa & Desenvolvimento"_qs << u"Pesquisa & Desenvolvimento"_qs;
        QTest::newRow("trimmed") << u"  Recursos Humanos \t"_qs << u"Recursos Humanos"_qs;
        QTest::newRow("blanks only") << u"   "_qs << QString();
        QTest::newRow("none (null)") << QString() << QString();
    }
    void myDepartment() {
        QFETCH(QString, seeded);
        // Index 1 is the account the token belongs to; changing another user would leave the
        // answer as it was.
        server->seed().users[1].department = seeded;
        QTEST(runTask(service->myDepartment(kToken)), "expected");
        // value(0) gives a default request when none was recorded, so a missing call fails the
        // checks below instead of reading past the end of the list.
        const DevRequest r = server->requestsTo(u"/v1.0/me"_qs).value(0);
        QVERIFY(r.tls);
        QCOMPARE(r.rawQuery, "$select=department");
        QCOMPARE(r.header("Authorization"), "Bearer graph-tok");
    }

    void listsDepartmentsOverThreePages() {
        // Twelve members at four a page make three pages, and the links carry skip tokens 4 and 8.
        server->seed().directory.maxPageSize = 4;  // 12 enabled members
        // The lower-case name shows that sorting ignores case: by character code it would come
        // after the capitals, yet it is expected first.
        server->seed().users[4].department = u"almoxarifado"_qs;
        QCOMPARE(runTask(service->listDepartments(kToken)),
                 (QStringList{u"almoxarifado"_qs, u"Jurídico"_qs, u"Pesquisa & Desenvolvimento"_qs,
                              u"Recursos Humanos"_qs, u"Tecnologia da Informação"_qs}));

        const QList<DevRequest> pages = graphRequests();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(QString::fromUtf8(pages[0].rawQuery), kDepartmentsQuery);
        // The skip token is appended to the untouched first query, so the filter and the selected
        // fields hold on later pages too.
        QCOMPARE(QString::fromUtf8(pages[2].rawQuery), kDepartmentsQuery + u"&$skiptoken=8"_qs);
        for (const DevRequest& r : pages) {
            QVERIFY(r.tls);
            QCOMPARE(r.header("ConsistencyLevel"), "eventual");
            QCOMPARE(r.header("Authorization"), "Bearer graph-tok");
        }
    }

    // The seeded directory over three pages: managers listed on a later page
    // than their reports, a disabled and an unlisted manager, a manager with a
    // blank department and a mixed-case address, two mail domains and an
    // address without a domain in one department.
    void departmentsWithManagersFromTheDirectory() {
        // Five a page gives 5 + 5 + 2. Managers can be matched only once the last page is in,
        // because a report may come before its manager.
        server->seed().directory.maxPageSize = 5;
        const QList<AreaApprovers> areas = runTask(service->departmentsWithManagers(kToken));
        // One department appears three times here: once for each of two mail domains and once
        // bare, for the address without a domain. Areas without a usable manager stay, with an
        // empty list.
        QCOMPARE(areasJson(areas), QByteArray(R"([)"
            R"({"name":"Financeiro · Grupodornell","approvers":[]},)"
            R"({"name":"Jurídico · Grupodornell","approvers":["sofia.ramos@grupodornell.com.br"]},)"
            R"({"name":"Pesquisa & Desenvolvimento","approvers":["helena.castro@grupodornell.com.br"]},)"
            R"({"name":"Pesquisa & Desenvolvimento · Dornellagro","approvers":["helena.castro@grupodornell.com.br"]},)"
            R"({"name":"Pesquisa & Desenvolvimento · Grupodornell","approvers":["helena.castro@grupodornell.com.br"]},)"
            R"({"name":"Recursos Humanos · Grupodornell","approvers":[]},)"
            R"({"name":"Tecnologia da Informação · Grupodornell","approvers":["carolina.menezes@grupodornell.com.br","thiago.albuquerque@grupodornell.com.br"]}])"));

        const QList<DevRequest> pages = graphRequests();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(QString::fromUtf8(pages[0].rawQuery), kAreasQuery);
        for (const DevRequest& r : pages) QCOMPARE(r.header("ConsistencyLevel"), "eventual");
    }

    // Together the rows say when a manager counts: the reference is an object with an id and an
    // address, it is not marked disabled, and the same id is listed as a member that is not
    // disabled. A missing accountEnabled counts as enabled.
    void areaAndManagerRules_data() {
        QTest::addColumn<QByteArray>("members");  // the "value" of one page
        QTest::addColumn<QByteArray>("areas");

        // Member m is listed and enabled, but the reference to it says disabled, and that is
        // enough to drop it.
        QTest::newRow("disabled manager: area without approvers")
            << QByteArray(R"([{"id":"m","department":"TI","mail":"m@a.com"},
                 {"id":"1","department":"TI","mail":"x@a.com","manager":{"id":"m","mail":"m@a.com","accountEnabled":false}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":[]}])");
        QTest::newRow("manager never listed is dropped")
            << QByteArray(R"([{"id":"1","department":"TI","mail":"x@a.com","manager":{"id":"z","mail":"z@a.com"}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":[]}])");
        // The reverse case: the reference says nothing, but the listed member is disabled. It
        // neither approves for TI nor brings its own department into the result.
        QTest::newRow("disabled member counts for nothing")
            << QByteArray(R"([{"id":"m","accountEnabled":false,"department":"Comercial","mail":"m@a.com"},
                 {"id":"1","department":"TI","mail":"x@a.com","manager":{"id":"m","mail":"m@a.com"}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":[]}])");
        QTest::newRow("blank-department member still manages; e-mail lower-cased")
            << QByteArray(R"([{"id":"m","department":"   ","mail":"M@A.com"},
                 {"id":"1","department":"Jurídico","accountEnabled":true,"mail":"x@a.com","manager":{"id":"m","mail":" Maria.X@A.COM "}}])")
            << QByteArray(R"([{"name":"Jurídico · A","approvers":["maria.x@a.com"]}])");
        // Members 1 and 2 give Acme and Beta, the second through its userPrincipalName. Members 3,
        // 4 and 5 have no @, nothing after it, or nothing before the first dot, so they share the
        // bare "P&D".
        QTest::newRow("domains split a department; no usable address: department alone")
            << QByteArray(R"([{"id":"1","department":"P&D","mail":"a@acme.com.br"},
                 {"id":"2","department":"P&D","mail":null,"userPrincipalName":"b@beta.com"},
                 {"id":"3","department":"P&D","userPrincipalName":"sem-arroba"},
                 {"id":"4","department":" P&D ","mail":"d@"},
                 {"id":"5","department":"P&D","mail":"e@.com"}])")
            << QByteArray(R"([{"name":"P&D","approvers":[]},{"name":"P&D · Acme","approvers":[]},{"name":"P&D · Beta","approvers":[]}])");
        // The label is the part between @ and the first dot, here " ACME ", which becomes "Acme".
        QTest::newRow("company label trimmed, lower-cased, first letter up")
            << QByteArray(R"([{"id":"1","department":"TI","mail":" X@ ACME .com "}])")
            << QByteArray(R"([{"name":"TI · Acme","approvers":[]}])");
        QTest::newRow("same manager once, e-mails sorted, upn when mail is null")
            << QByteArray(R"([{"id":"z","mail":"zeta@a.com"},{"id":"b","mail":null,"userPrincipalName":"Beta@A.com"},
                 {"id":"1","department":"TI","mail":"x@a.com","manager":{"id":"z","mail":"zeta@a.com"}},
                 {"id":"2","department":"TI","mail":"y@a.com","manager":{"id":"b","mail":null,"userPrincipalName":" Beta@A.com"}},
                 {"id":"3","department":"TI","mail":"w@a.com","manager":{"id":"z","mail":"zeta@a.com"}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":["beta@a.com","zeta@a.com"]}])");
        // The ids differ, so duplicates have to be removed by the lower-cased address and not by
        // id. Both managers are listed with an id alone, which is enough to count.
        QTest::newRow("two managers with one e-mail listed once")
            << QByteArray(R"([{"id":"m1"},{"id":"m2"},
                 {"id":"1","department":"TI","mail":"x@a.com","manager":{"id":"m1","mail":"chefe@a.com"}},
                 {"id":"2","department":"TI","mail":"y@a.com","manager":{"id":"m2","mail":"CHEFE@a.com"}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":["chefe@a.com"]}])");
        QTest::newRow("manager not an object, or without id or e-mail")
            << QByteArray(R"([{"id":"m","mail":"m@a.com"},
                 {"id":"1","department":"TI","mail":"x@a.com","manager":"m"},
                 {"id":"2","department":"TI","mail":"y@a.com","manager":{"mail":"m@a.com"}},
                 {"id":"3","department":"TI","mail":"w@a.com","manager":{"id":"m","mail":"  "}}])")
            << QByteArray(R"([{"name":"TI · A","approvers":[]}])");
        // By character code "Beta" would come first; ignoring case gives alfa, Beta, gama.
        QTest::newRow("non-object items skipped; department keeps its case; sorted ignoring case")
            << QByteArray(R"(["x",7,{"id":"1","department":"gama"},{"id":"2","department":"Beta"},{"id":"3","department":"alfa"}])")
            << QByteArray(R"([{"name":"alfa","approvers":[]},{"name":"Beta","approvers":[]},{"name":"gama","approvers":[]}])");
    }
    void areaAndManagerRules() {
        QFETCH(QByteArray, members);
        Json body = Json::object();
        body["value"] = Json::parse(members.toStdString());
        // The body has no next link, so the listing ends after this one page.
        server->script("GET", kUsers, page(body));
        QTEST(areasJson(runTask(service->departmentsWithManagers(kToken))), "areas");
    }

    void failuresEndTheListing_data() {
        QTest::addColumn<DevScript>("script");
        QTest::addColumn<int>("status");  // -1: no status expected
        DevScript forbidden;
        forbidden.status = 403;
        forbidden.rawBody = R"({"error":{"code":"Authorization_RequestDenied"}})";
        DevScript text;
        text.status = 200;
        text.rawBody = "value";
        text.contentType = "text/plain";
        DevScript dropped;
        dropped.drop = true;
        // The first page is good and the second fails, so the listing must fail as a whole instead
        // of returning the part it has.
        Json laterPage = Json::object();
        laterPage["value"] = Json::parse(R"([{"id":"1","department":"TI"}])");
        // The server's port is not known while the rows are built, so a placeholder stands here
        // until the test function fills in the address.
        laterPage["@odata.nextLink"] = "{base}/users/missing?$skiptoken=1";  // 404 on page two
        QTest::newRow("403") << forbidden << 403;
        QTest::newRow("not an object") << page(Json::array()) << -1;
        QTest::newRow("not JSON") << text << -1;
        QTest::newRow("connection dropped") << dropped << -1;
        QTest::newRow("second page fails") << page(laterPage) << 404;
        // An empty script marks the row in which nothing is scripted and the server forgets its
        // tokens instead.
        QTest::newRow("unknown token") << DevScript{} << 401;
    }
    void failuresEndTheListing() {
        QFETCH(DevScript, script);
        QFETCH(int, status);
        if (script.rawBody) script.rawBody->replace("{base}", base.toUtf8());
        if (script.status != 0 || script.drop) server->script("GET", kUsers, script);
        else server->seed().msAccessTokens.clear();
        // Both listings go through the same failures, so neither can turn one into an empty
        // result.
        for (int op = 0; op < 2; ++op) {
            const auto failure = failureOf<AppError>([&] {
                if (op == 0) runTask(service->listDepartments(kToken));
                else runTask(service->departmentsWithManagers(kToken));
            });
            QVERIFY(failure);
            if (status > 0) QCOMPARE(failure->status(), status);
        }
    }

    void myDepartmentFailures() {
        QCOMPARE(failureOf<AppError>(service->myDepartment(u"unknown"_qs))->status(), 401);
        // A 200 whose body is an array is a failure, not a person without a department.
        server->script("GET", u"/v1.0/me"_qs, page(Json::array()));
        QVERIFY(failureOf<AppError>(service->myDepartment(kToken)));
    }

    // Paging links go only to the configured Graph host and port over https,
    // each at most once; anything else ends the listing before a request.
    void nextLinkIsFollowedOnlyWithinGraph_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");  // empty: the listing succeeds
        QTest::addColumn<int>("graphRequests");
        // A second server really listens on this port, so a link that was followed would show up
        // in its requests.
        QTest::newRow("another port") << u"https://localhost:{other}/v1.0/users?$skiptoken=4"_qs << kUntrusted << 1;
        // The same machine by another name: the host is compared as text, not by where it leads.
        QTest::newRow("another host") << u"https://127.0.0.1:{port}/v1.0/users?$skiptoken=4"_qs << kUntrusted << 1;
        QTest::newRow("plain http") << u"http://localhost:{port}/v1.0/users?$skiptoken=4"_qs << kUntrusted << 1;
        QTest::newRow("relative") << u"/v1.0/users?$skiptoken=4"_qs << kUntrusted << 1;
        QTest::newRow("empty") << QString() << kUntrusted << 1;
        QTest::newRow("the first page again") << u"{base}/users?"_qs + kDepartmentsQuery << kRepeated << 1;
        // Skip token 8 leads to the last four of twelve members, so the listing ends there, after
        // two requests.
        QTest::newRow("host in capitals is the same host")
            << u"HTTPS://LOCALHOST:{port}/v1.0/users?"_qs + kDepartmentsQuery + u"&$skiptoken=8"_qs << QString() << 2;
    }
    void nextLinkIsFollowedOnlyWithinGraph() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        DevServer other;
        QVERIFY(other.listenTls() != 0);
        server->seed().directory.maxPageSize = 4;
        link.replace(u"{base}"_qs, base)
            .replace(u"{port}"_qs, QString::number(server->tlsBaseUrl().port()))
            .replace(u"{other}"_qs, QString::number(other.tlsBaseUrl().port()));
        Json first = Json::object();
        first["value"] = Json::parse(R"([{"department":"TI"}])");
        first["@odata.nextLink"] = json::fromQString(link);
        // Scripted for one request only, so a link that is followed reaches the seeded directory.
        server->script("GET", kUsers, page(first, 1));

        if (message.isEmpty()) runTask(service->listDepartments(kToken));
        else QCOMPARE(messageOf(service->listDepartments(kToken)), message);
        // A count of 1 proves the link was refused before anything was sent to it.
        QTEST(int(graphRequests().size()), "graphRequests");
        QVERIFY(other.requests().isEmpty());
    }

    void nextLinkNotTextIsRefused() {
        Json first = Json::object();
        first["value"] = Json::array();
        // A link that is present but not text is refused; taking it for "no more pages" would pass
        // off a partial list as complete.
        first["@odata.nextLink"] = 42;
        server->script("GET", kUsers, page(first));
        QCOMPARE(messageOf(service->listDepartments(kToken)), kUntrusted);
    }

    void redirectsAreNotFollowed() {
        DevServer other;
        QVERIFY(other.listenTls() != 0);
        DevScript redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", other.tlsBaseUrl().toEncoded() + "/v1.0/me?$select=department"}};
        server->script("GET", u"/v1.0/me"_qs, redirect);
        // The redirect surfaces as a failure with its own status, and the bearer token does not
        // travel to the other server.
        QCOMPARE(failureOf<AppError>(service->myDepartment(kToken))->status(), 302);
        QVERIFY(other.requests().isEmpty());
    }

    void aRepeatedPageStops() {
        Json looping = Json::object();
        looping["value"] = Json::parse(R"([{"department":"TI"}])");
        // This link differs from the first request, so it is followed once. Page two carries it
        // again, and that is the repeat: two requests in all.
        looping["@odata.nextLink"] = json::fromQString(base + u"/users?$skiptoken=same"_qs);
        server->script("GET", kUsers, page(looping));
        QCOMPARE(messageOf(service->departmentsWithManagers(kToken)), kRepeated);
        QCOMPARE(graphRequests().size(), 2);
    }

    void pageCap_data() {
        QTest::addColumn<int>("maxPages");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("graphRequests");
        // The limit counts pages fetched: three pages fit a limit of 3 exactly. With a limit of 2
        // the second page still has a link, so the listing fails without asking for the third.
        QTest::newRow("three pages allowed") << 3 << QString() << 3;
        QTest::newRow("two pages allowed") << 2 << kTooMany << 2;
        QTest::newRow("one page allowed") << 1 << kTooMany << 1;
    }
    void pageCap() {
        QFETCH(int, maxPages);
        QFETCH(QString, message);
        makeService(maxPages);
        server->seed().directory.maxPageSize = 4;  // three pages
        if (message.isEmpty()) runTask(service->listDepartments(kToken));
        else QCOMPARE(messageOf(service->listDepartments(kToken)), message);
        QTEST(int(graphRequests().size()), "graphRequests");
    }
};


// No test here needs a window, so a core application is enough to run the event loop.
QTEST_GUILESS_MAIN(TestAdDirectoryService)
#include "tst_ad_directory_service.moc"
