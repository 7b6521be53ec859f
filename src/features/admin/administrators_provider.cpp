/*
 * Supplies the cached fetch with its request and messages; the lambda holds the repository by
 * reference, so it must outlive this provider.
 */
#include "features/admin/administrators_provider.h"

#include "features/admin/admin_repository.h"

AdministratorsProvider::AdministratorsProvider(AdminRepository& repository, QObject* parent)
    : CachedFetch([&repository] { return repository.listAdministrators(); },
                  Texts{kFalhaGenerica, kSessaoEncerrada, QStringLiteral("administrators fetch")}, parent) {}
