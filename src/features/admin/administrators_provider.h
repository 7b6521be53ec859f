#pragma once

#include "platform/app_error.h"
#include "features/admin/admin_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

class AdminRepository;

// The list of administrators, fetched on the first read and kept until a
// caller invalidates it (the administration screens do so after each
// promotion or demotion). Readers at the same time share one fetch.
class AdministratorsProvider final : public QObject {
    Q_OBJECT
public:
    struct State {
        bool loading = false;
        // The last list fetched; still here while an invalidated one reloads.
        std::optional<QList<AdminRecord>> admins;
        // The failure of the last fetch; kept like a list until invalidated.
        std::optional<AppError> error;
    };

    explicit AdministratorsProvider(AdminRepository& repository, QObject* parent = nullptr);

    // The state as it stands; reading it starts the fetch when nothing is cached.
    const State& state();
    // The cached list, fetched first when needed; throws the fetch's failure.
    QCoro::Task<QList<AdminRecord>> list();
    // The next read fetches again; the answer of a fetch still running is dropped.
    void invalidate();
    // Forgets the list and the failure too, and fetches nothing: the session
    // they came from has ended. Callers still waiting in list() fail.
    void reset();

    static inline const QString kFalhaGenerica = QStringLiteral("Não foi possível carregar os administradores.");
    static inline const QString kSessaoEncerrada = QStringLiteral("A sessão foi encerrada.");

Q_SIGNALS:
    // A fetch ended, or the list was invalidated: watchers read state() again.
    void changed();
    // A fetch ended, or the list was invalidated or reset.
    void settled();

private:
    void fetch();

    AdminRepository& m_repository;
    State m_state;
    quint64 m_generation = 0;  // bumped by invalidate() and reset()
    quint64 m_resets = 0;
    bool m_cached = false;     // m_state holds the answer of this generation
    bool m_fetching = false;   // a fetch of this generation is running
};
