/*
 * Runs the home screen: the sign-in state picks the page, and the hub page is built once, for the
 * first user. Clicks mostly just set shared flags and texts; their change signals run syncOverlays
 * or refreshAgents, which create, delete or refill widgets, so a change made elsewhere takes the
 * same path. Geometry is set by hand: relayout places the sidebar, column and overlays,
 * layoutScroll stacks the scrolled content, and revealCells tells the grid which part is in view.
 * The announcement list is watched for the screen's whole life, the ball probe only while it is
 * shown.
 */
#include "features/hub/screen/hub_screen.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/molecules/update_banner.h"
#include "design_system/theme/theme.h"
#include "design_system/theme/theme_mode_controller.h"
#include "design_system/tokens/motion.h"
#include "features/agents/all_agents_provider.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/avisos/state/announcement_list.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/views/chat_apontamento_fab.h"
#include "features/hub/data/chat_location.h"
#include "features/hub/views/home_sidebar.h"
#include "features/hub/state/hub_catalog.h"
#include "features/hub/state/hub_state.h"
#include "features/hub/views/hub_views.h"
#include "features/avisos/views/mural_overlay.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "features/update/views/update_banner_binding.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kSideMargin = 32;

// Black at 28 % over the content while the mural is open; a click closes it.
class MuralScrim final : public QWidget {
public:
    std::function<void()> onClick;
    explicit MuralScrim(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Rounds to the nearest step: 0.28 of 255 is 71.4, which gives an alpha of 71.
        p.fillRect(rect(), QColor(0, 0, 0, int(0.28 * 255 + 0.5)));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted, so the press does not travel on to the parent widget.
        event->accept();
        if (onClick) onClick();
    }
};

// Fades `widget` in over `ms` (scaled); the effect goes once it is done.
void fadeIn(QWidget* widget, int ms) {
    const int duration = Motion::scaled(ms);
    // With no duration left the widget simply appears, without an effect.
    if (duration <= 0) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The animation is a child of the effect, which the widget owns, so deleting the widget in
    // mid-fade takes both along.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(duration);
    QObject::connect(fade, &QAbstractAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start();
}

}  // namespace

HubScreen::HubScreen(HubScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_pages(new QStackedLayout(this)) {
    m_progress = new QWidget;
    auto* centre = new QVBoxLayout(m_progress);
    centre->addWidget(new SmallSpinner(36, DornellDesignSystemX::of(this).colors().primary), 0, Qt::AlignCenter);
    m_empty = new QWidget;
    m_pages->addWidget(m_progress);
    m_pages->addWidget(m_empty);

    m_deps.announcements.watch();
    // The signal tells only later changes; the call after it applies the state as it is now.
    connect(&m_deps.auth, &AuthController::stateChanged, this, [this] { followAuth(); });
    followAuth();
}

HubScreen::~HubScreen() {
    // The flag is still set when no hide event came before destruction; otherwise hideEvent has
    // already given the watch back.
    if (m_watchingBall) m_deps.bolinhaViva.unwatch();
    delete m_mural.data();  // it unwatches the list before this screen does
    m_deps.announcements.unwatch();
}

HubScreen::Shows HubScreen::shows() const {
    if (m_pages->currentWidget() == m_progress) return Shows::Progress;
    // The hub page is null until the first user has signed in.
    if (m_hubPage && m_pages->currentWidget() == m_hubPage) return Shows::Hub;
    return Shows::Nothing;
}

HomeSidebar* HubScreen::sidebar() const { return m_sidebar.data(); }
MuralOverlay* HubScreen::mural() const { return m_mural.data(); }
ChatAtendimentoPanel* HubScreen::dockedPanel() const { return m_panel.data(); }
ChatApontamentoFab* HubScreen::chatButton() const { return m_fab.data(); }

void HubScreen::followAuth() {
    const AuthState& state = m_deps.auth.state();
    // Without a user only the page switches. The hub page and the last user stay, so the same
    // person coming back finds the screen as it was.
    if (!state.user) {
        m_pages->setCurrentWidget(state.loading ? m_progress : m_empty);
        return;
    }
    // Compared before m_user is overwritten on the next line.
    const bool changed = *state.user != m_user;
    m_user = *state.user;
    // Comes before buildHub, whose relayout may create the sidebar: pendingApprovals gives 0 until
    // this has connected.
    followApprovals();
    if (!m_hubPage) buildHub();
    else if (changed) {
        m_greeting->setFirstName(m_user.firstName());
        if (m_mural) m_mural->setEmpresa(empresa());
        // Which agents are open to use depends on the user, so the grid is filled again.
        refreshAgents();
        syncFab();
        // syncFab may just have created the button, which has no place until this runs.
        relayout();
    }
    m_pages->setCurrentWidget(m_hubPage);
}

QString HubScreen::empresa() const {
    // A user without a department gets the value for all departments instead of an empty filter.
    return m_user.department.isEmpty() ? avisos::kAllDepartments : m_user.department;
}

void HubScreen::buildHub() {
    m_hubPage = new QWidget;
    auto* frame = new QVBoxLayout(m_hubPage);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    if (m_deps.updates) {
        m_banner = createUpdateBanner(*m_deps.updates);
        m_banner->setObjectName(QStringLiteral("updateBanner"));
        frame->addWidget(m_banner);
    }
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("hubContent"));
    // The children have no layout here, so the resize events caught by the filter are what places
    // them.
    m_content->installEventFilter(this);
    frame->addWidget(m_content, 1);

    m_column = new QWidget(m_content);
    m_scroll = new QScrollArea(m_column);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutScroll sizes the content itself, because its height follows from how text, chips and
    // cards wrap at the current width.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to what it holds
    m_scrollContent = new GridShadowSurface;
    m_scrollContent->setObjectName(QStringLiteral("hubScrollContent"));
    m_scroll->setWidget(m_scrollContent);
    // Watched apart from the content: a scroll bar that comes or goes narrows or widens the
    // viewport without resizing the content.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { revealCells(); });

    // The top bar first, so Tab reaches the search before the chips and cards.
    m_topBar = new HubTopBar(m_column);
    m_topBar->setWheelTarget(m_scroll->viewport());
    // Set before the connection below, so the restored text is not written back to where it came
    // from.
    m_topBar->searchField()->setText(m_deps.hubSearch.value());
    connect(m_topBar->searchField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_deps.hubSearch.set(text); });
    m_topBar->setDarkMode(m_deps.themeMode.mode() == ThemeMode::Dark);
    connect(&m_deps.themeMode, &ThemeModeController::modeChanged, this,
            [this](ThemeMode mode) { m_topBar->setDarkMode(mode == ThemeMode::Dark); });
    connect(m_topBar->themeButton(), &QAbstractButton::clicked, this, [this] { m_deps.themeMode.toggle(); });
    connect(m_topBar->bellButton(), &QAbstractButton::clicked, this, &HubScreen::bell);
    m_topBar->setUnread(m_deps.announcements.hasUnread());

    m_greeting = new HubGreeting(m_scrollContent);
    m_greeting->setFirstName(m_user.firstName());
    m_chips = new CategoryChips(m_scrollContent);
    connect(m_chips, &CategoryChips::chosen, this, [this](const QString& c) { m_deps.hubFilter.set(c); });
    m_grid = new AgentGrid(m_deps.photos, m_scrollContent);
    m_scrollContent->setGrid(m_grid);
    connect(m_grid, &AgentGrid::opened, this, &HubScreen::open);

    auto* scrim = new MuralScrim(m_content);
    scrim->onClick = [this] { fecharMural(); };
    m_scrim = scrim;
    m_scrim->hide();
    m_snack = new SnackBar(m_content);

    // Runs from 1 to 0: the share of the sideways offset still left, which relayout turns into
    // pixels on every step.
    m_muralEnter = new QVariantAnimation(this);
    m_muralEnter->setStartValue(1.0);
    m_muralEnter->setEndValue(0.0);
    connect(m_muralEnter, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_muralSlide = v.toDouble();
        relayout();
    });
    m_panelEnter = new QVariantAnimation(this);
    m_panelEnter->setStartValue(1.0);
    m_panelEnter->setEndValue(0.0);
    connect(m_panelEnter, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_panelSlide = v.toDouble();
        relayout();
    });

    connect(&m_deps.hubFilter, &SharedText::changed, this, [this] { refreshAgents(); });
    connect(&m_deps.hubSearch, &SharedText::changed, this, [this](const QString& text) {
        // Typing comes back here through the shared text. Setting the same text again would move
        // the cursor to the end, so only a change from elsewhere is written.
        if (m_topBar->searchField()->text() != text) m_topBar->searchField()->setText(text);
        refreshAgents();
    });
    connect(&m_deps.agents, &AllAgentsProvider::changed, this, [this] { refreshAgents(); });
    connect(&m_deps.notificationsOpen, &SharedFlag::changed, this, [this] { syncOverlays(); });
    connect(&m_deps.serviceChatOpen, &SharedFlag::changed, this, [this] { syncOverlays(); });
    connect(&m_deps.announcements, &AnnouncementList::changed, this, [this] {
        m_topBar->setUnread(m_deps.announcements.hasUnread());
        if (m_sidebar) m_sidebar->setUnreadAnnouncements(m_deps.announcements.unreadCount());
    });
    connect(&m_deps.bolinhaViva, &BallAliveProbe::changed, this, [this] { syncFab(); });

    // The connections above report only later changes, so the two calls below bring the page to
    // the current values; a flag that is already set opens its overlay here.
    m_pages->addWidget(m_hubPage);
    refreshAgents();
    syncOverlays();
}

void HubScreen::refreshAgents() {
    const QList<DornellAgent>& all = m_deps.agents.value();
    const QStringList categories = hub::categoriesOf(all);
    const QString& filter = m_deps.hubFilter.value();
    m_chips->setCategories(categories, filter);
    if (m_sidebar) m_sidebar->setCategories(categories, filter);
    const DornellUser user = m_user;
    m_grid->setAgents(hub::visibleAgents(all, filter, m_deps.hubSearch.value()),
                      [&user](const DornellAgent& a) { return hub::hasAccess(a, user); });
    // Chips that wrap differently or another number of cards change the heights, so the stack is
    // measured again.
    layoutScroll();
}

void HubScreen::syncOverlays() {
    // Each flag is compared with whether its widget exists, so a call with nothing changed neither
    // builds nor deletes an overlay.
    const bool muralOpen = m_deps.notificationsOpen.value();
    if (muralOpen && !m_mural) {
        m_mural = new MuralOverlay(empresa(), [this] { fecharMural(); }, m_deps.announcements, m_content,
                                   m_deps.attachments);
        m_mural->show();
        fadeIn(m_mural, kMuralFadeMs);
        // 0 is the resting place and stays so when motion is scaled to nothing. Otherwise 1 is set
        // before the start, so no layout shows the mural in its final place first.
        m_muralSlide = 0;
        if (const int ms = Motion::scaled(kMuralSlideMs); ms > 0) {
            m_muralSlide = 1;
            m_muralEnter->setDuration(ms);
            m_muralEnter->start();
        }
    } else if (!muralOpen && m_mural) {
        // Asked before the delete, while the focused widget still exists; with no focus at all the
        // answer is false.
        const bool hadFocus = m_mural->isAncestorOf(QApplication::focusWidget());
        // Stopped so that it does not go on running layouts for a mural that is gone.
        m_muralEnter->stop();
        delete m_mural.data();
        // A keyboard user goes on from the bell rather than from nowhere.
        if (hadFocus) m_topBar->bellButton()->setFocus(Qt::OtherFocusReason);
    }
    m_scrim->setVisible(muralOpen);

    const bool panelOpen = m_deps.serviceChatOpen.value();
    if (panelOpen && !m_panel) {
        // The close callback only clears the flag; the deletion happens below, when the flag's
        // signal leads back here.
        m_panel = new ChatAtendimentoPanel([this] { m_deps.serviceChatOpen.set(false); }, kPanelWidth,
                                           [this] { detachChat(); }, m_deps.serviceDeskChat, m_content);
        m_panel->show();
        fadeIn(m_panel, kPanelFadeMs);
        m_panelSlide = 0;
        if (const int ms = Motion::scaled(kPanelSlideMs); ms > 0) {
            m_panelSlide = 1;
            m_panelEnter->setDuration(ms);
            m_panelEnter->start();
        }
        m_panel->setFocus();
    } else if (!panelOpen && m_panel) {
        const bool hadFocus = m_panel->hasFocus() || m_panel->isAncestorOf(QApplication::focusWidget());
        m_panelEnter->stop();
        delete m_panel.data();
        // Back to the button that docked it, or the bell when there is none.
        syncFab();
        if (hadFocus) {
            // The button has just been synced without the panel, so isShown tells whether it can
            // take the focus now.
            if (m_fab && m_fab->isShown()) m_fab->setFocus(Qt::OtherFocusReason);
            else m_topBar->bellButton()->setFocus(Qt::OtherFocusReason);
        }
    }
    // Comes after both overlays are settled, because the button shows only while neither exists.
    syncFab();
    relayout();
}

void HubScreen::syncFab() {
    // showEvent can get here before anyone has signed in, when there is no page yet to hold the
    // button.
    if (!m_content) return;
    if (!m_user.canAnalista()) {
        // Deleting a null pointer does nothing, so this also serves when no button was ever made.
        delete m_fab.data();
        return;
    }
    if (!m_fab) {
        m_fab = new ChatApontamentoFab(m_content);
        m_fab->setObjectName(QStringLiteral("chatApontamento"));
        connect(m_fab, &QAbstractButton::clicked, this, &HubScreen::openServiceChat);
        m_fab->show();
    }
    // A probe without an answer yet counts as no ball, so the button stays available until the
    // probe says otherwise.
    const bool ballAnswers = m_deps.bolinhaViva.value().value_or(false);
    m_fab->setShown(!m_panel && !m_mural && !ballAnswers);
}

bool HubScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_content) relayout();
        else if (m_scroll && watched == m_scroll->viewport()) layoutScroll();
    }
    // The event is only observed; the base class lets it go on to its widget.
    return QWidget::eventFilter(watched, event);
}

void HubScreen::relayout() {
    if (!m_content) return;
    const int w = m_content->width(), h = m_content->height();
    const bool wide = width() > kSidebarAbove;
    if (wide && !m_sidebar) {
        // Built only once the window is wide enough, so it has missed earlier signals: filter,
        // categories, unread count and pending approvals are handed over here. Elsewhere updates
        // go to it only while it exists.
        m_sidebar = new HomeSidebar(m_user, m_deps.hubFilter.value(), hub::categoriesOf(m_deps.agents.value()),
                                    {m_deps.auth, m_deps.notificationsOpen, m_deps.recent}, m_content);
        m_sidebar->setUnreadAnnouncements(m_deps.announcements.unreadCount());
        m_sidebar->setPendingApprovals(pendingApprovals());
        connect(m_sidebar, &HomeSidebar::navigateRequested, this, &HubScreen::navigateRequested);
        connect(m_sidebar, &HomeSidebar::newSuggestionRequested, this, &HubScreen::newSuggestionRequested);
        connect(m_sidebar, &HomeSidebar::categorySelected, this,
                [this](const QString& category) { m_deps.hubFilter.set(category); });
        connect(m_sidebar, &HomeSidebar::chatOpenRequested, this, [this](const QString& location, const QRect& box) {
            // Stored before the signal, so whoever handles the navigation already finds the card's
            // rectangle.
            m_deps.agentCardRect.set(box);
            Q_EMIT navigateRequested(location);
        });
        // A new child lies on top of its siblings; lowered, it stays beneath the scrim and the
        // overlays.
        m_sidebar->lower();
        m_sidebar->show();
    } else if (!wide && m_sidebar) {
        delete m_sidebar.data();
    }
    const int left = m_sidebar ? HomeSidebar::kWidth : 0;
    if (m_sidebar) m_sidebar->setGeometry(0, 0, HomeSidebar::kWidth, h);
    m_column->setGeometry(left, 0, w - left, h);
    m_scroll->setGeometry(0, 0, w - left, h);
    // The top bar lies over the scroll area, so it is shortened by the scroll bar's width to leave
    // that visible and clickable.
    const int bar = m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_topBar->setGeometry(0, 0, w - left - bar, HubTopBar::kHeight);
    m_topBar->raise();

    m_scrim->setGeometry(0, 0, w, h);
    // The order of the raise calls is the stacking order: scrim, mural, panel, button and, on top
    // of all, the snack bar.
    m_scrim->raise();
    if (m_mural) {
        const int mw = MuralOverlay::widthFor(width());
        // In a window 1000 wide with content as wide, the mural takes 400: at slide 1 its left
        // edge is at 648, at slide 0 at 600. What sticks out on the right is clipped by the
        // content.
        m_mural->setGeometry(w - mw + int(m_muralSlide * 0.12 * mw), 0, mw, h);
        m_mural->raise();
    }
    if (m_panel) {
        m_panel->setGeometry(w - kPanelWidth + int(m_panelSlide * 0.10 * kPanelWidth), 0, kPanelWidth, h);
        m_panel->raise();
    }
    if (m_fab) {
        const QSize s = m_fab->sizeHint();
        // The size hint includes a margin around the ball. For a hint of 80 and a ball of 56 the
        // inset is 12, and moving the widget outwards by that puts the ball itself, not its
        // margin, kFabGap from the edges. The same inset serves vertically.
        const int inset = (s.width() - ChatApontamentoFab::kBall) / 2;
        m_fab->setGeometry(w - kFabGap - ChatApontamentoFab::kBall - inset,
                           h - kFabGap - ChatApontamentoFab::kBall - inset, s.width(), s.height());
        m_fab->raise();
    }
    m_snack->raise();
}

void HubScreen::layoutScroll() {
    if (!m_scroll) return;
    const int vw = m_scroll->viewport()->width();
    // Keeps the width positive when the viewport is 64 or narrower, the sum of both margins.
    const int inner = qMax(1, vw - 2 * kSideMargin);
    // Starts below the top bar, which covers the upper part of the scroll area; from here each
    // block is measured at the inner width and moves y on for the next.
    int y = HubTopBar::kHeight + 28;
    const int greetingHeight = m_greeting->heightForWidth(inner);
    m_greeting->setGeometry(kSideMargin, y, inner, greetingHeight);
    y += greetingHeight + 20;
    const int chipsHeight = m_chips->heightForWidth(inner);
    m_chips->setGeometry(kSideMargin, y, inner, chipsHeight);
    y += chipsHeight + 24;
    const int gridHeight = m_grid->heightForWidth(inner);
    m_grid->setGeometry(kSideMargin, y, inner, gridHeight);
    y += gridHeight + 40;
    // A viewport 700 high with blocks ending at 500 gives a content height of 701, so there is
    // always a range to scroll.
    m_scrollContent->resize(vw, qMax(y, m_scroll->viewport()->height() + 1));  // always scrollable
    revealCells();
}

void HubScreen::revealCells() {
    // While hidden nothing is revealed; showEvent calls this again.
    if (!m_grid || !m_scroll || !isVisible()) return;
    // The viewport in the grid's own coordinates: scrolled by 300 with the grid at 250 in the
    // content, the visible part starts at 50.
    const QRect visible(m_grid->mapFrom(m_scroll->viewport(), QPoint(0, 0)), m_scroll->viewport()->size());
    m_grid->reveal(visible);
}

void HubScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can repeat without a hide between them; the flag keeps watch and unwatch paired.
    if (!m_watchingBall) {
        m_watchingBall = true;
        m_deps.bolinhaViva.watch();
        // The probe may already hold an answer, for which no change signal would come.
        syncFab();
    }
    revealCells();
}

void HubScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_watchingBall) {
        m_watchingBall = false;
        m_deps.bolinhaViva.unwatch();
    }
}

void HubScreen::open(const DornellAgent& agent, const QRect& globalBox) {
    const QWidget* top = window();
    std::optional<QRect> box;
    // Turned from screen into window coordinates. An invalid box stores an empty value, so the
    // rectangle of an earlier card is not left behind.
    if (top && globalBox.isValid()) box = QRect(top->mapFromGlobal(globalBox.topLeft()), globalBox.size());
    m_deps.agentCardRect.set(box);
    Q_EMIT navigateRequested(hub::agentLocation(agent.id));
}

void HubScreen::bell() {
    // Announcements are marked seen when the bell closes the mural, not when it opens it. The call
    // is detached, so closing does not wait for it.
    if (m_deps.notificationsOpen.value())
        detached(m_deps.announcements.marcarTodosVisualizados(), QStringLiteral("marking announcements seen"));
    m_deps.notificationsOpen.set(!m_deps.notificationsOpen.value());
}

void HubScreen::fecharMural() {
    detached(m_deps.announcements.marcarTodosVisualizados(), QStringLiteral("marking announcements seen"));
    // The flag's signal leads to syncOverlays, which deletes the mural.
    m_deps.notificationsOpen.set(false);
}

void HubScreen::openServiceChat() {
    // The mural goes first, so the two are not open side by side when the panel is built.
    m_deps.notificationsOpen.set(false);
    m_deps.serviceChatOpen.set(true);
}

void HubScreen::detachChat() {
    // The shared values outlive the screen; the result is applied even when
    // the screen has gone meanwhile.
    auto run = [](HubScreen* screen, SharedFlag* chatOpen, BallAliveProbe* probe) -> QCoro::Task<void> {
        // The screen is used only to start this call; after the wait just the two shared objects
        // are touched.
        const bool ok = co_await screen->abrirBolinhaComAviso();
        // A ball that could not be opened leaves the chat docked.
        if (!ok) co_return;
        chatOpen->set(false);
        probe->invalidate();
    };
    // Everything is passed as a parameter, because those are copied into the coroutine. Captures
    // would live in the lambda, which is gone once this method returns.
    detached(run(this, &m_deps.serviceChatOpen, &m_deps.bolinhaViva), QStringLiteral("detaching the chat"));
}

QCoro::Task<bool> HubScreen::abrirBolinhaComAviso() {
    // Taken before the wait and tested first after it, since the other members tested there may no
    // longer exist by then.
    const AnswerTicket alive = m_guard.ticket();
    const std::optional<QPoint> button = posicaoDoBotaoNaTela(window());
    std::optional<QPointF> at;
    if (button) at = QPointF(*button);
    // A copy held by the coroutine, so the callable lasts through the wait even if the screen and
    // its dependencies go.
    auto opener = m_deps.abrirBolinha;
    BallOpening result;
    if (opener) result = co_await opener(at);
    else result.erro = QStringLiteral("indisponível");
    // A ball that was already open counts as success, so the docked chat closes then too. Worked
    // out before the early return, as the caller needs it even without a screen.
    const bool ok = result.status != ResultadoBolinha::falhou;
    if (!alive || !isVisible() || !m_snack) co_return ok;
    if (result.status == ResultadoBolinha::falhou)
        m_snack->showMessage(kBallOpenFailed + result.erro.value_or(QString()), true, 6000);
    else if (result.status == ResultadoBolinha::jaEstavaAberta)
        m_snack->showMessage(kAlreadyOpen, false, 2000);
    co_return ok;
}

void HubScreen::followApprovals() {
    const bool counts = m_user.canApprovals() && m_deps.suggestions;
    if (!counts) {
        // The exchange leaves the stored connection empty, which also tells pendingApprovals to
        // answer 0. Disconnecting an empty one does nothing.
        disconnect(std::exchange(m_approvalsWatch, {}));
        if (m_sidebar) m_sidebar->setPendingApprovals(0);
        return;
    }
    // Connected once: a change between two users who both may approve keeps the one connection
    // instead of adding another.
    if (!m_approvalsWatch) {
        m_approvalsWatch = connect(&m_deps.suggestions(), &SuggestionsNotifier::changed, this,
                                   [this](const SuggestionsState& state) {
                                       if (m_sidebar) m_sidebar->setPendingApprovals(state.awaitingManagers());
                                   });
    }
    // The signal brings only later counts, so the current one is handed over here.
    if (m_sidebar) m_sidebar->setPendingApprovals(pendingApprovals());
}

int HubScreen::pendingApprovals() const {
    // Checked first, so the notifier is not asked for on behalf of a user who may not approve.
    if (!m_approvalsWatch || !m_deps.suggestions) return 0;
    return m_deps.suggestions().state().awaitingManagers();
}
