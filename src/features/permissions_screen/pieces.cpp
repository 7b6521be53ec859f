/*
 * Builds the labels and buttons of the permission cards and paints the card ground, taking button
 * and ground colours from the theme looked up through the given widget, while label colours come
 * from the caller.
 */
#include "features/permissions_screen/pieces.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "widgets/dialog_pieces.h"

#include <QPainter>

namespace permissions_screen {

PlainLabel* textLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    return page_pieces::styledText(text, size, weight, color, parent);
}

ChatButton* filledButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    return dialog_pieces::filledButton(text, ds.colors().primary, ds.colors().onPrimary, icon, parent);
}

ChatButton* outlinedButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.icon = icon;
    look.ink = ds.colors().primary;
    look.outline = ds.colors().outline;
    look.height = 36;
    look.iconSize = 18;
    look.padX = 14;
    // Half the height of 36, so the button's ends are full half circles.
    look.radius = 18;
    return new ChatButton(text, look, parent);
}

void paintCardGround(QWidget* card) {
    const auto ds = DornellDesignSystemX::of(card);
    // Painting on a widget is only allowed during its paint event, so call this from the card's
    // paintEvent.
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerLow);
    // The 1 px pen is centred on the path, so the half-pixel inset keeps it inside: at width 200
    // the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    p.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace permissions_screen
