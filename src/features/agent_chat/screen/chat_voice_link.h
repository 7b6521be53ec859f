#pragma once

#include "features/agent_chat/screen/agent_screen.h"
#include "features/agent_chat/state/chat_voice.h"

#include <memory>

// The chat screen's dictation and read-aloud, driven by a ChatVoice of its own.
std::unique_ptr<AgentScreenVoice> linkChatVoice(ChatVoiceDeps deps, const QString& agentId,
                                                ChatComposerAccess composer);
