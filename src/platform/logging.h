#pragma once

#include <QLoggingCategory>

// Debug output is the only log. Never pass tokens, cookies, headers or bodies.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcLoopback)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
