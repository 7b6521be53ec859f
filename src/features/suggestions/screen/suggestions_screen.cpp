/*
 * Lays out the IT inbox: the page supplies its failure and empty views and one card for each EF. A
 * card builds its lasting controls once, in its constructor, and showSuggestion() makes the parts
 * that show the EF anew, keeping them in a list so that the next call can replace them. Status
 * changes and deletes go through the shared notifier, which then updates the list, while the
 * evaluation opens as a dialog over the page. These actions are coroutines that can outlast the
 * card, so they hold copies or check a ticket before they touch it.
 */
#include "features/suggestions/screen/suggestions_screen.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/suggestions/views/ef_docx_button.h"
#include "features/suggestions/screen/review_parts.h"
#include "features/suggestions/screen/suggestion_detail_dialog.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "platform/clock.h"
#include "widgets/question_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using ef_look::Icon;

// The message, read-only and selectable, as tall as its lines (up to a bound).
QPlainTextEdit* documentBox(const QString& message, bool mono, const QColor& border, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* document = new QPlainTextEdit(parent);
    document->setObjectName(QStringLiteral("suggestionDocument"));
    document->setPlainText(message);
    document->setReadOnly(true);
    // Set after setReadOnly(), which picks interaction flags of its own and would replace these.
    document->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab goes on to the next control instead of staying in the text.
    document->setTabChangesFocus(true);
    if (mono) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        document->setFont(font);
    } else {
        document->setFont(Fonts::font({}, 14, 400));
    }
    // Counts line breaks, not wrapped lines: 3 breaks give 4 lines, a single line still gets the
    // height of 2, and 40 breaks stop at 12, the rest being reached by scrolling.
    const int lines = std::clamp(int(message.count(u'\n')) + 1, 2, 12);
    // Measured with the font set above, so the font has to be chosen first.
    document->setFixedHeight(lines * document->fontMetrics().lineSpacing() + 20);
    // HexArgb keeps the alpha in the colour's name; the plain name would drop it and draw the
    // border at full strength instead of a quarter.
    document->setStyleSheet(
        mono ? QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: 1px solid %2; "
                              "border-radius: 10px; padding: 4px; }")
                   .arg(ds.colors().onSurface.name(QColor::HexArgb), withAlpha(border, 0.25).name(QColor::HexArgb))
             : QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }")
                   .arg(ds.colors().onSurface.name(QColor::HexArgb)));
    return document;
}

}  // namespace

// Makes what stays for the card's whole life. `deps.repository` must be set, as it is dereferenced
// here for the download button.
SuggestionCard::SuggestionCard(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                               QPointer<QWidget> page, QWidget* parent)
    : EfCard(suggestion, parent), m_deps(deps), m_snack(std::move(snack)), m_page(std::move(page)) {
    setObjectName(QStringLiteral("suggestionCard"));
    const auto ds = DornellDesignSystemX::of(parent ? parent : this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 14, 14, 14);
    m_layout->setSpacing(10);

    // The header: the kind and status chips, then the card's own controls.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_headerChips = new QHBoxLayout;
    m_headerChips->setSpacing(8);
    header->addLayout(m_headerChips);
    header->addStretch(1);
    m_statusButton = review::iconButton(Icon::Flag, kChangeStatus, ds.colors().onSurfaceVariant, this);
    m_statusButton->setObjectName(QStringLiteral("suggestionStatusButton"));
    // statusMenu() is null for a new assistant; the dereference relies on showSuggestion() hiding
    // this button for one.
    connect(m_statusButton, &PressableWidget::clicked, this, [this] {
        statusMenu()->popup(m_statusButton->mapToGlobal(QPoint(0, m_statusButton->height())));
    });
    header->addWidget(m_statusButton);
    m_docx = new EfDocxButton(suggestion.id, suggestion.tituloEf(), true, *deps.repository, m_snack, this);
    header->addWidget(m_docx);
    m_delete = review::iconButton(Icon::Delete, kDelete, withAlpha(ds.colors().error, 0.6), this);
    m_delete->setObjectName(QStringLiteral("suggestionDelete"));
    connect(m_delete, &PressableWidget::clicked, this,
            [this] { detached(confirmDelete(), QStringLiteral("EF delete")); });
    header->addWidget(m_delete);
    m_layout->addLayout(header);

    // A new assistant's estimates and "Avaliar EF", below the document and the requester.
    m_estimates = new QWidget(this);
    auto* estimates = new QHBoxLayout(m_estimates);
    estimates->setContentsMargins(0, 0, 0, 0);
    estimates->setSpacing(8);
    m_estimateChips = new QHBoxLayout;
    m_estimateChips->setSpacing(8);
    estimates->addLayout(m_estimateChips);
    estimates->addStretch(1);
    EfButton::Look tonal;
    tonal.ink = review::purple;
    tonal.fill = withAlpha(review::purple, 0.14);
    tonal.height = 36;
    tonal.radius = 18;
    tonal.iconSize = 16;
    tonal.textSize = 13;
    m_evaluate = new EfButton(kReview, Icon::Review, tonal, m_estimates);
    m_evaluate->setObjectName(QStringLiteral("suggestionEvaluate"));
    // The EF is read at the click, through `this->` because the constructor's parameter hides the
    // method, so the dialog gets what the card shows by then. It takes its own copy, which later
    // changes of the card do not reach.
    connect(m_evaluate, &PressableWidget::clicked, this, [this] {
        // Over the page, which it goes with.
        if (m_page)
            detached(showSuggestionDetail(m_page, this->suggestion(), m_deps, m_snack),
                     QStringLiteral("EF evaluation"));
    });
    estimates->addWidget(m_evaluate);
    // Second in the layout for now: showSuggestion() inserts the document at 1 and the requester
    // at 2, which pushes this row below both.
    m_layout->addWidget(m_estimates);
    // Last, since it fills the layouts and sets the controls made above.
    showSuggestion();
}

// Replaces the parts that depend on the EF and adjusts the lasting controls to it. It can run any
// number of times: each run first retires what the previous one made.
void SuggestionCard::showSuggestion() {
    const Suggestion& suggestion = this->suggestion();
    const auto ds = DornellDesignSystemX::of(parentWidget() ? parentWidget() : this);
    const bool bot = isBot();
    const review::KindLook kind = review::kindLook(suggestion.category);
    const review::StatusLook status = review::statusLook(suggestion.status);
    // Hidden at once so that they take no more room in the layout, but deleted only back in the
    // event loop, in case one of them is still handling an event.
    for (QWidget* old : std::as_const(m_shown)) {
        old->hide();
        old->deleteLater();
    }
    // Emptied before the new parts are added, so that no pointer to a retired widget is kept for
    // the next run.
    m_shown.clear();
    m_chips.clear();
    // Every widget made below passes through here; one left out would stay on the card beside its
    // successor.
    const auto shown = [this](QWidget* widget) {
        m_shown << widget;
        return widget;
    };

    auto* chips = new review::ChipRow(this);
    chips->setChips({{kind.label, kind.icon, kind.color}, {status.label, std::nullopt, status.color}});
    m_headerChips->addWidget(shown(chips));
    m_chips = chips->texts();
    // New assistants move through the evaluation, never through the menu.
    m_statusButton->setVisible(!bot);
    // The button outlives the change of EF, so it has to be told the new title.
    m_docx->setTitle(suggestion.tituloEf());

    // Retired parts may still sit in the layout until they are deleted; inserting at fixed places
    // right after the header keeps the new ones in order ahead of them.
    m_layout->insertWidget(1, shown(documentBox(suggestion.message, bot, kind.color, this)));

    // "Ana" with the company "Vendas" reads "Ana  ·  Vendas"; without a company the name stands
    // alone, with no separator.
    m_requester = suggestion.createdBy;
    if (!suggestion.company.isEmpty()) m_requester += QStringLiteral("  ·  ") + suggestion.company;
    // Worked out against the present moment once per run, so the text does not age by itself while
    // the card stays on show.
    m_date = review::fmtDate(suggestion.createdAt, m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTime());
    m_layout->insertWidget(2, shown(new review::IconLine(
                                  Icon::Person, ds.colors().onSurfaceVariant, 16, 6,
                                  {m_requester, Fonts::font({}, 13, 500), ds.colors().onSurfaceVariant},
                                  {m_date, Fonts::font({}, 12, 400), ds.colors().onSurfaceVariant}, this)));

    m_estimates->setVisible(bot);
    if (bot) {
        const struct {
            const char* key;
            Icon icon;
            const char* prefix;
        } kEstimates[] = {{"prazo", Icon::Clock, ""}, {"valor", Icon::Money, ""}, {"prioridade", Icon::Flag, "Prioridade "}};
        QList<review::ChipRow::Item> items;
        // An estimate without text gets no chip. If only "prioridade" has one, say "Alta", the row
        // holds the single chip "Prioridade Alta".
        for (const auto& e : kEstimates) {
            const QString value = review::estimateText(suggestion.estimate, e.key);
            if (!value.isEmpty())
                items.append({QString::fromUtf8(e.prefix) + value, e.icon, ds.colors().onSurfaceVariant});
        }
        if (!items.isEmpty()) {
            auto* estimates = new review::ChipRow(m_estimates);
            estimates->setChips(std::move(items));
            // Appended after the kind and the status, the order chipTexts() promises.
            m_chips << estimates->texts();
            m_estimateChips->addWidget(shown(estimates));
        }
    }
    // In place of the old parts at once, not a turn later with a frame between.
    for (QWidget* part : std::as_const(m_shown)) part->show();
    // Places the new parts now; left to the layout's own posted request, they could be painted
    // once before they have their positions.
    m_layout->activate();
}

QStringList SuggestionCard::chipTexts() const { return m_chips; }

QString SuggestionCard::requesterLine() const { return m_requester; }
QString SuggestionCard::dateText() const { return m_date; }

// Looks at the menu's pointer directly, as statusMenu() would create the menu just to find it
// closed.
bool SuggestionCard::hasWorkUnderWay() const {
    return m_deleting || m_docx->isBusy() || (m_statusMenu && m_statusMenu->isVisible());
}

// Made at its first use: most cards never open it.
QMenu* SuggestionCard::statusMenu() const {
    if (isBot()) return nullptr;
    if (m_statusMenu) return m_statusMenu;
    // The menu is made inside a const getter but needs a non-const parent, which also deletes it
    // with the card.
    auto* self = const_cast<SuggestionCard*>(this);
    m_statusMenu = new QMenu(self);
    m_statusMenu->setObjectName(QStringLiteral("suggestionStatusMenu"));
    // The choices offered by hand; aguardandoGestor, for one, is not among them.
    for (SuggestionStatus choice : {SuggestionStatus::nova, SuggestionStatus::emAnalise, SuggestionStatus::concluida}) {
        QAction* action = m_statusMenu->addAction(review::statusLook(choice).label);
        // Captures the notifier and the id rather than the card, so the change does not depend on
        // the card once started. The two empty fields leave the rest of the EF out of the change.
        connect(action, &QAction::triggered, self, [suggestions = m_deps.suggestions, id = this->id(), choice] {
            // A failed change says nothing and leaves the list as it was.
            detached(suggestions->update(id, SuggestionChanges{std::nullopt, std::nullopt, choice}),
                     QStringLiteral("EF status"));
        });
    }
    return m_statusMenu;
}

// Asks first, then deletes through the notifier. After each wait the ticket tells whether the card
// may still be touched.
QCoro::Task<void> SuggestionCard::confirmDelete() {
    const AnswerTicket ticket = m_answers.ticket();
    // Taken before the first wait, because members cannot be read afterwards if the card has gone.
    SuggestionsNotifier& suggestions = *m_deps.suggestions;
    const QString id = this->id();
    QuestionDialog::Question question;
    question.title = QStringLiteral("Excluir sugestão?");
    question.text = QStringLiteral("Esta sugestão será removida permanentemente.");
    question.yesLabel = kDelete;
    question.yes = QuestionDialog::Yes::Harmful;
    question.tone = ActionTone::accentRed;
    // Marks who is signed in before the question opens: a yes given after that session ended
    // deletes nothing.
    const SessionMark session(m_deps.auth);
    // Set before the wait, so that hasWorkUnderWay() is true while the question is open too.
    m_deleting = true;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    // Comes before any use of a member, even the flag: without a valid ticket there may be no card
    // to write to.
    if (!ticket) co_return;
    if (!answer.yes || !session.holds()) {
        m_deleting = false;
        co_return;
    }
    // A refused delete does not arrive here, since the notifier answers it with a reload; what it
    // throws is the error of a list already in the error state. The flag is cleared on that path
    // as well, or the card would count as busy for good.
    try {
        co_await suggestions.deleteSuggestion(id);
    } catch (...) {
        if (ticket) m_deleting = false;
        throw;
    }
    if (ticket) m_deleting = false;
}

void SuggestionCard::paintEvent(QPaintEvent*) { ef_look::paintCardGround(this); }

// `deps` is moved into the base, so from here on the page reads the inherited `m_deps`.
SuggestionsScreen::SuggestionsScreen(EfReviewDeps deps, QWidget* parent)
    : EfListPage(std::move(deps), Icon::Lightbulb, kTitle,
                 review::Banner{Icon::Lightbulb, ef_look::amber, QStringLiteral("Caixa de Sugestões"),
                                QStringLiteral("Sugestões de melhorias e novos assistentes enviadas pelos colaboradores"),
                                true},
                 parent) {
    setObjectName(QStringLiteral("suggestionsScreen"));
    follow(QStringLiteral("suggestionsList"));
}

// Both failures share one look and differ only in their text; neither has a detail line.
QWidget* SuggestionsScreen::failureView(bool serverNotUpdated) {
    const auto ds = DornellDesignSystemX::of(this);
    return review::centredMessage(Icon::CloudOff, ds.colors().error, serverNotUpdated ? kServerNotUpdated : kFailed, {},
                                  this);
}

QWidget* SuggestionsScreen::emptyView() {
    const auto ds = DornellDesignSystemX::of(this);
    return review::centredMessage(Icon::Lightbulb, withAlpha(ds.colors().onSurfaceVariant, 0.4), kEmpty, kEmptyDetail,
                                  this);
}

// `column` is the card's parent, while the page itself is passed on so that the evaluation covers
// all of it and not just the column.
EfCard* SuggestionsScreen::makeCard(const Suggestion& suggestion, QWidget* column) {
    return new SuggestionCard(suggestion, m_deps, m_snack, this, column);
}
