#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/request_stop.h"
#include "features/quendra/state/docs_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class AuthController;
class Preferences;
class QuendraDocsRepository;

// The document generator behind the document assistant's dialog: catalogue,
// proposal, form, draft, job and download. Lives for the process; a running
// proposal and a job with its status poll go on whether the dialog is open
// or not. Everything belongs to the signed-in user: a change of user starts
// over from the first state, stops the poll and drops every answer still on
// its way; each user's current job id is kept under a key of their own.
class QuendraDocsController final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        // Between two reads of a running job.
        std::chrono::milliseconds poll{5000};
        // Failed reads are retried after `poll`, then after twice as long each
        // time, never longer than this.
        std::chrono::milliseconds pollMax{std::chrono::minutes(2)};

        // The defaults, with the poll from QUENDRA_JOB_POLL_MS when the
        // configuration gives a positive number (tests shorten it).
        static Settings fromConfig();
    };

    QuendraDocsController(QuendraDocsRepository& repository, Preferences& preferences, Settings settings,
                          QObject* parent = nullptr);
    QuendraDocsController(QuendraDocsRepository& repository, Preferences& preferences, QObject* parent = nullptr)
        : QuendraDocsController(repository, preferences, Settings{}, parent) {}
    ~QuendraDocsController() override;

    const QuendraDocsState& state() const { return m_state; }

    // From now on, follow the signed-in person of `auth` (followUser on each change).
    void followSession(AuthController& auth);
    // Whose generator this is ("" while nobody is signed in). Another person
    // than before: back to the first state, poll stopped, answers on their
    // way dropped, the proposal request cancelled.
    void followUser(const QString& email);
    const QString& userEmail() const { return m_email; }

    // At the screen's start: the catalogue, the stored job (read silently)
    // and, with a single type, its draft.
    QCoro::Task<void> iniciar();
    // Reads the known job's status and keeps the poll armed while it runs.
    // Never fails.
    QCoro::Task<void> consultarTrabalho(bool silencioso = false);
    void irAoCatalogo();
    void irASemente(const TipoDocumento& tipo);
    // Forgets the job (and the proposal, draft, typed values and dismissed card).
    void limparTrabalho();
    QCoro::Task<void> preparar(QString tipoId, QString semente);

    // Before the dialog shows: the catalogue again, then the step for what is held.
    QCoro::Task<void> abrir();
    QCoro::Task<void> abrirSeletor(QString chatId, QString pergunta, QString texto);
    QCoro::Task<bool> usarNoDocumento(QStringList secoes, QString produto, QString texto);
    QCoro::Task<void> irAoChecklist();
    QCoro::Task<void> descartarRascunho();
    QCoro::Task<void> removerSecao(QString sectionId);
    void anotar(const QString& parameterId, Json valor);
    std::optional<Json> valorDoCampo(const ParametroDoc& parameter) const;
    void preencherAMao();
    QCoro::Task<void> solicitar(QStringList confirmados, TypedValues valores);
    QCoro::Task<void> cancelarTrabalho();
    // "Gerar outro" and "Tentar de novo": the job is forgotten and the dialog
    // goes to the catalogue, or to a newer proposal, which is kept.
    void startOver();
    // The known job's progress or outcome, whatever proposal came after it.
    void showJob();
    // The saved file's full path; fails with FalhaQuendra (or ApiError).
    QCoro::Task<QString> baixar();
    void dispensarAviso();
    // Dismisses the conversation's card of a newer proposal.
    void dismissNewerProposal();

    // A status read is scheduled, and in how long (tests).
    bool readScheduled() const { return m_poll.isActive(); }
    std::chrono::milliseconds nextRead() const { return std::chrono::milliseconds(m_poll.interval()); }

    // The preferences key of a user's current job.
    static QString jobKey(const QString& email);

    static inline const QString kUnknownType = QStringLiteral(
        "Esta versão do app não conhece o tipo de documento que o servidor reconheceu. Atualize o Tessuro e peça de "
        "novo.");
    static inline const QString kProposalFailed =
        QStringLiteral("A proposta automática falhou. O formulário está aberto para preenchimento manual.");
    static inline const QString kNoServer = QStringLiteral(
        "Não foi possível falar com o servidor para propor os campos. O formulário está aberto para preenchimento "
        "manual.");
    static inline const QString kFormChanged = QStringLiteral(
        "O formulário mudou no servidor depois que esta tela foi carregada, e foi remontado agora. Campos que mudaram "
        "de nome aparecem vazios — confira antes de gerar.");
    static inline const QString kConnectionFailure = QStringLiteral("Falha de conexão com o servidor.");
    static inline const QString kSignInToFollow = QStringLiteral(
        "A sessão do Quendra expirou e o andamento parou de ser atualizado. Entre novamente no Tessuro para "
        "acompanhar o documento.");
    static inline const QString kJobElsewhere = QStringLiteral(
        "Já existe um documento em andamento no servidor, pedido em outra sessão. Aguarde a conclusão dele para "
        "pedir outro.");

Q_SIGNALS:
    void changed(const QuendraDocsState& state);

private:
    void publish(QuendraDocsState state);
    // While a job start or an answer transfer is on its way, every change keeps `ocupado`.
    void change(const QuendraDocsChange& change);
    void agendar(std::chrono::milliseconds delay);
    void stopReads();
    void posicionar();
    QCoro::Task<bool> reconsultarCatalogo();
    QCoro::Task<std::optional<RascunhoDoc>> carregarRascunho(QString tipoId);
    void formularioEmBranco(const std::optional<QString>& semente, const QString& aviso);
    void dropProposal();
    std::optional<TipoDocumento> typeInUse() const;
    // The held draft is another type's than `tipoId`.
    bool draftOfAnotherType(const QString& tipoId) const;
    // The dialog shows the job (its progress or outcome).
    bool showsJob() const;
    static std::optional<TipoDocumento> tipoDe(const QList<TipoDocumento>& tipos, const QString& id);

    QuendraDocsRepository& m_repository;
    Preferences& m_preferences;
    Settings m_settings;
    QuendraDocsState m_state;
    QString m_email;
    std::optional<RequestStop> m_proposta;
    QTimer m_poll;
    int m_failuresInARow = 0;   // failed status reads since the last good one
    bool m_requestRunning = false;  // a job start or an answer transfer awaits its answer
    QString m_draftType;        // the type of the held draft
    // Last, so that they go first. Dropped at every change of user (what a
    // wait does for the user before is dropped), and by every proposal start
    // and abandonment.
    LateAnswerGuard m_users;
    LateAnswerGuard m_proposals;
};
