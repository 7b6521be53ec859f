/*
 * Draws a removable pill around a label and builds the outlined action button that goes with it.
 * TagChip only reports a click on its mark, with the text it was built with; taking the chip away
 * is left to whoever listens to removeRequested.
 */
#include "widgets/tag_chip.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"

#include <QHBoxLayout>
#include <QPainter>

TagChip::TagChip(const QString& text, const QColor& accent, const QString& removeTip, QWidget* parent)
    : QWidget(parent), m_textValue(text), m_accent(accent) {
    setObjectName(QStringLiteral("tagChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 2, 2);
    row->setSpacing(2);
    m_label = new PlainLabel(text, this);
    m_label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 500;").arg(accent.name()));
    row->addWidget(m_label);
    m_remove = ChatButton::removeAttachment(this, accent, removeTip, "tagChipRemove");
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_textValue); });
    row->addWidget(m_remove);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TagChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_accent, 0.45), 1));
    p.setBrush(withAlpha(m_accent, 0.12));
    // The one-pixel pen is centred on the path, so half a pixel comes off each side to keep the
    // outline inside the widget. A chip 80 by 24 draws 79 by 23, with a radius of 11.5 for fully
    // round ends.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

ChatButton* actionChip(const QString& text, const QColor& accent, bool withPlus, QWidget* parent) {
    ChatButton::Look look;
    if (withPlus) look.icon = ChatIcons::Glyph::Add;
    look.ink = accent;
    look.outline = withAlpha(accent, 0.55);
    look.height = 32;
    look.iconSize = 16;
    look.padX = 12;
    // Half the height of 32, so the ends are half circles.
    look.radius = 16;
    look.textSize = 12;
    auto* chip = new ChatButton(text, look, parent);
    chip->setObjectName(QStringLiteral("actionChip"));
    return chip;
}
