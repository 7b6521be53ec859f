#pragma once

#include "features/suggestions/screen/ef_review_deps.h"
#include "features/suggestions/screen/review_parts.h"
#include "features/suggestions/state/session_mark.h"
#include "features/suggestions/data/suggestion.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class EfButton;
class IdleSteps;
class LazyCardColumn;
class QVBoxLayout;
class SnackBar;
struct SuggestionsState;

// One EF's card on an EF page. The page keeps it while its EF stays in the
// list, so what it has open (a question, a vote, a download) goes on across
// reloads; a new version of the EF is shown in place.
class EfCard : public QFrame {
    Q_OBJECT
public:
    const QString& id() const { return m_suggestion.id; }
    const Suggestion& suggestion() const { return m_suggestion; }
    // Shows the EF as the list now has it; nothing when it did not change.
    void setSuggestion(const Suggestion& suggestion);
    // Something under way on the card (a vote, a download, an open question
    // or menu): the page keeps it while it runs, however far it scrolls off.
    virtual bool hasWorkUnderWay() const { return false; }

protected:
    EfCard(const Suggestion& suggestion, QWidget* parent);
    // Builds what shows the EF anew from suggestion(); the card's own
    // controls (its buttons, a download) are kept by the subclass.
    virtual void showSuggestion() = 0;

private:
    Suggestion m_suggestion;
};

// An EF page over the shared list: the top bar and banner, then a spinner
// while it loads, the subclass's view of a failure or of an empty list, or
// the column of its EFs' cards.
class EfListPage : public QWidget {
    Q_OBJECT
public:
    // The centred message in place of the list, empty when there is none.
    QString message() const;
    bool isLoading() const;
    SnackBar* snackBar() const { return m_snack; }
    EfButton* backButton() const { return m_back; }
    EfButton* refreshButton() const { return m_refresh; }
    // The column of cards, once the list had some.
    LazyCardColumn* cardColumn() const { return m_column; }

protected:
    EfListPage(EfReviewDeps deps, ef_look::Icon icon, const QString& title, const review::Banner& banner,
               QWidget* parent);
    // Shows the list's state and follows it; the end of the subclass's
    // constructor. `listName` names the column of cards.
    void follow(const QString& listName);

    virtual QWidget* failureView(bool serverNotUpdated) = 0;
    // The view of a list in which no EF has a card.
    virtual QWidget* emptyView() = 0;
    // Whether the EF has a card on this page.
    virtual bool listed(const Suggestion& suggestion) const {
        Q_UNUSED(suggestion);
        return true;
    }
    // The card of an EF, inside `column`, made as the scroll comes near it.
    virtual EfCard* makeCard(const Suggestion& suggestion, QWidget* column) = 0;

    // The cards made for the list on show, in its order; none while the
    // list does not show.
    template <typename Card>
    QList<Card*> cardsShown() const {
        QList<Card*> out;
        if (!listShows()) return out;
        for (const Suggestion* s : m_listed)
            if (auto* card = qobject_cast<Card*>(m_cards.value(s->id).data())) out << card;
        return out;
    }

    EfReviewDeps m_deps;
    SnackBar* m_snack;

private:
    void present(const SuggestionsState& state);
    // `listed` points into `all`.
    void showList(QList<Suggestion> all, QList<const Suggestion*> listed);
    // The column gives back a card far out of view: it goes unless busy, and
    // is made again from the list when the scroll comes back.
    bool giveBack(qsizetype index, QWidget* card);
    // Puts `view` in place of the list (a spinner, a failure, the empty list).
    void showInstead(QWidget* view);
    void dropCards(const QList<const Suggestion*>& kept);
    void clearList();
    bool listShows() const;

    QVBoxLayout* m_body;
    QWidget* m_instead = nullptr;
    LazyCardColumn* m_column = nullptr;
    // The column's first cards come in an idle turn after the page's frame,
    // a skeleton standing in for them until then.
    IdleSteps* m_steps;
    QWidget* m_skeleton = nullptr;
    QString m_listName;
    // The EFs of the column, in list order, and the cards made of them by id.
    // m_listed points into m_all, the list's EFs shared with the state, not
    // copied (an EF's copy is deep: its form and estimates).
    QList<Suggestion> m_all;
    QList<const Suggestion*> m_listed;
    QHash<QString, QPointer<EfCard>> m_cards;
    // The session the cards were made in: another person's list makes its own.
    SessionMark m_session;
    EfButton* m_back;
    EfButton* m_refresh;
};
