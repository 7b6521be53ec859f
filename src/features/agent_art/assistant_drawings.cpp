/*
 * Builds two of the assistant's widgets, giving each a fixed object name to find it by, and fills
 * in a chat header's options around an avatar from the same builder.
 */
#include "features/agent_art/assistant_drawings.h"

#include "features/agent_art/agent_avatar.h"
#include "features/agent_art/agent_bg_art.h"
#include "features/agents/dornell_agent.h"

namespace AssistantDrawings {

QWidget* avatar(const DornellAgent& agent, int size, bool animate, QWidget* parent, AgentPhotoCache* photos) {
    auto* view = new AgentAvatar(agent, size, animate, photos, parent);
    view->setObjectName(QStringLiteral("agentAvatar"));
    return view;
}

QWidget* backgroundArt(const DornellAgent& agent, bool dark, QWidget* parent) {
    auto* art = new AgentBgArt(agent, dark, parent);
    art->setObjectName(QStringLiteral("agentBgArt"));
    return art;
}

AssistantHeader::Options header(const DornellAgent& agent, AssistantHeader::Variant variant, AgentPhotoCache* photos) {
    AssistantHeader::Options options;
    options.variant = variant;
    // Made without a parent, so whoever takes the options must adopt the widget and use them for
    // one header only.
    options.avatar = avatar(agent, AssistantHeader::kAvatarSize, true, nullptr, photos);
    options.title = agent.name;
    options.subtitle = agent.area.toUpper() + QStringLiteral(" · online");
    return options;
}

}  // namespace AssistantDrawings
