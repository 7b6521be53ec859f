/*
 * Supplies the cached fetch with its repository call, error texts and label; the repository must
 * outlive this provider.
 */
#include "features/avisos/state/announcement_history.h"

#include "features/avisos/data/announcement_repository.h"

AnnouncementHistoryProvider::AnnouncementHistoryProvider(AnnouncementRepository& repository, QObject* parent)
    : CachedFetch([&repository] { return repository.list(true); },
                  Texts{kGenericFailure, kSessionEnded, QStringLiteral("announcement history fetch")}, parent) {}
