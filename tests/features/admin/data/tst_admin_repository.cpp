/*
 * Drives AdminRepository through a real ApiClient that sends its requests to a DevServer started
 * for each test. A test either lets the server answer from its seeded users and sessions or
 * scripts the raw reply for one method and path. It then checks the value returned, the AppError
 * raised, or the requests the server recorded. Server, client and repository are built in that
 * order before each test and torn down in reverse, and the client's expiry callback feeds a
 * counter that shows which failures end the session.
 */
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/admin/data/admin_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

// QtTest keeps column values in QVariant, so DevScript has to be a registered metatype before it
// can be a data column. The macro must stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(DevScript)

namespace {
// Seeded as a user, searched for and sent inside a path. A "/" left unescaped there would split
// the address into two segments.
const QString kOdd = u"ana+ti/ops@grupodornell.com.br"_qs;  // "+" and "/" in one path segment

// The bytes go out untouched, so a row can send broken JSON, a wrong top-level type or nothing at
// all. The defaults describe a successful JSON reply.
DevScript body(QByteArray raw, int status = 200, QByteArray type = "application/json") {
    DevScript s;
    s.status = status;
    s.rawBody = std::move(raw);
    s.contentType = std::move(type);
    return s;
}
}  // namespace

// QtTest runs the private slots as tests, pairs each with its "_data" slot by name, and calls init
// and cleanup around every data row, so no row sees the scripts or the seed changes of another.
class TestAdminRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Handed to each new ApiClient but not rebuilt by init, so the same object serves the whole
    // run.
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AdminRepository> repo;
    // Times the client reported the session as ended in the current test; init sets it back to 0.
    int expiries = 0;

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // A result of 0 means the server is not listening. QVERIFY then leaves init and the test
        // itself is not run, so nothing uses a base address that does not work.
        QVERIFY(server->listen() != 0);
        DevUser odd;
        odd.email = kOdd;
        odd.name = u"Ana Operações"_qs;
        odd.department = u"Tecnologia da Informação"_qs;
        // Appended after the users already in the seed, which is why the unfiltered search expects
        // this address last.
        server->seed().users << odd;
        // An administrator's back-end session.
        server->seed().sessions.insert(u"session-1"_qs, u"carolina.menezes@grupodornell.com.br"_qs);
        // The short receive limit keeps a reply that does not come from holding up the run for
        // long.
        ApiClientSettings settings;
        settings.timeouts.receive = 2s;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, settings);
        // Must equal the session key seeded above, since that key ties the requests to an
        // administrator; with another token the tests would run without those rights.
        api->setSessionToken(u"session-1"_qs);
        expiries = 0;
        // The callback captures this and ignores its argument: the tests care how often a session
        // ended, not which one.
        api->onSessionExpired = [this](const std::optional<QString>&) { ++expiries; };
        repo = std::make_unique<AdminRepository>(*api);
    }
    // Undoes init backwards: the repository was built on the client and the client on the server's
    // address, so neither outlives what it uses.
    void cleanup() {
        repo.reset();
        api.reset();
        server.reset();
    }

    // --- records ---------------------------------------------------------

    void userRecordReadsLeniently_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("initials");

        // The name keeps its outer and doubled blanks, the number 7 becomes the text "7", and the
        // initials come from the first and last words, skipping the middle one.
        QTest::newRow("full") << QByteArray(R"({"email":"a@x","display_name":" Ana  Maria Souza ","name":"n","dept":"TI","permissions":["avisos",7],"is_admin":true})")
                              << u" Ana  Maria Souza "_qs << u"TI"_qs << QStringList{u"avisos"_qs, u"7"_qs} << true << u"AS"_qs;
        // A null display_name counts as absent and gives way to name, while company stands in for
        // the missing dept. A single word yields one initial, in upper case.
        QTest::newRow("name fallback") << QByteArray(R"({"email":"a@x","display_name":null,"name":"bruno","company":"Dornell Agro"})")
                                       << u"bruno"_qs << u"Dornell Agro"_qs << QStringList{} << false << u"B"_qs;
        // The text "true" is not a JSON boolean, so it grants no administrator right.
        QTest::newRow("e-mail as name") << QByteArray(R"({"email":"carla@x","is_admin":"true"})")
                                        << u"carla@x"_qs << QString() << QStringList{} << false << u"C"_qs;
        // An empty string is a present value, unlike null, so it stops the fallback to name. The
        // initials still give a letter instead of "?".
        QTest::newRow("empty display name stays") << QByteArray(R"({"email":"davi@x","display_name":"","name":"Davi"})")
                                                  << QString() << QString() << QStringList{} << false << u"D"_qs;
        // A permissions value that is not a list reads as no permissions; it is not wrapped into a
        // list of one. "?" is the initial when there is nothing to take one from.
        QTest::newRow("nothing") << QByteArray(R"({"permissions":"avisos"})")
                                 << QString() << QString() << QStringList{} << false << u"?"_qs;
    }
    void userRecordReadsLeniently() {
        QFETCH(QByteArray, json);
        const UserRecord u = UserRecord::fromJson(Json::parse(json.toStdString()));
        QTEST(u.name, "name");
        QTEST(u.dept, "dept");
        QTEST(u.permissions, "permissions");
        QTEST(u.isAdmin, "isAdmin");
        QTEST(u.initials(), "initials");
    }

    void adminRecordReadsLeniently() {
        // The trailing underscore keeps this local from hiding the server member.
        const AdminRecord server_ = AdminRecord::fromJson(Json::parse(
            R"({"email":"a@x","display_name":"Ana","source":"servidor","removable":true,"logged_in":true})"));
        QCOMPARE(server_, (AdminRecord{u"a@x"_qs, u"Ana"_qs, u"servidor"_qs, true, true}));
        QVERIFY(server_.fromServer());
        const AdminRecord bare = AdminRecord::fromJson(Json::parse(R"({"removable":"true","logged_in":1})"));
        // Neither "true" nor 1 passes as a boolean, so both flags stay false, and a missing source
        // reads as "app", which fromServer() answers with false.
        QCOMPARE(bare, (AdminRecord{QString(), QString(), u"app"_qs, false, false}));
        QVERIFY(!bare.fromServer());
    }

    // --- users and rights ----------------------------------------------------

    void searchUsersFilters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("emails");
        const QString d = u"@grupodornell.com.br"_qs;
        // The list is compared as a whole, so this row fixes the order as well as the content.
        QTest::newRow("empty keeps all, in order")
            << QString() << QStringList{"carolina.menezes" + d, "rafael.tavares" + d, "juliana.ribeiro" + d,
                                        "thiago.albuquerque" + d, "beatriz.fonseca" + d, kOdd};
        QTest::newRow("name, any case") << u"RIBEIRO"_qs << QStringList{"juliana.ribeiro" + d};
        QTest::newRow("e-mail part") << u"ti/ops"_qs << QStringList{kOdd};
        QTest::newRow("accented name") << u"operações"_qs << QStringList{kOdd};
        // The leading blank is part of the text searched for, and no name or address contains it.
        QTest::newRow("not trimmed") << u" juliana"_qs << QStringList{};
    }
    void searchUsersFilters() {
        QFETCH(QString, query);
        QFETCH(QStringList, emails);
        QStringList got;
        for (const UserRecord& u : runTask(repo->searchUsers(query))) got << u.email;
        QCOMPARE(got, emails);
        // Shows that the token set in init travels as a bearer header; last() picks the request
        // this search just made.
        QCOMPARE(server->requestsTo(u"/api/dashboard/users"_qs).last().header("Authorization"), "Bearer session-1");
    }

    void searchUsersRejectsMalformedAnswers_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("fails");
        // A missing list means no users, while a list of the wrong type is an error.
        QTest::newRow("no users") << QByteArray(R"({})") << false;
        QTest::newRow("users not a list") << QByteArray(R"({"users":{"a":1}})") << true;
        // One bad item fails the whole answer, even though the first item is good. The
        // administrators' list differs: it skips such items.
        QTest::newRow("item not an object") << QByteArray(R"({"users":[{"email":"a@x"},"b@x"]})") << true;
        QTest::newRow("body not an object") << QByteArray(R"([{"email":"a@x"}])") << true;
        QTest::newRow("empty body") << QByteArray() << true;
    }
    void searchUsersRejectsMalformedAnswers() {
        QFETCH(QByteArray, raw);
        QFETCH(bool, fails);
        // The scripted reply takes the place of the answer the server would build from its seed.
        server->script("GET", u"/api/dashboard/users"_qs, body(raw));
        if (fails) QVERIFY(failureOf<AppError>(repo->searchUsers({})));
        else QVERIFY(runTask(repo->searchUsers({})).isEmpty());
    }

    // Checks both ends of the trip: the seeded user really changed, and the recorded paths carried
    // the address as one segment.
    void oddEmailReachesBothRightsEndpointsIntact() {
        QCOMPARE(runTask(repo->setAdmin(kOdd, true)), true);
        runTask(repo->setPermissions(kOdd, {u"avisos"_qs, u"bot:42"_qs}));

        const DevUser* user = server->seed().findUser(kOdd);
        // The pointer is tested first, so an unknown address fails the check instead of being
        // dereferenced.
        QVERIFY(user && user->isAdmin);
        QCOMPARE(user->permissions, (QStringList{u"avisos"_qs, u"bot:42"_qs}));
        QStringList puts;
        for (const DevRequest& r : server->requests()) {
            if (r.method != "PUT") continue;
            // Splitting /api/dashboard/users/<e-mail>/admin gives five segments, with the address
            // at index 3 and the action at index 4. An unescaped "/" in the address would make
            // six.
            QCOMPARE(r.segments.size(), 5);
            QCOMPARE(r.segments.at(3), kOdd);
            puts << r.segments.at(4) + u' ' + QString::fromUtf8(r.body);
        }
        // Fixes the order of the two calls and the exact bytes of each body.
        QCOMPARE(puts, (QStringList{uR"(admin {"is_admin":true})"_qs, uR"(permissions {"permissions":["avisos","bot:42"]})"_qs}));
    }

    void setAdminReadsTheReportedState_data() {
        QTest::addColumn<bool>("promote");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        // Without "is_admin" the change asked is the change made.
        QTest::newRow("demotion, empty body") << false << QByteArray() << 200 << false;
        QTest::newRow("demotion, 204") << false << QByteArray() << 204 << false;
        QTest::newRow("demotion, object without is_admin") << false << QByteArray(R"({"ok":true})") << 200 << false;
        // A body that is not an object is treated like one without the key: the requested state is
        // returned and no error is raised.
        QTest::newRow("demotion, not an object") << false << QByteArray(R"([true])") << 200 << false;
        QTest::newRow("promotion, empty body") << true << QByteArray() << 200 << true;
        QTest::newRow("promotion, 204") << true << QByteArray() << 204 << true;
        QTest::newRow("promotion, object without is_admin") << true << QByteArray(R"({"ok":true})") << 200 << true;
        // The reported state wins over the requested one: a demotion was asked, the server says
        // true, and the caller gets true.
        QTest::newRow("demotion kept by the server") << false << QByteArray(R"({"is_admin":true})") << 200 << true;
        QTest::newRow("demotion reported") << false << QByteArray(R"({"email":"x","is_admin":false})") << 200 << false;
        QTest::newRow("promotion refused") << true << QByteArray(R"({"is_admin":false})") << 200 << false;
        // A key that is present but not a boolean reads as false, even for a promotion. The
        // fallback to the requested state applies when the key is absent, so null counts as false
        // too.
        QTest::newRow("is_admin not a boolean") << true << QByteArray(R"({"is_admin":"true"})") << 200 << false;
        QTest::newRow("is_admin null") << true << QByteArray(R"({"is_admin":null})") << 200 << false;
    }
    void setAdminReadsTheReportedState() {
        QFETCH(bool, promote);
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        const QString path = u"/api/dashboard/users/"_qs + kOdd + u"/admin"_qs;  // the decoded path
        server->script("PUT", path, body(raw, status));
        QTEST(runTask(repo->setAdmin(kOdd, promote)), "result");
        // One call makes exactly one request to this path, so the result comes from the PUT's own
        // reply.
        QCOMPARE(server->requestsTo(path).size(), 1);
    }

    void failuresReachTheCaller() {
        // The stand-in refuses to demote an administrator of its own configuration.
        const QString carolina = u"carolina.menezes@grupodornell.com.br"_qs;
        QCOMPARE(messageOf(repo->setAdmin(carolina, false)),
                 u"Administrador definido no servidor não pode ser removido."_qs);
        // An unknown address is an error for the caller, not a silent success.
        QCOMPARE(messageOf(repo->setPermissions(u"ninguem@x"_qs, {})), u"Usuário não encontrado."_qs);

        api->setSessionToken(std::nullopt);  // no session: 401 ends it
        QVERIFY(failureOf<AppError>(repo->listAdministrators()));
        QVERIFY(failureOf<AppError>(repo->setAccessRules(AccessRules::empty())));
        // Two calls without a token give two reports: the client does not fall silent after the
        // first.
        QCOMPARE(expiries, 2);
    }

    // --- administrators ------------------------------------------------------

    void listsAdministrators() {
        // Adds an administrator who is not in the server's configuration, so the list below holds
        // both sources.
        QVERIFY(runTask(repo->setAdmin(u"juliana.ribeiro@grupodornell.com.br"_qs, true)));
        const QList<AdminRecord> admins = runTask(repo->listAdministrators());
        // The configured administrators come first and are not removable; the promoted one follows
        // with source "app" and can be removed. The second entry has an empty name and has not
        // logged in.
        const QList<AdminRecord> expected = {
            {u"carolina.menezes@grupodornell.com.br"_qs, u"Carolina Menezes"_qs, u"servidor"_qs, false, true},
            {u"ti.plantao@grupodornell.com.br"_qs, QString(), u"servidor"_qs, false, false},
            {u"juliana.ribeiro@grupodornell.com.br"_qs, u"Juliana Ribeiro"_qs, u"app"_qs, true, true},
        };
        QCOMPARE(admins, expected);
        QVERIFY(admins[0].fromServer() && !admins[2].fromServer());
    }

    void administratorsAnswerShapes_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QStringList>("emails");  // {"<fails>"} when the call must fail
        // Here a body that is not an object gives an empty list, whereas the user search fails on
        // the same shape.
        QTest::newRow("not an object") << QByteArray(R"([{"email":"a@x"}])") << QStringList{};
        QTest::newRow("no admins") << QByteArray(R"({"users":[]})") << QStringList{};
        QTest::newRow("items not objects skipped") << QByteArray(R"({"admins":["a@x",{"email":"b@x"},null]})")
                                                   << QStringList{u"b@x"_qs};
        QTest::newRow("admins not a list") << QByteArray(R"({"admins":{"email":"a@x"}})")
                                           << QStringList{u"<fails>"_qs};
    }
    void administratorsAnswerShapes() {
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, emails);
        server->script("GET", u"/api/admin/administrators"_qs, body(raw));
        QStringList got;
        // Turning the failure into a marker list lets one column hold both outcomes. An exception
        // of another type is not caught here, so it cannot pass for the expected failure.
        try {
            for (const AdminRecord& a : runTask(repo->listAdministrators())) got << a.email;
        } catch (const AppError&) {
            got = QStringList{u"<fails>"_qs};
        }
        QCOMPARE(got, emails);
    }

    // --- department rules ----------------------------------------------------

    void rulesRoundTrip() {
        const AccessRules seeded = runTask(repo->getAccessRules());
        QCOMPARE(seeded.departmentsFor(u"machines"_qs), QStringList{u"Tecnologia da Informação"_qs});
        // The lookup by department ignores case and outer blanks: the stored name is "Recursos
        // Humanos".
        QCOMPARE(seeded.grantsForDepartment(u" recursos humanos "_qs), QStringList{u"avisos"_qs});

        // withDepartments returns a new table and leaves the const one as it was. An empty list
        // removes the key, so "machines" does not appear in the body sent below.
        const AccessRules edited = seeded.withDepartments(u"machines"_qs, {})
                                       .withDepartments(u"equipe"_qs, {u"Infra"_qs, u"Sistemas"_qs});
        runTask(repo->setAccessRules(edited));
        QCOMPARE(server->requestsTo(u"/api/config/access-rules"_qs).last().body,
                 QByteArray(R"({"rules":{"avisos":["Recursos Humanos"],"equipe":["Infra","Sistemas"]}})"));
        // Reading back shows that the server stored the rules and that they survive both
        // conversions.
        QCOMPARE(runTask(repo->getAccessRules()), edited);
    }

    // Each row feeds the same reply to both reads: getAccessRules turns a failure into an empty
    // table, while readAccessRules raises it when readFails is set.
    void getAccessRulesNeverFails_data() {
        QTest::addColumn<DevScript>("script");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("readFails");
        const QByteArray none = R"({"rules":{}})";
        DevScript dropped;
        dropped.drop = true;
        QTest::newRow("server error") << DevScript{.status = 500, .detail = u"falhou"_qs} << none << true;
        QTest::newRow("forbidden") << DevScript{.status = 403} << none << true;
        QTest::newRow("connection dropped") << dropped << none << true;
        QTest::newRow("not an object") << body(R"([["TI"]])") << none << true;
        QTest::newRow("not JSON") << body("<html>", 200, "text/html") << none << true;
        // Without a "rules" key the object itself is taken as the table. The entry "x" is dropped
        // because its value is text, not a list, and the read still succeeds.
        QTest::newRow("without wrapper") << body(R"({"avisos":["RH"],"x":"TI"})")
                                         << QByteArray(R"({"rules":{"avisos":["RH"]}})") << false;
    }
    void getAccessRulesNeverFails() {
        QFETCH(DevScript, script);
        QFETCH(QByteArray, expected);
        // The one script answers both reads made below.
        server->script("GET", u"/api/config/access-rules"_qs, script);
        QCOMPARE(json::dump(runTask(repo->getAccessRules()).toJson()), expected);
        // The editing screen's read tells the failure apart from an empty table.
        QFETCH(bool, readFails);
        if (readFails)
            QVERIFY(failureOf<AppError>(repo->readAccessRules()));
        else
            QCOMPARE(json::dump(runTask(repo->readAccessRules()).toJson()), expected);
        // Server errors, a 403, a dropped connection and unreadable bodies do not count as the end
        // of the session.
        QCOMPARE(expiries, 0);
    }

    // The editing screen's read of a reply whose "rules" is of another kind
    // fails, so that no save replaces the stored rules with an empty table;
    // without "rules" the reply is the table itself.
    void readAccessRulesByKindOfRules_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("expected");  // empty when the read fails
        QTest::newRow("list") << QByteArray(R"({"rules":[["avisos",["RH"]]]})") << QByteArray();
        QTest::newRow("string") << QByteArray(R"({"rules":"avisos=RH"})") << QByteArray();
        QTest::newRow("number") << QByteArray(R"({"rules":3})") << QByteArray();
        QTest::newRow("boolean") << QByteArray(R"({"rules":true})") << QByteArray();
        // A present null is a wrong type, not a missing key, so the reply is not taken for a bare
        // table.
        QTest::newRow("null") << QByteArray(R"({"rules":null})") << QByteArray();
        QTest::newRow("map") << QByteArray(R"({"rules":{"avisos":["RH"],"x":"TI"}})")
                             << QByteArray(R"({"rules":{"avisos":["RH"]}})");
        // An empty map is a valid table without rules, so its expected text is not empty and the
        // read must succeed.
        QTest::newRow("empty map") << QByteArray(R"({"rules":{}})") << QByteArray(R"({"rules":{}})");
        QTest::newRow("missing, a bare table") << QByteArray(R"({"avisos":["RH"]})")
                                               << QByteArray(R"({"rules":{"avisos":["RH"]}})");
        QTest::newRow("missing, an empty object") << QByteArray(R"({})") << QByteArray(R"({"rules":{}})");
    }
    void readAccessRulesByKindOfRules() {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, expected);
        server->script("GET", u"/api/config/access-rules"_qs, body(raw));
        // No valid table serialises to empty text, so an empty column can safely mean failure.
        if (expected.isEmpty()) {
            QCOMPARE(messageOf(repo->readAccessRules()), u"O servidor enviou uma resposta em formato inesperado."_qs);
            // The sign-in's read goes on without rules.
            QVERIFY(runTask(repo->getAccessRules()).isEmpty());
        } else {
            QCOMPARE(json::dump(runTask(repo->readAccessRules()).toJson()), expected);
            QCOMPARE(json::dump(runTask(repo->getAccessRules()).toJson()), expected);
        }
    }

    // The back end answers the rights administration to administrators only.
    void othersAreRefused() {
        // A second session, for a user without administrator rights, on the same client.
        server->seed().sessions.insert(u"session-2"_qs, u"rafael.tavares@grupodornell.com.br"_qs);
        api->setSessionToken(u"session-2"_qs);
        const QString refused = u"Acesso restrito a administradores."_qs;
        QCOMPARE(messageOf(repo->searchUsers(u"a"_qs)), refused);
        // The user tries to promote their own account, which must be refused like the rest.
        QCOMPARE(messageOf(repo->setAdmin(u"rafael.tavares@grupodornell.com.br"_qs, true)), refused);
        QCOMPARE(messageOf(repo->setPermissions(u"rafael.tavares@grupodornell.com.br"_qs, {u"avisos"_qs})), refused);
        QCOMPARE(messageOf(repo->setAccessRules(AccessRules::empty())), refused);
        // Shows that the refused change left the stored permissions alone, beyond the error
        // message.
        QCOMPARE(server->seed().findUser(u"rafael.tavares@grupodornell.com.br"_qs)->permissions,
                 (QStringList{u"avisos"_qs, u"approvals"_qs, u"equipe"_qs}));
        // A refusal for lack of rights keeps the user signed in; a 401 is what ends a session.
        QCOMPARE(expiries, 0);
    }

    // The empty table hides the failure from the caller, but the client must still report the 401
    // or the user would go on with a dead session.
    void getAccessRulesStillEndsAnExpiredSession() {
        api->setSessionToken(std::nullopt);
        QVERIFY(runTask(repo->getAccessRules()).isEmpty());
        QCOMPARE(expiries, 1);
    }
};


// Supplies a main() with an event loop but no GUI. The .moc include below it is needed because a
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAdminRepository)
#include "tst_admin_repository.moc"
