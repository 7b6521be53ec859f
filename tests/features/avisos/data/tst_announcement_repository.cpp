/*
 * Runs the announcement calls against a development server and checks both sides: the request that
 * arrived and what the caller gets back. A fresh fixture is built and signed in before each test
 * or data row, and its requests are cleared so that only the call under test is counted. Many
 * tables hold calls as coroutine lambdas, which one test body then runs through runTask or, for
 * expected errors, failureOf. Scripted answers replace the server's own where a test needs odd or
 * broken ones. Uploads and downloads use one temporary folder that outlives the fixtures.
 */
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "features/avisos/data/announcement_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/signed_in_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {
const QString kRafael = QStringLiteral("rafael.tavares@grupodornell.com.br");   // has the "avisos" right
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");  // has none

using Call = std::function<QCoro::Task<void>(AnnouncementRepository&)>;

// Complete enough to be published, and compared whole where create has to hand back what it was
// given.
TessuroAnnouncement draft() {
    TessuroAnnouncement a;
    a.id = u"av-700"_qs;
    a.title = u"Recesso"_qs;
    a.message = u"Datas do recesso."_qs;
    a.targetCompany = u"Todas"_qs;
    a.deliveryMode = AnnouncementMode::popup;
    return a;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Lets a call be a column of a data table.
Q_DECLARE_METATYPE(Call)

class TestAnnouncementRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Shared by all tests of the run, as init renews only the fixture. Tests that count files
    // therefore make folders of their own.
    QTemporaryDir files;

    // Looked up on each use, because the repository belongs to the current fixture; it must not be
    // called once fx has been reset.
    AnnouncementRepository& repo() { return fx->services().announcementRepository(); }
    DevServer& server() { return fx->server(); }
    // The one announcement request the call made (the sign-in's own go on meanwhile).
    DevRequest only() {
        QList<DevRequest> mine;
        for (const DevRequest& r : server().requests())
            if (r.path.startsWith(u"/api/announcements"_qs)) mine << r;
        // A warning and not a QVERIFY, which returns without a value and so does not fit a
        // function that returns one. With no request the empty DevRequest makes the caller's
        // comparisons fail.
        if (mine.size() != 1) qWarning() << "announcement requests:" << mine.size();
        return mine.isEmpty() ? DevRequest{} : mine.last();
    }
    // An empty path reports that the file could not be written; the tests that depend on the file
    // check for it. An existing file of that name is replaced.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
        return path;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        // Sign-in comes before clearRequests, so the requests it has already made are not counted
        // as the test's.
        QVERIFY(fx->signIn());
        // The attachment the download tests fetch. Its text ends in 0 because
        // downloadsNeverOverwrite numbers the versions from there.
        server().seed().announcements.files.insert(u"x"_qs, DevStoredFile{"conteúdo 0", "application/pdf"});
        server().clearRequests();
    }
    // Harmless for the test that has already reset the fixture itself.
    void cleanup() { fx.reset(); }

    // Method, path (as received), query and body of every call, each with the session's token.
    void requests_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        // Compared segment by segment, so a slash inside an id can be told from a slash between
        // two segments.
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        const QStringList base{u"api"_qs, u"announcements"_qs};
        // The lambdas take the repository as a parameter and capture nothing: a coroutine does not
        // keep its lambda's captures alive by itself.
        QTest::newRow("list") << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.list(); })
                              << QByteArray("GET") << base << QByteArray() << QByteArray();
        QTest::newRow("list with expired")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.list(true); })
            << QByteArray("GET") << base << QByteArray("include_expired=1") << QByteArray();
        QTest::newRow("pendencias")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.pendencias(); })
            << QByteArray("GET") << base + QStringList{u"pendencias"_qs} << QByteArray() << QByteArray();
        // The body must be the bytes of toJson and nothing more, with no wrapper around the
        // record.
        QTest::newRow("create")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.create(draft()); })
            << QByteArray("POST") << base << QByteArray() << json::dump(draft().toJson());
        // The id has to arrive as the single segment "a/b", so its slash must be encoded on the
        // way.
        QTest::newRow("remove, an id with a slash")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.remove(u"a/b"_qs); })
            << QByteArray("DELETE") << base + QStringList{u"a/b"_qs} << QByteArray() << QByteArray();
        QTest::newRow("alcance, all companies")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.alcance(u"Todas"_qs); })
            << QByteArray("GET") << base + QStringList{u"alcance"_qs} << QByteArray("empresa=Todas") << QByteArray();
        // An unencoded & would end the value at "Agro " and start another parameter; blanks go as
        // %20, not as +.
        QTest::newRow("alcance, a name with & and blanks")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.alcance(u"Agro & Cia"_qs); })
            << QByteArray("GET") << base + QStringList{u"alcance"_qs} << QByteArray("empresa=Agro%20%26%20Cia")
            << QByteArray();
        QTest::newRow("ciencias")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.ciencias(u"av-101"_qs); })
            << QByteArray("GET") << base + QStringList{u"av-101"_qs, u"ciencias"_qs} << QByteArray() << QByteArray();
        // The marking calls send no body; the id, where there is one, is in the path.
        QTest::newRow("visualizado")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.marcarVisualizado(u"av-101"_qs); })
            << QByteArray("POST") << base + QStringList{u"av-101"_qs, u"visualizado"_qs} << QByteArray() << QByteArray();
        QTest::newRow("ciente")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.marcarCiente(u"av-101"_qs); })
            << QByteArray("POST") << base + QStringList{u"av-101"_qs, u"ciente"_qs} << QByteArray() << QByteArray();
        QTest::newRow("urgente-exibido")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.marcarUrgenteExibido(u"av-101"_qs); })
            << QByteArray("POST") << base + QStringList{u"av-101"_qs, u"urgente-exibido"_qs} << QByteArray()
            << QByteArray();
        QTest::newRow("resumo-exibido")
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.marcarResumoExibido(); })
            << QByteArray("POST") << base + QStringList{u"resumo-exibido"_qs} << QByteArray() << QByteArray();
    }
    void requests() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, segments);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        // Gives the removal of "a/b" an answer without depending on an announcement of that id.
        // For the other rows the script goes unused.
        server().script("*", u"/api/announcements/a/b"_qs, DevScript::answer(200, "{}"));
        runTask(call(repo()));
        const DevRequest r = only();
        QCOMPARE(r.method, method);
        QCOMPARE(r.segments, segments);
        QCOMPARE(r.rawQuery, query);
        QCOMPARE(r.body, body);
        // Compared with the token the client holds, so the check does not depend on its value.
        QCOMPARE(r.header("Authorization"), "Bearer " + fx->services().apiClient().sessionToken()->toUtf8());
        // The content type matters only for the row that sends a body.
        if (!body.isEmpty()) QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }

    // Goes through the seeded answers first and then through scripted ones, to see which odd
    // answers are tolerated.
    void answers() {
        const QList<TessuroAnnouncement> list = runTask(repo().list());
        QStringList ids;
        for (const TessuroAnnouncement& a : list) ids << a.id;
        QCOMPARE(ids, (QStringList{u"av-101"_qs, u"av-102"_qs, u"av-103"_qs, u"av-104"_qs}));  // the server's order
        QCOMPARE(runTask(repo().list(true)).size(), 5);  // with the expired one

        // A missing list and a null one both mean no announcements; a list of the wrong kind is a
        // failure, as shapeFailures checks.
        server().script("GET", u"/api/announcements"_qs, DevScript::answer(200, "{}"));
        QVERIFY(runTask(repo().list()).isEmpty());
        server().script("GET", u"/api/announcements"_qs, DevScript::answer(200, R"({"announcements":null})"));
        QVERIFY(runTask(repo().list()).isEmpty());

        // The server's record of what was published: its author, from the session.
        const TessuroAnnouncement created = runTask(repo().create(draft()));
        QCOMPARE(created.id, u"av-700"_qs);
        QCOMPARE(created.createdBy, SignedInFixture::kAdmin);
        QCOMPARE(created.deliveryMode, AnnouncementMode::popup);
        // When the answer carries no record, or a null one, the caller gets the announcement it
        // sent.
        server().script("POST", u"/api/announcements"_qs, DevScript::answer(201, "{}"));
        QCOMPARE(runTask(repo().create(draft())), draft());
        server().script("POST", u"/api/announcements"_qs, DevScript::answer(201, R"({"announcement":null})"));
        QCOMPARE(runTask(repo().create(draft())), draft());

        // These totals come from the server's seeded accounts and change with them.
        QCOMPARE(runTask(repo().alcance(u"Todas"_qs)), std::optional<int>(5));
        QCOMPARE(runTask(repo().alcance(u"Financeiro"_qs)), std::optional<int>(1));
        // A total written as 12.0 still counts as the number 12. Text, or an answer that is not an
        // object, gives no total instead of an error.
        server().script("GET", u"/api/announcements/alcance"_qs, DevScript::answer(200, R"({"total":12.0})"));
        QCOMPARE(runTask(repo().alcance(u"Todas"_qs)), std::optional<int>(12));
        server().script("GET", u"/api/announcements/alcance"_qs, DevScript::answer(200, R"({"total":"12"})"));
        QCOMPARE(runTask(repo().alcance(u"Todas"_qs)), std::nullopt);
        server().script("GET", u"/api/announcements/alcance"_qs, DevScript::answer(200, "[12]"));
        QCOMPARE(runTask(repo().alcance(u"Todas"_qs)), std::nullopt);

        server().script("GET", u"/api/announcements/av-101/ciencias"_qs,
                        DevScript::answer(200, R"({"ciencias":[{"por":"ana","em":"2026-12-15T12:00:00Z","texto":"t"},1,null]})"));
        const QList<AnnouncementCiencia> ciencias = runTask(repo().ciencias(u"av-101"_qs));
        // The 1 and the null are skipped. The announcement list is stricter and fails on an item
        // that is not an object.
        QCOMPARE(ciencias.size(), 1);
        QCOMPARE(ciencias.first().por, u"ana"_qs);
        server().script("GET", u"/api/announcements/av-101/ciencias"_qs, DevScript::answer(200, "{}"));
        QVERIFY(runTask(repo().ciencias(u"av-101"_qs)).isEmpty());

        // An answer without the file's address, or of another shape, gives an empty string and
        // does not throw.
        server().script("POST", u"/api/announcements/attachment"_qs, DevScript::answer(200, R"({"ok":true})"));
        QCOMPARE(runTask(repo().uploadAttachment(writeFile(u"a.png"_qs, "png"))), QString());
        server().script("POST", u"/api/announcements/attachment"_qs, DevScript::answer(200, "[]"));
        QCOMPARE(runTask(repo().uploadAttachment(writeFile(u"a.png"_qs, "png"))), QString());
    }

    // Each row scripts one answer of the wrong shape for the request that its call makes.
    void shapeFailures_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Call>("call");
        const Call list = [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.list(); };
        const Call pendencias = [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.pendencias(); };
        const Call ciencias = [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.ciencias(u"av-101"_qs); };
        const Call create = [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.create(draft()); };
        const QString all = u"/api/announcements"_qs;
        QTest::newRow("list: a list") << QByteArray("GET") << all << QByteArray("[]") << list;
        QTest::newRow("list: announcements an object") << QByteArray("GET") << all << QByteArray(R"({"announcements":{}})") << list;
        // One bad item fails the whole list, even after a good one.
        QTest::newRow("list: an item not an object") << QByteArray("GET") << all << QByteArray(R"({"announcements":[{"id":"1"},2]})") << list;
        QTest::newRow("list: an item with a bad attachment list")
            << QByteArray("GET") << all << QByteArray(R"({"announcements":[{"attachment_paths":"x"}]})") << list;
        QTest::newRow("pendencias: a list") << QByteArray("GET") << all + u"/pendencias"_qs << QByteArray("[]") << pendencias;
        QTest::newRow("pendencias: resumo a text")
            << QByteArray("GET") << all + u"/pendencias"_qs << QByteArray(R"({"resumo":"x"})") << pendencias;
        QTest::newRow("ciencias: a list") << QByteArray("GET") << all + u"/av-101/ciencias"_qs << QByteArray("[]") << ciencias;
        QTest::newRow("ciencias: ciencias a text")
            << QByteArray("GET") << all + u"/av-101/ciencias"_qs << QByteArray(R"({"ciencias":"x"})") << ciencias;
        QTest::newRow("create: a list") << QByteArray("POST") << all << QByteArray("[]") << create;
        QTest::newRow("create: announcement a text")
            << QByteArray("POST") << all << QByteArray(R"({"announcement":"x"})") << create;
    }
    void shapeFailures() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(Call, call);
        // Sent with status 200, so the failure can only come from reading the body and not from
        // the request itself.
        server().script(method, path, DevScript::answer(200, answer));
        QVERIFY(failureOf<AnnouncementShapeError>(call(repo())));
    }

    // A request error reaches the caller with the back end's own sentence.
    void requestFailuresReachTheCaller() {
        // The detail of the error answer must become the message of the ApiError, and the status
        // must survive beside it.
        server().script("GET", u"/api/announcements/pendencias"_qs, DevScript{.status = 503, .detail = u"Em manutenção"_qs});
        const auto failure = failureOf<ApiError>(repo().pendencias());
        QVERIFY(failure);
        QCOMPARE(failure->status(), 503);
        QCOMPARE(failure->message(), u"Em manutenção"_qs);
    }

    // The management calls need the "avisos" right; marking does not.
    void managementNeedsTheRight_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        // Just the path: the file is written by the test itself, after this table has been built.
        // The upload lambda captures it by value, because it runs after this function has
        // returned.
        const QString path = files.filePath(u"nota.pdf"_qs);
        const QList<QPair<const char*, Call>> calls{
            {"create", [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.create(draft()); }},
            {"remove", [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.remove(u"av-103"_qs); }},
            {"alcance", [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.alcance(u"Todas"_qs); }},
            {"ciencias", [](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.ciencias(u"av-101"_qs); }},
            {"upload", [path](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.uploadAttachment(path); }}};
        // Gives two rows per call, one for each user: 403 without the right, and 0, meaning
        // success, with it.
        for (const auto& [name, call] : calls) {
            QTest::addRow("%s without the right", name) << kBeatriz << call << 403;
            QTest::addRow("%s with the right", name) << kRafael << call << 0;
        }
        QTest::newRow("marking seen needs none")
            << kBeatriz
            << Call([](AnnouncementRepository& r) -> QCoro::Task<void> { co_await r.marcarVisualizado(u"av-101"_qs); })
            << 0;
    }
    void managementNeedsTheRight() {
        QFETCH(QString, email);
        QFETCH(Call, call);
        QFETCH(int, status);
        // The file must exist before the upload, or the call would fail on reading it and never
        // get as far as the server's 403.
        QVERIFY(!writeFile(u"nota.pdf"_qs, "%PDF-1.4").isEmpty());
        // init has signed in the fixture's default user, who must leave before the user of the row
        // comes in.
        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(email));
        // Here it is enough that the call goes through; its result is not compared.
        if (status == 0) {
            runTask(call(repo()));
            return;
        }
        const auto failure = failureOf<ApiError>(call(repo()));
        QVERIFY(failure);
        QCOMPARE(failure->status(), status);
    }

    // The type follows from the extension, whatever its case. What is not in the list, bmp and
    // names without an extension included, is sent as image/jpeg.
    void contentTypes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("png") << u"/a/b.png"_qs << QByteArray("image/png");
        QTest::newRow("webp") << u"b.WEBP"_qs << QByteArray("image/webp");
        QTest::newRow("gif") << u"b.gif"_qs << QByteArray("image/gif");
        QTest::newRow("pdf") << u"b.pdf"_qs << QByteArray("application/pdf");
        QTest::newRow("doc") << u"b.doc"_qs << QByteArray("application/msword");
        QTest::newRow("docx in mixed case")
            << u"C:\\x\\Plano.DocX"_qs << QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        QTest::newRow("xls") << u"b.xls"_qs << QByteArray("application/vnd.ms-excel");
        QTest::newRow("xlsx") << u"b.xlsx"_qs << QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        QTest::newRow("JPEG in capitals") << u"FOTO.JPEG"_qs << QByteArray("image/jpeg");
        QTest::newRow("jpg") << u"foto.jpg"_qs << QByteArray("image/jpeg");
        QTest::newRow("bmp") << u"foto.bmp"_qs << QByteArray("image/jpeg");
        QTest::newRow("no extension") << u"LEIAME"_qs << QByteArray("image/jpeg");
        // The ".pdf" belongs to the folder and must not decide the type of a file that has no
        // extension.
        QTest::newRow("a dot in the folder only") << u"/a.pdf/LEIAME"_qs << QByteArray("image/jpeg");
    }
    void contentTypes() {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        QCOMPARE(AnnouncementRepository::contentTypeFor(path), type);
    }

    void uploadSendsTheRawBytes() {
        // The blank after \x04 also ends the escape: without it the c of "conteúdo" would be read
        // as a further hex digit.
        static const char raw[] = "PK\x03\x04 conteúdo";
        // The length is given and leaves out the closing zero byte of the literal.
        const QByteArray bytes(raw, sizeof raw - 1);
        // Accents, blanks, brackets and an exclamation mark, to see how the name is put into a
        // header.
        const QString path = writeFile(u"Relatório de março (v2)!.docx"_qs, bytes);
        QVERIFY(!path.isEmpty());
        const QString url = runTask(repo().uploadAttachment(path));
        const DevRequest r = only();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, u"/api/announcements/attachment"_qs);
        // The file is the body itself, not a part of a multipart form; its name travels in
        // X-Nome-Arquivo.
        QCOMPARE(r.body, bytes);
        QCOMPARE(r.header("content-length"), QByteArray::number(bytes.size()));
        QCOMPARE(r.header("Content-Type"),
                 QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
        // Percent-encoded UTF-8 keeps the header in ASCII: é becomes %C3%A9, while brackets and
        // the exclamation mark stay as they are.
        QCOMPARE(r.header("X-Nome-Arquivo"), QByteArray("Relat%C3%B3rio%20de%20mar%C3%A7o%20(v2)!.docx"));
        QVERIFY(url.startsWith(u"/api/announcements/files/"_qs));
        // The stored file comes back whole, its length announced; HEAD too.
        QCOMPARE(fileBytes(runTask(repo().baixarAnexo(url, u"Relatório.docx"_qs))), bytes);
        server().clearRequests();
        const ApiResponse head = runTask(fx->services().apiClient().head(url));
        QCOMPARE(head.header("Content-Length"), QByteArray::number(bytes.size()));
        QVERIFY(head.body.isEmpty());
        // A file that does not exist is reported as an AppError.
        QVERIFY(failureOf<AppError>(repo().uploadAttachment(files.filePath(u"não existe.pdf"_qs))));
    }

    // Read at most the limit and one byte more: a file past the limit, a
    // named pipe or anything else that is not a regular file sends nothing.
    void uploadsAreBounded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sent");
        QTest::newRow("at the limit") << "limit" << true;
        QTest::newRow("one byte over") << "over" << false;
        QTest::newRow("a named pipe") << "fifo" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void uploadsAreBounded() {
        QFETCH(QString, kind);
        QFETCH(bool, sent);
        constexpr qint64 limit = 1000;
        // Lowers the limit so that small files reach it. It applies to this fixture's repository,
        // and the next init builds a new one.
        repo().setMaxUploadBytes(limit);
        QString path;
        QProcess writer;
        if (kind == u"limit") path = writeFile(u"a.pdf"_qs, QByteArray(limit, 'a'));
        // The smallest size that must be refused: 1,001 bytes against a limit of 1,000.
        if (kind == u"over") path = writeFile(u"b.pdf"_qs, QByteArray(limit + 1, 'b'));
        if (kind == u"folder") {
            // Named like a pdf, so that the folder is refused for what it is and not for its
            // extension.
            path = files.filePath(u"pasta.pdf"_qs);
            QVERIFY(QDir().mkpath(path));
        }
        if (kind == u"fifo") {
            path = files.filePath(u"cano.pdf"_qs);
            // A named pipe has no size to ask for in advance, so a check of the file size alone
            // would not bound the reading.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // What another program would pour into it: more than the limit.
            writer.start(u"sh"_qs, {u"-c"_qs, u"head -c 5000 /dev/zero > \"$0\""_qs, path});
            QVERIFY(writer.waitForStarted());
        }
        QVERIFY(!path.isEmpty());
        if (sent) {
            QVERIFY(!runTask(repo().uploadAttachment(path)).isEmpty());
            // A file of exactly the limit passes, and arrives whole.
            QCOMPARE(only().body.size(), limit);
        } else {
            const auto failure = failureOf<AppError>(repo().uploadAttachment(path));
            QVERIFY(failure);
            // The file that is too large is named in its message; the pipe and the folder get the
            // general one for what cannot be read.
            QCOMPARE(failure->message(), kind == u"over" ? AnnouncementRepository::kTooLarge.arg(u"b.pdf"_qs)
                                                         : AnnouncementRepository::kUnreadable);
            // The refusal has to come before any upload request, not after part of the body has
            // been sent.
            for (const DevRequest& r : server().requests()) QVERIFY(!r.path.endsWith(u"/attachment"_qs));
        }
        // Opening a pipe for writing waits for a reader, so the shell can still be hanging here
        // when the repository has refused the pipe. It is ended before QProcess is destroyed.
        if (writer.state() != QProcess::NotRunning) {
            writer.kill();
            writer.waitForFinished();
        }
    }

    void encodesLikeAUriComponent() {
        // The marks -_.!~*'() stay as they are and the rest is encoded from its UTF-8 bytes: ç
        // gives %C3%A7, a blank %20 and a plus sign %2B.
        QCOMPARE(AnnouncementRepository::encodeUriComponent(u"a-_.!~*'()b c/ç?&=#%+"_qs),
                 QByteArray("a-_.!~*'()b%20c%2F%C3%A7%3F%26%3D%23%25%2B"));
    }

    // Never over another file: the time of day, then a counter within the same second.
    void downloadsNeverOverwrite_data() {
        QTest::addColumn<QString>("nome");
        // The names expected from three downloads in a row under the same nome. They take for
        // granted that the time of day stays at 09:00:00 throughout.
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("with an extension")
            << u"Relatório.pdf"_qs
            << QStringList{u"Relatório.pdf"_qs, u"Relatório (090000).pdf"_qs, u"Relatório (090000-2).pdf"_qs};
        QTest::newRow("without one")
            << u"LEIAME"_qs << QStringList{u"LEIAME"_qs, u"LEIAME (090000)"_qs, u"LEIAME (090000-2)"_qs};
        // The suffix goes before the last dot, so the final extension survives.
        QTest::newRow("two dots") << u"a.tar.gz"_qs << QStringList{u"a.tar.gz"_qs, u"a.tar (090000).gz"_qs, u"a.tar (090000-2).gz"_qs};
        // A character that file names may not hold becomes a dash, one for one; the suffix is
        // added to the cleaned name.
        QTest::newRow("reserved characters")
            << u"a:b*c?.txt"_qs << QStringList{u"a-b-c-.txt"_qs, u"a-b-c- (090000).txt"_qs, u"a-b-c- (090000-2).txt"_qs};
        QTest::newRow("a control character") << u"a\tb.txt"_qs << QStringList{u"a-b.txt"_qs, u"a-b (090000).txt"_qs, u"a-b (090000-2).txt"_qs};
        // A name with nothing usable in it, blank or "..", is replaced by "anexo".
        QTest::newRow("blank") << u"   "_qs << QStringList{u"anexo"_qs, u"anexo (090000)"_qs, u"anexo (090000-2)"_qs};
        QTest::newRow("dot dot") << u".."_qs << QStringList{u"anexo"_qs, u"anexo (090000)"_qs, u"anexo (090000-2)"_qs};
        QTest::newRow("a path that would leave the folder")
            << u"../../fora.txt"_qs << QStringList{u"fora.txt"_qs, u"fora (090000).txt"_qs, u"fora (090000-2).txt"_qs};
    }
    void downloadsNeverOverwrite() {
        QFETCH(QString, nome);
        QFETCH(QStringList, saved);
        // A folder with a dot in its name: the suffix goes into the file name only.
        static int run = 0;
        // The rows share one temporary folder, so the counter gives each its own. Files left by an
        // earlier row would otherwise change the names and the count.
        const QString folder = files.filePath(QStringLiteral("%1/Downloads.d").arg(++run));
        QVERIFY(QDir().mkpath(folder));
        fx->fakes().knownFolders->downloadsDir = folder;
        // The server's bytes change between the downloads, so file i must hold "conteúdo i"; a
        // file written over would show the text of a later round.
        for (int i = 0; i < saved.size(); ++i) {
            const QString path = runTask(repo().baixarAnexo(u"/api/announcements/files/x"_qs, nome));
            QCOMPARE(QFileInfo(path).fileName(), saved.at(i));
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
            QCOMPARE(fileBytes(path), QByteArray("conteúdo ") + QByteArray::number(i));
            // Prepares the next round and is skipped after the last, when nothing more is
            // downloaded.
            if (i + 1 < saved.size()) {
                server().seed().announcements.files[u"x"_qs].bytes = QByteArray("conteúdo ") + QByteArray::number(i + 1);
            }
        }
        QCOMPARE(fileBytes(QDir(folder).filePath(saved.first())), QByteArray("conteúdo 0"));  // untouched
        // Exactly one file per download, so no leftover of the saving may remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), saved.size());
    }

    // Streamed and named only once whole: an answer cut short leaves nothing.
    void anAttachmentCutShortSavesNothing_data() {
        // How many bytes the server sends before it breaks off the answer; 0 breaks it off before
        // the first.
        QTest::addColumn<int>("cutAfter");
        QTest::newRow("after 5 bytes") << 5;
        QTest::newRow("before any") << 0;
    }
    void anAttachmentCutShortSavesNothing() {
        QFETCH(int, cutAfter);
        const QString folder = files.filePath(QStringLiteral("cortado-%1").arg(cutAfter));
        QVERIFY(QDir().mkpath(folder));
        fx->fakes().knownFolders->downloadsDir = folder;
        server().seed().announcements.files[u"x"_qs].bytes = QByteArray(4000, 'z');
        // The cut is for one request only, so the second download below gets the whole file from
        // the same path.
        server().script("GET", u"/api/announcements/files/x"_qs, DevScript{.times = 1, .cutChunkedAfter = cutAfter});
        QVERIFY(failureOf<AppError>(repo().baixarAnexo(u"/api/announcements/files/x"_qs, u"a.pdf"_qs)));
        // Hidden files are listed as well, so that a temporary file left behind under a dotted
        // name would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(fx->fakes().originMark->marked.isEmpty());
        // The whole one is saved, and marked as from the internet.
        const QString path = runTask(repo().baixarAnexo(u"/api/announcements/files/x"_qs, u"a.pdf"_qs));
        QCOMPARE(fileBytes(path), QByteArray(4000, 'z'));
        // The mark must be on the final path, which is the one handed to the caller, and it must
        // be set once.
        QCOMPARE(fx->fakes().originMark->marked, QStringList{path});
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.pdf"_qs});
    }

    // The container and its client go mid-download (the program closing):
    // the download ends cancelled and leaves nothing.
    void aDownloadWhoseClientGoesLeavesNothing() {
        const QString folder = files.filePath(u"encerrado"_qs);
        QVERIFY(QDir().mkpath(folder));
        fx->fakes().knownFolders->downloadsDir = folder;
        const QString path = u"/api/announcements/files/x"_qs;
        // Keeps the answer back long enough for the fixture to go while the download is still
        // waiting.
        server().script("GET", path, DevScript{.delay = std::chrono::seconds(3)});
        // Kept in a variable and not run to its end, so that the test can act while the download
        // is under way.
        QCoro::Task<QString> download = repo().baixarAnexo(path, u"a.pdf"_qs);
        // Turns the event loop until the server has seen the request. Resetting earlier would test
        // a download that had not yet begun.
        QTRY_VERIFY(!server().requestsTo(path).isEmpty());
        // Takes the server, the client and the repository away under the waiting download. From
        // here on neither repo() nor server() may be used.
        fx.reset();
        // The task is moved in because it can have only one owner; its local variables have
        // outlived the fixture.
        const auto failure = failureOf<ApiError>(std::move(download));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiError::Kind::Cancelled);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void downloadWithoutADownloadsFolder() {
        const QString temp = files.filePath(u"tmp"_qs);
        QVERIFY(QDir().mkpath(temp));
        // An empty path stands for a system that names no downloads folder; the file must then go
        // to the temporary one.
        fx->fakes().knownFolders->downloadsDir.clear();
        fx->fakes().knownFolders->tempDir = temp;
        const QString path = runTask(repo().baixarAnexo(u"/api/announcements/files/x"_qs, u"a.pdf"_qs));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(temp).absoluteFilePath());
    }

    void anEmptyAttachmentWritesNothing() {
        const QString folder = files.filePath(u"vazio"_qs);
        QVERIFY(QDir().mkpath(folder));
        fx->fakes().knownFolders->downloadsDir = folder;
        // The request itself succeeds with no bytes, so the error must come from the repository
        // noticing that.
        server().seed().announcements.files[u"x"_qs].bytes.clear();
        const auto failure = failureOf<AppError>(repo().baixarAnexo(u"/api/announcements/files/x"_qs, u"a.pdf"_qs));
        QVERIFY(failure);
        QCOMPARE(failure->message(), u"Anexo vazio."_qs);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        // A missing file is the server's failure, and writes nothing either.
        QVERIFY(failureOf<ApiError>(repo().baixarAnexo(u"/api/announcements/files/nenhum"_qs, u"a.pdf"_qs)));
        // Looked at again, because the failed request above could have left a file after the first
        // check.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestAnnouncementRepository)
#include "tst_announcement_repository.moc"
