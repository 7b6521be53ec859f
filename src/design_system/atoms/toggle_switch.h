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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The track's rectangle in the widget (room for the focus ring around it).
    QRectF trackRect() const;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    bool hitButton(const QPoint& pos) const override;
};
