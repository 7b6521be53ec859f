#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

// The product mark: a hexagon outline around a gold hexagon with a dot. Drawn
// once per colour, size and pixel ratio and then copied.
class TessuroMark : public QWidget {
    Q_OBJECT
public:
    // No colour: the theme's onSurface, following theme changes.
    explicit TessuroMark(qreal size = 28, std::optional<QColor> color = std::nullopt,
                         QWidget* parent = nullptr);

    qreal markSize() const { return m_size; }
    void setMarkSize(qreal size);
    std::optional<QColor> color() const { return m_color; }
    void setColor(std::optional<QColor> color);
    // The colour in force: the given one or the theme's.
    QColor effectiveColor() const;

    // The mark drawn `width` wide onto any painter, at its origin.
    static void paint(QPainter& painter, qreal width, const QColor& color, const QColor& gold);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    std::optional<QColor> m_color;
    QPixmap m_cache;
    QColor m_cacheColor;
    QColor m_cacheGold;
};
