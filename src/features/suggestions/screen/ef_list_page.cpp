#include "features/suggestions/screen/ef_list_page.h"

#include "core/async/detached.h"
#include "core/async/idle_steps.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/suggestions/state/suggestions_notifier.h"

#include "widgets/lazy_card_column.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Grounds of cards where the first cards will stand, for the turn before
// they are made.
class CardSkeleton final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto ds = DornellDesignSystemX::of(this);
        for (int y = 0; y < height(); y += kHeight + 12) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(0.5, y + 0.5, width() - 1.0, kHeight - 1.0), 16, 16);
            p.fillPath(shape, ds.colors().surfaceContainerLow);
            p.setPen(QPen(withAlpha(ds.colors().outline, 0.25), 1));
            p.drawPath(shape);
        }
    }

private:
    static constexpr int kHeight = 220;
};

}  // namespace

EfCard::EfCard(const Suggestion& suggestion, QWidget* parent) : QFrame(parent), m_suggestion(suggestion) {}

void EfCard::setSuggestion(const Suggestion& suggestion) {
    if (suggestion == m_suggestion) return;
    m_suggestion = suggestion;
    showSuggestion();
}

EfListPage::EfListPage(EfReviewDeps deps, ef_look::Icon icon, const QString& title, const review::Banner& banner,
                       QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_steps(new IdleSteps(this)), m_session(m_deps.auth) {
    setAutoFillBackground(true);
    const review::PageFrame frame = review::buildPage(this, icon, title, banner);
    m_back = frame.back;
    m_refresh = frame.refresh;
    m_body = frame.body;
    m_snack = new SnackBar(this);
    connect(m_back, &PressableWidget::clicked, this, [this] {
        if (m_deps.back) m_deps.back();
    });
    connect(m_refresh, &PressableWidget::clicked, this,
            [this] { detached(m_deps.suggestions->load(true), QStringLiteral("EF list")); });
}

void EfListPage::follow(const QString& listName) {
    m_listName = listName;
    connect(m_deps.suggestions, &SuggestionsNotifier::changed, this, &EfListPage::present);
    present(m_deps.suggestions->state());
}

void EfListPage::present(const SuggestionsState& state) {
    // Another person's list: nothing of the last one's cards stays.
    if (!m_session.holds()) {
        clearList();
        m_session = SessionMark(m_deps.auth);
    }
    if (state.isLoading()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("efLoading"));
        auto* column = new QVBoxLayout(box);
        column->addWidget(new SmallSpinner(32, DornellDesignSystemX::of(this).colors().primary, box), 0,
                          Qt::AlignCenter);
        showInstead(box);
    } else if (state.hasError()) {
        // By the error's text: a 404 whose detail names no 404 is another failure.
        const bool notUpdated =
            state.error && classifyErrorText(state.error->message()) == ErrorClass::ServerNotUpdated;
        showInstead(failureView(notUpdated));
    } else {
        QList<Suggestion> all = state.suggestions;
        QList<const Suggestion*> shown;
        QSet<QString> ids;
        for (const Suggestion& s : std::as_const(all)) {
            // One card per id: a repeated id would stand twice for one card.
            if (!listed(s) || ids.contains(s.id)) continue;
            ids.insert(s.id);
            shown << &s;
        }
        if (shown.isEmpty()) {
            clearList();
            showInstead(emptyView());
        } else {
            showList(std::move(all), std::move(shown));
        }
    }
    m_snack->raise();
}

// The cards of EFs still listed are kept and shown as the list has them
// now; the others go, and with them whatever they had open.
void EfListPage::showList(QList<Suggestion> all, QList<const Suggestion*> listed) {
    dropCards(listed);
    for (const Suggestion* s : std::as_const(listed))
        if (EfCard* card = m_cards.value(s->id)) card->setSuggestion(*s);
    bool sameIds = listed.size() == m_listed.size();
    for (qsizetype i = 0; sameIds && i < listed.size(); ++i) sameIds = listed[i]->id == m_listed[i]->id;
    m_listed = std::move(listed);
    m_all = std::move(all);
    const bool made = !m_column;
    if (made) {
        m_column = new LazyCardColumn(
            [this](qsizetype index) -> QWidget* {
                const Suggestion& s = *m_listed.at(index);
                QPointer<EfCard>& kept = m_cards[s.id];
                if (!kept) kept = makeCard(s, m_column->column());
                return kept;
            },
            this);
        m_column->setObjectName(m_listName);
        m_column->setSpacing(12);
        m_column->chainFocusFrom(m_refresh);
        // A card is costly to lay out: the next ones are made between frames.
        m_column->setPrepareAhead(2);
        // Everything a card shows comes from its EF, and what it has under
        // way pins it: a few screens past the prepared ones, cards go.
        m_column->setReleaseBeyond(4000, [this](qsizetype index, QWidget* card) { return giveBack(index, card); });
        // Only the cards in view are made within a placing; the others
        // follow a turn each.
        m_column->setMakeOutsideViewPerTurn(0);
        m_body->addWidget(m_column, 1);
        m_skeleton = new CardSkeleton(this);
        m_skeleton->setObjectName(QStringLiteral("efSkeleton"));
        m_body->addWidget(m_skeleton, 1);
        m_steps->add([this] {
            delete m_skeleton;
            m_skeleton = nullptr;
            m_column->setVisible(!m_instead);
            m_column->setCount(m_listed.size());
        });
    }
    showInstead(nullptr);
    // The same EFs in the same order keep their places and the scroll.
    if (m_skeleton) return;
    if (!sameIds) m_column->setCount(m_listed.size());
    else m_column->relayout();
}

bool EfListPage::giveBack(qsizetype index, QWidget* given) {
    if (index < 0 || index >= m_listed.size()) return false;
    const auto kept = m_cards.constFind(m_listed.at(index)->id);
    if (kept == m_cards.cend() || kept.value() != given || kept.value()->hasWorkUnderWay()) return false;
    EfCard* card = kept.value();
    m_cards.erase(kept);
    card->deleteLater();
    return true;
}

void EfListPage::showInstead(QWidget* view) {
    if (m_instead) {
        m_instead->hide();
        m_instead->deleteLater();
    }
    m_instead = view;
    if (m_column) m_column->setVisible(!view && !m_skeleton);
    if (m_skeleton) m_skeleton->setVisible(!view);
    if (view) m_body->addWidget(view, 1);
}

void EfListPage::dropCards(const QList<const Suggestion*>& kept) {
    QSet<QString> stays;
    for (const Suggestion* s : kept) stays.insert(s->id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (stays.contains(it.key())) {
            ++it;
            continue;
        }
        // It goes after this turn: the press that changed the list may come from inside it.
        if (EfCard* card = it.value()) {
            card->hide();
            card->deleteLater();
        }
        it = m_cards.erase(it);
    }
}

void EfListPage::clearList() {
    dropCards({});
    m_listed.clear();
    m_all.clear();
    if (m_column) m_column->setCount(0);
}

bool EfListPage::listShows() const { return m_column && !m_instead && !m_skeleton; }

QString EfListPage::message() const {
    if (!m_instead) return {};
    const auto* label = m_instead->findChild<PlainLabel*>(QStringLiteral("efMessage"));
    return label ? label->text() : QString();
}

bool EfListPage::isLoading() const { return m_instead && m_instead->objectName() == QStringLiteral("efLoading"); }
