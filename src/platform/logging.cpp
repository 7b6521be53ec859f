/*
 * Defines the logging categories under the names Qt's filter rules match.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcApp, "tessuro.app")
Q_LOGGING_CATEGORY(lcHttp, "tessuro.http")
Q_LOGGING_CATEGORY(lcLoopback, "tessuro.loopback")
Q_LOGGING_CATEGORY(lcPlatform, "tessuro.platform")
