/*
 * Draws and sizes an on/off switch on top of PressableWidget. paintContent packs the button's
 * checked, down, hovered and enabled state into a Face and hands it to the static paintFace, which
 * works only from its arguments and the theme. trackRect centres the track in the widget, and both
 * the drawing and the focus ring take their place from it.
 */
#include "design_system/atoms/toggle_switch.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// Rounds the ring's reach up to whole pixels: 3.2 would give 4, while 3 stays 3.
constexpr int kRoom = int(FocusRing::reach + 0.999);
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : PressableWidget(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setHoverOnlyOverHitArea(true);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

QSize ToggleSwitch::naturalSize() { return QSize(trackWidth + 2 * kRoom, trackHeight + 2 * kRoom); }

QSize ToggleSwitch::sizeHint() const { return naturalSize(); }

QRectF ToggleSwitch::trackRect() const {
    return QRectF((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
}

// The whole widget takes the click, the room around the track included.
bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

PressableWidget::RingShape ToggleSwitch::focusRingShape() const {
    return {.shape = trackRect(), .radius = trackHeight / 2.0, .color = FocusRing::color(this), .within = false};
}

void ToggleSwitch::paintContent(QPainter& p) {
    paintFace(p, trackRect(), Face{isChecked(), isDown(), isHovered(), isEnabled()}, this);
}

void ToggleSwitch::paintFace(QPainter& p, const QRectF& track, const Face& face, const QWidget* themed) {
    const auto ds = DornellDesignSystemX::of(themed);
    const ColorScheme& c = ds.colors();
    const bool on = face.on;
    const qreal fade = face.enabled ? 1.0 : 0.38;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade);

    const qreal radius = track.height() / 2;
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(track, radius, radius);
    } else {
        // A pen straddles its path, so the path moves in by half the outline's 2 pixels and the
        // stroke stays inside the track.
        const qreal half = outlineWidth / 2.0;
        p.setPen(QPen(c.outline, outlineWidth));
        p.setBrush(c.surfaceContainerHighest);
        p.drawRoundedRect(track.adjusted(half, half, -half, -half), radius - half, radius - half);
    }

    const qreal side = (on || face.down) ? thumbOn : thumbOff;
    // On a track from 0 to 52 the radius is 16, so the thumb's centre is at 16 when off and 36
    // when on; the 24 pixel thumb then has 4 pixels around it.
    const qreal cx = on ? track.right() - radius : track.left() + radius;
    const QRectF thumb(cx - side / 2, track.center().y() - side / 2, side, side);
    // The hover halo around the thumb, as the platform's switches show it.
    if (face.hovered && face.enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(on ? c.primary : c.onSurface, 0.08));
        p.drawEllipse(QPointF(cx, track.center().y()), 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(on ? c.onPrimary : c.outline);
    p.drawEllipse(thumb);
    p.restore();
}
