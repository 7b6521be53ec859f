#pragma once

#include "features/folder_access/data/folder_request.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

class AuthController;
class FolderRepository;

// A list as last loaded: loading, data, or the failure (without data).
template <class T>
struct FolderListState {
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    T value{};                      // only in the data phase
    std::optional<AppError> error;  // only in the error phase

    bool isLoading() const { return phase == Phase::loading; }
    bool hasData() const { return phase == Phase::data; }
    bool hasError() const { return phase == Phase::error; }
};

// What both folder-access lists share: they belong to the signed-in person
// (a change of person drops the list and any load on its way; the next
// watch loads again). Loads may overlap, and a back end slower than the
// follow-up's period answers each after the next has started, so an answer
// is dropped only when a load started later has already landed its data, or when a
// loud load (a refresh, the reload after an action) started after it: what
// it read may predate that action.
class FolderListHolder : public QObject {
    Q_OBJECT
public:
    explicit FolderListHolder(QObject* parent = nullptr) : QObject(parent) {}

    // Starts a loud load when nothing was loaded or is loading for this person.
    void ensureLoaded();
    // Not silent: loading first, without the data. Silent: what shows
    // stays, and a failure while data shows is dropped. Never throws.
    virtual QCoro::Task<void> load(bool silent = false) = 0;
    void followSession(AuthController& auth);
    int loadsInFlight() const { return m_inFlight; }

Q_SIGNALS:
    void changed();

protected:
    virtual void reset() = 0;
    // Counts a load as started; `silent` false makes it a barrier to the older ones.
    quint64 beginLoad(bool silent);
    // True when the answer of `load` may land, which it then does.
    bool answerLands(quint64 load, bool withData);

    bool m_started = false;
    quint64 m_generation = 0;  // bumped by every load and every reset
    quint64 m_barrier = 0;     // the last loud load or reset: answers of loads before it are stale
    quint64 m_landed = 0;      // the load whose data the state holds
    int m_inFlight = 0;
};

using FolderRequestsState = FolderListState<FolderRequestsBundle>;
using FolderGrantedState = FolderListState<QList<FolderRequest>>;

class FolderRequestsNotifier final : public FolderListHolder {
    Q_OBJECT
public:
    explicit FolderRequestsNotifier(FolderRepository& repository, QObject* parent = nullptr);
    const FolderRequestsState& state() const { return m_state; }
    QCoro::Task<void> load(bool silent = false) override;

protected:
    void reset() override;

private:
    FolderRepository& m_repository;
    FolderRequestsState m_state;
};

class FolderGrantedNotifier final : public FolderListHolder {
    Q_OBJECT
public:
    explicit FolderGrantedNotifier(FolderRepository& repository, QObject* parent = nullptr);
    const FolderGrantedState& state() const { return m_state; }
    QCoro::Task<void> load(bool silent = false) override;

protected:
    void reset() override;

private:
    FolderRepository& m_repository;
    FolderGrantedState m_state;
};
