#pragma once

#include "core/async/loadable_list.h"
#include "features/agents/custom_bot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class AuthController;
class BotRepository;

// The custom bots as last loaded: loading, the list, or the failure.
struct CustomBotsState : LoadPhase {
    QList<CustomBot> bots;  // only in the data phase
};

// Holds the custom bots of the signed-in session. Created loading, it loads
// at once; what a session loaded is dropped when that session ends, and the
// next person's session loads its own.
class CustomBotsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit CustomBotsNotifier(BotRepository& repository, QObject* parent = nullptr);

    const CustomBotsState& state() const { return m_list.state(); }

    // Fetches the list and publishes it, or the failure. Never throws; the
    // answer of a load overtaken by a later load or by reset() is dropped.
    QCoro::Task<void> load() { return m_list.load(); }
    // Back to loading, fetching nothing; a load on its way is dropped.
    void reset() { m_list.reset(); }
    // From now on: when the signed-in person changes, reset, and load again
    // when someone is signed in.
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed(const CustomBotsState& state);

private:
    LoadableList<CustomBotsState, &CustomBotsState::bots> m_list;
};
