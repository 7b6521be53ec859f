#pragma once

#include "core/async/loadable_list.h"
#include "features/folder_access/data/folder_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class AuthController;
class FolderRepository;

// A list as last loaded: loading, data, or the failure (without data).
template <class T>
struct FolderListState : LoadPhase {
    T value{};  // only in the data phase
};

// What both folder-access lists share: they belong to the signed-in person
// (a change of person drops the list and any load on its way; the next
// watch loads again). Loads may overlap, and a back end slower than the
// follow-up's period answers each after the next has started, so an answer
// is dropped only when a load started later has already landed its data, or
// when a loud load (a refresh, the reload after an action) started after it:
// what it read may predate that action.
class FolderListHolder : public QObject {
    Q_OBJECT
public:
    explicit FolderListHolder(QObject* parent = nullptr) : QObject(parent) {}

    // Starts a loud load when nothing was loaded or is loading for this person.
    virtual void ensureLoaded() = 0;
    // Not silent: loading first, without the data. Silent: what shows
    // stays, and a failure while data shows stays beside it. Never throws.
    virtual QCoro::Task<void> load(bool silent = false) = 0;
    virtual void followSession(AuthController& auth) = 0;
    virtual int loadsInFlight() const = 0;

Q_SIGNALS:
    void changed();
};

// One folder-access list of `T`, fetched by the given call.
template <class T>
class FolderList : public FolderListHolder {
public:
    using State = FolderListState<T>;

    FolderList(std::function<QCoro::Task<T>()> fetch, QObject* parent)
        : FolderListHolder(parent),
          m_list(*this, std::move(fetch), {QString(), QStringLiteral("folder-access list load")},
                 [this] { Q_EMIT changed(); }) {}

    const State& state() const { return m_list.state(); }
    void ensureLoaded() override { m_list.ensureLoaded(); }
    QCoro::Task<void> load(bool silent = false) override { return m_list.load(silent); }
    void followSession(AuthController& auth) override { m_list.followSession(auth); }
    int loadsInFlight() const override { return m_list.loadsInFlight(); }

private:
    LoadableList<State, &State::value> m_list;
};

using FolderRequestsState = FolderListState<FolderRequestsBundle>;
using FolderGrantedState = FolderListState<QList<FolderRequest>>;

class FolderRequestsNotifier final : public FolderList<FolderRequestsBundle> {
    Q_OBJECT
public:
    explicit FolderRequestsNotifier(FolderRepository& repository, QObject* parent = nullptr);
};

class FolderGrantedNotifier final : public FolderList<QList<FolderRequest>> {
    Q_OBJECT
public:
    explicit FolderGrantedNotifier(FolderRepository& repository, QObject* parent = nullptr);
};
