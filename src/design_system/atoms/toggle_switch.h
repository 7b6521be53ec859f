#pragma once

#include "design_system/atoms/pressable_widget.h"

// An on/off switch: a pill track with a round thumb, the thumb at the right
// and the track in the primary colour while on. A checkable button: Tab
// reaches it, Space or Enter flips it, `toggled` reports it; its text is
// only its accessible name (the label beside it is the screen's).
class ToggleSwitch final : public PressableWidget {
    Q_OBJECT
public:
    static constexpr int trackWidth = 52;
    static constexpr int trackHeight = 32;
    static constexpr int thumbOn = 24;
    static constexpr int thumbOff = 16;
    static constexpr int outlineWidth = 2;

    explicit ToggleSwitch(QWidget* parent = nullptr);

    // The size every switch has: the track with room for the focus ring around it.
    static QSize naturalSize();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The track's rectangle in the widget (room for the focus ring around it).
    QRectF trackRect() const;

    // The switch's face on `track` as the widget paints it, for a list that
    // paints its switches rather than making one widget each.
    struct Face {
        bool on = false;
        bool down = false;
        bool hovered = false;
        bool enabled = true;
    };
    static void paintFace(QPainter& painter, const QRectF& track, const Face& face, const QWidget* themed);

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    bool hitButton(const QPoint& pos) const override;
};
