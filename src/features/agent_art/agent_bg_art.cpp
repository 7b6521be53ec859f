/*
 * Draws a backdrop in two layers: a still one (grid or hexagons) and, for zarvo, dots painted over
 * it. The loop calls frame(), which compares each dot's alpha with the one recorded in m_dotAlpha
 * and asks to repaint just the squares around dots that changed. paintEvent() then restores the
 * still layer in the dirty region and draws the dots that touch it. The still layer comes from
 * small grid tiles or from one widget-sized pixmap, and both are dropped when the agent or the
 * theme changes. The static paint() draws the same decoration directly, without these caches.
 */
#include "features/agent_art/agent_bg_art.h"

#include "design_system/atoms/animation_loop.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal kDotRadius = 4;
const QString kZarvoId = QStringLiteral("zarvo");
const QString kSelkaId = QStringLiteral("selka");

QColor alphaOf(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

constexpr qreal kStep = AgentBgArt::kGridStep;

void paintGrid(QPainter& p, const QSizeF& size, const QColor& accent, bool dark) {
    // Scales the accent's own alpha: an opaque accent gives 46 on dark and 31 on light.
    p.setPen(QPen(alphaOf(accent, qRound(accent.alpha() * (dark ? 0.18 : 0.12))), 0.5));
    for (qreal x = 0; x < size.width(); x += kStep) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (qreal y = 0; y < size.height(); y += kStep) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
}

// Alpha of dot `i`, from 0 to 102 (0.4 of 255), whatever the accent's own alpha. Each dot runs
// 0.05 of a loop ahead of the one before, so the twenty spread evenly over one cycle. At t = 0,
// dot 0 has sine 0 and alpha 51, and dot 5 has sine 1 and alpha 102.
int dotAlpha(int i, double t) {
    const double s = std::sin(2 * M_PI * std::fmod(0.05 * i + t, 1.0));
    return qRound((s + 1) * 0.4 / 2 * 255);
}

void paintDots(QPainter& p, const QSizeF& size, const QColor& accent, double t) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < AgentBgArt::kDots; ++i) {
        p.setBrush(alphaOf(accent, dotAlpha(i, t)));
        p.drawEllipse(AgentBgArt::dotCentre(i, size), kDotRadius, kDotRadius);
    }
}

void paintHexagons(QPainter& p, const QSizeF& size, const QColor& accent) {
    p.setPen(QPen(alphaOf(accent, 20), 0.8));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 8; ++i) {
        // Fixed multipliers modulo 100 scatter the centres without stored state, so each repaint
        // finds them in the same place: i = 5 gives 115 % 100 = 15 and 205 % 100 = 5, which is 15%
        // across and 5% down.
        const qreal x = ((23 * i) % 100) / 100.0 * size.width();
        const qreal y = ((41 * i) % 100) / 100.0 * size.height();
        QPointF corners[6];
        for (int j = 0; j < 6; ++j) {
            // Starting at -30 degrees puts one corner straight down and one straight up, with
            // upright sides between them; the factor 0.866 shortens their reach from 60 to about
            // 52.
            const qreal a = qDegreesToRadians(60.0 * j - 30);
            corners[j] = QPointF(x + 60 * std::cos(a), y + 60 * 0.866 * std::sin(a));
        }
        p.drawPolygon(corners, 6);
    }
}

}  // namespace

AgentBgArt::AgentBgArt(DornellAgent agent, bool dark, QWidget* parent)
    : QWidget(parent), m_agent(std::move(agent)), m_dark(dark),
      m_loop(new AnimationLoop(this, kPeriodMs, [this] { frame(); })) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_loop->setWanted(true);
}

void AgentBgArt::setAgent(DornellAgent agent) {
    if (agent == m_agent) return;
    m_agent = std::move(agent);
    // Both caches have the accent painted into them, so neither may outlive a change of agent.
    m_still = {};
    for (QPixmap& tile : m_tiles) tile = {};
    update();
}

void AgentBgArt::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    m_still = {};
    for (QPixmap& tile : m_tiles) tile = {};
    update();
}

bool AgentBgArt::isRunning() const { return m_loop->isRunning(); }

double AgentBgArt::phase() const { return m_loop->phase(); }

QPointF AgentBgArt::dotCentre(int i, const QSizeF& size) {
    // Dot 3 gives 159 % 100 = 59 and 111 % 100 = 11, so it sits 59% across and 11% down. As 53 and
    // 37 share no factor with 100, no two of the twenty dots have the same column or row.
    return {((53 * i) % 100) / 100.0 * size.width(), ((37 * i) % 100) / 100.0 * size.height()};
}

void AgentBgArt::paint(QPainter& painter, const QSizeF& size, const DornellAgent& agent, double t, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (agent.id == kZarvoId) {
        paintGrid(painter, size, agent.accent, dark);
        paintDots(painter, size, agent.accent, t);
    } else if (agent.id == kSelkaId) {
        paintHexagons(painter, size, agent.accent);
    }
    painter.restore();
}

QPixmap AgentBgArt::gridTile(const QColor& accent, bool dark, qreal dpr, bool lastColumn, bool lastRow) {
    const qreal period = kStep * dpr;
    // Tiles must meet on whole device pixels: a ratio of 1.25 gives 50 and 1.5 gives 60, while
    // 1.33 gives 53.2 and is refused. The tolerance absorbs floating-point error.
    if (dpr <= 0 || std::abs(period - std::round(period)) > 1e-6) return {};
    const int side = int(std::round(period));
    // The middle of three periods drawn as the whole grid is, hairlines that
    // spill over its edges included; the last of two at an area's edge.
    const int across = lastColumn ? 2 : 3, down = lastRow ? 2 : 3;
    QImage canvas(across * side, down * side, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        paintGrid(p, QSizeF(across * kStep, down * kStep), accent, dark);
    }
    // Skips the first period, so the tile also holds the spill of hairlines from its left and
    // upper neighbours. At ratio 1.5 a period is 60 pixels, and the copy covers pixels 60 to 119
    // each way.
    QPixmap tile = QPixmap::fromImage(canvas.copy(side, side, side, side));
    tile.setDevicePixelRatio(dpr);
    return tile;
}

bool AgentBgArt::paintGridTiled(QPainter& p, const QRegion& area, const QSize& size, const QColor& accent, bool dark,
                                QPixmap* tiles) {
    const qreal dpr = p.device()->devicePixelRatioF();
    const int step = kGridStep;
    // An area a whole number of periods across ends without the hairline
    // that would stand on its edge: its last period has a tile of its own.
    const int inner = size.width() % step == 0 ? size.width() - step : size.width();
    // A height of 400 gives 360 inner pixels and a last 40 for the edge tile; at 410 all of it is
    // inner, and the lower blocks are empty and skipped.
    const int innerDown = size.height() % step == 0 ? size.height() - step : size.height();
    const QRect blocks[4] = {QRect(0, 0, inner, innerDown), QRect(inner, 0, size.width() - inner, innerDown),
                             QRect(0, innerDown, inner, size.height() - innerDown),
                             QRect(inner, innerDown, size.width() - inner, size.height() - innerDown)};
    for (int which = 0; which < 4; ++which) {
        const QRegion part = area.intersected(blocks[which]);
        if (part.isEmpty()) continue;
        QPixmap& tile = tiles[which];
        if (tile.isNull() || tile.devicePixelRatio() != dpr) {
            // The block order carries the meaning: bit 0 of the index marks the right-hand column,
            // bit 1 the bottom row.
            tile = gridTile(accent, dark, dpr, which & 1, which & 2);
            // The refusal depends on the ratio alone, so it comes at the first block reached,
            // before anything is painted, and the caller can still fall back to the full picture.
            if (tile.isNull()) return false;
        }
        // The offset keeps the pattern aligned to the widget's corner wherever the dirty rectangle
        // starts: x = 130 begins 10 into the tile.
        for (const QRect& r : part) p.drawTiledPixmap(r, tile, QPointF(r.x() % step, r.y() % step));
    }
    return true;
}

void AgentBgArt::frame() {
    // Only zarvo's dots move; the loop of the others changes nothing on screen.
    if (m_agent.id != kZarvoId) return;
    QRegion dirty;
    // One pixel beyond the radius leaves room for rounding the centre and for soft edges: a reach
    // of 5 gives a square of 11 pixels.
    const int reach = qCeil(kDotRadius) + 1;
    const double t = phase();
    for (int i = 0; i < kDots; ++i) {
        const int alpha = dotAlpha(i, t);
        // Alpha is compared as the rounded integer that gets painted, so a dot near the top or
        // bottom of its sine, where it barely moves, costs no repaint.
        if (alpha == m_dotAlpha[i]) continue;
        m_dotAlpha[i] = alpha;
        const QPoint c = dotCentre(i, size()).toPoint();
        dirty += QRect(c.x() - reach, c.y() - reach, 2 * reach + 1, 2 * reach + 1);
    }
    if (!dirty.isEmpty()) update(dirty);
}

const QPixmap& AgentBgArt::stillLayer() {
    const qreal dpr = devicePixelRatioF();
    if (m_still.isNull() || m_still.deviceIndependentSize() != QSizeF(size()) || m_still.devicePixelRatio() != dpr) {
        m_still = QPixmap((QSizeF(size()) * dpr).toSize());
        m_still.setDevicePixelRatio(dpr);
        m_still.fill(Qt::transparent);
        QPainter p(&m_still);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_agent.id == kZarvoId) paintGrid(p, size(), m_agent.accent, m_dark);
        else if (m_agent.id == kSelkaId) paintHexagons(p, size(), m_agent.accent);
    }
    return m_still;
}

void AgentBgArt::paintStill(QPainter& p, const QRegion& region) {
    const qreal dpr = devicePixelRatioF();
    if (m_agent.id == kZarvoId) {
        // The grid repeats every step: one period, tiled, rather than a
        // window-sized picture whose hairlines are stroked one by one.
        if (paintGridTiled(p, region, size(), m_agent.accent, m_dark, m_tiles)) return;
    }
    // Piece by piece: a window-sized picture under a many-rectangle clip costs more.
    const QPixmap& still = stillLayer();
    // The target is in widget units but the source is in the pixmap's device pixels: at ratio 2
    // the rectangle (10, 20, 30, 40) reads from (20, 40, 60, 80).
    for (const QRect& r : region)
        p.drawPixmap(r, still, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void AgentBgArt::paintEvent(QPaintEvent* event) {
    if (m_agent.id != kZarvoId && m_agent.id != kSelkaId) return;
    QPainter p(this);
    paintStill(p, event->region());
    if (m_agent.id != kZarvoId) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = phase();
    const QRectF dirty = event->region().boundingRect();
    for (int i = 0; i < kDots; ++i) {
        const QPointF c = dotCentre(i, size());
        const QRectF dot(c.x() - kDotRadius, c.y() - kDotRadius, 2 * kDotRadius, 2 * kDotRadius);
        // The bounding box is a quick first test; the region test follows because a few distant
        // dirty squares can have a box that covers nearly all the dots.
        if (!dirty.intersects(dot) || !event->region().intersects(dot.toAlignedRect())) continue;
        p.setBrush(alphaOf(m_agent.accent, dotAlpha(i, t)));
        p.drawEllipse(dot);
    }
}

// Hexagon positions follow the size, so the full picture is stale; the tiles depend only on
// colour, theme and ratio, and stay.
void AgentBgArt::resizeEvent(QResizeEvent*) { m_still = {}; }
