/*
 * Turns a picture's file name into a content type, and a failed upload into a Portuguese sentence
 * for the user.
 */
#include "features/agent_art/photo_upload.h"

#include "core/http/api_client.h"
#include "platform/app_error.h"

QString photoContentType(const QString& name) {
    // What follows the last dot counts, in either case: `foto.v2.PNG` gives image/png. A name
    // without a dot has an empty extension and falls through to jpeg.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString photoUploadFailure(const std::exception& failure) {
    if (const auto* e = dynamic_cast<const AppError*>(&failure)) {
        // Tested first, because the wider status test below would match a 413 too.
        if (e->status() == 413)
            return QStringLiteral(
                "O servidor recusou o arquivo por tamanho (413). É preciso aumentar o limite de upload no proxy "
                "(client_max_body_size).");
        if (dynamic_cast<const ApiError*>(e) || e->status() != 0)
            return QStringLiteral("Falha ao enviar a imagem: ") + e->message();
        return QStringLiteral("Falha ao alterar a imagem: ") + e->message();
    }
    return QStringLiteral("Falha ao alterar a imagem: ") + failureText(failure);
}
