/*
 * Runs the page where accounts are blocked, sent on leave or reactivated: the user picks an
 * action, gathers addresses by search or paste, fills in details, confirms and sends the batch.
 * The form's state lives in members such as the action, the selection and the dates; handlers
 * change these first, then call refreshPanel() or refreshResults() to bring the widgets in line.
 * The parts are made in idle steps, so methods that may run early call built() before touching
 * them. Operations that wait take an AnswerTicket first and stop when it no longer holds.
 * Successful writes reload the lists, and a timer repeats that while jobs are in progress.
 */
#include "features/people/screen/people_screen.h"

#include "core/async/detached.h"
#include "core/async/idle_steps.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/people/state/people_lists.h"
#include "features/people/data/people_repository.h"
#include "features/people/state/people_texts.h"
#include "features/people/screen/form_parts.h"
#include "features/people/screen/pieces.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "widgets/question_dialog.h"
#include "widgets/dialog_pieces.h"
#include "widgets/flow_layout.h"
#include "widgets/focus_hold.h"
#include "widgets/tag_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace people_screen;
using people_texts::fmtDate;


namespace {

// The colours are written with their alpha (#AARRGGBB), so a translucent ink or border stays
// translucent in the style sheet.
QString plainEdits(const QColor& ink, const QColor& border, const QColor& focus) {
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; color: %1; border: 1px solid %2; "
                          "border-radius: 8px; padding: 6px; } QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; }")
        .arg(ink.name(QColor::HexArgb), border.name(QColor::HexArgb), focus.name(QColor::HexArgb));
}

// Sizes the box by text lines plus 18 pixels: with a line spacing of 16, limits of 2 and 5 lines
// give heights from 50 to 98. Between the two the layout decides.
QPlainTextEdit* box(const QString& hint, int minLines, int maxLines, const char* name, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    // Otherwise Tab would type a tab character and the keyboard could not leave the box.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(minLines * line + 18);
    edit->setMaximumHeight(maxLines * line + 18);
    return edit;
}

}  // namespace

// The job list, the on-leave list and the worker status are used without a check and must be
// given. The auth controller, the clock and the back function may be missing. The constructor
// makes the frame, queues the parts, and then starts the loading, which doesn't wait for the
// parts.
PeopleScreen::PeopleScreen(PeopleScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("peopleScreen"));
    const auto ds = DornellDesignSystemX::of(this);
    m_context.repository = m_deps.repository;
    m_context.jobs = m_deps.jobs;
    m_context.onLeave = m_deps.onLeave;
    m_context.worker = m_deps.worker;
    m_context.auth = m_deps.auth;
    // The sections reach the screen through these functions, which capture `this`. The sections
    // are children of the page and so go when the screen goes.
    m_context.snack = [this](const QString& message, SnackLook look) { snack(message, look); };
    m_context.reloadLists = [this] { reloadLists(); };
    m_context.now = [this] { return now(); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const page_pieces::TopBar top = page_pieces::topBar(QStringLiteral("Gente & Gestão"), ChatIcons::Glyph::Block, this);
    // Relies on the icon being the second item of the bar's row. If a widget there is not a
    // QLabel, the cast gives null and the bar stays as topBar() made it.
    if (auto* icon = qobject_cast<QLabel*>(top.row->itemAt(1)->widget()))
        icon->setPixmap(DornellIcons::pathPixmap(QString::fromLatin1(paths::kPersonOff), 22, ds.status().danger.strong, devicePixelRatioF()));
    connect(top.back, &QAbstractButton::clicked, this, [this] { if (m_deps.back) m_deps.back(); });
    auto* note = text(QStringLiteral("Bloqueio de contas"), 12, 400, ds.colors().onSurfaceVariant, top.bar);
    note->setWordWrap(false);
    top.row->addWidget(note);
    outer->addWidget(top.bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("peopleScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("peoplePage"));
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 18, 24, 32);
    auto* content = new QWidget(page);
    content->setMaximumWidth(860);
    centre->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    content->setStyleSheet(plainEdits(ds.colors().onSurface, ds.colors().outline, ds.colors().primary));

    m_scroll->setWidget(page);
    outer->addWidget(m_scroll, 1);
    m_snack = new SnackBar(this);

    // The frame shows first; its parts are made in idle turns, each polished,
    // laid out and painted in a turn of its own, in the order they stand.
    m_build = new IdleSteps(this);
    // The theme is fetched again inside the step: it runs after the constructor has returned, when
    // the constructor's own `ds` is gone. `content` and `column` are pointers to objects the page
    // owns, so copies of them stay good.
    m_build->add([this, content, column] {
        const auto ds = DornellDesignSystemX::of(this);
        m_banner = new WorkerStatusBanner(*m_deps.worker, content);
        column->addWidget(m_banner);
        column->addWidget(text(QStringLiteral("1. Escolha a ação"), 13, 600, ds.colors().onSurfaceVariant, content));
        auto* cards = new QHBoxLayout;
        cards->setSpacing(10);
        struct CardRow {
            JobType type;
            const char* icon;
            const char* title;
            const char* caption;
        };
        const CardRow rows[] = {
            {JobType::desligamento, paths::kPersonOff, "Desligamento", "Bloqueia, tira de grupos, caixa compartilhada e revoga licença"},
            {JobType::licenca, paths::kPregnant, "Licença maternidade/paternidade", "Bloqueio temporário do acesso"},
            {JobType::ferias, paths::kUmbrella, "Férias", "Bloqueio temporário durante as férias"},
            {JobType::afastamento, paths::kPlaster, "Afastamento", "Bloqueio temporário durante o afastamento"},
        };
        for (const CardRow& row : rows) {
            auto* card = new ActionCard(row.type, row.icon, QString::fromUtf8(row.title), QString::fromUtf8(row.caption), content);
            // The type is copied into the handler, since `row` and the whole table end with this
            // step.
            connect(card, &QAbstractButton::clicked, this, [this, type = row.type] { pickAction(type); });
            cards->addWidget(card, 1);
            m_cards << card;
        }
        column->addLayout(cards);
        // Locks the dismissal card unless a user is known and has the right; the other cards are
        // never locked here. It runs once for the present user and again at every change of the
        // auth state, so a right gained or lost shows without reopening the page.
        const auto locks = [this] {
            const DornellUser* user = m_context.user();
            for (ActionCard* c : m_cards)
                if (c->type() == JobType::desligamento) c->setLocked(!user || !user->canDesligamento());
        };
        locks();
        if (m_deps.auth) connect(m_deps.auth, &AuthController::stateChanged, this, locks);
    });
    // The refresh comes right after the building: it hides the panel while no action is chosen and
    // fills in the button texts, which were left empty.
    m_build->add([this, content, column] {
        m_panel = buildTargetPanel(content);
        column->addWidget(m_panel);
        refreshPanel();
    });
    // The section hands over references, but the coroutines take their person or job by value, so
    // each works on its own copy while it waits, even if the list is reloaded meanwhile.
    m_build->add([this, content, column] {
        m_onLeave = new OnLeaveSection(
            m_context, [this](const DirectoryUser& person) { QCoro::connect(reactivate(person), this, [] {}); },
            [this](const OffboardingJob& job) { QCoro::connect(postpone(job), this, [] {}); },
            [this](const OffboardingJob& job) { QCoro::connect(toggleAuto(job), this, [] {}); }, content);
        column->addWidget(m_onLeave);
        m_onLeave->scrollWith(m_scroll);
    });
    m_build->add([this, content, column] {
        m_history = new HistorySection(m_context, content);
        column->addWidget(m_history);
        column->addStretch(1);
    });

    // The signal reports later changes only, so the call after it applies the state the list
    // already has. Without that call, a job already running when the screen opens would not be
    // followed until the next change.
    connect(m_deps.jobs, &JobListNotifier::changed, this,
            [this](const JobListState& state) { ajustarAcompanhamento(state.anyInProgress()); });
    ajustarAcompanhamento(m_deps.jobs->state().anyInProgress());
    // Lists dropped at a change of person are not loaded again for someone
    // without the right to them: they are here, for the one who opens the screen.
    m_deps.jobs->ensureLoaded();
    m_deps.onLeave->ensureLoaded();
    // The banner shows a status fetched for this visit, not one from an earlier one.
    m_deps.worker->invalidate();
}

// Runs the steps still queued at once. Until then the pointers to the cards, the panel and the
// sections are not set, so a method that uses them calls this first.
void PeopleScreen::built() const { m_build->finishNow(); }

// The timer is a child and would be deleted only by the QWidget base, after this class's members
// are gone; stopping it here ends the ticks before that.
PeopleScreen::~PeopleScreen() {
    if (m_acompanhamento) m_acompanhamento->stop();
}

// One source of time for the screen and, through the context, for its sections. Without a clock it
// is the system's local time.
QDateTime PeopleScreen::now() const { return m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTime(); }

// Null for a type that has no card, such as reativacao, so callers have to check.
ActionCard* PeopleScreen::card(JobType type) const {
    built();
    for (ActionCard* c : m_cards)
        if (c->type() == type) return c;
    return nullptr;
}

QList<ResultLine*> PeopleScreen::resultLines() const {
    built();
    return m_lines;
}

bool PeopleScreen::isFollowingUp() const { return m_acompanhamento && m_acompanhamento->isActive(); }

// Only creates and connects the widgets; what is visible, enabled or written on them is decided by
// refreshPanel(). The caller places the returned panel in the page.
QWidget* PeopleScreen::buildTargetPanel(QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    const QColor mutedInk = ds.colors().onSurfaceVariant;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("targetPanel"));
    // Lets a plain QWidget draw the border and ground that refreshPanel() gives it by style sheet.
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    m_panelCaption = text(QStringLiteral("2. Adicione os colaboradores"), 13, 600, mutedInk, panel);
    column->addWidget(m_panelCaption);
    auto* searchRow = new QHBoxLayout;
    m_searchField = new QLineEdit(panel);
    m_searchField->setObjectName(QStringLiteral("peopleSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Buscar por nome ou e-mail…"));
    m_searchField->addAction(QIcon(DornellIcons::pathPixmap(QString::fromLatin1(paths::kSearch), 18, mutedInk, devicePixelRatioF())),
                             QLineEdit::LeadingPosition);
    searchRow->addWidget(m_searchField, 1);
    m_searchButton = filledButton(QStringLiteral("Buscar"), ds.colors().primary, std::nullopt, "peopleSearchButton", panel);
    ChatButton::Look searchLook = m_searchButton->look();
    searchLook.ink = ds.colors().onPrimary;
    m_searchButton->setLook(searchLook);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(search(), this, [] {}); });
    // Enter starts a search even while the button is disabled by a running one, so searches can
    // overlap; search() sorts out their answers by number.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { QCoro::connect(search(), this, [] {}); });
    m_searchSpinner = new SmallSpinner(18, mutedInk, panel);
    column->addWidget(m_searchSpinner, 0, Qt::AlignLeft);
    m_resultsArea = new QScrollArea(panel);
    m_resultsArea->setObjectName(QStringLiteral("peopleResults"));
    m_resultsArea->setFrameShape(QFrame::NoFrame);
    m_resultsArea->setWidgetResizable(true);
    m_resultsArea->setFixedHeight(180);
    // The results' buttons are the stops; the area scrolls to the one focused.
    m_resultsArea->setFocusPolicy(Qt::NoFocus);
    m_resultsBox = new QWidget;
    // refreshResults() casts this layout to QVBoxLayout without a check, so its type must not
    // change here alone.
    new QVBoxLayout(m_resultsBox);
    m_resultsBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_resultsBox->layout()->setSpacing(2);
    m_resultsArea->setWidget(m_resultsBox);
    column->addWidget(m_resultsArea);

    column->addWidget(text(QStringLiteral("…ou cole vários e-mails de uma vez"), 12, 400, mutedInk, panel));
    m_pasteBox = box(QStringLiteral("ana.souza@grupodornell.com.br, joao.silva@grupodornell.com.br\n(um por linha, vírgula ou espaço)"),
                     2, 5, "pasteBox", panel);
    column->addWidget(m_pasteBox);
    m_addPasted = outlinedButton(QStringLiteral("Adicionar da lista"), ds.colors().primary, "addPasted", panel);
    column->addWidget(m_addPasted, 0, Qt::AlignLeft);
    connect(m_addPasted, &QAbstractButton::clicked, this, &PeopleScreen::addPasted);

    m_selectedBox = new QWidget(panel);
    auto* selectedColumn = new QVBoxLayout(m_selectedBox);
    selectedColumn->setContentsMargins(0, 0, 0, 0);
    auto* countRow = new QHBoxLayout;
    m_selectedCount = text(QString(), 13, 600, ds.colors().primary, m_selectedBox);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    countRow->addWidget(m_selectedCount, 1);
    auto* clear = textButton(QStringLiteral("Limpar"), ds.colors().primary, "clearSelected", m_selectedBox);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        m_selected.clear();
        refreshPanel();
    });
    countRow->addWidget(clear);
    selectedColumn->addLayout(countRow);
    m_chips = new QWidget(m_selectedBox);
    m_chips->setObjectName(QStringLiteral("selectedChips"));
    new FlowLayout(m_chips, 6);
    selectedColumn->addWidget(m_chips);
    column->addWidget(m_selectedBox);

    column->addWidget(text(QStringLiteral("3. Detalhes"), 12, 600, mutedInk, panel));
    m_reason = box(QStringLiteral("Motivo (opcional)"), 2, 3, "reasonBox", panel);
    column->addWidget(m_reason);

    m_datesRow = new QWidget(panel);
    auto* dates = new QHBoxLayout(m_datesRow);
    dates->setContentsMargins(0, 0, 0, 0);
    // The two date buttons start without text: it depends on whether a date is set, and
    // refreshPanel() writes it.
    m_startButton = outlinedButton(QString(), ds.colors().primary, "startDateButton", m_datesRow);
    m_returnButton = outlinedButton(QString(), ds.colors().primary, "returnDateButton", m_datesRow);
    m_blockNow = textButton(QStringLiteral("bloquear agora"), ds.colors().primary, "blockNow", m_datesRow);
    dates->addWidget(m_startButton);
    dates->addWidget(m_returnButton);
    dates->addWidget(m_blockNow);
    dates->addStretch(1);
    connect(m_startButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(pickStartDate(), this, [] {}); });
    connect(m_returnButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(pickReturnDate(), this, [] {}); });
    // Blocking at once is expressed by having no start date, so this clears it; refreshPanel()
    // then hides the button again.
    connect(m_blockNow, &QAbstractButton::clicked, this, [this] {
        m_startDate.reset();
        refreshPanel();
    });
    column->addWidget(m_datesRow);

    m_forwardBox = new QWidget(panel);
    auto* forward = new QVBoxLayout(m_forwardBox);
    forward->setContentsMargins(0, 0, 0, 0);
    forward->addWidget(text(QStringLiteral("4. Redirecionar os e-mails recebidos para (opcional)"), 12, 600, mutedInk, m_forwardBox));
    forward->addWidget(text(QStringLiteral("A caixa vira compartilhada e os e-mails que chegarem passam a ser entregues nesta "
                                           "pessoa — sem dar acesso à caixa do desligado. Uma cópia continua na caixa "
                                           "compartilhada, para o histórico não se perder."),
                            12, 400, mutedInk, m_forwardBox));
    m_forward = new QLineEdit(m_forwardBox);
    m_forward->setObjectName(QStringLiteral("forwardField"));
    m_forward->setPlaceholderText(QStringLiteral("gestor@grupodornell.com.br"));
    m_forward->addAction(QIcon(DornellIcons::pathPixmap(QString::fromLatin1(paths::kForward), 18, mutedInk, devicePixelRatioF())),
                         QLineEdit::LeadingPosition);
    forward->addWidget(m_forward);
    column->addWidget(m_forwardBox);

    m_execute = filledButton(QStringLiteral("Executar"), ds.colors().primary, ChatIcons::Glyph::PlayArrow, "executeButton", panel);
    column->addWidget(m_execute, 0, Qt::AlignRight);
    connect(m_execute, &QAbstractButton::clicked, this, [this] { QCoro::connect(execute(), this, [] {}); });
    return panel;
}

// Brings the panel in line with the members and may be called as often as needed. It changes no
// choice of the user, but it uses the panel's widgets without a check, so the panel has to be
// built before the first call.
void PeopleScreen::refreshPanel() {
    // An empty m_action equals no type, so without an action every card is shown as not chosen.
    for (ActionCard* c : m_cards) c->setChosen(m_action == c->type());
    m_panel->setVisible(m_action.has_value());
    if (!m_action) return;
    const auto ds = DornellDesignSystemX::of(this);
    const QColor colour = actionColor(*m_action);
    // The #targetPanel selector keeps the border and ground on the panel itself; a bare rule would
    // also reach the widgets inside it.
    m_panel->setStyleSheet(QStringLiteral("#targetPanel { border: 1.5px solid %1; border-radius: 14px; background: %2; }")
                               .arg(colour.name(), blend(colour, ds.colors().surface, 0.04).name()));
    FocusHold::setEnabled(m_searchButton, !m_searching);
    m_searchSpinner->setVisible(m_searching);
    // The old results are hidden during a search, not thrown away: if it fails, they appear again.
    m_resultsArea->setVisible(!m_searching && !m_results.isEmpty());
    const bool temporary = JobTypeX::isTemporary(*m_action);
    m_datesRow->setVisible(temporary);
    m_startButton->setText(m_startDate ? QStringLiteral("Bloqueia em ") + fmtDate(*m_startDate)
                                       : QStringLiteral("Bloquear a partir de (opcional)"));
    m_returnButton->setText(m_returnDate ? QStringLiteral("Volta em ") + fmtDate(*m_returnDate)
                                         : QStringLiteral("Data prevista de retorno"));
    // The new text has another width, so the row has to ask the buttons for their size again.
    m_startButton->updateGeometry();
    m_returnButton->updateGeometry();
    m_blockNow->setVisible(m_startDate.has_value());
    m_forwardBox->setVisible(*m_action == JobType::desligamento);
    ChatButton::Look look = m_execute->look();
    look.fill = colour;
    look.ink = labelInkOn(colour);
    // The icon gives way to the spinner, which is placed by hand over the button's left side.
    look.icon = m_executing ? std::nullopt : std::optional(ChatIcons::Glyph::PlayArrow);
    m_execute->setLook(look);
    m_execute->setText(m_selected.isEmpty() ? QStringLiteral("Executar")
                                            : QStringLiteral("Executar (%1)").arg(m_selected.size()));
    FocusHold::setEnabled(m_execute, !m_executing);
    // The spinner is made at the first execution and found again as the button's child afterwards,
    // so there is never a second one. It is centred by hand: in a button 40 high it stands at (40
    // - 16) / 2 = 12.
    if (auto* spin = m_execute->findChild<SmallSpinner*>()) spin->setVisible(m_executing);
    else if (m_executing) {
        auto* s = new SmallSpinner(16, Qt::white, m_execute);
        s->move(12, (m_execute->height() - 16) / 2);
        s->show();
    }
    refreshSelected();
}

// Makes the lines anew from m_results and m_selected. It has to run after a change to either for
// the check marks to follow; the count and the chips belong to refreshSelected().
void PeopleScreen::refreshResults() {
    auto* layout = static_cast<QVBoxLayout*>(m_resultsBox->layout());
    // The keyboard stays on its person's line: the box holds the focus while
    // the old lines go, and gives it to the same person's new button.
    QString focusedPerson;
    for (ResultLine* line : std::as_const(m_lines))
        if (line->button()->hasFocus()) focusedPerson = line->person().email;
    if (!focusedPerson.isEmpty()) m_resultsBox->setFocus(Qt::OtherFocusReason);
    // takeAt() hands the item over but leaves its widget alone, so the two are disposed of
    // separately. The stretch at the end is an item without a widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deletion waits for the event loop; hidden now, the old line can't show through the
            // new ones until then.
            old->hide();
            old->deleteLater();  // its button may be the one being pressed
        }
        delete item;
    }
    m_lines.clear();
    // Made after the rest of the panel, the lines would come last for Tab:
    // they are chained between "Buscar" and the paste box.
    QWidget* previous = m_searchButton;
    for (const DirectoryUser& person : std::as_const(m_results)) {
        // choose() stores addresses in lower case, so the directory's spelling is lowered before
        // it is compared.
        const bool chosen = m_selected.contains(person.email.toLower());
        // The handler holds its own copy of the person, because `person` refers into m_results,
        // which the next search replaces.
        auto* line = new ResultLine(person, chosen, [this, person] { choose(person); }, m_resultsBox);
        m_lines << line;
        layout->addWidget(line);
        line->show();  // now, not in a later turn: the focus may come to it at once
        QWidget::setTabOrder(previous, line->button());
        previous = line->button();
        // Cleared once the focus is given, so a second line with the same address doesn't take it.
        // If the person is no longer among the results, the focus stays on the box.
        if (!focusedPerson.isEmpty() && person.email == focusedPerson) {
            line->button()->setFocus(Qt::OtherFocusReason);
            focusedPerson.clear();
        }
    }
    QWidget::setTabOrder(previous, m_pasteBox);
    layout->addStretch(1);
}

// Shows how many addresses are selected and one removable chip for each. The whole block is hidden
// while nothing is selected.
void PeopleScreen::refreshSelected() {
    m_selectedBox->setVisible(!m_selected.isEmpty());
    m_selectedCount->setText(QString::number(m_selected.size()) + QStringLiteral(" selecionado(s)"));
    if (m_action)
        m_selectedCount->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(actionColor(*m_action).name()));
    QLayout* flow = m_chips->layout();
    // Most refreshes don't touch the selection; the chips are then left as they are instead of
    // being made anew, which would lose a chip's focus.
    if (m_chipsShown == m_selected) return;
    m_chipsShown = m_selected;
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            // The request to remove may come from this very chip, which is still sending its
            // signal, so it can't be deleted on the spot.
            old->deleteLater();
        }
        delete item;
    }
    const QColor accent = m_action ? actionColor(*m_action) : DornellDesignSystemX::of(this).colors().primary;
    for (const QString& email : std::as_const(m_selected)) {
        auto* chip = new TagChip(email, accent, QStringLiteral("Remover"), m_chips);
        connect(chip, &TagChip::removeRequested, this, &PeopleScreen::removeSelected);
        flow->addWidget(chip);
    }
}

// A new action clears the return date and the forwarding address. The selected people, the reason
// and the start date stay; execute() leaves the start date out when the action is not a temporary
// one.
void PeopleScreen::pickAction(JobType type) {
    built();
    // A locked card is disabled and sends no click, but this method can also be called directly,
    // so the lock is checked here too.
    if (card(type) && card(type)->isLocked()) return;
    m_action = type;
    m_returnDate.reset();
    m_forward->clear();
    refreshPanel();
}

// Stores the address trimmed and in lower case, so the same person picked in two spellings is
// selected once. An empty or already selected address changes nothing. The reference may belong to
// the line being pressed, which refreshResults() retires but does not delete at once.
void PeopleScreen::choose(const DirectoryUser& person) {
    built();
    const QString email = person.email.trimmed().toLower();
    if (email.isEmpty() || m_selected.contains(email)) return;
    m_selected << email;
    refreshResults();
    refreshPanel();
}

// Compares exactly, so it expects the address as stored in the selection, which is what the chip
// was given. The results are refreshed too, so the person's line offers the plus sign again.
void PeopleScreen::removeSelected(const QString& email) {
    built();
    m_selected.removeAll(email);
    refreshResults();
    refreshPanel();
}

// Searches may overlap, so each gets a number. With 1 and 2 running, if 2 answers first it is
// shown and 1 is dropped, since 1 < 2. If 1 answers first its results are stored, but the spinner
// stays until 2 is back.
QCoro::Task<void> PeopleScreen::search() {
    built();
    const QString query = m_searchField->text().trimmed();
    if (query.size() < 2) {
        snack(QStringLiteral("Digite ao menos 2 caracteres."));
        co_return;
    }
    const AnswerTicket ticket = m_answers.ticket();
    PeopleRepository* repository = m_deps.repository;
    const quint64 mine = ++m_searchesStarted;
    m_searching = true;
    refreshPanel();
    QList<DirectoryUser> found;
    // The failure is noted and shown only after the checks below, so an outdated search neither
    // shows a message nor replaces the results.
    std::optional<QString> failure;
    try {
        found = co_await repository->searchUsers(query);
    } catch (const AppError& e) {
        failure = classifyError(e) == ErrorClass::ServerNotUpdated ? QStringLiteral("Servidor não atualizado.")
                                                                    : QStringLiteral("Falha na busca.");
    } catch (const std::exception&) {
        failure = QStringLiteral("Falha na busca.");
    }
    // Checked straight after the wait, before any member is used again; the other coroutines here
    // keep the same order.
    if (!ticket) co_return;
    // A search started later already spoke, or still runs.
    if (mine < m_searchShown) co_return;
    m_searchShown = mine;
    // Only the newest search ends the busy state; an older answer must not enable the button while
    // a later one still runs.
    if (mine == m_searchesStarted) m_searching = false;
    // A failure leaves the earlier results in place, while a search that finds nobody replaces
    // them with an empty list and so hides the area.
    if (failure)
        snack(*failure);
    else
        m_results = std::move(found);
    refreshResults();
    refreshPanel();
}

// Adds the addresses found in the pasted text to the selection. When none is found, the box keeps
// its whole text and the selection is unchanged.
void PeopleScreen::addPasted() {
    built();
    const people_texts::PastedAddresses pasted = people_texts::findAddresses(m_pasteBox->toPlainText());
    if (pasted.found.isEmpty()) {
        snack(pasted.skipped.isEmpty() ? QStringLiteral("Nenhum e-mail válido encontrado no texto.")
                                       : QStringLiteral("Nenhum e-mail válido encontrado no texto. Ignorado(s): ") +
                                             pasted.skipped.join(QStringLiteral(", ")));
        return;
    }
    // An address already selected, or found twice in the text, is added once.
    for (const QString& email : pasted.found)
        if (!m_selected.contains(email)) m_selected << email;
    // What was skipped stays in the box, to be corrected.
    m_pasteBox->setPlainText(pasted.skipped.join(QLatin1Char('\n')));
    if (!pasted.skipped.isEmpty())
        snack(QStringLiteral("Ignorado(s), por estar colado a outras letras: ") + pasted.skipped.join(QStringLiteral(", ")));
    refreshResults();
    refreshPanel();
}

// Offers days from today on, opening at the date already set or else at today. Closing the dialog
// without a day keeps the earlier date.
QCoro::Task<void> PeopleScreen::pickStartDate() {
    built();
    const AnswerTicket ticket = m_answers.ticket();
    const QDate today = now().date();
    // 63072000 seconds are 730 days of 86400, the furthest day that can be picked; the return date
    // and postpone() use the same limit.
    const QDate last = now().addSecs(63072000).date();
    const std::optional<QDate> day = co_await DatePickerDialog::pick(this, QStringLiteral("Bloquear a conta a partir de"),
                                                                      today, m_startDate.value_or(today), last);
    if (!ticket || !day) co_return;
    m_startDate = day;
    // The return has to come after the start. With a return on the 10th, a start on the 10th drops
    // it and a start on the 9th keeps it.
    if (m_returnDate && *m_returnDate <= *day) m_returnDate.reset();
    refreshPanel();
}

// Opens 30 days ahead (2592000 / 86400) but accepts today as well. It doesn't compare the day with
// the start date; execute() passes both dates to validationHint().
QCoro::Task<void> PeopleScreen::pickReturnDate() {
    built();
    const AnswerTicket ticket = m_answers.ticket();
    const QDate today = now().date();
    const std::optional<QDate> day = co_await DatePickerDialog::pick(this, QStringLiteral("Data prevista de retorno"), today,
                                                                      now().addSecs(2592000).date(),
                                                                      now().addSecs(63072000).date());
    if (!ticket || !day) co_return;
    m_returnDate = day;
    refreshPanel();
}

// Shows what is about to be sent and answers whether the user agreed. An action must be chosen, as
// m_action is read without a check. It takes no ticket of its own: the caller has one and tests it
// after the wait.
QCoro::Task<bool> PeopleScreen::confirmDialog() {
    const JobType type = *m_action;
    const QColor colour = actionColor(type);
    const auto ds = DornellDesignSystemX::of(this);
    QuestionDialog::Question question;
    question.title = QStringLiteral("Confirmar: ") + JobTypeX::label(type);
    question.yesLabel = QStringLiteral("Confirmar");
    question.yesColor = colour;
    question.width = 480;
    auto* dialog = new QuestionDialog(question, this);
    dialog->setObjectName(QStringLiteral("confirmAction"));
    QWidget* card = dialog->card();
    dialog->content()->addWidget(text(QString::number(m_selected.size()) + QStringLiteral(" colaborador(es) serão afetados:"),
                                      14, 600, ds.colors().onSurface, card));
    auto* list = new QPlainTextEdit(card);
    list->setObjectName(QStringLiteral("confirmAddresses"));
    list->setReadOnly(true);
    list->setCursorWidth(0);
    list->setTabChangesFocus(true);
    list->setPlainText(m_selected.join(QLatin1Char('\n')));
    list->setMaximumHeight(160);
    list->setStyleSheet(plainEdits(ds.colors().onSurface, ds.colors().outlineVariant, ds.colors().primary));
    dialog->content()->addWidget(list);
    dialog->addStop(list);
    const auto line = [&](const QString& value, const char* name) {
        auto* label = text(value, 13, 400, ds.colors().onSurface, card);
        label->setObjectName(QLatin1String(name));
        dialog->content()->addWidget(label);
    };
    // The same test decides in execute() whether the dates are sent, so a date left over from
    // another action is neither shown nor sent.
    if (JobTypeX::isTemporary(type)) {
        if (m_startDate) line(QStringLiteral("Início do bloqueio: ") + fmtDate(*m_startDate), "confirmStart");
        if (m_returnDate) line(QStringLiteral("Retorno previsto: ") + fmtDate(*m_returnDate), "confirmReturn");
    }
    QLineEdit* word = nullptr;
    if (type == JobType::desligamento) {
        const QString forward = m_forward->text().trimmed();
        if (!forward.isEmpty()) {
            QString value = QStringLiteral("E-mails recebidos serão redirecionados para: ") + forward;
            // One forwarding address serves the whole batch, so from two people on the text says
            // so: with 3 selected it adds "(de TODAS as 3 caixas do lote)".
            if (m_selected.size() >= 2) value += QStringLiteral(" (de TODAS as %1 caixas do lote)").arg(m_selected.size());
            line(value, "confirmForward");
        } else {
            line(QStringLiteral("Caixa compartilhada: sem redirecionamento de e-mails."), "confirmForward");
        }
        line(QStringLiteral("Digite DESLIGAR para confirmar:"), "confirmWordHint");
        word = new QLineEdit(card);
        word->setObjectName(QStringLiteral("confirmWord"));
        word->setStyleSheet(plainEdits(ds.colors().onSurface, ds.colors().outline, ds.colors().primary));
        dialog->content()->addWidget(word);
        dialog->addStop(word);
        dialog->setYesEnabled(false);
        // Blanks around the word and its case don't matter: " desligar " enables the button, and
        // changing the word afterwards disables it again. The dialog is the connection's context,
        // so the handler ends with it.
        connect(word, &QLineEdit::textChanged, dialog, [dialog](const QString& typed) {
            dialog->setYesEnabled(typed.trimmed().toUpper() == QLatin1String("DESLIGAR"));
        });
    }
    const QuestionDialog::Answer answer = co_await dialog->askFrom(this);
    co_return answer.yes;
}

// Validates the form, asks for confirmation, sends the batch and then either clears the form or
// leaves it for another try. Nothing is sent before both the hint and the dialog have let it
// through.
QCoro::Task<void> PeopleScreen::execute() {
    built();
    people_texts::ExecuteForm form;
    form.action = m_action;
    form.selected = int(m_selected.size());
    form.returnDate = m_returnDate;
    form.startDate = m_startDate;
    form.forward = m_forward->text();
    if (const std::optional<QString> hint = people_texts::validationHint(form, now().date())) {
        snack(*hint);
        co_return;
    }
    const AnswerTicket ticket = m_answers.ticket();
    const bool yes = co_await confirmDialog();
    // The button is still enabled while the dialog is open, so another run may have started in the
    // meantime; m_executing stops the second one here.
    if (!ticket || !yes || m_executing) co_return;
    const JobType type = *m_action;
    const bool temporary = JobTypeX::isTemporary(type);
    // From here on the batch works with copies, so changes made to the form while the request runs
    // don't reach it.
    const QStringList emails = m_selected;
    const QString reason = m_reason->toPlainText().trimmed();
    // Fields the chosen action doesn't show are sent empty. A start date set under "Férias" and
    // left there is dropped when the action is now "Desligamento".
    const std::optional<QDate> back = temporary ? m_returnDate : std::nullopt;
    const std::optional<QDate> start = temporary ? m_startDate : std::nullopt;
    const QString forward = type == JobType::desligamento ? m_forward->text().trimmed().toLower() : QString();
    PeopleRepository* repository = m_deps.repository;
    // Set before the wait, so the refresh disables the button and shows the spinner for as long as
    // the request runs.
    m_executing = true;
    refreshPanel();
    BulkResult result;
    std::optional<QString> failure;
    try {
        result = co_await repository->createBulk(emails, type, reason, back, start, forward);
    } catch (const AppError& e) {
        failure = classifyError(e) == ErrorClass::MissingRight ? QStringLiteral("Sem permissão.")
                                                                : QStringLiteral("Não foi possível executar.");
    } catch (const std::exception&) {
        failure = QStringLiteral("Não foi possível executar.");
    }
    if (!ticket) co_return;
    // Reset before the two outcomes part, since the refresh in either of them reads it to enable
    // the button again.
    m_executing = false;
    // After a failure the selection, the reason and the dates stay as they were, so the user can
    // try again without entering them anew.
    if (failure) {
        refreshPanel();
        snack(*failure, SnackLook::Error);
        co_return;
    }
    // After an accepted request the form is emptied, results included, but the action stays chosen
    // and the panel open for the next batch.
    m_selected.clear();
    m_reason->clear();
    m_forward->clear();
    m_returnDate.reset();
    m_startDate.reset();
    m_results.clear();
    refreshResults();
    refreshPanel();
    // The request can succeed without creating a single job; that is shown in the error look
    // although nothing was thrown.
    snack(people_texts::bulkResultText(result), result.created.isEmpty() ? SnackLook::Error : SnackLook::Success);
    reloadLists();
}

// Asks first, then queues a job for this one person. The person is taken by value because the
// coroutine goes on after the caller's reference may be gone. Without an address nothing is asked
// or sent.
QCoro::Task<void> PeopleScreen::reactivate(DirectoryUser person) {
    if (person.email.trimmed().isEmpty()) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    const QString name = person.displayName.isEmpty() ? person.email : person.displayName;
    QuestionDialog::Question question;
    question.title = QStringLiteral("Reativar conta");
    question.text = QStringLiteral("Reabilitar o acesso de ") + name + QStringLiteral(" (") + person.email + QStringLiteral(")?");
    question.yesLabel = QStringLiteral("Reativar");
    question.yesColor = DornellDesignSystemX::of(this).status().success.strong;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    if (!ticket || !answer.yes) co_return;
    PeopleRepository* repository = m_deps.repository;
    // The handler just notes the failure; the message waits until the ticket has been tested.
    // postpone() and toggleAuto() do the same.
    bool ok = true;
    try {
        co_await repository->createJob(person.email, person.displayName);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ticket) co_return;
    if (!ok) {
        snack(QStringLiteral("Não foi possível reativar."), SnackLook::Error);
        co_return;
    }
    snack(QStringLiteral("Reativação enfileirada."), SnackLook::Success);
    reloadLists();
}

QCoro::Task<void> PeopleScreen::postpone(OffboardingJob job) {
    const AnswerTicket ticket = m_answers.ticket();
    // Read once, so the first, initial and last day agree even if midnight passes between the
    // lines.
    const QDateTime current = now();
    QDate initial = job.returnDate ? job.returnDate->date() : current.date();
    // A return date already past can't be offered, as the range begins today: with a return on the
    // 3rd and today the 5th, the dialog opens on the 5th.
    if (initial < current.date()) initial = current.date();
    const std::optional<QDate> day = co_await DatePickerDialog::pick(this, QStringLiteral("Nova data de retorno"), current.date(),
                                                                      initial, current.addSecs(63072000).date());
    if (!ticket || !day) co_return;
    PeopleRepository* repository = m_deps.repository;
    bool ok = true;
    try {
        co_await repository->postpone(job.id, *day);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ticket) co_return;
    if (!ok) {
        snack(QStringLiteral("Não foi possível adiar."), SnackLook::Error);
        co_return;
    }
    snack(QStringLiteral("Reativação adiada para ") + fmtDate(*day) + QLatin1Char('.'), SnackLook::Success);
    reloadLists();
}

// Sends the opposite of the flag in the job it was given. That copy isn't changed; the lists are
// reloaded after success to bring the new state.
QCoro::Task<void> PeopleScreen::toggleAuto(OffboardingJob job) {
    const AnswerTicket ticket = m_answers.ticket();
    const bool cancelled = !job.autoReactivateCancelled;
    PeopleRepository* repository = m_deps.repository;
    bool ok = true;
    try {
        // The value sent is the new "cancelled" flag: true leaves the return to be done by hand,
        // false turns the automatic one back on.
        co_await repository->setAutoReactivation(job.id, cancelled);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ticket) co_return;
    if (!ok) {
        snack(QStringLiteral("Não foi possível alterar a reativação automática."), SnackLook::Error);
        co_return;
    }
    snack(cancelled ? QStringLiteral("Reativação automática cancelada — só manual.")
                          : QStringLiteral("Reativação automática religada."),
                SnackLook::Success);
    reloadLists();
}

void PeopleScreen::snack(const QString& message, SnackLook look) { showSnack(m_snack, message, look); }

// Starts both loads without waiting for them, so it returns before the lists are new. A changed
// job list comes back through JobListNotifier::changed, which also starts or stops the follow-up
// timer.
void PeopleScreen::reloadLists() {
    detached(m_deps.jobs->load(), QStringLiteral("HR job list load"));
    detached(m_deps.onLeave->load(), QStringLiteral("on-leave list load"));
    m_deps.worker->invalidate();
}

// Keeps a timer exactly while some job is in progress. Repeated calls with the same value do
// nothing, so a running timer isn't restarted by each reload, which would push its next tick back.
void PeopleScreen::ajustarAcompanhamento(bool inProgress) {
    if (inProgress && !m_acompanhamento) {
        m_acompanhamento = new QTimer(this);
        m_acompanhamento->setInterval(m_deps.followUpPeriod);
        connect(m_acompanhamento, &QTimer::timeout, this, &PeopleScreen::followUpTick);
        m_acompanhamento->start();
    } else if (!inProgress && m_acompanhamento) {
        m_acompanhamento->stop();
        // The stop may be caused by a reload the timer itself began, so it is not deleted on the
        // spot. The pointer is cleared at once, so that the next job in progress gets a new timer.
        m_acompanhamento->deleteLater();
        m_acompanhamento = nullptr;
    }
}

// Refreshes the same three sources as reloadLists(), but with load(true). The ticks end by
// themselves: once a reload reports no job in progress, the change signal removes the timer.
void PeopleScreen::followUpTick() {
    detached(m_deps.jobs->load(true), QStringLiteral("HR job list reload"));
    detached(m_deps.onLeave->load(true), QStringLiteral("on-leave list reload"));
    m_deps.worker->invalidate();
}
