#pragma once

#include "design_system/atoms/chat_icons.h"

#include <QColor>
#include <QString>

#include <optional>

class ChatButton;
class PlainLabel;
class QWidget;

// Small building blocks of the permissions screen's cards.
namespace permissions_screen {

PlainLabel* textLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent);
ChatButton* filledButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent);
ChatButton* outlinedButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent);
// A card's rounded ground.
void paintCardGround(QWidget* card);

}  // namespace permissions_screen
