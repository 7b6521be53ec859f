#include "app/tessuro_app.h"

#include "app/router.h"
#include "app/services.h"
#include "design_system/theme/theme.h"
#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "platform/logging.h"
#include "core/system/tray_service.h"
#include "features/agents/all_agents_provider.h"
#include "features/avisos/state/announcement_list.h"
#include "features/hub/state/hub_state.h"
#include "features/machines/state/last_machine_report.h"
#include "features/machines/data/machine_repository.h"
#include "platform/process_control.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QCoro::Task<void> silentStart(AuthController& auth) {
    co_await auth.bootstrap();
}

// Takes the application's quit requests (QCoreApplication::quit(), the
// platform's own) before the event loop ends, so that they can wait.
class QuitRequestFilter final : public QObject {
public:
    explicit QuitRequestFilter(std::function<void()> onQuit) : m_onQuit(std::move(onQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Quit || watched != qApp) return false;
        // Not now: the quit comes once the last report is in.
        event->ignore();
        m_onQuit();
        return true;
    }

private:
    std::function<void()> m_onQuit;
};
}  // namespace

TessuroApp::TessuroApp(Services& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_router(std::make_unique<Router>(services.authController())),
      m_routerView(new RouterView(*m_router, this)),
      m_outer(m_routerView.data()),
      m_layout(new QVBoxLayout(this)),
      m_announcementTimer(new QTimer(this)),
      m_machines(&services.machineRepository()),
      m_lastReport(std::make_unique<LastMachineReport>(*m_machines)),
      m_appState(QGuiApplication::applicationState()),
      m_beenActive(m_appState == Qt::ApplicationActive) {
    setWindowTitle(QStringLiteral("Tessuro"));
    ThemeHost::instance().follow(services.themeMode());
    // The catalogue is read only when an assistant's page is built.
    m_router->setAgentOpening(services.agentCardRect(), [&services] { return services.allAgents().value(); });

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_outer);

    AuthController& auth = services.authController();
    m_hadUser = auth.state().user.has_value();
    m_deliveringFor = auth.state().user ? auth.state().user->email : QString();
    connect(&auth, &AuthController::stateChanged, this, &TessuroApp::onAuthState);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TessuroApp::onApplicationState);

    m_announcementTimer->setInterval(m_timings.announcementPeriod);
    connect(m_announcementTimer, &QTimer::timeout, this, [this] { verificarAvisos(); });
    m_announcementTimer->start();

    WindowHost& host = services.windowHost();
    connect(&host, &WindowHost::focusGained, this, [this] { verificarAvisos(); });
    connect(&host, &WindowHost::restored, this, [this] { verificarAvisos(); });

    m_announcements = &services.announcements();
    m_announcements->watch();

    // "Sair" waits for the last machine report while the window still exists.
    if (TrayService* tray = services.trayService()) tray->setBeforeExit(beforeQuitHook());
    m_quitFilter = std::make_unique<QuitRequestFilter>([this] { onQuitRequested(); });
    qApp->installEventFilter(m_quitFilter.get());
    // The session manager is answered at once; the report runs meanwhile and
    // the quit that ends the session waits for what is left of it.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { desktopSessionEnding(); });
}

TessuroApp::~TessuroApp() {
    if (m_announcements) m_announcements->unwatch();
    // The screens go before the router they were built by.
    delete m_outer.data();
}

void TessuroApp::setTimings(const Timings& timings) {
    m_timings = timings;
    m_announcementTimer->start(m_timings.announcementPeriod);
}

void TessuroApp::setAnnouncementDelivery(AnnouncementDelivery& delivery) {
    if (m_delivery) m_delivery->disconnect(this);
    m_delivery = &delivery;
    connect(&delivery, &AnnouncementDelivery::stateChanged, this,
            [this] { detached(entregar(), QStringLiteral("announcement delivery")); });
}

void TessuroApp::setUpdateCheck(UpdateCheck check) { m_updateCheck = std::move(check); }

void TessuroApp::setMachineRepository(MachineRepository& machines) {
    m_machines = &machines;
    m_lastReport = std::make_unique<LastMachineReport>(machines);
}

void TessuroApp::setOpenMural(std::function<void()> action) { m_openMural = std::move(action); }

void TessuroApp::setUpdateGate(UpdateGateFactory factory) {
    // A gate that discarded the content keeps its screen.
    if (!m_routerView) return;
    if (m_outer) m_layout->removeWidget(m_outer);
    if (m_outer.data() != m_routerView.data()) {
        m_routerView->setParent(this);
        delete m_outer.data();
    }
    m_outer = factory ? factory(m_routerView) : nullptr;
    if (!m_outer) {
        m_outer = m_routerView.data();
        m_routerView->setParent(this);
        m_routerView->show();
    }
    m_layout->addWidget(m_outer);
}

// --- pending announcements -------------------------------------------------

void TessuroApp::verificarAvisos(bool ignorarIntervalo) {
    const QDateTime now = m_services.clock().now();
    if (!ignorarIntervalo && m_lastCheck) {
        const qint64 elapsed = m_lastCheck->msecsTo(now);
        // A clock set back is no reason to stop checking.
        if (elapsed >= 0 && elapsed < m_timings.announcementThrottle.count()) return;
    }
    m_lastCheck = now;
    if (m_delivery) detached(m_delivery->verificar(), "announcement check");
}

void TessuroApp::onAuthState(const AuthState& state) {
    const QString person = state.user ? state.user->email : QString();
    // The next person gets today's digest of their own.
    if (person != m_deliveringFor) m_lastDigestDay.reset();
    m_deliveringFor = person;
    const bool had = m_hadUser;
    m_hadUser = state.user.has_value();
    // A sign-in or a successful silent start.
    if (m_hadUser && !had) verificarAvisos(true);
}

void TessuroApp::onApplicationState(Qt::ApplicationState state) {
    // The first activation is the start, whose update check has run already.
    const bool resumed = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive && m_beenActive;
    m_appState = state;
    if (state == Qt::ApplicationActive) m_beenActive = true;
    if (!resumed) return;
    if (m_updateCheck) detached(m_updateCheck(), "update check");
    verificarAvisos();
}

// --- silent start after the first frame ------------------------------------

void TessuroApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_firstFrameHooked) awaitFirstFrame();
}

void TessuroApp::awaitFirstFrame() {
    m_firstFrameHooked = true;
    m_frameWidget = window();
    m_frameWindow = m_frameWidget->windowHandle();
    if (!m_frameWindow) {
        QTimer::singleShot(0, this, &TessuroApp::startSilentSignIn);
        return;
    }
    // The frame is drawn while the window handles its expose or update
    // request; the silent start goes right after that.
    m_frameWindow->installEventFilter(this);
    m_frameWidget->installEventFilter(this);
}

bool TessuroApp::eventFilter(QObject* watched, QEvent* event) {
    const bool frame = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
    if (frame && !m_silentStartBegun && m_frameWindow &&
        (watched == m_frameWindow || watched == m_frameWidget) && m_frameWindow->isExposed()) {
        m_silentStartBegun = true;
        m_frameWindow->removeEventFilter(this);
        if (m_frameWidget) m_frameWidget->removeEventFilter(this);
        QTimer::singleShot(0, this, &TessuroApp::startSilentSignIn);
    }
    return QWidget::eventFilter(watched, event);
}

void TessuroApp::startSilentSignIn() {
    m_silentStartBegun = true;
    detached(silentStart(m_services.authController()), "silent start");
}

// --- last report -------------------------------------------------------------

QCoro::Task<void> TessuroApp::beforeQuit() {
    if (!m_services.authController().state().user) co_return;
    // Nothing of this view is touched after the wait: the window may go meanwhile.
    const bool inTime = co_await m_lastReport->send(m_timings.lastReportDeadline);
    if (!inTime) qCInfo(lcApp) << "last machine report still running at quit";
}

std::function<QCoro::Task<void>()> TessuroApp::beforeQuitHook() {
    return [this, alive = m_guard.ticket()]() -> QCoro::Task<void> {
        if (alive) co_await beforeQuit();
    };
}

void TessuroApp::desktopSessionEnding() { detached(beforeQuit(), QStringLiteral("last machine report")); }

void TessuroApp::onQuitRequested() {
    // The loop would end before anything could be awaited: quit the way
    // "Sair" does instead, once.
    if (m_quitting) return;
    m_quitting = true;
    qCInfo(lcApp) << "quit requested";
    if (TrayService* tray = m_services.trayService()) {
        detached(tray->exitApp(), QStringLiteral("quit"));
        return;
    }
    auto quit = [](TessuroApp* app, AnswerTicket alive, ProcessControl& process) -> QCoro::Task<void> {
        if (alive) co_await app->beforeQuit();
        process.exit(0);
    };
    detached(quit(this, m_guard.ticket(), m_services.processControl()), QStringLiteral("quit"));
}

// --- announcement listener ---------------------------------------------------

bool TessuroApp::contentOnScreen() const { return m_routerView && m_routerView->isVisible(); }

void TessuroApp::abrirMural() {
    if (m_openMural) m_openMural();
}

QCoro::Task<void> TessuroApp::entregar() {
    // One run at a time; a run re-reads the state after every dialog.
    if (m_delivering) co_return;
    m_delivering = true;
    const AnswerTicket alive = m_guard.ticket();
    const QString person = m_deliveringFor;
    try {
        co_await deliverPending();
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "announcement delivery failed:" << e.what();
    } catch (...) {
        qCInfo(lcApp) << "announcement delivery failed";
    }
    if (!alive) co_return;
    m_delivering = false;
    // What arrived for the next person while this pass ran is theirs to see.
    if (m_deliveringFor != person && m_delivery)
        QTimer::singleShot(0, this, [this] { detached(entregar(), QStringLiteral("announcement delivery")); });
}

QCoro::Task<void> TessuroApp::deliverPending() {
    const AnswerTicket alive = m_guard.ticket();
    WindowHost& host = m_services.windowHost();
    // Hidden in the tray, minimised, or replaced by the forced-update screen:
    // what is pending stays queued for a later run.
    if (!host.isVisible() || host.isMinimized() || !contentOnScreen()) co_return;

    QSet<QString> shown;
    const QString person = m_deliveringFor;
    // A change of person ends the pass; the next person's state starts one of its own.
    while (alive && contentOnScreen() && m_deliveringFor == person) {
        QPointer<AnnouncementDelivery> delivery = m_delivery;
        QWidget* parent = window();
        if (!delivery || !parent) break;
        const AnnouncementDelivery::State pending = delivery->pending();

        if (pending.resumo && pending.resumo->dia != m_lastDigestDay) {
            m_lastDigestDay = pending.resumo->dia;
            std::function<void()> verMural = [this, alive] {
                if (alive) abrirMural();
            };
            co_await delivery->showDigest(parent, std::move(verMural));
            continue;
        }
        if (pending.fila.isEmpty()) break;
        const AnnouncementDelivery::Popup aviso = pending.fila.first();
        // Still first after its dialog closed: showing it again would loop.
        if (shown.contains(aviso.id)) break;
        shown.insert(aviso.id);
        if (aviso.urgent)
            co_await delivery->showUrgent(parent, aviso);
        else
            co_await delivery->showPopup(parent, aviso);
    }
}
