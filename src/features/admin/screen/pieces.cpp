/*
 * Supplies the labels, buttons, card background and header arrow that the permissions cards share.
 * Colours come from the design system of the widget at hand, except for the labels, whose colour
 * the caller gives. The arrow keeps its own angle and animates it, while the rest are free
 * functions without state beyond one glyph table.
 */
#include "features/admin/screen/pieces.h"

#include "design_system/atoms/card_ground.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "widgets/dialog_pieces.h"

#include "design_system/tokens/motion.h"

#include <QHash>
#include <QPainter>
#include <QVariantAnimation>

namespace permissions_screen {

// Styled through a style sheet on the label, so callers can extend it with setStyleSheet();
// plainText() below uses font and palette instead.
PlainLabel* textLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    return page_pieces::styledText(text, size, weight, color, parent);
}

// Changes only size and weight, so the family and other traits of `base` are kept.
QFont textFont(const QFont& base, int size, int weight) {
    QFont font = base;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

PlainLabel* plainText(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    // Starts from the parent's font to keep its family; without a parent the application's default
    // font is the base.
    label->setFont(textFont(parent ? parent->font() : QFont(), size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

ChatButton* filledButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    return dialog_pieces::filledButton(text, ds.colors().primary, ds.colors().onPrimary, icon, parent);
}

// The radius of 18 is half the height of 36, which gives the button fully round ends.
ChatButton* outlinedButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.icon = icon;
    look.ink = ds.colors().primary;
    look.outline = ds.colors().outline;
    look.height = 36;
    look.iconSize = 18;
    look.padX = 14;
    look.radius = 18;
    return new ChatButton(text, look, parent);
}

ChatIcons::Glyph permGlyph(const QString& materialName) {
    using G = ChatIcons::Glyph;
    // Built once at the first call and shared by all later ones.
    static const QHash<QString, G> glyphs = {
        {QStringLiteral("campaign_outlined"), G::Campaign},
        {QStringLiteral("monitor_rounded"), G::Monitor},
        {QStringLiteral("lightbulb_outline_rounded"), G::Lightbulb},
        {QStringLiteral("verified_outlined"), G::Verified},
        {QStringLiteral("pause_circle_outline"), G::PauseCircle},
        {QStringLiteral("no_accounts_outlined"), G::NoAccounts},
        {QStringLiteral("groups_outlined"), G::Groups},
        {QStringLiteral("dns_outlined"), G::Dns},
        {QStringLiteral("terminal_outlined"), G::Terminal},
        {QStringLiteral("headset_mic_outlined"), G::HeadsetMic},
        {QStringLiteral("lock_open_outlined"), G::LockOpen},
    };
    return glyphs.value(materialName, G::Shield);
}

// Call it from the card's paintEvent, before the caller opens a painter of its own: this one ends
// on return, and a widget takes one active painter at a time.
void paintCardGround(QWidget* card) {
    const auto ds = DornellDesignSystemX::of(card);
    QPainter p(card);
    ::paintCardGround(p, card->rect(), ds.colors().surfaceContainerLow, ds.colors().outlineVariant, 14,
                      card->devicePixelRatioF());
}

// Starts at its resting angle without a turn. Mouse events pass through, so a click on the arrow
// reaches the widget beneath it.
TurningArrow::TurningArrow(bool pointsDown, QWidget* parent)
    : QWidget(parent), m_down(pointsDown), m_angle(pointsDown ? 0 : -90), m_turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("turningArrow"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

// Turns from the present angle rather than from the opposite end: reversed at -40 while closing,
// it goes from -40 back to 0 without a jump. The running turn is stopped first, or its next step
// would overwrite the angle. A scaled duration of 0 or less goes straight to the target.
void TurningArrow::setPointsDown(bool down) {
    if (down == m_down) return;
    m_down = down;
    m_turn->stop();
    const qreal target = down ? 0 : -90;
    const int ms = Motion::scaled(kTurnMs);
    if (ms <= 0) {
        m_angle = target;
        update();
        return;
    }
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->setDuration(ms);
    m_turn->start();
}

void TurningArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre so the rotation turns the chevron in place; at -90 the
    // downward chevron points right.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    const qreal dpr = devicePixelRatioF();
    const QPixmap chevron = DornellIcons::pixmap(DornellIcons::Glyph::ExpandMore, 18,
                                                 DornellDesignSystemX::of(this).colors().onSurfaceVariant, dpr);
    p.drawPixmap(QRectF(-9, -9, 18, 18), chevron, QRectF(chevron.rect()));
}

}  // namespace permissions_screen
