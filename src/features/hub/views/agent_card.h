#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "features/agents/dornell_agent.h"

#include <QPixmap>
#include <QStringList>

#include <optional>

class AgentAvatar;
class AgentPhotoCache;
class QVariantAnimation;

// One assistant's card in the home screen's grid: avatar, name, area,
// description, category and action, with a lock pill for restricted
// assistants. Hovering a card the user may open lights it: it rises, takes
// the assistant's light background, accent border and tinted shadow, its
// disc grows and its emblem moves. A card without access shows the
// forbidden cursor, never lights and ignores clicks and keys.
//
// The card's box sits inside the widget with room above for the rise and
// below and beside for the shadow (boxMargins()).
class AgentCard final : public PressableWidget {
    Q_OBJECT
public:
    static constexpr int kLiftMs = 320;
    static constexpr int kDiscMs = 600;
    static constexpr qreal kLift = 4;
    static constexpr int kMinBodyHeight = 220;

    AgentCard(DornellAgent agent, bool hasAccess, AgentPhotoCache* photos = nullptr, QWidget* parent = nullptr);

    const DornellAgent& agent() const { return m_agent; }
    bool hasAccess() const { return m_hasAccess; }
    void setHasAccess(bool hasAccess);
    // Hovered and open to the user.
    bool isLit() const { return isHovered() && m_hasAccess; }

    // How far the card stands in its rise (0 resting, 1 lit) and its disc in its growth.
    double liftProgress() const { return m_liftValue; }
    double discProgress() const { return m_discValue; }

    // The texts shown, as drawn.
    QString actionText() const;
    // "Restrito", "Sem acesso", or empty without a pill.
    QString pillText() const;

    static QMargins boxMargins();
    // The card's box at rest, in widget coordinates.
    QRectF restingBox() const;
    // Where the description goes, and how many of its lines fit in a height.
    QRectF descriptionArea() const;
    static int descriptionLines(qreal height);
    // The name's lines as drawn, the column they stand in (as wide as it is
    // below the pill, as high as the lines), and the pill's box (empty without one).
    static QFont nameFont();
    QStringList nameLines() const;
    QRectF nameArea() const;
    QRectF pillBox() const;
    AgentAvatar* avatar() const { return m_avatar; }

    // The lit shadow reaches this far beyond the card, where the card cannot
    // paint. A card whose ancestor paints it (`setLitShadowPaintedOutside`)
    // leaves it out and asks for `litShadowChanged` repaints instead; a card
    // on its own paints what falls inside its bounds.
    static QMargins litShadowOverflow();
    void setLitShadowPaintedOutside(bool outside);
    bool litShadowPaintedOutside() const { return m_litShadowOutside; }
    // Paints the lit shadow at the rise's strength, the card's top left at `at`
    // in the painter's coordinates. Nothing at rest.
    void paintLitShadow(QPainter& painter, QPoint at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click or key press on a card the user may open, with the card's box
    // in screen coordinates (where the chat screen grows from).
    void tapped(const QRect& globalRect);
    // The lit shadow changed; it covers the card's geometry grown by
    // `litShadowOverflow`, in the parent's coordinates.
    void litShadowChanged(const QRect& area);

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where each part goes in a box, and the texts broken into their lines.
    struct Layout {
        QRectF box;
        QRectF pill;
        QStringList name, area;
        qreal nameLine = 0, areaLine = 0;
        QPointF textTopLeft;
        QPointF nameTopLeft, areaTopLeft;
        qreal textWidth = 0;  // the name's, beside the pill
        qreal areaWidth = 0;  // the area's, below the pill
        QRectF description;
        QStringList descriptionLines;
        qreal dividerY = 0;
        QRectF footer;
    };
    Layout layoutFor(const QRectF& box) const;
    const Layout& restingLayout() const;
    void paintCard(QPainter& painter) const;
    void paintCached(QPainter& painter);
    QRectF currentBox() const;
    void placeAvatar();
    void updateLook();
    void dropCache() { m_cache = {}; }
    void liftMoved();
    const QPixmap& litShadow(qreal dpr) const;

    DornellAgent m_agent;
    bool m_hasAccess;
    AgentAvatar* m_avatar;
    QVariantAnimation* m_lift;
    QVariantAnimation* m_disc;
    double m_liftValue = 0;
    double m_discValue = 0;
    bool m_litShown = false;
    bool m_litShadowOutside = false;
    QPixmap m_cache;  // the card at rest or fully lit, drawn once per look
    mutable std::optional<Layout> m_layout;
    struct Shadows {
        QSize size;
        qreal dpr = 0;
        bool dark = false;
        QPixmap resting, lit;
    };
    mutable Shadows m_shadows;  // at rest and lit, drawn once per size and theme
};
