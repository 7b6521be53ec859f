/*
 * Builds the application's long-lived objects on demand and wires them to each other. An accessor
 * returns the object in its member slot, or first builds it by calling the accessors of whatever
 * it depends on, so one early call can bring up a whole chain beneath it. Most chains end at the
 * API client or the platform services handed to the constructor. State belonging to one person is
 * tied to the authentication controller during creation, so it can be dropped when somebody else
 * signs in. The dependencies must stay free of cycles, and the header's member order decides what
 * is still alive during teardown.
 */
#include "app/services.h"

#include "core/async/detached.h"
#include "core/auth/ad_directory_service.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_repository.h"
#include "core/auth/msal_service.h"
#include "core/auth/person_change.h"
#include "core/config/config.h"
#include "core/config/env.h"
#include "core/http/api_client.h"
#include "core/http/tls_trust.h"
#include "core/update/update_controller.h"
#include "core/update/update_service.h"
#include "core/update/update_status_provider.h"
#include "core/update/update_watcher.h"
#include "design_system/theme/theme_mode_controller.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/administrators_provider.h"
#include "features/admin/state/user_search_query.h"
#include "features/agent_art/agent_photo_cache.h"
#include "features/agent_tools/agent_audit.h"
#include "features/agent_tools/agent_tool_runner.h"
#include "features/agent_tools/command_executor.h"
#include "features/agent_tools/command_policy.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/agents/all_agents_provider.h"
#include "features/agents/bot_repository.h"
#include "features/agents/custom_bots_notifier.h"
#include "features/avisos/state/announcement_history.h"
#include "features/dashboard/state/dashboard_providers.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/state/entrega_avisos.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "features/conversations/chat_repository.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"
#include "features/hub/state/chat_list_provider.h"
#include "features/hub/state/hub_state.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/data/folder_repository.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "features/machines/state/machines_notifier.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/data/docs_repository.h"
#include "features/voice/fala_controller.h"
#include "features/voice/stt_realtime_client.h"
#include "features/voice/tts_repository.h"
#include "features/voice/voice_settings_controller.h"
#include "features/chat_atendimento/state/service_desk_providers.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "features/equipe/data/equipe_repository.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "features/people/state/people_lists.h"
#include "features/people/data/people_repository.h"

// Nothing is built here; the slots stay empty until their accessors are called. The tray pointer
// is kept as given, is not owned, and is null when the caller passes none.
Services::Services(PlatformServices platform, TrayService* tray)
    : m_platform(std::move(platform)), m_tray(tray) {}

// The body runs before any member is destroyed. The API client is declared first and so dies last,
// after the authentication controller, while its expiry handler holds a raw pointer to that
// controller. Clearing the handler keeps a late expiry from reaching a destroyed object. The check
// matters because the client may never have been created.
Services::~Services() {
    if (m_apiClient) m_apiClient->onSessionExpired = nullptr;
}

namespace {
// Returns the object in the slot, calling make only while the slot is empty. The slot is filled
// after make returns, so a make that reaches its own accessor again would still find it empty and
// recurse without end. If make throws, the slot stays empty and the next call tries again. Nothing
// here is locked, so first calls must not race between threads.
template <typename T, typename Make>
T& lazy(std::unique_ptr<T>& slot, Make make) {
    // The slot may be of a base type: a pointer to a derived object converts in this assignment,
    // as with the PowerShellCommandExecutor kept in a CommandExecutor slot.
    if (!slot) slot = make();
    return *slot;
}

// One of the home screen's values, which each new person finds as it starts.
template <typename T>
std::unique_ptr<T> perPerson(std::unique_ptr<T> value, AuthController& auth) {
    // The value is registered while still held by the local pointer. Moving a unique_ptr hands
    // over ownership without moving the object, so its address is the same once it reaches its
    // slot.
    value->resetOnPersonChange(auth);
    return value;
}
}  // namespace

ApiClient& Services::apiClient() {
    return lazy(m_apiClient, [this] {
        ApiClientSettings settings;
        // The extra certificates are read once, when the client is created; newSttRealtimeClient()
        // later takes them from the client instead of loading them again.
        settings.extraCaCertificates = CaCertificates::extraTrusted();
        auto api = std::make_unique<ApiClient>(Env::apiBaseUrl(), secureStore(), settings);
        // A floating ball reads the session this window stores; a liveness
        // probe makes an open one read it again (sign-in, sign-out, expiry).
        api->onStoredTokenChanged = [] { detached(::bolinhaViva(), QStringLiteral("telling the ball of the session")); };
        return api;
    });
}

AuthRepository& Services::authRepository() {
    return lazy(m_authRepository, [this] { return std::make_unique<AuthRepository>(apiClient()); });
}

MsalService& Services::msalService() {
    return lazy(m_msalService, [this] { return std::make_unique<MsalService>(secureStore()); });
}

BackendMachineRepository& Services::machineRepository() {
    return lazy(m_machineRepository, [this] {
        // Building the repository also builds the machine collector and its executor. As the
        // repository is a session participant, all of that happens no later than the creation of
        // the authentication controller.
        return std::make_unique<BackendMachineRepository>(apiClient(), machineCollector(),
                                                          BackendMachineRepository::Settings::fromEnvironment());
    });
}

CommandExecutor& Services::commandExecutor() {
    // One executor serves the agent tool runner and, on Windows, the machine collector as well, so
    // a change to how it is built affects both.
    return lazy(m_commandExecutor, [] { return std::make_unique<PowerShellCommandExecutor>(); });
}

MachineCollector& Services::machineCollector() {
    return lazy(m_machineCollector, [this] {
#ifdef Q_OS_WIN
        return std::make_unique<MachineCollector>(commandExecutor(), InventoryScripts::forWindows(), clock());
#else
        // The stand-in scripts are POSIX shell, whatever shell the assistant's commands get.
        m_inventoryExecutor = std::make_unique<PowerShellCommandExecutor>(CommandShell::posix());
        // The collector gets a reference to an executor kept in a slot of its own. That slot is
        // declared before the collector's in the header, so the executor outlives it; a local
        // object here would be gone as soon as the lambda returned.
        return std::make_unique<MachineCollector>(*m_inventoryExecutor, InventoryScripts::forLinux(), clock());
#endif
    });
}

SelkaRepository& Services::selkaRepository() {
    return lazy(m_selkaRepository, [this] { return std::make_unique<SelkaRepository>(secureStore()); });
}

QuendraRepository& Services::quendraRepository() {
    return lazy(m_quendraRepository, [this] { return std::make_unique<QuendraRepository>(secureStore()); });
}

// Creation links three parts: the shared repository, the session to follow, and a recogniser that
// hands messages to the document repository.
QuendraChatController& Services::quendraChatController() {
    return lazy(m_quendraChatController, [this] {
        auto controller = std::make_unique<QuendraChatController>(quendraRepository(), preferences(), clock());
        controller->followSession(authController());
        // The document repository is looked up when a message is recognised, not when the
        // controller is created, so it may not exist before the first such call. Its slot is
        // declared before this controller's, so it is destroyed later.
        controller->setRecogniser([this](QString mensagem) { return quendraDocsRepository().reconhecer(std::move(mensagem)); });
        return controller;
    });
}

// Works through the same QuendraRepository as the chat controller. That object is also a session
// participant, so both features share what the authentication controller does to it.
QuendraDocsRepository& Services::quendraDocsRepository() {
    return lazy(m_quendraDocsRepository, [this] {
        return std::make_unique<QuendraDocsRepository>(quendraRepository(), downloadsTarget());
    });
}

QuendraDocsController& Services::quendraDocsController() {
    return lazy(m_quendraDocsController, [this] {
        // The settings come from the configuration at this one point, on first use of the
        // controller.
        auto controller = std::make_unique<QuendraDocsController>(quendraDocsRepository(), preferences(),
                                                                 QuendraDocsController::Settings::fromConfig());
        controller->followSession(authController());
        return controller;
    });
}

AdminRepository& Services::adminRepository() {
    return lazy(m_adminRepository, [this] { return std::make_unique<AdminRepository>(apiClient()); });
}

AdDirectoryService& Services::adDirectoryService() {
    return lazy(m_adDirectoryService, [] { return std::make_unique<AdDirectoryService>(); });
}

// Calling this creates all four repositories if they do not exist yet. The pointers are borrowed
// from the slots, so the list owns nothing and must not outlive the container. A feature added
// here must be able to build its object without authController(), because that accessor calls this
// one while its own slot is still empty.
QList<SessionParticipant*> Services::sessionParticipants() {
    // Every feature whose state lives and dies with the signed-in session.
    return {&machineRepository(), &selkaRepository(), &quendraRepository(), &chatRepository()};
}

AuthController& Services::authController() {
    if (!m_authController) {
        // The dependencies are created while m_authController is still empty. None of their
        // accessors may call authController(), directly or through another accessor, or creation
        // would start over endlessly. That is why objects that follow the session are built on top
        // of this one and not passed into it.
        m_authController = std::make_unique<AuthController>(AuthController::Deps{
            authRepository(), msalService(), sessionParticipants(), adminRepository(), adDirectoryService(),
            apiClient(), preferences(), clock()});
        // Set after the slot is filled, so the handler captures the final object. The client knows
        // nothing of the controller's type; it passes on the token the request was sent with, and
        // the destructor clears this link again.
        apiClient().onSessionExpired = [c = m_authController.get()](const std::optional<QString>& sentToken) {
            c->sessionExpired(sentToken);
        };
    }
    return *m_authController;
}

AdministratorsProvider& Services::administrators() {
    if (!m_administrators) {
        m_administrators = std::make_unique<AdministratorsProvider>(adminRepository());
        // What one session fetched is never shown in the next.
        onPersonChange(m_administrators.get(), authController(),
                       [provider = m_administrators.get()](const AuthState&) { provider->reset(); });
    }
    return *m_administrators;
}

UserSearchQuery& Services::userSearchQuery() {
    if (!m_userSearchQuery) {
        m_userSearchQuery = std::make_unique<UserSearchQuery>();
        // Emptying the query means setting an empty string through set(), the same object staying
        // in place, so references that screens already hold remain valid.
        onPersonChange(m_userSearchQuery.get(), authController(),
                       [query = m_userSearchQuery.get()](const AuthState&) { query->set(QString()); });
    }
    return *m_userSearchQuery;
}

ThemeModeController& Services::themeMode() {
    return lazy(m_themeMode, [this] { return std::make_unique<ThemeModeController>(preferences()); });
}

UpdateService& Services::updateService() {
    return lazy(m_updateService, [this] {
        // The status provider, the controller and the watcher all work on this one service object.
        return std::make_unique<UpdateService>(apiClient(), knownFolders(), processControl(), clock());
    });
}

UpdateStatusProvider& Services::updateStatus() {
    return lazy(m_updateStatus, [this] { return std::make_unique<UpdateStatusProvider>(updateService()); });
}

UpdateController& Services::updateController() {
    return lazy(m_updateController, [this] { return std::make_unique<UpdateController>(updateService()); });
}

UpdateWatcher& Services::updateWatcher() {
    return lazy(m_updateWatcher, [this] {
        // The watcher gets the same controller and status objects that the other accessors hand
        // out, so what it does to them is seen by anyone else using them.
        return std::make_unique<UpdateWatcher>(updateService(), updateController(), updateStatus());
    });
}

BotRepository& Services::botRepository() {
    return lazy(m_botRepository, [this] { return std::make_unique<BotRepository>(apiClient()); });
}

CustomBotsNotifier& Services::customBots() {
    if (!m_customBots) {
        m_customBots = std::make_unique<CustomBotsNotifier>(botRepository());
        // Connected before anyone derives from it, so a sign-out drops the
        // bots before the derived lists recompute.
        m_customBots->followSession(authController());
    }
    return *m_customBots;
}

AllAgentsProvider& Services::allAgents() {
    return lazy(m_allAgents, [this] {
        // All arguments are evaluated before the constructor runs, so customBots() has already
        // connected to the session by the time this provider can connect to anything. Building the
        // notifier elsewhere without followSession() would lose that order.
        return std::make_unique<AllAgentsProvider>(authController(), customBots(), apiClient().baseUrl());
    });
}

AgentPhotosNotifier& Services::agentPhotos() {
    return lazy(m_agentPhotos, [this] { return std::make_unique<AgentPhotosNotifier>(apiClient()); });
}

AgentPhotoCache& Services::agentPhotoCache() {
    return lazy(m_agentPhotoCache, [this] { return std::make_unique<AgentPhotoCache>(agentPhotos(), apiClient()); });
}

SharedFlag& Services::notificationsOpen() {
    // Even this plain flag needs the authentication controller, so the first read of it can bring
    // up the controller and everything that depends on. The same holds for the three values below.
    return lazy(m_notificationsOpen, [this] { return perPerson(std::make_unique<SharedFlag>(false), authController()); });
}

SharedFlag& Services::serviceChatOpen() {
    return lazy(m_serviceChatOpen, [this] { return perPerson(std::make_unique<SharedFlag>(false), authController()); });
}

SharedText& Services::hubFilter() {
    // Starts with the category filter that lets everything through, where the search below starts
    // empty.
    return lazy(m_hubFilter, [this] { return perPerson(std::make_unique<SharedText>(hub::kAllCategories), authController()); });
}

SharedText& Services::hubSearch() {
    return lazy(m_hubSearch, [this] { return perPerson(std::make_unique<SharedText>(QString()), authController()); });
}

SharedRect& Services::agentCardRect() {
    // Not passed through perPerson(), unlike the flags and texts above, so a change of person does
    // not reset it here.
    return lazy(m_agentCardRect, [] { return std::make_unique<SharedRect>(); });
}

ChatListProvider& Services::chatListProvider() {
    return lazy(m_chatListProvider, [this] {
        return std::make_unique<ChatListProvider>(authController(), chatRepository(), selkaRepository(),
                                                  localChatStore());
    });
}

AnnouncementRepository& Services::announcementRepository() {
    return lazy(m_announcementRepository, [this] {
        return std::make_unique<AnnouncementRepository>(apiClient(), downloadsTarget());
    });
}

AnnouncementList& Services::announcements() {
    // The slot has the interface type, but what is built must remain an
    // AdvancedAnnouncementsNotifier, since announcementNotifier() casts on that assumption.
    return lazy(m_announcements, [this]() -> std::unique_ptr<AnnouncementList> {
        return std::make_unique<AdvancedAnnouncementsNotifier>(announcementRepository(), authController(), clock());
    });
}

// Both accessors return the same object, so a change made through one is visible through the
// other. The cast is unchecked: if announcements() ever built another class, using the result
// would be undefined behaviour and not a reported error.
AdvancedAnnouncementsNotifier& Services::announcementNotifier() {
    // announcements() always builds this class.
    return static_cast<AdvancedAnnouncementsNotifier&>(announcements());
}

EntregaAvisosController& Services::entregaAvisos() {
    return lazy(m_entregaAvisos, [this] {
        auto controller =
            std::make_unique<EntregaAvisosController>(announcementRepository(), authController(), announcements());
        // Passed as a borrowed pointer after construction. The attachment services do not depend
        // on this controller, so creating them here cannot loop back.
        controller->setAttachmentServices(&announcementAttachments());
        return controller;
    });
}

AttachmentServices& Services::announcementAttachments() {
    return lazy(m_announcementAttachments, [this] {
        auto services = std::make_unique<AttachmentServices>(apiClient(), announcementRepository(), clock());
        // One person's pictures are not kept for the next.
        onPersonChange(services.get(), authController(),
                       [pictures = services.get()](const AuthState&) { pictures->forgetPictures(); });
        return services;
    });
}

AnnouncementHistoryProvider& Services::announcementHistory() {
    if (!m_announcementHistory) {
        m_announcementHistory = std::make_unique<AnnouncementHistoryProvider>(announcementRepository());
        // One person's history is never shown to the next.
        onPersonChange(m_announcementHistory.get(), authController(),
                       [provider = m_announcementHistory.get()](const AuthState&) { provider->reset(); });
    }
    return *m_announcementHistory;
}

BallAliveProbe& Services::bolinhaViva() {
    return lazy(m_bolinhaViva, [] { return std::make_unique<BallAliveProbe>(); });
}

ChatRepository& Services::chatRepository() {
    return lazy(m_chatRepository, [this] { return std::make_unique<ChatRepository>(apiClient()); });
}

LocalChatStore& Services::localChatStore() {
    return lazy(m_localChatStore, [this] {
        // The folder for stored conversations is asked for once, at creation.
        return std::make_unique<LocalChatStore>(knownFolders().appData(), preferences(), clock());
    });
}

TtsRepository& Services::ttsRepository() {
    return lazy(m_ttsRepository, [this] { return std::make_unique<TtsRepository>(apiClient()); });
}

FalaController& Services::speech() {
    return lazy(m_speech, [] { return std::make_unique<FalaController>(); });
}

VoiceSettingsController& Services::voiceSettings() {
    return lazy(m_voiceSettings, [this] { return std::make_unique<VoiceSettingsController>(preferences()); });
}

namespace {
// The coroutine keeps only a reference to the collector, so the collector must live until the task
// finishes. The record is held in the coroutine's own frame and turned into JSON after collection
// completes.
QCoro::Task<Json> machineInfoOf(MachineCollector& collector) {
    const MachineRecord record = co_await collector.collect();
    co_return record.toJson();
}
}  // namespace

AgentAudit& Services::agentAudit() {
    return lazy(m_agentAudit, [this] { return std::make_unique<AgentAudit>(apiClient()); });
}

AgentToolRunner& Services::agentToolRunner() {
    return lazy(m_agentToolRunner, [this] {
        // The runner receives its steps as functions. The policy is one CommandPolicy stored
        // inside the lambda, so each action is judged by the same object. The machine information
        // lambda is not a coroutine itself: it calls machineInfoOf(), whose frame refers to the
        // collector directly and not to the lambda's captures. The collector's slot is declared
        // earlier than the runner's and so outlives it.
        return std::make_unique<AgentToolRunner>(
            commandExecutor(), [policy = CommandPolicy()](const AgentAction& action) { return policy.evaluate(action); },
            agentAudit(), [&collector = machineCollector()] { return machineInfoOf(collector); }, clock());
    });
}

// Unlike the accessors, this builds a new client on each call and keeps nothing; the caller owns
// the result.
std::unique_ptr<SttRealtimeClient> Services::newSttRealtimeClient() {
    SttRealtimeSettings settings;
    // Only where the speech socket is not at the base URL's own address (the
    // local stand-in keeps it on a port of its own).
    if (const std::optional<QString> url = Config::value(QStringLiteral("STT_REALTIME_URL")); url && !url->trimmed().isEmpty())
        settings.url = QUrl(url->trimmed());
    // Read back from the API client's HTTP settings, so the speech socket and ordinary requests
    // accept the same extra certificates.
    settings.extraCaCertificates = apiClient().http().settings().extraCaCertificates;
    return std::make_unique<SttRealtimeClient>(apiClient().baseUrl(), std::move(settings));
}

SignedInPerson& Services::signedInPerson() {
    // Wraps the authentication controller behind the SignedInPerson interface, which the
    // service-desk and team providers below take in its place.
    return lazy(m_signedInPerson, [this] { return std::make_unique<AuthSignedInPerson>(authController()); });
}

CronometroController& Services::cronometro() {
    return lazy(m_cronometro, [this] {
        auto cronometro = std::make_unique<CronometroController>(preferences(), clock());
        // The stopwatch is tied to the person before anyone can get hold of it, since it is not
        // yet in its slot.
        ownedByPerson(cronometro.get(), signedInPerson());
        return cronometro;
    });
}

ChatHabilitadoProvider& Services::chatHabilitado() {
    return lazy(m_chatHabilitado,
                [this] { return std::make_unique<ChatHabilitadoProvider>(apiClient(), signedInPerson()); });
}

ChatCarteiraProvider& Services::chatCarteira() {
    return lazy(m_chatCarteira, [this] { return std::make_unique<ChatCarteiraProvider>(apiClient(), signedInPerson()); });
}

// Separates creation from loading. On the first call created is true, the notifier is built and
// connected to the session, and then loading starts; on later calls created is false and the
// stored notifier is returned as it is.
MachinesNotifier& Services::machines() {
    // Must be read before lazy() fills the slot, or it would be false even on the first call and
    // nothing would be loaded from here.
    const bool created = !m_machines;
    MachinesNotifier& notifier = lazy(m_machines, [this] {
        auto machines = std::make_unique<MachinesNotifier>(machineRepository(), machineCollector(), clock());
        machines->followSession(authController());
        return machines;
    });
    // Runs once the slot is filled, so code triggered by the load that calls machines() finds the
    // existing notifier and does not build a second one.
    if (created) notifier.ensureLoaded();
    return notifier;
}

SuggestionRepository& Services::suggestionRepository() {
    return lazy(m_suggestionRepository, [this] { return std::make_unique<SuggestionRepository>(apiClient(), downloadsTarget()); });
}

SuggestionsNotifier& Services::suggestions() {
    if (!m_suggestions) {
        m_suggestions = std::make_unique<SuggestionsNotifier>(suggestionRepository());
        // One person's EFs are never shown to the next.
        m_suggestions->followSession(authController());
    }
    return *m_suggestions;
}

SuggestionAreasProvider& Services::suggestionAreas() {
    // Reads through the same repository as suggestions(), but is given no link to the session
    // here.
    return lazy(m_suggestionAreas, [this] { return std::make_unique<SuggestionAreasProvider>(suggestionRepository()); });
}

DashboardRepository& Services::dashboardRepository() {
    return lazy(m_dashboardRepository, [this] { return std::make_unique<DashboardRepository>(apiClient()); });
}

DashboardProviders& Services::dashboardProviders() {
    return lazy(m_dashboardProviders,
                [this] { return std::make_unique<DashboardProviders>(authController(), dashboardRepository()); });
}

EquipeRepository& Services::equipeRepository() {
    return lazy(m_equipeRepository, [this] { return std::make_unique<EquipeRepository>(apiClient()); });
}

VisaoDaEquipeProvider& Services::visaoDaEquipe() {
    // Takes the person through signedInPerson(), so there is no followSession() call to make here.
    return lazy(m_visaoDaEquipe,
                [this] { return std::make_unique<VisaoDaEquipeProvider>(equipeRepository(), signedInPerson()); });
}

FolderRepository& Services::folderRepository() {
    return lazy(m_folderRepository, [this] { return std::make_unique<FolderRepository>(apiClient(), clock()); });
}

FolderRequestsNotifier& Services::folderRequests() {
    return lazy(m_folderRequests, [this] {
        auto notifier = std::make_unique<FolderRequestsNotifier>(folderRepository());
        // This list and the granted one below share a repository but follow the session
        // separately, so each needs its own call.
        notifier->followSession(authController());
        return notifier;
    });
}

FolderGrantedNotifier& Services::folderGranted() {
    return lazy(m_folderGranted, [this] {
        auto notifier = std::make_unique<FolderGrantedNotifier>(folderRepository());
        notifier->followSession(authController());
        return notifier;
    });
}

PeopleRepository& Services::peopleRepository() {
    return lazy(m_peopleRepository, [this] { return std::make_unique<PeopleRepository>(apiClient()); });
}

OffboardingJobsNotifier& Services::offboardingJobs() {
    return lazy(m_offboardingJobs, [this] {
        auto notifier = std::make_unique<OffboardingJobsNotifier>(peopleRepository());
        // Connected before the notifier is returned, so no caller can see a job list that is not
        // yet tied to the signed-in person. The two accessors below keep the same order.
        notifier->followSession(authController());
        return notifier;
    });
}

OnLeaveNotifier& Services::onLeave() {
    return lazy(m_onLeave, [this] {
        auto notifier = std::make_unique<OnLeaveNotifier>(peopleRepository());
        notifier->followSession(authController());
        return notifier;
    });
}

WorkerStatusProvider& Services::workerStatus() {
    return lazy(m_workerStatus, [this] {
        auto provider = std::make_unique<WorkerStatusProvider>(peopleRepository());
        // A new provider of personal data added after this one needs the same step, and its slot
        // must be declared after those of the objects it refers to.
        provider->followSession(authController());
        return provider;
    });
}
