#pragma once

#include "design_system/atoms/chat_icons.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class ChatButton;
class PlainLabel;
class QVariantAnimation;

// Small building blocks of the permissions screen's cards.
namespace permissions_screen {

PlainLabel* textLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent);
// The same text in its face and colour set on the label itself: a style sheet
// of its own is parsed, kept and polished for every label, which made a user
// card of a few dozen labels weigh about a megabyte.
PlainLabel* plainText(const QString& text, int size, int weight, const QColor& color, QWidget* parent);
// `base` at `size` pixels and `weight` (CSS numbers: 400 regular, 600 semibold).
QFont textFont(const QFont& base, int size, int weight);
ChatButton* filledButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent);
ChatButton* outlinedButton(const QString& text, std::optional<ChatIcons::Glyph> icon, QWidget* parent);
// A card's rounded ground.
void paintCardGround(QWidget* card);
// The glyph of a right's row, by the Material icon name its catalogue entry
// gives; the shield for a name it does not know.
ChatIcons::Glyph permGlyph(const QString& materialName);

// The arrow at the end of a card's header: down while the card is open,
// right while closed, turning between the two.
class TurningArrow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 160;
    explicit TurningArrow(bool pointsDown, QWidget* parent = nullptr);
    void setPointsDown(bool down);
    bool pointsDown() const { return m_down; }
    // Degrees from pointing down: 0 open, -90 closed.
    qreal angle() const { return m_angle; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_down;
    qreal m_angle;
    QVariantAnimation* m_turn;
};

}  // namespace permissions_screen
