#pragma once

#include "core/async/cached_fetch.h"

// A value read when the first watcher comes, shared by every watcher, and
// dropped when the last one goes: the next watch reads it again. An answer
// that arrives after its watchers left, or after restart(), is dropped.
template <typename T>
class WatchedFetch : public CachedFetchSignals {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    struct State {
        bool loading = true;
        std::optional<T> value;
        std::optional<AppError> error;
    };

    // `failure` is the sentence of a failure that is not an AppError; `what`
    // names the read in the log.
    WatchedFetch(Fetch fetch, QString failure, QString what, QObject* parent = nullptr)
        : CachedFetchSignals(parent), m_fetch(std::move(fetch)), m_failure(std::move(failure)),
          m_what(std::move(what)) {}

    const State& state() const { return m_state; }
    int watchers() const { return m_watchers; }

    void watch() {
        if (++m_watchers == 1) start();
    }
    void unwatch() {
        if (m_watchers == 0 || --m_watchers > 0) return;
        m_reads.dropPending();
        m_state = State{};
    }
    // What was read belongs to a session that ended: drop it and what is on
    // its way, and, when `readAgain`, read again for whoever watches now.
    void restart(bool readAgain) {
        m_reads.dropPending();
        m_state = State{};
        if (readAgain && m_watchers > 0) start();
        Q_EMIT changed();
    }

private:
    void start() {
        m_state = State{};
        m_reads.dropPending();
        auto run = [](WatchedFetch* self, AnswerTicket ticket, Fetch fetch, QString failure) -> QCoro::Task<void> {
            std::optional<T> value;
            std::optional<AppError> error;
            try {
                value = co_await fetch();
            } catch (const AppError& e) {
                error = e;
            } catch (...) {
                error = AppError(failure);
            }
            if (!ticket) co_return;
            self->m_state.loading = false;
            self->m_state.value = std::move(value);
            self->m_state.error = std::move(error);
            Q_EMIT self->changed();
            self->settle();
        };
        detached(run(this, m_reads.ticket(), m_fetch, m_failure), m_what);
    }

    Fetch m_fetch;
    QString m_failure;
    QString m_what;
    State m_state;
    int m_watchers = 0;
    LateAnswerGuard m_reads;  // last: goes first
};
