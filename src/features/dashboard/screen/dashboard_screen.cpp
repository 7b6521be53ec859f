/*
 * Builds the dashboard page while an administrator is signed in and takes it down when that ends.
 * The constructor and the auth controller's stateChanged signal choose between buildFrame and
 * leave, with dropFrame first if a frame stands. The frame owns the rail and the stacked tabs, but
 * the chosen tab, days and companies live in the screen, so a rebuilt frame starts from them. A
 * tab reports a choice through its callback; the screen stores it and passes it back to the tab.
 */
#include "features/dashboard/screen/dashboard_screen.h"

#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/theme/theme.h"
#include "features/dashboard/views/daily_tab.h"
#include "features/dashboard/views/dashboard_parts.h"
#include "features/dashboard/views/summary_tab.h"
#include "features/dashboard/views/tools_log_tab.h"
#include "features/dashboard/views/users_tab.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kHub = QStringLiteral("/hub");

// Holds the drawing at pixel ratios 1 and 2, so Qt can pick a sharp one on a high-density display.
QIcon symbolIcon(dashboard_parts::Symbol which, const QColor& color) {
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pm = dashboard_parts::symbol(which, 20, color, dpr);
        icon.addPixmap(pm);
    }
    return icon;
}
}  // namespace

DashboardScreen::DashboardScreen(DashboardScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_email = m_deps.auth->state().user ? m_deps.auth->state().user->email : QString();
    connect(m_deps.auth, &AuthController::stateChanged, this, &DashboardScreen::followAuth);
    // The signal covers later changes only, so the state found at opening is judged here.
    if (administratorSignedIn()) buildFrame();
    else leave();
}

// The frame has to go while the members still exist. Left to QWidget's destructor, it would be
// deleted after m_answers, m_daily and the others that the tabs' callbacks use.
DashboardScreen::~DashboardScreen() { dropFrame(); }

bool DashboardScreen::administratorSignedIn() const {
    const auto& user = m_deps.auth->state().user;
    return user && user->isAdmin;
}

void DashboardScreen::leave() {
    // After the current frame, and only while this screen is still the one
    // shown (a screen that was replaced meanwhile is gone).
    QTimer::singleShot(0, this, [this] {
        if (m_deps.navigate) m_deps.navigate(kHub);
    });
}

void DashboardScreen::followAuth() {
    const QString now = m_deps.auth->state().user ? m_deps.auth->state().user->email : QString();
    if (administratorSignedIn()) {
        // Repeated signals for an administrator leave a standing frame alone, so the tabs are not
        // rebuilt at each change of state.
        if (!m_frame) buildFrame();
        m_email = now;
        return;
    }
    m_email = now;
    // With no frame, leave() has already been queued by the constructor or an earlier signal, so a
    // further one does not navigate twice.
    if (m_frame) {
        dropFrame();
        leave();
    }
}

void DashboardScreen::dropFrame() {
    if (!m_frame) return;
    // The tabs let go of their providers now, not at a later deletion.
    delete m_frame;
    // These pointed into the deleted frame. The tab callbacks and setTab test or walk them, so
    // they must be cleared before either runs again.
    m_frame = nullptr;
    m_stack = nullptr;
    m_daily = nullptr;
    m_tools = nullptr;
    m_destinations.clear();
}

void DashboardScreen::buildFrame() {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("dashboardFrame"));
    auto* row = new QHBoxLayout(m_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* rail = new QWidget(m_frame);
    rail->setObjectName(QStringLiteral("dashboardRail"));
    rail->setMinimumWidth(220);
    rail->setMaximumWidth(240);
    auto* railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(12, 16, 12, 16);
    railColumn->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    ChatButton* back = ChatButton::headerIcon(rail, ChatIcons::Glyph::ArrowBack, ds.colors().onSurface,
                                              QStringLiteral("Voltar"), "backButton");
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_deps.navigate) m_deps.navigate(kHub);
    });
    header->addWidget(back);
    auto* name = dashboard_parts::title(QStringLiteral("Dashboard"), rail, 20);
    name->setObjectName(QStringLiteral("dashboardTitle"));
    header->addWidget(name, 1);
    railColumn->addLayout(header);
    railColumn->addSpacing(12);
    // The order must match kDestinations and the addWidget calls on m_stack below, since the index
    // i serves as the tab number in all three.
    const dashboard_parts::Symbol symbols[] = {dashboard_parts::Symbol::Dashboard, dashboard_parts::Symbol::LineChart,
                                               dashboard_parts::Symbol::People, dashboard_parts::Symbol::Ticket};
    for (int i = 0; i < kDestinations.size(); ++i) {
        DornellSidebarItem::Params params;
        params.icon = symbolIcon(symbols[i], ds.colors().onSurfaceVariant);
        params.label = kDestinations[i];
        params.selected = i == m_tab;
        params.onTap = [this, i] { setTab(i); };
        auto* item = new DornellSidebarItem(std::move(params), rail);
        item->setObjectName(QStringLiteral("destination%1").arg(i));
        m_destinations.append(item);
        railColumn->addWidget(item);
    }
    railColumn->addStretch();
    row->addWidget(rail);

    auto* divider = new QWidget(m_frame);
    divider->setFixedWidth(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(ds.colors().outlineVariant.name()));
    row->addWidget(divider);

    m_stack = new QStackedWidget(m_frame);
    m_stack->setObjectName(QStringLiteral("dashboardTabs"));
    // A frame cannot be built without providers; navigate, by contrast, is tested before each use.
    DashboardProviders& providers = *m_deps.providers;
    m_stack->addWidget(new SummaryTab(providers, m_stack));
    m_daily = new DailyTab(
        providers, m_days,
        [this, ticket = m_answers.ticket()](int days) {
            // A choice is dropped if the ticket no longer holds or dropFrame has cleared m_daily.
            // The same pattern guards the two callbacks below.
            if (!ticket || !m_daily) return;
            m_days = days;
            m_daily->setDays(days);
        },
        m_dailyCompany,
        [this, ticket = m_answers.ticket()](const QString& company) {
            if (!ticket || !m_daily) return;
            m_dailyCompany = company;
            m_daily->setCompany(company);
        },
        m_stack);
    m_stack->addWidget(m_daily);
    m_stack->addWidget(new UsersTab(providers, m_stack));
    m_tools = new ToolsLogTab(
        providers, m_toolsCompany,
        [this, ticket = m_answers.ticket()](const QString& company) {
            if (!ticket || !m_tools) return;
            m_toolsCompany = company;
            m_tools->setCompany(company);
        },
        m_stack);
    m_stack->addWidget(m_tools);
    // m_tab outlives the frame, so this shows the tab chosen before a rebuild, or by setTab while
    // there was no frame.
    m_stack->setCurrentIndex(m_tab);
    row->addWidget(m_stack, 1);
    // The cast holds because the constructor installed a QHBoxLayout on this widget.
    static_cast<QHBoxLayout*>(layout())->addWidget(m_frame);
}

void DashboardScreen::setTab(int tab) {
    if (tab < 0 || tab >= kDestinations.size()) return;
    m_tab = tab;
    // Without a frame the choice is only remembered: the list of destinations is then empty, and
    // buildFrame applies m_tab later.
    if (m_stack) m_stack->setCurrentIndex(tab);
    for (int i = 0; i < m_destinations.size(); ++i) m_destinations[i]->setSelected(i == tab);
}
