/*
 * Runs a chat page over one conversation object, whose state decides which rows are shown. Changes
 * in the conversation, the login, the theme or the voice driver lead to refresh(), which rebuilds
 * the widgets if their look is out of date and then hands the list a fresh set of row keys; the
 * list calls back to build or measure a row by its key. User actions go the other way, as calls on
 * the conversation, several of them detached coroutines. Header, list and composer are null while
 * nobody is signed in, so code that uses them has to allow for that.
 */
#include "features/agent_chat/screen/agent_screen.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/auth/msal_service.h"
#include "core/http/http_client.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agent_art/photo_upload.h"
#include "features/agent_chat/views/agentic_pill.h"
#include "features/agent_chat/views/chat_intro.h"
#include "features/agent_chat/views/history_sheet.h"
#include "features/agent_chat/views/message_bubble.h"
#include "features/agent_chat/views/tool_card.h"
#include "features/agent_chat/views/typing_indicator.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/voice/fala_controller.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/await_dialog.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QStringList kAttachmentExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("webp"), QStringLiteral("gif")};
// No gif here: photoContentType() tells png and webp apart and calls the rest jpeg, so a gif would
// be sent under the wrong type.
const QStringList kPhotoExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("webp")};

// An empty optional means the conversation was already gone, while a failed fetch gives an empty
// list; the callers show both as no chats. The QPointer comes by value so that the coroutine has
// its own copy across the wait.
QCoro::Task<std::optional<QList<ChatSummary>>> chatsOf(QPointer<AgentConversation> conversation) {
    std::optional<QList<ChatSummary>> chats;
    if (!conversation) co_return chats;
    try {
        QList<ChatSummary> list = co_await conversation->agentChats();
        chats = std::move(list);
    } catch (const std::exception&) {
        chats = QList<ChatSummary>{};
    }
    co_return chats;
}

QCoro::Task<std::optional<QList<ChatSummary>>> deleteThenList(QPointer<AgentConversation> conversation, QString id) {
    if (!conversation) co_return std::nullopt;
    try {
        co_await conversation->deleteChatEverywhere(id);
    } catch (const std::exception&) {
        // The local copy goes in any case; the list shows what is left.
    }
    // The conversation may have been destroyed during the delete; chatsOf() then finds the pointer
    // null and asks for nothing.
    std::optional<QList<ChatSummary>> chats = co_await chatsOf(conversation);
    co_return chats;
}

QFont bubbleFont() { return Fonts::font(Fonts::inter, 14, 400); }

}  // namespace

// The order matters: the token sources must be in place before the conversation is made from them,
// the voice driver needs the conversation for the assistant's id, and the closing refresh() builds
// the widgets once the signals are connected.
AgentScreen::AgentScreen(AgentScreenDeps deps, const QString& agentId, const std::optional<QString>& chat,
                         QWidget* parent)
    : QWidget(parent), d(std::move(deps)) {
    setObjectName(QStringLiteral("agentScreen"));
    AgentConversationDeps conversationDeps = d.conversation;
    if (!conversationDeps.microsoftAccessToken && d.msal) {
        MsalService* msal = d.msal;
        // The token source may be called after the screen is gone. With the QPointer it then
        // passes null; a captured `this` would dangle.
        conversationDeps.microsoftAccessToken = [msal, self = QPointer<AgentScreen>(this)] {
            return msal->acquireToken(self.data());
        };
    }
    if (!conversationDeps.graphToken && conversationDeps.auth) {
        AuthController* auth = conversationDeps.auth;
        conversationDeps.graphToken = [auth, self = QPointer<AgentScreen>(this)](std::function<bool()> stillWanted) {
            return auth->obterGraphToken(self.data(), std::move(stillWanted));
        };
    }
    m_conversation = new AgentConversation(std::move(conversationDeps), agentId, chat, this);
    if (!d.pickFile) d.pickFile = nativeFilePicker();
    if (d.voice) {
        ChatComposerAccess access;
        // A rebuild replaces the composer, so these functions look up m_composer at each call
        // instead of keeping a pointer. While there is none, the text reads as empty and setText
        // does nothing.
        access.text = [this] { return m_composer ? m_composer->text() : QString(); };
        access.setText = [this](const QString& text) {
            if (m_composer) m_composer->setText(text);
        };
        access.busy = [this] { return m_conversation->state().busy; };
        access.changed = [this] { refresh(); };
        access.snack = [this](const QString& text, int durationMs) { snack(text, false, durationMs); };
        m_voice = d.voice(m_conversation->state().agent.id, std::move(access));
    }

    m_snack = new SnackBar(this);
    connect(m_conversation, &AgentConversation::changed, this, &AgentScreen::refresh);
    connect(m_conversation, &AgentConversation::busyChanged, this, [this](bool busy) {
        if (m_composer) m_composer->setBusy(busy);
    });
    connect(m_conversation, &AgentConversation::composerCleared, this, [this] {
        if (m_composer) m_composer->clear();
        if (m_voice) m_voice->noteSent();
    });
    connect(m_conversation, &AgentConversation::scrollToEndRequested, this, [this] {
        if (m_list) m_list->scrollToEnd(true);
    });
    connect(m_conversation, &AgentConversation::snack, this, [this](const QString& text, bool error) { snack(text, error); });
    connect(m_conversation, &AgentConversation::replyShown, this, [this](const QString& id, const QString& text) {
        if (m_voice) m_voice->offerReply(id, text);
    });
    if (d.conversation.auth) connect(d.conversation.auth, &AuthController::stateChanged, this, &AgentScreen::refresh);
    if (d.speech) connect(d.speech, &FalaController::stateChanged, this, &AgentScreen::refreshSpeaking);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &AgentScreen::refresh);
    refresh();
}

// The members are destroyed after this body, and the child widgets and the conversation later
// still, by the base class. Both objects closed here are therefore still whole.
AgentScreen::~AgentScreen() {
    // Before any view goes: nothing the conversation finishes later may reach them.
    m_conversation->close();
    if (m_voice) m_voice->close();
}

bool AgentScreen::dark() const { return ThemeHost::instance().brightness() == Brightness::Dark; }

// Points into the auth state: use it at once and do not keep it across a wait or a state change.
// Null without an auth controller or when nobody is signed in.
const DornellUser* AgentScreen::user() const {
    if (!d.conversation.auth) return nullptr;
    const auto& state = d.conversation.auth->state();
    return state.user ? &*state.user : nullptr;
}

// Signed out, every field but `dark` keeps its default, so a sign-in always gives a different look
// and with it a rebuild. The first name counts because the intro is built with it.
AgentScreen::Look AgentScreen::look() const {
    Look l;
    l.dark = dark();
    if (const DornellUser* u = user()) {
        l.signedIn = true;
        l.admin = u->isAdmin;
        l.voice = u->vozDisponivel;
        l.firstName = u->firstName();
    }
    return l;
}

void AgentScreen::buildContent() {
    const AssistantComposer::Draft draft = AssistantComposer::draftOf(m_composer);
    // This also deletes the header, list and composer, which are the content's children. Their
    // pointers are cleared at once for the null tests elsewhere, and the draft had to be read
    // before.
    delete m_content;
    delete m_art;
    m_content = nullptr;
    m_art = nullptr;
    m_header = nullptr;
    m_list = nullptr;
    m_composer = nullptr;
    m_look = look();
    const DornellAgent& agent = m_conversation->state().agent;
    m_colors = ChatColors::of(agent, m_look.dark);
    update();
    // Signed out, nothing more is built: refresh() stops at the null list, paintEvent() paints no
    // page, and the draft ends with this call.
    if (!m_look.signedIn) return;

    // Made before the content so that it lies beneath it, since Qt stacks later siblings on top.
    // The explicit show() is needed because a child added to an already visible parent stays
    // hidden.
    m_art = AssistantDrawings::backgroundArt(agent, m_look.dark, this);
    m_art->setGeometry(rect());
    m_art->show();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("agentScreenContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    using Action = AssistantHeader::Action;
    AssistantHeader::Options header = AssistantDrawings::header(agent, AssistantHeader::Variant::Chat, d.photoCache);
    header.colors = {m_colors.headerTint, m_colors.text, m_colors.accentDeep, m_colors.accent, m_colors.accent};
    if (agent.agentic) header.besideTitle = {new AgenticPill(m_colors.accentDeep)};
    header.actions = {Action::History};
    // The voice and admin rights are part of the look, so gaining or losing one rebuilds the
    // header with the matching buttons.
    if (m_look.voice && agent.id == agents::kTuli) header.actions.append(Action::VoiceSettings);
    if (m_look.admin) header.actions.append(Action::AdminMenu);
    m_header = new AssistantHeader(header, m_content);
    connect(m_header, &AssistantHeader::backRequested, this, [this] {
        if (d.back) d.back();
    });
    connect(m_header, &AssistantHeader::actionRequested, this, [this](Action action) {
        if (action == Action::History) openHistoryPanel();
        else if (action == Action::VoiceSettings && m_voice) m_voice->openVoiceSettings(this);
        else if (action == Action::AdminMenu) m_header->popUpUnder(action, buildAdminMenu());
    });
    column->addWidget(m_header);

    // Both callbacks work from the key alone and must cope with one whose entry has since gone.
    m_list = new MessageList([this](quint64 key, QWidget* parent) { return buildView(key, parent); },
                             [this](quint64 key, int width) { return estimateHeight(key, width); }, m_content);
    // Bubbles far out of view are given back and built again when they come near.
    m_list->setReleaseBeyond(3000);
    column->addWidget(m_list, 1);

    m_composer = new AssistantComposer(composerOptions(agent, m_colors, m_conversation->state().isZarvoFamily()),
                                       m_content);
    connect(m_composer, &AssistantComposer::sendRequested, this, [this] { send(std::nullopt); });
    // An edit in the composer does not pass through refresh(), so the send button is updated here;
    // refresh() repeats the same test when the conversation changes.
    connect(m_composer, &AssistantComposer::textEdited, this,
            [this] { m_composer->setCanSend(m_conversation->canSend(m_composer->text())); });
    connect(m_composer, &AssistantComposer::attachRequested, this, [this] {
        detached(pickAttachment(), QStringLiteral("attachment"));
    });
    connect(m_composer, &AssistantComposer::removeAttachmentRequested, this, &AgentScreen::clearAttachment);
    connect(m_composer, &AssistantComposer::micRequested, this, [this] {
        if (m_voice) m_voice->pressMicrophone();
    });
    column->addWidget(m_composer);

    m_content->setGeometry(rect());
    m_content->show();
    // A notice never hides what is being typed, however tall the composer grows.
    m_snack->keepAbove(m_composer);
    // The snack bar dates from the constructor and a sheet may have been open before the rebuild.
    // Without raise() both would lie under the new content.
    m_snack->raise();
    if (m_sheet) m_sheet->raise();
    m_composer->restore(draft);

    // showEvent() sets m_opened, so the header and composer move in only if built before the first
    // showing; a later rebuild, for a theme change say, puts them in place at once.
    if (Motion::animationScale() > 0 && !m_opened) {
        riseIn(m_header, -16, 0, 380);
        riseIn(m_composer, 16, 60, 380);
    }
}

AssistantComposer::Options AgentScreen::composerOptions(const DornellAgent& agent, const ChatColors& colors,
                                                       bool canAttach) {
    AssistantComposer::Options composer;
    composer.colors = {colors.text, colors.muted, colors.accent, colors.accent, {}, {}, colors.dark};
    composer.placeholder = QStringLiteral("Pergunte algo para ") + agent.name + QStringLiteral("…");
    composer.attach = canAttach;
    composer.microphone = true;
    composer.removeAttachmentTip = QStringLiteral("Remover anexo");
    composer.caution = agent.name + QStringLiteral(" pode cometer erros. Confirme informações importantes.");
    return composer;
}

void AgentScreen::refresh() {
    if (look() != m_look || (!m_content && m_look.signedIn)) buildContent();
    if (!m_list) return;
    const AgentConversationState& s = m_conversation->state();
    // The index must be complete before setKeys(), as the list may build or measure rows through
    // entryFor(). With entries keyed 7 and 8 and typing on, the keys become 7, 8, kTypingKey and
    // the index 7 -> 0, 8 -> 1; the list's own rows never enter it.
    m_index.clear();
    m_index.reserve(s.entries.size());
    QList<quint64> keys;
    keys.reserve(s.entries.size() + 3);
    const bool intro = s.showIntro();
    if (intro) keys.append(kIntroKey);
    for (qsizetype i = 0; i < s.entries.size(); ++i) {
        const ConversationEntry& e = s.entries[i];
        keys.append(e.key);
        m_index.insert(e.key, i);
    }
    if (s.typing) keys.append(kTypingKey);
    if (intro && !s.agent.suggestions.isEmpty()) keys.append(kChipsKey);
    m_list->setKeys(keys);
    // Existing tool cards take their new state in place. A card that is not built at the moment
    // gives null here and reads the current entry when buildView() makes it.
    for (const ConversationEntry& e : s.entries) {
        if (const ToolEntry* tool = e.tool()) {
            if (auto* card = qobject_cast<ToolCard*>(m_list->viewFor(e.key))) card->setEntry(*tool);
        }
    }
    std::optional<QString> attachment;
    if (s.attachmentBase64) attachment = s.attachmentName.value_or(QStringLiteral("imagem"));
    m_composer->setAttachmentName(attachment);
    m_composer->setBusy(s.busy);
    m_composer->setCanSend(m_conversation->canSend(m_composer->text()));
    m_composer->setRecording(m_voice && m_voice->recording());
    m_composer->setDictationAvailable(m_voice && m_voice->dictationAvailable());
}

// Goes over all the messages, not just the one being read, so that the bubble that was speaking
// before is switched off. Bubbles not built now get their mark in buildView().
void AgentScreen::refreshSpeaking() {
    if (!m_list || !d.speech) return;
    const std::optional<QString>& speaking = d.speech->state();
    for (const ConversationEntry& e : m_conversation->state().entries) {
        const MessageEntry* msg = e.message();
        if (!msg) continue;
        if (auto* bubble = qobject_cast<MessageBubble*>(m_list->viewFor(e.key)))
            bubble->setSpeaking(speaking && *speaking == msg->id);
    }
}

// The index dates from the last refresh() and the entries may have changed since, so both the
// place and the key found there are checked. The result points into the state's list and must not
// be kept.
const ConversationEntry* AgentScreen::entryFor(quint64 key) const {
    auto it = m_index.constFind(key);
    if (it == m_index.constEnd()) return nullptr;
    const auto& entries = m_conversation->state().entries;
    if (*it >= entries.size() || entries[*it].key != key) return nullptr;
    return &entries[*it];
}

QWidget* AgentScreen::viewFor(quint64 entryKey) const { return m_list ? m_list->viewFor(entryKey) : nullptr; }

QWidget* AgentScreen::buildView(quint64 key, QWidget* parent) {
    const AgentConversationState& s = m_conversation->state();
    if (key == kIntroKey) {
        const DornellUser* u = user();
        return new ChatIntro(u ? u->firstName() : QString(), s.greeting(), m_colors, parent);
    }
    if (key == kTypingKey) return new TypingIndicator(s.agent, parent, d.photoCache);
    if (key == kChipsKey) {
        auto* chips = new SuggestionChips(s.agent.suggestions, m_colors, parent);
        connect(chips, &SuggestionChips::chipClicked, this, [this](const QString& text) { send(text); });
        return chips;
    }
    const ConversationEntry* e = entryFor(key);
    if (!e) return new QWidget(parent);
    if (const MessageEntry* msg = e->message()) {
        const DornellUser* u = user();
        // Settled when the bubble is built. A change in the user's voice right rebuilds everything
        // through look(); a change in the driver's answer shows only in bubbles built later.
        const bool canSpeak = u && u->vozDisponivel && s.agent.id == agents::kTuli &&
                              msg->message.role == ChatRole::agent && m_voice && m_voice->readAloudAvailable();
        auto* bubble = new MessageBubble(msg->message, s.agent, m_colors, canSpeak, parent, d.photoCache);
        bubble->setSpeaking(d.speech && d.speech->state() && *d.speech->state() == msg->id);
        // Copied for the lambda, because `msg` points into the conversation's entries, which can
        // move or go while the bubble lives.
        const QString id = msg->id;
        const QString text = msg->message.text;
        connect(bubble, &MessageBubble::speakRequested, this, [this, id, text] {
            if (m_voice) m_voice->pressReadAloud(id, text);
        });
        return bubble;
    }
    auto* card = new ToolCard(*e->tool(), s.agent, m_colors, parent);
    connect(card, &ToolCard::decided, this, [this, key](bool approved) { m_conversation->answerApproval(key, approved); });
    // A card built again after its release comes back as it was left.
    if (!m_list->builtBefore(key)) riseIn(card, 12);
    return card;
}

// Gives the list a height for a row without building its widget. Tool cards get a flat 220,
// messages a guess from their text, and a key with no entry 0.
int AgentScreen::estimateHeight(quint64 key, int width) const {
    if (key == kIntroKey) return 110;
    if (key == kTypingKey) return TypingIndicator::kBubbleHeight;
    if (key == kChipsKey) return 80;
    const ConversationEntry* e = entryFor(key);
    if (!e) return 0;
    const MessageEntry* msg = e->message();
    if (!msg) return 220;
    static const QFontMetrics metrics(bubbleFont());
    const int textWidth =
        qMax(40, int(width * MessageBubble::kMaxWidthFraction) - 2 * MessageBubble::kPadX);
    const int perLine = qMax(1, textWidth / qMax(1, metrics.averageCharWidth()));
    const QString& text = msg->message.text;
    // Counts the line breaks, one line, and the full lines the characters would fill. With a text
    // width of 300 and an average character of 7, a line holds 42; 100 characters with one break
    // give 1 + 1 + 2 = 4 lines.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1 + int(text.size()) / perLine;
    return qMax(MessageBubble::kAvatarSize, lines * metrics.lineSpacing() + 2 * MessageBubble::kPadY);
}

// Passes on the composer's text along with the chip's, if there is one. The composer is not
// emptied here but when the conversation emits composerCleared.
void AgentScreen::send(const std::optional<QString>& chipText) {
    if (!m_composer) return;
    detached(m_conversation->send(m_composer->text(), chipText), QStringLiteral("chat send"));
}

// Qt sends a show event each time the screen is shown again; m_opened keeps the conversation from
// being opened twice. The timer has the screen as its context, so it does not fire if the screen
// is destroyed first.
void AgentScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_opened) return;
    m_opened = true;
    // After the first frame, as the conversation expects.
    QTimer::singleShot(0, this, [this] { detached(m_conversation->open(), QStringLiteral("chat opening")); });
}

void AgentScreen::resizeEvent(QResizeEvent*) {
    if (m_art) m_art->setGeometry(rect());
    if (m_content) m_content->setGeometry(rect());
}

void AgentScreen::paintEvent(QPaintEvent*) {
    if (!m_look.signedIn) return;
    QPainter p(this);
    p.fillRect(rect(), m_colors.page);
}

void AgentScreen::snack(const QString& text, bool error, int durationMs) {
    m_snack->showMessage(text, error, durationMs > 0 ? durationMs : SnackBar::kDefaultMs);
}

// A second press while the sheet is open does nothing. m_sheet is a QPointer and turns null when
// the sheet is destroyed, which lets the panel open again.
void AgentScreen::openHistoryPanel() {
    if (!user() || m_sheet) return;
    m_sheet = new HistorySheet(agent().name, m_colors, this);
    connect(m_sheet, &HistorySheet::newChatRequested, this, [this] { m_conversation->newChat(); });
    connect(m_sheet, &HistorySheet::chatChosen, this, [this](const QString& id) {
        detached(m_conversation->resumeChat(id), QStringLiteral("chat resume"));
    });
    connect(m_sheet, &HistorySheet::deleteRequested, this, [this](const QString& id) {
        // The answer belongs to the sheet that asked: this copy keeps it from reaching another one
        // opened meanwhile, and as the context it drops the answer if the sheet has gone.
        QPointer<HistorySheet> sheet = m_sheet;
        if (!sheet) return;
        sheet->showLoading();
        QCoro::connect(deleteThenList(m_conversation, id), sheet.data(),
                       [this, sheet](const std::optional<QList<ChatSummary>>& chats) {
                           if (sheet) sheet->showChats(chats.value_or(QList<ChatSummary>{}), m_conversation->state().chatId);
                       });
    });
    loadHistoryInto(m_sheet);
}

void AgentScreen::loadHistoryInto(QPointer<HistorySheet> sheet) {
    QCoro::connect(chatsOf(m_conversation), sheet.data(), [this, sheet](const std::optional<QList<ChatSummary>>& chats) {
        if (sheet) sheet->showChats(chats.value_or(QList<ChatSummary>{}), m_conversation->state().chatId);
    });
}

// Takes its arguments by value, since they must last across the wait for the dialog. The result is
// empty when the user cancels, the picker fails, the file is too large or unreadable, or the
// screen has closed.
QCoro::Task<std::optional<AgentScreen::ChosenImage>> AgentScreen::chooseImage(QStringList extensions, qint64 limit,
                                                                            QString failurePrefix, QString tooLarge) {
    const AnswerTicket alive = m_guard.ticket();
    // A local copy, so that the function being awaited does not disappear with the screen's
    // members.
    FilePicker pick = d.pickFile;
    std::optional<PickedFile> file;
    QString failure;
    try {
        std::optional<PickedFile> chosen = co_await pick(this, extensions);
        file = std::move(chosen);
    } catch (const std::exception& e) {
        failure = failurePrefix + failureText(e);
    }
    std::optional<ChosenImage> image;
    // Must come before the notices: snack() uses the screen, which may have closed while the
    // dialog was open. For that reason the catch block only notes the failure.
    if (!alive) co_return image;
    if (!failure.isEmpty()) {
        snack(failure, true);
        co_return image;
    }
    if (!file) co_return image;
    const PickedBytes read = readPickedFile(*file, limit);
    // Tested before emptiness, so a file over the limit gets the size message even if no bytes
    // were returned.
    if (read.tooLarge) {
        snack(tooLarge, true);
    } else if (read.bytes.isEmpty()) {
        snack(QStringLiteral("Não consegui ler o arquivo selecionado."), true);
    } else {
        image = ChosenImage{file->name, read.bytes};
    }
    co_return image;
}

QCoro::Task<void> AgentScreen::pickAttachment() {
    const AnswerTicket alive = m_guard.ticket();
    const std::optional<ChosenImage> image =
        co_await chooseImage(kAttachmentExtensions, kAttachmentLimit, QStringLiteral("Falha ao anexar: "),
                             QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor."));
    if (!alive || !image) co_return;
    // The limit applies to the raw bytes; as base64 the text is a third longer, up to 6,990,508
    // characters for 5,242,880 bytes.
    m_conversation->setAttachment(QString::fromLatin1(image->bytes.toBase64()), image->name);
}

void AgentScreen::clearAttachment() { m_conversation->clearAttachment(); }

// Waits twice, for the dialog and for the upload, and checks the ticket after each. The id and
// name are copied first, so the upload and its notices concern the assistant the action began
// with.
QCoro::Task<void> AgentScreen::changeAgentPhoto() {
    const AnswerTicket alive = m_guard.ticket();
    AgentPhotosNotifier* photos = d.photos;
    const QString agentId = agent().id;
    const QString name = agent().name;
    const std::optional<ChosenImage> image =
        co_await chooseImage(kPhotoExtensions, kPhotoLimit, QStringLiteral("Falha ao alterar a imagem: "),
                             QStringLiteral("Imagem acima de 4 MB — escolha um arquivo menor."));
    if (!alive || !image || !photos) co_return;
    QString failure;
    snack(QStringLiteral("Enviando imagem de ") + name + QStringLiteral("…"));
    try {
        co_await photos->upload(agentId, image->bytes, photoContentType(image->name));
    } catch (const std::exception& e) {
        failure = photoUploadFailure(e);
    }
    // The upload can end after the screen has closed; its outcome is then not shown.
    if (!alive) co_return;
    if (!failure.isEmpty()) snack(failure, true);
    else snack(QStringLiteral("Imagem de ") + name + QStringLiteral(" atualizada para todos os usuários."));
}

QCoro::Task<void> AgentScreen::removeAgentPhoto() {
    const AnswerTicket alive = m_guard.ticket();
    AgentPhotosNotifier* photos = d.photos;
    const QString agentId = agent().id;
    const QString name = agent().name;
    if (!photos) co_return;
    QString failure;
    try {
        co_await photos->remove(agentId);
    } catch (const std::exception& e) {
        failure = QStringLiteral("Falha ao remover a imagem: ") + failureText(e);
    }
    if (!alive) co_return;
    if (!failure.isEmpty()) snack(failure, true);
    else snack(QStringLiteral("Imagem de ") + name + QStringLiteral(" removida — glifo padrão restaurado."));
}

QMenu* AgentScreen::buildAdminMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("adminMenu"));
    const QColor ink = m_colors.text;
    QAction* change = menu->addAction(QIcon(ChatIcons::pixmap(ChatIcons::Glyph::Image, 20, ink, devicePixelRatioF())),
                                      QStringLiteral("Alterar imagem do assistente"));
    change->setData(QStringLiteral("photo"));
    connect(change, &QAction::triggered, this, [this] { detached(changeAgentPhoto(), QStringLiteral("assistant photo")); });
    // An assistant missing from the photo map gives an empty address, and the removal entry is
    // left out. As the header asks for a new menu at each press, the entry follows the map as it
    // is then.
    const QString photo = d.photos ? d.photos->photos().value(agent().id) : QString();
    if (!photo.isEmpty()) {
        QAction* remove = menu->addAction(
            QIcon(ChatIcons::pixmap(ChatIcons::Glyph::HideImage, 20, ink, devicePixelRatioF())),
            QStringLiteral("Remover imagem (voltar ao padrão)"));
        remove->setData(QStringLiteral("photo_del"));
        connect(remove, &QAction::triggered, this,
                [this] { detached(removeAgentPhoto(), QStringLiteral("assistant photo removal")); });
    }
    return menu;
}
