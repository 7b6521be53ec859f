#pragma once

#include "core/async/late_answer_guard.h"

#include <QObject>
#include <QStringList>

class SuggestionRepository;

// The area names an EF may be meant for, read while some view watches
// them: fetched at the first watch, dropped at the last unwatch. Any
// failure gives an empty list; there is no error state.
class SuggestionAreasProvider final : public QObject {
    Q_OBJECT
public:
    explicit SuggestionAreasProvider(SuggestionRepository& repository, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // Empty while loading.
    const QStringList& areas() const { return m_areas; }
    // The last read failed (the list is then empty, as when there are none).
    bool failed() const { return m_failed; }
    // Reads again while watched, showing loading meanwhile.
    void retry();

    void watch();
    void unwatch();
    int watchers() const { return m_watchers; }

Q_SIGNALS:
    void changed();

private:
    void fetch();

    SuggestionRepository& m_repository;
    QStringList m_areas;
    bool m_loading = true;
    bool m_failed = false;
    int m_watchers = 0;
    LateAnswerGuard m_answers;  // dropped by every fetch and by the last unwatch
};

// Watches the areas for as long as it lives.
class SuggestionAreasWatch {
public:
    explicit SuggestionAreasWatch(SuggestionAreasProvider& provider) : m_provider(provider) { m_provider.watch(); }
    ~SuggestionAreasWatch() { m_provider.unwatch(); }
    SuggestionAreasWatch(const SuggestionAreasWatch&) = delete;
    SuggestionAreasWatch& operator=(const SuggestionAreasWatch&) = delete;

private:
    SuggestionAreasProvider& m_provider;
};
