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
class QHBoxLayout;
class QMenu;
class QVBoxLayout;
class SnackBar;
struct SuggestionsState;

// One EF of the IT inbox: kind and status, the status menu of an
// improvement, the download and delete, the document, who sent it and when,
// and for a new assistant its estimates and "Avaliar EF".
class SuggestionCard final : public EfCard {
    Q_OBJECT
public:
    static inline const QString kChangeStatus = QStringLiteral("Mudar status");
    static inline const QString kDelete = QStringLiteral("Excluir");
    static inline const QString kReview = QStringLiteral("Avaliar EF");

    // `page` is what the evaluation dialog opens over, and goes with.
    SuggestionCard(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                   QPointer<QWidget> page, QWidget* parent = nullptr);

    // Chip texts in order: kind, status, then the estimate chips.
    QStringList chipTexts() const;
    QString requesterLine() const;
    QString dateText() const;
    // Of an improvement only.
    EfButton* statusButton() const { return isBot() ? nullptr : m_statusButton; }
    QMenu* statusMenu() const;
    EfButton* deleteButton() const { return m_delete; }
    // Of a new assistant only.
    EfButton* evaluateButton() const { return isBot() ? m_evaluate : nullptr; }
    EfDocxButton* docxButton() const { return m_docx; }
    bool hasWorkUnderWay() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showSuggestion() override;

private:
    QCoro::Task<void> confirmDelete();
    bool isBot() const { return suggestion().category == SuggestionCategory::bot; }

    EfReviewDeps m_deps;
    QPointer<SnackBar> m_snack;
    QPointer<QWidget> m_page;
    QStringList m_chips;
    QString m_requester;
    QString m_date;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_headerChips;
    QHBoxLayout* m_estimateChips;
    // What shows the EF, made anew when it changes; the controls stay.
    QList<QWidget*> m_shown;
    QWidget* m_estimates;
    EfButton* m_statusButton;
    mutable QMenu* m_statusMenu = nullptr;
    EfButton* m_delete;
    EfButton* m_evaluate;
    EfDocxButton* m_docx;
    bool m_deleting = false;  // the delete's question is open, or the delete runs
    LateAnswerGuard m_answers;
};

// "/suggestions": the IT team's inbox of every EF the back end lists.
class SuggestionsScreen final : public EfListPage {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Sugestões");
    static inline const QString kEmpty = QStringLiteral("Nenhuma sugestão ainda");
    static inline const QString kEmptyDetail =
        QStringLiteral("As sugestões enviadas pelos colaboradores aparecerão aqui.");
    static inline const QString kServerNotUpdated = QStringLiteral("Servidor ainda não atualizado");
    static inline const QString kFailed = QStringLiteral("Não foi possível carregar as sugestões");

    explicit SuggestionsScreen(EfReviewDeps deps, QWidget* parent = nullptr);

    QList<SuggestionCard*> cards() const { return cardsShown<SuggestionCard>(); }

protected:
    QWidget* failureView(bool serverNotUpdated) override;
    QWidget* emptyView() override;
    EfCard* makeCard(const Suggestion& suggestion, QWidget* column) override;
};
