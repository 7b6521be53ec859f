// The delivery controller against the stand-in: what a check queues, what
// each close records, and the races between checks, closes and sessions.
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/state/entrega_avisos.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");
const QString kPendencias = QStringLiteral("/api/announcements/pendencias");

QStringList idsOf(const QList<TessuroAnnouncement>& list) {
    QStringList ids;
    for (const TessuroAnnouncement& a : list) ids << a.id;
    return ids;
}

}  // namespace

Q_DECLARE_METATYPE(DevScript)

namespace {
Json popup(const char* id, const char* mode) {
    Json a = DevAnnouncementsSeed::make(id, id, "Texto do aviso.", "Todas", "2026-12-15T08:00:00Z");
    a["delivery_mode"] = mode;
    return a;
}
}  // namespace

class TestEntregaAvisos : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    Services& s() { return fx->services(); }
    EntregaAvisosController& entrega() { return s().entregaAvisos(); }
    DevServer& server() { return fx->server(); }
    DevAnnouncementsSeed& seed() { return server().seed().announcements; }
    QStringList fila() { return idsOf(entrega().state().fila); }
    // The announcement requests so far, "METHOD path", in order.
    QStringList log() {
        QStringList out;
        for (const DevRequest& r : server().requests())
            if (r.path.startsWith(u"/api/announcements"_qs)) out << QString::fromLatin1(r.method) + u' ' + r.path;
        return out;
    }
    int count(const QString& entry) { return int(log().count(entry)); }

    // Today for the administrator: a digest of av-101, p1 and u1; urgent u1,
    // u2; ordinary p1.
    void pendingForAdmin(bool deveExibir = true) {
        seed().announcements << popup("u1", "popup_urgente") << popup("u2", "popup_urgente") << popup("p1", "popup");
        DevPending pending;
        pending.resumo = DevDigest{deveExibir, {u"av-101"_qs, u"p1"_qs, u"u1"_qs}, 2, u"2026-12-15"_qs};
        pending.popups = {u"p1"_qs};
        pending.urgentes = {u"u1"_qs, u"u2"_qs};
        seed().pending.insert(SignedInFixture::kAdmin.toLower(), pending);
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
    }
    void cleanup() { fx.reset(); }

    void signedOutNothingIsAsked() {
        runTask(entrega().verificar());
        QCOMPARE(count(u"GET "_qs + kPendencias), 0);
        QCOMPARE(entrega().state(), EntregaAvisos{});
    }

    // The root view hears of a sign-in first and checks at once: that check
    // belongs to the person now signed in and is kept.
    void aCheckFromAnEarlierListenerOfTheSignIn() {
        pendingForAdmin();
        QCoro::Task<void> check;
        bool started = false;
        // Connected before the controller exists, as the root view is.
        connect(&fx->auth(), &AuthController::stateChanged, this, [&] {
            if (started || !fx->auth().state().user) return;
            started = true;
            check = entrega().verificar();
        });
        entrega();  // connects after the listener above
        QVERIFY(fx->signIn());
        QVERIFY(started);
        runTask(std::move(check));
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs, u"p1"_qs}));
    }

    void aCheckQueuesUrgentOnesFirst() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        QSignalSpy changed(&entrega(), &AnnouncementDelivery::stateChanged);
        runTask(entrega().verificar());
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs, u"p1"_qs}));
        QVERIFY(entrega().state().resumo);
        QCOMPARE(entrega().state().resumo->dia, u"2026-12-15"_qs);
        QCOMPARE(entrega().state().resumo->excedente, 2);
        QCOMPARE(idsOf(entrega().state().resumo->avisos), (QStringList{u"av-101"_qs, u"p1"_qs, u"u1"_qs}));
        QCOMPARE(changed.size(), 1);
        // The root view's reading of it.
        const AnnouncementDelivery::State seen = entrega().pending();
        QCOMPARE(seen.resumo->dia, u"2026-12-15"_qs);
        QCOMPARE(seen.fila.size(), 3);
        QVERIFY(seen.fila.at(0).urgent && seen.fila.at(1).urgent && !seen.fila.at(2).urgent);
        QCOMPARE(seen.fila.at(2).id, u"p1"_qs);
    }

    void aDigestNotToBeShownIsNoResumo() {
        QVERIFY(fx->signIn());
        pendingForAdmin(false);
        runTask(entrega().verificar());
        QVERIFY(!entrega().state().resumo);
        QCOMPARE(fila().size(), 3);
    }

    void twoQuickChecksMakeOneRequest() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        server().script("GET", kPendencias, DevScript{.delay = 200ms});
        auto first = entrega().verificar();
        auto second = entrega().verificar();
        QVERIFY(entrega().verificando());
        runTask(std::move(second));
        runTask(std::move(first));
        QCOMPARE(count(u"GET "_qs + kPendencias), 1);
        QVERIFY(!entrega().verificando());
        QCOMPARE(fila().size(), 3);
        runTask(entrega().verificar());  // free again
        QCOMPARE(count(u"GET "_qs + kPendencias), 2);
    }

    // A failed check, or one of the wrong shape, leaves the state and frees the next.
    void aFailedCheckChangesNothing_data() {
        QTest::addColumn<DevScript>("script");
        QTest::newRow("server down") << DevScript{.status = 503, .detail = u"fora"_qs};
        QTest::newRow("wrong shape") << DevScript::answer(200, R"({"popups":"p1"})");
        QTest::newRow("not an object") << DevScript::answer(200, "[]");
    }
    void aFailedCheckChangesNothing() {
        QFETCH(DevScript, script);
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        const EntregaAvisos before = entrega().state();
        server().script("GET", kPendencias, script);
        runTask(entrega().verificar());
        QCOMPARE(entrega().state(), before);
        QVERIFY(!entrega().verificando());
    }

    // Off the queue before any answer, even with the server down, then a reload.
    void closingWhileTheServerIsDown_data() {
        QTest::addColumn<bool>("acknowledge");
        QTest::newRow("closed") << false;
        QTest::newRow("acknowledged") << true;
    }
    void closingWhileTheServerIsDown() {
        QFETCH(bool, acknowledge);
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        const QString id = acknowledge ? u"u1"_qs : u"p1"_qs;
        const QString record = u"POST /api/announcements/"_qs + id + (acknowledge ? u"/ciente"_qs : u"/visualizado"_qs);
        server().script("POST", record.mid(5), DevScript{.drop = true});
        server().clearRequests();
        auto closing = acknowledge ? entrega().darCiencia(id) : entrega().fecharPopup(id);
        QVERIFY(!fila().contains(id));
        runTask(std::move(closing));
        QCOMPARE(log().value(0), record);
        QTRY_COMPARE(count(u"GET /api/announcements"_qs), 1);
        QVERIFY(!fila().contains(id));
    }

    void closesRecordTheRightThing() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        server().clearRequests();
        runTask(entrega().urgenteExibido(u"u1"_qs));
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs, u"p1"_qs}));  // shown is not closed
        runTask(entrega().darCiencia(u"u1"_qs));
        runTask(entrega().fecharPopup(u"p1"_qs));
        QTRY_COMPARE(count(u"GET /api/announcements"_qs), 2);
        const QStringList posts = log().filter(QRegularExpression(u"^POST"_qs));
        QCOMPARE(posts, (QStringList{u"POST /api/announcements/u1/urgente-exibido"_qs,
                                     u"POST /api/announcements/u1/ciente"_qs,
                                     u"POST /api/announcements/p1/visualizado"_qs}));
        QCOMPARE(seed().urgentShown.value(SignedInFixture::kAdmin.toLower()), QStringList{u"u1"_qs});
        // The server's word: what was recorded is no longer pending.
        runTask(entrega().verificar());
        QCOMPARE(fila(), QStringList{u"u2"_qs});
        // The digest on screen leaves the state at once and is recorded once.
        QVERIFY(entrega().state().resumo);
        auto shown = entrega().resumoExibido();
        QVERIFY(!entrega().state().resumo);
        runTask(std::move(shown));
        QCOMPARE(seed().digestsShown.value(SignedInFixture::kAdmin.toLower()), 1);
        runTask(entrega().verificar());
        QVERIFY(!entrega().state().resumo);
    }

    // Its items are recorded one after the other, then one reload; an
    // ordinary pop-up of the digest leaves the queue, an urgent one stays to
    // be acknowledged.
    void closingTheDigest() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        server().clearRequests();
        runTask(entrega().resumoFechado(entrega().state().resumo->avisos));
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs}));
        QTRY_COMPARE(count(u"GET /api/announcements"_qs), 1);
        QCOMPARE(log(), (QStringList{u"POST /api/announcements/av-101/visualizado"_qs,
                                     u"POST /api/announcements/p1/visualizado"_qs,
                                     u"POST /api/announcements/u1/visualizado"_qs, u"GET /api/announcements"_qs}));
        // Its acknowledgement is still owed: the next check keeps it.
        runTask(entrega().verificar());
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs}));
    }

    // A check sent before a close's record was answered does not bring the
    // pop-up back; one sent after has the server's word.
    void aCloseAndACheckCross_data() {
        QTest::addColumn<bool>("recordFails");
        QTest::newRow("recorded") << false;
        QTest::newRow("record failed") << true;
    }
    void aCloseAndACheckCross() {
        QFETCH(bool, recordFails);
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        // The check leaves first and its answer, made now, still lists p1.
        server().script("GET", kPendencias, DevScript{.delay = 300ms, .times = 1});
        auto check = entrega().verificar();
        QTRY_COMPARE(count(u"GET "_qs + kPendencias), 2);
        if (recordFails)
            server().script("POST", u"/api/announcements/p1/visualizado"_qs, DevScript{.status = 503, .detail = u"fora"_qs});
        runTask(entrega().fecharPopup(u"p1"_qs));  // answered before the check's answer
        runTask(std::move(check));
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs}));
        // Sent after the record was answered: the server's word.
        runTask(entrega().verificar());
        QCOMPARE(fila(), recordFails ? (QStringList{u"u1"_qs, u"u2"_qs, u"p1"_qs}) : (QStringList{u"u1"_qs, u"u2"_qs}));
    }

    // A check sent while a close's record is still on its way does not bring it back either.
    void aCheckWhileTheRecordIsOnItsWay() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        // The record fails late; until then the server still lists the pop-up.
        server().script("POST", u"/api/announcements/u1/ciente"_qs,
                        DevScript{.status = 503, .detail = u"fora"_qs, .delay = 300ms});
        auto closing = entrega().darCiencia(u"u1"_qs);
        runTask(entrega().verificar());
        QCOMPARE(fila(), (QStringList{u"u2"_qs, u"p1"_qs}));
        runTask(std::move(closing));
        runTask(entrega().verificar());
        QCOMPARE(fila(), (QStringList{u"u1"_qs, u"u2"_qs, u"p1"_qs}));  // a failed acknowledgement comes back
    }

    // What was delivered belongs to its session.
    void aChangeOfPersonEmptiesTheState_data() {
        QTest::addColumn<QString>("next");
        QTest::newRow("signed out") << QString();
        QTest::newRow("someone else") << kBeatriz;
    }
    void aChangeOfPersonEmptiesTheState() {
        QFETCH(QString, next);
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        QCOMPARE(fila().size(), 3);
        // A check on its way when the session ends.
        server().script("GET", kPendencias, DevScript{.delay = 300ms, .times = 1});
        auto check = entrega().verificar();
        QTRY_COMPARE(count(u"GET "_qs + kPendencias), 2);
        runTask(fx->auth().signOut());
        QCOMPARE(entrega().state(), EntregaAvisos{});
        if (!next.isEmpty()) QVERIFY(fx->signIn(next));
        QSignalSpy changed(&entrega(), &AnnouncementDelivery::stateChanged);
        runTask(std::move(check));
        QCOMPARE(changed.size(), 0);  // the earlier session's answer publishes nothing
        QCOMPARE(entrega().state(), EntregaAvisos{});
        if (next.isEmpty()) return;
        // The new person's own check is not held back by the old one.
        seed().pending.insert(next.toLower(), DevPending{std::nullopt, {u"p1"_qs}, {}});
        runTask(entrega().verificar());
        QCOMPARE(fila(), QStringList{u"p1"_qs});
    }

    // A close answered after the person changed starts no reload for the next one.
    void aCloseAnsweredAfterTheSessionEnded() {
        QVERIFY(fx->signIn());
        pendingForAdmin();
        runTask(entrega().verificar());
        server().script("POST", u"/api/announcements/p1/visualizado"_qs, DevScript{.delay = 300ms});
        auto closing = entrega().fecharPopup(u"p1"_qs);
        QTRY_COMPARE(count(u"POST /api/announcements/p1/visualizado"_qs), 1);
        runTask(fx->auth().signOut());
        server().clearRequests();
        runTask(std::move(closing));
        QTest::qWait(100);
        QCOMPARE(count(u"GET /api/announcements"_qs), 0);
    }

    // Records read without an id: each its own, never sent back.
    void popUpsWithoutAnId() {
        QVERIFY(fx->signIn());
        server().script("GET", kPendencias,
                        DevScript::answer(200, R"({"urgentes":[{"title":"sem id","delivery_mode":"popup_urgente"}],)"
                                               R"("popups":[{"title":"a","delivery_mode":"popup"},{"title":"b","delivery_mode":"popup"}]})"));
        runTask(entrega().verificar());
        const QList<TessuroAnnouncement> queued = entrega().state().fila;
        QCOMPARE(queued.size(), 3);
        QVERIFY(queued.at(0).localId && queued.at(1).localId && queued.at(2).localId);
        QCOMPARE(QSet<QString>({queued.at(0).id, queued.at(1).id, queued.at(2).id}).size(), 3);
        server().clearRequests();
        runTask(entrega().urgenteExibido(queued.at(0).id));
        runTask(entrega().darCiencia(queued.at(0).id));
        runTask(entrega().fecharPopup(queued.at(1).id));
        QCOMPARE(fila(), QStringList{queued.at(2).id});  // the other one stays
        runTask(entrega().resumoFechado({queued.at(2)}));
        QTest::qWait(50);
        for (const QString& entry : log()) QVERIFY2(!entry.startsWith(u"POST"_qs), qPrintable(entry));
    }
};

QTEST_MAIN(TestEntregaAvisos)
#include "tst_entrega_avisos.moc"
