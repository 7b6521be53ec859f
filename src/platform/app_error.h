#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// The one failure family of the program. The message is the sentence the user
// reads; status and detail are kept when a back end answered.
class AppError : public std::exception {
public:
    explicit AppError(QString message, int status = 0, QString detail = {});

    const QString& message() const noexcept { return m_message; }
    // HTTP status of the answer that caused the failure; 0 when there was none.
    int status() const noexcept { return m_status; }
    // The back end's own "detail" sentence, trimmed; empty when it sent none.
    const QString& detail() const noexcept { return m_detail; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    int m_status;
    QString m_detail;
    QByteArray m_utf8;
};

// The sentence of any failure: an AppError's message, else what() as UTF-8.
QString failureText(const std::exception& failure);

// How a screen should present a failure.
enum class ErrorClass {
    ServerNotUpdated,  // 404: the back end does not know this call yet
    MissingRight,      // 403: the user lacks the right
    Other,
};

// By status first; without one, by the text ("404" / "403" in the message).
ErrorClass classifyError(const AppError& error);
ErrorClass classifyErrorText(const QString& text);
