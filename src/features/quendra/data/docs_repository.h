#pragma once

#include "core/http/request_stop.h"
#include "core/json.h"
#include "features/quendra/data/failure.h"
#include "features/quendra/data/models.h"
#include "features/quendra/data/proposal.h"
#include "features/quendra/data/saved_files.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QuendraRepository;
struct ApiResponse;

// The document generator's endpoints ("/api/documentos…") of the document
// assistant's back end, over the HTTP client and session of
// QuendraRepository: a session opened or forgotten through either applies to
// both. Every status reaches this class; each call maps the ones it knows.
// Only transport failures arrive as ApiError.
class QuendraDocsRepository {
public:
    // Generated documents are saved in `downloads`, never over another file.
    QuendraDocsRepository(QuendraRepository& quendra, DownloadsTarget downloads);

    // The catalogue; empty on any failure.
    QCoro::Task<QList<TipoDocumento>> tipos();
    // The user's draft of a type; nothing on any failure.
    QCoro::Task<std::optional<RascunhoDoc>> rascunho(QString tipoId);
    // The job's status; nothing when the server no longer knows it (404).
    // A 401 forgets the session and fails "sessao_expirada"; any other
    // answer fails "indisponivel".
    QCoro::Task<std::optional<EstadoDoTrabalho>> estado(QString trabalhoId);
    // The server's proposal of form values. Stopping `stop` ends the request
    // as cancelled (ApiError).
    QCoro::Task<PropostaDoc> propor(RequestStop stop, QString semente, QString tipoId);
    // The document a chat message asks for; nothing, without a request, when
    // it holds none of the request verbs, and nothing on any failure.
    QCoro::Task<std::optional<DocumentoReconhecido>> reconhecer(QString mensagem);

    // Starts a job; yields its id. `parametros` is a JSON object of parameter
    // id to value (a list of objects for a list of records).
    QCoro::Task<QString> solicitar(QString tipoId, Json parametros, QStringList confirmados);
    // Puts a chat answer into the type's draft, as the given sections.
    QCoro::Task<void> usarNoDocumento(QString tipoId, QString semente, QStringList secoes, QString texto,
                                      QString pergunta, QString chatId);
    // Saves the job's document and yields its full path.
    QCoro::Task<QString> baixar(QString trabalhoId);
    // Fire and forget: every failure is swallowed, the next read shows the truth.
    QCoro::Task<void> cancelar(QString trabalhoId);
    QCoro::Task<void> descartarRascunho(QString tipoId);
    QCoro::Task<void> removerSecao(QString sectionId, QString tipoId);

    // Readers of an error body: the "detail" object (else {}), its text
    // ("detail" as text, else the object's "mensagem"), and its error lines.
    static Json detalheMap(const ApiResponse& response);
    static std::optional<QString> detalheTexto(const ApiResponse& response);
    static QStringList erros(const ApiResponse& response);

    // Whether the message holds one of the request verbs as a whole word.
    static bool asksForDocument(const QString& mensagem);
    static const QStringList& documentVerbs();
    // The file name a generated document is saved under: the server's, else
    // the job id, always ending in ".docx".
    static QString documentFileName(const QString& trabalhoId, const std::optional<QString>& serverName);

    static inline const QString kSessionExpired = QStringLiteral("Sessão do Quendra expirada.");

private:
    QuendraRepository& m_quendra;
    DownloadsTarget m_downloads;
};
