// The announcements' way to the user in the program as it starts: the root
// view with the pages and the delivery the start plugs in, over the stand-in.
#include "../widgets/paint_test_helpers.h"
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/views/announcement_digest.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/views/announcement_popups.h"
#include "features/avisos/screen/avisos_screen.h"
#include "features/avisos/screen/history_search.h"
#include "features/avisos/screen/management_views.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/state/hub_state.h"
#include "features/hub/views/home_sidebar.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/state/entrega_avisos.h"
#include "support/drawn_text.h"
#include "features/avisos/views/mural_overlay.h"
#include "features/login/screen/login_screen.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "seed_announcement_history.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kOther = QStringLiteral("juliana.ribeiro@grupodornell.com.br");

void click(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void escape() {
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClick(to, Qt::Key_Escape);
}

}  // namespace

class TestJourneyAvisos : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    template <typename Dialog>
    Dialog* shown() const {
        for (Dialog* d : window->findChildren<Dialog*>())
            if (d->isVisible() && !d->isClosed()) return d;
        return nullptr;
    }
    int openDialogs() const {
        int n = 0;
        for (ModalOverlay* d : window->findChildren<ModalOverlay*>()) n += d->isVisible() && !d->isClosed();
        return n;
    }
    QStringList posts(const QString& action) const {
        QStringList out;
        for (const DevRequest& r : env->server().requests())
            if (r.method == "POST" && r.path.endsWith(action)) out << r.path;
        return out;
    }
    qsizetype pendencias() const {
        return env->server().requestsTo(QStringLiteral("/api/announcements/pendencias")).size();
    }
    // The announcement requests received from the `from`th request on, but
    // the pictures' (served to anyone, fetched without a session).
    QStringList announcementRequestsSince(qsizetype from) const {
        QStringList out;
        const QList<DevRequest>& all = env->server().requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].path.startsWith(u"/api/announcements") &&
                !all[i].path.startsWith(DevAnnouncementAttachments::kPath))
                out << all[i].method + u' ' + all[i].path;
        return out;
    }
    static inline const QString kLogout = QStringLiteral("/api/auth/logout");
    // "Sair" on the home screen's sidebar, the sign-out it starts held at
    // the back end's logout until finishSignOut().
    void signOutHeldAtTheLogout() {
        auto* hub = qobject_cast<HubScreen*>(root->routerView()->currentPage());
        QVERIFY(hub && hub->sidebar());
        env->server().script("POST", kLogout, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        click(hub->sidebar()->userCard()->signOutButton());
        QTRY_VERIFY(!env->server().requestsTo(kLogout).isEmpty());
        QVERIFY(env->auth().state().user);  // still signing out
    }
    void finishSignOut() {
        env->server().answerDelayedNow(kLogout);
        QTRY_VERIFY(qobject_cast<LoginScreen*>(root->routerView()->currentPage()));
        settleFor(100);
    }
    // Whether the login screen on show draws the session-expired text.
    bool loginSaysExpired() const {
        auto* login = qobject_cast<LoginScreen*>(root->routerView()->currentPage());
        if (!login) return false;
        for (const DrawnText& run : drawnTexts(login))
            if (run.text.contains(u"Sessão expirada")) return true;
        return false;
    }

    // What `email` finds pending: a digest of av-101 and av-102 (one more
    // left out), then an urgent and an ordinary pop-up.
    void seedPending(const QString& email, const QString& urgent, const QString& popup, bool digest = true) {
        DevAnnouncementsSeed& avisos = env->server().seed().announcements;
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
        Json u = DevAnnouncementsSeed::make(qPrintable(urgent), "Simulado de evacuação", "Siga as rotas sinalizadas.",
                                            "Todas", now.constData());
        u["delivery_mode"] = "popup_urgente";
        Json p = DevAnnouncementsSeed::make(qPrintable(popup), "Novo horário do refeitório", "Das 11h às 14h.",
                                            "Todas", now.constData());
        p["delivery_mode"] = "popup";
        avisos.announcements << u << p;
        DevPending pending;
        if (digest)
            pending.resumo = DevDigest{true, {u"av-101"_qs, u"av-102"_qs}, 1, QDate::currentDate().toString(Qt::ISODate)};
        pending.urgentes = {urgent};
        pending.popups = {popup};
        avisos.pending.insert(email.toLower(), pending);
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openRootView(*env, root, [this](TessuroApp& app) {
            TessuroApp::Timings timings;
            timings.announcementThrottle = std::chrono::milliseconds(0);
            app.setTimings(timings);
            installAgentScreen(app.router(), env->services());
            installQuendraScreen(app.router(), env->services());
            installAvisosScreen(app.router(), env->services());
            installAnnouncementDelivery(app, env->services());
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }

    void cleanup() {
        window.reset();
        root = nullptr;
        env.reset();
    }

    // The digest, then the urgent pop-up that insists, then the ordinary
    // one, each in turn and each recorded once; closing a pop-up asks the
    // server for nothing new.
    void digestUrgentThenOrdinary() {
        seedPending(SignedInFixture::kAdmin, u"av-301"_qs, u"av-302"_qs);
        QVERIFY(env->signIn());

        QTRY_VERIFY(shown<AnnouncementDigestDialog>());
        AnnouncementDigestDialog* digest = shown<AnnouncementDigestDialog>();
        QCOMPARE(openDialogs(), 1);
        QTRY_COMPARE(env->server().seed().announcements.digestsShown.value(SignedInFixture::kAdmin.toLower()), 1);
        QCOMPARE(digest->currentCard()->announcement().id, u"av-101"_qs);
        painttest::shoot(window.get(), u"journey-avisos-digest"_qs);
        click(digest->gotItButton());
        escape();  // lands on whatever comes next; the digest closed once

        QTRY_VERIFY(shown<AnnouncementUrgentePopup>());
        AnnouncementUrgentePopup* urgent = shown<AnnouncementUrgentePopup>();
        QCOMPARE(urgent->announcement().id, u"av-301"_qs);
        QTRY_COMPARE(env->server().seed().announcements.urgentShown.value(SignedInFixture::kAdmin.toLower()),
                     QStringList{u"av-301"_qs});
        // The digest's items were recorded as seen, one after the other.
        QTRY_COMPARE(posts(u"/visualizado"_qs),
                     (QStringList{u"/api/announcements/av-101/visualizado"_qs, u"/api/announcements/av-102/visualizado"_qs}));
        const qsizetype checks = pendencias();
        urgent->header()->closeButton()->click();
        QVERIFY(!urgent->isClosed());
        click(urgent->cienciaBox()->checkBox());
        painttest::shoot(window.get(), u"journey-avisos-urgent"_qs);
        click(urgent->header()->closeButton());

        QTRY_VERIFY(shown<AnnouncementPopup>());
        AnnouncementPopup* popup = shown<AnnouncementPopup>();
        QCOMPARE(popup->announcement().id, u"av-302"_qs);
        QTRY_COMPARE(posts(u"/ciente"_qs), QStringList{u"/api/announcements/av-301/ciente"_qs});
        click(popup->gotItButton());
        QTRY_COMPARE(posts(u"/visualizado"_qs).size(), 3);
        QCOMPARE(posts(u"/visualizado"_qs).last(), u"/api/announcements/av-302/visualizado"_qs);
        QTRY_COMPARE(openDialogs(), 0);
        // Nothing more, and no new check came from closing them.
        QTest::qWait(200);
        QCOMPARE(openDialogs(), 0);
        QCOMPARE(pendencias(), checks);
        QCOMPARE(posts(u"/ciente"_qs).size(), 1);
        QCOMPARE(env->server().seed().announcements.digestsShown.value(SignedInFixture::kAdmin.toLower()), 1);

        // Then, from the mural, an attachment is downloaded and opened.
        QTemporaryDir downloads;
        env->fakes().knownFolders->downloadsDir = downloads.path();
        QStringList opened;
        env->services().announcementAttachments().setOpener([&opened](const QString& path, std::function<void()>) {
            opened << path;
            return true;
        });
        env->services().notificationsOpen().set(true);
        auto* hub = qobject_cast<HubScreen*>(root->routerView()->currentPage());
        QVERIFY(hub);
        QTRY_VERIFY(hub->mural() && hub->mural()->card(u"av-101"_qs));
        AnnouncementCard* card = hub->mural()->card(u"av-101"_qs);
        QVERIFY(card->anexos());
        AnnouncementDownloadButton* download = nullptr;
        for (AnnouncementFileRow* row : card->anexos()->fileRows())
            if (row->signPath() == announcement_icons::kPdf) download = row->download();
        QVERIFY(download);
        click(download->button());
        SnackBar* notice = nullptr;
        QTRY_VERIFY((notice = window->findChild<SnackBar*>(u"attachmentNotice"_qs)) && notice->isVisible());
        QCOMPARE(notice->look(), SnackLook::Success);
        const QString saved = downloads.path() + u"/Comunicado.pdf"_qs;
        QVERIFY(QFile::exists(saved));
        QVERIFY(!env->server().requestsTo(DevAnnouncementAttachments::kPath + u"13__Comunicado.pdf"_qs).isEmpty());
        painttest::shoot(window.get(), u"journey-avisos-download"_qs);
        click(notice->actionButton());
        QCOMPARE(opened, QStringList{saved});
    }

    // Minimised, nothing shows; restored, the check runs and the digest comes.
    void minimisedShowsNothingUntilRestored() {
        seedPending(SignedInFixture::kAdmin, u"av-311"_qs, u"av-312"_qs);
        window->showMinimized();
        QTRY_VERIFY(env->fakes().windowHost->isMinimized());
        QVERIFY(env->signIn());
        QTRY_VERIFY(pendencias() >= 1);
        QTest::qWait(200);
        QCOMPARE(openDialogs(), 0);
        window->showNormal();
        QTRY_VERIFY(shown<AnnouncementDigestDialog>());
    }

    // "Ver mural" opens the mural once the digest has gone; "Entendi" never does.
    void verMuralOpensTheMuralAfterTheClose() {
        seedPending(SignedInFixture::kAdmin, u"av-321"_qs, u"av-322"_qs);
        env->server().seed().announcements.pending[SignedInFixture::kAdmin.toLower()].urgentes.clear();
        env->server().seed().announcements.pending[SignedInFixture::kAdmin.toLower()].popups.clear();
        QVERIFY(env->signIn());
        QTRY_VERIFY(shown<AnnouncementDigestDialog>());
        AnnouncementDigestDialog* digest = shown<AnnouncementDigestDialog>();
        QVERIFY(!env->services().notificationsOpen().value());
        bool openWhileShown = false;
        QMetaObject::Connection watch = connect(&env->services().notificationsOpen(), &SharedFlag::changed, this,
                                                [&] { openWhileShown = shown<AnnouncementDigestDialog>() != nullptr; });
        click(digest->verMuralButton());
        QTRY_VERIFY(env->services().notificationsOpen().value());
        disconnect(watch);
        QVERIFY(!openWhileShown);
        auto* hub = qobject_cast<HubScreen*>(root->routerView()->currentPage());
        QVERIFY(hub);
        QTRY_VERIFY(hub->mural());
    }

    // An urgent pop-up's picture, enlarged by a click and by Tab and Space:
    // the zoom lies above the pop-up and holds the focus, its barrier and
    // Escape close it alone (Escape counts no refused attempt), the focus
    // comes back to the picture, and the pop-up then closes as before.
    void urgentPictureZoomsAndCloses() {
        seedPending(SignedInFixture::kAdmin, u"av-351"_qs, u"av-352"_qs, false);
        DevAnnouncementsSeed& avisos = env->server().seed().announcements;
        for (Json& a : avisos.announcements)
            if (lenient::textForm(a, "id") == u"av-351")
                a["attachment_paths"] = Json::array({json::fromQString(DevAnnouncementAttachments::kPath +
                                                                       u"11__cartaz-vpn.png"_qs)});
        avisos.pending[SignedInFixture::kAdmin.toLower()].popups.clear();
        QVERIFY(env->signIn());
        QTRY_VERIFY(shown<AnnouncementUrgentePopup>());
        AnnouncementUrgentePopup* urgent = shown<AnnouncementUrgentePopup>();
        auto* anexos = qobject_cast<AnnouncementAnexos*>(urgent->body()->anexos());
        QVERIFY(anexos && anexos->thumbnails().size() == 1);
        AnnouncementThumbnail* thumb = anexos->thumbnails().first();
        QTRY_VERIFY(!thumb->loading() && !thumb->broken());
        for (const bool byKeyboard : {false, true}) {
            if (byKeyboard) {
                urgent->header()->closeButton()->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < 8 && !thumb->hasFocus(); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(thumb->hasFocus());
                QTest::keyClick(thumb, Qt::Key_Space);
            } else {
                click(thumb);
            }
            QPointer<AnnouncementImageZoom> zoom = shown<AnnouncementImageZoom>();
            QVERIFY(zoom);
            QCOMPARE(openDialogs(), 2);
            QCoreApplication::processEvents();
            QCOMPARE(window->childAt(window->width() - 4, window->height() - 4), zoom.data());
            QVERIFY(zoom->closeButton()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(zoom->closeButton()->hasFocus());
            painttest::shoot(window.get(), byKeyboard ? u"journey-avisos-zoom-keyboard"_qs : u"journey-avisos-zoom"_qs);
            if (byKeyboard) escape();
            else QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(4, 4));
            QTRY_VERIFY(!zoom);
            QCOMPARE(openDialogs(), 1);
            QTRY_VERIFY(thumb->hasFocus());
            QCOMPARE(urgent->tentativas(), 0);
        }
        click(urgent->cienciaBox()->checkBox());
        click(urgent->header()->closeButton());
        QTRY_COMPARE(posts(u"/ciente"_qs), QStringList{u"/api/announcements/av-351/ciente"_qs});
        QTRY_COMPARE(openDialogs(), 0);
    }

    // Republished and left by the back arrow while the old record's DELETE
    // is out: the router takes the screen down, and the new record still
    // goes out under the same id.
    void republishSurvivesLeavingThePage() {
        DevAnnouncementHistory::addTo(env->server().seed().announcements);
        QVERIFY(env->signIn());
        root->router().go(u"/avisos"_qs);
        QPointer<avisos_admin::AvisosScreen> screen;
        QTRY_VERIFY((screen = qobject_cast<avisos_admin::AvisosScreen*>(root->routerView()->currentPage())));
        // The page fills in idle turns after the screen's first frame.
        avisos_admin::AnnouncementManagementPage* page = nullptr;
        QTRY_VERIFY((page = screen->page()));
        avisos_admin::LinhaHistorico* row = nullptr;
        QTRY_VERIFY([&] {
            for (avisos_admin::LinhaHistorico* r : page->history()->shownRows())
                if (r->announcement().id == u"av-h03") row = r;
            return row != nullptr;
        }());
        click(row->editButton());
        page->titleField()->selectAll();
        QTest::keyClicks(page->titleField(), u"Republicado ao sair"_qs);
        const QString deleted = u"/api/announcements/av-h03"_qs;
        env->server().script("DELETE", deleted, DevScript{.delay = std::chrono::milliseconds(400), .times = 1});
        bool left = false;
        connect(&env->server(), &DevServer::requestReceived, this, [&](const QString& method, const QString& path) {
            if (left || method != u"DELETE" || path != deleted) return;
            left = true;
            if (screen) screen->backButton()->click();
        });
        click(page->publishButton());
        QTRY_VERIFY(left);
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
        QTRY_VERIFY(!screen);
        QTRY_VERIFY(env->server().seed().announcements.find(u"av-h03"_qs) &&
                    lenient::textForm(*env->server().seed().announcements.find(u"av-h03"_qs), "title") ==
                        u"Republicado ao sair"_qs);
    }

    // The window comes to the front as "Sair" is clicked: the check that
    // starts then answers while the sign-out waits for the back end's
    // logout. Nothing of it opens or is recorded for the person leaving, and
    // the sign-out ends as a plain one.
    void aCheckAnsweredDuringTheSignOutDeliversNothing_data() {
        QTest::addColumn<bool>("digest");
        QTest::newRow("urgent pop-up") << false;
        QTest::newRow("digest") << true;
    }
    void aCheckAnsweredDuringTheSignOutDeliversNothing() {
        QFETCH(bool, digest);
        QVERIFY(env->signIn());
        // The sign-in's own check found nothing.
        QTRY_VERIFY(pendencias() >= 1 && !env->services().entregaAvisos().verificando());
        QCOMPARE(openDialogs(), 0);

        seedPending(SignedInFixture::kAdmin, u"av-361"_qs, u"av-362"_qs, digest);
        DevPending& pending = env->server().seed().announcements.pending[SignedInFixture::kAdmin.toLower()];
        pending.popups.clear();
        if (digest) pending.urgentes.clear();
        const QString check = u"/api/announcements/pendencias"_qs;
        env->server().script("GET", check, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        bool checkAnswered = false;
        QObject watching;  // the watch goes with this test's locals
        connect(&env->server(), &DevServer::requestAnswered, &watching,
                [&](const QString&, const QString& path, int) { checkAnswered = checkAnswered || path == check; });

        const qsizetype checks = pendencias();
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window.get(), &activation);
        QTRY_COMPARE(pendencias(), checks + 1);
        const qsizetype from = env->server().requests().size();
        signOutHeldAtTheLogout();
        if (QTest::currentTestFailed()) return;

        env->server().answerDelayedNow(check);
        QTRY_VERIFY(checkAnswered);
        settleFor(300);  // the answer lands, and a dialog would paint and post
        QVERIFY(env->auth().state().user);  // still signing out
        QCOMPARE(openDialogs(), 0);
        QCOMPARE(announcementRequestsSince(from), QStringList());

        finishSignOut();
        QCOMPARE(openDialogs(), 0);
        QCOMPARE(announcementRequestsSince(from), QStringList());
        QCOMPARE(env->auth().state().error, std::nullopt);
        QVERIFY(!loginSaysExpired());
        painttest::shoot(window.get(), u"journey-avisos-signed-out-"_qs + (digest ? u"digest"_qs : u"urgent"_qs));
        QCOMPARE(env->server().seed().announcements.digestsShown.value(SignedInFixture::kAdmin.toLower()), 0);
        QVERIFY(env->server().seed().announcements.urgentShown.isEmpty());
    }

    // The mural closed marks its unread announcements seen one after the
    // other; "Sair" while the first record is out: the rest are never
    // posted, and the sign-out ends as a plain one.
    void closingTheMuralThenSigningOutRecordsNoMore() {
        QVERIFY(env->signIn());
        AnnouncementList& list = env->services().announcements();
        QTRY_VERIFY(list.unreadCount() >= 2);
        QString first;
        for (const TessuroAnnouncement& a : list.state().avisos)
            if (first.isEmpty() && !a.visualizado && a.elegivel(list.now()) && !a.localId) first = a.id;
        const QString firstPost = u"/api/announcements/"_qs + first + u"/visualizado"_qs;
        env->services().notificationsOpen().set(true);
        auto* hub = qobject_cast<HubScreen*>(root->routerView()->currentPage());
        QVERIFY(hub);
        QTRY_VERIFY(hub->mural());
        env->server().script("POST", firstPost, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        bool firstAnswered = false;
        QObject watching;
        connect(&env->server(), &DevServer::requestAnswered, &watching,
                [&](const QString&, const QString& path, int) { firstAnswered = firstAnswered || path == firstPost; });

        click(hub->mural()->closeButton());
        QTRY_COMPARE(posts(u"/visualizado"_qs), QStringList{firstPost});
        const qsizetype from = env->server().requests().size();
        signOutHeldAtTheLogout();
        if (QTest::currentTestFailed()) return;
        env->server().answerDelayedNow(firstPost);
        QTRY_VERIFY(firstAnswered);
        settleFor(200);
        QVERIFY(env->auth().state().user);  // still signing out
        QCOMPARE(announcementRequestsSince(from), QStringList());

        finishSignOut();
        QCOMPARE(posts(u"/visualizado"_qs), QStringList{firstPost});
        QCOMPARE(env->auth().state().error, std::nullopt);
        QVERIFY(!loginSaysExpired());
    }

    // Signed out with an urgent pop-up open: it goes without a record, never
    // stays over the sign-in screen, and the next person gets their own.
    void signOutWhileUrgentIsOpen() {
        seedPending(SignedInFixture::kAdmin, u"av-331"_qs, u"av-332"_qs, false);
        seedPending(kOther, u"av-341"_qs, u"av-342"_qs, false);
        QVERIFY(env->signIn());
        QTRY_VERIFY(shown<AnnouncementUrgentePopup>());
        QCOMPARE(shown<AnnouncementUrgentePopup>()->announcement().id, u"av-331"_qs);
        runTask(env->auth().signOut());
        QTRY_COMPARE(openDialogs(), 0);
        QTRY_VERIFY(qobject_cast<LoginScreen*>(root->routerView()->currentPage()));
        QTest::qWait(100);
        QCOMPARE(openDialogs(), 0);
        QVERIFY(posts(u"/ciente"_qs).isEmpty());
        QVERIFY(posts(u"/visualizado"_qs).isEmpty());

        QVERIFY(env->signIn(kOther));
        QTRY_VERIFY(shown<AnnouncementUrgentePopup>());
        QCOMPARE(shown<AnnouncementUrgentePopup>()->announcement().id, u"av-341"_qs);
        QCOMPARE(openDialogs(), 1);
    }
};

QTEST_MAIN(TestJourneyAvisos)
#include "tst_journey_avisos.moc"
