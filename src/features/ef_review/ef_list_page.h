#pragma once

#include "features/ef_review/ef_review_deps.h"
#include "features/ef_review/review_parts.h"
#include "features/suggestions/suggestion.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class EfButton;
class QVBoxLayout;
class SnackBar;
struct SuggestionsState;

// An EF page over the shared list: the top bar and banner, then a spinner
// while it loads, the subclass's view of a failure, or of the list.
class EfListPage : public QWidget {
    Q_OBJECT
public:
    // The centred message in place of the list, empty when there is none.
    QString message() const;
    bool isLoading() const;
    SnackBar* snackBar() const { return m_snack; }
    EfButton* backButton() const { return m_back; }
    EfButton* refreshButton() const { return m_refresh; }

protected:
    EfListPage(EfReviewDeps deps, ef_look::Icon icon, const QString& title, const review::Banner& banner,
               QWidget* parent);
    // Shows the list's state and follows it; the end of the subclass's constructor.
    void follow();

    virtual QWidget* failureView(bool serverNotUpdated) = 0;
    virtual QWidget* listView(const QList<Suggestion>& suggestions) = 0;

    // A scrolling column of one card per EF, made by `card` inside the
    // column as the scroll comes near it.
    QWidget* cardColumn(const QString& name, const QList<const Suggestion*>& suggestions,
                        const std::function<QWidget*(const Suggestion&, QWidget*)>& card);
    template <typename Card>
    QList<Card*> cardsShown() const {
        return m_content ? m_content->findChildren<Card*>() : QList<Card*>();
    }

    EfReviewDeps m_deps;
    SnackBar* m_snack;

private:
    void present(const SuggestionsState& state);

    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    EfButton* m_back;
    EfButton* m_refresh;
};
