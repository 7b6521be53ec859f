#pragma once

#include "features/avisos/tessuro_announcement.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

class AnnouncementRepository;

// Every announcement, the expired ones too: fetched on the first read and
// kept until a caller invalidates it (after publishing or deleting).
// Readers at the same time share one fetch; the answer of a fetch that was
// invalidated meanwhile is dropped.
class AnnouncementHistoryProvider final : public QObject {
    Q_OBJECT
public:
    struct State {
        bool loading = false;
        // The last list fetched; still here while an invalidated one reloads.
        std::optional<QList<TessuroAnnouncement>> avisos;
        // The failure of the last fetch; kept like a list until invalidated.
        std::optional<AppError> error;
    };

    explicit AnnouncementHistoryProvider(AnnouncementRepository& repository, QObject* parent = nullptr);

    // The state as it stands; reading it starts the fetch when nothing is cached.
    const State& state();
    // The cached list, fetched first when needed; throws the fetch's failure.
    QCoro::Task<QList<TessuroAnnouncement>> list();
    // The next read fetches again.
    void invalidate();
    // Forgets everything and fetches nothing: the session it came from has
    // ended. Callers still waiting in list() fail.
    void reset();

    static inline const QString kFalhaGenerica = QStringLiteral("Não foi possível carregar o histórico de avisos.");
    static inline const QString kSessaoEncerrada = QStringLiteral("A sessão foi encerrada.");

Q_SIGNALS:
    // A fetch ended, or the list was invalidated: watchers read state() again.
    void changed();
    // A fetch ended, or the list was invalidated or reset.
    void settled();

private:
    void fetch();

    AnnouncementRepository& m_repository;
    State m_state;
    quint64 m_generation = 0;  // bumped by invalidate() and reset()
    quint64 m_resets = 0;
    bool m_cached = false;    // m_state holds the answer of this generation
    bool m_fetching = false;  // a fetch of this generation is running
};
