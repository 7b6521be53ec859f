#pragma once

#include "core/async/cached_fetch.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QList>

class AnnouncementRepository;

// Every announcement, the expired ones too: fetched on the first read and
// kept until a caller invalidates it (after publishing or deleting).
// Readers at the same time share one fetch; the answer of a fetch that was
// invalidated meanwhile is dropped.
class AnnouncementHistoryProvider final : public CachedFetch<QList<TessuroAnnouncement>> {
public:
    explicit AnnouncementHistoryProvider(AnnouncementRepository& repository, QObject* parent = nullptr);

    static inline const QString kGenericFailure = QStringLiteral("Não foi possível carregar o histórico de avisos.");
    static inline const QString kSessionEnded = QStringLiteral("A sessão foi encerrada.");
};
