#pragma once

#include "core/async/late_answer_guard.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>

class BallWindow;
class Displays;

enum class BolinhaEstado { bolinha, painel };

// Moves the floating ball's window: drags of the ball and of the panel's
// header, the snap to the nearer side on release, the tap that opens the
// panel, the collapse back into the ball, and the show request of the
// ball's port (restored, rescued onto a display, raised, focused). One per
// ball process. Window and display calls are tasks, so two flags keep
// gestures, show requests and keys apart: one window move in flight at a
// time (later updates are dropped), and one expand or collapse at a time.
class BolinhaController final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::chrono::milliseconds minInterval{16};  // between two window moves
        std::chrono::milliseconds maxWait{300};    // for a move in flight, at the end of a drag
        std::chrono::milliseconds pollInterval{8};          // how often that wait looks again
    };
    static constexpr double kDragThreshold = 4;

    BolinhaController(BallWindow& window, Displays& displays, Settings settings, QObject* parent = nullptr);
    BolinhaController(BallWindow& window, Displays& displays, QObject* parent = nullptr)
        : BolinhaController(window, displays, Settings{}, parent) {}
    ~BolinhaController() override;

    BolinhaEstado state() const { return m_state; }
    std::optional<QRect> ultimaBolinha() const { return m_ultimaBolinha; }
    void setUltimaBolinha(QRect rect) { m_ultimaBolinha = rect; }
    bool arrastando() const { return m_arrastando; }
    bool moveEmVoo() const { return m_moveEmVoo; }
    bool ocupado() const { return m_ocupado; }
    // Gestures whose end (the snap, the tap's expand) still runs.
    int pendingGestures() const { return m_pendingGestures; }

    // Run at the start of every expand, and of a show request while the
    // panel is open, before anything is drawn (the ball checks who is
    // signed in there); the face alone shows nobody's data.
    void setBeforeShow(std::function<QCoro::Task<void>()> check) { m_beforeShow = std::move(check); }
    // Show requests wait for this: the window is set up.
    void markReady();
    bool ready() const { return m_ready; }

    // The ball face's drag, with the pointer's position in the face.
    void onPanStart(QPointF local);
    void onPanUpdate(QPointF local);
    void onPanEnd();
    // A lost grab: a drag snaps, a press never opens the panel.
    void onPanCancel();
    // The panel header's drag; its updates go to onPanUpdate.
    void onPainelPanStart(QPointF local) { onPanStart(local); }
    void onPainelPanEnd();
    void onPainelPanCancel() { onPainelPanEnd(); }

    QCoro::Task<void> expandir();
    QCoro::Task<void> colapsar();
    // The show handler of the ball's port.
    QCoro::Task<void> trazerParaFrente();
    // The first ball rectangle, from the "--em=" position or the default.
    QCoro::Task<QRect> posicaoDeAbertura(std::optional<QPointF> startAt);

Q_SIGNALS:
    void changed(BolinhaEstado state);
    void gestureFinished();
    void becameReady();
    void shown();

private:
    QCoro::Task<QRect> areaUtil(QRect rect);
    QCoro::Task<QList<QRect>> todasAsAreas();
    QCoro::Task<bool> dentroDeAlgumMonitor(QRect rect);
    QCoro::Task<void> garantirDentroDaTela();
    QCoro::Task<void> resgatarSeForaDaTela();
    QCoro::Task<void> esperarMoveEmVoo();
    QCoro::Task<void> acoplarNaBordaMaisProxima();
    QCoro::Task<void> terminarGesto(bool wasDrag, bool opensOnTap);
    QCoro::Task<void> terminarArrastePainel();
    QCoro::Task<void> moveWhileDragging(QPointF local);
    QCoro::Task<void> buscarAreasDoGesto();
    QCoro::Task<void> show();
    // The last ball's corner, else the window's.
    QCoro::Task<QPoint> ballCorner();
    void setState(BolinhaEstado state);
    void gestureEnd(QCoro::Task<void> ending);

    BallWindow& m_window;
    Displays& m_screens;
    Settings m_settings;
    BolinhaEstado m_state = BolinhaEstado::bolinha;

    std::optional<QRect> m_ultimaBolinha;
    QPointF m_pontoDePega;
    bool m_arrastando = false;
    bool m_moveEmVoo = false;
    QElapsedTimer m_ultimoMove;  // invalid: the epoch
    std::optional<QList<QRect>> m_areasDoGesto;
    bool m_ocupado = false;

    bool m_ready = false;
    bool m_showing = false;
    int m_pendingGestures = 0;
    std::function<QCoro::Task<void>()> m_beforeShow;
    LateAnswerGuard m_gestureAnswers;  // dropped by every new gesture
    LateAnswerGuard m_answers;
};
