#pragma once

#include "core/async/late_answer_guard.h"
#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/pressable_widget.h"
#include "features/folder_access/data/folder_request.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AuthController;
class ChatButton;
class Clock;
class FolderGrantedNotifier;
class FolderRepository;
class FolderRequestsNotifier;
class LazyCardColumn;
class PlainLabel;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SmallSpinner;
class SnackBar;
class SuggestionAreasProvider;
class SuggestionAreasWatch;

struct FolderAccessScreenDeps {
    FolderRepository* repository = nullptr;
    FolderRequestsNotifier* requests = nullptr;
    FolderGrantedNotifier* granted = nullptr;
    SuggestionAreasProvider* areas = nullptr;
    AuthController* auth = nullptr;
    const Clock* clock = nullptr;
    std::function<void()> back;
    // How often the lists are reloaded while the worker has work in the history.
    std::chrono::milliseconds followUpPeriod{8000};
};

namespace folder_access_screen {

// One of the two permission choices: a title over a description.
class PermissionTile final : public PressableWidget {
    Q_OBJECT
public:
    PermissionTile(FolderPermission permission, QWidget* parent = nullptr);
    FolderPermission permission() const { return m_permission; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }

private:
    FolderPermission m_permission;
    bool m_chosen = false;
};

// The closed part of a history row: path and the line below it, then at the
// right the spinner, the badge, the copy button and the arrow, in that
// order. The spinner and the copy button are its children, placed by it.
// Pressing it elsewhere toggles the row when it can open.
class FolderLogHeader final : public PressableWidget {
    Q_OBJECT
public:
    explicit FolderLogHeader(QWidget* parent = nullptr);
    void setRequest(const FolderRequest& request, bool open);
    // The controls it places; the spinner may come later, when first needed.
    void setControls(SmallSpinner* spinner, QWidget* copy);
    QString secondLine() const { return m_second; }
    QSize sizeHint() const override;
    // Where the badge and the arrow are drawn (the arrow's is empty when the row cannot open).
    QRectF badgeRect() const { return m_badge; }
    QRectF arrowRect() const { return m_arrow; }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    FolderRequest m_request;
    QString m_second;
    bool m_open = false;
    QPointer<SmallSpinner> m_spinner;
    QPointer<QWidget> m_copy;
    QRectF m_badge;
    QRectF m_arrow;
    int m_textRight = 0;
};

// One history row: the header, and when open the request's log (or its
// steps) painted below it. Rows far out of view are given back; the screen
// keeps which requests are open, by id, and makes a row open again.
class FolderLogRow final : public QWidget {
    Q_OBJECT
public:
    FolderLogRow(const FolderRequest& request, bool open, QWidget* parent = nullptr);
    void setRequest(const FolderRequest& request);
    const FolderRequest& request() const { return m_request; }
    bool isOpen() const { return m_open; }
    // Toggles when the request can open; nothing otherwise.
    void toggle();
    void collapse();
    FolderLogHeader* header() const { return m_header; }
    ChatButton* copyButton() const { return m_copy; }
    // Made the first time the request is in progress.
    SmallSpinner* spinner() const { return m_spinner; }
    // The open lines' main texts and sub-lines, and whether each is a failure.
    struct Line {
        QString text;
        QString sub;
        bool failure = false;
    };
    QList<Line> lines() const;
    // Where each open line's mark, text and sub-line are painted at `width`.
    struct PlacedLine {
        Line line;
        QRect mark;
        QRect text;
        QRect sub;  // null without a sub-line
    };
    QList<PlacedLine> placeLines(int width) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static inline const QString kCopy = QStringLiteral("Copiar comprovante");

Q_SIGNALS:
    void copyRequested();
    // Opened or closed by the person.
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void linesChanged();

    FolderRequest m_request;
    bool m_open = false;
    FolderLogHeader* m_header;
    SmallSpinner* m_spinner = nullptr;
    ChatButton* m_copy;
};

// One of the own requests: path, permission and area, and the status badge,
// all painted (it holds nothing to press).
class MineCard final : public QWidget {
    Q_OBJECT
public:
    explicit MineCard(const FolderRequest& request, QWidget* parent = nullptr);
    const FolderRequest& request() const { return m_request; }
    QString secondLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FolderRequest m_request;
};

}  // namespace folder_access_screen

// Network-folder access: the request form, the area managers' pending
// decisions, one's own requests, the revocable accesses and the history with
// its event log and receipts, followed while the worker has work to do.
class FolderAccessScreen final : public QWidget {
    Q_OBJECT
public:
    explicit FolderAccessScreen(FolderAccessScreenDeps deps, QWidget* parent = nullptr);
    ~FolderAccessScreen() override;

    static inline const QString kTitle = QStringLiteral("Acesso a pastas");
    static inline const QString kSent = QStringLiteral("Solicitação enviada ao gestor da área.");
    static inline const QString kChooseArea = QStringLiteral("Escolha a área (define quem aprova).");
    static inline const QString kServerNotUpdated = QStringLiteral("Servidor ainda não atualizado.");
    static inline const QString kSendFailed = QStringLiteral("Não foi possível enviar a solicitação.");
    static inline const QString kApproved = QStringLiteral("Aprovado — o acesso será aplicado.");
    static inline const QString kDenied = QStringLiteral("Solicitação negada.");
    static inline const QString kDecisionFailed = QStringLiteral("Não foi possível registrar a decisão.");
    static inline const QString kRevocationScheduled = QStringLiteral("Revogação agendada.");
    static inline const QString kRevokeFailed = QStringLiteral("Não foi possível revogar.");
    static inline const QString kCopied = QStringLiteral("Comprovante copiado — cole no chamado ou e-mail.");
    static inline const QString kListsFailed = QStringLiteral("Não foi possível carregar as solicitações.");
    static inline const QString kAreasFailed = QStringLiteral("Não foi possível carregar as áreas.");
    static inline const QString kNoAreas =
        QStringLiteral("Nenhuma área cadastrada. Peça ao admin para configurar os aprovadores.");
    static inline const QString kNoRequests = QStringLiteral("Você ainda não solicitou acesso a pastas.");
    static inline const QString kNoRecords = QStringLiteral("Nenhum registro ainda.");

    QLineEdit* pathField() const { return m_path; }
    QPlainTextEdit* justificationField() const { return m_justification; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* areaBox() const { return m_areaBox; }
    ChatButton* areaRetryButton() const { return m_areaRetry; }
    folder_access_screen::PermissionTile* tile(FolderPermission permission) const;
    ChatButton* submitButton() const { return m_submit; }
    ChatButton* backButton() const { return m_back; }
    SnackBar* snackBar() const { return m_snack; }
    // The history rows made near the view, in the order shown.
    QList<folder_access_screen::FolderLogRow*> historyRows() const;
    // How many requests the filtered history holds.
    qsizetype historyCount() const { return m_shownAt.size(); }
    LazyCardColumn* historyColumn() const { return m_history; }
    QScrollArea* pageScroll() const { return m_scroll; }
    // Every plain text the page shows now, for tests.
    QStringList texts() const;
    bool isSubmitting() const { return m_submitting; }
    bool isFollowingUp() const;
    QString selectedArea() const { return m_selectedArea; }
    FolderPermission chosenPermission() const { return m_permission; }

    QCoro::Task<void> submit();
    QCoro::Task<void> decide(FolderRequest request, bool approve);
    QCoro::Task<void> revoke(FolderRequest request);
    void copy(const FolderRequest& request);

    // The history sorted newest first and filtered by the search text.
    static QList<FolderRequest> filtrar(const QList<FolderRequest>& history, const QString& searchText);
    // The lower-cased text a search looks into.
    static QString haystackOf(const FolderRequest& request);

private:
    void build();
    QWidget* buildRequestCard();
    QWidget* sectionHeader(const QString& title, ChatIcons::Glyph glyph, const QColor& color,
                           std::function<void()> refresh, PlainLabel** failure = nullptr);
    void showAreas();
    void showRequests();
    void showGranted();
    void showPending();
    void showMine();
    QWidget* mineCardAt(qsizetype index);
    void showHistory();
    void filterHistory();
    QWidget* historyRowAt(qsizetype index);
    bool giveBackRow(qsizetype index, QWidget* row);
    bool giveBackMine(qsizetype index, QWidget* card);
    void choosePermission(FolderPermission permission);
    void reloadBoth();
    void afterFrame();
    void ajustarAcompanhamento(bool anyInProgress);
    void message(const QString& text, int look);
    FolderRequestsBundle bundle() const;

    FolderAccessScreenDeps m_deps;
    std::unique_ptr<SuggestionAreasWatch> m_areasWatch;
    QString m_selectedArea;
    FolderPermission m_permission = FolderPermission::leitura;
    bool m_submitting = false;
    QString m_searchText;
    QTimer* m_followUp = nullptr;
    bool m_frameQueued = false;

    ChatButton* m_back = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_path = nullptr;
    QComboBox* m_areaBox = nullptr;
    PlainLabel* m_areaNotice = nullptr;
    QWidget* m_areaFailure = nullptr;
    ChatButton* m_areaRetry = nullptr;
    QList<folder_access_screen::PermissionTile*> m_tiles;
    QPlainTextEdit* m_justification = nullptr;
    ChatButton* m_submit = nullptr;
    SmallSpinner* m_submitSpinner = nullptr;
    QWidget* m_pendingBox = nullptr;
    QVBoxLayout* m_pendingLayout = nullptr;
    PlainLabel* m_mineEmpty = nullptr;
    LazyCardColumn* m_mine = nullptr;
    // The own requests as placed, and the cards made for them by id.
    QList<FolderRequest> m_mineList;
    QHash<QString, folder_access_screen::MineCard*> m_mineCards;
    PlainLabel* m_mineFailure = nullptr;
    QWidget* m_grantedBox = nullptr;
    QVBoxLayout* m_grantedLayout = nullptr;
    PlainLabel* m_historyFailure = nullptr;
    QLineEdit* m_search = nullptr;
    LazyCardColumn* m_history = nullptr;
    PlainLabel* m_historyEmpty = nullptr;
    // The history newest first, each with its search text (made again only
    // for a request that changed); the positions the search lets through;
    // the rows made so far, by request id.
    struct HistoryEntry {
        FolderRequest request;
        QString haystack;
    };
    QList<HistoryEntry> m_entries;
    QList<qsizetype> m_shownAt;
    QList<QString> m_shownIds;
    QHash<QString, folder_access_screen::FolderLogRow*> m_rows;
    // The requests whose rows are open: a row given back and made again opens again.
    QSet<QString> m_openIds;
    // What the other sections were last built from: a reload that brings
    // the same lists rebuilds nothing.
    std::optional<QList<FolderRequest>> m_shownPending;
    QList<qint64> m_shownDays;
    std::optional<QList<FolderRequest>> m_shownMine;
    std::optional<QList<FolderRequest>> m_shownGranted;
    SnackBar* m_snack = nullptr;
    LateAnswerGuard m_answers;
};
