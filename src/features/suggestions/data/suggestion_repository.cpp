/*
 * Turns each EF and approver operation into one HTTP request and the JSON answer into typed
 * values. Methods are coroutines: they build a path and a body, await `m_api`, and let its
 * exceptions pass. Reads check the answer's shape and throw AppError when it does not fit, while
 * writes drop the answer. A download goes through saved_files, which calls back here to fetch the
 * bytes and then to check and name them. Calls share no changing state, so they need no order, but
 * the repository must outlive a running call.
 */
#include "features/suggestions/data/suggestion_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/read_on_worker.h"
#include "core/saved_files.h"
#include "core/text_cut.h"
#include "platform/app_error.h"
#include "platform/clock.h"

namespace {
const QString kBase = QStringLiteral("/api/suggestions");
const QString kApprovers = QStringLiteral("/api/config/approvers");
const QString kUnexpectedAreas = QStringLiteral("A lista de áreas veio em um formato inesperado.");

const QString kDocx = QStringLiteral(".docx");
const QString kDefaultName = QStringLiteral("EF.docx");
// Room left for the clash suffix and the longest file name of any system.
constexpr qsizetype kMaxNameLength = 180;
// The other limit counts UTF-16 units and this one UTF-8 bytes, because file systems differ in
// which of the two they restrict.
constexpr qsizetype kMaxNameBytes = 200;

// Paths holding an id are built here, so that the id passes through pathSegment before it joins
// the URL.
QString ofId(const QString& id) { return kBase + u'/' + pathSegment(id); }

QString withoutTrailingDotsAndBlanks(QString text) {
    while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) text.chop(1);
    return text;
}

// `stem` cut at a whole character so that stem + extension fits both limits.
QString capped(const QString& stem, const QString& extension) {
    // With ".docx" the stem may keep 180 - 5 = 175 units.
    qsizetype n = std::min(stem.size(), kMaxNameLength - extension.size());
    n = wholeCharacterPrefixLength(stem, n);
    // Accented text can pass the first limit and fail this one: 175 times "ã" is 350 bytes plus 5,
    // so the loop shortens the stem to 97 units, which gives 194 + 5 = 199 bytes.
    while (n > 0 && (stem.left(n) + extension).toUtf8().size() > kMaxNameBytes)
        n = wholeCharacterPrefixLength(stem, n - 1);
    // Only a cut can bring a dot or blank to the end here, so an uncut stem returns as it is; a
    // cut stem that trims to nothing becomes "EF".
    if (n == stem.size()) return stem + extension;
    QString kept = withoutTrailingDotsAndBlanks(stem.left(n));
    return (kept.isEmpty() ? QStringLiteral("EF") : kept) + extension;
}
}  // namespace

// `api` is kept by reference and must outlive the repository.
SuggestionRepository::SuggestionRepository(ApiClient& api, saved_files::DownloadsTarget downloads)
    : m_api(api), m_downloads(downloads) {}

QCoro::Task<QList<Suggestion>> SuggestionRepository::list() {
    ApiResponse response = co_await m_api.get(kBase);
    // Thousands of EFs with their forms take frames to read and to free: on a worker.
    auto read = [now = m_downloads.clock.now()](ApiResponse& answer) {
        // The move selects the overload that takes "spec" and "estimate" out of the answer. `now`
        // was read before the hop to the worker, so undated EFs of one answer share one time.
        return suggestions::fromListAnswer(std::move(answer.data), now);
    };
    QList<Suggestion> out = co_await readOnWorker(std::move(response), std::move(read));
    co_return out;
}

QCoro::Task<QStringList> SuggestionRepository::listAreas() {
    const ApiResponse response = co_await m_api.get(kBase + QStringLiteral("/areas"));
    if (!response.data.is_object()) throw AppError(kUnexpectedAreas);
    const Json& list = lenient::member(response.data, "areas");
    QStringList out;
    // A null "areas" means no areas; any other type that is not an array is an error.
    if (list.is_null()) co_return out;
    if (!list.is_array()) throw AppError(kUnexpectedAreas);
    for (const Json& item : list) out << lenient::textFormOf(item);
    co_return out;
}

QCoro::Task<void> SuggestionRepository::send(QString message, SuggestionCategory category, Json spec,
                                             QString targetArea) {
    Json body = Json::object();
    body["message"] = json::fromQString(message);
    body["category"] = json::fromQString(suggestion_category::apiText(category));
    body["spec"] = std::move(spec);
    body["target_company"] = json::fromQString(targetArea);
    co_await m_api.post(kBase, std::move(body));
}

QCoro::Task<void> SuggestionRepository::update(QString id, SuggestionChanges changes) {
    // A field left unset adds no key, so a change of status alone sends {"status": ...}; with no
    // field set, an empty object is still sent.
    Json body = Json::object();
    if (changes.message) body["message"] = json::fromQString(*changes.message);
    if (changes.estimate) body["estimate"] = *changes.estimate;
    if (changes.status) body["status"] = json::fromQString(SuggestionStatusX::apiText(*changes.status));
    co_await m_api.put(ofId(id), std::move(body));
}

QCoro::Task<void> SuggestionRepository::approve(QString id, bool approved, QString comment, QString stage) {
    Json body = Json::object();
    body["stage"] = json::fromQString(stage);
    // ApprovalStamp::isApproved compares with this same word, so the two must change together.
    body["decision"] = approved ? "aprovado" : "recusado";
    body["comment"] = json::fromQString(comment);
    co_await m_api.post(ofId(id) + QStringLiteral("/approve"), std::move(body));
}

QCoro::Task<void> SuggestionRepository::deleteSuggestion(QString id) {
    co_await m_api.del(ofId(id));
}

QCoro::Task<ApproversConfig> SuggestionRepository::getApproversConfig() {
    const ApiResponse response = co_await m_api.get(kApprovers);
    if (!response.data.is_object()) throw AppError(suggestions::kUnexpectedConfig);
    ApproversConfig config = ApproversConfig::fromJson(response.data);
    co_return config;
}

QCoro::Task<void> SuggestionRepository::setApproversConfig(ApproversConfig config) {
    // toJson leaves out `availableAreas`, so only the IT list and the areas are sent.
    co_await m_api.put(kApprovers, config.toJson());
}

QCoro::Task<QString> SuggestionRepository::downloadDocx(QString id, QString title) {
    const QString path = ofId(id) + QStringLiteral("/documento");
    ApiClient& api = m_api;
    const saved_files::Fetch fetch = [&api, path](QString into) { return api.download(path, into); };
    // Runs on the arrived file, before it has its final name; a throw here ends the download with
    // that error.
    const saved_files::NamesFor names = [title](const FileDownloadResult& arrived) {
        if (arrived.size == 0) throw AppError(suggestions::kEmptyDocument);
        // A .docx is a whole ZIP archive; an error page answered with 200 is
        // not, nor a document cut short.
        if (!saved_files::isWholeZip(arrived.path)) throw AppError(suggestions::kNotADocument);
        const QByteArray header = headerValue(arrived.headers, "content-disposition");
        // The server's name wins. Without a usable header the title makes the name, and both
        // routes pass through limparNome.
        const QString name =
            nomeDoCabecalho(header.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(header)))
                .value_or(limparNome(QStringLiteral("Especificação Funcional - ") + title + kDocx));
        // A clash adds the time after the name, before ".docx"; a name ending
        // in another case of it keeps that ending whole.
        const QString stem = name.endsWith(kDocx) ? name.chopped(kDocx.size()) : name;
        return saved_files::Names{name, stem, kDocx};
    };
    QString saved = co_await saved_files::download(m_downloads, fetch, names);
    co_return saved;
}

std::optional<QString> SuggestionRepository::nomeDoCabecalho(const std::optional<QString>& header) {
    if (!header || header->isEmpty()) return std::nullopt;
    const std::optional<QString> name = saved_files::nameFromContentDisposition(*header);
    if (!name) return std::nullopt;
    return limparNome(*name);
}

QString SuggestionRepository::limparNome(const QString& name) {
    // The shared cleaning of every saved name, after the last folder part;
    // a trailing dot or blank would stand before the ending added.
    const QString last = name.section(u'/', -1).section(u'\\', -1);
    const QString cleaned = withoutTrailingDotsAndBlanks(saved_files::cleanName(last, kDefaultName));
    if (cleaned.isEmpty()) return kDefaultName;
    // An ending in any letter case is kept: a cleaned "Plano.DOCX" stays so, while "Plano.pdf"
    // becomes "Plano.pdf.docx".
    if (cleaned.endsWith(kDocx, Qt::CaseInsensitive))
        return capped(cleaned.chopped(kDocx.size()), cleaned.right(kDocx.size()));
    return capped(cleaned, kDocx);
}
