#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// Work spread over idle turns of the event loop: each turn runs queued steps
// until its budget is spent (the first step of a turn always runs), then
// yields, so that input and frames go between. For a screen that shows its
// frame first and fills its content after, a step at a time. The steps die
// with the owner (the queue is its child) and `clear` drops them.
class IdleSteps final : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit IdleSteps(QObject* owner, int budgetMs = 8);

    void add(Step step);
    // Drops every step not yet run (a reload that makes them moot).
    void clear();
    // Runs every step left now, in order: the user needs the whole content
    // at once (a search, the keyboard walking past what is built).
    void finishNow();
    bool pending() const { return !m_steps.empty(); }
    void setBudget(int ms) { m_budgetMs = ms; }

Q_SIGNALS:
    // The last queued step has run.
    void drained();

private:
    void runTurn();

    std::deque<Step> m_steps;
    QTimer m_turn;
    int m_budgetMs;
    bool m_running = false;
};
