#pragma once

#include "core/async/late_answer_guard.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

class ApiClient;

// Assistant id -> absolute URL of its picture on the back end. Created empty;
// it refreshes at once, and again after every upload or removal.
class AgentPhotosNotifier final : public QObject {
    Q_OBJECT
public:
    using Photos = QMap<QString, QString>;

    explicit AgentPhotosNotifier(ApiClient& api, QObject* parent = nullptr);

    const Photos& photos() const { return m_photos; }

    // Replaces the map with the back end's list, keeping only safe
    // server-relative paths. Never throws: a failure keeps the map as it is.
    // Of refreshes that overlap, only the last one started is applied.
    QCoro::Task<void> refresh();
    // Sends the picture's raw bytes, then refreshes. Failures pass to the caller.
    QCoro::Task<void> upload(QString agentId, QByteArray bytes, QString contentType);
    // Removes the picture, then refreshes. Failures pass to the caller.
    QCoro::Task<void> remove(QString agentId);

    // The map a "/api/agents/photos" answer describes, paths resolved against `apiBaseUrl`.
    static Photos fromAnswer(const Json& body, const QString& apiBaseUrl);

Q_SIGNALS:
    void changed(const AgentPhotosNotifier::Photos& photos);

private:
    ApiClient& m_api;
    Photos m_photos;
    // Last, so that they go first: the latest refresh's answer, and this still
    // here after an upload or a removal.
    LateAnswerGuard m_refreshes;
    LateAnswerGuard m_alive;
};
