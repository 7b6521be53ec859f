#pragma once

#include "core/http/request_stop.h"
#include "core/saved_files.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiClient;

// The one client of the back end's announcement endpoints. Every failure of
// a request reaches the caller as the client's ApiError; an answer of the
// wrong shape as AnnouncementShapeError.
class AnnouncementRepository {
public:
    AnnouncementRepository(ApiClient& api, saved_files::DownloadsTarget downloads);

    QCoro::Task<QList<TessuroAnnouncement>> list(bool includeExpired = false);
    QCoro::Task<AnnouncementPendencias> pendencias();
    // The server's record of the new announcement, or the one sent when it gives none.
    QCoro::Task<TessuroAnnouncement> create(TessuroAnnouncement announcement);
    QCoro::Task<void> remove(QString id);
    // How many people a company's announcement reaches; none when the answer has no number.
    // A stopped count ends with ApiError::Kind::Cancelled.
    QCoro::Task<std::optional<int>> alcance(QString empresa, std::optional<RequestStop> stop = std::nullopt);
    QCoro::Task<QList<AnnouncementCiencia>> ciencias(QString id);
    QCoro::Task<void> marcarVisualizado(QString id);
    QCoro::Task<void> marcarCiente(QString id);
    QCoro::Task<void> marcarUrgenteExibido(QString id);
    QCoro::Task<void> marcarResumoExibido();
    // The file's bytes as the raw body; the server's URL of it, or "" when it
    // gives none. Only a regular file of at most the upload limit is read.
    QCoro::Task<QString> uploadAttachment(QString path);
    // The largest upload (tests shorten it).
    void setMaxUploadBytes(qint64 bytes) { m_maxUploadBytes = bytes; }
    // Streams the attachment at `url` into the Downloads folder under `nome`
    // (cleaned, never over another file); an answer cut short or empty saves
    // nothing. Returns the saved file's path.
    QCoro::Task<QString> baixarAnexo(QString url, QString nome);

    // The upload's content type, by the path's extension.
    static QByteArray contentTypeFor(const QString& path);
    // UTF-8, percent-encoded but for letters, digits and - _ . ! ~ * ' ( ).
    static QByteArray encodeUriComponent(const QString& text);

    static inline const QString kEmptyAttachment = QStringLiteral("Anexo vazio.");
    static inline const QString kUnreadable = QStringLiteral("Não foi possível ler o arquivo do anexo.");
    static inline const QString kTooLarge = QStringLiteral("O arquivo %1 passa de 32 MB.");
    static constexpr qint64 kMaxUploadBytes = 32LL * 1024 * 1024;

private:
    ApiClient& m_api;
    saved_files::DownloadsTarget m_downloads;
    const Clock& m_clock;
    qint64 m_maxUploadBytes = kMaxUploadBytes;
};
