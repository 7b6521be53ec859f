/*
 * Edits the approver lists, one for IT and one per area, in memory, and sends the whole
 * configuration only on save. Loading fills the working lists and a copy of them in `m_saved`; a
 * difference between the two is what counts as unsaved. Each edit or import changes the working
 * lists and then calls rebuildBody, which makes the whole column anew, so the widgets hold no data
 * of their own to keep in step. showState turns the loading, error, saving and importing flags
 * into the visible page and button states. Coroutines take a ticket before they wait and stop if
 * it no longer holds.
 */
#include "features/suggestions/screen/approvers_config_screen.h"

#include "core/auth/ad_directory_service.h"
#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/suggestions/data/approvers_import.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "widgets/await_dialog.h"
#include "widgets/dialog_pieces.h"
#include "widgets/flow_layout.h"
#include "widgets/question_dialog.h"
#include "widgets/tag_chip.h"
#include "widgets/text_entry_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace approvers_screen {

namespace {

const QColor kTiColor(0xFF0EA5C7);
const QColor kAreaColor(0xFF6B5BD2);

PlainLabel* styledLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    return page_pieces::styledText(text, size, weight, color, parent);
}

// A filled button has no outline and an outlined one no fill; the size is shared, so the two kinds
// line up in one bar. `parent` also supplies the theme, so it must not be null.
ChatButton* barButton(const QString& text, ChatIcons::Glyph icon, bool filled, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.icon = icon;
    look.ink = filled ? ds.colors().onPrimary : ds.colors().primary;
    look.fill = filled ? ds.colors().primary : QColor(Qt::transparent);
    look.outline = filled ? QColor(Qt::transparent) : ds.colors().outline;
    look.height = 36;
    look.iconSize = 18;
    look.padX = 14;
    look.radius = 18;
    return new ChatButton(text, look, parent);
}

// The icon tile's glyph, painted in the card's corner.
void paintTile(QPainter& p, const QRectF& tile, const QColor& accent, ChatIcons::Glyph glyph) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, 0.14));
    p.drawRoundedRect(tile, 10, 10);
    ChatIcons::paint(p, glyph, tile, 20, accent);
}

}  // namespace

// The tile with the glyph is painted, not a widget, so the layout here has to leave its place free
// by hand. The card only reports a wish to be removed; its owner changes the data.
SectionCard::SectionCard(const QString& title, const QString& description, const QColor& accent,
                         ChatIcons::Glyph glyph, bool removable, QWidget* parent)
    : QWidget(parent), m_title(title), m_accent(accent), m_glyph(glyph) {
    setObjectName(QStringLiteral("sectionCard"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 16, 16);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    // The column's margin of 18 plus 52 starts the text at x = 70; the tile ends at 18 + 40 = 58,
    // which leaves a gap of 12.
    head->setContentsMargins(52, 0, 0, 0);  // room for the tile
    // The strut gives the row the tile's height at least, so a card with a title alone does not
    // let its body slide under the tile.
    head->addStrut(40);                      // and the body below it
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = styledLabel(title, 15, 600, ds.colors().onSurface, this);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    auto* descriptionLabel = styledLabel(description, 12, 400, ds.colors().onSurfaceVariant, this);
    descriptionLabel->setObjectName(QStringLiteral("sectionDescription"));
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    // A hidden label takes no room, so a card without a description shows just its title.
    descriptionLabel->setVisible(!description.isEmpty());
    head->addLayout(texts, 1);
    if (removable) {
        m_remove = ChatButton::headerIcon(this, ChatIcons::Glyph::Delete, ds.colors().onSurfaceVariant,
                                          QStringLiteral("Remover área"), "removeArea");
        // Passed on as a signal: the screen drops the area from its list and rebuilds, which
        // replaces this card.
        connect(m_remove, &QAbstractButton::clicked, this, &SectionCard::removeRequested);
        head->addWidget(m_remove, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    // Left empty here; the caller fills it through body().
    m_body = new QVBoxLayout;
    column->addLayout(m_body);
}

void SectionCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerLow);
    // The half-pixel inset puts the centre of the 1-pixel outline inside the widget, so its outer
    // half is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // The corner (18, 16) repeats the column's left and top margins and 40 the strut's height;
    // they must change together.
    paintTile(p, QRectF(18, 16, 40, 40), m_accent, m_glyph);
}

// Shows the emails as they were when it was built. Adding and removing are only signalled, so the
// chips change when the owner builds a new list.
EmailList::EmailList(const QStringList& emails, const QColor& accent, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emailList"));
    auto* flow = new FlowLayout(this, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& email : emails) {
        auto* chip = new TagChip(email, accent, QStringLiteral("Remover ") + email, this);
        // Signal joined to signal: the email of the chip reaches the owner without a slot here.
        connect(chip, &TagChip::removeRequested, this, &EmailList::removeRequested);
        flow->addWidget(chip);
    }
    m_add = actionChip(QStringLiteral("Adicionar"), accent, true, this);
    m_add->setObjectName(QStringLiteral("addEmail"));
    connect(m_add, &QAbstractButton::clicked, this, &EmailList::addRequested);
    // Added after the chips, so the add button stays at the end of the flow.
    flow->addWidget(m_add);
}

}  // namespace approvers_screen

using namespace approvers_screen;

ApproversConfigScreen::ApproversConfigScreen(ApproversConfigScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("approversConfigScreen"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const page_pieces::TopBar top = page_pieces::topBar(kTitle, ChatIcons::Glyph::CheckCircle, this);
    QWidget* bar = top.bar;
    QHBoxLayout* row = top.row;
    m_back = top.back;
    // The callback is optional and is tested at each click.
    connect(m_back, &QAbstractButton::clicked, this, [this] { if (m_deps.back) m_deps.back(); });
    m_import = barButton(QStringLiteral("Importar do AD"), ChatIcons::Glyph::CloudDownload, false, bar);
    m_import->setObjectName(QStringLiteral("importFromAd"));
    // The click does not wait for the coroutine; importFromAd itself turns away a second start
    // while one runs.
    connect(m_import, &QAbstractButton::clicked, this, [this] { detached(importFromAd(), QStringLiteral("approvers import")); });
    row->addWidget(m_import);
    m_saveButton = barButton(QStringLiteral("Salvar"), ChatIcons::Glyph::Save, true, bar);
    m_saveButton->setObjectName(QStringLiteral("saveApprovers"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { detached(save(), QStringLiteral("approvers save")); });
    row->addWidget(m_saveButton);
    outer->addWidget(bar);

    auto* pages = new QWidget(this);
    // Holds three pages, spinner, error text and editor, of which showState shows one.
    m_pages = new QStackedLayout(pages);
    m_loadingPage = new QWidget(pages);
    auto* loadingRow = new QVBoxLayout(m_loadingPage);
    loadingRow->addWidget(new SmallSpinner(32, ds.colors().primary, m_loadingPage), 0, Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);
    // Starts without text; showState fills it when a load has failed.
    m_errorLabel = styledLabel(QString(), 14, 400, withAlpha(ds.colors().onSurfaceVariant, 0.8), pages);
    m_errorLabel->setObjectName(QStringLiteral("loadError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_errorLabel);
    m_scroll = new QScrollArea(pages);
    m_scroll->setObjectName(QStringLiteral("approversScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, which is needed because the horizontal scroll
    // bar is switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_pages->addWidget(m_scroll);
    outer->addWidget(pages, 1);

    m_snack = new SnackBar(this);
    // Shows the spinner and hides the bar's buttons before loading starts, since there is nothing
    // yet to save or merge into.
    showState();
    // Comes last because load() may run at once up to its first wait, and it ends by using the
    // pages built above.
    detached(load(), QStringLiteral("approvers load"));
}

ApproversConfigScreen::~ApproversConfigScreen() = default;

// Escape is consumed only when there is somewhere to go back to; otherwise it goes on to QWidget
// like any other key.
void ApproversConfigScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_deps.back) {
        // A key pressed by mistake must not lose the edits: it asks first.
        if (hasUnsavedEdits()) detached(leaveAfterAsking(), QStringLiteral("approvers leave"));
        else m_deps.back();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Before a successful load there is nothing to lose. The comparison minds order: removing "a" from
// [a, b] and adding it again gives [b, a], which counts as an edit.
bool ApproversConfigScreen::hasUnsavedEdits() const {
    return !m_loading && !m_error && ApproversConfig{m_ti, m_areas, m_availableAreas} != m_saved;
}

QCoro::Task<void> ApproversConfigScreen::leaveAfterAsking() {
    // A repeated Escape must not open a second question over the first.
    if (m_asking) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_asking = true;
    auto* question = new QuestionDialog(QStringLiteral("Sair sem salvar?"),
                                        QStringLiteral("As alterações feitas nesta página ainda não foram salvas e "
                                                       "serão perdidas."),
                                        QStringLiteral("Sair sem salvar"), QuestionDialog::Yes::Harmful, this);
    question->open();
    // No value means that the dialog gave no answer, which is treated like a no: the screen stays.
    const std::optional<bool> yes = co_await awaitDialog(question, &QuestionDialog::answered, this);
    if (!ticket) co_return;
    m_asking = false;
    // Kept as the last step, because going back may end this screen and no member may be used
    // after that.
    if (yes && *yes && m_deps.back) m_deps.back();
}

QCoro::Task<void> ApproversConfigScreen::load() {
    const AnswerTicket ticket = m_answers.ticket();
    std::optional<ApproversConfig> config;
    std::optional<QString> failure;
    try {
        config = co_await m_deps.repository->getApproversConfig();
    } catch (const std::exception& e) {
        // By the error's text: a 404 whose detail names no 404 is another failure.
        failure = classifyErrorText(failureText(e)) == ErrorClass::ServerNotUpdated ? kServerNotUpdated : kLoadFailed;
    }
    // Nothing before this line writes a member after the wait: the result and the failure are held
    // in locals until the screen is known to stand.
    if (!ticket) co_return;
    if (config) {
        m_ti = QStringList(config->ti.begin(), config->ti.end());
        m_areas.clear();
        for (const AreaApprovers& a : config->areas) m_areas.append(AreaApprovers{a.name, QStringList(a.approvers)});
        m_availableAreas = config->availableAreas;
        // The copy is taken from the working lists themselves, so the screen starts without
        // unsaved edits.
        m_saved = ApproversConfig{m_ti, m_areas, m_availableAreas};
    } else {
        m_error = failure;
    }
    // Must be cleared before rebuildBody, which returns at once while loading. After a failure
    // `m_error` makes it return too, and showState puts up the error text.
    m_loading = false;
    rebuildBody();
    showState();
}

QCoro::Task<void> ApproversConfigScreen::save() {
    // One save at a time: two could reach the back end in either order and leave the older lists
    // stored.
    if (m_saving) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_saving = true;
    showState();
    // A snapshot, because the lists can still be edited while the request runs.
    const ApproversConfig config{m_ti, m_areas, m_availableAreas};
    std::optional<QString> failure;
    try {
        co_await m_deps.repository->setApproversConfig(config);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    if (failure) {
        // `m_saved` stays as it was, so the edits still count as unsaved and can be saved again.
        m_snack->show(QStringLiteral("Erro ao salvar: ") + *failure, SnackLook::ErrorAccent);
    } else {
        // Takes what was sent, not the current lists. An email added during the save is missing
        // from `config`, so the screen still reports unsaved edits afterwards.
        m_saved = config;
        m_snack->show(kSaved, SnackLook::Success);
    }
    m_saving = false;
    showState();
}

QCoro::Task<void> ApproversConfigScreen::importFromAd() {
    // Guards against a second import, which would ask for another token and merge twice.
    if (m_importing) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_importing = true;
    showState();
    std::optional<QString> failure;
    std::optional<QList<AreaApprovers>> directory;
    try {
        // The token lives only for this call.
        const std::optional<QString> token = co_await m_deps.acquireToken(this);
        // Without a token both results stay empty, and the import ends with no message and no
        // change to the lists.
        if (token) directory = co_await m_deps.directory->departmentsWithManagers(*token);
    } catch (const AppError& e) {
        // This handler comes before the general one because it needs the status: 401 and 403 get
        // advice about permissions, other statuses the error's own message.
        if (e.status() == 401 || e.status() == 403)
            failure = QStringLiteral("O Microsoft Graph recusou a consulta (") + QString::number(e.status()) +
                      QStringLiteral("). Verifique se a permissão delegada User.Read.All tem admin consent no app "
                                     "registration do Tessuro e faça login novamente.");
        else
            failure = QStringLiteral("Não foi possível importar do AD: ") + e.message();
    } catch (const std::exception& e) {
        failure = QStringLiteral("Não foi possível importar do AD: ") + failureText(e);
    }
    if (!ticket) co_return;
    if (directory) {
        // Merges into the lists as they are after the wait, so edits made during the import are
        // not overwritten by an older copy.
        ApproversImport merged = mergeDirectoryAreas(m_areas, *directory);
        m_areas = std::move(merged.areas);
        // `m_saved` is left alone, so imported changes count as unsaved until the user saves them.
        rebuildBody();
        m_snack->show(QStringLiteral("Importado do AD: %1 área(s) nova(s), %2 atualizada(s). Revise e salve.")
                          .arg(merged.added)
                          .arg(merged.updated),
                      SnackLook::Success);
    } else if (failure) {
        m_snack->show(*failure, SnackLook::ErrorAccent);
    }
    m_importing = false;
    showState();
}

// Gives the text to the caller without touching the screen after the wait, so the caller must
// check its own ticket before using the answer.
QCoro::Task<std::optional<QString>> ApproversConfigScreen::askEmail(QString title) {
    TextEntryDialog::Options options;
    options.title = title;
    options.hint = QStringLiteral("nome.sobrenome@grupodornell.com.br");
    options.emailField = true;
    auto* dialog = new TextEntryDialog(options, this);
    dialog->open();
    std::optional<QString> text = co_await awaitDialog(dialog, &TextEntryDialog::answered, this);
    co_return text;
}

// `area` is an index into `m_areas`, or -1 for the IT list.
QCoro::Task<void> ApproversConfigScreen::addEmail(int area) {
    const AnswerTicket ticket = m_answers.ticket();
    const QString title = area < 0 ? QStringLiteral("Adicionar aprovador da TI")
                                   : QStringLiteral("Gestor de ") + m_areas.value(area).name;
    // Remembered for the check after the wait. If area 2, "Financeiro", is removed while the
    // dialog is open, index 2 may hold another area; the names then differ and the email is
    // dropped.
    const QString name = area < 0 ? QString() : m_areas.value(area).name;
    const std::optional<QString> email = co_await askEmail(title);
    // A cancelled dialog and an empty text both leave the lists unchanged.
    if (!ticket || !email || email->isEmpty()) co_return;
    if (area < 0) {
        m_ti.append(*email);
    } else {
        // The area may have been removed meanwhile; it is found by its place and name.
        if (area >= m_areas.size() || m_areas[area].name != name) co_return;
        m_areas[area].approvers.append(*email);
    }
    rebuildBody();
    // The rebuild replaces the button that had the focus, so keyboard use would otherwise lose its
    // place.
    focusAfterRebuild(QStringLiteral("addEmail"));
}

QCoro::Task<void> ApproversConfigScreen::addArea() {
    const AnswerTicket ticket = m_answers.ticket();
    TextEntryDialog::Options options;
    options.title = QStringLiteral("Nova área");
    options.hint = QStringLiteral("Nome da área (ex: Financeiro, Servitra…)");
    options.chipsLabel = QStringLiteral("Empresas do grupo:");
    // The known areas are offered as suggestions beside the free text.
    options.chips = m_availableAreas;
    options.confirmLabel = QStringLiteral("Criar");
    auto* dialog = new TextEntryDialog(options, this);
    dialog->open();
    const std::optional<QString> name = co_await awaitDialog(dialog, &TextEntryDialog::answered, this);
    if (!ticket || !name || name->isEmpty()) co_return;
    // A new area starts without managers and goes to the end, so the indexes of the others stay
    // valid.
    m_areas.append(AreaApprovers{*name, {}});
    rebuildBody();
}

// Derives what is visible from the flags alone, so it can be called at any time and has to be
// called after a flag changes. Loading takes precedence over an error.
void ApproversConfigScreen::showState() {
    const bool ready = !m_loading && !m_error;
    m_import->setVisible(ready);
    m_saveButton->setVisible(ready);
    m_import->setBusy(m_importing);
    m_saveButton->setBusy(m_saving);
    if (m_loading)
        m_pages->setCurrentWidget(m_loadingPage);
    else if (m_error) {
        m_errorLabel->setText(*m_error);
        m_pages->setCurrentWidget(m_errorLabel);
    } else
        m_pages->setCurrentWidget(m_scroll);
}

// The card is made without a parent and gets one when rebuildBody adds it to the column.
QWidget* ApproversConfigScreen::intro() {
    const auto ds = DornellDesignSystemX::of(this);
    auto* card = new SectionCard(QStringLiteral("Quem você cadastra aqui aprova os pedidos dos colaboradores."),
                                 QString(), ds.colors().primary, ChatIcons::Glyph::Info, false);
    card->setObjectName(QStringLiteral("intro"));
    for (const QString& text :
         {QStringLiteral("Especificação Funcional (EF): passa por duas etapas — primeiro a TI, depois os gestores da "
                         "área escolhida pelo solicitante. Em cada etapa, TODOS precisam aprovar; uma única recusa "
                         "encerra o pedido."),
          QStringLiteral("Acesso a pasta de rede: vai direto para os gestores da área — a lista de gestores abaixo é a "
                         "mesma usada nos dois fluxos.")})
        card->body()->addWidget(styledLabel(text, 13, 400, ds.colors().onSurfaceVariant, card));
    return card;
}

// Returned without a parent as well; the caller must put it into a layout, which then takes it
// into the widget tree.
QWidget* ApproversConfigScreen::emptyAreas() {
    const auto ds = DornellDesignSystemX::of(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyAreas"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* card = new SectionCard(QStringLiteral("Nenhuma área cadastrada ainda."), QString(),
                                 ds.colors().onSurfaceVariant, ChatIcons::Glyph::Info, false, box);
    column->addWidget(card);
    auto* hint = styledLabel(
        QStringLiteral("Sem áreas cadastradas, as EFs param na etapa da TI e os pedidos de pasta de rede ficam sem "
                       "ninguém para aprovar. Use \"Nova área\" para começar, ou \"Importar do AD\" para trazer as "
                       "áreas automaticamente."),
        12, 400, ds.colors().onSurfaceVariant, box);
    hint->setObjectName(QStringLiteral("emptyAreasHint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    return box;
}

// Builds the new column completely before swapping it in. It has to follow every change to the
// lists, because the cards hold copies of the emails and indexes of their areas.
void ApproversConfigScreen::rebuildBody() {
    if (m_loading || m_error) return;
    const auto ds = DornellDesignSystemX::of(this);
    // Read before the swap, as the old column's position would be lost with it.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("approversBody"));
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 20, 24, 32);
    auto* columnWidget = new QWidget(holder);
    columnWidget->setMaximumWidth(820);
    centre->addWidget(columnWidget, 1);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    column->addWidget(intro());

    auto* ti = new SectionCard(QStringLiteral("Time de TI — 1ª etapa das EFs"),
                               QStringLiteral("Analisam a EF antes dela seguir para o gestor da área. Não participam "
                                              "dos pedidos de pasta de rede."),
                               kTiColor, ChatIcons::Glyph::Engineer, false);
    ti->setObjectName(QStringLiteral("tiCard"));
    auto* tiList = new EmailList(m_ti, kTiColor, ti);
    connect(tiList, &EmailList::removeRequested, this, [this](const QString& email) {
        // Removes the first equal entry only, so an email listed twice keeps its other chip.
        m_ti.removeOne(email);
        rebuildBody();
    });
    connect(tiList, &EmailList::addRequested, this, [this] { detached(addEmail(-1), QStringLiteral("add approver")); });
    ti->body()->addWidget(tiList);
    column->addWidget(ti);

    auto* heading = new QHBoxLayout;
    heading->addWidget(styledLabel(QStringLiteral("Gestores por área"), 16, 600, ds.colors().onSurface, columnWidget), 1);
    // Made anew with each rebuild, so the pointer must be renewed here and an older one must not
    // be kept.
    m_newArea = barButton(QStringLiteral("Nova área"), ChatIcons::Glyph::Add, false, columnWidget);
    m_newArea->setObjectName(QStringLiteral("newArea"));
    connect(m_newArea, &QAbstractButton::clicked, this, [this] { detached(addArea(), QStringLiteral("new area")); });
    heading->addWidget(m_newArea);
    column->addLayout(heading);
    column->addWidget(styledLabel(QStringLiteral("2ª etapa das EFs e única etapa dos pedidos de pasta de rede. O "
                                                 "solicitante escolhe a área; todos os gestores dela precisam aprovar."),
                                  12, 400, ds.colors().onSurfaceVariant, columnWidget));

    // The handlers below capture the index, not the reference `area`, which would dangle once the
    // list changes. The index stays right because each change to `m_areas` is followed by a
    // rebuild with fresh handlers.
    for (int i = 0; i < m_areas.size(); ++i) {
        const AreaApprovers& area = m_areas[i];
        auto* card = new SectionCard(area.name, QString::number(area.approvers.size()) + QStringLiteral(" gestor(es)"),
                                     kAreaColor, ChatIcons::Glyph::Building, true);
        card->setObjectName(QStringLiteral("areaCard"));
        connect(card, &SectionCard::removeRequested, this, [this, i] {
            // The old cards live until the event loop turns, so a late signal could carry an index
            // past the end.
            if (i < m_areas.size()) m_areas.removeAt(i);
            rebuildBody();
            // The remove button that had the focus goes with its card, so the focus moves to a
            // button that exists after each rebuild.
            focusAfterRebuild(QStringLiteral("newArea"));
        });
        auto* list = new EmailList(area.approvers, kAreaColor, card);
        connect(list, &EmailList::removeRequested, this, [this, i](const QString& email) {
            if (i < m_areas.size()) m_areas[i].approvers.removeOne(email);
            rebuildBody();
        });
        connect(list, &EmailList::addRequested, this, [this, i] { detached(addEmail(i), QStringLiteral("add manager")); });
        card->body()->addWidget(list);
        column->addWidget(card);
    }
    if (m_areas.isEmpty()) column->addWidget(emptyAreas());
    // Takes up the spare height, so a short list stays at the top and its cards are not stretched.
    column->addStretch(1);

    // The old column goes after this turn: the click that asked for the change may come from inside it.
    if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
    // setWidget deletes the widget it replaces immediately, so the old column had to be taken out
    // first for its deletion to be put off.
    m_scroll->setWidget(holder);
    m_column = holder;
    // Keeps the reader's place after an edit; the scroll bar limits the value to its range if the
    // new column is shorter.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Searches by name because the widgets were just replaced, and only inside the new column, since
// the old one may still await deletion. If nothing matches, the focus stays where it is.
void ApproversConfigScreen::focusAfterRebuild(const QString& objectName) {
    if (!m_column) return;
    if (auto* target = m_column->findChild<QWidget*>(objectName)) target->setFocus(Qt::OtherFocusReason);
}
