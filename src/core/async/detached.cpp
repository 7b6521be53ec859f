/*
 * Counts unfinished detached tasks by name, raised and lowered by the lifetime of each
 * DetachedRun, and logs the failures awaitDetached() catches.
 */
#include "core/async/detached.h"

#include "platform/logging.h"

namespace {
// The event loop's thread only, like every task.
QHash<QString, int>& running() {
    static QHash<QString, int> tasks;
    return tasks;
}
}  // namespace

namespace async_detail {

DetachedRun::DetachedRun(QString what) : m_what(std::move(what)) { ++running()[m_what]; }

DetachedRun::~DetachedRun() {
    const auto it = running().find(m_what);
    // Two runs of one name count 2: the first to end leaves 1, the second reaches 0 and removes
    // the entry.
    if (it != running().end() && --it.value() <= 0) running().erase(it);
}

void logDetachedFailure(const QString& what, const char* message) {
    if (message) qCInfo(lcApp).noquote() << what << "failed:" << message;
    else qCInfo(lcApp).noquote() << what << "failed";
}

}  // namespace async_detail

QHash<QString, int> runningDetachedTasks() { return running(); }
