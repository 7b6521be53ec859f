/*
 * Builds the permissions page and runs its user search. Text typed in the field goes to the shared
 * query object, whose change signal leads to queryChanged(), which cancels the previous search and
 * starts a new one. The answer is stored in m_users or m_searchError, and showResults() turns that
 * state into either a message or a lazily filled column of cards. Cards are made by cardAt() and
 * released by giveBack(), with unsaved work parked in m_edits between the two. Coroutines take a
 * ticket before waiting and touch members afterwards only if it still holds.
 */
#include "features/admin/screen/permissions_screen.h"

#include "design_system/atoms/plain_label.h"
#include "platform/app_error.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/user_search_query.h"
#include "features/agents/bot_repository.h"
#include "features/admin/screen/admin_cards.h"
#include "features/admin/screen/pieces.h"
#include "features/admin/screen/user_perm_card.h"
#include "widgets/dialog_pieces.h"
#include "widgets/lazy_card_column.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace permissions_screen;

namespace {

// Builds a centred message without a parent; the caller must pass it on, as showMessage() does by
// giving it to the scroll area. The closing stretch keeps the content at the top, and an empty
// `detail` adds no second label.
QWidget* messageBox(ChatIcons::Glyph glyph, const QString& title, const QString& detail, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QLatin1String(name));
    const auto ds = DornellDesignSystemX::of(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(8);
    auto* icon = new QLabel(box);
    icon->setPixmap(ChatIcons::pixmap(glyph, 40, ds.colors().onSurfaceVariant, box->devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* titleLabel = textLabel(title, 15, 500, ds.colors().onSurface, box);
    titleLabel->setObjectName(QStringLiteral("messageTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    if (!detail.isEmpty()) {
        auto* detailLabel = textLabel(detail, 12, 400, ds.colors().onSurfaceVariant, box);
        detailLabel->setObjectName(QStringLiteral("messageDetail"));
        detailLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(detailLabel);
    }
    column->addStretch(1);
    return box;
}

}  // namespace

PermissionsScreen::PermissionsScreen(PermissionsScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("permissionsScreen"));
    const auto ds = DornellDesignSystemX::of(this);
    // Made before the cards because its pointer is copied into their services below.
    m_snack = new SnackBar(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const page_pieces::TopBar top = page_pieces::topBar(QStringLiteral("Permissões"), ChatIcons::Glyph::Shield, this);
    QWidget* bar = top.bar;
    QHBoxLayout* row = top.row;
    m_back = top.back;
    connect(m_back, &QAbstractButton::clicked, this, [this] { if (m_deps.back) m_deps.back(); });
    auto* note = textLabel(QStringLiteral("Somente administradores"), 12, 400, ds.colors().onSurfaceVariant, bar);
    note->setWordWrap(false);
    row->addWidget(note);
    outer->addWidget(bar);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 18, 24, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* tile = new QLabel(page);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: #0EA5C7; border-radius: 12px;"));
    tile->setPixmap(ChatIcons::pixmap(ChatIcons::Glyph::Shield, 26, Qt::white, devicePixelRatioF()));
    header->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = textLabel(QStringLiteral("Gerenciar Permissões"), 26, 300, ds.colors().onSurface, page);
    // Appends to the label's existing sheet, since setting a new one would drop the size, weight
    // and colour that textLabel() gave it.
    title->setStyleSheet(title->styleSheet() + QStringLiteral(" font-family: 'Fraunces';"));
    titles->addWidget(title);
    titles->addWidget(textLabel(QStringLiteral("Busque colaboradores e defina quais funcionalidades cada um pode acessar"),
                                13, 400, ds.colors().onSurfaceVariant, page));
    header->addLayout(titles, 1);
    column->addLayout(header);

    AdminCardsServices cards;
    cards.admin = m_deps.admin;
    cards.administrators = m_deps.administrators;
    cards.directory = m_deps.directory;
    cards.acquireToken = m_deps.acquireToken;
    cards.signedInEmail = m_deps.signedInEmail;
    cards.snack = m_snack;
    m_adminsCard = new AdministratorsCard(cards, page);
    column->addWidget(m_adminsCard);
    m_rulesCard = new DepartmentRulesCard(cards, page);
    column->addWidget(m_rulesCard);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    m_field = new QLineEdit(page);
    m_field->setObjectName(QStringLiteral("userSearch"));
    m_field->setPlaceholderText(QStringLiteral("Buscar colaborador por nome ou e-mail…"));
    m_field->addAction(QIcon(ChatIcons::pixmap(ChatIcons::Glyph::Search, 18, ds.colors().onSurfaceVariant,
                                               devicePixelRatioF())),
                       QLineEdit::LeadingPosition);
    searchRow->addWidget(m_field, 1);
    m_clear = ChatButton::headerIcon(page, ChatIcons::Glyph::Close, ds.colors().onSurfaceVariant,
                                     QStringLiteral("Limpar"), "clearSearch");
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the query has to be emptied explicitly on the next
        // line.
        m_field->clear();
        if (m_deps.query) m_deps.query->set(QString());
    });
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);

    // The results: a message (empty query, searching, failure, no match),
    // or the users' cards.
    m_resultsArea = new QStackedWidget(page);
    m_messages = new QScrollArea(m_resultsArea);
    m_messages->setObjectName(QStringLiteral("searchMessages"));
    m_messages->setFrameShape(QFrame::NoFrame);
    m_messages->setWidgetResizable(true);
    m_messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_messages->viewport()->setAutoFillBackground(false);
    m_resultsArea->addWidget(m_messages);
    // The column asks for cards by index through this callback, so a long result list does not
    // build every card at once.
    m_cards = new LazyCardColumn([this](qsizetype index) { return cardAt(index); }, m_resultsArea);
    m_cards->setObjectName(QStringLiteral("searchResults"));
    m_cards->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_cards->viewport()->setAutoFillBackground(false);
    m_cards->column()->setObjectName(QStringLiteral("userCards"));
    m_cards->column()->setAutoFillBackground(false);
    m_cards->setSpacing(12);
    m_cards->setMargin(4);
    m_cards->setPrepareAhead(2);
    // A card is about a screen tall: a few beyond the prepared ones stay.
    m_cards->setReleaseBeyond(4000, [this](qsizetype index, QWidget* card) { return giveBack(index, card); });
    m_resultsArea->addWidget(m_cards);
    column->addWidget(m_resultsArea, 1);
    outer->addWidget(page, 1);

    // textEdited fires for the user's typing and not for changes made in code, so only typing
    // reaches the query this way.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_deps.query) m_deps.query->set(text);
    });
    if (m_deps.query) connect(m_deps.query, &UserSearchQuery::changed, this, &PermissionsScreen::queryChanged);
    // The query outlives the screen and may already hold text, so its state is applied once by
    // hand. This has to come after the widgets above are made, because queryChanged() uses the
    // clear button, the message area and the card column.
    queryChanged(m_deps.query ? m_deps.query->text() : QString());
    QCoro::connect(loadBots(), this, [] {});
}

PermissionsScreen::~PermissionsScreen() {
    // Nothing watches the held query's member any more.
    if (m_stop) m_stop->stop();
}

void PermissionsScreen::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed only when there is a way back; otherwise it goes to the base class like
    // other keys.
    if (event->key() == Qt::Key_Escape && m_deps.back) {
        m_deps.back();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The cards that exist right now, in result order; slots whose card is not made or was given back
// are null and left out.
QList<UserPermCard*> PermissionsScreen::userCards() const {
    QList<UserPermCard*> made;
    for (UserPermCard* card : m_cardAt)
        if (card) made << card;
    return made;
}

// Fetches the assistants and spreads the restricted ones to the rules card and to the cards
// already made. Cards made later read catalogue() in cardAt(), so they need no update. A failed
// request goes on with an empty list, and m_deps.bots must be set.
QCoro::Task<void> PermissionsScreen::loadBots() {
    const AnswerTicket ticket = m_answers.ticket();
    QList<CustomBot> restricted;
    try {
        const QList<CustomBot> bots = co_await m_deps.bots->listBots();
        for (const CustomBot& bot : bots)
            if (bot.restricted) restricted << bot;
    } catch (const std::exception&) {
        // Without the list the catalogue holds only the built-in assistants.
    }
    if (!ticket) co_return;
    m_restrictedBots = restricted;
    m_rulesCard->setRestrictedBots(m_restrictedBots);
    const QList<PermDef> defs = catalogue();
    for (UserPermCard* card : userCards()) card->setCatalogue(defs);
}

// Resets the whole search state for the new text. m_users has three meanings: no value is no
// answer yet, an empty list is no match, and a filled list is the result. For "  ana " the search
// is sent as "ana"; for text of spaces alone no request is made and the empty list gives the
// no-match message.
void PermissionsScreen::queryChanged(const QString& text) {
    m_clear->setVisible(!text.isEmpty());
    if (m_stop) m_stop->stop();
    m_stop.reset();
    // Voids the ticket of the search before. It must happen before search() takes its own ticket,
    // or the new answer would be dropped too.
    m_searchAnswers.dropPending();
    m_users.reset();
    m_searchError.reset();
    m_searching = false;
    if (!text.trimmed().isEmpty()) {
        // Set before the call because the coroutine runs at once up to its first suspension; set
        // afterwards, it could overwrite the `false` of a search that had already finished.
        m_searching = true;
        m_stop = RequestStop();
        QCoro::connect(search(text.trimmed(), *m_stop), this, [] {});
    } else if (!text.isEmpty()) {
        m_users = QList<UserRecord>{};
    }
    showResults();
}

// Both arguments are copies held in the coroutine's frame, as the field and m_stop can change
// while it waits. The outcome stays in locals until the ticket is checked, so a superseded search
// changes no member.
QCoro::Task<void> PermissionsScreen::search(QString query, RequestStop stop) {
    const AnswerTicket ticket = m_searchAnswers.ticket();
    std::optional<QList<UserRecord>> users;
    std::optional<QString> failure;
    try {
        users = co_await m_deps.admin->searchUsers(query, stop);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A later query, or a closed screen, owns the results now.
    if (!ticket) co_return;
    m_searching = false;
    m_users = users;
    m_searchError = failure;
    showResults();
}

// m_cardAt is emptied before setCount(0), so a giveBack() arriving meanwhile finds no slot and
// refuses, and no card is scheduled for deletion twice. Parked edits go too: they belong to the
// results being left. deleteLater() lets a card that is still handling an event finish it.
void PermissionsScreen::dropCards() {
    const QList<UserPermCard*> made = userCards();
    m_cardAt.clear();
    m_edits.clear();
    m_cards->setCount(0);
    for (UserPermCard* card : made) card->deleteLater();
}

void PermissionsScreen::showMessage(QWidget* message) {
    dropCards();
    // setWidget() would delete the previous message at once; taking it out first allows
    // deleteLater() instead. The scroll area then owns the new message.
    if (QWidget* old = m_messages->takeWidget()) old->deleteLater();
    m_messages->setWidget(message);
    m_resultsArea->setCurrentWidget(m_messages);
}

// Returns the card of a slot, making it at the first request and after each release. An index
// outside the current results gives null.
QWidget* PermissionsScreen::cardAt(qsizetype index) {
    if (!m_users || index < 0 || index >= m_cardAt.size() || index >= m_users->size()) return nullptr;
    if (!m_cardAt[index]) {
        CardServices services{m_deps.admin, m_deps.administrators, m_deps.signedInEmail, m_snack};
        auto* card = new UserPermCard(m_users->at(index), catalogue(), services, m_cards->column());
        // Made again after it was given back: what it held comes back with it.
        if (const auto kept = m_edits.constFind(card->user().email); kept != m_edits.cend()) {
            card->restore(*kept);
            // The parked edits are consumed: from here the card holds them, and giveBack() parks
            // them again if needed.
            m_edits.erase(kept);
        }
        m_cardAt[index] = card;
    }
    return m_cardAt[index];
}

// Returning false keeps the card. That happens for an unknown index, for a widget that is not the
// slot's current card, and for a busy card, whose pending answer still needs it.
bool PermissionsScreen::giveBack(qsizetype index, QWidget* given) {
    auto* card = index >= 0 && index < m_cardAt.size() ? m_cardAt[index] : nullptr;
    if (!card || card != given || card->isBusy()) return false;
    // Parked before the card is scheduled for deletion, under the e-mail that cardAt() looks up.
    if (card->isEdited()) m_edits.insert(card->user().email, card->edits());
    m_cardAt[index] = nullptr;
    card->deleteLater();
    return true;
}

// The order of the checks matters: an empty query wins over everything, a running search over an
// old outcome, and a failure over missing users, since a failed search leaves m_users without a
// value.
void PermissionsScreen::showResults() {
    const QString held = m_deps.query ? m_deps.query->text() : QString();
    const auto ds = DornellDesignSystemX::of(this);
    if (held.isEmpty()) {
        showMessage(messageBox(ChatIcons::Glyph::Search, QStringLiteral("Busque pelo nome ou e-mail do colaborador"),
                               QStringLiteral("As permissões de acesso serão exibidas para edição."), "emptySearch"));
        return;
    }
    if (m_searching) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("searching"));
        auto* column = new QVBoxLayout(box);
        column->addWidget(new SmallSpinner(28, ds.colors().primary, box), 0, Qt::AlignCenter);
        showMessage(box);
        return;
    }
    if (m_searchError) {
        showMessage(messageBox(ChatIcons::Glyph::Error, QStringLiteral("Não foi possível buscar colaboradores"),
                               *m_searchError, "errorSearch"));
        return;
    }
    if (!m_users || m_users->isEmpty()) {
        showMessage(messageBox(ChatIcons::Glyph::Info,
                               QStringLiteral("Nenhum colaborador encontrado para \"") + held + QLatin1Char('"'),
                               QString(), "noResults"));
        return;
    }
    dropCards();
    // Removes the last message, such as the searching spinner, so it does not live on behind the
    // cards.
    if (QWidget* old = m_messages->takeWidget()) old->deleteLater();
    // The slots must exist before setCount(), because cardAt() refuses any index beyond m_cardAt.
    // The scroll position is reset before it too, so the new list starts from its first user.
    m_cardAt.fill(nullptr, m_users->size());
    m_resultsArea->setCurrentWidget(m_cards);
    m_cards->verticalScrollBar()->setValue(0);
    m_cards->setCount(m_users->size());
}
