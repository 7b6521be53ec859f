/*
 * Adapts a ChatVoice to the AgentScreenVoice interface the chat screen works with. The factory at
 * the end builds the adapter, which owns its ChatVoice, hands it the composer's accessors and
 * turns its signals into the composer's callbacks. Calls from the screen pass straight through to
 * that same object.
 */
#include "features/agent_chat/screen/chat_voice_link.h"

#include "core/async/detached.h"
#include "features/voice/stt_realtime_client.h"

namespace {

class ChatVoiceLink final : public AgentScreenVoice {
public:
    ChatVoiceLink(ChatVoiceDeps deps, const QString& agentId, ChatComposerAccess composer)
        : m_voice(std::move(deps), agentId, ChatVoiceComposer{composer.text, composer.setText, composer.busy}) {
        // The callback is copied into the lambda because the composer parameter is gone once
        // construction ends; one that was left unset is skipped.
        QObject::connect(&m_voice, &ChatVoice::changed, &m_voice, [changed = composer.changed] {
            if (changed) changed();
        });
        QObject::connect(&m_voice, &ChatVoice::snack, &m_voice,
                         [snack = composer.snack](const QString& text, std::chrono::milliseconds duration) {
                             // The callback takes a plain count of milliseconds, so a signal
                             // carrying 4s arrives as 4000.
                             if (snack) snack(text, int(duration.count()));
                         });
    }

    bool dictationAvailable() const override { return m_voice.dictationAvailable(); }
    bool readAloudAvailable() const override { return m_voice.readAloudAvailable(); }
    bool recording() const override { return m_voice.recording(); }
    void pressMicrophone() override { m_voice.pressMicrophone(); }
    void pressReadAloud(const QString& entryId, const QString& text) override { m_voice.pressReadAloud(entryId, text); }
    void offerReply(const QString& entryId, const QString& text) override { m_voice.offerReply(entryId, text); }
    void openVoiceSettings(QWidget* context) override {
        // The interface method returns void, so the task is handed over here and the caller does
        // not wait for it.
        detached(m_voice.openVoiceSettings(context), QStringLiteral("voice settings"));
    }
    void noteSent() override { m_voice.noteSent(); }
    void close() override { m_voice.close(); }

private:
    ChatVoice m_voice;
};

}  // namespace

std::unique_ptr<AgentScreenVoice> linkChatVoice(ChatVoiceDeps deps, const QString& agentId,
                                                ChatComposerAccess composer) {
    return std::make_unique<ChatVoiceLink>(std::move(deps), agentId, std::move(composer));
}
