/*
 * Runs a table of repository calls, each with an empty id, and checks that they all fail in the
 * same way without a request reaching the test server. A row holds the call as a function over
 * Services together with the path prefix it would have used, and a single test body runs every
 * row. Each row gets a newly signed-in fixture, so nothing carries over from one call to the next.
 */
#include "app/services.h"
#include "features/admin/data/admin_repository.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/folder_access/data/folder_repository.h"
#include "features/machines/data/machine_repository.h"
#include "features/people/data/people_repository.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
using Call = std::function<QCoro::Task<void>(Services&)>;
}  // namespace

// Lets a Call travel in a test table column, which stores its values as QVariant. The macro
// specialises a Qt template, so it stands outside the unnamed namespace and ahead of the first
// addColumn<Call>().
Q_DECLARE_METATYPE(Call)

// A record read from the server can carry an empty id; put into a path it
// would name the collection itself (DELETE /api/announcements/) or a call
// beside the one meant (…//ciente). Every repository refuses it before
// anything is sent.
class TestEmptyPathIds : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

private Q_SLOTS:
    // Runs before every row, not just once. When a check fails here, Qt Test skips the row's body,
    // so the calls are never tried without a session.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
    }
    void cleanup() { fx.reset(); }

    // Qt Test fills the table before init() has made a fixture, so the rows cannot touch `fx`; the
    // services are handed to each lambda when it runs. The lambdas capture nothing, so their
    // coroutines do not depend on a closure staying alive. The {} in the place of the id is the
    // empty value under test.
    void refusedBeforeAnythingIsSent_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("family");  // where the call would have gone
        const QString avisos = u"/api/announcements"_qs;
        QTest::newRow("announcement delete")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.announcementRepository().remove({}); }) << avisos;
        QTest::newRow("announcement ciencias")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.announcementRepository().ciencias({}); })
            << avisos;
        QTest::newRow("announcement seen")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.announcementRepository().marcarVisualizado({}); })
            << avisos;
        QTest::newRow("announcement ciente")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.announcementRepository().marcarCiente({}); })
            << avisos;
        QTest::newRow("announcement urgent shown")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.announcementRepository().marcarUrgenteExibido({}); })
            << avisos;
        const QString efs = u"/api/suggestions"_qs;
        QTest::newRow("EF delete")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.suggestionRepository().deleteSuggestion({}); })
            << efs;
        QTest::newRow("EF update")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.suggestionRepository().update({}, {}); }) << efs;
        QTest::newRow("EF approve")
            << Call([](Services& s) -> QCoro::Task<void> {
                   co_await s.suggestionRepository().approve({}, true, {}, u"ti"_qs);
               })
            << efs;
        QTest::newRow("EF document")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.suggestionRepository().downloadDocx({}, u"T"_qs); })
            << efs;
        const QString folders = u"/api/folder-access"_qs;
        QTest::newRow("folder decision")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.folderRepository().decide({}, true, {}); })
            << folders;
        QTest::newRow("folder revoke")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.folderRepository().revoke({}); }) << folders;
        const QString jobs = u"/api/offboarding"_qs;
        QTest::newRow("job retry")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.peopleRepository().retryJob({}); }) << jobs;
        // The date is a valid one, so the refusal can be put down to the id.
        QTest::newRow("job postpone")
            << Call([](Services& s) -> QCoro::Task<void> {
                   co_await s.peopleRepository().postpone({}, QDate(2027, 1, 10));
               })
            << jobs;
        QTest::newRow("job auto reactivation")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.peopleRepository().setAutoReactivation({}, true); })
            << jobs;
        const QString users = u"/api/dashboard/users"_qs;
        QTest::newRow("user admin")
            << Call([](Services& s) -> QCoro::Task<void> { co_await s.adminRepository().setAdmin({}, true); }) << users;
        QTest::newRow("user permissions")
            << Call([](Services& s) -> QCoro::Task<void> {
                   const QStringList keys{u"avisos"_qs};  // a local: GCC 12 cannot keep a list temporary across a co_await
                   co_await s.adminRepository().setPermissions(QString(), keys);
               })
            << users;
        // The prefix for this row ends in a slash, so it matches only paths below the collection:
        // "/api/machines//x" would count, "/api/machines" would not.
        QTest::newRow("machine command")
            << Call([](Services& s) -> QCoro::Task<void> {
                   co_await s.machineRepository().sendRemoteCommand({}, u"hostname"_qs);
               })
            << u"/api/machines/"_qs;
    }
    void refusedBeforeAnythingIsSent() {
        QFETCH(Call, call);
        QFETCH(QString, family);
        // Signing in may have left requests on the server; from here the list holds only what
        // arrives during the call.
        fx->server().clearRequests();
        const auto failure = failureOf<AppError>(call(fx->services()));
        // Empty when the call ended without an AppError, so a repository that let the empty id
        // through stops here.
        QVERIFY(failure);
        QCOMPARE(failure->message(), u"Identificador inválido."_qs);
        // No HTTP answer has status 0, so the error was made on this side and does not repeat a
        // refusal by the server.
        QCOMPARE(failure->status(), 0);
        // Looks only at the row's own family, so an unrelated request from the signed-in session
        // does not fail it. With "/api/announcements", both "/api/announcements/" and
        // "/api/announcements//ciente" would be caught, and the message names the method and path.
        for (const DevRequest& r : fx->server().requests())
            QVERIFY2(!r.path.startsWith(family), qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
    }
};

// No window is made here, so a QCoreApplication is enough to run the event loop that the
// coroutines need.
QTEST_GUILESS_MAIN(TestEmptyPathIds)
#include "tst_empty_path_ids.moc"
