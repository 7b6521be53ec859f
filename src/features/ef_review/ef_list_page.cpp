/*
 * Keeps an EF page in step with the suggestions notifier: it builds the frame once, then swaps the
 * content below it between a spinner, a failure and the list. The subclass supplies the last two
 * views and starts the updates with follow(). Lists can go through cardColumn, which makes cards
 * as they are needed.
 */
#include "features/ef_review/ef_list_page.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "features/suggestions/suggestions_notifier.h"

#include "widgets/lazy_card_column.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

EfListPage::EfListPage(EfReviewDeps deps, ef_look::Icon icon, const QString& title, const review::Banner& banner,
                       QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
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

// present() may call the pure virtual views, so this can't run from the base constructor, where
// the subclass doesn't exist yet.
void EfListPage::follow() {
    connect(m_deps.suggestions, &SuggestionsNotifier::changed, this, &EfListPage::present);
    present(m_deps.suggestions->state());
}

void EfListPage::present(const SuggestionsState& state) {
    if (m_content) {
        // Deletion waits for the event loop, so the old content is hidden to leave the layout at
        // once.
        m_content->hide();
        m_content->deleteLater();
    }
    if (state.isLoading()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("efLoading"));
        auto* column = new QVBoxLayout(box);
        column->addWidget(new SmallSpinner(32, DornellDesignSystemX::of(this).colors().primary, box), 0,
                          Qt::AlignCenter);
        m_content = box;
    } else if (state.hasError()) {
        m_content = failureView(state.error && classifyError(*state.error) == ErrorClass::ServerNotUpdated);
    } else {
        m_content = listView(state.suggestions);
    }
    m_body->addWidget(m_content, 1);
    // Content made after the snack bar would otherwise stack above it.
    m_snack->raise();
}

QWidget* EfListPage::cardColumn(const QString& name, const QList<const Suggestion*>& suggestions,
                                const std::function<QWidget*(const Suggestion&, QWidget*)>& card) {
    // Cards are made later, on scrolling, when the pointers may no longer be valid.
    QList<Suggestion> copies;
    copies.reserve(suggestions.size());
    for (const Suggestion* s : suggestions) copies << *s;
    // The cards are kept once made: a card made again would lose what it shows.
    auto made = std::make_shared<QList<QPointer<QWidget>>>(copies.size());
    // The maker needs the column, which doesn't exist until the maker is passed to it; this cell
    // is filled right after, and before setCount().
    auto self = std::make_shared<LazyCardColumn*>(nullptr);
    auto* column = new LazyCardColumn(
        [self, copies = std::move(copies), made, card](qsizetype index) -> QWidget* {
            QPointer<QWidget>& kept = (*made)[index];
            // A QPointer turns null when its card is deleted, and the card is then made again.
            if (!kept) kept = card(copies.at(index), (*self)->column());
            return kept;
        },
        this);
    *self = column;
    column->setObjectName(name);
    column->setSpacing(12);
    column->chainFocusFrom(m_refresh);
    // A card is costly to lay out: the next ones are made between frames.
    column->setPrepareAhead(2);
    // The count comes from made, as copies has been moved into the maker.
    column->setCount(made->size());
    return column;
}

QString EfListPage::message() const {
    if (!m_content) return {};
    const auto* label = m_content->findChild<PlainLabel*>(QStringLiteral("efMessage"));
    return label ? label->text() : QString();
}

bool EfListPage::isLoading() const { return m_content && m_content->objectName() == QStringLiteral("efLoading"); }
