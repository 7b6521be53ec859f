#pragma once

#include "widgets/assistant_header.h"

class AgentPhotoCache;
class QWidget;
struct DornellAgent;

// The assistant's avatar and background art as the chat screen places them.
namespace AssistantDrawings {

// Without a picture cache the avatar shows the emblem (or a local picture).
QWidget* avatar(const DornellAgent& agent, int size, bool animate, QWidget* parent,
                AgentPhotoCache* photos = nullptr);
// Fills its parent's page behind everything else; clicks pass through it.
QWidget* backgroundArt(const DornellAgent& agent, bool dark, QWidget* parent);
// A chat screen's header of `variant` for the assistant: its animated
// avatar, its name and its area with " · online"; colours and actions are
// the screen's to add.
AssistantHeader::Options header(const DornellAgent& agent, AssistantHeader::Variant variant,
                                AgentPhotoCache* photos = nullptr);

}  // namespace AssistantDrawings
