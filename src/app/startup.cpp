/*
 * Brings the desktop client up and wires its screens together. startMainMode creates the process
 * state, ties its deletion to aboutToQuit and runs a coroutine that checks for a running copy,
 * loads the configuration, builds and shows the window, and holds tray and update work back until
 * the first frame. The install functions register builder lambdas with the router, so a screen and
 * its dependency struct are made when a builder is called, not at registration. Those structs
 * borrow pointers and references from the one Services container, which therefore has to outlive
 * the window and its screens.
 */
#include "app/startup.h"

#include "core/async/detached.h"
#include "core/config/config.h"
#include "app/services.h"
#include "app/tessuro_app.h"
#include "platform/first_frame_report.h"
#include "platform/logging.h"
#include "core/system/tray_service.h"
#include "core/auth/auth_controller.h"
#include "core/update/update_service.h"
#include "core/update/update_status_provider.h"
#include "core/update/update_watcher.h"
#include "core/http/api_client.h"
#include "features/agent_chat/screen/chat_voice_link.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/quendra_documentos_modal.h"
#include "features/quendra/data/repository.h"
#include "features/voice/stt_realtime_client.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "features/login/views/login_art.h"
#include "features/login/screen/login_screen.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/state/hub_state.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/state/entrega_avisos.h"
#include "features/update/screen/update_gate.h"
#include "features/machines/data/machine_repository.h"
#include "features/agent_tools/agent_audit.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "features/suggestions/views/suggestion_dialog.h"
#include "features/suggestions/screen/approvals_screen.h"
#include "features/suggestions/screen/suggestions_screen.h"
#include "features/suggestions/views/recarregar_efs_ao_abrir.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/data/folder_repository.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "features/dashboard/screen/dashboard_screen.h"
#include "features/equipe/screen/equipe_screen.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "core/auth/msal_service.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QWindow>
#include <QCoroSignal>

#include <chrono>
#include <utility>

namespace {

// Upper bound for firstFrame: a window that is not exposed within 2 seconds no longer holds back
// the tray and update steps that follow in runMain.
constexpr std::chrono::milliseconds firstFrameWait{2000};

// Fires `done` at once after the watched window's first exposure: the window
// paints and flushes its frame while handling that expose, before the timer
// can run.
class ExposeFilter final : public QObject {
public:
    // The timer is borrowed and must outlive the filter's use. firstFrame declares the timer
    // before the filter, so the filter is destroyed first.
    explicit ExposeFilter(QTimer* done) : m_done(done) {}

protected:
    // Qt also sends Expose when a window stops being visible, so the event type alone is not
    // enough and isExposed() is checked too. The cast relies on the filter being installed on a
    // QWindow, as firstFrame does.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // One exposure is enough: a later one must not start the timer again.
            watched->removeEventFilter(this);
            // Restarts the timer that is already counting down from 2000 ms, now with 0, so the
            // waiting coroutine needs just one signal for both outcomes.
            m_done->start(0);
        }
        // Returning false lets the window go on to handle the expose, which is what paints the
        // frame being waited for.
        return false;
    }

private:
    QTimer* m_done;
};

// Everything the main process holds, released in reverse order when the
// event loop ends (window before the services it reads).
struct MainProcess {
    // Declared first and so destroyed last: the tray is built on its windowHost, and the services
    // hold on to it as well.
    PlatformServices platform;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<Services> services;
    // The tray's exit destroys the window itself (deleteLater), hence a guard.
    QPointer<QMainWindow> window;

    // The order is spelled out because the window is a guarded raw pointer that no member
    // destructor would delete. If the tray has already destroyed the window, the guard is null and
    // the delete does nothing. The services go before the tray, whose pointer they were given.
    ~MainProcess() {
        delete window.data();
        services.reset();
        tray.reset();
    }
};

// True when this process is to run: it holds the single-instance port, or the
// port is held by a program that does not speak our protocol (then it runs
// without the single-instance server). False after a running copy was asked to
// show itself.
QCoro::Task<bool> ensureSingleInstance(TrayService& tray) {
    // Holding the port acts as the lock. The callback keeps a reference to `tray`, so the tray has
    // to exist before this runs, which is why runMain creates it first.
    const quint16 port = loopback::mainPort();
    QTcpServer* server = ouvir(port, [&tray] { return tray.showWindow(); }, qApp);
    if (server) co_return true;
    // Reached only when listening failed. The answer tells a running copy from a foreign program
    // on the same port: with an answer this process gives way, without one it carries on.
    const bool answered = co_await pedir(port);
    if (answered) co_return false;
    qCWarning(lcApp) << "port" << port
                     << "is held by a program that did not answer as Tessuro;"
                        " starting without the single-instance server";
    co_return true;
}

// Resumes once `window` has been exposed and its first frame painted, or
// after a short wait when it is not exposed by then (hidden at once, or a
// platform that never exposes it).
QCoro::Task<void> firstFrame(QPointer<QMainWindow> window) {
    // The window is taken as a guarded pointer because a coroutine's caller may see it destroyed
    // at any suspension.
    if (!window) co_return;
    window->winId();  // the native window exists from here on
    QPointer<QWindow> handle = window->windowHandle();
    // An already exposed window may send no further Expose event, so waiting on it would cost the
    // full two seconds for nothing.
    if (!handle || handle->isExposed()) co_return;
    QTimer done;
    // The timer and the filter live in the coroutine's frame, so both stay valid while it is
    // suspended below.
    done.setSingleShot(true);
    ExposeFilter filter(&done);
    handle->installEventFilter(&filter);
    // Started after the filter is in place, as the fallback. If the expose comes at 50 ms, the
    // filter restarts the timer with 0 and the wait ends about then; if it never comes, the wait
    // ends at 2000 ms.
    done.start(firstFrameWait);
    co_await qCoro(&done, &QTimer::timeout);
    // Matters on the fallback route, where the filter is still installed and about to go out of
    // scope. After an expose it has already removed itself, and a second removal is harmless. The
    // native window may have gone during the wait, hence the check.
    if (handle) handle->removeEventFilter(&filter);
}

// `p` belongs to startMainMode's aboutToQuit connection, not to this coroutine. Exceptions are
// left to the wrapper there, which logs them and exits with code 1.
QCoro::Task<void> runMain(MainProcess* p) {
    p->platform = PlatformServices::system();
    p->tray = std::make_unique<TrayService>(*p->platform.windowHost);

    // Comes before configuration, window and services, so a second copy leaves without having
    // created them.
    const bool shouldRun = co_await ensureSingleInstance(*p->tray);
    if (!shouldRun) {
        qCInfo(lcApp) << "another instance is running; it was asked to show its window";
        // Code 0, since giving way to a running copy is a normal outcome. The co_return keeps the
        // rest from running should exit() come back.
        p->platform.processControl->exit(0);
        co_return;
    }

    Config::load(Config::defaultPath());
    // The login screen's blurred pictures, read back at the next start.
    LoginArt::setBlurCacheFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/login"));

    // Has no parent, so MainProcess deletes it through the guarded pointer.
    p->window = new QMainWindow();
    p->window->setWindowTitle(QStringLiteral("Tessuro"));
    p->window->resize(1280, 800);
    // The opening size of 1280x800 lies above this 960x640 floor, which then limits how far the
    // user can shrink the window.
    p->window->setMinimumSize(kMainWindowMinimumSize);
    // Must precede show() and focus() below, which name no window and act on the attached one.
    p->platform.windowHost->attach(p->window);

    // The first screen is built before the window is shown, so that the
    // window's first frame already carries it; what it does not need waits
    // for that frame.
    p->services = std::make_unique<Services>(p->platform, p->tray.get());
    // The lambdas registered below capture this reference. It stays valid until MainProcess resets
    // the container, by which time the window and its widgets are gone.
    Services& services = *p->services;
    auto* root = new TessuroApp(services);
    Router& router = root->router();
    // Routes are registered before showPendingPage() below, which needs a builder for the page it
    // is to show.
    installLoginScreen(router, services);
    installHubScreen(router, services);
    installFeatureScreens(router, services);
    installAnnouncementDelivery(*root, services);
    root->setUpdateGate([&services](QWidget* content) -> QWidget* {
        return new UpdateGate(services.updateStatus(), services.updateService(), content);
    });
    root->setUpdateCheck([&services] { return services.updateWatcher().checarAgora(); });
    // The window takes ownership of the root here, so deleting the window deletes the root and the
    // widgets under it.
    p->window->setCentralWidget(root);
    if (RouterView* view = root->routerView()) view->showPendingPage();

    p->platform.windowHost->show();
    p->platform.windowHost->focus();
    qCInfo(lcApp) << "main window shown; locale" << QLocale().name();

    // Suspending hands control back to the event loop, without which the window could not paint.
    co_await firstFrame(p->window);
    // The window can be destroyed during the wait, for example by the tray's exit; the remaining
    // steps are then pointless.
    if (!p->window) co_return;

    co_await p->tray->init();
    // Before the watcher, which may start a download of its own.
    services.updateService().removeStaleDownloads();
    // Set ahead of the watcher, so that an update it sets going finds the hook in place.
    services.updateService().setBeforeExit(root->beforeQuitHook());
    // Called for its effect alone; the returned watcher is not used here.
    services.updateWatcher();
}

}  // namespace

// These calls only register builders and construct no page. Ordinary agents share
// setAgentScreenBuilder, Quendra is registered under its own id, and the others use fixed paths.
// The folder-access screen gets its default follow-up period of 8 seconds here.
void installFeatureScreens(Router& router, Services& services) {
    installAgentScreen(router, services);
    installQuendraScreen(router, services);
    installMachinesScreen(router, services);
    installSuggestionPages(router, services);
    installDashboardScreen(router, services);
    installEquipeScreen(router, services);
    installApproversConfigScreen(router, services);
    installPermissionsScreen(router, services);
    installFolderAccessScreen(router, services);
    installPeopleScreen(router, services);
    installAvisosScreen(router, services);
}

// The `first` flag is state inside the mutable lambda and lasts as long as the registered builder.
// The first call reads true and leaves false behind, so a login screen built later, say after
// signing out, skips the frame report.
void installLoginScreen(Router& router, Services& services) {
    router.setPageBuilder(Router::kLogin, [&services, &router, first = true](const RouteMatch&) mutable -> QWidget* {
        auto* screen = new LoginScreen(services.authController());
        // Every start shows this screen first, the silent sign-in running behind it.
        if (std::exchange(first, false)) FirstFrameReport::watch(screen);
        QObject::connect(screen, &LoginScreen::loginRevealRequested, &router, &Router::requestWelcomeReveal);
        QObject::connect(screen, &LoginScreen::goRequested, &router, &Router::go);
        return screen;
    });
}

// Everything but the two callbacks is a borrowed pointer, so the container has to outlive the
// screen that receives the struct.
AgentScreenDeps agentScreenDeps(Services& services, std::function<void()> back) {
    AgentScreenDeps deps;
    deps.conversation.auth = &services.authController();
    deps.conversation.agents = &services.allAgents();
    deps.conversation.chats = &services.chatRepository();
    deps.conversation.selka = &services.selkaRepository();
    deps.conversation.tools = &services.agentToolRunner();
    deps.conversation.localStore = &services.localChatStore();
    deps.conversation.clock = &services.clock();
    deps.msal = &services.msalService();
    deps.photos = &services.agentPhotos();
    deps.photoCache = &services.agentPhotoCache();
    deps.speech = &services.speech();
    deps.back = std::move(back);
    // Without audio devices (a container over test fakes) there is no voice.
    AudioDevices* audio = services.platform().audioDevices.get();
    // `back` is already set at this point, so the early return leaves out the voice link and
    // nothing else.
    if (!audio) return deps;
    // Runs when the screen links its voice, not here. Each call makes a new set of voice
    // dependencies and calls newSttRealtimeClient() again, so chats do not share one captured
    // client. `audio` is a raw pointer into the platform services.
    deps.voice = [&services, audio](const QString& agentId, ChatComposerAccess composer) {
        ChatVoiceDeps voice{services.authController(), *audio, services.ttsRepository(),
                            services.speech(), services.voiceSettings(), services.newSttRealtimeClient(),
                            [&services]() -> QCoro::Task<std::optional<QString>> {
                                // The token is fetched on each request instead of being captured
                                // once, so a token that changes during the chat is picked up.
                                co_return services.apiClient().sessionToken();
                            }};
        return linkChatVoice(std::move(voice), agentId, std::move(composer));
    };
    return deps;
}

void installAgentScreen(Router& router, Services& services) {
    // An absent `chat` is passed on as it is, and the screen sees an empty optional. Leaving the
    // screen goes to the hub, whatever page came before.
    router.setAgentScreenBuilder([&services, &router](const QString& id, const std::optional<QString>& chat) -> QWidget* {
        return new AgentScreen(agentScreenDeps(services, [&router] { router.go(Router::kHub); }), id, chat);
    });
}

// The controllers are borrowed from the container, so closing the screen does not destroy them or
// what they hold.
QuendraScreenDeps quendraScreenDeps(Services& services, std::function<void()> back) {
    QuendraScreenDeps deps;
    deps.auth = &services.authController();
    deps.chat = &services.quendraChatController();
    deps.docs = &services.quendraDocsController();
    deps.repository = &services.quendraRepository();
    deps.downloads.emplace(services.downloadsTarget());
    deps.photos = &services.agentPhotos();
    deps.photoCache = &services.agentPhotoCache();
    // Passed as a function, so the screen can open the dialog without naming its class.
    deps.documentDialog = &QuendraDocumentosModal::abrir;
    deps.back = std::move(back);
    return deps;
}

// The builder ignores its id argument because the registration already fixes it to kQuendra.
void installQuendraScreen(Router& router, Services& services) {
    router.setAssistantScreenBuilder(agents::kQuendra,
                                     [&services, &router](const QString&, const std::optional<QString>& chat) -> QWidget* {
                                         return new QuendraScreen(
                                             quendraScreenDeps(services, [&router] { router.go(Router::kHub); }), chat);
                                     });
}

HubScreenDeps hubScreenDeps(Services& services) {
    // The initialiser is positional: its entries must follow the order in which HubScreenDeps
    // declares its members, and a change there has to be mirrored here. The remaining members are
    // set by name below.
    HubScreenDeps deps{services.authController(),
                       services.allAgents(),
                       services.themeMode(),
                       services.announcements(),
                       services.bolinhaViva(),
                       services.notificationsOpen(),
                       services.serviceChatOpen(),
                       services.hubFilter(),
                       services.hubSearch(),
                       services.agentCardRect(),
                       {services.chatListProvider(), services.allAgents(), services.chatRepository(),
                        services.selkaRepository(), services.localChatStore()},
                       nullptr, nullptr, {}};
    deps.photos = &services.agentPhotoCache();
    deps.updates = &services.updateController();
    deps.attachments = &services.announcementAttachments();
    // Hands over the path of the running executable and default start times. An empty `at` is
    // forwarded, leaving the position to the function called.
    deps.abrirBolinha = [&services](std::optional<QPointF> at) {
        return abrirBolinha(services.processControl(), QCoreApplication::applicationFilePath(), at,
                            BolinhaStartTimes{});
    };
    deps.serviceDeskChat.emplace(ServiceDeskChatDeps{services.apiClient(), services.signedInPerson(),
                                                 services.chatHabilitado(), services.chatCarteira(),
                                                 services.cronometro(), services.clock()});
    // A getter instead of a reference: the suggestions notifier is not asked for until the screen
    // needs it, so building the hub does not touch it.
    deps.suggestions = [&services]() -> SuggestionsNotifier& { return services.suggestions(); };
    return deps;
}

// Called afresh for each dialog, so the name and session mark below date from the moment it opens.
// `resultSnack` is borrowed from the screen that opens the dialog.
SuggestionDialogDeps suggestionDialogDeps(Services& services, SnackBar* resultSnack) {
    SuggestionDialogDeps deps;
    deps.suggestions = [&services]() -> SuggestionsNotifier& { return services.suggestions(); };
    deps.areas = &services.suggestionAreas();
    const AuthState& state = services.authController().state();
    // The name is copied, so a later sign-out does not change it in an open dialog. With nobody
    // signed in it is empty.
    deps.requester = state.user ? state.user->name : QString();
    deps.resultSnack = resultSnack;
    deps.session = SessionMark(&services.authController());
    return deps;
}

void installSuggestionPages(Router& router, Services& services) {
    for (const QString& route : {QStringLiteral("/suggestions"), QStringLiteral("/approvals")}) {
        // `route` is captured by value because the loop's strings are gone by the time the router
        // calls the builder.
        router.setPageBuilder(route, [&services, &router, route](const RouteMatch&) -> QWidget* {
            EfReviewDeps deps;
            deps.suggestions = &services.suggestions();
            deps.repository = &services.suggestionRepository();
            deps.clock = &services.clock();
            deps.auth = &services.authController();
            deps.back = [&router] { router.go(Router::kHub); };
            // The cast gives both branches a common type: pointers to two sibling classes do not
            // convert to each other in a conditional expression.
            QWidget* page = route == QStringLiteral("/approvals") ? static_cast<QWidget*>(new ApprovalsScreen(deps))
                                                                  : new SuggestionsScreen(deps);
            // The router receives the wrapper, not the page, so the list reload is tied to the
            // wrapper.
            return new RecarregarEfsAoAbrir(services.suggestions(), page);
        });
    }
}

void installAnnouncementDelivery(TessuroApp& root, Services& services) {
    root.setAnnouncementDelivery(services.entregaAvisos());
    // Sets the same notificationsOpen value that hubScreenDeps hands to the home screen, which is
    // how a request from the root reaches the mural there.
    root.setOpenMural([&services] { services.notificationsOpen().set(true); });
}

HubScreen* newHubScreen(Services& services) { return new HubScreen(hubScreenDeps(services)); }

void installHubScreen(Router& router, Services& services) {
    router.setPageBuilder(Router::kHub, [&services, &router](const RouteMatch&) -> QWidget* {
        HubScreen* screen = newHubScreen(services);
        QObject::connect(screen, &HubScreen::navigateRequested, &router, &Router::go);
        // `screen` is also the context object, so the connection ends with it and the captured
        // pointer cannot be used after its deletion.
        QObject::connect(screen, &HubScreen::newSuggestionRequested, screen, [&services, screen] {
            // The dialog is a coroutine; detaching it lets the slot return at once while the
            // dialog stays open. The text labels the task.
            detached(showSuggestionDialog(screen, suggestionDialogDeps(services, screen->snackBar())),
                     QStringLiteral("EF dialog"));
        });
        return screen;
    });
}

void installDashboardScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/dashboard"), [&services, &router](const RouteMatch&) -> QWidget* {
        DashboardScreenDeps deps;
        deps.auth = &services.authController();
        deps.providers = &services.dashboardProviders();
        // Takes any location, unlike the `back` callbacks of the other screens, which lead only to
        // the hub.
        deps.navigate = [&router](const QString& location) { router.go(location); };
        return new DashboardScreen(std::move(deps));
    });
}

MachinesScreenDeps machinesScreenDeps(Services& services, std::function<void()> back) {
    MachinesScreenDeps deps;
    deps.machines = &services.machines();
    deps.console.executor = &services.commandExecutor();
    deps.console.repository = &services.machineRepository();
    deps.console.audit = &services.agentAudit();
    deps.console.clock = &services.clock();
    // Read on each call, so the console sees the user signed in at that moment, or an empty string
    // when there is none. The capture refers to the auth controller itself.
    deps.console.userEmail = [&auth = services.authController()] {
        return auth.state().user ? auth.state().user->email : QString();
    };
    deps.clock = &services.clock();
    deps.back = std::move(back);
    return deps;
}

void installMachinesScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/machines"), [&services, &router](const RouteMatch&) -> QWidget* {
        return new MachinesScreen(machinesScreenDeps(services, [&router] { router.go(Router::kHub); }));
    });
}

void installEquipeScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/equipe"), [&services, &router](const RouteMatch&) -> QWidget* {
        EquipeScreenDeps deps;
        deps.visao = &services.visaoDaEquipe();
        deps.repository = &services.equipeRepository();
        deps.person = &services.signedInPerson();
        deps.clock = &services.clock();
        deps.goBack = [&router] { router.go(Router::kHub); };
        // The struct is local to this call, so it is moved into the screen along with its
        // callback.
        return new EquipeScreen(std::move(deps));
    });
}

ApproversConfigScreenDeps approversConfigScreenDeps(Services& services, std::function<void()> back) {
    ApproversConfigScreenDeps deps;
    deps.repository = &services.suggestionRepository();
    deps.directory = &services.adDirectoryService();
    // A token is requested on every call and none is kept here; the widget passed by the caller
    // goes along as the context.
    deps.acquireToken = [&services](QWidget* context) { return services.msalService().acquireToken(context); };
    deps.back = std::move(back);
    return deps;
}

void installApproversConfigScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/approvers-config"), [&services, &router](const RouteMatch&) -> QWidget* {
        return new ApproversConfigScreen(approversConfigScreenDeps(services, [&router] { router.go(Router::kHub); }));
    });
}

PermissionsScreenDeps permissionsScreenDeps(Services& services, std::function<void()> back) {
    PermissionsScreenDeps deps;
    deps.admin = &services.adminRepository();
    deps.administrators = &services.administrators();
    deps.bots = &services.botRepository();
    deps.directory = &services.adDirectoryService();
    // The search query lives in the container, not in the screen, so closing the screen does not
    // destroy it.
    deps.query = &services.userSearchQuery();
    deps.acquireToken = [&services](QWidget* context) { return services.msalService().acquireToken(context); };
    // Evaluated on each call, so it follows sign-in changes; empty when nobody is signed in.
    deps.signedInEmail = [&auth = services.authController()] {
        return auth.state().user ? auth.state().user->email : QString();
    };
    deps.back = std::move(back);
    return deps;
}

void installPermissionsScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/permissions"), [&services, &router](const RouteMatch&) -> QWidget* {
        return new PermissionsScreen(permissionsScreenDeps(services, [&router] { router.go(Router::kHub); }));
    });
}

FolderAccessScreenDeps folderAccessScreenDeps(Services& services, std::function<void()> back) {
    FolderAccessScreenDeps deps;
    deps.repository = &services.folderRepository();
    deps.requests = &services.folderRequests();
    deps.granted = &services.folderGranted();
    // The same areas object that the suggestion dialog reads, so a change to it concerns both.
    deps.areas = &services.suggestionAreas();
    deps.auth = &services.authController();
    deps.clock = &services.clock();
    deps.back = std::move(back);
    return deps;
}

void installFolderAccessScreen(Router& router, Services& services, std::chrono::milliseconds followUpPeriod) {
    // `followUpPeriod` is captured by value because the parameter no longer exists when the router
    // builds the page.
    router.setPageBuilder(QStringLiteral("/acesso-pastas"), [&services, &router, followUpPeriod](const RouteMatch&) -> QWidget* {
        FolderAccessScreenDeps deps = folderAccessScreenDeps(services, [&router] { router.go(Router::kHub); });
        // Set here because folderAccessScreenDeps knows nothing of the period and leaves the field
        // at its default.
        deps.followUpPeriod = followUpPeriod;
        return new FolderAccessScreen(std::move(deps));
    });
}

// Jobs, leave list and worker status are borrowed from the container and so outlast any one visit
// to the screen.
PeopleScreenDeps peopleScreenDeps(Services& services, std::function<void()> back) {
    PeopleScreenDeps deps;
    deps.repository = &services.peopleRepository();
    deps.jobs = &services.offboardingJobs();
    deps.onLeave = &services.onLeave();
    deps.worker = &services.workerStatus();
    deps.auth = &services.authController();
    deps.clock = &services.clock();
    deps.back = std::move(back);
    return deps;
}

void installPeopleScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/gente-gestao"), [&services, &router](const RouteMatch&) -> QWidget* {
        return new PeopleScreen(peopleScreenDeps(services, [&router] { router.go(Router::kHub); }));
    });
}

// Needs an existing QApplication, and the caller must go on to run the event loop: this returns at
// the coroutine's first suspension, with start-up still under way.
void startMainMode(const QStringList& arguments) {
    Q_UNUSED(arguments);
    auto* process = new MainProcess;
    // aboutToQuit comes while the QApplication still exists, which the window needs in order to be
    // destroyed properly.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [process] { delete process; });
    // The pointer is a parameter, not a capture: a coroutine copies its parameters into its frame,
    // while captures stay in the lambda object, which is gone once startMainMode returns.
    auto task = [](MainProcess* p) -> QCoro::Task<void> {
        try {
            co_await runMain(p);
        } catch (const std::exception& e) {
            qCCritical(lcApp) << "start-up failed:" << e.what();
            // Code 1 sets a failed start apart from the 0 of a second copy giving way.
            QCoreApplication::exit(1);
        }
    };
    detached(task(process), QStringLiteral("start-up"));
}

avisos_admin::AvisosScreenDeps avisosScreenDeps(Services& services, std::function<void(const QString&)> navigate) {
    avisos_admin::AvisosScreenDeps deps;
    deps.auth = &services.authController();
    deps.page.state.repository = &services.announcementRepository();
    deps.page.state.announcements = &services.announcementNotifier();
    deps.page.state.history = &services.announcementHistory();
    deps.page.state.clock = &services.clock();
    deps.page.state.signedInEmail = [&auth = services.authController()] {
        return auth.state().user ? auth.state().user->email : QString();
    };
    // Read live from the auth controller, like the e-mail above, so the page gets the current
    // number on each call.
    deps.page.state.sessionGeneration = [&auth = services.authController()] { return auth.sessionGeneration(); };
    deps.navigate = std::move(navigate);
    return deps;
}

void installAvisosScreen(Router& router, Services& services) {
    router.setPageBuilder(QStringLiteral("/avisos"), [&services, &router](const RouteMatch&) -> QWidget* {
        // The location comes from the screen and is passed on unchanged, so this page can lead to
        // any route.
        return new avisos_admin::AvisosScreen(avisosScreenDeps(services, [&router](const QString& location) {
            router.go(location);
        }));
    });
}
