/*
 * Drives a queue of steps with a zero-interval single-shot timer: add() arms it, and runTurn()
 * works until the budget is spent, then re-arms it if steps remain. finishNow() empties the queue
 * in one call instead.
 */
#include "core/async/idle_steps.h"

#include <QElapsedTimer>
#include <QPointer>

IdleSteps::IdleSteps(QObject* owner, int budgetMs) : QObject(owner), m_budgetMs(budgetMs) {
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &IdleSteps::runTurn);
}

void IdleSteps::add(Step step) {
    m_steps.push_back(std::move(step));
    // A step that adds another during a turn need not arm the timer: runTurn() does so at its end.
    if (!m_running) m_turn.start();
}

void IdleSteps::clear() {
    m_steps.clear();
    m_turn.stop();
}

void IdleSteps::finishNow() {
    m_turn.stop();
    // A step may add more; they run too.
    const QPointer<IdleSteps> alive(this);
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        if (!alive) return;
    }
    Q_EMIT drained();
}

void IdleSteps::runTurn() {
    QElapsedTimer clock;
    clock.start();
    const QPointer<IdleSteps> alive(this);
    m_running = true;
    do {
        if (m_steps.empty()) break;
        // Moved out before it runs, so a step that calls clear() does not destroy the function
        // being executed.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        // A step may end the owner, and this with it.
        if (!alive) return;
    } while (clock.elapsed() < m_budgetMs);
    m_running = false;
    if (m_steps.empty())
        Q_EMIT drained();
    else
        m_turn.start();
}
