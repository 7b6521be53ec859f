/*
 * Gives each kind of page change its run times and a function that paints one frame of the
 * incoming page. No clock lives here: the caller supplies v, and the two fades ease it themselves,
 * so an already eased v would be eased twice. Both fades also clamp v and put the painter's state
 * back afterwards.
 */
#include "features/transition/page_transition.h"

#include "design_system/tokens/motion.h"
#include "features/transition/puddle_morph_transition.h"

#include <QPainter>

#include <algorithm>

using namespace std::chrono_literals;

namespace {
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = Motion::easeOut();
    return curve;
}
const QEasingCurve& easeOutCubic() {
    static const QEasingCurve curve = Motion::easeOutCubic();
    return curve;
}

// The source rectangle is in the pixmap's own pixels, so a high-density page is scaled to the area
// instead of cropped.
void drawWhole(QPainter& painter, const QRectF& area, const QPixmap& page) {
    painter.drawPixmap(area, page, QRectF(page.rect()));
}
}  // namespace

PageTransitionDurations durationsOf(PageTransitionKind kind) {
    switch (kind) {
    case PageTransitionKind::None:
        return {0ms, 0ms};
    case PageTransitionKind::FadeThrough:
        return {300ms, 220ms};
    case PageTransitionKind::Fade:
        return {350ms, 200ms};
    case PageTransitionKind::AgentFade:
    case PageTransitionKind::HubToAgent:
        return {420ms, 300ms};
    case PageTransitionKind::WelcomeReveal:
        return {760ms, 250ms};
    }
    // Reached only by a value outside the enumerators; both times are then zero.
    return {};
}

void paintFadeThrough(QPainter& painter, const QRectF& area, const QPixmap& page, double v) {
    v = std::clamp(v, 0.0, 1.0);
    // A 1000 px wide page starts at 965 px, 17.5 px in from each side.
    const double scale = 0.965 + (1 - 0.965) * easeOutCubic().valueForProgress(v);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * easeOut().valueForProgress(v));
    const QPointF center = area.center();
    // Moving the centre to the origin around the scaling keeps it fixed; scaling alone would pull
    // the page towards the origin.
    painter.translate(center);
    painter.scale(scale, scale);
    painter.translate(-center);
    drawWhole(painter, area, page);
    painter.restore();
}

void paintFade(QPainter& painter, const QRectF& area, const QPixmap& page, double v) {
    v = std::clamp(v, 0.0, 1.0);
    painter.save();
    painter.setOpacity(painter.opacity() * easeOut().valueForProgress(v));
    drawWhole(painter, area, page);
    painter.restore();
}

PageTransitionPainter painterFor(PageTransitionKind kind, const QSizeF& area, bool dark) {
    switch (kind) {
    case PageTransitionKind::FadeThrough:
        return paintFadeThrough;
    case PageTransitionKind::Fade:
    case PageTransitionKind::AgentFade:
    case PageTransitionKind::HubToAgent:
        return paintFade;
    case PageTransitionKind::WelcomeReveal: {
        const PuddleMorphTransition reveal(QPointF(area.width() / 2, area.height() / 2),
                                           PuddleMorphTransition::puddleColorFor(dark));
        // Captured by copy, since the returned function outlives this local.
        return [reveal](QPainter& painter, const QRectF& rect, const QPixmap& page, double v) {
            reveal.paint(painter, rect, page, v);
        };
    }
    case PageTransitionKind::None:
        break;
    }
    return [](QPainter& painter, const QRectF& rect, const QPixmap& page, double) { drawWhole(painter, rect, page); };
}
