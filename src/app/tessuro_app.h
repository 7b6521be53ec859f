#pragma once

#include "core/async/late_answer_guard.h"
#include "app/router.h"
#include "features/avisos/state/announcement_delivery.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AnnouncementList;
struct AuthState;
class LastMachineReport;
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
        // How long each road out of the application waits for the last machine report.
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
    // sent once whichever road ends the program and waited for at most
    // Timings::lastReportDeadline on each. The roads: the container's tray at
    // "Sair" (before the window goes), the update's installer start (through
    // beforeQuitHook(), set once the update service exists), a request to
    // quit the application (QEvent::Quit, turned into the tray's exit), and
    // the end of the desktop session (started at once, then awaited by the
    // quit that follows).
    QCoro::Task<void> beforeQuit();
    // beforeQuit() for as long as this view lives.
    std::function<QCoro::Task<void>()> beforeQuitHook();
    // The desktop session is ending (QGuiApplication::commitDataRequest):
    // the last report starts without waiting.
    void desktopSessionEnding();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void verificarAvisos(bool ignorarIntervalo = false);
    void onAuthState(const AuthState& state);
    void onApplicationState(Qt::ApplicationState state);
    void onQuitRequested();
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

    // Watched for this view's life: the list polls while anyone is signed in, whatever screen shows.
    QPointer<AnnouncementList> m_announcements;
    QPointer<AnnouncementDelivery> m_delivery;
    UpdateCheck m_updateCheck;
    std::function<void()> m_openMural;

    std::optional<QDateTime> m_lastCheck;
    bool m_hadUser = false;
    MachineRepository* m_machines;
    std::unique_ptr<LastMachineReport> m_lastReport;
    std::unique_ptr<QObject> m_quitFilter;
    bool m_quitting = false;
    Qt::ApplicationState m_appState;
    // Active once already: only a later activation is a return to the app.
    bool m_beenActive;

    bool m_firstFrameHooked = false;
    bool m_silentStartBegun = false;
    QPointer<QWindow> m_frameWindow;
    QPointer<QWidget> m_frameWidget;

    // Announcement listener.
    bool m_delivering = false;
    std::optional<QString> m_lastDigestDay;
    // The signed-in person's e-mail: a pass for someone before ends.
    QString m_deliveringFor;
    LateAnswerGuard m_guard;  // last: goes first
};
