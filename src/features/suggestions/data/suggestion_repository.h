#pragma once

#include "core/saved_files.h"
#include "features/suggestions/data/suggestion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;

// What an update of an EF changes; only the fields given are sent.
struct SuggestionChanges {
    std::optional<QString> message;
    std::optional<Json> estimate;
    std::optional<SuggestionStatus> status;
};

// The one client of the back end's EF endpoints and of the approvers
// configuration. Every failure passes to the caller; replies to writes are
// not read.
class SuggestionRepository {
public:
    SuggestionRepository(ApiClient& api, saved_files::DownloadsTarget downloads);

    QCoro::Task<QList<Suggestion>> list();
    QCoro::Task<QStringList> listAreas();
    // {"message", "category", "spec", "target_company"}, in that order.
    QCoro::Task<void> send(QString message, SuggestionCategory category, Json spec, QString targetArea);
    QCoro::Task<void> update(QString id, SuggestionChanges changes);
    // `stage` is "ti" or "manager".
    QCoro::Task<void> approve(QString id, bool approved, QString comment, QString stage);
    QCoro::Task<void> deleteSuggestion(QString id);
    QCoro::Task<ApproversConfig> getApproversConfig();
    QCoro::Task<void> setApproversConfig(ApproversConfig config);
    // The EF as a Word document, streamed into Downloads (the temporary
    // folder without one) under the server's name, else one made of `title`;
    // a file already there is never replaced. An answer cut short, empty or
    // not a ZIP archive saves nothing. Returns the saved file's path.
    QCoro::Task<QString> downloadDocx(QString id, QString title);

    // The cleaned name of a "content-disposition" value, or none.
    static std::optional<QString> nomeDoCabecalho(const std::optional<QString>& header);
    // A name that stays in its folder on every system and ends in ".docx".
    static QString limparNome(const QString& name);

private:
    ApiClient& m_api;
    saved_files::DownloadsTarget m_downloads;
};

namespace suggestions {
inline const QString kEmptyDocument = QStringLiteral("Documento vazio.");
inline const QString kNotADocument = QStringLiteral("O servidor não devolveu um documento .docx.");
}
