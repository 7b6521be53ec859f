#pragma once

#include "core/async/late_answer_guard.h"
#include "features/quendra/views/colors.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/views/overlay.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class PlainLabel;
class QAbstractButton;
class QScrollArea;
class QuendraDivider;
class QuendraHistoryRow;
class QuendraTextButton;
class QVBoxLayout;

// One conversation as the history sheet shows it.
struct HistoryEntry {
    QString id;
    QString titulo;
    bool selected = false;
    std::optional<QString> proposing;  // "consultando · mm:ss" while a question runs
    bool operator==(const HistoryEntry&) const = default;
};
// The sheet's rows for a chat state, in the order of its conversations.
QList<HistoryEntry> historyEntries(const QuendraChatState& state);

// "Apagar esta conversa?" with "Cancelar" and "Apagar", laid over its host
// like the sheet, with the focus on "Cancelar" (and its ring, when asked from
// the keyboard). Answers once: "Apagar" true; "Cancelar", Esc, a click beside
// it or its host going away false.
class QuendraConfirmation final : public QuendraOverlay {
    Q_OBJECT
public:
    static inline const QString kQuestion = QStringLiteral("Apagar esta conversa?");
    static inline const QString kCancel = QStringLiteral("Cancelar");
    static inline const QString kDelete = QStringLiteral("Apagar");

    QuendraConfirmation(CoresDoQuendra cores, QWidget* host, bool byKeyboard = false);

    // Opens one over `host` and waits, without a nested loop, for the answer.
    static QCoro::Task<bool> confirmar(QWidget* host, CoresDoQuendra cores, bool byKeyboard);

    QWidget* panel() const { return m_panel; }
    PlainLabel* pergunta() const { return m_pergunta; }
    QuendraTextButton* cancelButton() const { return m_cancelar; }
    QuendraTextButton* deleteButton() const { return m_confirmDelete; }

Q_SIGNALS:
    void answered(bool deleteChat);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void aboutToClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool deleteChat);

    CoresDoQuendra m_cores;
    QWidget* m_panel;
    PlainLabel* m_pergunta;
    QuendraTextButton* m_cancelar;
    QuendraTextButton* m_confirmDelete;
    bool m_answered = false;
};

// The document assistant's conversations, as a sheet rising from the bottom
// of its host: "Nova conversa", a divider, then one row per conversation
// (title on one line, the current one marked; a running question shows an
// hourglass and "consultando · mm:ss" and has no delete button, the others a
// chat bubble and "Apagar conversa"). Opening a row or "Nova conversa"
// reports it and closes the sheet. A delete asks QuendraConfirmation first and
// runs `deleteChat` only after "Apagar"; a question that starts running in that
// conversation meanwhile closes the confirmation as "Cancelar". While that task runs the row's delete
// button ignores presses; when it fails, a line under the divider says so
// until the next delete. present() follows the chat state, reusing rows by
// id, so times tick, deleted conversations go and the focus stays.
class QuendraHistory final : public QuendraOverlay {
    Q_OBJECT
public:
    static inline const QString kNewConversation = QStringLiteral("Nova conversa");
    static inline const QString kDeleteHint = QStringLiteral("Apagar conversa");
    static inline const QString kDeleteFailed = QStringLiteral("Não foi possível apagar a conversa agora.");
    static constexpr int kMaxWidth = 640;

    using DeleteChat = std::function<QCoro::Task<void>(QString chatId)>;

    QuendraHistory(const QuendraChatState& state, CoresDoQuendra cores, DeleteChat deleteChat, QWidget* host);

    void present(const QuendraChatState& state);
    void setCores(const CoresDoQuendra& cores);

    QWidget* panel() const { return m_panel; }
    QuendraHistoryRow* novaConversa() const { return m_nova; }
    QList<QuendraHistoryRow*> linhas() const { return m_rows; }
    QuendraHistoryRow* linha(const QString& chatId) const;
    // The confirmation on screen, if any.
    QuendraConfirmation* confirmacao() const;
    // The line that tells of a failed delete; hidden until one fails.
    PlainLabel* deleteFailure() const { return m_deleteFailure; }

Q_SIGNALS:
    void newConversationRequested();
    void conversationChosen(const QString& chatId);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void choose(const QString& chatId);
    void askToDelete(const QString& chatId);
    QCoro::Task<void> confirmThenDelete(QString chatId, bool byKeyboard);

    CoresDoQuendra m_cores;
    DeleteChat m_confirmDelete;
    QWidget* m_panel;
    QuendraHistoryRow* m_nova;
    QuendraDivider* m_divider;
    PlainLabel* m_deleteFailure;
    QScrollArea* m_scroll;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    QList<QuendraHistoryRow*> m_rows;
    QSet<QString> m_deleting;  // confirming or deleting
    QString m_confirming;      // the conversation whose delete is being confirmed
    LateAnswerGuard m_guard;   // last: goes first
};

// One row of the sheet: the open control and, when it may be deleted, the
// delete button. The "Nova conversa" row is one without a delete button.
class QuendraHistoryRow final : public QWidget {
    Q_OBJECT
public:
    enum class Icon { nova, conversa, proposing };
    class Open;
    class Delete;

    QuendraHistoryRow(QWidget* parent = nullptr);
    void setEntry(Icon icone, const HistoryEntry& linha, bool deletable, const CoresDoQuendra& cores);
    const HistoryEntry& linha() const { return m_linha; }
    Icon icone() const { return m_icone; }
    QAbstractButton* openButton() const;
    QAbstractButton* deleteButton() const;  // hidden when it may not be deleted
    // The delete button's last press came from a key.
    bool deletePressedByKeyboard() const;

    static constexpr int kHeight = 44;
    static constexpr int kHeightWithSubtitle = 52;

Q_SIGNALS:
    void abrir();
    void deleteChat();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HistoryEntry m_linha;
    Icon m_icone = Icon::conversa;
    Open* m_open;
    Delete* m_delete;
};
