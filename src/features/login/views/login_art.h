#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <functional>

class QPainter;

// Colours, type and small drawings of the login screen. The screen is the
// brand's own dark page: it looks the same under the light and the dark theme.
namespace LoginArt {

inline QColor gold() { return QColor::fromRgba(0xFFB8A574); }
inline QColor errorText() { return QColor::fromRgba(0xFFFFB4A8); }
// The gradient behind everything, centre to edge.
inline QColor backdropInner() { return QColor::fromRgba(0xFF4D6973); }
inline QColor backdropMiddle() { return QColor::fromRgba(0xFF3B5059); }
inline QColor backdropOuter() { return QColor::fromRgba(0xFF2A3B43); }
// Ink of the white sign-in button.
inline QColor buttonInk() { return QColor::fromRgba(0xFF1B2226); }
inline QColor spinner() { return QColor::fromRgba(0xFF3B5059); }
inline QColor white(double opacity = 1.0) { return QColor(255, 255, 255, qRound(255 * opacity)); }

// Inter at a pixel size, weight and letter spacing (logical pixels).
QFont inter(int pixelSize, int weight = 400, double letterSpacing = 0);

// The Microsoft logo: four 9 by 9 squares in the corners of 20 by 20.
inline constexpr int msLogoSide = 20;
void paintMsLogo(QPainter& painter, const QPointF& topLeft);

// Material's padlock in `color`: solid, or drawn as an outline.
enum class Lock { Solid, Outline };
QPixmap lockIcon(Lock kind, int logicalSize, const QColor& color, qreal devicePixelRatio);

// Three box blurs each way over a premultiplied ARGB image: close to a
// Gaussian of sigma ≈ radius × 1.2. The edges repeat their last pixel.
void boxBlur(QImage& image, int radius);

// Blurred pictures kept between starts in a folder (the program's cache
// folder; none is set in tests): a start that blurs what the last one blurred
// reads the picture instead. One file per `slot` (a name for what is drawn),
// holding the last picture made there and the `key` of everything it was
// made from, so a changed size or scale replaces it rather than adds one.
void setBlurCacheFolder(const QString& folder);
QString blurCacheFolder();
// The picture saved under `key` in `folder`, when the file holds exactly
// that: this store's mark and version, the same key, an ARGB32 premultiplied
// picture of `pixels` and nothing more or less. Anything else (no file, cut
// short, another version, size or format) gives a null image.
QImage loadBlurred(const QString& folder, const QString& slot, const QString& key, QSize pixels);
// Writes `image` (ARGB32 premultiplied) under `key`, replacing the file at once.
bool saveBlurred(const QString& folder, const QString& slot, const QString& key, const QImage& image);
// The picture a former start saved in `slot` of blurCacheFolder() for `key`,
// when it is of `pixels`; else what `make` draws and blurs, saved there.
QImage blurCached(const QString& slot, const QString& key, QSize pixels, const std::function<QImage()>& make);

// The shadow of a rounded rectangle: `body` (in logical pixels, within
// `size`) filled with `color` and blurred by `blurRadius` device pixels, as
// boxBlur() over the whole picture would give it, pixel for pixel. Far
// from the corners each row (and column) of the straight sides is the same,
// so it blurs a picture with one such line and stretches that line.
QImage roundedRectShadow(QSize size, const QRectF& body, qreal cornerRadius, const QColor& color, int blurRadius,
                         qreal devicePixelRatio);

// `frame` (ARGB32 premultiplied) kept within `shape` and glazed with white
// of `glaze`: what drawing the two as ARGB pictures over it gives, `shape`
// black under DestinationIn, then `glaze` white under SourceOver, pixel for
// pixel. Both are Alpha8 pictures of the frame's size: a quarter of the memory.
void clipAndGlaze(QImage& frame, const QImage& shape, const QImage& glaze);

}  // namespace LoginArt
