#pragma once

#include <QProxyStyle>

// The program's scroll bars, the same in every scroll area: a thin rounded
// bar in the theme's ink (the bar's WindowText, or the colour in its
// "scrollBarInk" property on the fixed brand pages), without arrow buttons
// or groove. It shows while its area scrolls, while the pointer is over the
// area and while it is dragged, and fades out a moment after. Installed by
// applyTheme over the Fusion style; keys and the wheel scroll as before.
class ScrollBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kExtent = 10;      // the bar's breadth, margins included
    static constexpr int kThin = 6;         // the drawn bar at rest
    static constexpr int kMinLength = 32;   // the shortest the bar gets
    static constexpr int kHoldMs = 900;     // shown this long after the last scroll

    explicit ScrollBarStyle(QStyle* base);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    // How far the bar of `scrollBar` is shown, 0 (hidden) to 1.
    static double shown(const QWidget* scrollBar);
};
