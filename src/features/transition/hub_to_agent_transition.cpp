#include "features/transition/hub_to_agent_transition.h"

#include "design_system/tokens/motion.h"
#include "features/agents/dornell_agent.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

const QEasingCurve& emphasizedCurve() {
    static const QEasingCurve curve = Motion::emphasized();
    return curve;
}
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = Motion::easeOut();
    return curve;
}

// The Gaussian deviation a blur of this size stands for.
constexpr double kSigma = HubToAgentTransition::kShadowBlur * 0.57735 + 0.5;
// How far the blurred shadow reaches past its box.
constexpr int kReach = int(3 * kSigma) + 1;

// Three box blurs in a row come close to a Gaussian; these are their half-widths.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    int lower = int(std::floor(std::sqrt(12 * sigma * sigma / n + 1)));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double ideal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(ideal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One running-sum pass along lines of `count` values `step` apart; outside is 0.
void boxPass(uchar* first, int count, int step, int radius, std::vector<int>& line) {
    line.resize(size_t(count));
    for (int i = 0; i < count; ++i) line[size_t(i)] = first[i * step];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) sum += line[size_t(i)];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += line[size_t(i + radius)];
        if (i - radius - 1 >= 0) sum -= line[size_t(i - radius - 1)];
        first[i * step] = uchar((sum + width / 2) / width);
    }
}

void blurAlpha(QImage& image, double sigma) {
    std::vector<int> line;
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine());
    uchar* bits = image.bits();
    for (const int radius : boxRadii(sigma)) {
        for (int y = 0; y < h; ++y) boxPass(bits + y * stride, w, 1, radius, line);
        for (int x = 0; x < w; ++x) boxPass(bits + x, h, stride, radius, line);
    }
}

// A box of `size` with rounded corners, opaque black, blurred, with room for
// the blur on every side.
QImage blurredBox(QSize size, double radius) {
    QImage image(size + QSize(2 * kReach, 2 * kReach), QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(kReach, kReach), QSizeF(size)), radius, radius);
    }
    blurAlpha(image, kSigma);
    return image;
}

// The eight outer parts of a nine-part picture stretched over `target`, each
// corner `slice` wide; the middle lies under the box and is left out.
void drawRing(QPainter& painter, const QRect& target, int slice, const QPixmap& picture) {
    const int side = picture.width();  // 2 * slice + 1, square
    const int middleWidth = target.width() - 2 * slice;
    const int middleHeight = target.height() - 2 * slice;
    const int left = target.left(), top = target.top();
    const int right = target.left() + target.width() - slice;
    const int bottom = target.top() + target.height() - slice;
    const int far = side - slice;
    // Corners.
    painter.drawPixmap(QRect(left, top, slice, slice), picture, QRect(0, 0, slice, slice));
    painter.drawPixmap(QRect(right, top, slice, slice), picture, QRect(far, 0, slice, slice));
    painter.drawPixmap(QRect(left, bottom, slice, slice), picture, QRect(0, far, slice, slice));
    painter.drawPixmap(QRect(right, bottom, slice, slice), picture, QRect(far, far, slice, slice));
    // Sides, stretched from their one middle line.
    painter.drawPixmap(QRect(left + slice, top, middleWidth, slice), picture, QRect(slice, 0, 1, slice));
    painter.drawPixmap(QRect(left + slice, bottom, middleWidth, slice), picture, QRect(slice, far, 1, slice));
    painter.drawPixmap(QRect(left, top + slice, slice, middleHeight), picture, QRect(0, slice, slice, 1));
    painter.drawPixmap(QRect(right, top + slice, slice, middleHeight), picture, QRect(far, slice, slice, 1));
}

// A rounded box cut into pieces that do not overlap (so that a translucent
// fill is laid once everywhere): the straight middle, filled as plain
// rectangles, and the four corner squares, where the rounded edge is drawn
// antialiased.
struct RoundedBoxParts {
    QList<QRect> middle;
    QList<QRect> corners;
};

RoundedBoxParts partsOf(const QRect& box, double radius) {
    RoundedBoxParts parts;
    if (box.isEmpty()) return parts;
    const int c = std::min({int(std::ceil(radius)), box.width() / 2, box.height() / 2});
    if (c <= 0) {
        parts.middle << box;
        return parts;
    }
    const int innerWidth = box.width() - 2 * c;
    const int innerHeight = box.height() - 2 * c;
    if (innerWidth > 0) {
        parts.middle << QRect(box.left() + c, box.top(), innerWidth, c)
                     << QRect(box.left() + c, box.bottom() - c + 1, innerWidth, c);
    }
    if (innerHeight > 0) parts.middle << QRect(box.left(), box.top() + c, box.width(), innerHeight);
    parts.corners << QRect(box.left(), box.top(), c, c) << QRect(box.right() - c + 1, box.top(), c, c)
                  << QRect(box.left(), box.bottom() - c + 1, c, c)
                  << QRect(box.right() - c + 1, box.bottom() - c + 1, c, c);
    return parts;
}

void fillCorners(QPainter& painter, const RoundedBoxParts& parts, const QPainterPath& rounded, const QBrush& brush) {
    if (parts.corners.isEmpty()) return;
    for (const QRect& corner : parts.corners) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(brush);
        painter.setClipRect(corner, Qt::IntersectClip);
        painter.drawPath(rounded);
        painter.restore();
    }
}

}  // namespace

// A big shadow is the same along its straight sides, so one small picture per
// radius, stretched through its middle, draws it at any size.
struct HubToAgentTransition::ShadowCache {
    QHash<int, QPixmap> bySlice;
};

AgentTint AgentTint::of(const DornellAgent& agent, bool dark) {
    return dark ? AgentTint{agent.bgDark, agent.tintDark} : AgentTint{agent.bgLight, agent.tintLight};
}

double HubToAgentTransition::emphasized(double v) { return emphasizedCurve().valueForProgress(std::clamp(v, 0.0, 1.0)); }

double HubToAgentTransition::tintFade(double v) {
    return easeOut().valueForProgress(std::clamp((v - 0.35) / 0.5, 0.0, 1.0));
}

HubToAgentTransition::Frame HubToAgentTransition::frameAt(const QRectF& cardRect, const QSizeF& area, double v) {
    v = std::clamp(v, 0.0, 1.0);
    Frame frame;
    frame.t = emphasized(v);
    const double t = frame.t;
    const auto lerp = [t](double from, double to) { return from + (to - from) * t; };
    frame.box = QRectF(QPointF(lerp(cardRect.left(), 0), lerp(cardRect.top(), 0)),
                       QPointF(lerp(cardRect.right(), area.width()), lerp(cardRect.bottom(), area.height())));
    frame.radius = kCornerRadius * (1 - t);
    frame.tintOpacity = 1 - tintFade(v);
    frame.shadowOpacity = kShadowOpacity * (1 - t);
    return frame;
}

HubToAgentTransition::HubToAgentTransition(QRectF cardRect, AgentTint tint)
    : m_cardRect(cardRect), m_tint(std::move(tint)), m_shadows(std::make_shared<ShadowCache>()) {}

HubToAgentTransition HubToAgentTransition::forAgent(const DornellAgent& agent, QRectF cardRect, bool dark) {
    return HubToAgentTransition(cardRect, AgentTint::of(agent, dark));
}

void HubToAgentTransition::paintShadow(QPainter& painter, const Frame& frame) const {
    const QRectF cast = frame.box.translated(kShadowOffset);
    const QRect target = cast.adjusted(-kReach, -kReach, kReach, kReach).toAlignedRect();
    const int corner = int(std::ceil(frame.radius));
    // From the picture's edge: the reach outside, then the corner and the reach inside.
    const int slice = 2 * kReach + corner;
    painter.save();
    painter.setOpacity(painter.opacity() * frame.shadowOpacity);
    if (target.width() > 2 * slice && target.height() > 2 * slice) {
        QPixmap& picture = m_shadows->bySlice[corner];
        if (picture.isNull()) {
            const int side = 2 * (kReach + corner) + 1;
            picture = QPixmap::fromImage(blurredBox(QSize(side, side), corner));
        }
        drawRing(painter, target, slice, picture);
    } else {
        // Too small to stretch: blur this box itself (only a card-sized one).
        painter.drawImage(target.topLeft(), blurredBox(target.size() - QSize(2 * kReach, 2 * kReach), frame.radius));
    }
    painter.restore();
}

void HubToAgentTransition::paint(QPainter& painter, const QRectF& area, const QPixmap& page, double v) const {
    const Frame frame = frameAt(m_cardRect, area.size(), v);
    painter.save();
    painter.translate(area.topLeft());
    painter.setPen(Qt::NoPen);
    // Below a level no pixel would show.
    if (frame.shadowOpacity * 255 >= 1) paintShadow(painter, frame);

    // On whole pixels, so that the page's straight middle is a plain copy.
    const QRect box(QPoint(qRound(frame.box.left()), qRound(frame.box.top())),
                    QPoint(qRound(frame.box.right()) - 1, qRound(frame.box.bottom()) - 1));
    const RoundedBoxParts parts = partsOf(box, frame.radius);
    QPainterPath rounded;
    if (!parts.corners.isEmpty()) rounded.addRoundedRect(QRectF(box), frame.radius, frame.radius);

    const QSizeF logical = page.deviceIndependentSize();
    const bool tintHidesPage = frame.tintOpacity >= 1 && m_tint.topLeft.alpha() == 255 && m_tint.bottomRight.alpha() == 255;
    if (!page.isNull() && !logical.isEmpty() && !tintHidesPage) {
        // Source in the picture's own pixels, whatever its density.
        const double sx = page.width() / area.width();
        const double sy = page.height() / area.height();
        for (const QRect& part : parts.middle)
            painter.drawPixmap(QRectF(part), page, QRectF(part.left() * sx, part.top() * sy, part.width() * sx,
                                                          part.height() * sy));
        if (!parts.corners.isEmpty()) {
            QBrush texture(page);
            texture.setTransform(
                QTransform::fromScale(area.width() / logical.width(), area.height() / logical.height()));
            fillCorners(painter, parts, rounded, texture);
        }
    }

    if (frame.tintOpacity > 0) {
        QLinearGradient gradient(frame.box.topLeft(), frame.box.bottomRight());
        gradient.setColorAt(0, m_tint.topLeft);
        gradient.setColorAt(1, m_tint.bottomRight);
        painter.setOpacity(painter.opacity() * frame.tintOpacity);
        for (const QRect& part : parts.middle) painter.fillRect(part, gradient);
        fillCorners(painter, parts, rounded, gradient);
    }
    painter.restore();
}
