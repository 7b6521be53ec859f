/*
 * Builds two cards of the permissions screen: one lists the administrators and promotes or demotes
 * them, the other edits which departments are granted which restricted assistant. The first card
 * draws its rows from the state of a shared provider and redraws when that signals a change; after
 * a promotion or demotion it invalidates the provider and has it read again. The second card keeps
 * its own copy of the rules, changes it locally and sends it only on save, replacing its inner
 * pane after each change of data. Server calls and dialogs run as coroutines that take a ticket
 * before waiting and stop if it no longer holds afterwards. Busy and loading flags hold back
 * overlapping actions, so they must be reset on the paths that go on.
 */
#include "features/admin/screen/admin_cards.h"

#include "core/auth/ad_directory_service.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/administrators_provider.h"
#include "features/admin/screen/pieces.h"
#include "widgets/await_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/question_dialog.h"
#include "widgets/tag_chip.h"
#include "widgets/text_entry_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace permissions_screen {

namespace {

// A header row that flips a card open or closed: a text button spanning the row.
ChatButton* headerButton(const QString& text, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.ink = ds.colors().onSurface;
    look.height = 32;
    look.padX = 8;
    look.radius = 8;
    look.textSize = 15;
    look.textWeight = 600;
    auto* button = new ChatButton(text, look, parent);
    // Checkable, so a click flips the checked state by itself before clicked is emitted; the cards
    // then set it again from their own expanded flag, which is the one that counts.
    button->setCheckable(true);
    return button;
}

// The pixmap is drawn for the parent's device pixel ratio at this moment, so the parent must exist
// already.
QLabel* iconLabel(ChatIcons::Glyph glyph, const QColor& color, QWidget* parent, int size = 20) {
    auto* label = new QLabel(parent);
    label->setPixmap(ChatIcons::pixmap(glyph, size, color, parent->devicePixelRatioF()));
    return label;
}

PlainLabel* tag(const QString& text, const QColor& ground, const QColor& ink, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QStringLiteral("adminTag"));
    const Spacing space = DornellDesignSystemX::of(parent).space();
    // HexArgb keeps the alpha of both colours, which a plain name() would drop. The two-string
    // arg() fills %1 and %2 in one pass, and the next calls fill the lowest markers left, %3 and
    // then %4, so the order of the calls matters.
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: %3px %4px; "
                                        "font-size: 11px; font-weight: 600;")
                             .arg(ground.name(QColor::HexArgb), ink.name(QColor::HexArgb))
                             .arg(space.xxs)
                             .arg(space.sm));
    return label;
}

// Empties a layout with everything nested in it. Each takeAt(0) moves the next item to the front,
// so the loop ends when the layout returns null.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget is released here.
        // deleteLater() waits for the event loop, since the call may come from a signal of one of
        // these widgets.
        if (QWidget* w = item->widget()) w->deleteLater();
        // A nested layout is its own item: it must be emptied before the delete below destroys it,
        // or its widgets would stay on the card outside any layout.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace

// --- AdministratorsCard

AdministratorsCard::AdministratorsCard(AdminCardsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("administratorsCard"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(ChatIcons::Glyph::Shield, ds.colors().primary, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_header = headerButton(QStringLiteral("Administradores"), this);
    m_header->setObjectName(QStringLiteral("administratorsHeader"));
    m_header->setChecked(true);
    // The flag is flipped first, then the body, the checked state and the arrow all follow it, so
    // the three cannot drift apart.
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        m_body->setVisible(m_expanded);
        m_header->setChecked(m_expanded);
        m_arrow->setPointsDown(m_expanded);
    });
    texts->addWidget(m_header, 0, Qt::AlignLeft);
    texts->addWidget(textLabel(QStringLiteral("Acesso total ao Tessuro — inclusive a esta tela"), 12, 400,
                               ds.colors().onSurfaceVariant, this));
    head->addLayout(texts, 1);
    m_count = textLabel(QString(), 13, 600, ds.colors().onSurfaceVariant, this);
    m_count->setObjectName(QStringLiteral("administratorsCount"));
    head->addWidget(m_count, 0, Qt::AlignVCenter);
    m_arrow = new TurningArrow(m_expanded, this);
    head->addWidget(m_arrow, 0, Qt::AlignVCenter);
    column->addLayout(head);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(6);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    body->addLayout(m_rows);
    auto* add = new QHBoxLayout;
    m_emailField = new QLineEdit(m_body);
    m_emailField->setObjectName(QStringLiteral("newAdminEmail"));
    m_emailField->setPlaceholderText(QStringLiteral("e-mail do novo administrador"));
    // Only a hint for on-screen keyboards; it does not restrict what can be typed or pasted, so
    // promover() still tests the text.
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_emailField, &QLineEdit::returnPressed, this, [this] {
        // A QCoro task runs from the call up to its first real wait, so the checks in promover()
        // happen within this key press. The empty callback is there because nothing is left to do
        // when the task ends.
        if (!m_busy) QCoro::connect(promover(), this, [] {});
    });
    add->addWidget(m_emailField, 1);
    m_promote = filledButton(QStringLiteral("Tornar admin"), std::nullopt, m_body);
    m_promote->setObjectName(QStringLiteral("promote"));
    connect(m_promote, &QAbstractButton::clicked, this, [this] { QCoro::connect(promover(), this, [] {}); });
    add->addWidget(m_promote);
    body->addLayout(add);
    column->addWidget(m_body);

    if (m_services.administrators) {
        // Connected before the first state() call, so that a change signalled by that read already
        // reaches showList().
        connect(m_services.administrators, &CachedFetchSignals::changed, this, &AdministratorsCard::showList);
        m_services.administrators->state();  // the first read starts here
    }
    // Needs m_promote, so it comes after the widgets are built. showList() then draws whatever
    // state the provider has now, usually the spinner.
    setBusy(false);
    showList();
}

// Redraws the rows from the provider's state: a value gives the count and one row per record, an
// error gives one line, and neither gives a spinner. The count is cleared in the last two cases so
// that no old number stands beside them.
void AdministratorsCard::showList() {
    const auto ds = DornellDesignSystemX::of(this);
    if (!m_services.administrators) return;
    // With three rows on screen and a reload that still carries the old value, the check below
    // returns and the rows stay. On a first read there is neither value nor error, so the method
    // goes on to the spinner.
    const auto& state = m_services.administrators->state();
    // While a reload runs, what was shown stays.
    if (state.loading && (state.value || state.error) && m_rows->count() > 0) return;
    clearLayout(m_rows);
    if (state.value) {
        m_count->setText(QString::number(state.value->size()));
        for (const AdminRecord& record : *state.value) m_rows->addWidget(linha(record));
    } else if (state.error) {
        m_count->clear();
        // A server that lacks this function gets its own message, because trying again would not
        // help until the backend is published.
        const bool notThere = classifyError(*state.error) == ErrorClass::ServerNotUpdated;
        auto* line = textLabel(notThere ? QStringLiteral("Servidor ainda não atualizado — publique o backend para ver a lista.")
                                        : QStringLiteral("Não foi possível carregar a lista de administradores."),
                               12, 500, ds.colors().error, this);
        line->setObjectName(QStringLiteral("administratorsError"));
        m_rows->addWidget(line);
    } else {
        m_count->clear();
        m_rows->addWidget(new SmallSpinner(18, ds.colors().primary, this), 0, Qt::AlignHCenter);
    }
}

// Builds one row. Two independent facts shape it: fromServer() picks the shield's colour and the
// tag, while removable decides between the delete button and the lock.
QWidget* AdministratorsCard::linha(const AdminRecord& record) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("administratorRow"));
    // removeButtonFor() finds the row by this property, so it must hold the e-mail exactly as the
    // record has it.
    row->setProperty("email", record.email);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(iconLabel(ChatIcons::Glyph::Shield,
                              record.fromServer() ? ds.colors().primary : ds.colors().onSurfaceVariant, row, 18));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Without a display name the e-mail takes the title's place, and then stands on both lines.
    texts->addWidget(textLabel(record.displayName.isEmpty() ? record.email : record.displayName, 13, 600,
                               ds.colors().onSurface, row));
    texts->addWidget(textLabel(record.email, 12, 400, ds.colors().onSurfaceVariant, row));
    line->addLayout(texts, 1);
    if (record.fromServer())
        line->addWidget(tag(QStringLiteral("servidor"), ds.containerFor(), ds.onContainerFor(), row));
    else
        line->addWidget(tag(QStringLiteral("promovido no app"), ds.colors().surfaceContainerHighest,
                            ds.colors().onSurfaceVariant, row));
    if (!record.loggedIn) {
        auto* never = iconLabel(ChatIcons::Glyph::Info, ds.colors().onSurfaceVariant, row, 18);
        never->setObjectName(QStringLiteral("neverSignedIn"));
        never->setToolTip(PlainText::toolTip(QStringLiteral("Nunca abriu o Tessuro")));
        line->addWidget(never);
    }
    if (record.removable) {
        auto* remove = ChatButton::headerIcon(row, ChatIcons::Glyph::Delete, ds.colors().error,
                                              QStringLiteral("Remover administrador"), "removeAdministrator");
        // setBusy() reaches only the buttons that exist when it runs, so a row built during a
        // running change has to take the busy state itself.
        remove->setEnabled(!m_busy);
        // The record is captured by value: the list it came from may be replaced by a reload while
        // the row is still on screen.
        connect(remove, &QAbstractButton::clicked, this, [this, record] { QCoro::connect(rebaixar(record), this, [] {}); });
        line->addWidget(remove);
    } else {
        auto* lock = iconLabel(ChatIcons::Glyph::Lock, ds.colors().onSurfaceVariant, row, 18);
        lock->setObjectName(QStringLiteral("lockedAdministrator"));
        lock->setToolTip(PlainText::toolTip(QStringLiteral("Definido no servidor (ADMIN_EMAILS) — não removível pelo app")));
        line->addWidget(lock);
    }
    return row;
}

// Returns the delete button of the first row whose e-mail matches, compared with case. The result
// is null when no row matches, and also when the row shows a lock.
ChatButton* AdministratorsCard::removeButtonFor(const QString& email) const {
    for (QWidget* row : findChildren<QWidget*>(QStringLiteral("administratorRow")))
        if (row->property("email").toString() == email)
            return row->findChild<ChatButton*>(QStringLiteral("removeAdministrator"));
    return nullptr;
}

// The number in cor picks the look: 1 is success, 2 is error, and no number or any other one stays
// neutral. Without a snack service the message is dropped.
void AdministratorsCard::snack(const QString& text, std::optional<int> cor) {
    if (!m_services.snack) return;
    SnackLook look = SnackLook::Neutral;
    if (cor && *cor == 1) look = SnackLook::Success;
    if (cor && *cor == 2) look = SnackLook::Error;
    m_services.snack->show(text, look);
}

void AdministratorsCard::setBusy(bool busy) {
    m_busy = busy;
    m_promote->setBusy(busy);
    for (ChatButton* b : findChildren<ChatButton*>(QStringLiteral("removeAdministrator"))) b->setEnabled(!busy);
}

// Promotes the typed e-mail: check the text, ask, send, report, then have the list read again. The
// question comes before setBusy(true), so a declined question needs no clean-up.
QCoro::Task<void> AdministratorsCard::promover() {
    if (m_busy) co_return;
    // Taken before the first wait and tested after each one, before any member is used, because
    // the card's situation may have changed while the coroutine slept.
    const AnswerTicket ticket = m_answers.ticket();
    // The pattern expects lower-cased text. The same cleaned string is then shown in the question,
    // sent to the server and named in the messages.
    const QString email = m_emailField->text().trimmed().toLower();
    if (!adminEmailPattern().match(email).hasMatch()) {
        snack(QStringLiteral("Informe um e-mail válido."));
        co_return;
    }
    auto* question = new QuestionDialog(
        QStringLiteral("Tornar administrador?"),
        email + QStringLiteral(" passará a ter acesso TOTAL: todos os painéis, dados de pessoas, terminal remoto das "
                               "máquinas e a própria tela de permissões (poderá promover outros)."),
        QStringLiteral("Tornar admin"), QuestionDialog::Yes::Plain, this);
    question->open();
    const std::optional<bool> yes = co_await awaitDialog(question, &QuestionDialog::answered, this);
    if (!ticket || !yes || !*yes) co_return;
    setBusy(true);
    // Three outcomes: empty means the call failed, true means the server confirmed the access, and
    // false means the call went through but the access was not confirmed.
    std::optional<bool> result;
    std::optional<AppError> failure;
    // AppError is caught apart so that its status is kept for the 404 test below; other exceptions
    // carry only a text. The failure is stored and reported after the handlers, where the ticket
    // is tested first.
    try {
        result = co_await m_services.admin->setAdmin(email, true);
    } catch (const AppError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = AppError(failureText(e));
    }
    if (!ticket) co_return;
    if (result) {
        // Cleared only once the call went through; after a failure the text stays in the field for
        // another try.
        m_emailField->clear();
        if (*result)
            snack(email + QStringLiteral(" agora é administrador."), 1);
        else
            snack(email + QStringLiteral(" foi marcado, mas o servidor não confirmou o acesso — recarregue a lista."), 2);
        // The cached list no longer matches the server. invalidate() comes first, then state() is
        // called only for its effect of starting a read, as in the constructor.
        m_services.administrators->invalidate();
        m_services.administrators->state();
    } else if (failure) {
        // The text is searched as well as the status, since a failure built from another exception
        // has only its message to carry the 404.
        if (failure->status() == 404 || failure->message().contains(QLatin1String("404")))
            snack(email + QStringLiteral(" ainda não abriu o Tessuro. Peça para entrar uma vez e promova depois."), 2);
        else
            snack(QStringLiteral("Não foi possível promover: ") + failure->message(), 2);
    }
    // Comes last, so rows that were redrawn in the meantime with disabled buttons are enabled too.
    setBusy(false);
}

// Takes the record by value, because the coroutine outlives the click and the row that held the
// record may be gone before it resumes.
QCoro::Task<void> AdministratorsCard::rebaixar(AdminRecord record) {
    if (m_busy) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    const QString me = m_services.signedInEmail ? m_services.signedInEmail() : QString();
    // Both sides are lower-cased, so a difference in case does not hide that this is the user's
    // own account. The test comes before the question, so no dialog opens for it.
    if (!me.isEmpty() && me.toLower() == record.email.toLower()) {
        snack(QStringLiteral("Você não pode remover o seu próprio acesso de administrador."));
        co_return;
    }
    auto* question = new QuestionDialog(
        QStringLiteral("Remover administrador?"),
        record.email + QStringLiteral(" deixará de ter acesso de administrador. As permissões individuais dele "
                                      "continuam como estão."),
        QStringLiteral("Remover"), QuestionDialog::Yes::Harmful, this);
    question->open();
    const std::optional<bool> yes = co_await awaitDialog(question, &QuestionDialog::answered, this);
    if (!ticket || !yes || !*yes) co_return;
    setBusy(true);
    std::optional<bool> result;
    std::optional<QString> failure;
    try {
        result = co_await m_services.admin->setAdmin(record.email, false);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    // Here true means the person is still an administrator although removal was asked for, because
    // the server's own setting names them. The list is read again in both cases.
    if (result) {
        snack(record.email + (*result ? QStringLiteral(" continua admin pelo ADMIN_EMAILS do servidor.")
                                      : QStringLiteral(" não é mais administrador.")));
        m_services.administrators->invalidate();
        m_services.administrators->state();
    } else if (failure) {
        snack(QStringLiteral("Não foi possível remover: ") + *failure, 2);
    }
    setBusy(false);
}

void AdministratorsCard::paintEvent(QPaintEvent*) { paintCardGround(this); }

// --- DepartmentRulesCard

DepartmentRulesCard::DepartmentRulesCard(AdminCardsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("departmentRulesCard"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(ChatIcons::Glyph::Groups, ds.colors().primary, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_header = headerButton(QStringLiteral("Acesso por departamento (AD)"), this);
    m_header->setObjectName(QStringLiteral("rulesHeader"));
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    texts->addWidget(m_header, 0, Qt::AlignLeft);
    texts->addWidget(textLabel(QStringLiteral("Regra viva: quem está no departamento ganha o assistente "
                                              "automaticamente no login."),
                               12, 400, ds.colors().onSurfaceVariant, this));
    head->addLayout(texts, 1);
    column->addLayout(head);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_content);
    m_content->setVisible(false);
    rebuild();
    // The read starts although the card is closed, so the rules may already be there when it is
    // opened.
    QCoro::connect(load(), this, [] {});
}

// Sets the header too, so that a call from code and a click leave the same state. The content is
// only hidden, and edits in progress survive closing the card.
void DepartmentRulesCard::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
}

void DepartmentRulesCard::setRestrictedBots(const QList<CustomBot>& bots) {
    m_bots = bots;
    rebuild();
}

// Reads the stored rules. The flags are set before each rebuild() because that method picks its
// view from them: spinner first, then the failure line or the editor.
QCoro::Task<void> DepartmentRulesCard::load() {
    const AnswerTicket ticket = m_answers.ticket();
    m_loading = true;
    m_readFailed = false;
    rebuild();
    std::optional<AccessRules> read;
    try {
        read = co_await m_services.admin->readAccessRules();
    } catch (const std::exception&) {
    }
    if (!ticket) co_return;
    // A failed read leaves the rules as they were and offers no edit, so
    // that nothing can be saved over the stored rules unseen.
    if (read) {
        m_rules = *read;
        // The local copy now equals what was read, so there is nothing to save.
        m_dirty = false;
    }
    m_readFailed = !read;
    m_loading = false;
    rebuild();
}

QCoro::Task<void> DepartmentRulesCard::loadDepartments() {
    if (m_loadingDepartments) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_loadingDepartments = true;
    rebuild();
    std::optional<QStringList> names;
    std::optional<QString> failure;
    try {
        // The token lives only for this call.
        const std::optional<QString> token = co_await m_services.acquireToken(this);
        // Without a token no call is made and names and failure both stay empty, so the earlier
        // list remains and no message appears.
        if (token) names = co_await m_services.directory->listDepartments(*token);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    // Replaced only by a successful answer; a failed reload keeps the departments loaded before.
    if (names) m_departments = *names;
    if (failure && m_services.snack)
        m_services.snack->show(QStringLiteral("Não foi possível carregar departamentos do AD: ") + *failure,
                               SnackLook::ErrorAccent);
    m_loadingDepartments = false;
    rebuild();
}

// Takes the target by value, since the row whose button started this can be replaced while the
// dialog is open.
QCoro::Task<void> DepartmentRulesCard::addDepartment(BotTarget target) {
    // Without rules from a completed read, an edit would start from a copy that does not match the
    // stored ones, and saving it would overwrite them.
    if (m_loading || m_readFailed) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    TextEntryDialog::Options options;
    options.title = QStringLiteral("Departamento para ") + target.name;
    if (m_departments.isEmpty())
        options.note = QStringLiteral("Carregue os departamentos do AD ou digite o nome exato do departamento.");
    options.hint = QStringLiteral("Nome do departamento (ex.: Assuntos Regulatórios)");
    // Leaves out departments this assistant already has; with an empty loaded list there are no
    // chips and the name has to be typed.
    options.chips = offeredDepartments(m_departments, m_rules.departmentsFor(target.key));
    options.chipsMaxHeight = 220;
    auto* dialog = new TextEntryDialog(options, this);
    dialog->open();
    const std::optional<QString> name = co_await awaitDialog(dialog, &TextEntryDialog::answered, this);
    if (!ticket || !name || name->isEmpty()) co_return;
    // The rules as they stand now: a read or another edit may have come meanwhile.
    m_rules = m_rules.withDepartments(target.key, m_rules.departmentsFor(target.key) << *name);
    m_dirty = true;
    rebuild();
}

// Called from inside a chip's signal. That works because rebuild() only schedules the old pane for
// deletion, so the chip and the captured target last until this returns.
void DepartmentRulesCard::removeDepartment(const BotTarget& target, const QString& name) {
    if (m_loading || m_readFailed) return;
    m_rules = withoutDepartment(m_rules, target.key, name);
    m_dirty = true;
    rebuild();
}

QCoro::Task<void> DepartmentRulesCard::save() {
    if (m_saving || m_loading || m_readFailed) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_saving = true;
    rebuild();
    // The copy fixes what was sent, because edits stay possible during the save. If A is sent and
    // B is added while waiting, m_rules differs from the copy afterwards, so the card stays dirty
    // and the save button remains.
    const AccessRules sent = m_rules;
    std::optional<QString> failure;
    try {
        co_await m_services.admin->setAccessRules(sent);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    // A failure leaves m_dirty as it was, so the edits and the button are still there for another
    // try.
    if (failure) {
        if (m_services.snack)
            m_services.snack->show(QStringLiteral("Erro ao salvar regras: ") + *failure, SnackLook::ErrorAccent);
    } else {
        // Edits made while the save ran are still unsaved.
        m_dirty = !(m_rules == sent);
        if (m_services.snack) m_services.snack->show(QStringLiteral("Regras por departamento salvas."), SnackLook::Success);
    }
    m_saving = false;
    rebuild();
}

// Replaces the whole inner pane with one of three views: spinner while loading, failure line with
// retry, or the editor. Nothing in the old pane is updated in place, so state that must survive
// belongs in members.
void DepartmentRulesCard::rebuild() {
    const auto ds = DornellDesignSystemX::of(this);
    // Read before the old pane is hidden, because hiding it takes the focus away. A focus outside
    // the pane, such as on the header, gives an empty name and is left alone.
    QWidget* focused = focusWidget();
    const QString focusName = focused && m_inner && m_inner->isAncestorOf(focused) ? focused->objectName() : QString();
    // The add buttons of all rows share one object name; the key tells which row had the focus.
    const QString focusKey = focused ? focused->property("targetKey").toString() : QString();
    if (m_inner) {
        // It goes after this turn: the click that asked for the change may come from inside it.
        m_contentLayout->removeWidget(m_inner);
        m_inner->hide();
        m_inner->deleteLater();
    }
    // These point into the old pane. Cleared here, they stay null in views that do not create
    // them, instead of pointing at widgets about to be deleted.
    m_loadDepartmentsButton = m_saveButton = m_retry = nullptr;
    m_inner = new QWidget(m_content);
    auto* column = new QVBoxLayout(m_inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_contentLayout->addWidget(m_inner);
    m_inner->show();  // at once, not on the layout's next turn
    if (m_loading) {
        column->addWidget(new SmallSpinner(24, ds.colors().primary, m_inner), 0, Qt::AlignHCenter);
        return;
    }
    if (m_readFailed) {
        auto* row = new QHBoxLayout;
        auto* line = textLabel(kReadFailed, 13, 500, ds.colors().error, m_inner);
        line->setObjectName(QStringLiteral("rulesReadFailed"));
        row->addWidget(line, 1);
        m_retry = outlinedButton(QStringLiteral("Tentar novamente"), ChatIcons::Glyph::Sync, m_inner);
        m_retry->setObjectName(QStringLiteral("retryRules"));
        connect(m_retry, &QAbstractButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
        row->addWidget(m_retry);
        column->addLayout(row);
        if (focusName == m_retry->objectName()) m_retry->setFocus();
        return;
    }
    auto* actions = new QHBoxLayout;
    m_loadDepartmentsButton = outlinedButton(m_departments.isEmpty() ? QStringLiteral("Carregar departamentos do AD")
                                                                     : QString::number(m_departments.size()) +
                                                                           QStringLiteral(" departamentos carregados"),
                                             ChatIcons::Glyph::CloudDownload, m_inner);
    m_loadDepartmentsButton->setObjectName(QStringLiteral("loadDepartments"));
    m_loadDepartmentsButton->setBusy(m_loadingDepartments);
    connect(m_loadDepartmentsButton, &QAbstractButton::clicked, this,
            [this] { QCoro::connect(loadDepartments(), this, [] {}); });
    actions->addWidget(m_loadDepartmentsButton);
    actions->addStretch(1);
    // The button exists only while there are unsaved edits, so it disappears with the rebuild
    // after a save that covered them all.
    if (m_dirty) {
        m_saveButton = filledButton(QStringLiteral("Salvar regras"), ChatIcons::Glyph::Save, m_inner);
        m_saveButton->setObjectName(QStringLiteral("saveRules"));
        m_saveButton->setBusy(m_saving);
        connect(m_saveButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
        actions->addWidget(m_saveButton);
    }
    column->addLayout(actions);
    const QList<BotTarget> all = targets();
    if (all.isEmpty())
        column->addWidget(textLabel(QStringLiteral("Nenhum assistente restrito cadastrado."), 12, 400,
                                    ds.colors().onSurfaceVariant, m_inner));
    for (const BotTarget& target : all) column->addWidget(botRow(target));
    // The keyboard stays where it was across the rebuild.
    if (!focusName.isEmpty()) {
        // The first widget with the same name and key takes the focus. If there is none, for
        // instance because its chip was just removed, nothing is focused.
        for (QWidget* w : m_inner->findChildren<QWidget*>(focusName))
            if (focusKey.isEmpty() || w->property("targetKey").toString() == focusKey) {
                w->setFocus();
                break;
            }
    }
}

// Builds one assistant's row: a chip per granted department, then the add button in the same
// wrapping flow. It reads m_rules and parents to m_inner, so rebuild() must have set up the new
// pane first.
QWidget* DepartmentRulesCard::botRow(const BotTarget& target) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QWidget(m_inner);
    row->setObjectName(QStringLiteral("botRow"));
    row->setProperty("targetKey", target.key);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(ChatIcons::Glyph::Bolt, target.color, row, 18));
    head->addWidget(textLabel(target.name, 13, 600, ds.colors().onSurface, row), 1);
    column->addLayout(head);
    auto* chips = new QWidget(row);
    auto* flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& name : m_rules.departmentsFor(target.key)) {
        auto* chip = new TagChip(name, target.color, QStringLiteral("Remover ") + name, chips);
        chip->removeButton()->setProperty("targetKey", target.key);
        // The target is copied into the connection, since the reference points into a list that is
        // local to rebuild().
        connect(chip, &TagChip::removeRequested, this,
                [this, target](const QString& text) { removeDepartment(target, text); });
        flow->addWidget(chip);
    }
    ChatButton* add = actionChip(QStringLiteral("Departamento"), target.color, true, chips);
    add->setObjectName(QStringLiteral("addDepartment"));
    add->setProperty("targetKey", target.key);
    connect(add, &QAbstractButton::clicked, this, [this, target] { QCoro::connect(addDepartment(target), this, [] {}); });
    flow->addWidget(add);
    column->addWidget(chips);
    return row;
}

// Searches only the current pane, so buttons of a replaced one that still awaits deletion are not
// found. The result is null for an unknown key and while the spinner or the failure line is shown.
ChatButton* DepartmentRulesCard::addButtonFor(const QString& key) const {
    if (!m_inner) return nullptr;
    for (ChatButton* b : m_inner->findChildren<ChatButton*>(QStringLiteral("addDepartment")))
        if (b->property("targetKey").toString() == key) return b;
    return nullptr;
}

void DepartmentRulesCard::paintEvent(QPaintEvent*) { paintCardGround(this); }

}  // namespace permissions_screen
