#pragma once

#include "core/async/late_answer_guard.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/data/saved_files.h"
#include "features/quendra/views/bubble.h"
#include "features/quendra/views/colors.h"
#include "features/quendra/views/error_card.h"
#include "features/quendra/views/generation_card.h"
#include "features/quendra/views/history.h"
#include "features/quendra/views/offer_card.h"
#include "widgets/file_picker.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AgentPhotoCache;
class AgentPhotosNotifier;
class AuthController;
class MessageList;
class PlainLabel;
class QMenu;
class AssistantComposer;
class AssistantHeader;
class QuendraArquivoSalvo;
class QuendraWelcome;
class QuendraDocsController;
class QuendraFontesPanel;
class QuendraSubtleButton;
class QuendraHistory;
class QuendraPipeline;
class QuendraRepository;
class QVBoxLayout;
struct DornellUser;
struct QuendraDocsState;

// Shows the document dialog over a widget and completes when it closes.
using QuendraDocumentDialog =
    std::function<QCoro::Task<void>(QWidget* over, QuendraDocsController& controller, CoresDoQuendra cores)>;

struct QuendraScreenDeps {
    AuthController* auth = nullptr;
    QuendraChatController* chat = nullptr;
    QuendraDocsController* docs = nullptr;
    QuendraRepository* repository = nullptr;  // the export of an answer
    std::optional<DownloadsTarget> downloads;
    AgentPhotosNotifier* photos = nullptr;
    AgentPhotoCache* photoCache = nullptr;
    // The back button: to "/hub".
    std::function<void()> back;
    // Absent: the native dialog.
    FilePicker pickFile;
    // Absent: the dialog is not shown.
    QuendraDocumentDialog documentDialog;
    // How long a notice stays above the composer.
    std::chrono::milliseconds noticeTime{12000};
};

// The document assistant's screen: its background art, the header, the
// conversation (the welcome block, or the items with the session note, the
// processing card, the generation card, the downloaded document's chip and
// error) with the sources panel at its right, and the composer. The
// conversation lives in the two controllers, which outlive the screen; the
// screen keeps only the attachment, the notice and the results of exports
// and downloads.
//
// Every view is built once and updated in place whenever a controller
// publishes (the chat controller does so every second while a question
// runs), so text being typed or selected keeps its text, cursor and focus.
// Whatever finishes after the screen closed touches nothing of it.
class QuendraScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAttachmentLimit = 5 * 1024 * 1024;
    static constexpr qint64 kPhotoLimit = 4 * 1024 * 1024;
    static constexpr int kScrollMs = 220;

    QuendraScreen(QuendraScreenDeps deps, std::optional<QString> chat, QWidget* parent = nullptr);
    ~QuendraScreen() override;

    const DornellAgent& agente() const { return m_agente; }
    CoresDoQuendra cores() const;

    AssistantHeader* header() const { return m_header; }
    QuendraSubtleButton* documentChip() const { return m_documentChip; }
    AssistantComposer* composer() const { return m_composer; }
    MessageList* list() const { return m_list; }
    // Built the first time the conversation is empty; none before.
    QuendraWelcome* welcome() const { return m_welcome; }
    QWidget* historySpinner() const { return m_spinner; }
    QuendraFontesPanel* sourcesPanel() const { return m_sourcesPanel; }
    QuendraHistory* historySheet() const { return m_historico; }
    // The view of an item of the conversation (by its id), when built.
    QWidget* viewForItem(const QString& itemId) const;
    // The rows after the items, when shown and built.
    QWidget* sessionNote() const;
    QuendraPipeline* pipeline() const;
    QWidget* resumeCard() const;
    // The card of a proposal newer than the finished job, beside the job's own.
    QWidget* newerProposalCard() const;
    QuendraArquivoSalvo* savedDocumentChip() const;
    PlainLabel* downloadError() const;

    const std::optional<QString>& aviso() const { return m_aviso; }
    bool avisoEhErro() const { return m_avisoEhErro; }
    const std::optional<QString>& attachedImage() const { return m_imagem; }
    const std::optional<QString>& nomeDaImagem() const { return m_nomeDaImagem; }
    const std::optional<QString>& fontesDe() const { return m_fontesDe; }

    // The operations the controls call.
    void enviar(std::optional<QString> texto = std::nullopt);
    QCoro::Task<void> anexar();
    void removeAttachment();
    void avisarNaTela(const QString& texto, bool erro = false);
    void avisar(const QString& texto) { avisarNaTela(texto, true); }
    QCoro::Task<void> abrirHistorico();
    void novaConversa();
    QCoro::Task<void> exportar(MensagemQuendra mensagem);
    QCoro::Task<void> usarNoDocumento(MensagemQuendra mensagem);
    QCoro::Task<void> abrirDocumentos();
    QCoro::Task<void> baixarDocumento();
    void abrirArquivo(const QString& caminho);
    QCoro::Task<void> trocarImagem();
    QCoro::Task<void> removerImagem();
    // The administrators' menu as it opens now; the caller shows it.
    QMenu* buildAdminMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Look {
        bool dark = false;
        bool admin = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    const DornellUser* userEmail() const;
    QString email() const;
    bool dark() const;

    QCoro::Task<void> abrir();
    void rolarParaOFim();
    void buildContent();
    void refresh();
    void refreshList(const QuendraChatState& chat, const QuendraDocsState& docs);
    QWidget* buildView(quint64 key, QWidget* parent);
    int estimateHeight(quint64 key, int width) const;
    quint64 keyOf(const QString& itemId);
    const ItemDaConversa* itemFor(quint64 key) const;
    void updateItemView(quint64 key, const ItemDaConversa& item);
    QuendraBolha::Values bubbleValues(const MensagemQuendra& mensagem) const;
    QuendraBolha::Actions bubbleActions(const QuendraBolha::Values& valores);
    QuendraCartaoDeOferta::Actions offerActions(const OfertaDeDocumento& oferta);
    QuendraBlocoDeErro::Actions errorActions(const BlocoDeErro& bloco);
    QuendraCartaoDeRetomada::Actions resumeActions(const QuendraDocsState& docs);
    QuendraCartaoDeRetomada::Actions newerProposalActions();
    // Hands a view its values and actions; `built` when the list already holds it.
    void applyItem(QWidget* view, quint64 key, const ItemDaConversa& item, bool built);
    void toggleSources(const MensagemQuendra& mensagem);
    void closeSources();
    QCoro::Task<void> sendNow(QString email, QString texto, std::optional<QString> imagem, bool asQuestion);
    // An offer answered as a question while the conversation cannot take one:
    // its text waits in the composer, and a notice says so.
    void keepForLater(const OfertaDeDocumento& oferta);
    QCoro::Task<void> prepareOffer(OfertaDeDocumento oferta);
    // The job's own card: its progress or outcome, past a newer proposal.
    QCoro::Task<void> followJob();
    QCoro::Task<void> showDialog();
    QCoro::Task<std::optional<PickedFile>> chooseFile(QStringList extensions);

    QuendraScreenDeps d;
    std::optional<QString> m_routeChat;
    DornellAgent m_agente;
    Look m_look;
    bool m_opened = false;
    // Opened on a conversation it does not show yet: until that one has been
    // asked for, the screen shows it on its way, not an empty one's welcome.
    bool m_awaitingRoute = false;
    void routeSettled();

    // The screen's own state.
    std::optional<QList<FonteQuendra>> m_fontesAbertas;
    std::optional<QString> m_fontesDe;
    std::optional<QString> m_sourcesChat;  // the conversation of that answer
    std::optional<QString> m_imagem;
    std::optional<QString> m_nomeDaImagem;
    std::optional<QString> m_aviso;
    bool m_avisoEhErro = false;
    // An offer's text put back in the composer, to be sent as a question.
    std::optional<QString> m_asQuestion;
    QSet<QString> m_exportando;  // answers whose export runs; each ends its own
    QHash<QString, QString> m_errosDaExportacao;
    QHash<QString, QString> m_arquivosExportados;
    std::optional<QString> m_documentoSalvo;
    std::optional<QString> m_erroDoDownload;

    // Views.
    QWidget* m_art = nullptr;
    QWidget* m_content = nullptr;
    AssistantHeader* m_header = nullptr;
    QuendraSubtleButton* m_documentChip = nullptr;
    QWidget* m_middle = nullptr;
    QWidget* m_spinner = nullptr;
    QuendraWelcome* m_welcome = nullptr;
    QVBoxLayout* m_conversationStack = nullptr;  // the spinner, the welcome block, the list
    MessageList* m_list = nullptr;
    QuendraFontesPanel* m_sourcesPanel = nullptr;
    AssistantComposer* m_composer = nullptr;
    QPointer<QuendraHistory> m_historico;

    // The list's keys: one per item id for the life of the screen, then the
    // fixed rows after the items.
    QHash<QString, quint64> m_keys;
    quint64 m_nextKey = 1;
    QList<ItemDaConversa> m_itens;
    QHash<quint64, qsizetype> m_index;  // key -> place in m_itens
    // What each built bubble last showed of the screen's own state.
    struct BubbleShown {
        bool exportando = false;
        QString erro;
        QString arquivo;
        bool use = false;
        bool operator==(const BubbleShown&) const = default;
    };
    QHash<quint64, BubbleShown> m_bubbleShown;
    LateAnswerGuard m_guard;  // last: goes first
};
