#pragma once

#include "core/saved_files.h"
#include "platform/platform.h"

#include <QList>

#include <memory>

class AdDirectoryService;
class UserSearchQuery;
class AgentAudit;
class AgentToolRunner;
class BackendMachineRepository;
class CommandExecutor;
class MachineCollector;
class MachinesNotifier;
class AdminRepository;
class AdministratorsProvider;
class DashboardProviders;
class DashboardRepository;
class ApiClient;
class AuthController;
class AuthRepository;
class ChatRepository;
class LocalChatStore;
class MachineRepository;
class MsalService;
class QuendraRepository;
class QuendraChatController;
class QuendraDocsController;
class QuendraDocsRepository;
class SelkaRepository;
class SessionParticipant;
class ThemeModeController;
class UpdateController;
class UpdateService;
class UpdateStatusProvider;
class UpdateWatcher;
class TrayService;
class BotRepository;
class CustomBotsNotifier;
class AllAgentsProvider;
class AgentPhotosNotifier;
class AgentPhotoCache;
class SharedFlag;
class SharedText;
class SharedRect;
class TtsRepository;
class ChatListProvider;
class AnnouncementList;
class AdvancedAnnouncementsNotifier;
class AnnouncementRepository;
class AnnouncementHistoryProvider;
class AttachmentServices;
class EntregaAvisosController;
class BallAliveProbe;
class FalaController;
class VoiceSettingsController;
class SttRealtimeClient;
class SignedInPerson;
class CronometroController;
class ChatHabilitadoProvider;
class ChatCarteiraProvider;
class SuggestionRepository;
class SuggestionsNotifier;
class SuggestionAreasProvider;
class EquipeRepository;
class VisaoDaEquipeProvider;
class FolderRepository;
class FolderRequestsNotifier;
class FolderGrantedNotifier;
class PeopleRepository;
class OffboardingJobsNotifier;
class OnLeaveNotifier;
class WorkerStatusProvider;

// The one container of long-lived objects. Each accessor creates its object
// on first use and keeps it for the life of the container (the process).
// Accessor names follow the providers they stand for: apiClient() is
// apiClientProvider, authController() is authControllerProvider, and so on.
class Services {
public:
    explicit Services(PlatformServices platform, TrayService* tray = nullptr);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    const PlatformServices& platform() const { return m_platform; }
    SecureStore& secureStore() const { return *m_platform.secureStore; }
    Preferences& preferences() const { return *m_platform.preferences; }
    KnownFolders& knownFolders() const { return *m_platform.knownFolders; }
    ProcessControl& processControl() const { return *m_platform.processControl; }
    WindowHost& windowHost() const { return *m_platform.windowHost; }
    Clock& clock() const { return *m_platform.clock; }
    OriginMark& originMark() const { return *m_platform.originMark; }
    // Where files from the network are saved for the user.
    saved_files::DownloadsTarget downloadsTarget() const { return {knownFolders(), clock(), originMark()}; }
    TrayService* trayService() const { return m_tray; }

    ApiClient& apiClient();
    AuthRepository& authRepository();
    MsalService& msalService();
    BackendMachineRepository& machineRepository();
    // The one way the program runs a local command line (Windows PowerShell).
    CommandExecutor& commandExecutor();
    // This computer's inventory, for the report and the IT assistant's tool.
    MachineCollector& machineCollector();
    SelkaRepository& selkaRepository();
    QuendraRepository& quendraRepository();
    AdminRepository& adminRepository();
    AdDirectoryService& adDirectoryService();
    // What the authentication controller starts, opens, stops and forgets with each session.
    QList<SessionParticipant*> sessionParticipants();
    // Creating it registers its session-expiry handler with apiClient().
    AuthController& authController();
    // The document assistant's conversations; starts over when the signed-in person changes.
    QuendraChatController& quendraChatController();
    // The document generator; its controller follows the signed-in person.
    QuendraDocsRepository& quendraDocsRepository();
    QuendraDocsController& quendraDocsController();
    // Cached until invalidated, and forgotten when the signed-in person changes.
    AdministratorsProvider& administrators();
    // The permissions screen's held search; emptied when the signed-in person changes.
    UserSearchQuery& userSearchQuery();
    ThemeModeController& themeMode();
    UpdateService& updateService();
    UpdateStatusProvider& updateStatus();
    UpdateController& updateController();
    // Creating it starts the periodic update check.
    UpdateWatcher& updateWatcher();
    BotRepository& botRepository();
    // Loads at creation; what one session loaded is dropped when it ends.
    CustomBotsNotifier& customBots();
    // The built-in assistants and the custom bots the signed-in user may see.
    AllAgentsProvider& allAgents();
    AgentPhotosNotifier& agentPhotos();
    AgentPhotoCache& agentPhotoCache();
    // The home screen's state, kept for the life of the process.
    SharedFlag& notificationsOpen();
    SharedFlag& serviceChatOpen();
    SharedText& hubFilter();
    SharedText& hubSearch();
    SharedRect& agentCardRect();
    // The recent conversations of the home sidebar, per e-mail while watched.
    ChatListProvider& chatListProvider();
    // The back end's announcement endpoints.
    AnnouncementRepository& announcementRepository();
    // The signed-in user's announcements, reloaded while watched and signed in.
    AnnouncementList& announcements();
    // The same list, with the management page's publishing and deleting.
    AdvancedAnnouncementsNotifier& announcementNotifier();
    // What is still to be delivered to the signed-in user: digest and pop-ups.
    EntregaAvisosController& entregaAvisos();
    // The attachments' sizes, pictures, downloads and opening, for the announcement views.
    AttachmentServices& announcementAttachments();
    // Every announcement, expired ones too; cached until invalidated, and
    // forgotten when the signed-in person changes.
    AnnouncementHistoryProvider& announcementHistory();
    // Whether a floating ball answers, probed while the home screen shows.
    BallAliveProbe& bolinhaViva();
    // The IT assistant's chat, conversation lists and the assistants' webhooks.
    ChatRepository& chatRepository();
    // Conversations kept on this computer, per user.
    LocalChatStore& localChatStore();
    TtsRepository& ttsRepository();
    // The chat message being read aloud.
    FalaController& speech();
    // Whether the HR assistant's answers are read aloud automatically.
    VoiceSettingsController& voiceSettings();
    // A dictation client of its own for each chat screen, over the back end's address.
    std::unique_ptr<SttRealtimeClient> newSttRealtimeClient();
    // Records of the commands run on this computer, posted to the back end.
    AgentAudit& agentAudit();
    // Judges, asks, runs and audits the IT assistant's tool runs.
    AgentToolRunner& agentToolRunner();
    // The signed-in person as the service-desk panel reads it.
    SignedInPerson& signedInPerson();
    // The signed-in person's service-desk stopwatch, stored under "chat_cronometro".
    CronometroController& cronometro();
    // Whether the person is an active help-desk agent, and their own open
    // tickets; both kept until invalidated and forgotten when the person changes.
    ChatHabilitadoProvider& chatHabilitado();
    ChatCarteiraProvider& chatCarteira();
    // The machines screen's list; loads on its first read and is dropped
    // when the signed-in person changes.
    MachinesNotifier& machines();
    // The back end's EF endpoints and approvers configuration.
    SuggestionRepository& suggestionRepository();
    // The EF list every EF view shares: created loading and loaded on first
    // use, kept while the same person is signed in.
    SuggestionsNotifier& suggestions();
    // The area names an EF may be meant for, read while watched.
    SuggestionAreasProvider& suggestionAreas();
    // The usage dashboard's reads, and its four providers (read while watched).
    DashboardRepository& dashboardRepository();
    DashboardProviders& dashboardProviders();
    // The manager's team view: loaded on first use, kept until invalidated,
    // forgotten when the signed-in person changes.
    EquipeRepository& equipeRepository();
    VisaoDaEquipeProvider& visaoDaEquipe();
    // The back end's folder-access endpoints, and the folder-access screen's
    // two lists: kept for the process, dropped when the signed-in person
    // changes; each loads on the first watch for a person.
    FolderRepository& folderRepository();
    FolderRequestsNotifier& folderRequests();
    FolderGrantedNotifier& folderGranted();
    // The HR account actions: the back end's calls, the job list and the
    // list of people on temporary block (both loaded at creation and kept
    // for the process), the worker's health (fetched on first watch). All
    // three are dropped, and the lists loaded again, when the person changes.
    PeopleRepository& peopleRepository();
    OffboardingJobsNotifier& offboardingJobs();
    OnLeaveNotifier& onLeave();
    WorkerStatusProvider& workerStatus();

private:
    PlatformServices m_platform;
    TrayService* m_tray;
    // Declared in dependency order, so they are destroyed in reverse.
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<MsalService> m_msalService;
    std::unique_ptr<CommandExecutor> m_commandExecutor;
    std::unique_ptr<CommandExecutor> m_inventoryExecutor;  // only where the scripts need a shell of their own
    std::unique_ptr<MachineCollector> m_machineCollector;
    std::unique_ptr<BackendMachineRepository> m_machineRepository;
    std::unique_ptr<SelkaRepository> m_selkaRepository;
    std::unique_ptr<QuendraRepository> m_quendraRepository;
    std::unique_ptr<AdminRepository> m_adminRepository;
    std::unique_ptr<AdDirectoryService> m_adDirectoryService;
    std::unique_ptr<AuthController> m_authController;
    std::unique_ptr<AdministratorsProvider> m_administrators;
    std::unique_ptr<UserSearchQuery> m_userSearchQuery;
    std::unique_ptr<QuendraDocsRepository> m_quendraDocsRepository;
    std::unique_ptr<QuendraChatController> m_quendraChatController;
    std::unique_ptr<QuendraDocsController> m_quendraDocsController;
    std::unique_ptr<ThemeModeController> m_themeMode;
    std::unique_ptr<UpdateService> m_updateService;
    std::unique_ptr<UpdateStatusProvider> m_updateStatus;
    std::unique_ptr<UpdateController> m_updateController;
    std::unique_ptr<UpdateWatcher> m_updateWatcher;
    std::unique_ptr<BotRepository> m_botRepository;
    std::unique_ptr<CustomBotsNotifier> m_customBots;
    std::unique_ptr<AllAgentsProvider> m_allAgents;
    std::unique_ptr<AgentPhotosNotifier> m_agentPhotos;
    std::unique_ptr<AgentPhotoCache> m_agentPhotoCache;
    std::unique_ptr<SharedFlag> m_notificationsOpen;
    std::unique_ptr<SharedFlag> m_serviceChatOpen;
    std::unique_ptr<SharedText> m_hubFilter;
    std::unique_ptr<SharedText> m_hubSearch;
    std::unique_ptr<SharedRect> m_agentCardRect;
    std::unique_ptr<ChatRepository> m_chatRepository;
    std::unique_ptr<LocalChatStore> m_localChatStore;
    std::unique_ptr<TtsRepository> m_ttsRepository;
    std::unique_ptr<FalaController> m_speech;
    std::unique_ptr<VoiceSettingsController> m_voiceSettings;
    std::unique_ptr<AgentAudit> m_agentAudit;
    std::unique_ptr<AgentToolRunner> m_agentToolRunner;
    std::unique_ptr<ChatListProvider> m_chatListProvider;
    std::unique_ptr<AnnouncementRepository> m_announcementRepository;
    std::unique_ptr<AnnouncementList> m_announcements;
    std::unique_ptr<EntregaAvisosController> m_entregaAvisos;
    std::unique_ptr<AnnouncementHistoryProvider> m_announcementHistory;
    std::unique_ptr<AttachmentServices> m_announcementAttachments;
    std::unique_ptr<BallAliveProbe> m_bolinhaViva;
    std::unique_ptr<SignedInPerson> m_signedInPerson;
    std::unique_ptr<CronometroController> m_cronometro;
    std::unique_ptr<ChatHabilitadoProvider> m_chatHabilitado;
    std::unique_ptr<ChatCarteiraProvider> m_chatCarteira;
    std::unique_ptr<MachinesNotifier> m_machines;
    std::unique_ptr<SuggestionRepository> m_suggestionRepository;
    std::unique_ptr<SuggestionsNotifier> m_suggestions;
    std::unique_ptr<SuggestionAreasProvider> m_suggestionAreas;
    std::unique_ptr<DashboardRepository> m_dashboardRepository;
    std::unique_ptr<DashboardProviders> m_dashboardProviders;
    std::unique_ptr<EquipeRepository> m_equipeRepository;  // before the provider that reads through it
    std::unique_ptr<VisaoDaEquipeProvider> m_visaoDaEquipe;
    std::unique_ptr<FolderRepository> m_folderRepository;
    std::unique_ptr<FolderRequestsNotifier> m_folderRequests;
    std::unique_ptr<FolderGrantedNotifier> m_folderGranted;
    std::unique_ptr<PeopleRepository> m_peopleRepository;
    std::unique_ptr<OffboardingJobsNotifier> m_offboardingJobs;
    std::unique_ptr<OnLeaveNotifier> m_onLeave;
    std::unique_ptr<WorkerStatusProvider> m_workerStatus;
};
