#pragma once

class QWidget;
struct DornellAgent;

// The assistant's avatar and background art as the chat screen places them.
// Until the assistants' own drawings are in the program, the avatar is a disc
// in the accent with the assistant's initial, and the background is empty.
namespace AssistantDrawings {

QWidget* avatar(const DornellAgent& agent, int size, bool animate, QWidget* parent);
// Fills its parent's page behind everything else; clicks pass through it.
QWidget* backgroundArt(const DornellAgent& agent, bool dark, QWidget* parent);

}  // namespace AssistantDrawings
