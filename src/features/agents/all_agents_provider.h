#pragma once

#include "core/models/dornell_user.h"
#include "features/agents/custom_bot.h"
#include "features/agents/dornell_agent.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AuthController;
class CustomBotsNotifier;

namespace agents {

// Whether `user` (nobody when null) may see the bot: an open bot is seen by
// everybody; a restricted one by administrators and holders of its right key.
bool botVisibleTo(const CustomBot& bot, const DornellUser* user);

// The built-in entries, then the bots the user may see in the order given.
QList<DornellAgent> visibleAgents(const QList<CustomBot>& bots, const DornellUser* user, const QString& apiBaseUrl);

}  // namespace agents

// The assistants the signed-in user may see: the built-in table followed by
// the visible custom bots. Recomputed whenever the sign-in state or the bots
// change; while the bots load or after they failed, the built-in table alone.
class AllAgentsProvider final : public QObject {
    Q_OBJECT
public:
    AllAgentsProvider(AuthController& auth, CustomBotsNotifier& bots, QString apiBaseUrl, QObject* parent = nullptr);

    const QList<DornellAgent>& value() const { return m_value; }

Q_SIGNALS:
    // Only when the list really changed.
    void changed(const QList<DornellAgent>& agents);

private:
    void recompute();

    AuthController& m_auth;
    CustomBotsNotifier& m_bots;
    QString m_apiBaseUrl;
    QList<DornellAgent> m_value;
};
