/*
 * Draws an emblem on a 48-unit grid scaled to the target square, and keeps the result in a pixmap.
 * The loop calls frame(), which turns the phase into a whole pose number and asks for a repaint
 * only when that number changes. paintEvent() works out the pose again and redraws the pixmap only
 * if it is stale, so repaints caused by the surroundings merely copy it. Setters that change the
 * look clear the pixmap. The static paint() picks the drawing by glyph kind and uses no cache.
 */
#include "features/agent_art/agent_glyph.h"

#include "design_system/atoms/animation_loop.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr double kGrid = 48;
const QPointF kCentre(24, 24);

QColor alphaOf(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Leaves the painter with no pen and a solid brush, so a caller that strokes outlines afterwards
// has to set both again.
void disc(QPainter& p, const QPointF& at, qreal radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(at, radius, radius);
}

void paintCircuit(QPainter& p, const QColor& accent, double t, bool moving) {
    disc(p, kCentre, 6, accent);
    disc(p, kCentre, 3, Qt::white);
    QPen stroke(accent, 2);
    stroke.setCapStyle(Qt::RoundCap);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    const QLineF lines[] = {{24, 8, 24, 18}, {24, 30, 24, 40}, {8, 24, 18, 24}, {30, 24, 40, 24}};
    p.drawLines(lines, 4);
    for (const QPointF& dot : {QPointF(24, 8), QPointF(24, 40), QPointF(8, 24), QPointF(40, 24)})
        disc(p, dot, 2, accent);
    if (!moving) return;
    // Twelve 15-degree arcs with 15-degree gaps, one turn per loop.
    p.save();
    p.translate(kCentre);
    // The origin is already at the centre, so the ring turns in place: t = 0.25 is a quarter turn.
    p.rotate(t * 360);
    QPen ring(alphaOf(accent, qRound(accent.alpha() * 0.5)), 1);
    ring.setCapStyle(Qt::FlatCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF box(-14, -14, 28, 28);
    // Angles go clockwise on screen; Qt's are counter-clockwise, in 1/16 degree.
    for (int k = 0; k < 12; ++k) p.drawArc(box, -k * 30 * 16, -15 * 16);
    p.restore();
}

void paintBloom(QPainter& p, const QColor& accent, const QColor& deep, double t, bool moving) {
    p.setPen(Qt::NoPen);
    p.setBrush(alphaOf(accent, 179));
    for (int i = 0; i < 5; ++i) {
        // The petal's long radius swings between 9.5 and 12.5 units around the still 11. Adding
        // `i` radians puts the petals out of step, so they don't all swell together.
        const double d = moving ? 11 + 1.5 * std::sin(i + 2 * M_PI * t) : 11;
        p.save();
        p.translate(kCentre);
        // Turning about the centre before drawing lets one ellipse, 10 units above it, serve all
        // five petals, 72 degrees apart.
        p.rotate(i * 72);
        p.drawEllipse(QPointF(0, -10), 6, d);
        p.restore();
    }
    disc(p, kCentre, 5, deep);
}

void paintLattice(QPainter& p, const QColor& accent, double t, bool moving) {
    const QPointF outer[] = {{24, 6}, {40, 15}, {40, 33}, {24, 42}, {8, 33}, {8, 15}};
    const QPointF inner[] = {{24, 14}, {33, 19}, {33, 29}, {24, 34}, {15, 29}, {15, 19}};
    QPen stroke(accent, 1.5);
    stroke.setJoinStyle(Qt::MiterJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outer, 6);
    p.setBrush(alphaOf(accent, qRound(accent.alpha() * 0.25)));
    p.drawPolygon(inner, 6);
    disc(p, kCentre, 3, accent);
    if (!moving) return;
    const QPointF corners[] = {{24, 6}, {40, 33}, {8, 15}};
    for (int k = 0; k < 3; ++k) {
        // The three dots pulse about a third of a loop apart, over the full alpha range. At t = 0,
        // dot 0 has sine 0 and alpha 128, and dot 1 has sine 0.876 and alpha 239.
        const double s = std::sin(2 * M_PI * std::fmod(0.33 * k + t, 1.0));
        disc(p, corners[k], 1.5, alphaOf(accent, qRound((s + 1) / 2 * 255)));
    }
}

}  // namespace

AgentGlyph::AgentGlyph(DornellAgent agent, int size, bool animate, QWidget* parent)
    : QWidget(parent), m_agent(std::move(agent)), m_size(size), m_animate(animate),
      m_loop(new AnimationLoop(this, kPeriodMs, [this] { frame(); })) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
    setAnimate(animate);
}

void AgentGlyph::setAgent(DornellAgent agent) {
    if (agent == m_agent) return;
    m_agent = std::move(agent);
    m_picture = QPixmap();
    update();
}

void AgentGlyph::setSide(int size) {
    if (size == m_size) return;
    m_size = size;
    setFixedSize(size, size);
    m_picture = QPixmap();
    update();
}

// Switching on marks the glyph as posed for good; switching off only stops the loop, so painting
// goes on using the phase where it stopped rather than the still pose.
void AgentGlyph::setAnimate(bool animate) {
    m_animate = animate;
    if (animate) m_posed = true;
    m_loop->setWanted(animate);
}

void AgentGlyph::setRoundedClip(bool clip) {
    if (clip == m_roundedClip) return;
    m_roundedClip = clip;
    m_picture = QPixmap();
    update();
}

// Travel in pixels times four gives quarter-pixel steps. At size 48 one unit is one pixel: the
// ring needs 2 x pi x 14 x 4 = 351.9, so 352 poses, and the petals 37.7, so 38. At size 24 these
// become 176 and 19. The lower bound of 1 keeps a tiny size from giving no poses.
int AgentGlyph::posesPerLoop(AgentGlyphKind kind, int size) {
    const double unit = size / kGrid;
    switch (kind) {
    case AgentGlyphKind::circuit: return qMax(1, qCeil(2 * M_PI * 14 * unit * 4));  // the ring's circumference
    case AgentGlyphKind::bloom: return qMax(1, qCeil(1.5 * 2 * M_PI * unit * 4));  // the petals' fastest breath
    case AgentGlyphKind::lattice: return 256;                                       // about 4 alpha steps
    }
    return 1;
}

void AgentGlyph::frame() {
    // Truncation holds a pose until the next one is reached: with 352 poses, phase 0.5 is pose
    // 176.
    const int pose = int(phase() * posesPerLoop(m_agent.glyph, m_size));
    if (pose == m_pose) return;
    m_pose = pose;
    update();
}

bool AgentGlyph::isRunning() const { return m_loop->isRunning(); }

double AgentGlyph::phase() const { return m_loop->phase(); }

void AgentGlyph::paint(QPainter& painter, const QRectF& square, const DornellAgent& agent, double t,
                       bool moving) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // From here on everything is in grid units, pen widths included: a 96-pixel square doubles
    // them all.
    painter.scale(square.width() / kGrid, square.height() / kGrid);
    const QColor accent = agent.accent;
    disc(painter, kCentre, 22, alphaOf(accent, qRound(accent.alpha() * 0.12)));
    switch (agent.glyph) {
    case AgentGlyphKind::circuit: paintCircuit(painter, accent, t, moving); break;
    case AgentGlyphKind::bloom: paintBloom(painter, accent, agent.accentDeep, t, moving); break;
    case AgentGlyphKind::lattice: paintLattice(painter, accent, t, moving); break;
    }
    painter.restore();
}

void AgentGlyph::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // A glyph that never ran has pose -1, which no phase gives. It is also the starting value of
    // m_picturePose, so the null test is what triggers the first drawing.
    const int pose = m_posed ? int(phase() * posesPerLoop(m_agent.glyph, m_size)) : -1;
    if (m_picture.isNull() || m_picture.devicePixelRatio() != dpr || pose != m_picturePose) {
        // Sized in device pixels to stay sharp: 36 at ratio 1.25 makes a pixmap of 45. The ratio
        // set next lets the drawing below keep to widget units.
        m_picture = QPixmap((QSizeF(m_size, m_size) * dpr).toSize());
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        m_picturePose = pose;
        QPainter p(&m_picture);
        const QRectF square(0, 0, m_size, m_size);
        if (m_roundedClip) {
            QPainterPath clip;
            // The same 0.28 share as the avatar's picture, so the outline stays put when one
            // replaces the other.
            clip.addRoundedRect(square, 0.28 * m_size, 0.28 * m_size);
            p.setClipPath(clip);
        }
        paint(p, square, m_agent, phase(), m_posed);
    }
    QPainter(this).drawPixmap(0, 0, m_picture);
}
