#pragma once

#include "core/async/late_answer_guard.h"
#include "features/chat_atendimento/state/service_desk_chat.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChatButton;
class ComposerField;
class CronometroBar;
class LazyCardColumn;
class MessageList;
class PlainLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RoundIconButton;
class SmallSpinner;
class SnackBar;
class TextBlock;
class TicketCard;
class TicketRow;
class QLineEdit;
class QTimer;

// The service-desk chat panel, docked in the home screen or inside the
// floating ball's window: the header, the not-enabled banner, the stopwatch
// bar, the ticket area, the error banner, the conversation, the prints
// waiting to go and the input. It draws a ServiceDeskChat of its own and
// calls its operations; the host's callbacks pick the variant and the
// header's buttons.
class ChatAtendimentoPanel final : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onFechar;  // required: Esc and the minus button
        int largura = 420;
        std::function<void()> onAbrirHub;  // given: the ball variant
        std::function<void()> onEncerrar;
        std::function<void()> onSoltar;
        std::function<void(QPointF)> onCabecalhoPanStart;
        std::function<void(QPointF)> onCabecalhoPanUpdate;
        std::function<void(QPointF)> onCabecalhoPanEnd;
        std::function<void()> onCabecalhoPanCancel;
    };

    static inline const QString kTitle = QStringLiteral("Atendimento");
    static inline const QString kBallTitle = QStringLiteral("Chat de Apontamento");
    static inline const QString kCloseTip = QStringLiteral("Fechar (Esc)");
    static inline const QString kCollapseTip = QStringLiteral("Recolher para a bolinha (Esc)");
    static inline const QString kDetachTip = QStringLiteral(
        "Soltar como bolinha flutuante — o chat sai desta janela e fica por cima de tudo, mesmo com o Tessuro "
        "fechado");
    static inline const QString kOpenHubTip = QStringLiteral("Abrir o Tessuro");
    static inline const QString kEndTip = QStringLiteral("Encerrar o Chat de Apontamento");
    static inline const QString kAreaClosedTip = QStringLiteral("Buscar chamado");
    static inline const QString kAreaOpenTip = QStringLiteral("Esconder");
    static inline const QString kInputHint = QStringLiteral("Descreva o atendimento… (Ctrl+V cola print)");
    static inline const QString kPasteTip = QStringLiteral("Colar print da área de transferência (Ctrl+V)");
    static inline const QString kSendTip = QStringLiteral("Enviar");
    static inline const QString kNumberHint = QStringLiteral("Nº do chamado (ex.: 212145)");
    static inline const QString kBannerTail = QStringLiteral(
        " Consultar chamado funciona; gravar apontamento não, porque o Chamadex exige o código de atendente.");
    static inline const QString kEmpty = QStringLiteral("Nenhum chamado em aberto atribuído a você.");
    static inline const QString kListFailure = QStringLiteral("Não foi possível carregar a lista.");
    // Nobody signed in (the floating ball reads the main window's session).
    static inline const QString kSignInElsewhere =
        QStringLiteral("Entre no Tessuro pela janela principal para usar o Chat de Apontamento.");
    static constexpr int kTickMs = 1000;
    static constexpr int kAreaMaxHeight = 320;

    // Without `deps` only the frame shows (a host that has no service desk).
    ChatAtendimentoPanel(Params params, std::optional<ServiceDeskChatDeps> deps, QWidget* parent = nullptr);
    // The docked form of the home screen.
    ChatAtendimentoPanel(std::function<void()> onFechar, int largura, std::function<void()> onSoltar = {},
                         std::optional<ServiceDeskChatDeps> deps = std::nullopt, QWidget* parent = nullptr);
    ~ChatAtendimentoPanel() override;

    QString title() const;
    QString subtitle() const;
    ServiceDeskChat* chat() const { return m_chat; }
    RoundIconButton* closeButton() const { return m_close; }
    RoundIconButton* detachButton() const { return m_detach; }  // null without onSoltar
    RoundIconButton* openHubButton() const { return m_openHub; }
    RoundIconButton* endButton() const { return m_end; }
    RoundIconButton* areaToggle() const { return m_areaToggle; }
    QWidget* headerTitleBlock() const { return m_titleBlock; }
    QWidget* notEnabledBanner() const { return m_banner; }
    QString bannerText() const;
    PlainLabel* errorBanner() const { return m_erro; }
    CronometroBar* cronometroBar() const { return m_bar; }
    QScrollArea* ticketArea() const { return m_area; }
    QLineEdit* numberField() const { return m_numberField; }
    RoundIconButton* searchButton() const { return m_search; }
    PlainLabel* lookupError() const { return m_erroBusca; }
    TicketCard* foundCard() const { return m_achado; }
    // The portfolio's rows placed near the view, in order (the rest are made as a scroll nears them).
    QList<TicketRow*> rows() const;
    LazyCardColumn* rowsColumn() const { return m_rowsColumn; }
    TicketCard* expandedCard() const { return m_expandido; }
    QString areaText() const;  // the portfolio's notes: progress, empty list, failure, aviso
    TextBlock* emptyHelp() const { return m_help; }
    MessageList* conversation() const { return m_list; }
    // The bubbles' texts in order (built or not).
    QStringList bubbleTexts() const;
    QList<QWidget*> thumbnails() const;
    PlainLabel* printsNote() const { return m_printsNote; }
    ComposerField* input() const { return m_input; }
    RoundIconButton* pasteButton() const { return m_paste; }
    RoundIconButton* sendButton() const { return m_send; }
    bool sendingShown() const;
    SnackBar* snackBar() const { return m_snack; }
    // Reads the clipboard as Ctrl+V does.
    void colar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void buildBody();
    void refresh();
    void refreshArea();
    // The ticket area's height for a panel laid out in `rect`.
    void fitTicketArea(const QRect& rect);
    void refreshPortfolio();
    void placeRows(const QList<Chamado>& chamados, std::optional<qint64> expandido);
    QWidget* entryAt(qsizetype index);
    void refreshPrints();
    void refreshStopwatch();
    bool pasteMime(const class QMimeData* mime);
    void iniciarCronometro(qint64 codigo);
    QWidget* buildBubble(quint64 key, QWidget* parent);

    Params m_params;
    std::optional<ServiceDeskChatDeps> m_deps;
    ServiceDeskChat* m_chat = nullptr;

    PlainLabel* m_title = nullptr;
    PlainLabel* m_subtitle = nullptr;
    QWidget* m_titleBlock = nullptr;
    RoundIconButton* m_areaToggle = nullptr;
    RoundIconButton* m_detach = nullptr;
    RoundIconButton* m_openHub = nullptr;
    RoundIconButton* m_close = nullptr;
    RoundIconButton* m_end = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_banner = nullptr;
    TextBlock* m_bannerText = nullptr;
    QWidget* m_bannerIcon = nullptr;
    CronometroBar* m_bar = nullptr;
    QScrollArea* m_area = nullptr;
    int m_areaWanted = 0;  // what the area holds, up to kAreaMaxHeight
    QWidget* m_areaBorder = nullptr;
    QWidget* m_areaContent = nullptr;
    QVBoxLayout* m_areaColumn = nullptr;
    QLineEdit* m_numberField = nullptr;
    class QAction* m_hashAction = nullptr;
    RoundIconButton* m_search = nullptr;
    SmallSpinner* m_searchSpinner = nullptr;
    PlainLabel* m_erroBusca = nullptr;
    QWidget* m_achadoSlot = nullptr;
    TicketCard* m_achado = nullptr;
    QWidget* m_portfolio = nullptr;
    SmallSpinner* m_portfolioSpinner = nullptr;
    SmallSpinner* m_progressSpinner = nullptr;
    PlainLabel* m_listFailure = nullptr;
    QWidget* m_progress = nullptr;
    PlainLabel* m_progressText = nullptr;
    QWidget* m_progressBar = nullptr;
    PlainLabel* m_empty = nullptr;
    QWidget* m_notice = nullptr;
    TextBlock* m_noticeText = nullptr;
    // The portfolio's rows, kept by ticket number (a ticket without one by
    // its place) while it stays in the portfolio and updated in place; only
    // those near the view are made. The open ticket's card stands in its row's place.
    LazyCardColumn* m_rowsColumn = nullptr;
    QList<qint64> m_rowKeys;
    QList<Chamado> m_rowTickets;
    QHash<qint64, TicketRow*> m_rowOf;
    QWidget* m_expandedHolder = nullptr;
    qint64 m_expandedKey = 0;
    TicketCard* m_expandido = nullptr;
    Chamado m_expandedTicket;
    std::optional<Chamado> m_achadoShown;
    // Bumped when the portfolio may hold another list, and at a theme change
    // (the cards take their colours when they are made).
    quint64 m_carteiraVersion = 1;
    bool m_personChanged = false;
    quint64 m_carteiraPlaced = 0;
    quint64 m_themeVersion = 1;
    quint64 m_cardsTheme = 0;
    PlainLabel* m_erro = nullptr;
    QStackedWidget* m_conversa = nullptr;
    TextBlock* m_help = nullptr;
    SmallSpinner* m_checkingSpinner = nullptr;  // a session found is being checked
    quint64 m_checkingTheme = 0;
    QWidget* m_inputBand = nullptr;
    MessageList* m_list = nullptr;
    QWidget* m_thumbs = nullptr;
    PlainLabel* m_printsNote = nullptr;
    QList<quint64> m_thumbIds;
    ComposerField* m_input = nullptr;
    RoundIconButton* m_paste = nullptr;
    RoundIconButton* m_send = nullptr;
    SmallSpinner* m_sending = nullptr;
    SnackBar* m_snack = nullptr;
    QTimer* m_relogio = nullptr;
    bool m_writingInput = false;
    QPointer<QWidget> m_dialog;
    LateAnswerGuard m_answers;
};
