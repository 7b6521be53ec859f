#pragma once

#include "core/async/detached.h"
#include "core/async/late_answer_guard.h"
#include "core/auth/person_change.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class AuthController;
struct AuthState;

// Where a loaded list stands. A list's state derives from it and adds its
// value (and whatever else it shows).
struct LoadPhase {
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    // In the error phase, why there is no data. In the data phase, why the
    // last silent reload failed: the data shown is still the one before it.
    std::optional<AppError> error;
    // In the data phase: a silent reload runs and may replace what shows.
    bool reloading = false;

    bool isLoading() const { return phase == Phase::loading; }
    bool hasData() const { return phase == Phase::data; }
    bool hasError() const { return phase == Phase::error; }
};

template <class State, auto Field>
using LoadedValue = std::remove_cvref_t<decltype(std::declval<State&>().*Field)>;

// A list read from the back end for the signed-in person: its state
// (`State`, derived from LoadPhase, the value in `Field`), which its owner
// shows and announces through `changed`. Loads may overlap:
// - a loud load shows loading first, and the answers of loads started before
//   it are dropped (what they read may predate what asked for it);
// - a silent load keeps what shows, marked `reloading`; when it fails, the
//   data stays with the failure beside it (or, for a list that asks so with
//   setFailureReplacesData, the failure replaces it);
// - an answer never replaces data of a load started after it; a failure is
//   no newer data, so an earlier answer still on its way may follow it, and
//   a failure never speaks over a loud load still on its way;
// - a reset (a change of person) goes back to loading and drops every answer
//   on its way, so none is shown to the next person.
// The owner keeps it as its last member: an answer that lands after the
// owner went touches nothing.
template <class State, auto Field, class Answer = LoadedValue<State, Field>>
class LoadableList {
public:
    using Value = LoadedValue<State, Field>;
    using Fetch = std::function<QCoro::Task<Answer>()>;
    // Puts a fetched answer into `next` (what shows, already in the data
    // phase); a failure it returns lands instead, as the load's failure.
    using Store = std::function<std::optional<AppError>(State& next, Answer answer)>;
    struct Texts {
        // A failure that is not an AppError; empty: the failure's own sentence.
        QString failure;
        // Names the load in the log.
        QString what;
    };

    LoadableList(QObject& owner, Fetch fetch, Texts texts, std::function<void()> changed, Store store = {})
        : m_owner(owner), m_fetch(std::move(fetch)), m_texts(std::move(texts)), m_changed(std::move(changed)),
          m_store(std::move(store)) {
        static_assert(std::is_base_of_v<LoadPhase, State>);
    }
    LoadableList(const LoadableList&) = delete;
    LoadableList& operator=(const LoadableList&) = delete;

    const State& state() const { return m_state; }
    int loadsInFlight() const { return *m_inFlight; }

    // For a list whose failed reload, silent or not, shows the error alone.
    void setFailureReplacesData(bool replaces) { m_failureReplacesData = replaces; }

    // Loud unless `silent` (see above). Never throws.
    QCoro::Task<void> load(bool silent = false) {
        const quint64 number = ++m_started;
        m_begun = true;
        if (!silent) {
            m_guard.dropPending();
            m_loudOnWay = number;
            m_silentOnWay = 0;
        } else {
            m_silentOnWay = number;
        }
        // Taken before anyone hears of this load: a reset they make drops it.
        const AnswerTicket ticket = m_guard.ticket();
        if (!silent && !m_state.isLoading()) {
            State next = m_state;
            next.*Field = Value{};
            next.phase = LoadPhase::Phase::loading;
            next.error.reset();
            next.reloading = false;
            publish(std::move(next));
        } else if (silent && m_state.hasData() && !m_state.reloading) {
            m_state.reloading = true;
            m_changed();
        }
        const std::shared_ptr<int> inFlight = m_inFlight;
        const Fetch fetch = m_fetch;  // the owner may go while it runs
        const QString ownFailure = m_texts.failure;
        ++*inFlight;
        std::optional<Answer> answer;
        std::optional<AppError> failure;
        try {
            Answer got = co_await fetch();
            answer = std::move(got);
        } catch (const AppError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = AppError(ownFailure.isEmpty() ? failureText(e) : ownFailure);
        } catch (...) {
            failure = AppError(ownFailure.isEmpty() ? kUnknownFailure : ownFailure);
        }
        --*inFlight;
        // Owner gone, reset, another person, or a loud load after it: not ours.
        if (!ticket) co_return;
        land(number, std::move(answer), std::move(failure));
    }

    // A loud load unless one began for this person already.
    void ensureLoaded() {
        if (!m_begun) detached(load(), m_texts.what);
    }

    // Back to loading, fetching nothing; every answer on its way is dropped.
    void reset() {
        m_guard.dropPending();
        m_loudOnWay = 0;
        m_silentOnWay = 0;
        m_begun = false;
        const bool wasLoading = m_state.isLoading();
        m_state = State{};
        if (!wasLoading) m_changed();
    }

    // Shows `state` at once (an optimistic change): the answers of loads
    // started before it are dropped.
    void show(State state) {
        m_guard.dropPending();
        m_loudOnWay = 0;
        m_silentOnWay = 0;
        m_landed = ++m_started;
        publish(std::move(state));
    }

    // From now on: a change of the signed-in person resets, and loads again
    // at once when `loadFor` says the new state wants it.
    void followSession(AuthController& auth, std::function<bool(const AuthState&)> loadFor = {}) {
        m_guard.followSession(&auth);
        onPersonChange(&m_owner, auth, [this, loadFor = std::move(loadFor)](const AuthState& state) {
            reset();
            if (loadFor && loadFor(state)) detached(load(), m_texts.what);
        });
    }

    static inline const QString kUnknownFailure = QStringLiteral("Falha desconhecida.");

private:
    void land(quint64 number, std::optional<Answer> answer, std::optional<AppError> failure) {
        if (m_loudOnWay == number) m_loudOnWay = 0;
        if (m_silentOnWay == number) m_silentOnWay = 0;
        if (number < m_landed) return;
        // A later silent load still on its way keeps the mark.
        const bool reloading = m_silentOnWay > number;
        if (answer) {
            State next = m_state;
            next.phase = LoadPhase::Phase::data;
            next.error.reset();
            next.reloading = reloading;
            if (m_store) {
                failure = m_store(next, std::move(*answer));
            } else if constexpr (std::is_same_v<Answer, Value>) {
                next.*Field = std::move(*answer);
            }
            if (!failure) {
                m_landed = number;
                publish(std::move(next));
                return;
            }
        }
        if (m_loudOnWay != 0) return;
        State next = m_state;
        next.error = std::move(failure);
        if (!next.hasData() || m_failureReplacesData) {
            next.*Field = Value{};
            next.phase = LoadPhase::Phase::error;
        }
        next.reloading = reloading && next.hasData();
        publish(std::move(next));
    }

    void publish(State state) {
        m_state = std::move(state);
        m_changed();
    }

    QObject& m_owner;
    Fetch m_fetch;
    Texts m_texts;
    std::function<void()> m_changed;
    Store m_store;
    State m_state;
    quint64 m_started = 0;     // numbers the loads
    quint64 m_landed = 0;      // the load whose data shows (or the last optimistic change)
    quint64 m_loudOnWay = 0;   // the latest loud load while on its way, else 0
    quint64 m_silentOnWay = 0; // the latest silent load after it while on its way, else 0
    bool m_begun = false;      // a load began for the present person
    bool m_failureReplacesData = false;
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
    LateAnswerGuard m_guard;   // last: it goes first
};
