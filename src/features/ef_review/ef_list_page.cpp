#include "features/ef_review/ef_list_page.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "features/suggestions/suggestions_notifier.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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

void EfListPage::follow() {
    connect(m_deps.suggestions, &SuggestionsNotifier::changed, this, &EfListPage::present);
    present(m_deps.suggestions->state());
}

void EfListPage::present(const SuggestionsState& state) {
    if (m_content) {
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
    m_snack->raise();
}

namespace {

// Cards are made as the list comes near them: the first screenfuls at once,
// the rest a batch at a time while the scroll nears the end.
class LazyCards final : public QObject {
public:
    static constexpr int kFirst = 12;
    static constexpr int kBatch = 2;

    LazyCards(QScrollArea* scroll, QVBoxLayout* column, QList<Suggestion> suggestions,
              std::function<QWidget*(const Suggestion&, QWidget*)> card)
        : QObject(scroll), m_scroll(scroll), m_column(column), m_suggestions(std::move(suggestions)),
          m_card(std::move(card)) {
        add(kFirst);
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyCards::fill);
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LazyCards::fill);
    }

private:
    void add(int count) {
        QWidget* list = m_scroll->widget() ? m_scroll->widget() : m_column->parentWidget();
        for (int i = 0; i < count && m_made < m_suggestions.size(); ++i, ++m_made)
            m_column->insertWidget(m_column->count() - 1, m_card(m_suggestions.at(m_made), list));
    }
    void fill() {
        if (m_made >= m_suggestions.size()) return;
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        // Within a screen and a half of the end: the next batch.
        if (bar->maximum() - bar->value() < m_scroll->viewport()->height() * 3 / 2) add(kBatch);
    }

    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QList<Suggestion> m_suggestions;
    std::function<QWidget*(const Suggestion&, QWidget*)> m_card;
    qsizetype m_made = 0;
};

}  // namespace

QWidget* EfListPage::cardColumn(const QString& name, const QList<const Suggestion*>& suggestions,
                                const std::function<QWidget*(const Suggestion&, QWidget*)>& card) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    column->addStretch(1);
    scroll->setWidget(list);
    QList<Suggestion> copies;
    copies.reserve(suggestions.size());
    for (const Suggestion* s : suggestions) copies << *s;
    new LazyCards(scroll, column, std::move(copies), card);
    return scroll;
}

QString EfListPage::message() const {
    if (!m_content) return {};
    const auto* label = m_content->findChild<PlainLabel*>(QStringLiteral("efMessage"));
    return label ? label->text() : QString();
}

bool EfListPage::isLoading() const { return m_content && m_content->objectName() == QStringLiteral("efLoading"); }
