#pragma once

#include "core/async/late_answer_guard.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class AgentPhotosNotifier;
class ApiClient;

// The assistants' pictures as the avatars show them: the photo map of
// AgentPhotosNotifier, and each picture fetched once through the back end's
// client, decoded and kept for the life of the process. One fetch serves
// every avatar that asks for the same address; a failed one is tried again
// only after the photo map changes, and a picture the map no longer names is
// let go then.
class AgentPhotoCache final : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, loading, ready, failed };

    AgentPhotoCache(AgentPhotosNotifier& photos, ApiClient& api, QObject* parent = nullptr);

    // The photo map's address for this assistant; empty when it has none.
    QString urlFor(const QString& agentId) const;

    Status status(const QString& url) const;
    // The decoded picture; null unless ready.
    QImage image(const QString& url) const;
    // Starts fetching `url` unless it is loading, ready or failed.
    void request(const QString& url);

Q_SIGNALS:
    // The photo map changed: avatars decide again what they show.
    void photosChanged();
    // A fetch ended, with a picture or a failure.
    void finished(const QString& url);

private:
    struct Entry {
        Status status = Status::unknown;
        QImage image;
    };
    void photoMapChanged();
    void fetch(QString url);

    AgentPhotosNotifier& m_photos;
    ApiClient& m_api;
    QHash<QString, Entry> m_entries;
    QList<QString> m_mapUrls;  // the photo map's addresses as last seen
    LateAnswerGuard m_guard;   // last: goes first
};
