// The login screen over a real sign-in controller, whose back end, identity
// platform and Graph are the in-process stand-in; only the Microsoft sign-in
// window is scripted.
#include "core/auth/ad_directory_service.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_repository.h"
#include "core/auth/msal_service.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "design_system/atoms/text_block.h"
#include "design_system/keyboard_and_text_checks.h"
#include "dev_server.h"
#include "features/admin/data/admin_repository.h"
#include "features/conversations/selka_repository.h"
#include "features/login/views/frosted_panel.h"
#include "features/login/views/login_art.h"
#include "features/login/screen/login_screen.h"
#include "features/login/views/sign_in_button.h"
#include "features/machines/data/machine_repository.h"
#include "features/quendra/data/repository.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "widgets/hex_field.h"
#include "widgets/paint_test_helpers.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace painttest;

namespace {
const QString kPlain = QStringLiteral("beatriz.fonseca@grupodornell.com.br");

}  // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<SlowSecureStore> store;
    std::unique_ptr<MemoryPreferences> prefs;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthRepository> auth;
    std::unique_ptr<MsalService> msal;
    std::unique_ptr<NullMachineRepository> machines;
    std::unique_ptr<SelkaRepository> selka;
    std::unique_ptr<QuendraRepository> quendra;
    std::unique_ptr<AdminRepository> admin;
    std::unique_ptr<AdDirectoryService> directory;
    std::unique_ptr<AuthController> controller;
    std::unique_ptr<LoginScreen> screen;

    // The scripted sign-in window: who it signs in (empty: the user closes
    // it), how long the user takes, and what it was opened over.
    QString nextAccount;
    std::chrono::milliseconds dialogTime{0};
    int dialogsOpened = 0;
    QWidget* dialogContext = nullptr;
    int issued = 0;

    QString tls() const { return server->tlsBaseUrl().toString(); }

    MsTokens issueTokens(const QString& email) {
        const QString n = QString::number(++issued);
        MsTokens t{QStringLiteral("ms-at-") + n, QStringLiteral("ms-id-") + n, QStringLiteral("ms-rt-") + n};
        server->seed().msAccessTokens.insert(t.accessToken, email);
        server->seed().identity.refreshTokens.insert(*t.refreshToken, email);
        return t;
    }

    SignInButton* button() const { return screen->findChild<SignInButton*>(QStringLiteral("signInButton")); }
    TextBlock* errorText() const { return screen->findChild<TextBlock*>(QStringLiteral("loginError")); }
    bool errorShown() const { return errorText()->isVisibleTo(screen.get()); }
    QWidget* card() const { return screen->findChild<QWidget*>(QStringLiteral("loginCard")); }
    QWidget* editorial() const { return screen->findChild<QWidget*>(QStringLiteral("loginEditorial")); }

    void showScreen(QSize size = QSize(1280, 800)) {
        screen = std::make_unique<LoginScreen>(*controller);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // Its repaint must not fall inside what the test times.
        QTRY_VERIFY(screen->backdropSettled());
    }

    // Pointer input through the window, as the window system delivers it, so
    // enter and leave reach whatever lies under the pointer.
    QPoint inWindow(QWidget* w, QPoint local) const { return w->mapTo(screen.get(), local); }
    void moveTo(QWidget* w, QPoint local) { QTest::mouseMove(screen->windowHandle(), inWindow(w, local)); }
    void press(QWidget* w, QPoint local) {
        QTest::mousePress(screen->windowHandle(), Qt::LeftButton, {}, inWindow(w, local));
    }
    void release(QWidget* w, QPoint local) {
        QTest::mouseRelease(screen->windowHandle(), Qt::LeftButton, {}, inWindow(w, local));
    }
    void click(QWidget* w, QPoint local) {
        moveTo(w, local);
        press(w, local);
        release(w, local);
    }
    QPoint bodyCentre() const { return button()->bodyRect().center(); }

    // The top row of the painted white button in the button's own grab.
    int paintedTop() const {
        const QImage shot = button()->grab().toImage();
        const int x = button()->bodyRect().center().x() + 80;  // clear of logo and label
        for (int y = 0; y < shot.height(); ++y)
            if (near(shot.pixelColor(x, y), Qt::white, 2) &&
                near(shot.pixelColor(x, y + 1), Qt::white, 2))
                return y;
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { useTheme(Brightness::Light); }

    void init() {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        Config::set({});
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        QVERIFY(server->listenTls() != 0);
        store = std::make_unique<SlowSecureStore>();
        prefs = std::make_unique<MemoryPreferences>();
        clock = std::make_unique<FakeClock>();
        const auto ca = DevServer::testCaCertificates();

        ApiClientSettings apiSettings;
        apiSettings.timeouts.receive = 3s;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), *store, apiSettings);
        auth = std::make_unique<AuthRepository>(*api);

        MsSignInSettings ms;
        ms.identityBase = tls();
        ms.tenant = QStringLiteral("dev-tenant");
        ms.clientId = QStringLiteral("tessuro-dev-client");
        ms.redirectUri = tls() + QStringLiteral("/auth/callback");
        ms.graphScopeResource = QStringLiteral("https://graph.microsoft.com");
        ms.extraCaCertificates = ca;
        msal = std::make_unique<MsalService>(*store, ms);
        msal->setInteractiveFlow([this](QWidget* context) -> QCoro::Task<std::optional<MsTokens>> {
            ++dialogsOpened;
            dialogContext = context;
            const QString account = nextAccount;
            if (dialogTime.count() > 0) co_await QCoro::sleepFor(dialogTime);
            if (account.isEmpty()) co_return std::nullopt;
            co_return issueTokens(account);
        });

        machines = std::make_unique<NullMachineRepository>();
        SelkaRepository::Settings selkaSettings = SelkaRepository::Settings::fromEnvironment();
        selkaSettings.baseUrl = tls() + QStringLiteral("/selka");
        selkaSettings.extraCaCertificates = ca;
        selka = std::make_unique<SelkaRepository>(*store, selkaSettings);
        QuendraRepository::Settings quendraSettings = QuendraRepository::Settings::fromEnvironment();
        quendraSettings.baseUrl = tls() + QStringLiteral("/quendra");
        quendraSettings.extraCaCertificates = ca;
        quendra = std::make_unique<QuendraRepository>(*store, quendraSettings);
        admin = std::make_unique<AdminRepository>(*api);
        AdDirectorySettings graph = AdDirectorySettings::standard();
        graph.baseUrl = tls() + QStringLiteral("/v1.0");
        graph.extraCaCertificates = ca;
        directory = std::make_unique<AdDirectoryService>(graph);

        controller = std::make_unique<AuthController>(AuthController::Deps{
            *auth, *msal, {machines.get(), selka.get(), quendra.get()}, *admin, *directory, *api, *prefs, *clock});
        api->onSessionExpired = [this](const std::optional<QString>& sent) { controller->sessionExpired(sent); };
        nextAccount.clear();
        dialogTime = 0ms;
        dialogsOpened = 0;
        dialogContext = nullptr;
    }

    void cleanup() {
        screen.reset();
        // Nothing of a sign-in may still be running into what goes next.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->state().loading, 10000);
        QTest::qWait(20);
        controller.reset();
        directory.reset();
        admin.reset();
        quendra.reset();
        selka.reset();
        machines.reset();
        msal.reset();
        auth.reset();
        api.reset();
        server.reset();
    }

    void silentStart_data() {
        QTest::addColumn<bool>("storedSession");
        QTest::newRow("no session") << false;
        QTest::newRow("session restored") << true;
    }
    void silentStart() {
        QFETCH(bool, storedSession);
        if (storedSession) {
            server->seed().sessions.insert(QStringLiteral("stored-session"), kPlain);
            runTask(api->persistToken(QStringLiteral("stored-session")));
        }
        store->readDelay = 150ms;
        showScreen();
        QSignalSpy reveal(screen.get(), &LoginScreen::loginRevealRequested);
        QSignalSpy go(screen.get(), &LoginScreen::goRequested);

        bool done = false;
        bool restored = false;
        QCoro::connect(controller->bootstrap(), this, [&](bool ok) {
            restored = ok;
            done = true;
        });
        QVERIFY(button()->isLoading());
        QVERIFY(!errorShown());
        // A click during the silent start starts nothing.
        nextAccount = kPlain;
        click(button(), bodyCentre());
        QCOMPARE(dialogsOpened, 0);

        QTRY_VERIFY(done);
        QCOMPARE(restored, storedSession);
        QVERIFY(!button()->isLoading());
        QVERIFY(!errorShown());
        // Only a sign-in made here asks for the reveal; the router moves a
        // restored user on by itself.
        QCOMPARE(reveal.size(), 0);
        QCOMPARE(go.size(), 0);
        QCOMPARE(dialogsOpened, 0);
    }

    void signInFromTheButton() {
        showScreen();
        QSignalSpy reveal(screen.get(), &LoginScreen::loginRevealRequested);
        QSignalSpy go(screen.get(), &LoginScreen::goRequested);
        QStringList order;
        connect(screen.get(), &LoginScreen::loginRevealRequested, this, [&] { order << "reveal"; });
        connect(screen.get(), &LoginScreen::goRequested, this, [&](const QString& l) { order << l; });
        // What a router does on the new state: replace the page, later.
        connect(controller.get(), &AuthController::stateChanged, this, [this](const AuthState& s) {
            if (s.user) screen.release()->deleteLater();
        });
        QPointer<LoginScreen> watched = screen.get();

        nextAccount = kPlain;
        dialogTime = 150ms;
        click(button(), bodyCentre());
        QCOMPARE(dialogsOpened, 1);
        QCOMPARE(dialogContext, watched.data());
        QVERIFY(button()->isLoading());

        // While the window is open the button still answers the pointer but
        // starts nothing.
        click(button(), bodyCentre());
        QVERIFY(button()->isPressed() == false);
        QCOMPARE(dialogsOpened, 1);

        QTRY_COMPARE(reveal.size(), 1);
        QCOMPARE(go.size(), 1);
        QCOMPARE(order, (QStringList{"reveal", "/hub"}));
        QCOMPARE(controller->state().user->email, kPlain);
        QCOMPARE(dialogsOpened, 1);
        QTRY_VERIFY(watched.isNull());
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("backEndDown");
        QTest::addColumn<bool>("expireAfterwards");
        QTest::addColumn<QString>("error");
        QTest::newRow("window closed") << QString() << false << false << "Cancelado";
        QTest::newRow("back end refuses the login") << kPlain << true << false << "Serviço em manutenção.";
        QTest::newRow("session expired") << kPlain << false << true << "Sessão expirada. Entre novamente.";
    }
    void errorTexts() {
        QFETCH(QString, account);
        QFETCH(bool, backEndDown);
        QFETCH(bool, expireAfterwards);
        QFETCH(QString, error);
        if (backEndDown)
            server->script("POST", QStringLiteral("/api/auth/login"), DevScript{.status = 503, .detail = error});
        showScreen();
        QSignalSpy reveal(screen.get(), &LoginScreen::loginRevealRequested);

        nextAccount = account;
        click(button(), bodyCentre());
        QTRY_VERIFY(!controller->state().loading);
        if (expireAfterwards) {
            QCOMPARE(reveal.size(), 1);
            reveal.clear();
            controller->sessionExpired();
            // The router brings a fresh login screen after an expiry.
            showScreen();
        }

        QVERIFY(errorShown());
        QCOMPARE(errorText()->text(), error);
        QCOMPARE(errorText()->spans().first().color, QColor::fromRgba(0xFFFFB4A8));
        QVERIFY(!button()->isLoading());
        QCOMPARE(reveal.size(), 0);
        // It is painted under the button, inside the card.
        const QRect shown(errorText()->mapTo(card(), QPoint()), errorText()->size());
        QVERIFY(shown.top() > button()->geometry().top() + button()->bodyRect().bottom());
        QVERIFY(contains(card()->grab().toImage(), shown, QColor::fromRgba(0xFFFFB4A8), 40));

        // The next attempt clears it while it runs.
        nextAccount.clear();
        dialogTime = 100ms;
        server->clearScripts();
        click(button(), bodyCentre());
        QVERIFY(button()->isLoading());
        QVERIFY(!errorShown());
        QTRY_VERIFY(!controller->state().loading);
        QCOMPARE(errorText()->text(), AuthController::kCancelado);
    }

    // Without the sign-in browser's plugin the user reads why, and the screen
    // still answers: the next click tries again.
    void signInWithoutTheBrowserPlugin() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QByteArray saved = qgetenv("TESSURO_PLUGIN_DIR");
        qputenv("TESSURO_PLUGIN_DIR", empty.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("TESSURO_PLUGIN_DIR", saved); });
        msal->setInteractiveFlow({});
        showScreen();
        QSignalSpy reveal(screen.get(), &LoginScreen::loginRevealRequested);

        for (int attempt = 0; attempt < 2; ++attempt) {
            click(button(), bodyCentre());
            QTRY_VERIFY(!controller->state().loading);
            QVERIFY(errorShown());
            QCOMPARE(errorText()->text(),
                     QStringLiteral("Não foi possível abrir a janela de entrada da Microsoft. Reinstale o Tessuro."));
            QVERIFY(!button()->isLoading());
            QVERIFY(!controller->state().user);
        }
        QCOMPARE(reveal.size(), 0);
        QVERIFY(server->requestsTo(QStringLiteral("/api/auth/login")).isEmpty());
        shoot(screen.get(), QStringLiteral("login_browser_plugin_missing"));
    }

    void pointerFeedback_data() {
        QTest::addColumn<bool>("loading");
        QTest::newRow("idle") << false;
        QTest::newRow("while loading") << true;
    }
    void pointerFeedback() {
        QFETCH(bool, loading);
        showScreen();
        SignInButton* b = button();
        nextAccount = kPlain;
        if (loading) {
            dialogTime = 2s;
            click(b, bodyCentre());
            QVERIFY(b->isLoading());
            moveTo(card(), QPoint(2, 2));
            QTRY_COMPARE(b->offset(), 0.0);
            QTRY_COMPARE(b->shadowDepth(), 0.0);
        }
        const int restTop = paintedTop();
        QVERIFY(restTop >= 0);

        // In the shadow's room but off the button: nothing.
        moveTo(b, QPoint(b->bodyRect().center().x(), b->bodyRect().bottom() + 10));
        QVERIFY(!b->isHovered());

        // Hovered: rises 1 and the shadow deepens, over 200 ms.
        QElapsedTimer took;
        took.start();
        moveTo(b, bodyCentre());
        QVERIFY(b->isHovered());
        // Eased, not jumped (a frame may already have ticked on a busy machine).
        QVERIFY2(b->offset() > -0.9, qPrintable(QString::number(b->offset())));
        QTRY_COMPARE(b->offset(), -1.0);
        QVERIFY2(took.elapsed() >= 190, qPrintable(QString::number(took.elapsed())));
        QTRY_COMPARE(b->shadowDepth(), 1.0);
        QCOMPARE(paintedTop(), restTop - 1);

        // Held down: sinks 1; the shadow stays deep while the pointer is on it.
        press(b, bodyCentre());
        QVERIFY(b->isPressed());
        QTRY_COMPARE(b->offset(), 1.0);
        QCOMPARE(b->shadowDepth(), 1.0);
        QCOMPARE(paintedTop(), restTop + 1);

        // Dragged off while held: the press is cancelled and no click comes.
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        const QPoint outside(b->bodyRect().center().x(), b->bodyRect().bottom() + 10);
        QTest::mouseMove(screen->windowHandle(), inWindow(b, outside));
        QVERIFY(!b->isPressed());
        QVERIFY(!b->isHovered());
        release(b, outside);
        QCOMPARE(clicks.size(), 0);
        QTRY_COMPARE(b->offset(), 0.0);
        QTRY_COMPARE(b->shadowDepth(), 0.0);
        QCOMPARE(paintedTop(), restTop);

        // Press and release on it: back to hovered.
        moveTo(b, bodyCentre());
        press(b, bodyCentre());
        release(b, bodyCentre());
        QCOMPARE(clicks.size(), 1);
        QTRY_COMPARE(b->offset(), -1.0);
        QCOMPARE(dialogsOpened, 1);  // while loading: only the first click's window

        // Leaving the screen altogether.
        QTest::mouseMove(screen->windowHandle(), QPoint(5, 5));
        QVERIFY(!b->isHovered());
        QTRY_COMPARE(b->offset(), 0.0);
    }

    void keyboardSignIn_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Tab reaches the button, with a gold ring around it; Enter and Space
    // sign in, and neither starts a second sign-in while one runs.
    void keyboardSignIn() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        showScreen();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        SignInButton* b = button();
        QVERIFY(uichecks::tabTo(screen.get(), b));
        const QRect body(b->mapTo(screen.get(), b->bodyRect().topLeft()), b->bodyRect().size());
        screen->findChild<HexField*>()->setValue(0.137);
        const QImage shot = shoot(screen.get(), QStringLiteral("login_%1_focus").arg(themeName(brightness)));
        QVERIFY(uichecks::ringShows(shot, body, QColor::fromRgba(0xFFB8A574)));

        nextAccount.clear();
        dialogTime = 300ms;
        QTest::keyClick(b, Qt::Key_Return);
        QTRY_COMPARE(dialogsOpened, 1);
        QVERIFY(b->isLoading());
        QTest::keyClick(b, Qt::Key_Space);
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!controller->state().loading);
        QCOMPARE(dialogsOpened, 1);
        QCOMPARE(errorText()->text(), AuthController::kCancelado);

        dialogTime = 0ms;
        QTRY_VERIFY(!b->isDown());
        QTest::keyClick(b, Qt::Key_Space);
        QTRY_COMPARE(dialogsOpened, 2);
        QTRY_VERIFY(!controller->state().loading);
        useTheme(Brightness::Light);
    }

    // Stacked and scrolled to the top, Tab brings the button into view.
    void tabScrollsToTheButton() {
        showScreen(QSize(820, 640));
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("loginScroll"));
        // The window gave the button the focus when it opened.
        button()->clearFocus();
        scroll->verticalScrollBar()->setValue(0);
        auto inView = [&] {
            const QRect body(button()->mapTo(scroll->viewport(), button()->bodyRect().topLeft()),
                             button()->bodyRect().size());
            return scroll->viewport()->rect().contains(body);
        };
        QVERIFY(!inView());
        QVERIFY(uichecks::tabTo(screen.get(), button()));
        QVERIFY(inView());
    }

    // The smallest usual window below the side-by-side width shows the whole
    // card without scrolling (stacked, the gaps are tighter).
    void cardFitsA960By800Window() {
        showScreen(QSize(960, 800));
        QVERIFY(!screen->isWide());
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("loginScroll"));
        scroll->verticalScrollBar()->setValue(0);
        const QRect seen(card()->mapTo(scroll->viewport(), QPoint()), card()->size());
        QVERIFY2(scroll->viewport()->rect().contains(seen),
                 qPrintable(QStringLiteral("card bottom %1, viewport %2").arg(seen.bottom()).arg(scroll->viewport()->height())));
    }

    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("460: the card gives way") << 460 << false << -1;  // the viewport's width
        QTest::newRow("979") << 979 << false << 420;
        QTest::newRow("980") << 980 << true << 420;
        QTest::newRow("1600") << 1600 << true << 420;
    }
    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, cardWidth);
        showScreen(QSize(width, 640));
        QCOMPARE(screen->isWide(), sideBySide);
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("loginScroll"));
        QCOMPARE(card()->width(), cardWidth > 0 ? cardWidth : scroll->viewport()->width());
        // Nothing of the card is cut: the consent line wraps to fit.
        auto* consent = screen->findChild<TextBlock*>(QStringLiteral("loginConsent"));
        QCOMPARE(consent->height(), consent->heightForWidth(consent->width()));
        QVERIFY(consent->geometry().bottom() < card()->height());
        const QRect text(editorial()->mapTo(screen.get(), QPoint()), editorial()->size());
        const QRect panel(card()->mapTo(screen.get(), QPoint()), card()->size());
        if (sideBySide) {
            QVERIFY(panel.left() >= text.right());
            QVERIFY(panel.top() < text.bottom() && text.top() < panel.bottom());
            // The card stands centred in its 10 parts of the width.
            const int inner = width - 2 * 40;
            const int cardColumnLeft = 40 + inner * 11 / 21;
            QVERIFY(qAbs(panel.center().x() - (cardColumnLeft + (inner - inner * 11 / 21) / 2)) <= 2);
        } else {
            QVERIFY(panel.top() >= text.bottom());
            // Too tall for 640: it scrolls down to the card.
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            const QRect seen(card()->mapTo(scroll->viewport(), QPoint()), card()->size());
            QVERIFY(scroll->viewport()->rect().contains(seen));
        }
        // The field behind everything fills the window.
        auto* field = screen->findChild<HexField*>();
        QCOMPARE(field->geometry(), screen->rect());
        QCOMPARE(field->hexes().size(), 36);
        QCOMPARE(field->color(), QColor::fromRgba(0xFFB8A574));
    }

    void frostFollowsTheField() {
        showScreen();
        auto* field = screen->findChild<HexField*>();
        auto* panel = screen->findChild<FrostedPanel*>();
        // Still the field at a place where hexagons pass behind the card.
        field->setValue(0.25);
        QTest::qWait(50);
        // The panel alone, without what stands on it.
        auto own = [panel] {
            QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            panel->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        const QImage a = own();
        field->setValue(0.5);
        const QImage b = own();
        QVERIFY(a != b);
        // Inside its rounded corner the card lets the backdrop through.
        QCOMPARE(a.pixelColor(1, 1).alpha(), 0);
        QVERIFY(a.pixelColor(panel->width() / 2, 4).alpha() == 255);
    }

    // The first frame's frosted card and button shadow, kept in the cache
    // folder, are read back by the next start: the same pixels as made, and
    // the same as without a cache folder.
    void firstFrameBlursReadBackAreTheSame() {
        auto firstFrame = [] {
            QWidget surface;
            surface.resize(1280, 800);
            BrandBackdrop backdrop;  // never drawn: the first frame's gradient
            HexField field(24, LoginArt::white(0.2), &surface);
            field.setGeometry(surface.rect());
            FrostedPanel panel(backdrop, field, &surface);
            panel.setGeometry(420, 160, 440, 480);
            QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            panel.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        auto shadow = [] {
            return LoginArt::roundedRectShadow(QSize(380, 84), QRectF(14, 10, 352, 56), 12, QColor(0, 0, 0, 61), 8,
                                               1.0);
        };
        const QImage plain = firstFrame();
        const QImage plainShadow = shadow();
        QTemporaryDir cache;
        LoginArt::setBlurCacheFolder(cache.path());
        const auto unset = qScopeGuard([] { LoginArt::setBlurCacheFolder({}); });
        const QImage made = firstFrame();
        const QImage madeShadow = shadow();
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(made, plain);
        QCOMPARE(madeShadow, plainShadow);
        QCOMPARE(firstFrame(), plain);
        QCOMPARE(shadow(), plainShadow);
    }

    // The first frame draws the gradient straight, without waiting for the
    // dithered picture; once settled the screen shows the picture, at the
    // size it has then, and the frosted card is made from it too.
    void backdropSettlesOnTheDitheredPicture() {
        showScreen();
        auto* field = screen->findChild<HexField*>();
        auto* panel = screen->findChild<FrostedPanel*>();
        field->hide();  // nothing but the backdrop along the right edge
        auto settledOn = [this](const QSize& size) {
            BrandBackdrop reference;
            const QImage want = reference.picture(size, screen->devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
            const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 100; y < size.height() - 100; ++y)
                if (shot.pixel(size.width() - 8, y) != want.pixel(size.width() - 8, y)) return false;
            return true;
        };
        QTRY_VERIFY(settledOn(screen->size()));
        const int renders = panel->frostRenders();
        QVERIFY(renders >= 1);

        screen->resize(1100, 760);
        QTRY_VERIFY(settledOn(QSize(1100, 760)));
        QTRY_VERIFY(panel->frostRenders() > renders);
    }

    // The backdrop's picture, kept in 24 bits, draws what the same picture in
    // 32 bits drew: on the screen, copied, and into the frosted card's copy,
    // scaled to a quarter with smoothing.
    void backdropPictureDrawsAsInThirtyTwoBits_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QImage::Format>("target");
        QTest::newRow("1x, opaque window") << 1.0 << QImage::Format_RGB32;
        QTest::newRow("1x, window with alpha") << 1.0 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("2x, opaque window") << 2.0 << QImage::Format_RGB32;
        QTest::newRow("1.5x, window with alpha") << 1.5 << QImage::Format_ARGB32_Premultiplied;
    }
    void backdropPictureDrawsAsInThirtyTwoBits() {
        QFETCH(qreal, dpr);
        QFETCH(QImage::Format, target);
        const QSize size(1280, 800);
        BrandBackdrop backdrop;
        const QImage& picture = backdrop.picture(size, dpr);
        QCOMPARE(picture.format(), QImage::Format_RGB888);
        QCOMPARE(backdrop.pictureIfDrawn(size, dpr), &picture);
        QPixmap wide = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
        wide.setDevicePixelRatio(dpr);

        // Copied as the screen copies it, a region at a time.
        auto onScreen = [&](auto draw) {
            QImage out((QSizeF(size) * dpr).toSize(), target);
            out.setDevicePixelRatio(dpr);
            out.fill(Qt::red);
            QPainter p(&out);
            for (const QRect r : {QRect(0, 0, 1280, 800), QRect(101, 37, 333, 251), QRect(1200, 700, 80, 100)})
                draw(p, r, QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize()));
            return out;
        };
        QCOMPARE(onScreen([&](QPainter& p, QRect r, QRect from) { p.drawImage(r, picture, from); }),
                 onScreen([&](QPainter& p, QRect r, QRect from) { p.drawPixmap(r, wide, from); }));

        // Scaled to a quarter behind the card, as the frosted copy draws it.
        auto behind = [&](auto draw) {
            QImage out(QSize(150, 160), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::blue);
            QPainter p(&out);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(10, 10);
            p.scale(0.25, 0.25);
            p.translate(-QPoint(420, 160));
            const QRect seen = QRect(376, 116, 528, 568);
            draw(p, QRectF(seen), QRectF(QPointF(seen.topLeft()) * dpr, QSizeF(seen.size()) * dpr));
            return out;
        };
        QCOMPARE(behind([&](QPainter& p, QRectF r, QRectF from) { p.drawImage(r, picture, from); }),
                 behind([&](QPainter& p, QRectF r, QRectF from) { p.drawPixmap(r, wide, from); }));
    }

    void microsoftLogo() {
        QImage logo(20, 20, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        QPainter p(&logo);
        LoginArt::paintMsLogo(p, QPointF(0, 0));
        p.end();
        // Four 9 by 9 squares in the corners, a 2-pixel cross between them.
        const struct {
            QPoint at;
            QRgb color;
        } squares[] = {{{0, 0}, 0xFFF25022}, {{11, 0}, 0xFF7FBA00}, {{0, 11}, 0xFF00A4EF}, {{11, 11}, 0xFFFFB900}};
        for (const auto& square : squares) {
            for (const QPoint corner : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8)})
                QCOMPARE(logo.pixel(square.at + corner), square.color);
        }
        for (int i = 0; i < 20; ++i) {
            for (const int gap : {9, 10}) {
                QCOMPARE(qAlpha(logo.pixel(gap, i)), 0);
                QCOMPARE(qAlpha(logo.pixel(i, gap)), 0);
            }
        }
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        const QString theme = themeName(brightness);
        showScreen();
        auto* field = screen->findChild<HexField*>();
        auto shot = [&](const QString& state) {
            field->setValue(0.137);
            QTest::qWait(20);
            shoot(screen.get(), QStringLiteral("login_%1_%2").arg(theme, state));
        };
        shot("idle");
        moveTo(button(), bodyCentre());
        QTRY_COMPARE(button()->offset(), -1.0);
        QTRY_COMPARE(button()->shadowDepth(), 1.0);
        shot("hover");
        press(button(), bodyCentre());
        QTRY_COMPARE(button()->offset(), 1.0);
        shot("pressed");
        // The click asks the controller; the user keeps the window open a while.
        nextAccount.clear();
        dialogTime = 700ms;
        release(button(), bodyCentre());
        QVERIFY(button()->isLoading());
        QTest::mouseMove(screen->windowHandle(), QPoint(5, 5));
        QTRY_COMPARE(button()->offset(), 0.0);
        QTRY_COMPARE(button()->shadowDepth(), 0.0);
        QTest::qWait(150);  // a stretch of the spinner's arc
        shot("loading_sign_in");
        QTRY_VERIFY(!controller->state().loading);
        shot("error");

        store->readDelay = 300ms;
        QCoro::connect(controller->bootstrap(), this, [](bool) {});
        QTest::qWait(200);
        QVERIFY(button()->isLoading());
        shot("loading_silent_start");
        QTRY_VERIFY(!controller->state().loading);

        screen->resize(820, 900);
        QTest::qWait(20);
        shot("narrow");
        screen->resize(1920, 1080);
        QTest::qWait(20);
        shot("large");
        useTheme(Brightness::Light);
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
