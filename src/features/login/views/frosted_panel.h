#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class HexField;

// The brand's dark radial gradient with a soft gold glow partly beyond the
// bottom-right corner. Drawn once per size and pixel ratio, then copied. The
// picture is kept in 24 bits (three quarters of a 32-bit one: the window's
// largest); drawing it converts each pixel exactly.
class BrandBackdrop {
public:
    const QImage& picture(const QSize& size, qreal devicePixelRatio);
    // The picture when it has been drawn at that size and ratio, else null.
    const QImage* pictureIfDrawn(const QSize& size, qreal devicePixelRatio) const;
    // Changes whenever the picture is drawn anew.
    qint64 cacheKey() const { return m_picture.cacheKey(); }

    // The same gradient drawn straight at the painter's depth: in 8 bits it
    // shows faint rings, which the picture dithers away. For a frame that
    // cannot wait for the picture.
    static void paint(QPainter& painter, const QSizeF& size);

private:
    QImage m_picture;
};

// A pane of frosted glass over the backdrop and the hexagon field: what lies
// behind it, blurred, under a translucent white fill and hairline border.
//
// Qt cannot blur what is behind a widget, so the panel draws its own copy of
// it: the backdrop and the field (through HexField::paintField) at a quarter
// of the size, blurred there and scaled up. The rounded shape and the white
// chrome never change and are drawn once per size, when first needed: the
// first frame's finished card comes from the cache folder when an earlier
// start made it (LoginArt::blurCached). The blurred copy is redrawn
// only when the field has moved since it was made, and the panel repaints only
// where the field's moving hexagons can reach it.
//
// The field must fill a widget that is an ancestor of the panel; the backdrop
// is painted over that widget's whole rectangle.
class FrostedPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal radius = 24;
    static constexpr qreal scale = 0.25;
    static constexpr int blurRadius = 3;  // in the quarter-size copy
    // The white of the fill and of the hairline border.
    static constexpr qreal fillOpacity = 0.07;
    static constexpr qreal borderOpacity = 0.16;

    FrostedPanel(BrandBackdrop& backdrop, HexField& field, QWidget* parent = nullptr);

    // How many times the blurred copy was made; for measuring.
    int frostRenders() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* surface() const;
    QPoint originOnSurface() const;
    void fieldMoved(double t);
    // The rounded shape and the white chrome, at the frame's size.
    void prepareChrome(qreal devicePixelRatio);
    void renderFrost(const QPoint& origin, qreal devicePixelRatio);
    // What lies behind the panel, unblurred, into m_small; `picture` is the
    // backdrop when drawn, else the gradient is painted straight.
    void drawBehind(const QPoint& origin, qreal devicePixelRatio, const QImage* picture);

    BrandBackdrop& m_backdrop;
    HexField& m_field;
    QImage m_small;   // the quarter-size copy, with a margin for the blur
    QImage m_frame;   // the finished panel
    QImage m_mask;    // the rounded shape, opaque inside (alpha only)
    QImage m_chrome;  // fill and border, white (alpha only)
    double m_lastT = -1;
    double m_frameT = -1;
    QPoint m_frameOrigin;
    qint64 m_frameBackdrop = 0;
    int m_renders = 0;
};
