#include "design_system/atoms/toggle_switch.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr int kRoom = int(FocusRing::reach + 0.999);
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : PressableWidget(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setHoverOnlyOverHitArea(true);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

QSize ToggleSwitch::sizeHint() const { return QSize(trackWidth + 2 * kRoom, trackHeight + 2 * kRoom); }

QRectF ToggleSwitch::trackRect() const {
    return QRectF((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
}

bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

PressableWidget::RingShape ToggleSwitch::focusRingShape() const {
    return {.shape = trackRect(), .radius = trackHeight / 2.0, .color = FocusRing::color(this), .within = false};
}

void ToggleSwitch::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    const ColorScheme& c = ds.colors();
    const bool on = isChecked();
    const qreal fade = isEnabled() ? 1.0 : 0.38;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade);

    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(track, radius, radius);
    } else {
        const qreal half = outlineWidth / 2.0;
        p.setPen(QPen(c.outline, outlineWidth));
        p.setBrush(c.surfaceContainerHighest);
        p.drawRoundedRect(track.adjusted(half, half, -half, -half), radius - half, radius - half);
    }

    const qreal side = (on || isDown()) ? thumbOn : thumbOff;
    const qreal cx = on ? track.right() - radius : track.left() + radius;
    const QRectF thumb(cx - side / 2, track.center().y() - side / 2, side, side);
    // The hover halo around the thumb, as the platform's switches show it.
    if (isHovered() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(on ? c.primary : c.onSurface, 0.08));
        p.drawEllipse(QPointF(cx, track.center().y()), 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(on ? c.onPrimary : c.outline);
    p.drawEllipse(thumb);
}
