#include "core/async/detached.h"

#include "platform/logging.h"

namespace async_detail {

void logDetachedFailure(const QString& what, const char* message) {
    if (message) qCInfo(lcApp).noquote() << what << "failed:" << message;
    else qCInfo(lcApp).noquote() << what << "failed";
}

}  // namespace async_detail
