#pragma once

#include "features/agents/custom_bot.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AuthController;
class BotRepository;

// The custom bots as last loaded: loading, the list, or the failure.
struct CustomBotsState {
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    QList<CustomBot> bots;        // only in the data phase
    std::optional<AppError> error;  // only in the error phase

    bool isLoading() const { return phase == Phase::loading; }
    bool hasData() const { return phase == Phase::data; }
    bool hasError() const { return phase == Phase::error; }
};

// Holds the custom bots of the signed-in session. Created loading, it loads
// at once; what a session loaded is dropped when that session ends, and the
// next person's session loads its own.
class CustomBotsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit CustomBotsNotifier(BotRepository& repository, QObject* parent = nullptr);

    const CustomBotsState& state() const { return m_state; }

    // Fetches the list and publishes it, or the failure. Never throws; the
    // answer of a load overtaken by a later load or by reset() is dropped.
    QCoro::Task<void> load();
    // Back to loading, fetching nothing; a load on its way is dropped.
    void reset();
    // From now on: when the signed-in person changes, reset, and load again
    // when someone is signed in.
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed(const CustomBotsState& state);

private:
    void publish(CustomBotsState state);

    BotRepository& m_repository;
    CustomBotsState m_state;
    quint64 m_generation = 0;  // bumped by every load and reset
};
