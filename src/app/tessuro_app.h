#pragma once

#include "app/router.h"
#include "features/avisos/announcement_delivery.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct AuthState;
class MachineRepository;
class QTimer;
class QVBoxLayout;
class QWindow;
class Services;

// The root view of the main window: the routed screens, wrapped in the
// mandatory-update gate, and the reactions that belong to no screen — the
// silent sign-in after the first frame, the checks for pending announcements
// and their dialogs, the update check when the application comes back, and
// the last machine report before the process ends.
class TessuroApp : public QWidget {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds announcementPeriod{std::chrono::seconds(600)};
        // Checks closer than this to the previous one are dropped (a sign-in's is not).
        std::chrono::milliseconds announcementThrottle{std::chrono::seconds(3)};
        // How long the application waits for the last machine report when it quits.
        std::chrono::milliseconds lastReportDeadline{std::chrono::seconds(3)};
    };
    using UpdateCheck = std::function<QCoro::Task<void>()>;
    // Wraps the routed content (taking it as a child) in the widget that shows
    // the forced-update screen instead of it while an update is mandatory.
    using UpdateGateFactory = std::function<QWidget*(QWidget* content)>;

    explicit TessuroApp(Services& services, QWidget* parent = nullptr);
    ~TessuroApp() override;

    Router& router() const { return *m_router; }
    // Null once a gate has discarded the content for good.
    RouterView* routerView() const { return m_routerView; }

    const Timings& timings() const { return m_timings; }
    // Restarts the periodic announcement check with the new period.
    void setTimings(const Timings& timings);

    // The announcement delivery (not owned; it outlives this view). Until one
    // is set nothing is delivered.
    void setAnnouncementDelivery(AnnouncementDelivery& delivery);
    // Run (not awaited) whenever the application comes back to the foreground.
    void setUpdateCheck(UpdateCheck check);
    void setUpdateGate(UpdateGateFactory factory);
    // The digest's "Ver mural" action: opens the mural on the home screen.
    void setOpenMural(std::function<void()> action);

    // Where the last report at quit goes (not owned); the container's until set.
    void setMachineRepository(MachineRepository& machines);

    // The last inventory report of this computer while someone is signed in,
    // waited for at most Timings::lastReportDeadline. The container's tray
    // service awaits it at "Sair", before the window goes.
    QCoro::Task<void> beforeQuit();
    // One report of this computer when `signedIn`, waited for at most
    // `deadline`; true when it ended in time.
    static QCoro::Task<bool> lastReport(MachineRepository& machines, bool signedIn,
                                        std::chrono::milliseconds deadline);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void verificarAvisos(bool ignorarIntervalo = false);
    void onAuthState(const AuthState& state);
    void onApplicationState(Qt::ApplicationState state);
    void awaitFirstFrame();
    void startSilentSignIn();
    QCoro::Task<void> entregar();
    QCoro::Task<void> deliverPending();
    bool contentOnScreen() const;
    void abrirMural();

    Services& m_services;
    Timings m_timings;
    std::unique_ptr<Router> m_router;
    QPointer<RouterView> m_routerView;
    QPointer<QWidget> m_outer;  // the gate around m_routerView, or m_routerView itself
    QVBoxLayout* m_layout;
    QTimer* m_announcementTimer;

    NullAnnouncementDelivery m_noDelivery;
    QPointer<AnnouncementDelivery> m_delivery;
    UpdateCheck m_updateCheck;
    std::function<void()> m_openMural;

    std::optional<QDateTime> m_lastCheck;
    bool m_hadUser = false;
    MachineRepository* m_machines;
    Qt::ApplicationState m_appState;
    // Active once already: only a later activation is a return to the app.
    bool m_beenActive;

    bool m_firstFrameHooked = false;
    bool m_silentStartBegun = false;
    QPointer<QWindow> m_frameWindow;
    QPointer<QWidget> m_frameWidget;

    // Announcement listener.
    bool m_entregando = false;
    std::optional<QString> m_lastDigestDay;
};
