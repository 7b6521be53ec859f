#pragma once

#include "core/async/late_answer_guard.h"
#include "features/suggestions/screen/ef_review_deps.h"
#include "features/suggestions/state/session_mark.h"
#include "features/suggestions/data/suggestion.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class EfButton;
class EfDocxButton;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SnackBar;

// IT's evaluation of a new-assistant EF, on a snapshot of it: the editable
// document, the estimates, the votes so far, and saving, approving towards
// the managers or refusing. A press beside the card or Escape closes it,
// also while an action runs: the action goes on, silently. It covers the
// page it was opened over and goes with it, and closes when the person
// changes; nothing is sent for a session that is over.
class SuggestionDetailDialog final : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int maxWidth = 760;
    static constexpr int maxHeight = 720;
    static constexpr int cornerRadius = 20;

    static inline const QString kSave = QStringLiteral("Salvar");
    static inline const QString kApprove = QStringLiteral("Aprovar e enviar ao gestor");
    static inline const QString kRefuse = QStringLiteral("Recusar");
    static inline const QString kSaved = QStringLiteral("Alterações salvas.");
    static inline const QString kVoteRecorded = QStringLiteral("Voto da TI registrado.");
    static inline const QString kRefused = QStringLiteral("EF recusada.");

    // `snack` shows the outcome once the dialog closed.
    SuggestionDetailDialog(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                           QWidget* parent);
    ~SuggestionDetailDialog() override;

    // The estimate as it would be sent, in its key order.
    Json estimate() const;
    bool isBusy() const { return m_busy; }
    // The votes panel's lines, empty without votes.
    QStringList voteLines() const;

    QPlainTextEdit* efField() const { return m_ef; }
    QLineEdit* prazoField() const { return m_prazo; }
    QLineEdit* valorField() const { return m_valor; }
    QLineEdit* esforcoField() const { return m_esforco; }
    QPlainTextEdit* parecerField() const { return m_parecer; }
    QComboBox* prioridadeBox() const { return m_prioridadeBox; }
    QString prioridade() const { return m_prioridade; }
    EfButton* saveButton() const { return m_save; }
    EfButton* approveButton() const { return m_approve; }
    EfButton* rejectButton() const { return m_reject; }
    EfDocxButton* docxButton() const { return m_docx; }
    SnackBar* ownSnack() const { return m_ownSnack; }

Q_SIGNALS:
    void closed(bool closed);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, QString success);
    void setBusy(bool busy);
    QCoro::Task<void> save();
    QCoro::Task<void> approveToManager();
    QCoro::Task<void> reject();

    Suggestion m_suggestion;
    EfReviewDeps m_deps;
    QPointer<SnackBar> m_snack;
    SessionMark m_session;
    SnackBar* m_ownSnack;
    QPlainTextEdit* m_ef;
    QLineEdit* m_prazo;
    QLineEdit* m_valor;
    QLineEdit* m_esforco;
    QPlainTextEdit* m_parecer;
    QComboBox* m_prioridadeBox;
    QString m_prioridade;
    QList<PlainLabel*> m_votes;
    EfButton* m_reject;
    EfDocxButton* m_docx;
    EfButton* m_save;
    EfButton* m_approve;
    bool m_busy = false;
    LateAnswerGuard m_answers;
};

// Opens the evaluation over `page`; completes when it closes.
QCoro::Task<void> showSuggestionDetail(QWidget* page, Suggestion suggestion, EfReviewDeps deps,
                                       QPointer<SnackBar> snack);
