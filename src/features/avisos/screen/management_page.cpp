/*
 * Builds the page where announcements are written, published and searched, and ties it to a state
 * object that holds the form. Input goes one way, from a widget's signal to a setter on `m_state`;
 * the state's `changed` signal leads back to `render()`, which writes the form into the widgets.
 * The parts are built at once or one by one in idle turns, and `finish()` must come last, because
 * `render()` uses widgets from all the form's parts. Pickers and the publish question are
 * coroutines that take a ticket first and drop an answer that comes too late.
 */
#include "features/avisos/screen/management_page.h"

#include "core/async/detached.h"
#include "core/async/idle_steps.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/avisos/screen/history_search.h"
#include "features/avisos/screen/management_dialogs.h"
#include "features/avisos/screen/management_icons.h"
#include "features/avisos/screen/management_views.h"
#include "platform/logging.h"
#include "widgets/await_dialog.h"
#include "widgets/flow_layout.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace avisos_admin {

namespace {

RoundIconButton* iconButton(const QString& path, const QString& tip, const char* name, QWidget* parent) {
    auto* button = new RoundIconButton(path, 40, 20, parent);
    button->setTip(tip);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The fifth of March 2025 gives `05/03/2025`; an invalid date gives an empty text.
QString dayText(const QDate& day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

// Stands where a part of the page will be until it is built: a bare box of
// about its height, in the sections' colours.
class PartPlaceholder final : public QWidget {
public:
    PartPlaceholder(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A one pixel pen is centred on its path, so the box is drawn half a pixel in: at 100
        // pixels wide it runs from 0.5 to 99.5, and the line fills the first and last pixel column
        // instead of being cut at the edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(box, ds.colors().surfaceContainerLow);
        p.setPen(QPen(withAlpha(ds.colors().outlineVariant, 0.6), 1));
        p.drawPath(box);
    }
};

}  // namespace

AnnouncementManagementPage::AnnouncementManagementPage(ManagementPageDeps deps, AnnouncementManagementPageState* state,
                                                       QWidget* parent, Build build)
    : QWidget(parent), m_deps(std::move(deps)), m_state(state) {
    // From here on only `m_deps` counts, since `deps` has been moved from. The native picker fills
    // the gap when none was given, so `pickAttachments()` can call it without a check.
    if (!m_deps.pickFiles) m_deps.pickFiles = nativeMultiFilePicker();
    setObjectName(QStringLiteral("gestaoAvisos"));
    const auto ds = DornellDesignSystemX::of(this);
    // Before any child, so that each takes it at its first polish.
    setStyleSheet(QStringLiteral("QLineEdit#tituloAviso, QPlainTextEdit#mensagemAviso, QLineEdit#buscaHistorico {"
                                 " background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 6px 10px; }")
                      .arg(css(ds.colors().surface), css(ds.colors().onSurface), css(ds.colors().outlineVariant)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageHeader(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("gestaoRolagem"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(m_scroll, 1);
    // Made without a parent: `setWidget()` below takes it over, and the scroll area deletes it.
    m_contentBox = new QWidget;
    m_contentBox->setObjectName(QStringLiteral("gestaoConteudo"));
    m_scroll->setWidget(m_contentBox);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    m_row = new QHBoxLayout(m_contentBox);
    m_row->setContentsMargins(24, 24, 24, 32);
    m_row->setSpacing(24);
    m_form = new QWidget(m_contentBox);
    m_column = new QVBoxLayout(m_form);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
    // The form takes 5 parts of the width and the history 3. In a page 848 wide, margins of 48 and
    // the gap of 24 leave 776, which is 485 and 291 as long as no minimum width interferes. The
    // top alignment keeps the shorter column from being stretched or centred.
    m_row->addWidget(m_form, 5, Qt::AlignTop);
    m_snack = new SnackBar(this);
    // Connected here and not in `finish()`, so that a notice shows even while the parts are still
    // coming.
    connect(m_state, &AnnouncementManagementPageState::notice, this, [this](const QString& text, bool success) {
        // A check-circle on green, an error sign on the failure red.
        SnackOptions options;
        options.sign = success ? ChatIcons::Glyph::CheckCircle : ChatIcons::Glyph::Error;
        m_snack->show(text, success ? SnackLook::Success : SnackLook::Error, options);
    });

    // Each part in its place, a box standing for it until it comes: the
    // frame shows at once and the parts follow in idle turns.
    const QList<std::pair<int, void (AnnouncementManagementPage::*)()>> parts{
        {293, &AnnouncementManagementPage::buildContentSection},
        {142, &AnnouncementManagementPage::buildDistribution},
        {319, &AnnouncementManagementPage::buildModes},
        {250, &AnnouncementManagementPage::buildSchedule},
        {82, &AnnouncementManagementPage::buildPublish}};
    // Both ways build the same parts in the same order, with the history after them and `finish()`
    // last. Here no box is needed, since each part goes to the end of an empty column in turn.
    if (build == Build::atOnce) {
        for (const auto& part : parts) (this->*part.second)();
        buildHistory();
        finish();
        return;
    }
    // A part takes up to 3 ms: a turn that stops taking parts after 5 ms
    // stays within a frame's 8.
    m_fill = new IdleSteps(this, 5);
    // Each step relies on its build method adding exactly one item to `m_column`. With the first
    // part done the column is part, box, box, box, box; the second part lands at index 5, is taken
    // out, goes in at index 1 before its box, and the box is deleted.
    for (const auto& part : parts) {
        auto* stand = new PartPlaceholder(part.first, m_form);
        m_column->addWidget(stand);
        m_fill->add([this, stand, build = part.second] {
            (this->*build)();
            // The part just built went to the end of the column: put it where its box stood.
            QLayoutItem* item = m_column->takeAt(m_column->count() - 1);
            // Must come before the box is deleted: without it `indexOf()` would give -1, and the
            // part would go back to the end of the column.
            m_column->insertItem(m_column->indexOf(stand), item);
            delete stand;
            // Shown now, as it would be had it been there when the page came.
            item->widget()->show();
        });
    }
    // Has the same stretch and alignment as the history that replaces it, so the form's width does
    // not jump at the exchange.
    m_historyStand = new PartPlaceholder(560, m_contentBox);
    m_row->addWidget(m_historyStand, 3, Qt::AlignTop);
    // No moving is needed here as it is for the form's parts: the history is the last item of the
    // row, and the end is where `buildHistory()` puts it.
    m_fill->add([this] {
        delete m_historyStand;
        buildHistory();
        m_history->show();
    });
    m_fill->add([this] { finish(); });
}

bool AnnouncementManagementPage::isBuilt() const { return m_built; }

void AnnouncementManagementPage::buildWhole() {
    if (m_fill) m_fill->finishNow();
}

void AnnouncementManagementPage::stopBuilding() {
    if (m_fill) m_fill->clear();
}

// Runs once, when all the parts stand. A `changed` sent earlier goes unheard, since `render()`
// would reach for widgets that are not there yet; the call to `render()` here makes up for it by
// showing the form as it is now.
void AnnouncementManagementPage::finish() {
    connect(m_state, &AnnouncementManagementPageState::changed, this, &AnnouncementManagementPage::render);
    QWidget::setTabOrder(m_title, m_message);
    render();
    // Set before the signal, so that a slot on `built` already finds `isBuilt()` true.
    m_built = true;
    Q_EMIT built();
}

void AnnouncementManagementPage::buildContentSection() {
    const auto ds = DornellDesignSystemX::of(this);
    QWidget* form = m_form;
    // Content.
    auto* conteudo = new Section(management_icons::kEditNote, ds.colors().primary,
                                 QStringLiteral("Conteúdo do comunicado"), form);
    m_title = new QLineEdit(conteudo);
    // The constructor's style sheet finds the field by this name, as it does the message field
    // below, so a new name has to be given in both places.
    m_title->setObjectName(QStringLiteral("tituloAviso"));
    m_title->setPlaceholderText(QStringLiteral("Título do aviso — obrigatório"));
    m_title->setMaxLength(90);
    m_title->setMinimumHeight(44);
    FocusRing::attach(m_title, 8);
    conteudo->content()->addWidget(m_title);
    m_message = new QPlainTextEdit(conteudo);
    m_message->setObjectName(QStringLiteral("mensagemAviso"));
    m_message->setPlaceholderText(QStringLiteral("Escreva o comunicado aqui…"));
    // Tab moves on to the next control instead of putting a tab character into the message.
    m_message->setTabChangesFocus(true);
    // Room for five lines and 20 pixels more: a line spacing of 18 gives 110. It is measured from
    // the font the widget has now, and a font set later would not change the height.
    m_message->setFixedHeight(QFontMetrics(m_message->font()).lineSpacing() * 5 + 20);
    FocusRing::attach(m_message, 8);
    conteudo->content()->addWidget(m_message);
    m_attachBox = new QWidget(conteudo);
    auto* flow = new FlowLayout(m_attachBox, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_addAttach = newAddAttachButton(m_attachBox);
    flow->addWidget(m_addAttach);
    conteudo->content()->addWidget(m_attachBox);
    m_column->addWidget(conteudo);

    // `textEdited` comes only from the user's own edits, so the `setText()` in `render()` does not
    // return here as one. The message field has no such signal, which is why `render()` blocks its
    // `textChanged`.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_state->setTitle(text); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_message->setFocus(Qt::TabFocusReason); });
    connect(m_message, &QPlainTextEdit::textChanged, this,
            [this] { m_state->setMessage(m_message->toPlainText()); });
    connect(m_addAttach, &QAbstractButton::clicked, this,
            [this] { detached(pickAttachments(), QStringLiteral("attachment dialog")); });
}

void AnnouncementManagementPage::buildDistribution() {
    QWidget* form = m_form;
    // Distribution.
    auto* distribution =
        new Section(management_icons::kBusiness, QColor(0xFF6B5BD2), QStringLiteral("Distribuição"), form);
    auto* dropdowns = new QHBoxLayout;
    dropdowns->setSpacing(12);
    m_target = new StyledDropdown(QStringLiteral("Empresa alvo"), management_icons::kBusiness, targets(), distribution);
    m_target->setObjectName(QStringLiteral("empresaAlvo"));
    // The labels follow the order of `kRecurrences`, because the index chosen is read back as a
    // place in that list. Sorting or leaving out a label here would set the wrong recurrence.
    QStringList recurrenceLabels;
    for (AnnouncementRecurrence r : kRecurrences) recurrenceLabels << announcement_recurrence::label(r);
    m_recurrence = new StyledDropdown(QStringLiteral("Repetição"), management_icons::kRepeat, recurrenceLabels,
                                      distribution);
    m_recurrence->setObjectName(QStringLiteral("repeticao"));
    dropdowns->addWidget(m_target, 1);
    dropdowns->addWidget(m_recurrence, 1);
    distribution->content()->addLayout(dropdowns);
    m_column->addWidget(distribution);

    // An index outside the list falls back on the company already in the form, so the form keeps
    // it.
    connect(m_target, &StyledDropdown::chosen, this,
            [this](int at) { m_state->setTargetCompany(targets().value(at, m_state->form().targetCompany)); });
    connect(m_recurrence, &StyledDropdown::chosen, this,
            [this](int at) { m_state->setRecurrence(kRecurrences.value(at)); });
}

void AnnouncementManagementPage::buildModes() {
    QWidget* form = m_form;
    // Delivery mode.
    m_modeSection = new Section(announcement_icons::kMegaphone, corDoModo(this, AnnouncementMode::mural),
                                QStringLiteral("Modo de entrega"), form);
    for (AnnouncementMode mode : {AnnouncementMode::mural, AnnouncementMode::popup, AnnouncementMode::popupUrgente}) {
        auto* card = new ModeCard(mode, m_modeSection);
        // The number is the enum's own value, not the card's place on the page, so reordering the
        // enum renames the cards.
        card->setObjectName(QStringLiteral("modo_%1").arg(int(mode)));
        m_modes << card;
        m_modeSection->content()->addWidget(card);
        // The click only tells the state. Which card looks selected is settled in `render()`, by
        // comparing each card's mode with the form's.
        connect(card, &QAbstractButton::clicked, this, [this, mode] { m_state->selecionarModo(mode); });
    }
    m_alcance = new AlcanceAviso(m_modeSection);
    m_alcance->setObjectName(QStringLiteral("alcance"));
    m_modeSection->content()->addWidget(m_alcance);
    m_column->addWidget(m_modeSection);

    connect(m_alcance, &AlcanceAviso::recountRequested, this, [this] { m_state->recarregarAlcance(); });
}

void AnnouncementManagementPage::buildSchedule() {
    const auto ds = DornellDesignSystemX::of(this);
    QWidget* form = m_form;
    // Schedule and validity.
    auto* agenda = new Section(management_icons::kSchedule, QColor(0xFFE07856), QStringLiteral("Agendamento e vigência"),
                               form);
    // The toggle and the banner below it are never meant to show together: `render()` shows the
    // toggle for a single announcement and the banner for a repeating one.
    m_schedule = new ScheduleToggle(agenda);
    agenda->content()->addWidget(m_schedule);
    m_repetitionBanner =
        new InfoBanner(QStringLiteral("Defina a data de início e o horário de disparo para cada repetição."), agenda);
    agenda->content()->addWidget(m_repetitionBanner);
    m_scheduleRow = new QWidget(agenda);
    auto* when = new QHBoxLayout(m_scheduleRow);
    when->setContentsMargins(0, 0, 0, 0);
    when->setSpacing(12);
    m_date = new FieldBox(QStringLiteral("Data"), management_icons::kCalendar, m_scheduleRow);
    m_date->setObjectName(QStringLiteral("campoData"));
    m_time = new FieldBox(QStringLiteral("Horário"), management_icons::kSchedule, m_scheduleRow);
    m_time->setObjectName(QStringLiteral("campoHorario"));
    m_clearSchedule = iconButton(announcement_icons::kClose, QStringLiteral("Limpar agendamento"), "limparAgendamento",
                                 m_scheduleRow);
    m_clearSchedule->setInk(ds.colors().error);
    when->addWidget(m_date, 1);
    when->addWidget(m_time, 1);
    when->addWidget(m_clearSchedule);
    agenda->content()->addWidget(m_scheduleRow);
    auto* divider = new QFrame(agenda);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ds.colors().outlineVariant.name()));
    agenda->content()->addWidget(divider);
    auto* expiry = new QHBoxLayout;
    expiry->setSpacing(12);
    m_expires = new FieldBox(QStringLiteral("Expira em"), management_icons::kEventBusy, agenda);
    m_expires->setObjectName(QStringLiteral("campoExpira"));
    m_resetExpiry = iconButton(management_icons::kRestart, QStringLiteral("Voltar ao padrão de 30 dias"),
                               "vigenciaPadrao", agenda);
    expiry->addWidget(m_expires, 1);
    expiry->addWidget(m_resetExpiry);
    agenda->content()->addLayout(expiry);
    m_expiryNote = new PlainLabel(agenda);
    m_expiryNote->setObjectName(QStringLiteral("notaVigencia"));
    m_expiryNote->setWordWrap(true);
    m_expiryNote->setFont(ds.text().bodySmall.font());
    paintTextIn(m_expiryNote, ds.colors().onSurfaceVariant);
    agenda->content()->addWidget(m_expiryNote);
    m_column->addWidget(agenda);

    connect(m_schedule, &ScheduleToggle::changed, this, [this](bool on) { m_state->setScheduled(on); });
    connect(m_clearSchedule, &QAbstractButton::clicked, this, [this] { m_state->clearScheduleFields(); });
    connect(m_date, &QAbstractButton::clicked, this, [this] { detached(pickDate(), QStringLiteral("date picker")); });
    connect(m_time, &QAbstractButton::clicked, this, [this] { detached(pickTime(), QStringLiteral("time picker")); });
    connect(m_expires, &QAbstractButton::clicked, this,
            [this] { detached(pickExpiresDate(), QStringLiteral("expiry picker")); });
    connect(m_resetExpiry, &QAbstractButton::clicked, this, [this] { m_state->restoreVigenciaPadrao(); });
}

void AnnouncementManagementPage::buildPublish() {
    const auto ds = DornellDesignSystemX::of(this);
    // The button and its hint share one wrapper because the constructor's idle step moves a single
    // item per part. Added to the column separately, only the hint would be put in place and the
    // button would stay at the end.
    auto* form = new QWidget(m_form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_publish = new PublishButton(form);
    column->addWidget(m_publish);
    m_hint = new PlainLabel(form);
    m_hint->setObjectName(QStringLiteral("dicaPublicar"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setFont(ds.text().bodySmall.font());
    paintTextIn(m_hint, ds.colors().onSurfaceVariant);
    column->addWidget(m_hint);

    connect(m_publish, &QAbstractButton::clicked, this, &AnnouncementManagementPage::publish);
    m_column->addWidget(form);
}

void AnnouncementManagementPage::buildHistory() {
    HistoryCallbacks callbacks;
    // Only the pointer is copied now, and it is followed when a register is opened, so the
    // repository has to live as long as the column. The history and the clock are followed below
    // already, so neither may be null when this runs.
    AnnouncementRepository* repository = m_deps.state.repository;
    callbacks.onVerCiencias = [this, repository](const TessuroAnnouncement& aviso) {
        detached(showAnnouncementCiencias(this, *repository, aviso), QStringLiteral("acknowledgement register"));
    };
    // The title field exists by the time this can be called, because the history is built after
    // the form's parts in both ways of building.
    callbacks.onEditar = [this](const TessuroAnnouncement& aviso) {
        m_state->onEditar(aviso);
        m_title->setFocus(Qt::OtherFocusReason);
    };
    callbacks.onExcluir = [this](const TessuroAnnouncement& aviso) {
        detached(m_state->onExcluir(aviso), QStringLiteral("announcement delete"));
    };
    m_history = new AnnouncementHistorySearch(*m_deps.state.history, *m_deps.state.clock, std::move(callbacks), m_contentBox);
    m_history->scrollWith(m_scroll);
    // The query and the filters live as long as the column, not as the colours.
    m_history->restore(m_state->historySearch());
    // Connected after `restore()`, so that no signal sent while the old search is put back is
    // written to the state as a new one.
    connect(m_history, &AnnouncementHistorySearch::searchChanged, m_state,
            &AnnouncementManagementPageState::setHistorySearch);
    m_row->addWidget(m_history, 3, Qt::AlignTop);

}

void AnnouncementManagementPage::publish() {
    // The state runs the publish; a page built anew meanwhile answers nothing.
    detached(m_state->saveAnnouncement([this, ticket = m_answers.ticket()]() -> QCoro::Task<bool> {
                 // The ticket lies in the lambda, not in the page, and is tested before anything
                 // of the page is used. An expired one answers no, and the dialog is not opened.
                 if (!ticket) co_return false;
                 co_return co_await confirmarPublicacao();
             }),
             QStringLiteral("announcement publish"));
}

// Can run at any time after the parts are built, and as often as the state changes. It takes
// everything from the form and never reads a widget to decide what the form should be; the two
// text fields are read only to avoid writing the same text again.
void AnnouncementManagementPage::render() {
    const AnnouncementForm& f = m_state->form();
    const auto ds = DornellDesignSystemX::of(this);
    // Written only when it differs, because `setText()` sends the cursor to the end. A letter
    // typed in the middle has already reached the state through `setTitle()`, so the texts match
    // and the cursor stays where it was.
    if (m_title->text() != f.title) m_title->setText(f.title);
    if (m_message->toPlainText() != f.message) {
        // `setPlainText()` sends `textChanged` like typing does, which would call `setMessage()`
        // from inside this method.
        const QSignalBlocker quiet(m_message);
        m_message->setPlainText(f.message);
    }
    renderAttachments();
    m_target->setCurrentText(f.targetCompany);
    m_recurrence->setCurrentText(announcement_recurrence::label(f.recurrence));
    for (ModeCard* card : std::as_const(m_modes)) card->setSelected(card->mode() == f.modo);
    m_modeSection->setAccent(corDoModo(this, f.modo));
    // `mural` has no reach to show, so the view is hidden and not updated; the next render in a
    // pop-up mode gives it the current figures.
    m_alcance->setVisible(f.modo != AnnouncementMode::mural);
    if (f.modo != AnnouncementMode::mural)
        m_alcance->present(f.modo, f.contandoAlcance, f.alcance, f.alcanceFalhou, f.targetCompany);
    // A repeating announcement always needs its day and time, so the toggle and the clear button
    // go and the banner comes. The row with the two fields follows `scheduleInUse()` and not the
    // toggle alone.
    const bool repeats = f.recurrence != AnnouncementRecurrence::none;
    m_schedule->setVisible(!repeats);
    m_schedule->setValue(f.isScheduled);
    m_repetitionBanner->setVisible(repeats);
    m_scheduleRow->setVisible(f.scheduleInUse());
    m_date->setValue(f.scheduledDate ? std::optional<QString>(dayText(*f.scheduledDate)) : std::nullopt,
                     QStringLiteral("Selecionar data"));
    m_time->setValue(f.scheduledTime ? std::optional<QString>(f.scheduledTime->toString(QStringLiteral("HH:mm")))
                                     : std::nullopt,
                     QStringLiteral("Selecionar hora"));
    m_clearSchedule->setVisible(!repeats);
    m_expires->setValue(dayText(f.expiresDate), QStringLiteral("Selecionar data"));
    m_expiryNote->setText(QStringLiteral("Sai do mural automaticamente no fim do dia ") +
                          f.expiresDate.toString(QStringLiteral("dd/MM")) +
                          QStringLiteral(". A vigência é obrigatória: era o aviso sem data de fim que fazia o mural "
                                         "nunca se limpar."));
    m_publish->setLook(publishLook(f.modo, f.scheduleInUse()), f.saving);
    m_publish->setEnabled(m_state->canPress());
    const QString block = m_state->publishBlock();
    // Missing text is told first, in the quiet colour; a block from the state is shown only when
    // the form is complete, in the error colour. With neither, the label keeps its old text but is
    // hidden below.
    if (!f.podePublicar()) {
        m_hint->setText(QStringLiteral("Título e mensagem são obrigatórios."));
        paintTextIn(m_hint, ds.colors().onSurfaceVariant);
    } else if (!block.isEmpty()) {
        m_hint->setText(block);
        paintTextIn(m_hint, ds.colors().error);
    }
    m_hint->setVisible(!f.podePublicar() || !block.isEmpty());
}

void AnnouncementManagementPage::renderAttachments() {
    const QList<AttachmentEntry>& entries = m_state->form().attachments;
    // `render()` runs at each change, also for a letter typed, so the chips are made anew only
    // when the list differs from the one last drawn. That keeps the focus on a chip's button while
    // something else changes.
    if (entries == m_chipEntries) return;
    // The cast is unchecked and holds because `buildContentSection()` gives the box a
    // `FlowLayout`; another layout there needs a change here.
    auto* flow = static_cast<FlowLayout*>(m_attachBox->layout());
    for (AttachChip* chip : std::as_const(m_chips)) {
        flow->removeWidget(chip);
        chip->hide();
        // This may run inside the chip's own `removeRequested`, by way of the state and
        // `render()`, so deleting it at once would destroy the sender in mid-signal. It is hidden
        // first because it lives on until the event loop turns.
        chip->deleteLater();
    }
    m_chips.clear();
    // Taken out of the layout but not deleted, to be added again behind the new chips.
    flow->removeWidget(m_addAttach);
    QWidget* previous = m_message;
    for (const AttachmentEntry& entry : entries) {
        auto* chip = new AttachChip(entry.name(), m_attachBox);
        flow->addWidget(chip);
        m_chips << chip;
        // The entry is captured by value: here it is a reference into the form's list, which may
        // have changed by the time of the click.
        connect(chip, &AttachChip::removeRequested, this, [this, entry] { m_state->removeAttachment(entry); });
        // Builds the Tab chain link by link. With two attachments it goes from the message to the
        // first remove button, to the second, and then to the add button.
        QWidget::setTabOrder(previous, chip->removeButton());
        previous = chip->removeButton();
    }
    flow->addWidget(m_addAttach);
    QWidget::setTabOrder(previous, m_addAttach);
    m_chipEntries = entries;
}

// The ticket is taken before the wait and tested first after it, ahead of any use of `m_state`,
// since the page may have been replaced while the picker was open. No answer or an invalid day,
// which is how a cancelled picker closes, leaves the form alone. The other two pickers keep the
// same order.
QCoro::Task<void> AnnouncementManagementPage::pickDate() {
    const AnswerTicket ticket = m_answers.ticket();
    auto* picker = new DayPicker(this, scheduleDayRange(m_state->form().scheduledDate, m_state->now()));
    picker->open();
    const std::optional<QDate> day = co_await awaitDialog(picker, &DayPicker::finished, this);
    if (ticket && day && day->isValid()) m_state->setScheduledDate(*day);
}

QCoro::Task<void> AnnouncementManagementPage::pickTime() {
    const AnswerTicket ticket = m_answers.ticket();
    // Opens at the time already chosen, or else at the present local time.
    auto* picker = new TimePicker(this, m_state->form().scheduledTime.value_or(m_state->now().toLocalTime().time()));
    picker->open();
    const std::optional<QTime> time = co_await awaitDialog(picker, &TimePicker::finished, this);
    if (ticket && time && time->isValid()) m_state->setScheduledTime(*time);
}

QCoro::Task<void> AnnouncementManagementPage::pickExpiresDate() {
    const AnswerTicket ticket = m_answers.ticket();
    // Refers to the state's live form, so it is read only before the wait.
    const AnnouncementForm& f = m_state->form();
    auto* picker = new DayPicker(this, expiryDayRange(f.scheduledDate, f.expiresDate, m_state->now()),
                                 QStringLiteral("Aviso fica no mural até…"));
    picker->open();
    const std::optional<QDate> day = co_await awaitDialog(picker, &DayPicker::finished, this);
    if (ticket && day && day->isValid()) m_state->setExpiresDate(*day);
}

QCoro::Task<void> AnnouncementManagementPage::pickAttachments() {
    const AnswerTicket ticket = m_answers.ticket();
    QList<PickedFile> picked;
    try {
        picked = co_await m_deps.pickFiles(this, kAttachmentExtensions);
    } catch (const std::exception& e) {
        // A picker that fails is only logged; the form and its attachments stay as they were.
        qCDebug(lcApp) << "Erro ao selecionar ficheiros: " << e.what();
        co_return;
    }
    if (!ticket) co_return;
    QList<AttachmentEntry> entries;
    QStringList tooLarge;
    for (const PickedFile& file : picked) {
        // A file of exactly the limit passes, and one that is too large does not hold back the
        // others. A file that no longer exists has size 0 for `QFileInfo`, so it gets through this
        // test.
        if (QFileInfo(file.path).size() > kMaxAttachmentBytes) {
            tooLarge << file.name;
            continue;
        }
        entries << AttachmentEntry{AttachmentEntry::Kind::localFile, file.path};
    }
    // Also reached with an empty list, when nothing was picked or all the files were too large.
    m_state->addAttachments(entries);
    if (!tooLarge.isEmpty())
        m_snack->show(QStringLiteral("Arquivo acima de 32 MB não foi anexado: ") + tooLarge.join(u", "),
                            SnackLook::ErrorAccent);
}

QCoro::Task<bool> AnnouncementManagementPage::confirmarPublicacao() {
    // The values are copied into `what` before the wait, so the dialog goes on showing the
    // question as it was asked even if the form changes meanwhile.
    const AnnouncementForm& f = m_state->form();
    // The question and the answer in locals: GCC 12 frees a temporary
    // argument of an awaited call twice.
    Confirmacao what{f.modo, f.targetCompany, m_state->resumoAlcance(), f.expiresDate};
    const bool yes = co_await askPublishing(this, std::move(what));
    co_return yes;
}

}  // namespace avisos_admin
