#pragma once

#include "features/ef_review/ef_list_page.h"
#include "features/suggestions/suggestion.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class EfButton;
class EfDocxButton;
class QMenu;
class QVBoxLayout;
class SnackBar;
struct SuggestionsState;

// One EF of the IT inbox: kind and status, the status menu of an
// improvement, the download and delete, the document, who sent it and when,
// and for a new assistant its estimates and "Avaliar EF".
class SuggestionCard final : public QFrame {
    Q_OBJECT
public:
    static inline const QString kMudarStatus = QStringLiteral("Mudar status");
    static inline const QString kExcluir = QStringLiteral("Excluir");
    static inline const QString kAvaliar = QStringLiteral("Avaliar EF");

    SuggestionCard(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                   QWidget* parent = nullptr);

    const QString& id() const { return m_suggestion.id; }
    // Chip texts in order: kind, status, then the estimate chips.
    QStringList chipTexts() const;
    QString requesterLine() const;
    QString dateText() const;
    EfButton* statusButton() const { return m_statusButton; }
    QMenu* statusMenu() const { return m_statusMenu; }
    EfButton* deleteButton() const { return m_delete; }
    EfButton* evaluateButton() const { return m_evaluate; }
    EfDocxButton* docxButton() const { return m_docx; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> confirmDelete();

    Suggestion m_suggestion;
    EfReviewDeps m_deps;
    QPointer<SnackBar> m_snack;
    QList<QWidget*> m_chips;
    QString m_requester;
    QString m_date;
    EfButton* m_statusButton = nullptr;
    QMenu* m_statusMenu = nullptr;
    EfButton* m_delete;
    EfButton* m_evaluate = nullptr;
    EfDocxButton* m_docx;
};

// "/suggestions": the IT team's inbox of every EF the back end lists.
class SuggestionsScreen final : public EfListPage {
    Q_OBJECT
public:
    static inline const QString kTitulo = QStringLiteral("Sugestões");
    static inline const QString kVazio = QStringLiteral("Nenhuma sugestão ainda");
    static inline const QString kVazioDetalhe =
        QStringLiteral("As sugestões enviadas pelos colaboradores aparecerão aqui.");
    static inline const QString kDesatualizado = QStringLiteral("Servidor ainda não atualizado");
    static inline const QString kFalhou = QStringLiteral("Não foi possível carregar as sugestões");

    explicit SuggestionsScreen(EfReviewDeps deps, QWidget* parent = nullptr);

    QList<SuggestionCard*> cards() const { return cardsShown<SuggestionCard>(); }

protected:
    QWidget* failureView(bool serverNotUpdated) override;
    QWidget* listView(const QList<Suggestion>& suggestions) override;
};
