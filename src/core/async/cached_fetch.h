#pragma once

#include "core/async/detached.h"
#include "core/async/late_answer_guard.h"
#include "core/async/wake.h"
#include "platform/app_error.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The signals of CachedFetch, which a template cannot declare.
class CachedFetchSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Readers still waiting wake, find it gone and fail.
    ~CachedFetchSignals() override { Q_EMIT m_settled->rang(); }

Q_SIGNALS:
    // A fetch ended, or the value was invalidated: watchers read state() again.
    void changed();
    // A fetch ended, or the value was invalidated or reset.
    void settled();

protected:
    void settle() {
        Q_EMIT settled();
        Q_EMIT m_settled->rang();
    }

    // Rung when a fetch ends or the value is invalidated or reset, and when
    // this goes: what readers wait on (a signal of this would not wake them
    // once it is gone).
    std::shared_ptr<Wake> m_settled = std::make_shared<Wake>();
};

// A value fetched on the first read and kept until a caller invalidates it.
// Readers at the same time share one fetch; the answer of a fetch that was
// invalidated or reset meanwhile is dropped.
template <typename T>
class CachedFetch : public CachedFetchSignals {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    struct Texts {
        QString failure;        // a failure that is not an AppError
        QString sessionEnded;   // for readers still waiting at a reset
        QString what;           // names the fetch in the log
    };
    struct State {
        bool loading = false;
        // The last value fetched; still here while an invalidated one reloads.
        std::optional<T> value;
        // The failure of the last fetch; kept like a value until invalidated.
        std::optional<AppError> error;
    };

    CachedFetch(Fetch fetch, Texts texts, QObject* parent = nullptr)
        : CachedFetchSignals(parent), m_fetch(std::move(fetch)), m_texts(std::move(texts)) {}

    // The state as it stands; reading it starts the fetch when nothing is cached.
    const State& state() {
        if (!m_cached && !m_fetching) fetch();
        return m_state;
    }

    // The cached value, fetched first when needed; throws the fetch's failure.
    QCoro::Task<T> value() {
        const AnswerTicket session = m_readers.ticket();
        const QString sessionEnded = m_texts.sessionEnded;
        const std::shared_ptr<Wake> settled = m_settled;
        for (;;) {
            const State& current = state();
            if (m_cached) {
                if (current.error) throw *current.error;
                T out = current.value.value_or(T{});
                co_return out;
            }
            co_await qCoro(settled.get(), &Wake::rang);
            if (!session) throw AppError(sessionEnded);
        }
    }

    // The next read fetches again; the answer of a fetch still running is dropped.
    void invalidate() {
        m_fetches.dropPending();
        m_cached = false;
        m_fetching = false;
        m_state.loading = false;
        Q_EMIT changed();
        settle();
    }

    // Forgets the value and the failure too, and fetches nothing: the session
    // they came from has ended. Readers still waiting fail.
    void reset() {
        m_fetches.dropPending();
        m_readers.dropPending();
        m_cached = false;
        m_fetching = false;
        m_state = State{};
        settle();
    }

private:
    void fetch() {
        m_fetching = true;
        m_state.loading = true;
        auto run = [](CachedFetch* self, AnswerTicket ticket, Fetch fetch, QString failure) -> QCoro::Task<void> {
            std::optional<T> value;
            std::optional<AppError> error;
            try {
                value = co_await fetch();
            } catch (const AppError& e) {
                error = e;
            } catch (...) {
                error = AppError(failure);
            }
            // Invalidated or reset meanwhile: this answer belongs to no one.
            if (!ticket) co_return;
            self->m_fetching = false;
            self->m_cached = true;
            self->m_state.loading = false;
            self->m_state.error = std::move(error);
            if (value) self->m_state.value = std::move(value);
            Q_EMIT self->changed();
            self->settle();
        };
        detached(run(this, m_fetches.ticket(), m_fetch, m_texts.failure), m_texts.what);
    }

    Fetch m_fetch;
    Texts m_texts;
    State m_state;
    bool m_cached = false;    // m_state holds the answer of the current round
    bool m_fetching = false;  // a fetch of the current round is running
    // Last, so that they go first: a fetch's answer is dropped by invalidate()
    // and reset(), a waiting reader fails at a reset.
    LateAnswerGuard m_fetches;
    LateAnswerGuard m_readers;
};
