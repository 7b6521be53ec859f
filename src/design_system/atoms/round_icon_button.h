#pragma once

#include "design_system/atoms/pressable_widget.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

// A circular button holding one monochrome icon (SVG path data on a 24 by
// 24 grid, or an icon used as a shape), in the theme's muted ink; hover and
// press shade the circle, and a disabled one shows its sign faded. An
// optional dot sits on its top-right corner.
class RoundIconButton final : public PressableWidget {
    Q_OBJECT
public:
    RoundIconButton(QString svgPath, int diameter, int iconSize, QWidget* parent = nullptr);
    RoundIconButton(QIcon shape, int diameter, int iconSize, QWidget* parent = nullptr);

    void setSvgPath(const QString& svgPath);
    const QString& svgPath() const { return m_path; }
    // The tool tip, always plain text; also the accessible name.
    void setTip(const QString& tip);
    QString tip() const { return m_tip; }
    void setDot(std::optional<QColor> color);
    bool hasDot() const { return m_dot.has_value(); }
    // Ink and circle fill; the theme's when unset.
    void setInk(std::optional<QColor> ink);
    void setFill(QColor fill);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QString m_path;
    QIcon m_shape;
    int m_diameter;
    int m_iconSize;
    QString m_tip;
    std::optional<QColor> m_dot;
    std::optional<QColor> m_ink;
    QColor m_fill = Qt::transparent;
};
