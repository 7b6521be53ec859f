#pragma once

#include "core/async/cached_fetch.h"
#include "features/admin/data/admin_models.h"

#include <QList>

class AdminRepository;

// The list of administrators, fetched on the first read and kept until a
// caller invalidates it (the administration screens do so after each
// promotion or demotion). Readers at the same time share one fetch.
class AdministratorsProvider final : public CachedFetch<QList<AdminRecord>> {
public:
    explicit AdministratorsProvider(AdminRepository& repository, QObject* parent = nullptr);

    // The cached list, fetched first when needed; throws the fetch's failure.
    QCoro::Task<QList<AdminRecord>> list() { return value(); }

    static inline const QString kGenericFailure = QStringLiteral("Não foi possível carregar os administradores.");
    static inline const QString kSessionEnded = QStringLiteral("A sessão foi encerrada.");
};
