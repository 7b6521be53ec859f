#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>

class QPainter;
struct DornellAgent;

// The two colours an assistant's page is tinted with while it grows: from the
// top-left corner of the growing box to its bottom-right corner.
struct AgentTint {
    QColor topLeft;
    QColor bottomRight;

    // bgLight to tintLight in the light theme, bgDark to tintDark in the dark one.
    static AgentTint of(const DornellAgent& agent, bool dark);
    bool operator==(const AgentTint&) const = default;
};

// An assistant's page growing out of the card (or recent-conversation row)
// that was clicked: the page, laid out at its final size and place, shows
// through a rounded box that widens from the card to the whole area, under
// the assistant's tint, which fades out part-way. Closing runs the same
// frames with v going back from 1 to 0.
class HubToAgentTransition {
public:
    static constexpr double kCornerRadius = 20;   // at v = 0; square at the end
    static constexpr double kShadowOpacity = 0.18;  // black, at v = 0
    static constexpr double kShadowBlur = 24;
    static constexpr QPointF kShadowOffset{0, 12};

    // One frame's geometry and strengths.
    struct Frame {
        double t = 0;             // the eased progress
        QRectF box;               // where the page shows, in the area's coordinates
        double radius = 0;        // of the box's corners
        double tintOpacity = 0;   // 1 covers the page, 0 shows it
        double shadowOpacity = 0;
    };

    // The emphasized easing: two cubic segments joined at (0.166666, 0.4).
    static double emphasized(double v);
    // The tint's fade, 0 up to v = 0.35 and 1 from v = 0.85, through ease-out.
    static double tintFade(double v);
    // The frame at v (clamped to 0..1) of a box growing from `cardRect` to
    // the area (0, 0, `area`).
    static Frame frameAt(const QRectF& cardRect, const QSizeF& area, double v);

    // `cardRect` in the coordinates of the area the page fills.
    HubToAgentTransition(QRectF cardRect, AgentTint tint);
    static HubToAgentTransition forAgent(const DornellAgent& agent, QRectF cardRect, bool dark);

    QRectF cardRect() const { return m_cardRect; }
    const AgentTint& tint() const { return m_tint; }

    // One frame at v over `area`, over whatever the painter already holds;
    // `page` is the whole page at the area's size.
    void paint(QPainter& painter, const QRectF& area, const QPixmap& page, double v) const;

private:
    struct ShadowCache;

    void paintShadow(QPainter& painter, const Frame& frame) const;

    QRectF m_cardRect;
    AgentTint m_tint;
    // The blurred box pictures, made once per whole radius and shared by copies.
    std::shared_ptr<ShadowCache> m_shadows;
};
