/*
 * Supplies the shared parts of dialogs and pages: titles, buttons, a panel's place and ground, and
 * a page's top bar. The functions keep no state; each reads its colours from the design system of
 * the widget it is given, or takes them as arguments, and new widgets belong to the parent passed
 * in. The parent must not be null in topBar(), which asks it for its pixel ratio.
 */
#include "widgets/dialog_pieces.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace dialog_pieces {

PlainLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    styleTitle(label);
    return label;
}

// Replaces the label's whole style sheet, so calling it again renews the colour without piling up
// rules.
void styleTitle(PlainLabel* title) {
    const auto ds = DornellDesignSystemX::of(title);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 600;").arg(ds.colors().onSurface.name()));
}

ChatButton* textButton(const QString& text, QWidget* parent) {
    ChatButton::Look look;
    look.ink = DornellDesignSystemX::of(parent).colors().primary;
    look.height = 36;
    look.padX = 14;
    // Half the height of 36, which makes the ends fully round; change the two together.
    look.radius = 18;
    return new ChatButton(text, look, parent);
}

ChatButton* filledButton(const QString& text, const QColor& fill, const QColor& ink,
                         std::optional<ChatIcons::Glyph> icon, QWidget* parent) {
    ChatButton::Look look;
    look.icon = icon;
    look.ink = ink;
    look.fill = fill;
    look.height = 36;
    look.iconSize = 18;
    look.padX = 16;
    look.radius = 18;
    return new ChatButton(text, look, parent);
}

// Keeps 16 px free on each side: for a width of 420 in an area 360 wide, w = min(420, 328) = 328
// and x = 16. It never goes below 200, even in a narrower area. Only the size of `area` counts;
// the position is measured from the parent's corner.
void placeCentred(QWidget* panel, const QRect& area, int width) {
    const int w = std::max(200, std::min(width, area.width() - 32));
    // Wrapped text grows taller as it gets narrower, so the layout is asked for its height at `w`;
    // the size hint serves when it has no such dependence.
    QLayout* layout = panel->layout();
    const int h = std::min(area.height() - 32, layout && layout->hasHeightForWidth() ? layout->heightForWidth(w)
                                                                                      : panel->sizeHint().height());
    panel->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

void paintCard(QPainter& painter, const QRect& panel, const DornellDesignSystemX& ds) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ds.colors().outlineVariant, 1));
    painter.setBrush(ds.colors().surfaceContainerHigh);
    // A 1 px pen is centred on its path; moving the path in by half a pixel puts the border on
    // whole pixels and inside the panel.
    painter.drawRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

}  // namespace dialog_pieces

namespace page_pieces {

PlainLabel* styledText(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(color.name(QColor::HexArgb))
                             .arg(size)
                             .arg(weight));
    return label;
}

TopBar topBar(const QString& title, ChatIcons::Glyph glyph, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("topBar"));
    // Lets a plain QWidget paint what its style sheet says, here the bottom border. The #topBar
    // selector keeps that border off the children.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#topBar { border-bottom: 1px solid %1; }").arg(ds.colors().outlineVariant.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 16, 10);
    row->setSpacing(10);
    ChatButton* back = ChatButton::headerIcon(bar, ChatIcons::Glyph::ArrowBack, ds.colors().onSurface,
                                              QStringLiteral("Voltar ao Hub"), "back");
    row->addWidget(back);
    auto* icon = new QLabel(bar);
    // Rendered for the screen's pixel ratio, so the icon stays sharp on a scaled display.
    icon->setPixmap(ChatIcons::pixmap(glyph, 22, ds.colors().primary, parent->devicePixelRatioF()));
    row->addWidget(icon);
    auto* titleLabel = styledText(title, 18, 600, ds.colors().onSurface, bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    // The title takes the free width, so widgets a caller adds to the returned `row` stand at the
    // right.
    row->addWidget(titleLabel, 1);
    return {bar, row, back};
}

}  // namespace page_pieces
