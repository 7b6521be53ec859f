#pragma once

#include "core/async/late_answer_guard.h"
#include "features/suggestions/screen/ef_list_page.h"
#include "features/suggestions/data/suggestion.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class EfButton;
class EfDocxButton;
class PlainLabel;
class QVBoxLayout;
class SnackBar;
struct SuggestionsState;

// One EF waiting for the managers: who asked, the document, IT's
// evaluation, the download, and the vote with an optional comment.
class ApprovalCard final : public EfCard {
    Q_OBJECT
public:
    static inline const QString kApprove = QStringLiteral("Aprovar");
    static inline const QString kRefuse = QStringLiteral("Recusar");
    static inline const QString kApproved = QStringLiteral("EF aprovada!");
    static inline const QString kRefused = QStringLiteral("EF recusada.");

    ApprovalCard(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                 QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool hasWorkUnderWay() const override;
    EfButton* approveButton() const { return m_approve; }
    EfButton* refuseButton() const { return m_refuse; }
    EfDocxButton* docxButton() const { return m_docx; }
    // The four evaluation chips' texts, in order.
    QStringList infoTexts() const;
    // The parecer line, or none.
    PlainLabel* parecer() const { return m_parecer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showSuggestion() override;

private:
    QCoro::Task<void> decide(bool approved);
    void setBusy(bool busy);

    EfReviewDeps m_deps;
    QPointer<SnackBar> m_snack;
    EfButton* m_approve;
    EfButton* m_refuse;
    EfDocxButton* m_docx;
    PlainLabel* m_parecer = nullptr;
    QStringList m_info;
    QVBoxLayout* m_layout;
    QWidget* m_shown = nullptr;  // who asked, the document, IT's evaluation
    bool m_busy = false;
    bool m_asking = false;  // the vote's question is open
    LateAnswerGuard m_answers;
};

// "/approvals": the EFs that IT evaluated and that wait for the user's vote
// as a manager, from the shared EF list.
class ApprovalsScreen final : public EfListPage {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Aprovações");
    static inline const QString kEmpty = QStringLiteral("Nenhuma aprovação pendente");
    static inline const QString kServerNotUpdated = QStringLiteral("Servidor ainda não atualizado");
    static inline const QString kFailed = QStringLiteral("Não foi possível carregar.");

    explicit ApprovalsScreen(EfReviewDeps deps, QWidget* parent = nullptr);

    QList<ApprovalCard*> cards() const { return cardsShown<ApprovalCard>(); }

protected:
    QWidget* failureView(bool serverNotUpdated) override;
    QWidget* emptyView() override;
    bool listed(const Suggestion& suggestion) const override;
    EfCard* makeCard(const Suggestion& suggestion, QWidget* column) override;
};
