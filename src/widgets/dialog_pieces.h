#pragma once

#include "design_system/atoms/chat_icons.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

class ChatButton;
class DornellDesignSystemX;
class PlainLabel;
class QPainter;
class QWidget;

// The pieces the small question and entry dialogs share.
namespace dialog_pieces {

PlainLabel* titleLabel(const QString& text, QWidget* parent);
// The title's look in the theme in force, again after a switch.
void styleTitle(PlainLabel* title);
// "Cancelar" and the like: text only, in the primary colour.
ChatButton* textButton(const QString& text, QWidget* parent);
ChatButton* filledButton(const QString& text, const QColor& fill, const QColor& ink,
                         std::optional<ChatIcons::Glyph> icon, QWidget* parent);
// The card `width` wide at most, centred in `area`, as high as its layout needs.
void placeCentred(QWidget* panel, const QRect& area, int width);
// The card's rounded ground and outline under `panel`'s geometry.
void paintCard(QPainter& painter, const QRect& panel, const DornellDesignSystemX& ds);

}  // namespace dialog_pieces

class QHBoxLayout;

namespace page_pieces {

// A label of plain text at a pixel size, weight and colour, wrapping.
PlainLabel* styledText(const QString& text, int size, int weight, const QColor& color, QWidget* parent);

// The top bar of an administration page: a bottom border, the back button
// ("Voltar ao Hub"), the page's icon and title. Its row takes what the page
// adds at its right end.
struct TopBar {
    QWidget* bar;
    QHBoxLayout* row;
    ChatButton* back;
};
TopBar topBar(const QString& title, ChatIcons::Glyph glyph, QWidget* parent);

}  // namespace page_pieces
