#pragma once

#include "core/async/late_answer_guard.h"
#include "features/agent_art/chat_colors.h"
#include "features/agent_chat/state/agent_conversation.h"
#include "features/agent_chat/views/history_sheet.h"
#include "widgets/assistant_composer.h"
#include "widgets/file_picker.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AgentPhotoCache;
class AgentPhotosNotifier;
struct DornellUser;
class AssistantHeader;
class FalaController;
class HistorySheet;
class MessageList;
class MsalService;
class QMenu;
class SnackBar;

// What the screen lends its dictation and read-aloud driver.
struct ChatComposerAccess {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<bool()> busy;
    // The driver's state changed (recording, what is read aloud): redraw.
    std::function<void()> changed;
    // A notice in the screen's snack bar for this long (0: the usual time).
    std::function<void(const QString& text, int durationMs)> snack;
};

// Dictation and read-aloud as the screen drives them. The program plugs its
// voice driver in through AgentScreenDeps::voice; without one the
// microphone is disabled and no answer offers read-aloud.
class AgentScreenVoice {
public:
    virtual ~AgentScreenVoice() = default;
    virtual bool dictationAvailable() const = 0;
    virtual bool readAloudAvailable() const = 0;
    virtual bool recording() const = 0;
    virtual void pressMicrophone() = 0;
    virtual void pressReadAloud(const QString& entryId, const QString& text) = 0;
    virtual void offerReply(const QString& entryId, const QString& text) = 0;
    virtual void openVoiceSettings(QWidget* context) = 0;
    // A send cleared the composer.
    virtual void noteSent() = 0;
    // The screen closes.
    virtual void close() = 0;
};
using AgentScreenVoiceFactory =
    std::function<std::unique_ptr<AgentScreenVoice>(const QString& agentId, ChatComposerAccess composer)>;

struct AgentScreenDeps {
    // The token sources are filled in by the screen when left empty.
    AgentConversationDeps conversation;
    MsalService* msal = nullptr;
    AgentPhotosNotifier* photos = nullptr;
    // The assistants' pictures; absent: emblems only.
    AgentPhotoCache* photoCache = nullptr;
    // Which bubble is being read aloud.
    FalaController* speech = nullptr;
    // The back button: to "/hub".
    std::function<void()> back;
    // Absent: the native dialog.
    FilePicker pickFile;
    // Absent: no voice.
    AgentScreenVoiceFactory voice;
};

// The chat screen of every assistant without a screen of its own: the page
// in the assistant's colours with its background art, the header, the
// message list (intro, bubbles, tool cards, typing indicator, suggestion
// chips) and the composer, over one AgentConversation. The history sheet,
// image attachments and the administrators' photo menu live here too.
//
// Views are built once per entry of the conversation, when they first come
// into sight, and updated in place. Closing the screen closes the
// conversation first, so nothing that finishes later reaches a widget.
class AgentScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAttachmentLimit = 5 * 1024 * 1024;
    static constexpr qint64 kPhotoLimit = 4 * 1024 * 1024;

    AgentScreen(AgentScreenDeps deps, const QString& agentId, const std::optional<QString>& chat,
                QWidget* parent = nullptr);
    ~AgentScreen() override;

    AgentConversation& conversation() const { return *m_conversation; }
    const DornellAgent& agent() const { return m_conversation->state().agent; }

    AssistantHeader* header() const { return m_header; }
    MessageList* messageList() const { return m_list; }
    AssistantComposer* composer() const { return m_composer; }
    SnackBar* snackBar() const { return m_snack; }
    HistorySheet* historySheet() const { return m_sheet; }
    // The view of an entry, when it has been built.
    QWidget* viewFor(quint64 entryKey) const;

    // The operations the controls call.
    void openHistoryPanel();
    QCoro::Task<void> pickAttachment();
    void clearAttachment();
    QCoro::Task<void> changeAgentPhoto();
    QCoro::Task<void> removeAgentPhoto();
    void snack(const QString& text, bool error = false, int durationMs = 0);
    // The administrator menu as it opens now; the caller shows it.
    QMenu* buildAdminMenu();
    // The chat's composer for `agent`: one line, the microphone, attach when `canAttach`.
    static AssistantComposer::Options composerOptions(const DornellAgent& agent, const ChatColors& colors,
                                                      bool canAttach);

    // Keys of the list's own rows around the entries.
    static constexpr quint64 kIntroKey = ~quint64(0);
    static constexpr quint64 kTypingKey = ~quint64(0) - 1;
    static constexpr quint64 kChipsKey = ~quint64(0) - 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildContent();
    void refresh();
    void refreshSpeaking();
    void send(const std::optional<QString>& chipText);
    QWidget* buildView(quint64 key, QWidget* parent);
    int estimateHeight(quint64 key, int width) const;
    const ConversationEntry* entryFor(quint64 key) const;
    void loadHistoryInto(QPointer<HistorySheet> sheet);
    struct ChosenImage {
        QString name;
        QByteArray bytes;
    };
    // The file-open dialog for an image, its failures and size checks told
    // in a snack; nothing when there is nothing to use.
    QCoro::Task<std::optional<ChosenImage>> chooseImage(QStringList extensions, qint64 limit, QString failurePrefix,
                                                        QString tooLarge);
    bool dark() const;
    const DornellUser* user() const;

    AgentScreenDeps d;
    AgentConversation* m_conversation;
    std::unique_ptr<AgentScreenVoice> m_voice;
    ChatColors m_colors;
    QWidget* m_art = nullptr;
    QWidget* m_content = nullptr;
    AssistantHeader* m_header = nullptr;
    MessageList* m_list = nullptr;
    AssistantComposer* m_composer = nullptr;
    SnackBar* m_snack = nullptr;
    QPointer<HistorySheet> m_sheet;
    QHash<quint64, qsizetype> m_index;  // entry key -> place in the state's entries
    // What the views were built with; a change rebuilds them all.
    struct Look {
        bool dark = false;
        bool signedIn = false;
        bool admin = false;
        bool voice = false;
        QString firstName;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    Look m_look;
    bool m_opened = false;
    LateAnswerGuard m_guard;  // last: goes first
};
