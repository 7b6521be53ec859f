#pragma once

#include "core/async/late_answer_guard.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>

class AnnouncementRepository;
class AuthController;
class Clock;
class QTimer;

// What the home screen reads and changes of the signed-in user's
// announcements: the list (loading, data, or an error before any list),
// the unread count, and marking everything seen. Kept fresh only while
// someone watches it.
class AnnouncementList : public QObject {
    Q_OBJECT
public:
    enum class Status { Loading, Ready, Failed };
    struct State {
        Status status = Status::Loading;
        QList<TessuroAnnouncement> avisos;  // the last list loaded (kept through a failed reload)
    };

    using QObject::QObject;
    ~AnnouncementList() override = default;

    virtual State state() const = 0;
    // Reference-counted: the first watch starts loading, the last unwatch stops.
    virtual void watch() = 0;
    virtual void unwatch() = 0;
    // Marks every unread, due announcement seen at once and then tells the
    // back end, one after the other; a failed post is skipped.
    virtual QCoro::Task<void> marcarTodosVisualizados() = 0;
    // One reload now, whatever the timer.
    virtual QCoro::Task<void> load() = 0;
    // The present, against which schedules are judged.
    virtual QDateTime now() const = 0;

    // Unread and due, whatever company they are for; 0 without a list.
    int unreadCount() const;
    bool hasUnread() const { return unreadCount() > 0; }

Q_SIGNALS:
    void changed();
};

// The announcement list (expired ones left out): loaded when a user is
// signed in and someone watches it (the root view does, for the window's
// life), then every 45 s. A failed reload keeps the list. What one person
// loaded is never shown to the next: a change of person starts over from
// loading, and an answer still on its way when the session ends is dropped.
// From the moment a session ends (a sign-out's start included) nothing more
// is loaded or recorded for it.
class AdvancedAnnouncementsNotifier final : public AnnouncementList {
    Q_OBJECT
public:
    struct Settings {
        std::chrono::milliseconds period{std::chrono::seconds(45)};
    };

    AdvancedAnnouncementsNotifier(AnnouncementRepository& repository, AuthController& auth, Clock& clock,
                                  Settings settings, QObject* parent = nullptr);
    AdvancedAnnouncementsNotifier(AnnouncementRepository& repository, AuthController& auth, Clock& clock,
                                  QObject* parent = nullptr)
        : AdvancedAnnouncementsNotifier(repository, auth, clock, Settings{}, parent) {}

    State state() const override { return m_state; }
    void watch() override;
    void unwatch() override;
    QCoro::Task<void> marcarTodosVisualizados() override;
    QCoro::Task<void> load() override;
    QDateTime now() const override;

    // Publishes on the server, then puts the server's record first; a
    // failure reaches the caller and changes nothing.
    QCoro::Task<TessuroAnnouncement> createAnnouncement(TessuroAnnouncement announcement);
    // Gone from the list at once; when the server cannot be reached the list
    // is reloaded, which brings the entry back if it still exists.
    QCoro::Task<void> deleteAnnouncement(QString id);

    int watchers() const { return m_watchers; }
    bool polling() const;

private:
    void followUser();
    // Polling for the signed-in person: one load, then the timer.
    void start();
    void stop();
    QCoro::Task<void> startPolling();
    void publish(State state);

    AnnouncementRepository& m_repository;
    AuthController& m_auth;
    Clock& m_clock;
    Settings m_settings;
    QTimer* m_timer;
    State m_state;
    QString m_userEmail;
    QString m_loadedFor;  // whose list m_state holds
    int m_watchers = 0;
    bool m_iniciado = false;  // polling started for this sign-in
    // The signed-in person's session, taken when they arrive: it stops
    // holding the moment that session ends, before the state says so.
    AnswerTicket m_session;
    LateAnswerGuard m_answers;  // follows the sign-in; dropped when the person changes
};

namespace avisos {

// Whether the announcement is meant for a user of company `empresa`: both
// trimmed and lower-cased, the target is "todas", or one holds the other.
bool paraMim(const TessuroAnnouncement& aviso, const QString& empresa);
// The announcements the mural shows: due, meant for `empresa`, newest first.
QList<TessuroAnnouncement> announcementsForMural(const QList<TessuroAnnouncement>& avisos, const QString& empresa,
                                                 const QDateTime& now);

}  // namespace avisos
