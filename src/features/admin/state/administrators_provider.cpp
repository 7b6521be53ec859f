/*
 * Binds the shared cached fetch to the repository's administrator list; the lambda keeps a
 * reference, so the repository must outlive this provider.
 */
#include "features/admin/state/administrators_provider.h"

#include "features/admin/data/admin_repository.h"

AdministratorsProvider::AdministratorsProvider(AdminRepository& repository, QObject* parent)
    : CachedFetch([&repository] { return repository.listAdministrators(); },
                  Texts{kGenericFailure, kSessionEnded, QStringLiteral("administrators fetch")}, parent) {}
