#pragma once

#include "core/async/late_answer_guard.h"
#include "core/models/dornell_user.h"
#include "features/chat_atendimento/state/service_desk_chat.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "features/hub/views/recent_chats_panel.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AgentGrid;
class GridShadowSurface;
class AgentPhotoCache;
class AttachmentServices;
class AnnouncementList;
class AuthController;
class CategoryChips;
class ChatApontamentoFab;
class ChatAtendimentoPanel;
class HomeSidebar;
class HubGreeting;
class HubTopBar;
class MuralOverlay;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;
class SharedFlag;
class SharedRect;
class SharedText;
class SnackBar;
class SuggestionsNotifier;
class ThemeModeController;
class UpdateBanner;
class UpdateController;
struct DornellAgent;

// What the home screen reads, changes and calls.
struct HubScreenDeps {
    AuthController& auth;
    AllAgentsProvider& agents;
    ThemeModeController& themeMode;
    AnnouncementList& announcements;
    BallAliveProbe& bolinhaViva;
    SharedFlag& notificationsOpen;
    SharedFlag& serviceChatOpen;
    SharedText& hubFilter;
    SharedText& hubSearch;
    SharedRect& agentCardRect;
    RecentChatsSources recent;
    AgentPhotoCache* photos = nullptr;
    UpdateController* updates = nullptr;  // none: no update banner
    // Brings up the floating ball at a screen position (or wherever it likes).
    std::function<QCoro::Task<BallOpening>(std::optional<QPointF>)> abrirBolinha;
    // What the docked service-desk panel stands on; none: its frame only.
    std::optional<ServiceDeskChatDeps> serviceDeskChat;
    // The shared EF list, created on first use; its EFs awaiting managers are
    // counted on the sidebar for a user with the approvals right. None: no count.
    std::function<SuggestionsNotifier&()> suggestions;
    // The mural's attachments (sizes, pictures, downloads); none: shown without them.
    AttachmentServices* attachments = nullptr;
};

// The screen of "/hub": the sidebar (wider than 900 only), the pinned top
// bar, the greeting, the category chips and the assistant grid, with the
// announcement mural, the docked service-desk panel and the chat button
// over them, and the update banner above everything. Its state lives in
// the container's shared values, so it is found again after leaving.
// Where to go it reports as a location.
class HubScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarAbove = 900;
    static constexpr int kPanelWidth = 420;
    static constexpr int kFabGap = 24;
    static constexpr int kMuralFadeMs = 140, kMuralSlideMs = 220;
    static constexpr int kPanelFadeMs = 120, kPanelSlideMs = 200;
    static inline const QString kBallOpenFailed = QStringLiteral("Não foi possível abrir o Chat de Apontamento: ");
    static inline const QString kAlreadyOpen =
        QStringLiteral("O Chat de Apontamento já estava aberto — trouxe para frente.");

    explicit HubScreen(HubScreenDeps deps, QWidget* parent = nullptr);
    ~HubScreen() override;

    enum class Shows { Progress, Nothing, Hub };
    Shows shows() const;

    // Parts, null while not shown.
    HomeSidebar* sidebar() const;
    HubTopBar* topBar() const { return m_topBar; }
    HubGreeting* greeting() const { return m_greeting; }
    CategoryChips* chips() const { return m_chips; }
    AgentGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    MuralOverlay* mural() const;
    QWidget* scrim() const { return m_scrim; }
    ChatAtendimentoPanel* dockedPanel() const;
    ChatApontamentoFab* chatButton() const;
    UpdateBanner* updateBanner() const { return m_banner; }
    SnackBar* snackBar() const { return m_snack; }
    QWidget* content() const { return m_content; }

    // The mural's closings: the bell toggles (marking when it closes), the
    // scrim and the close button mark and close.
    void bell();
    void fecharMural();
    // Docks the service-desk panel, closing the mural without marking.
    void openServiceChat();
    // Detaches the docked chat into the floating ball; true unless it failed.
    QCoro::Task<bool> abrirBolinhaComAviso();

Q_SIGNALS:
    void navigateRequested(const QString& location);
    void newSuggestionRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followAuth();
    void buildHub();
    void refreshAgents();
    void relayout();
    void layoutScroll();
    void revealCells();
    void syncOverlays();
    void syncFab();
    void open(const DornellAgent& agent, const QRect& globalBox);
    void detachChat();
    QString empresa() const;
    // Watches the EF list while the user may approve; the count it shows.
    void followApprovals();
    int pendingApprovals() const;

    HubScreenDeps m_deps;
    DornellUser m_user;
    QStackedLayout* m_pages;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_hubPage = nullptr;
    UpdateBanner* m_banner = nullptr;
    QWidget* m_content = nullptr;
    QPointer<HomeSidebar> m_sidebar;
    QWidget* m_column = nullptr;
    QScrollArea* m_scroll = nullptr;
    GridShadowSurface* m_scrollContent = nullptr;
    HubTopBar* m_topBar = nullptr;
    HubGreeting* m_greeting = nullptr;
    CategoryChips* m_chips = nullptr;
    AgentGrid* m_grid = nullptr;
    QWidget* m_scrim = nullptr;
    QPointer<MuralOverlay> m_mural;
    QPointer<ChatAtendimentoPanel> m_panel;
    QPointer<ChatApontamentoFab> m_fab;
    SnackBar* m_snack = nullptr;
    QVariantAnimation* m_muralEnter = nullptr;
    QVariantAnimation* m_panelEnter = nullptr;
    double m_muralSlide = 0;  // 1 at the start of the entrance, 0 in place
    double m_panelSlide = 0;
    bool m_watchingBall = false;
    QMetaObject::Connection m_approvalsWatch;
    LateAnswerGuard m_guard;  // last: goes first
};
