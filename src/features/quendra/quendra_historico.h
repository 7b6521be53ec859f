#pragma once

#include "features/quendra/cores_do_quendra.h"
#include "features/quendra/quendra_chat_controller.h"
#include "features/quendra/quendra_overlay.h"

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
class QuendraHistoricoRow;
class QuendraTextButton;
class QVBoxLayout;

// One conversation as the history sheet shows it.
struct LinhaDoHistorico {
    QString id;
    QString titulo;
    bool selecionada = false;
    std::optional<QString> consultando;  // "consultando · mm:ss" while a question runs
    bool operator==(const LinhaDoHistorico&) const = default;
};
// The sheet's rows for a chat state, in the order of its conversations.
QList<LinhaDoHistorico> linhasDoHistorico(const QuendraChatState& state);

// "Apagar esta conversa?" with "Cancelar" and "Apagar", laid over its host
// like the sheet, with the focus on "Cancelar" (and its ring, when asked from
// the keyboard). Answers once: "Apagar" true; "Cancelar", Esc, a click beside
// it or its host going away false.
class QuendraConfirmacao final : public QuendraOverlay {
    Q_OBJECT
public:
    static inline const QString kPergunta = QStringLiteral("Apagar esta conversa?");
    static inline const QString kCancelar = QStringLiteral("Cancelar");
    static inline const QString kApagar = QStringLiteral("Apagar");

    QuendraConfirmacao(CoresDoQuendra cores, QWidget* host, bool byKeyboard = false);

    // Opens one over `host` and waits, without a nested loop, for the answer.
    static QCoro::Task<bool> confirmar(QWidget* host, CoresDoQuendra cores, bool byKeyboard);

    QWidget* panel() const { return m_panel; }
    PlainLabel* pergunta() const { return m_pergunta; }
    QuendraTextButton* botaoCancelar() const { return m_cancelar; }
    QuendraTextButton* botaoApagar() const { return m_apagar; }

Q_SIGNALS:
    void respondida(bool apagar);

protected:
    QRect panelRect() const override;
    QList<QWidget*> focusables() const override;
    void place() override;
    void aboutToClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool apagar);

    CoresDoQuendra m_cores;
    QWidget* m_panel;
    PlainLabel* m_pergunta;
    QuendraTextButton* m_cancelar;
    QuendraTextButton* m_apagar;
    bool m_answered = false;
};

// The document assistant's conversations, as a sheet rising from the bottom
// of its host: "Nova conversa", a divider, then one row per conversation
// (title on one line, the current one marked; a running question shows an
// hourglass and "consultando · mm:ss" and has no delete button, the others a
// chat bubble and "Apagar conversa"). Opening a row or "Nova conversa"
// reports it and closes the sheet. A delete asks QuendraConfirmacao first and
// runs `apagar` only after "Apagar"; a question that starts running in that
// conversation meanwhile closes the confirmation as "Cancelar". While that task runs the row's delete
// button ignores presses. mostrar() follows the chat state, reusing rows by
// id, so times tick, deleted conversations go and the focus stays.
class QuendraHistorico final : public QuendraOverlay {
    Q_OBJECT
public:
    static inline const QString kNovaConversa = QStringLiteral("Nova conversa");
    static inline const QString kDicaApagar = QStringLiteral("Apagar conversa");
    static constexpr int kMaxWidth = 640;

    using Apagar = std::function<QCoro::Task<void>(QString chatId)>;

    QuendraHistorico(const QuendraChatState& state, CoresDoQuendra cores, Apagar apagar, QWidget* host);

    void mostrar(const QuendraChatState& state);
    void setCores(const CoresDoQuendra& cores);

    QWidget* panel() const { return m_panel; }
    QuendraHistoricoRow* novaConversa() const { return m_nova; }
    QList<QuendraHistoricoRow*> linhas() const { return m_rows; }
    QuendraHistoricoRow* linha(const QString& chatId) const;
    // The confirmation on screen, if any.
    QuendraConfirmacao* confirmacao() const;

Q_SIGNALS:
    void novaConversaPedida();
    void conversaEscolhida(const QString& chatId);

protected:
    QRect panelRect() const override;
    QList<QWidget*> focusables() const override;
    void place() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(const QString& chatId);
    void askToDelete(const QString& chatId);
    QCoro::Task<void> confirmThenDelete(QString chatId, bool byKeyboard);

    CoresDoQuendra m_cores;
    Apagar m_apagar;
    QWidget* m_panel;
    QuendraHistoricoRow* m_nova;
    QuendraDivider* m_divider;
    QScrollArea* m_scroll;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    QList<QuendraHistoricoRow*> m_rows;
    QSet<QString> m_deleting;  // confirming or deleting
    QString m_confirming;      // the conversation whose delete is being confirmed
};

// One row of the sheet: the open control and, when it may be deleted, the
// delete button. The "Nova conversa" row is one without a delete button.
class QuendraHistoricoRow final : public QWidget {
    Q_OBJECT
public:
    enum class Icone { nova, conversa, consultando };
    class Open;
    class Delete;

    QuendraHistoricoRow(QWidget* parent = nullptr);
    void setLinha(Icone icone, const LinhaDoHistorico& linha, bool apagavel, const CoresDoQuendra& cores);
    const LinhaDoHistorico& linha() const { return m_linha; }
    Icone icone() const { return m_icone; }
    QAbstractButton* botaoAbrir() const;
    QAbstractButton* botaoApagar() const;  // hidden when it may not be deleted
    // The delete button's last press came from a key.
    bool deletePressedByKeyboard() const;

    static constexpr int kHeight = 44;
    static constexpr int kHeightWithSubtitle = 52;

Q_SIGNALS:
    void abrir();
    void apagar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LinhaDoHistorico m_linha;
    Icone m_icone = Icone::conversa;
    Open* m_open;
    Delete* m_delete;
};
