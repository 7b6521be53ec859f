/*
 * Translates announcement calls into HTTP requests and their JSON answers into typed values. The
 * list, pendencias and ciencias reads go through objectAnswer(), which throws on a wrong shape;
 * the long list is parsed on a worker. Marking calls post and ignore the answer. Attachments go up
 * as one in-memory body held to a size limit, and come down through saved_files, which is handed a
 * fetch and a naming step.
 */
#include "features/avisos/data/announcement_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/read_on_worker.h"
#include "core/saved_files.h"
#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kBase = QStringLiteral("/api/announcements");

// The id goes through pathSegment() before it joins the path: "7" with "ciente" gives
// /api/announcements/7/ciente.
QString under(const QString& id, const char* action) {
    return kBase + u'/' + pathSegment(id) + u'/' + QLatin1String(action);
}

// Returns a reference into the response, so the caller must keep the response alive while it
// reads.
const Json& objectAnswer(const ApiResponse& response, const char* what) {
    if (!response.data.is_object())
        throw AnnouncementShapeError(QStringLiteral("a resposta de %1 não é um objeto.").arg(QLatin1String(what)));
    return response.data;
}

// A list member, or empty when absent or null; anything else is a broken answer.
const Json& listMember(const Json& object, const char* key) {
    // Static because a reference to it is returned.
    static const Json empty = Json::array();
    const Json& value = lenient::member(object, key);
    if (value.is_null()) return empty;
    if (!value.is_array())
        throw AnnouncementShapeError(QStringLiteral("\"%1\" não é uma lista.").arg(QLatin1String(key)));
    return value;
}
}  // namespace

AnnouncementRepository::AnnouncementRepository(ApiClient& api, saved_files::DownloadsTarget downloads)
    : m_api(api), m_downloads(downloads), m_clock(downloads.clock) {}

QCoro::Task<QList<TessuroAnnouncement>> AnnouncementRepository::list(bool includeExpired) {
    ApiRequestOptions options;
    if (includeExpired) options.query.append({QStringLiteral("include_expired"), QStringLiteral("1")});
    ApiResponse response = co_await m_api.get(kBase, options);
    // Two thousand announcements take frames to read and to free: on a worker.
    auto read = [now = m_clock.now()](const ApiResponse& answer) {
        const Json& items = listMember(objectAnswer(answer, "announcements"), "announcements");
        QList<TessuroAnnouncement> out;
        out.reserve(qsizetype(items.size()));
        for (const Json& item : items) {
            // One bad item fails the whole list, whereas ciencias() skips such items.
            if (!item.is_object()) throw AnnouncementShapeError(QStringLiteral("um aviso da lista não é um objeto."));
            out << TessuroAnnouncement::fromJson(item, now);
        }
        return out;
    };
    QList<TessuroAnnouncement> out = co_await readOnWorker(std::move(response), std::move(read));
    co_return out;
}

QCoro::Task<AnnouncementPendencias> AnnouncementRepository::pendencias() {
    const ApiResponse response = co_await m_api.get(kBase + QStringLiteral("/pendencias"));
    co_return AnnouncementPendencias::fromJson(objectAnswer(response, "pendencias"), m_clock.now());
}

QCoro::Task<TessuroAnnouncement> AnnouncementRepository::create(TessuroAnnouncement announcement) {
    const ApiResponse response = co_await m_api.post(kBase, announcement.toJson());
    const Json& created = lenient::member(objectAnswer(response, "announcements"), "announcement");
    // Without an announcement in the answer, the caller gets back what it sent.
    if (created.is_null()) co_return announcement;
    if (!created.is_object()) throw AnnouncementShapeError(QStringLiteral("\"announcement\" não é um objeto."));
    co_return TessuroAnnouncement::fromJson(created, m_clock.now());
}

QCoro::Task<void> AnnouncementRepository::remove(QString id) {
    co_await m_api.del(kBase + u'/' + pathSegment(id));
}

QCoro::Task<std::optional<int>> AnnouncementRepository::alcance(QString empresa, std::optional<RequestStop> stop) {
    ApiRequestOptions options;
    options.stop = std::move(stop);
    options.query.append({QStringLiteral("empresa"), empresa});
    const ApiResponse response = co_await m_api.get(kBase + QStringLiteral("/alcance"), options);
    const Json& total = lenient::member(response.data, "total");
    // nullopt means the reach is unknown, which keeps it apart from a total of 0.
    if (!total.is_number()) co_return std::nullopt;
    co_return int(lenient::integer(response.data, "total"));
}

QCoro::Task<QList<AnnouncementCiencia>> AnnouncementRepository::ciencias(QString id) {
    const ApiResponse response = co_await m_api.get(under(id, "ciencias"));
    const Json& items = listMember(objectAnswer(response, "ciencias"), "ciencias");
    QList<AnnouncementCiencia> out;
    for (const Json& item : items)
        if (item.is_object()) out << AnnouncementCiencia::fromJson(item);
    co_return out;
}

QCoro::Task<void> AnnouncementRepository::marcarVisualizado(QString id) {
    co_await m_api.post(under(id, "visualizado"));
}

QCoro::Task<void> AnnouncementRepository::marcarCiente(QString id) { co_await m_api.post(under(id, "ciente")); }

QCoro::Task<void> AnnouncementRepository::marcarUrgenteExibido(QString id) {
    co_await m_api.post(under(id, "urgente-exibido"));
}

QCoro::Task<void> AnnouncementRepository::marcarResumoExibido() {
    co_await m_api.post(kBase + QStringLiteral("/resumo-exibido"));
}

QByteArray AnnouncementRepository::contentTypeFor(const QString& path) {
    const QString lower = path.toLower();
    // "Foto.PNG" gives "png". Without a dot, lastIndexOf() gives -1 and the whole text is
    // compared; jpg and unlisted extensions end at image/jpeg.
    const QString extension = lower.mid(lower.lastIndexOf(u'.') + 1);
    if (extension == u"png") return "image/png";
    if (extension == u"webp") return "image/webp";
    if (extension == u"gif") return "image/gif";
    if (extension == u"pdf") return "application/pdf";
    if (extension == u"doc") return "application/msword";
    if (extension == u"docx") return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    if (extension == u"xls") return "application/vnd.ms-excel";
    if (extension == u"xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "image/jpeg";
}

// Keeps the same characters as JavaScript's encodeURIComponent, and the result is plain ASCII fit
// for a header: "a b(1).pdf" becomes "a%20b(1).pdf" and "ç" becomes "%C3%A7".
QByteArray AnnouncementRepository::encodeUriComponent(const QString& text) {
    return text.toUtf8().toPercentEncoding("!~*'()");
}

QCoro::Task<QString> AnnouncementRepository::uploadAttachment(QString path) {
    const qint64 limit = m_maxUploadBytes;
    // Only a regular file has an end to hold against the limit: a pipe or a
    // device would be read for as long as it delivers.
    if (!QFileInfo(path).isFile()) throw AppError(kUnreadable);
    QFile file(path);
    // Asked again on the open file, as the path may have come to name something else since the
    // check above.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) throw AppError(kUnreadable);
    // One byte past the limit is enough to tell: with a limit of 10, a file of 10 passes, and one
    // of 5000 is read only to 11 and refused below.
    QByteArray bytes = file.read(limit + 1);
    // A failed read() can return fewer bytes, which would otherwise be uploaded as the complete
    // file.
    if (file.error() != QFileDevice::NoError) throw AppError(kUnreadable);
    file.close();
    // Takes either separator: "C:\docs\a.pdf" gives "a.pdf". With none, both searches give -1 and
    // the whole path is the name.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(cut + 1);
    if (bytes.size() > limit) throw AppError(kTooLarge.arg(name));
    ApiRequestOptions options;
    // The size has to be taken before the bytes are moved into the body below.
    options.headers.append({QByteArrayLiteral("content-length"), QByteArray::number(bytes.size())});
    options.headers.append({QByteArrayLiteral("X-Nome-Arquivo"), encodeUriComponent(name)});
    const QByteArray type = contentTypeFor(path);
    const ApiResponse response =
        co_await m_api.post(kBase + QStringLiteral("/attachment"), ApiBody::bytes(std::move(bytes), type), options);
    co_return lenient::textForm(response.data, "url");
}

QCoro::Task<QString> AnnouncementRepository::baixarAnexo(QString url, QString nome) {
    ApiClient& api = m_api;
    // Both callbacks live in this coroutine's frame, which stays until the awaited download ends,
    // and hold their text by value.
    const saved_files::Fetch fetch = [&api, url](QString into) { return api.download(url, into); };
    const saved_files::NamesFor names = [nome](const FileDownloadResult& arrived) {
        // The size is known only once the file has arrived, so an empty one is turned down here,
        // before a name is given.
        if (arrived.size == 0) throw AppError(kEmptyAttachment);
        return saved_files::names(nome, QStringLiteral("anexo"));
    };
    QString saved = co_await saved_files::download(m_downloads, fetch, names);
    co_return saved;
}
