/*
 * Keeps a failure's sentence, status and detail together, and sorts failures into the classes a
 * screen presents.
 */
#include "platform/app_error.h"

// m_utf8 is declared last, so it is built from the finished m_message; what() points into it.
AppError::AppError(QString message, int status, QString detail)
    : m_message(std::move(message)), m_status(status), m_detail(std::move(detail)),
      m_utf8(m_message.toUtf8()) {}

ErrorClass classifyErrorText(const QString& text) {
    if (text.contains(QLatin1String("404"))) return ErrorClass::ServerNotUpdated;
    if (text.contains(QLatin1String("403"))) return ErrorClass::MissingRight;
    return ErrorClass::Other;
}

ErrorClass classifyError(const AppError& error) {
    if (error.status() == 404) return ErrorClass::ServerNotUpdated;
    if (error.status() == 403) return ErrorClass::MissingRight;
    // Any other status lands here too: status 500 with "403" in its message gives MissingRight.
    return classifyErrorText(error.message());
}

QString failureText(const std::exception& failure) {
    if (const auto* app = dynamic_cast<const AppError*>(&failure)) return app->message();
    return QString::fromUtf8(failure.what());
}
