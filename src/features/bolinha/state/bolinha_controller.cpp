/*
 * Moves the floating window between its ball and panel forms, follows drags, and keeps it on a
 * display. Nearly all the work is coroutines that wait on the window or the displays, so each
 * takes a ticket first and checks it after a wait before touching members again. m_ocupado keeps
 * expanding and collapsing apart, m_moveEmVoo allows one drag move at a time, and m_ultimaBolinha
 * remembers where the ball belongs while the panel is open. Geometry is worked out by helpers;
 * this code decides when to apply it.
 */
#include "features/bolinha/state/bolinha_controller.h"

#include "core/async/detached.h"
#include "features/bolinha/state/bolinha_geometria.h"
#include "platform/ball_window.h"

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <cmath>

using namespace bolinha;

namespace {
// Overlap of two rectangles with a positive width and height, else 0.
qint64 overlap(const QRect& a, const QRect& b) {
    // Two 100x100 rectangles offset by 50 in both directions share 50 * 50 = 2500. The product is
    // taken in 64 bits so that large areas cannot overflow an int.
    const QRect both = a.intersected(b);
    return both.width() > 0 && both.height() > 0 ? qint64(both.width()) * both.height() : 0;
}
}  // namespace

BolinhaController::BolinhaController(BallWindow& window, Displays& displays, Settings settings, QObject* parent)
    : QObject(parent), m_window(window), m_screens(displays), m_settings(settings) {}

BolinhaController::~BolinhaController() = default;

void BolinhaController::setState(BolinhaEstado state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT changed(state);
}

void BolinhaController::markReady() {
    // Happens once; the signal releases a show request that arrived before the window was ready.
    if (m_ready) return;
    m_ready = true;
    Q_EMIT becameReady();
}

// --- displays ---------------------------------------------------------------

QCoro::Task<QList<QRect>> BolinhaController::todasAsAreas() {
    QList<QRect> areas;
    try {
        areas = co_await m_screens.workAreas();
    } catch (...) {
        // A failed query becomes an empty list, so callers need no error path of their own.
        areas.clear();
    }
    co_return areas;
}

QCoro::Task<QRect> BolinhaController::areaUtil(QRect rect) {
    // Asked twice: the second question must not read the controller, which may go meanwhile.
    Displays& screens = m_screens;
    QRect chosen = kDefaultArea;
    try {
        const QList<QRect> areas = co_await screens.workAreas();
        std::optional<QRect> best;
        qint64 bestOverlap = 0;
        for (const QRect& area : areas) {
            const qint64 o = overlap(area, rect);
            // The area with the largest share of the rectangle wins, and the first one wins a tie.
            // An empty rectangle overlaps nothing, so passing QRect() is how callers ask for the
            // primary display.
            if (o > bestOverlap) {
                best = area;
                bestOverlap = o;
            }
        }
        if (best) {
            chosen = *best;
        } else {
            chosen = co_await screens.primaryWorkArea();
        }
    } catch (...) {
        // A failure of either question still yields a usable area.
        chosen = kDefaultArea;
    }
    co_return chosen;
}

QCoro::Task<bool> BolinhaController::dentroDeAlgumMonitor(QRect rect) {
    bool inside = false;
    try {
        const QList<QRect> areas = co_await m_screens.workAreas();
        for (const QRect& area : areas)
            if (overlap(area, rect) > 0) inside = true;
    } catch (...) {
        // A failed query counts as outside, which lets the rescue go on to place the window again.
        inside = false;
    }
    co_return inside;
}

// --- gestures ---------------------------------------------------------------

QCoro::Task<void> BolinhaController::buscarAreasDoGesto() {
    const AnswerTicket ticket = m_gestureAnswers.ticket();
    QList<QRect> areas = co_await todasAsAreas();
    // The next gesture drops this ticket, so a late answer cannot overwrite that gesture's list.
    if (ticket) m_areasDoGesto = std::move(areas);
}

void BolinhaController::onPanStart(QPointF local) {
    m_pontoDePega = local;
    m_arrastando = false;
    m_moveEmVoo = false;
    m_areasDoGesto.reset();
    // Must come before the new query, or the ticket taken by that query would be dropped as well.
    m_gestureAnswers.dropPending();
    detached(buscarAreasDoGesto(), QStringLiteral("floating ball displays"));
}

void BolinhaController::onPanUpdate(QPointF local) {
    if (!m_arrastando) {
        const QPointF d = local - m_pontoDePega;
        // The straight-line distance counts: an offset of (3, 4) is 5. Once passed, the threshold
        // is not tested again, so dragging back to the start does not turn the gesture into a tap.
        if (std::hypot(d.x(), d.y()) < kDragThreshold) return;
        m_arrastando = true;
    }
    // Skipped updates are not queued; a later move reads the cursor afresh and so catches up.
    if (m_moveEmVoo) return;
    if (m_ultimoMove.isValid() && m_ultimoMove.elapsed() < m_settings.minInterval.count()) return;
    m_moveEmVoo = true;
    m_ultimoMove.start();
    detached(moveWhileDragging(local), QStringLiteral("floating ball move"));
}

QCoro::Task<void> BolinhaController::moveWhileDragging(QPointF) {
    const AnswerTicket ticket = m_answers.ticket();
    try {
        // The target comes from the cursor at this moment and the grab point, so the position
        // passed in is not needed.
        const QPoint cursor = co_await m_screens.cursorPosition();
        if (!ticket) co_return;
        QList<QRect> areas;
        if (m_areasDoGesto) {
            areas = *m_areasDoGesto;
        } else {
            // The query begun at the start of the gesture has not answered yet; ask here and keep
            // the result for the following moves.
            areas = co_await todasAsAreas();
            if (!ticket) co_return;
            m_areasDoGesto = areas;
        }
        const QSize size = m_state == BolinhaEstado::painel ? kPanelSize : kBallSize;
        const QRect target = posicaoNoArraste(m_pontoDePega, areas, cursor, size);
        co_await m_window.move(target.topLeft());
    } catch (...) {
        // A failed move is only a move that did not happen.
    }
    // Also reached after a failed move. Left set, the flag would block further moves and make the
    // end of the gesture wait out its limit.
    if (ticket) m_moveEmVoo = false;
}

void BolinhaController::gestureEnd(QCoro::Task<void> ending) {
    ++m_pendingGestures;
    // Without captures, all the coroutine needs lives in its own frame, since the lambda object is
    // gone when this method returns. The ending is already running when it is handed in, because
    // QCoro tasks start at once.
    auto run = [](BolinhaController* owner, AnswerTicket ticket, QCoro::Task<void> ending) -> QCoro::Task<void> {
        try {
            co_await ending;
        } catch (...) {
            // The count and the signal belong to the controller, which may be gone; the error is
            // passed on either way.
            if (ticket) {
                --owner->m_pendingGestures;
                Q_EMIT owner->gestureFinished();
            }
            throw;
        }
        if (ticket) {
            --owner->m_pendingGestures;
            Q_EMIT owner->gestureFinished();
        }
    };
    detached(run(this, m_answers.ticket(), std::move(ending)), QStringLiteral("floating ball gesture"));
}

// The drag flag is read at the call and passed by value, because terminarGesto clears it first.
void BolinhaController::onPanEnd() { gestureEnd(terminarGesto(m_arrastando, true)); }

// A cancelled drag still docks the ball, but a cancelled tap does not open the panel.
void BolinhaController::onPanCancel() { gestureEnd(terminarGesto(m_arrastando, false)); }

void BolinhaController::onPainelPanEnd() { gestureEnd(terminarArrastePainel()); }

QCoro::Task<void> BolinhaController::esperarMoveEmVoo() {
    const AnswerTicket ticket = m_answers.ticket();
    QElapsedTimer waited;
    waited.start();
    // Polls until the last move lands, so that it cannot arrive after the final placement; maxWait
    // keeps a move that never ends from blocking the gesture.
    while (ticket && m_moveEmVoo && waited.elapsed() < m_settings.maxWait.count())
        co_await QCoro::sleepFor(m_settings.pollInterval);
}

QCoro::Task<void> BolinhaController::acoplarNaBordaMaisProxima() {
    const AnswerTicket ticket = m_answers.ticket();
    const QRect bounds = co_await m_window.bounds();
    if (!ticket) co_return;
    const QRect area = co_await areaUtil(bounds);
    if (!ticket) co_return;
    const QRect snapped = acoplarNaBorda(bounds, area);
    co_await m_window.move(snapped.topLeft());
    // Remembered only after the move succeeded; an error leaves the earlier position in place.
    if (ticket) m_ultimaBolinha = snapped;
}

QCoro::Task<void> BolinhaController::terminarGesto(bool wasDrag, bool opensOnTap) {
    const AnswerTicket ticket = m_answers.ticket();
    m_arrastando = false;
    if (wasDrag) {
        co_await esperarMoveEmVoo();
        if (!ticket) co_return;
        co_await acoplarNaBordaMaisProxima();
    } else if (opensOnTap) {
        co_await expandir();
    }
}

QCoro::Task<void> BolinhaController::terminarArrastePainel() {
    const AnswerTicket ticket = m_answers.ticket();
    m_arrastando = false;
    co_await esperarMoveEmVoo();
    if (!ticket) co_return;
    co_await garantirDentroDaTela();
    if (!ticket) co_return;
    // Read again because the step above may have moved the panel. Its top-left corner becomes the
    // ball's, so a panel left at (300, 200) collapses from there.
    const QRect bounds = co_await m_window.bounds();
    if (ticket) m_ultimaBolinha = QRect(bounds.topLeft(), kBallSize);
}

// --- expand, collapse, show -------------------------------------------------

QCoro::Task<QPoint> BolinhaController::ballCorner() {
    // While the panel is open the window's own corner is the panel's, so the remembered ball comes
    // first.
    if (m_ultimaBolinha) co_return m_ultimaBolinha->topLeft();
    const QRect bounds = co_await m_window.bounds();
    co_return bounds.topLeft();
}

QCoro::Task<void> BolinhaController::expandir() {
    // A call during another expand or collapse returns at once and is not retried.
    if (m_ocupado) co_return;
    m_ocupado = true;
    const AnswerTicket ticket = m_answers.ticket();
    try {
        if (m_beforeShow) co_await m_beforeShow();
        if (!ticket) co_return;
        const QPoint corner = co_await ballCorner();
        const QRect ball(corner, kBallSize);
        if (ticket) m_ultimaBolinha = ball;
        const QRect area = co_await areaUtil(ball);
        if (!ticket) co_return;
        const QRect panel = ancorarPainel(ball, area);
        co_await m_window.setBounds(panel);
        if (!ticket) co_return;
        // Announced only after the window has the panel's size. Collapsing does the reverse,
        // announcing the ball before shrinking, so neither path shows the panel state in a
        // ball-sized window.
        setState(BolinhaEstado::painel);
        co_await garantirDentroDaTela();
        if (!ticket) co_return;
        co_await m_window.setAlwaysOnTop();
        if (!ticket) co_return;
        co_await m_window.focus();
    } catch (...) {
        // Without this release, one failure would make every later expand and collapse return at
        // the guard.
        if (ticket) m_ocupado = false;
        throw;
    }
    if (ticket) m_ocupado = false;
}

QCoro::Task<void> BolinhaController::colapsar() {
    if (m_ocupado) co_return;
    m_ocupado = true;
    const AnswerTicket ticket = m_answers.ticket();
    try {
        const QPoint corner = co_await ballCorner();
        if (!ticket) co_return;
        const QRect ball(corner, kBallSize);
        const QRect area = co_await areaUtil(ball);
        // The remembered corner may be anywhere after a panel drag, so the ball is docked to an
        // edge again.
        const QRect snapped = acoplarNaBorda(ball, area);
        if (!ticket) co_return;
        setState(BolinhaEstado::bolinha);
        co_await m_window.setBounds(snapped);
        if (!ticket) co_return;
        co_await m_window.setAlwaysOnTop();
        if (ticket) m_ultimaBolinha = snapped;
    } catch (...) {
        if (ticket) m_ocupado = false;
        throw;
    }
    if (ticket) m_ocupado = false;
}

QCoro::Task<void> BolinhaController::garantirDentroDaTela() {
    const AnswerTicket ticket = m_answers.ticket();
    const QRect bounds = co_await m_window.bounds();
    if (!ticket) co_return;
    const QRect area = co_await areaUtil(bounds);
    if (!ticket) co_return;
    const QRect target = clampDentro(bounds, comMargem(area, bounds.size()));
    // No move is sent when the window already fits.
    if (target.topLeft() != bounds.topLeft()) co_await m_window.move(target.topLeft());
}

QCoro::Task<void> BolinhaController::resgatarSeForaDaTela() {
    const AnswerTicket ticket = m_answers.ticket();
    const QRect bounds = co_await m_window.bounds();
    if (!ticket) co_return;
    // The window's own report is enough to call it lost, but not to call it visible: that also
    // needs an overlap with a work area.
    if (m_window.estaEmAlgumMonitor()) {
        const bool inside = co_await dentroDeAlgumMonitor(bounds);
        if (inside || !ticket) co_return;
    }
    const QRect area = co_await areaUtil(QRect());
    const QRect ball = posicaoInicial(area);
    if (!ticket) co_return;
    const QRect target = m_state == BolinhaEstado::painel ? ancorarPainel(ball, area) : ball;
    co_await m_window.setBounds(target);
    // The ball's place is kept even when the panel was placed, so a later collapse has a corner on
    // the display.
    if (ticket) m_ultimaBolinha = ball;
}

QCoro::Task<void> BolinhaController::trazerParaFrente() {
    const AnswerTicket ticket = m_answers.ticket();
    // Requests are coalesced: one runs, later ones wait for it.
    if (m_showing) {
        // The signal also follows a failed show, so a waiting request returns normally and does
        // not learn of the error.
        co_await qCoro(this, &BolinhaController::shown);
        co_return;
    }
    m_showing = true;
    try {
        if (!m_ready) co_await qCoro(this, &BolinhaController::becameReady);
        if (!ticket) co_return;
        co_await show();
    } catch (...) {
        if (ticket) {
            m_showing = false;
            Q_EMIT shown();
        }
        throw;
    }
    if (ticket) {
        m_showing = false;
        Q_EMIT shown();
    }
}

QCoro::Task<void> BolinhaController::show() {
    const AnswerTicket ticket = m_answers.ticket();
    // The ball's face shows nobody's data: only an open panel waits for the check.
    if (m_beforeShow && m_state == BolinhaEstado::painel) {
        co_await m_beforeShow();
        if (!ticket) co_return;
    }
    // Restored before the checks below, which read the window's bounds.
    if (m_window.estaMinimizada()) m_window.restaurar();
    // An expand or collapse places the window itself; a rescue now would
    // fight it.
    if (!m_ocupado) {
        co_await resgatarSeForaDaTela();
        if (!ticket) co_return;
        // Checked again because an expand or collapse may have begun during the rescue.
        if (!m_ocupado) co_await garantirDentroDaTela();
        if (!ticket) co_return;
    }
    co_await m_window.setAlwaysOnTop();
    if (!ticket) co_return;
    co_await m_window.show();
    if (!ticket) co_return;
    co_await m_window.focus();
}

QCoro::Task<QRect> BolinhaController::posicaoDeAbertura(std::optional<QPointF> startAt) {
    if (!startAt) {
        const QRect primary = co_await areaUtil(QRect());
        co_return posicaoInicial(primary);
    }
    // Any finite number may come on the command line; far off is far off.
    const auto coordinate = [](double v) { return int(std::lround(std::clamp(v, -1e7, 1e7))); };
    const QRect rect(QPoint(coordinate(startAt->x()), coordinate(startAt->y())), kBallSize);
    const QRect area = co_await areaUtil(rect);
    co_return clampDentro(rect, comMargem(area, kBallSize));
}
