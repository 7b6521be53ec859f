/*
 * Shows the document assistant's conversation and turns the user's actions into calls on the chat
 * and documents controllers. Controllers, sign-in, photos and theme only signal that something
 * changed; refresh() then reads their state anew and brings header, list, sources panel and
 * composer up to date, rebuilding the whole content when the look differs. The list knows its rows
 * by number: buildView creates a row when the list asks for it, and refreshList updates the rows
 * that exist. Coroutines that touch the screen after a wait take a ticket from m_guard first and
 * stop when it no longer holds.
 */
#include "features/quendra/screen/quendra_screen.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agent_art/photo_upload.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/quendra/data/failure.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/data/stages.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/bubble.h"
#include "features/quendra/views/error_card.h"
#include "features/quendra/views/generation_card.h"
#include "features/quendra/views/history.h"
#include "features/quendra/views/offer_card.h"
#include "features/quendra/views/processing_card.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/views/sources_panel.h"
#include "features/quendra/views/view_parts.h"
#include "features/quendra/views/welcome.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kIndent = 32 + 12;  // the answers' avatar and its gap

// The rows after the items.
constexpr quint64 kSessionKey = ~quint64(0);
// keyOf counts upwards for the conversation's items, so the fixed rows take their keys from the
// top end of the 64-bit range.
constexpr quint64 kPipelineKey = ~quint64(0) - 1;
constexpr quint64 kResumeKey = ~quint64(0) - 2;
constexpr quint64 kSavedKey = ~quint64(0) - 3;
constexpr quint64 kDownloadErrorKey = ~quint64(0) - 4;
constexpr quint64 kNewerProposalKey = ~quint64(0) - 5;

// Lower case, because extensionOf lowers what it returns. A question's image may also be gif or
// bmp, which the assistant's own picture below may not.
const QStringList kImageExtensions{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
const QStringList kPhotoExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("webp")};

const QString kImageOnly = QStringLiteral(
    "O clipe aceita apenas imagem, e só para a pergunta em que ela é enviada. O Quendra não recebe documentos: a "
    "base é alimentada pela indexação das pastas. Para consultar um documento que ainda não está lá, fale com a TI.");
const QString kUnreadableFile = QStringLiteral("Não consegui ler o arquivo selecionado.");
const QString kSessionNote = QStringLiteral(
    "Abrindo a sessão do Quendra… se a janela de login da Microsoft aparecer, é só entrar.");
const QString kKeptForLater = QStringLiteral(
    "Esta conversa ainda está com outra pergunta em andamento. Deixei o texto na caixa de mensagem: envie quando "
    "ela terminar, e ele vai como pergunta.");

// The current conversation's question at work: running, or still checked for
// a document request (which shows the same card, at its first stage).
const ConsultaEmCurso* questionAtWork(const QuendraChatState& chat) {
    if (const ConsultaEmCurso* running = chat.consultaAtiva()) return running;
    return chat.recognisingNow();
}

// What the card of a proposal newer than the job shows: the proposal alone.
QuendraDocsState proposalAlone(const QuendraDocsState& docs) {
    // Works on a copy, so the controller's state keeps its job and the resume card can show that
    // job in a row of its own.
    QuendraDocsState alone = docs;
    alone.trabalho.reset();
    alone.trabalhoId.reset();
    return alone;
}

// "Foto.PNG" gives "png" and "a.tar.gz" gives "gz"; a name without a dot, or one that ends in a
// dot, gives an empty text, which matches no list of extensions.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Falls back to the first entry when the id is not in the table, so the table must not be empty:
// first() needs at least one element.
const DornellAgent& quendraEntry() {
    const QList<DornellAgent>& table = agents::builtInAgents();
    for (const DornellAgent& a : table)
        if (a.id == agents::kQuendra) return a;
    return table.first();
}

// Tokens over `screen` for `email`: once the screen is gone or someone else
// is signed in, no dialog opens (it would have no parent) and none are handed out.
QCoro::Task<std::optional<MsTokens>> interactiveLogin(QPointer<QWidget> screen, QPointer<AuthController> auth,
                                                      QString email) {
    std::optional<MsTokens> tokens;
    // Used three times: before the login opens, by the controller during it, and again on the
    // result, since the user may sign out or change while the login window is up. QPointers let it
    // notice a screen or controller destroyed meanwhile.
    auto stillWanted = [screen, auth, email] {
        if (!screen || !auth) return false;
        const auto& user = auth->state().user;
        return user && user->email.compare(email, Qt::CaseInsensitive) == 0;
    };
    if (!stillWanted()) co_return tokens;
    std::optional<MsTokens> got = co_await auth->obterTokensMicrosoft(screen.data(), stillWanted);
    if (stillWanted()) tokens = std::move(got);
    co_return tokens;
}

// A row of the list indented to line up with the answer bubbles.
QWidget* indented(QWidget* inner, QWidget* parent) {
    // The row becomes the owner of inner, which is why buildView may create the chip and the error
    // label without a parent.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kIndent, 0, 0, 0);
    layout->setSpacing(0);
    inner->setParent(row);
    layout->addWidget(inner, 1);
    return row;
}

// Finds what indented() wrapped. Only direct children count, so a widget nested deeper inside the
// row is not taken for it; a row the list has not built gives null.
template <typename T>
T* innerOf(QWidget* row) {
    return row ? row->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

// The controllers, the sign-in and the photos may be null. Without the chat or documents
// controller the content is still built, but refresh() stops before it fills anything in.
QuendraScreen::QuendraScreen(QuendraScreenDeps deps, std::optional<QString> chat, QWidget* parent)
    : QWidget(parent), d(std::move(deps)), m_routeChat(std::move(chat)), m_agente(quendraEntry()) {
    setObjectName(QStringLiteral("quendraScreen"));
    if (!d.pickFile) d.pickFile = nativeFilePicker();
    if (d.chat) connect(d.chat, &QuendraChatController::changed, this, &QuendraScreen::refresh);
    // Sources of a deleted conversation, or beside one that is no longer on show, go.
    if (d.chat)
        connect(d.chat, &QuendraChatController::conversationDeleted, this, [this](const QString& id) {
            // The sources may belong to a conversation the user has since left, so both the one on
            // show and the one they were opened in are compared with the deleted id.
            if (!m_fontesAbertas || (id != d.chat->state().chatId && id != m_sourcesChat)) return;
            // Emptied by hand, because closeSources() only hides the panel: refresh() hands it
            // sources only while some are open.
            if (m_sourcesPanel) m_sourcesPanel->setSources({});
            closeSources();
        });
    if (d.docs) connect(d.docs, &QuendraDocsController::changed, this, &QuendraScreen::refresh);
    if (d.auth) connect(d.auth, &AuthController::stateChanged, this, &QuendraScreen::refresh);
    if (d.photos) connect(d.photos, &AgentPhotosNotifier::changed, this, &QuendraScreen::refresh);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &QuendraScreen::refresh);
    // Has to be set before the first refresh(), which would otherwise show the welcome block for a
    // moment before the route's conversation opens.
    m_awaitingRoute = m_routeChat && d.chat && d.chat->state().chatId != *m_routeChat;
    buildContent();
    refresh();
}

QuendraScreen::~QuendraScreen() = default;

bool QuendraScreen::dark() const { return ThemeHost::instance().brightness() == Brightness::Dark; }

CoresDoQuendra QuendraScreen::cores() const { return CoresDoQuendra::de(m_agente, dark()); }

// Gives the whole signed-in user, as a pointer into the sign-in controller's state. Use it at once
// and do not keep it over a wait; coroutines here copy the e-mail instead.
const DornellUser* QuendraScreen::userEmail() const {
    if (!d.auth) return nullptr;
    const auto& state = d.auth->state();
    return state.user ? &*state.user : nullptr;
}

QString QuendraScreen::email() const {
    const DornellUser* u = userEmail();
    return u ? u->email : QString();
}

// Holds just what cannot be changed in place. A difference from m_look makes refresh() rebuild
// everything, so a value that changes often would be costly here.
QuendraScreen::Look QuendraScreen::look() const {
    Look l;
    l.dark = dark();
    if (const DornellUser* u = userEmail()) l.admin = u->isAdmin;
    return l;
}

// Deletes the widget tree and builds it again in the current colours. The draft is read from the
// old composer before the delete and put into the new one at the end, so a theme change does not
// lose typed text. Each member that pointed into the old tree has to be set again here.
void QuendraScreen::buildContent() {
    const AssistantComposer::Draft draft = AssistantComposer::draftOf(m_composer);
    delete m_content;
    delete m_art;
    // The old rows went with the list. m_nextKey is not reset, so an item's new key differs from
    // the ones used before.
    m_keys.clear();
    m_bubbleShown.clear();
    // Stored here so that the next refresh() finds the look unchanged; otherwise each refresh
    // would rebuild the content.
    m_look = look();
    const CoresDoQuendra c = cores();
    const QColor tint = m_look.dark ? m_agente.tintDark : m_agente.tintLight;

    // Created before m_content: later siblings are stacked above earlier ones, so the art stays
    // behind the conversation.
    m_art = AssistantDrawings::backgroundArt(m_agente, m_look.dark, this);
    m_art->setGeometry(rect());
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("quendraContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    using Action = AssistantHeader::Action;
    AssistantHeader::Options header =
        AssistantDrawings::header(m_agente, AssistantHeader::Variant::Documents, d.photoCache);
    header.colors = {tint, c.texto, c.titulo, c.acento, m_agente.accent};
    m_documentChip = new QuendraSubtleButton(QuendraIcon::document, QString(),
                                             QStringLiteral("Acompanhar a geração do documento"), c.titulo,
                                             [this] { QCoro::connect(abrirDocumentos(), this, [] {}); });
    m_documentChip->setObjectName(QStringLiteral("documentChip"));
    m_documentChip->hide();
    header.besideTitle = {m_documentChip};
    header.actions = {Action::NewChat, Action::History, Action::GenerateDocument, Action::AdminMenu};
    m_header = new AssistantHeader(header, m_content);
    // Both actions stay hidden until refresh() has read whether documents are available and
    // whether the user is an administrator.
    m_header->setActionShown(Action::GenerateDocument, false);
    m_header->setActionShown(Action::AdminMenu, false);
    connect(m_header, &AssistantHeader::backRequested, this, [this] {
        if (d.back) d.back();
    });
    connect(m_header, &AssistantHeader::actionRequested, this, [this](Action action) {
        if (action == Action::NewChat) novaConversa();
        else if (action == Action::History) QCoro::connect(abrirHistorico(), this, [] {});
        else if (action == Action::GenerateDocument) QCoro::connect(abrirDocumentos(), this, [] {});
        else if (action == Action::AdminMenu) m_header->popUpUnder(action, buildAdminMenu());
    });
    column->addWidget(m_header);

    m_middle = new QWidget(m_content);
    auto* row = new QHBoxLayout(m_middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* conversation = new QWidget(m_middle);
    auto* stack = new QVBoxLayout(conversation);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_spinner = new SmallSpinner(22, c.acento, conversation);
    m_spinner->setObjectName(QStringLiteral("historySpinner"));
    stack->addWidget(m_spinner, 1, Qt::AlignCenter);
    // The welcome block comes in between them the first time the conversation is empty.
    m_welcome = nullptr;
    // Kept so that refresh() can insert the welcome block right before the list when it is first
    // needed.
    m_conversationStack = stack;
    // The list calls these back with a key: one creates the row's widget, the other guesses a
    // height for a row that has none yet. Both look items up in m_itens, so refreshList has to
    // fill that first.
    m_list = new MessageList([this](quint64 key, QWidget* parent) { return buildView(key, parent); },
                             [this](quint64 key, int width) { return estimateHeight(key, width); }, conversation);
    // An answer costs a few milliseconds to build: the idle turns between
    // frames build the next ones before a scroll reaches them.
    m_list->setBuildAhead(2400, 4);
    // A long scroll gives back the answers it left far behind (their text
    // laid out, their pictures); they are built again from the conversation.
    m_list->setReleaseBeyond(4000);
    stack->addWidget(m_list, 1);
    row->addWidget(conversation, 1);
    m_sourcesPanel = new QuendraFontesPanel({}, c.acento, c.titulo, c.escuro, [this] { closeSources(); }, m_middle);
    m_sourcesPanel->hide();
    row->addWidget(m_sourcesPanel);
    column->addWidget(m_middle, 1);

    AssistantComposer::Options composer;
    composer.variant = AssistantComposer::Variant::Documents;
    composer.maxLines = 5;
    composer.colors = {c.texto, withAlpha(c.texto, 0.45), c.acento, c.titulo, c.superficie, tint, c.escuro};
    composer.placeholder = QStringLiteral("Pergunte à base de documentos…");
    composer.busyPlaceholder = QStringLiteral("Aguardando a resposta desta conversa…");
    composer.attach = true;
    composer.removeAttachmentTip = QStringLiteral("Remover");
    composer.hint = QStringLiteral("Enter envia · Shift+Enter quebra linha");
    composer.caution = QStringLiteral("O Quendra pode errar. Confira as fontes.");
    m_composer = new AssistantComposer(composer, m_content);
    connect(m_composer, &AssistantComposer::sendRequested, this, [this] { enviar(); });
    // The same rule as at the end of refresh(), applied on each edit without the cost of a full
    // refresh. An attached image alone is enough to send, even with blank text.
    connect(m_composer, &AssistantComposer::textEdited, this, [this] {
        const bool busy = d.chat && d.chat->state().ocupado();
        m_composer->setCanSend(!busy && (!m_composer->text().trimmed().isEmpty() || m_imagem));
    });
    connect(m_composer, &AssistantComposer::attachRequested, this, [this] { QCoro::connect(anexar(), this, [] {}); });
    connect(m_composer, &AssistantComposer::removeAttachmentRequested, this, &QuendraScreen::removeAttachment);
    column->addWidget(m_composer);

    // m_content is in no layout and resizeEvent may not come after a rebuild, so it gets its size
    // here.
    m_content->setGeometry(rect());
    // Children added to a parent that is already visible start hidden, so a rebuild has to show
    // them itself.
    m_art->show();
    m_content->show();
    // An open history sheet is a sibling of the content just created and would end up beneath it
    // without the raise.
    if (m_historico) {
        m_historico->setCores(c);
        m_historico->raise();
    }
    m_composer->restore(draft);
}

// Takes nothing from the signal that caused it and can run at any time. The look is compared first
// because a rebuild replaces the widgets that the rest of the method writes to.
void QuendraScreen::refresh() {
    if (look() != m_look) buildContent();
    if (!d.chat || !d.docs) return;
    const QuendraChatState& chat = d.chat->state();
    const QuendraDocsState& docs = d.docs->state();

    const ConsultaEmCurso* running = questionAtWork(chat);
    m_header->setBusyText(running ? std::optional<QString>(QStringLiteral("PROCESSANDO ") + relogio(running->segundos()))
                                  : std::nullopt);
    const std::optional<QString> chip = docs.rotuloDoChip();
    if (chip) m_documentChip->setLabel(*chip);
    m_documentChip->setVisible(chip.has_value());
    m_header->setActionShown(AssistantHeader::Action::GenerateDocument, docs.disponivel);
    m_header->setActionShown(AssistantHeader::Action::AdminMenu, m_look.admin);

    // Each of these conditions alone gives the list a row or calls for the spinner, so the
    // conversation counts as empty only when none of them holds.
    const bool nothingShown = !chat.carregandoHistorico && !chat.hasItems() && !running &&
                              !docs.temAvisoNaConversa() && !docs.showsNewerProposalCard() && !chat.preparandoSessao;
    // Exactly one of spinner, welcome block and list is visible: the spinner while loading, the
    // welcome block when empty, the list otherwise. An empty conversation still waiting for the
    // route's one counts as loading.
    const bool loading = chat.carregandoHistorico || (nothingShown && m_awaitingRoute);
    const bool vazia = nothingShown && !loading;
    if (vazia || m_welcome) {
        QuendraWelcome::Values welcome;
        if (const DornellUser* u = userEmail()) welcome.userName = u->name;
        welcome.suggestions = m_agente.suggestions;
        if (m_welcome) {
            m_welcome->present(welcome, cores());
        } else {
            // Built only once a conversation is empty: most openings show messages.
            m_welcome = new QuendraWelcome(welcome, cores(), m_list->parentWidget());
            connect(m_welcome, &QuendraWelcome::suggestionChosen, this,
                    [this](const QString& pergunta) { enviar(pergunta); });
            m_conversationStack->insertWidget(m_conversationStack->indexOf(m_list), m_welcome, 1);
        }
    }
    m_spinner->setVisible(loading);
    if (m_welcome) m_welcome->setVisible(vazia);
    m_list->setVisible(!loading && !vazia);
    if (!loading && !vazia) refreshList(chat, docs);

    // Closed sources are not handed over, so the panel keeps its last ones while hidden.
    if (m_fontesAbertas) m_sourcesPanel->setSources(*m_fontesAbertas);
    m_sourcesPanel->setVisible(m_fontesAbertas.has_value());

    const bool ocupado = chat.ocupado();
    m_composer->setAttachmentName(m_imagem ? m_nomeDaImagem.value_or(QStringLiteral("imagem"))
                                           : std::optional<QString>());
    m_composer->setNotice(m_aviso, m_avisoEhErro);
    m_composer->setBusy(ocupado);
    m_composer->setCanSend(!ocupado && (!m_composer->text().trimmed().isEmpty() || m_imagem));

    if (m_historico) m_historico->present(chat);
}

// The same id gets the same number until buildContent clears the map, which lets the list keep a
// row's widget from one refresh to the next.
quint64 QuendraScreen::keyOf(const QString& itemId) {
    auto it = m_keys.constFind(itemId);
    if (it != m_keys.constEnd()) return *it;
    const quint64 key = m_nextKey++;
    m_keys.insert(itemId, key);
    return key;
}

// The pointer reaches into m_itens and is good only until the next refreshList. Keys of the fixed
// rows are not in the index and give null.
const ItemDaConversa* QuendraScreen::itemFor(quint64 key) const {
    auto it = m_index.constFind(key);
    if (it == m_index.constEnd() || *it >= m_itens.size()) return nullptr;
    return &m_itens[*it];
}

void QuendraScreen::refreshList(const QuendraChatState& chat, const QuendraDocsState& docs) {
    // Items and index are replaced before setKeys, so a buildView called for one of the new keys
    // already finds its item.
    m_itens = chat.itens();
    m_index.clear();
    QList<quint64> keys;
    keys.reserve(m_itens.size() + 5);
    for (qsizetype i = 0; i < m_itens.size(); ++i) {
        const quint64 key = keyOf(idDoItem(m_itens[i]));
        m_index.insert(key, i);
        keys.append(key);
    }
    // The order of these appends is the order of the rows below the messages.
    if (chat.preparandoSessao) keys.append(kSessionKey);
    const ConsultaEmCurso* consulta = questionAtWork(chat);
    if (consulta) keys.append(kPipelineKey);
    if (docs.temAvisoNaConversa()) keys.append(kResumeKey);
    if (docs.showsNewerProposalCard()) keys.append(kNewerProposalKey);
    if (m_documentoSalvo) keys.append(kSavedKey);
    if (m_erroDoDownload) keys.append(kDownloadErrorKey);
    m_list->setKeys(keys);

    // The items' keys were appended first, so keys[i] belongs to m_itens[i]; the fixed rows come
    // after them and are handled one by one below.
    for (qsizetype i = 0; i < m_itens.size(); ++i) updateItemView(keys[i], m_itens[i]);
    const CoresDoQuendra c = cores();
    // viewFor gives null for a row that is not built, and the cast passes null on. Such a row
    // needs no update, since buildView starts it with the values of that moment.
    if (auto* pipeline = qobject_cast<QuendraPipeline*>(m_list->viewFor(kPipelineKey)); pipeline && consulta) {
        pipeline->present({consulta->decomposta, consulta->subconsultas, consulta->segundos()}, c,
                          [this] { d.chat->cancelarConsulta(); });
    }
    if (auto* card = qobject_cast<QuendraCartaoDeRetomada*>(m_list->viewFor(kResumeKey))) {
        card->present(docs, c, resumeActions(docs));
        // The new state may need more or less room, so the list is told after the card has it.
        m_list->viewChanged(kResumeKey);
    }
    if (auto* card = qobject_cast<QuendraCartaoDeRetomada*>(m_list->viewFor(kNewerProposalKey))) {
        card->present(proposalAlone(docs), c, newerProposalActions());
        m_list->viewChanged(kNewerProposalKey);
    }
    if (auto* saved = innerOf<QuendraArquivoSalvo>(m_list->viewFor(kSavedKey)); saved && m_documentoSalvo) {
        // Copied for the callback: novaConversa() and a later download change m_documentoSalvo
        // while the chip can still be pressed.
        const QString path = *m_documentoSalvo;
        saved->setPath(path);
        saved->setOnOpen(canOpenSavedFile(path) ? std::function<void()>([this, path] { abrirArquivo(path); })
                                                      : std::function<void()>());
    }
    if (auto* error = innerOf<PlainLabel>(m_list->viewFor(kDownloadErrorKey)); error && m_erroDoDownload) {
        // Compared first, so that the many refreshes with an unchanged text do not report a change
        // of the row to the list.
        if (error->text() != *m_erroDoDownload) {
            error->setText(*m_erroDoDownload);
            m_list->viewChanged(kDownloadErrorKey);
        }
    }
}

void QuendraScreen::updateItemView(quint64 key, const ItemDaConversa& item) {
    if (QWidget* view = m_list->viewFor(key)) applyItem(view, key, item, true);
}

// Joins the message with its export state, which the screen keeps by message id. That state
// therefore outlives the bubble, and a row built again after a scroll or a theme change still
// shows its error or saved file.
QuendraBolha::Values QuendraScreen::bubbleValues(const MensagemQuendra& m) const {
    QuendraBolha::Values valores;
    valores.mensagem = m;
    valores.exportando = m_exportando.contains(m.id);
    if (m_errosDaExportacao.contains(m.id)) valores.erroDeExportacao = m_errosDaExportacao.value(m.id);
    if (m_arquivosExportados.contains(m.id)) valores.arquivoSalvo = m_arquivosExportados.value(m.id);
    return valores;
}

// Fills in only what this message allows now and leaves the other actions empty. The message is
// captured by value, because refreshList replaces m_itens while the bubble may be pressed much
// later.
QuendraBolha::Actions QuendraScreen::bubbleActions(const QuendraBolha::Values& valores) {
    const MensagemQuendra& mensagem = valores.mensagem;
    QuendraBolha::Actions acoes;
    // Needs the documents feature as well as an exportable answer, so this action can appear or go
    // while the message stays the same; applyItem compares it for that reason.
    if (mensagem.podeExportar() && d.docs->state().disponivel)
        acoes.aoUsarNoDocumento = [this, mensagem] { QCoro::connect(usarNoDocumento(mensagem), this, [] {}); };
    if (mensagem.podeExportar())
        acoes.aoExportar = [this, mensagem] { QCoro::connect(exportar(mensagem), this, [] {}); };
    if (mensagem.temFontesParaMostrar()) acoes.aoVerFontes = [this, mensagem] { toggleSources(mensagem); };
    if (valores.arquivoSalvo && canOpenSavedFile(*valores.arquivoSalvo)) {
        const QString path = *valores.arquivoSalvo;
        acoes.aoAbrirArquivo = [this, path] { abrirArquivo(path); };
    }
    return acoes;
}

QuendraCartaoDeOferta::Actions QuendraScreen::offerActions(const OfertaDeDocumento& oferta) {
    return {[this, oferta] { QCoro::connect(prepareOffer(oferta), this, [] {}); },
            [this, oferta] {
                // Tested at the press, not when the card was made, as another question may have
                // started in between. The text then goes to the composer instead of being refused
                // by the controller.
                if (!d.chat->acceptsQuestion()) {
                    keepForLater(oferta);
                    return;
                }
                detached(d.chat->responderComoPergunta(email(), oferta), QStringLiteral("answer as a question"));
            }};
}

QuendraCartaoDeRetomada::Actions QuendraScreen::resumeActions(const QuendraDocsState& docs) {
    // With a newer proposal this card is the job's own, and opens the job.
    std::function<QCoro::Task<void>()> follow = [this] { return abrirDocumentos(); };
    if (docs.newerProposal()) follow = [this] { return followJob(); };
    return {std::move(follow), [this] { d.docs->dispensarAviso(); }, [this] { return baixarDocumento(); }};
}

QuendraCartaoDeRetomada::Actions QuendraScreen::newerProposalActions() {
    return {[this] { return abrirDocumentos(); }, [this] { d.docs->dismissNewerProposal(); }, {}};
}

// Retrying exists only for an error that carries its question; dismissing is always offered.
QuendraBlocoDeErro::Actions QuendraScreen::errorActions(const BlocoDeErro& bloco) {
    QuendraBlocoDeErro::Actions acoes;
    if (bloco.pergunta) {
        // Copied out of the block, which is gone from the conversation once dispensarErro has run.
        const QString pergunta = *bloco.pergunta;
        acoes.aoTentarDeNovo = [this, pergunta] {
            // Refused while busy: the card, the typed text and the image all stay.
            if (!d.chat->acceptsQuestion() || d.chat->state().ocupado() || email().isEmpty()) return;
            // enviar() drops a question for the same reasons tested above. Without those tests,
            // the error card would go here and nothing would be sent in its place.
            d.chat->dispensarErro();
            enviar(pergunta);
        };
    }
    acoes.aoDispensar = [this] { d.chat->dispensarErro(); };
    return acoes;
}

// Brings an existing row up to date. A view of another type than the item fails the cast and is
// left as it is. `built` says that the list already holds the view and may be told of a change.
void QuendraScreen::applyItem(QWidget* view, quint64 key, const ItemDaConversa& item, bool built) {
    const CoresDoQuendra c = cores();
    if (const auto* m = std::get_if<MensagemQuendra>(&item)) {
        auto* bolha = qobject_cast<QuendraBolha*>(view);
        if (!bolha) return;
        const QuendraBolha::Values valores = bubbleValues(*m);
        QuendraBolha::Actions acoes = bubbleActions(valores);
        // What a bubble shows besides its message and colours. present() runs on each refresh, but
        // the list hears of a change only when one of these differs from the last time or nothing
        // was recorded yet.
        const BubbleShown shown{valores.exportando, valores.erroDeExportacao.value_or(QString()),
                                valores.arquivoSalvo.value_or(QString()), bool(acoes.aoUsarNoDocumento)};
        bolha->present(valores, c, std::move(acoes));
        if (!m_bubbleShown.contains(key) || m_bubbleShown.value(key) != shown) {
            m_bubbleShown.insert(key, shown);
            if (built) m_list->viewChanged(key);
        }
    } else if (const auto* o = std::get_if<OfertaDeDocumento>(&item)) {
        if (auto* card = qobject_cast<QuendraCartaoDeOferta*>(view)) card->present(*o, c, offerActions(*o));
    } else if (const auto* e = std::get_if<BlocoDeErro>(&item)) {
        if (auto* card = qobject_cast<QuendraBlocoDeErro*>(view)) card->present(*e, c, errorActions(*e));
    }
}

// Called by the list, perhaps well after setKeys, so values are read from the current state and
// not remembered from the refresh. The fixed keys are tested first; any other key is looked up as
// an item.
QWidget* QuendraScreen::buildView(quint64 key, QWidget* parent) {
    const CoresDoQuendra c = cores();
    if (key == kSessionKey) {
        auto* note = new QWidget(parent);
        note->setObjectName(QStringLiteral("sessionNote"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        row->addWidget(new SmallSpinner(14, c.acento, note), 0, Qt::AlignTop);
        auto* text = new PlainLabel(kSessionNote, note);
        text->setWordWrap(true);
        text->setFont(Fonts::font(Fonts::inter, 13, 400));
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, withAlpha(c.texto, 0.75));
        text->setPalette(p);
        row->addWidget(text, 1);
        return indented(note, parent);
    }
    if (key == kPipelineKey) {
        const ConsultaEmCurso* q = questionAtWork(d.chat->state());
        QuendraPipeline::Values v;
        // The question may have ended by the time the list builds this row; the card then starts
        // with default values.
        if (q) v = {q->decomposta, q->subconsultas, q->segundos()};
        return new QuendraPipeline(v, c, [this] { d.chat->cancelarConsulta(); }, parent);
    }
    if (key == kResumeKey) return new QuendraCartaoDeRetomada(d.docs->state(), c, resumeActions(d.docs->state()), parent);
    if (key == kNewerProposalKey)
        return new QuendraCartaoDeRetomada(proposalAlone(d.docs->state()), c, newerProposalActions(), parent);
    if (key == kSavedKey) {
        const QString path = m_documentoSalvo.value_or(QString());
        // Stays empty when the file cannot be opened, as in refreshList, so a chip built now and
        // one updated later behave the same.
        std::function<void()> open;
        if (canOpenSavedFile(path)) open = [this, path] { abrirArquivo(path); };
        auto* chip = new QuendraArquivoSalvo(path, std::move(open));
        return indented(chip, parent);
    }
    if (key == kDownloadErrorKey) {
        auto* text = new PlainLabel(m_erroDoDownload.value_or(QString()));
        text->setObjectName(QStringLiteral("downloadError"));
        text->setWordWrap(true);
        text->setFont(Fonts::font(Fonts::inter, 13, 500));
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, DornellDesignSystemX::of(text).status().danger.strong);
        text->setPalette(p);
        return indented(text, parent);
    }
    const ItemDaConversa* item = itemFor(key);
    // The list needs a widget for each key it asks about, so an unknown one gets an empty widget
    // and not null.
    if (!item) return new QWidget(parent);
    // Each view starts with its values and actions, so it is laid out once.
    if (const auto* m = std::get_if<MensagemQuendra>(item)) {
        const QuendraBolha::Values valores = bubbleValues(*m);
        QuendraBolha::Actions acoes = bubbleActions(valores);
        // Recorded at creation, so the next applyItem finds no difference and does not report a
        // change for a bubble that was just laid out.
        m_bubbleShown.insert(key, {valores.exportando, valores.erroDeExportacao.value_or(QString()),
                                   valores.arquivoSalvo.value_or(QString()), bool(acoes.aoUsarNoDocumento)});
        return new QuendraBolha(valores, m_agente, c, std::move(acoes), d.photoCache, parent);
    }
    if (const auto* o = std::get_if<OfertaDeDocumento>(item))
        return new QuendraCartaoDeOferta(*o, c, offerActions(*o), parent);
    // The only kind left at this point. std::get throws on any other, so a new kind of item needs
    // its own branch above.
    const BlocoDeErro& bloco = std::get<BlocoDeErro>(*item);
    return new QuendraBlocoDeErro(bloco, c, errorActions(bloco), parent);
}

// A guess for rows not built yet, used in place of a measured height. With width 800 the text gets
// 496 - 36 = 460 px; at 8 px a character that is 57 per line. 600 characters with two line breaks
// make 2 + 1 + 10 = 13 lines; at a line spacing of 18 they take 362 px, and 28, a footer of 52 and
// 16 bring the row to 458.
int QuendraScreen::estimateHeight(quint64 key, int width) const {
    if (key == kPipelineKey) return 300;
    if (key == kResumeKey || key == kNewerProposalKey) return 150;
    if (key == kSessionKey || key == kSavedKey || key == kDownloadErrorKey) return 36;
    const ItemDaConversa* item = itemFor(key);
    if (!item) return 0;
    const auto* m = std::get_if<MensagemQuendra>(item);
    if (!m) return 170;
    // Made once, on the first call and not at program start, since font metrics need the running
    // application.
    static const QFontMetrics metrics(Fonts::font(Fonts::inter, 15, 400));
    // The lower bounds keep a very narrow or zero width from giving a negative text width or a
    // division by zero.
    const int textWidth = qMax(60, int(width * 0.62) - 36);
    const int perLine = qMax(1, textWidth / qMax(1, metrics.averageCharWidth()));
    const int lines = int(m->texto.count(QLatin1Char('\n'))) + 1 + int(m->texto.size()) / perLine;
    // The condition covers the whole "or": a user's message, or an answer with neither export nor
    // sources, has no footer.
    const int footer = m->ehUsuario || (!m->podeExportar() && !m->temFontesParaMostrar()) ? 0 : 52;
    return qMax(40, int(lines * metrics.lineSpacing() * 1.55) + 28 + footer) + 16;
}

// Null for an id that has no key yet, and also for a row the list has not built or has released
// after a long scroll.
QWidget* QuendraScreen::viewForItem(const QString& itemId) const {
    auto it = m_keys.constFind(itemId);
    return it == m_keys.constEnd() || !m_list ? nullptr : m_list->viewFor(*it);
}

QWidget* QuendraScreen::sessionNote() const { return m_list ? m_list->viewFor(kSessionKey) : nullptr; }
QuendraPipeline* QuendraScreen::pipeline() const {
    return m_list ? qobject_cast<QuendraPipeline*>(m_list->viewFor(kPipelineKey)) : nullptr;
}
QWidget* QuendraScreen::resumeCard() const { return m_list ? m_list->viewFor(kResumeKey) : nullptr; }
QWidget* QuendraScreen::newerProposalCard() const { return m_list ? m_list->viewFor(kNewerProposalKey) : nullptr; }
QuendraArquivoSalvo* QuendraScreen::savedDocumentChip() const {
    return m_list ? innerOf<QuendraArquivoSalvo>(m_list->viewFor(kSavedKey)) : nullptr;
}
PlainLabel* QuendraScreen::downloadError() const {
    return m_list ? innerOf<PlainLabel>(m_list->viewFor(kDownloadErrorKey)) : nullptr;
}

// ---- opening ----

void QuendraScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget is shown again whenever it returns from being hidden; the conversation is opened
    // only the first time.
    if (m_opened) return;
    m_opened = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { QCoro::connect(abrir(), this, [] {}); });
}

// The order matters: the login callback is in place before the controller may need it, the session
// is tried silently before the conversation loads, and the documents state follows once the
// conversation is on show. After each wait the ticket is checked, because the screen may be gone.
QCoro::Task<void> QuendraScreen::abrir() {
    const AnswerTicket alive = m_guard.ticket();
    const QString mail = email();
    if (mail.isEmpty() || !d.chat || !d.docs) {
        // Without a user nothing will be opened, so the wait for the route ends here; otherwise
        // the spinner would stay on.
        routeSettled();
        co_return;
    }
    QuendraChatController* chat = d.chat;
    QuendraDocsController* docs = d.docs;
    AuthController* auth = d.auth;
    // The controller may keep this function longer than the screen lives, so it holds QPointers
    // and a copy of the e-mail and not `this`.
    chat->pedirLogin = [screen = QPointer<QWidget>(this), auth = QPointer<AuthController>(auth), mail] {
        return interactiveLogin(screen, auth, mail);
    };
    // auth cannot be null here: without it email() is empty and the method has already returned.
    co_await chat->prepararSessao([auth] { return auth->tokensSemInteracao(); });
    if (!alive) co_return;
    co_await chat->iniciar(mail, m_routeChat);
    if (!alive) co_return;
    routeSettled();
    co_await docs->iniciar();
    if (!alive) co_return;
    rolarParaOFim();
}

// Ends the spinner that stands in for the route's conversation. A second call does nothing, as
// does one after novaConversa() has cleared the flag.
void QuendraScreen::routeSettled() {
    if (!m_awaitingRoute) return;
    m_awaitingRoute = false;
    refresh();
}

void QuendraScreen::rolarParaOFim() {
    // Put off to the next turn of the event loop, so that rows just added are in the list before
    // it scrolls. A list hidden behind the spinner or welcome block is left alone.
    QTimer::singleShot(0, this, [this] {
        if (m_list && m_list->isVisible()) m_list->scrollToEnd(true, kScrollMs);
    });
}

// ---- the composer ----

void QuendraScreen::enviar(std::optional<QString> texto) {
    // Sends the given text, from a suggestion or a retry, or else what the composer holds. All
    // reasons to refuse are tested before anything is cleared, so a refused question leaves text
    // and image where they were.
    const QString mail = email();
    if (mail.isEmpty() || !d.chat || !m_composer) return;
    const QString pergunta = texto.value_or(m_composer->text()).trimmed();
    if (pergunta.isEmpty() && !m_imagem) return;
    // A question the controller would drop is not taken from the composer.
    if (d.chat->state().ocupado() || !d.chat->acceptsQuestion()) return;
    // Text and image are copied before the composer and the members are emptied below.
    const std::optional<QString> imagem = m_imagem;
    // The text of an offer answered as a question goes as one, unless edited.
    const bool asQuestion = m_asQuestion && *m_asQuestion == pergunta;
    m_asQuestion.reset();
    m_composer->clear();
    m_imagem.reset();
    m_nomeDaImagem.reset();
    refresh();
    QCoro::connect(sendNow(mail, pergunta, imagem, asQuestion), this, [] {});
}

// Takes its arguments by value: enviar() goes on as soon as this first waits, and references to
// its locals would then be left dangling.
QCoro::Task<void> QuendraScreen::sendNow(QString mail, QString texto, std::optional<QString> imagem, bool asQuestion) {
    const AnswerTicket alive = m_guard.ticket();
    QuendraChatController* chat = d.chat;
    rolarParaOFim();
    co_await chat->enviar(mail, texto, imagem, asQuestion);
    if (alive) rolarParaOFim();
}

// Moves an offer's text to the composer when the conversation cannot take a question now. The
// offer is dismissed, so the same text is not kept in two places.
void QuendraScreen::keepForLater(const OfertaDeDocumento& oferta) {
    if (!d.chat || !m_composer) return;
    d.chat->dispensarOferta();
    const QString typed = m_composer->text();
    // What the user had typed stays, with the offer's text after it.
    if (typed.trimmed().isEmpty()) {
        m_composer->setText(oferta.texto);
        // Trimmed, because enviar() compares it with the trimmed text. It is set only when the
        // offer stands alone: joined to other text, the message is sent like any other.
        m_asQuestion = oferta.texto.trimmed();
    } else {
        m_composer->setText(typed + QLatin1Char('\n') + oferta.texto);
    }
    avisar(kKeptForLater);
}

QCoro::Task<std::optional<PickedFile>> QuendraScreen::chooseFile(QStringList extensions) {
    // A copy in the coroutine's frame, so the function being run lives through the wait even if
    // the screen and its `d` do not.
    FilePicker pick = d.pickFile;
    std::optional<PickedFile> file;
    try {
        std::optional<PickedFile> chosen = co_await pick(this, extensions);
        file = std::move(chosen);
    } catch (const std::exception&) {
        // A picker that fails counts as one that was cancelled: the callers see no file and stop.
        file.reset();
    }
    co_return file;
}

QCoro::Task<void> QuendraScreen::anexar() {
    const AnswerTicket alive = m_guard.ticket();
    const std::optional<PickedFile> file = co_await chooseFile(kImageExtensions);
    if (!alive || !file) co_return;
    // Some pickers may give only a path, so the extension comes from the name when there is one
    // and from the path otherwise.
    const QString ext = extensionOf(file->name.isEmpty() ? file->path : file->name);
    if (!kImageExtensions.contains(ext)) {
        avisar(kImageOnly);
        co_return;
    }
    // Size is tested before emptiness, so a file refused as too large is not reported as
    // unreadable when it comes back without bytes.
    const PickedBytes read = readPickedFile(*file, kAttachmentLimit);
    if (read.tooLarge) {
        avisar(QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor."));
        co_return;
    }
    if (read.bytes.isEmpty()) {
        avisar(kUnreadableFile);
        co_return;
    }
    // The image travels inside the question as a data URL with the extension as its subtype:
    // "a.png" gives "data:image/png;base64," followed by the encoded bytes.
    m_imagem = QStringLiteral("data:image/") + ext + QStringLiteral(";base64,") +
               QString::fromLatin1(read.bytes.toBase64());
    m_nomeDaImagem = file->name.isEmpty() ? QFileInfo(file->path).fileName() : file->name;
    m_aviso.reset();
    refresh();
}

void QuendraScreen::removeAttachment() {
    m_imagem.reset();
    m_nomeDaImagem.reset();
    refresh();
}

void QuendraScreen::avisarNaTela(const QString& texto, bool erro) {
    m_aviso = texto;
    m_avisoEhErro = erro;
    refresh();
    // Each notice starts its own timer. The text is compared when it fires, so the timer of an
    // older notice does not take away a newer one.
    QTimer::singleShot(d.noticeTime, this, [this, texto] {
        if (m_aviso == texto) {
            m_aviso.reset();
            refresh();
        }
    });
}

// ---- sources ----

void QuendraScreen::toggleSources(const MensagemQuendra& mensagem) {
    // A second press for the same message closes the panel; a press on another message swaps the
    // sources without closing it.
    if (m_fontesDe == mensagem.id) {
        closeSources();
        return;
    }
    m_fontesAbertas = mensagem.fontes;
    m_fontesDe = mensagem.id;
    // Remembered for the deletion handler in the constructor, as the user may change conversation
    // while the panel is open.
    m_sourcesChat = d.chat ? std::optional<QString>(d.chat->state().chatId) : std::nullopt;
    refresh();
}

// The three members describe one open panel and are cleared together: with m_fontesDe left set,
// the next press on that message would close instead of open.
void QuendraScreen::closeSources() {
    m_fontesAbertas.reset();
    m_fontesDe.reset();
    m_sourcesChat.reset();
    refresh();
}

// ---- conversations ----

void QuendraScreen::novaConversa() {
    if (!d.chat) return;
    // Cleared before the controller changes state: the new conversation is empty, and with the
    // flag still set it would show the spinner instead of the welcome block.
    m_awaitingRoute = false;
    d.chat->novaConversa();
    // Reset here and not through closeSources(), so that one refresh at the end covers everything.
    // The saved file and download error belong to the screen, not the conversation, and would
    // otherwise follow the user into the new one.
    m_fontesAbertas.reset();
    m_fontesDe.reset();
    m_sourcesChat.reset();
    m_documentoSalvo.reset();
    m_erroDoDownload.reset();
    refresh();
}

QCoro::Task<void> QuendraScreen::abrirHistorico() {
    const AnswerTicket alive = m_guard.ticket();
    const QString mail = email();
    if (mail.isEmpty() || !d.chat) co_return;
    QuendraChatController* chat = d.chat;
    co_await chat->recarregarConversas(mail);
    // Tested after the wait: with two quick presses both calls reach the reload, and the second
    // one finds the sheet that the first has opened.
    if (!alive || m_historico) co_return;
    m_historico = new QuendraHistory(
        chat->state(), cores(), [chat, mail](QString id) { return chat->apagarConversa(mail, std::move(id)); }, this);
    connect(m_historico, &QuendraHistory::newConversationRequested, this, [chat] { chat->novaConversa(); });
    connect(m_historico, &QuendraHistory::conversationChosen, this, [this, chat, mail](const QString& id) {
        detached(chat->abrirConversa(mail, id), QStringLiteral("open a conversation"));
        rolarParaOFim();
    });
}

// ---- answers and the generated document ----

QCoro::Task<void> QuendraScreen::exportar(MensagemQuendra mensagem) {
    const AnswerTicket alive = m_guard.ticket();
    if (!d.repository || !d.downloads || !d.chat) co_return;
    const QString id = mensagem.id;
    // Marks this message as exporting and clears its last result, so the bubble never shows an old
    // error or file beside a running export.
    m_exportando.insert(id);
    m_errosDaExportacao.remove(id);
    m_arquivosExportados.remove(id);
    refresh();
    // Everything needed from `d` is copied before the wait. The conversation id is fixed here too,
    // so switching conversations does not redirect the export.
    QuendraRepository* repository = d.repository;
    const DownloadsTarget target = *d.downloads;
    const QString chatId = d.chat->state().chatId;
    std::optional<QString> caminho;
    QString erro;
    // Handlers are tried from top to bottom; the last one takes whatever std::exception the
    // earlier ones did not name.
    try {
        QString path = co_await repository->exportarResposta(chatId, mensagem.pergunta.value_or(QString()), target);
        caminho = std::move(path);
    } catch (const FalhaQuendra& e) {
        erro = e.mensagem();
    } catch (const ApiError& e) {
        // An answer past the size cap is no connection failure: its own sentence says so.
        erro = e.kind() == ApiError::Kind::BadResponse ? e.message()
                                                       : QStringLiteral("Falha de conexão ao gerar o documento.");
    } catch (const AppError& e) {
        erro = e.message();  // the disk: full, a refused name, a folder that cannot be written
    } catch (const std::exception&) {
        erro = QStringLiteral("Falha de conexão ao gerar o documento.");
    }
    if (!alive) co_return;
    // Results are filed by message id, so they reach the right bubble even if the list has changed
    // during the export.
    m_exportando.remove(id);
    if (caminho) m_arquivosExportados.insert(id, *caminho);
    else m_errosDaExportacao.insert(id, erro);
    refresh();
}

QCoro::Task<void> QuendraScreen::showDialog() {
    if (!d.documentDialog || !d.docs) co_return;
    // Copied into the frame, so the function stays alive for as long as the dialog is open.
    QuendraDocumentDialog dialog = d.documentDialog;
    co_await dialog(this, *d.docs, cores());
}

QCoro::Task<void> QuendraScreen::usarNoDocumento(MensagemQuendra mensagem) {
    const AnswerTicket alive = m_guard.ticket();
    if (!d.docs || !d.chat) co_return;
    QuendraDocsController* docs = d.docs;
    // The controller is given the answer before the dialog opens, since the dialog works on the
    // controller's state.
    co_await docs->abrirSeletor(d.chat->state().chatId, mensagem.pergunta.value_or(QString()), mensagem.texto);
    if (!alive) co_return;
    co_await showDialog();
}

QCoro::Task<void> QuendraScreen::abrirDocumentos() {
    const AnswerTicket alive = m_guard.ticket();
    if (!d.docs) co_return;
    QuendraDocsController* docs = d.docs;
    co_await docs->abrir();
    if (!alive) co_return;
    co_await showDialog();
}

// Unlike abrirDocumentos, it has no wait before the dialog opens and therefore needs no ticket.
QCoro::Task<void> QuendraScreen::followJob() {
    if (!d.docs) co_return;
    d.docs->showJob();
    co_await showDialog();
}

// Holds the offer by value: dismissing it removes its card, and with it the copy held by the
// card's action, while the document is still being prepared.
QCoro::Task<void> QuendraScreen::prepareOffer(OfertaDeDocumento oferta) {
    const AnswerTicket alive = m_guard.ticket();
    if (!d.docs || !d.chat) co_return;
    QuendraDocsController* docs = d.docs;
    d.chat->dispensarOferta();
    co_await docs->preparar(oferta.documento.tipo, oferta.documento.semente);
    if (!alive) co_return;
    co_await showDialog();
}

QCoro::Task<void> QuendraScreen::baixarDocumento() {
    const AnswerTicket alive = m_guard.ticket();
    if (!d.docs) co_return;
    QuendraDocsController* docs = d.docs;
    // An error from an earlier try goes at once, so it does not stand there while the new download
    // runs.
    m_erroDoDownload.reset();
    refresh();
    std::optional<QString> caminho;
    QString erro;
    try {
        QString path = co_await docs->baixar();
        caminho = std::move(path);
    } catch (const std::exception& e) {
        erro = failureText(e);
    }
    if (!alive) co_return;
    if (caminho) m_documentoSalvo = *caminho;
    else m_erroDoDownload = erro;
    refresh();
}

void QuendraScreen::abrirArquivo(const QString& caminho) {
    // The callback may come after the screen has gone, so it carries a ticket and gives no notice
    // then.
    openSavedFile(caminho, [this, alive = m_guard.ticket()] {
        if (alive) avisar(kNoProgramToOpen);
    });
}

// ---- the assistant's picture ----

QCoro::Task<void> QuendraScreen::trocarImagem() {
    const AnswerTicket alive = m_guard.ticket();
    AgentPhotosNotifier* photos = d.photos;
    const std::optional<PickedFile> file = co_await chooseFile(kPhotoExtensions);
    if (!alive || !file || !photos) co_return;
    const PickedBytes read = readPickedFile(*file, kPhotoLimit);
    if (read.tooLarge) {
        avisar(QStringLiteral("Imagem acima de 4 MB — escolha um arquivo menor."));
        co_return;
    }
    if (read.bytes.isEmpty()) {
        avisar(kUnreadableFile);
        co_return;
    }
    // Cleared after d.noticeTime like any notice, so a longer upload goes on without it until the
    // result replaces it.
    avisarNaTela(QStringLiteral("Enviando a imagem do Quendra…"));
    QString failure;
    try {
        co_await photos->upload(agents::kQuendra, read.bytes, photoContentType(file->name));
    } catch (const std::exception& e) {
        failure = photoUploadFailure(e);
    }
    if (!alive) co_return;
    if (!failure.isEmpty()) avisar(failure);
    else avisarNaTela(QStringLiteral("Imagem do Quendra atualizada para todos os usuários."));
}

QCoro::Task<void> QuendraScreen::removerImagem() {
    const AnswerTicket alive = m_guard.ticket();
    AgentPhotosNotifier* photos = d.photos;
    if (!photos) co_return;
    QString failure;
    try {
        co_await photos->remove(agents::kQuendra);
    } catch (const std::exception& e) {
        failure = QStringLiteral("Falha ao remover a imagem: ") + failureText(e);
    }
    // The removal itself may have completed; only the notice is dropped when the screen is gone.
    if (!alive) co_return;
    if (!failure.isEmpty()) avisar(failure);
    else avisarNaTela(QStringLiteral("Imagem do Quendra removida — glifo padrão restaurado."));
}

// Built anew each time the menu opens, so the entry to remove the picture is there only while a
// custom one exists.
QMenu* QuendraScreen::buildAdminMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("assistantMenu"));
    const QColor ink = cores().texto;
    QAction* change = menu->addAction(
        QIcon(ChatIcons::pixmap(ChatIcons::Glyph::Image, 20, ink, devicePixelRatioF())),
        QStringLiteral("Alterar imagem do assistente"));
    change->setData(QStringLiteral("imagem"));
    connect(change, &QAction::triggered, this, [this] { QCoro::connect(trocarImagem(), this, [] {}); });
    if (d.photos && d.photos->photos().contains(agents::kQuendra)) {
        QAction* remove = menu->addAction(
            QIcon(ChatIcons::pixmap(ChatIcons::Glyph::HideImage, 20, ink, devicePixelRatioF())),
            QStringLiteral("Remover imagem"));
        remove->setData(QStringLiteral("imagem_remover"));
        connect(remove, &QAction::triggered, this, [this] { QCoro::connect(removerImagem(), this, [] {}); });
    }
    return menu;
}

// ---- frame ----

void QuendraScreen::resizeEvent(QResizeEvent*) {
    if (m_art) m_art->setGeometry(rect());
    if (m_content) m_content->setGeometry(rect());
}

// Reads m_look and not the current theme, so the background matches the widgets built for that
// look.
void QuendraScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_look.dark ? m_agente.bgDark : m_agente.bgLight);
}
