#pragma once

#include "platform/app_error.h"

#include <QString>

// A failure of the document assistant's layer: a short code for the program
// and the sentence the user reads (the AppError message).
class FalhaQuendra : public AppError {
public:
    FalhaQuendra(QString erro, QString mensagem, int status = 0)
        : AppError(std::move(mensagem), status), m_erro(std::move(erro)) {}

    const QString& erro() const noexcept { return m_erro; }
    const QString& mensagem() const noexcept { return message(); }

private:
    QString m_erro;
};
