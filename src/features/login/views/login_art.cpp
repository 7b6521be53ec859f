/*
 * Blurs premultiplied ARGB pictures in plain integer code, keeps the results on disk between
 * starts, and makes the login screen's shadows, glazed frames and small marks. A blurred picture
 * is asked for through blurCached(), which tries the slot's file first and otherwise runs the
 * caller's drawing function and saves the result. roundedRectShadow() uses it for a shrunken
 * picture, which it stretches afterwards. The one shared state is the cache folder: it must be set
 * before the first request for that picture to be read or saved, and while it is empty each
 * request is drawn afresh.
 */
#include "features/login/views/login_art.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/tokens/typography.h"
#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtMath>

#include <algorithm>
#include <utility>
#include <vector>

namespace LoginArt {

QFont inter(int pixelSize, int weight, double letterSpacing) {
    QFont f = Fonts::font(Fonts::inter, pixelSize, weight);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

void paintMsLogo(QPainter& painter, const QPointF& topLeft) {
    constexpr qreal square = 9;
    constexpr qreal far = msLogoSide - square;
    painter.fillRect(QRectF(topLeft, QSizeF(square, square)), QColor::fromRgba(0xFFF25022));
    painter.fillRect(QRectF(topLeft + QPointF(far, 0), QSizeF(square, square)),
                     QColor::fromRgba(0xFF7FBA00));
    painter.fillRect(QRectF(topLeft + QPointF(0, far), QSizeF(square, square)),
                     QColor::fromRgba(0xFF00A4EF));
    painter.fillRect(QRectF(topLeft + QPointF(far, far), QSizeF(square, square)),
                     QColor::fromRgba(0xFFFFB900));
}

QPixmap lockIcon(Lock kind, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    if (kind == Lock::Solid) return DornellIcons::pixmap(DornellIcons::Glyph::Lock, logicalSize, color, devicePixelRatio);
    static const QString outline = QStringLiteral(
        "M12 17c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm6-9h-1V6"
        "c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12"
        "c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zM8.9 6c0-1.71 1.39-3.1 3.1-3.1"
        "s3.1 1.39 3.1 3.1v2H8.9V6zM18 20H6V10h12v10z");
    return DornellIcons::pathPixmap(outline, logicalSize, color, devicePixelRatio);
}

namespace {
// One running-sum pass over `lines` lines of `n` pixels, `step` apart within
// a line and `next` apart between lines. Plain integer code on raw pointers:
// it runs on every frame of the login screen, debug builds included.
void boxPass(quint32* pixels, int n, int lines, qsizetype step, qsizetype next, int radius,
             quint32* padded) {
    // The window is the pixel itself and `radius` neighbours on each side. Radius 3 gives d = 7
    // and an inverse of 65539 / 7 = 9362; seven pixels of 255 sum to 1785, and (1785 * 9362 +
    // 32768) >> 16 is 255 again.
    const int d = 2 * radius + 1;
    // 2^16 / d, for dividing by multiplying; the results are rounded, so six
    // passes do not darken the picture.
    const int inverse = (65536 + d / 2) / d;
    for (int j = 0; j < lines; ++j) {
        quint32* line = pixels + j * next;
        // The line with its ends repeated `radius` times, so the sum needs no
        // bounds checks.
        const quint32 first = line[0];
        const quint32 last = line[(n - 1) * step];
        for (int k = 0; k < radius; ++k) padded[k] = first;
        // The sum reads only this copy, so the results can be written over the line in place
        // without blurred pixels feeding back into it.
        for (int i = 0; i < n; ++i) padded[radius + i] = line[i * step];
        // One copy more than at the start: the step after the last pixel still reads padded[n - 1
        // + d], which is index n + 2 * radius, the last one boxBlur() allots for the longest line.
        for (int k = 0; k < radius + 1; ++k) padded[radius + n + k] = last;

        int sa = 0, sr = 0, sg = 0, sb = 0;
        // The sum starts as the whole window of pixel 0. After that each step adds one pixel and
        // drops one, so the cost per pixel does not grow with the radius.
        for (int k = 0; k < d; ++k) {
            const quint32 c = padded[k];
            sa += int(c >> 24);
            sr += int((c >> 16) & 0xff);
            sg += int((c >> 8) & 0xff);
            sb += int(c & 0xff);
        }
        quint32* out = line;
        for (int i = 0; i < n; ++i) {
            // All four sums are scaled alike, so a premultiplied colour never ends up above its
            // alpha. The clamp below matters for large radii, where the inverse may be rounded up:
            // at radius 499 it goes from 65.6 to 66, and white would come out as 257 and spill
            // into the next channel.
            const int a = (sa * inverse + 32768) >> 16;
            const int r = (sr * inverse + 32768) >> 16;
            const int g = (sg * inverse + 32768) >> 16;
            const int b = (sb * inverse + 32768) >> 16;
            *out = quint32(a > 255 ? 255 : a) << 24 | quint32(r > 255 ? 255 : r) << 16 |
                   quint32(g > 255 ? 255 : g) << 8 | quint32(b > 255 ? 255 : b);
            out += step;
            const quint32 gone = padded[i];
            const quint32 come = padded[i + d];
            sa += int(come >> 24) - int(gone >> 24);
            sr += int((come >> 16) & 0xff) - int((gone >> 16) & 0xff);
            sg += int((come >> 8) & 0xff) - int((gone >> 8) & 0xff);
            sb += int(come & 0xff) - int(gone & 0xff);
        }
    }
}
}  // namespace

void boxBlur(QImage& image, int radius) {
    if (radius <= 0 || image.isNull()) return;
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // bits() first gives the image pixels of its own if it shares them, so other holders of the
    // picture keep the unblurred one.
    auto* px = reinterpret_cast<quint32*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    // One buffer serves rows and columns, so it is sized for the longer side.
    std::vector<quint32> padded(size_t(qMax(w, h) + 2 * radius + 1));
    for (int k = 0; k < 3; ++k) {
        boxPass(px, w, h, 1, stride, radius, padded.data());
        // Swapping the two distances turns the row pass into a column pass: neighbours are now a
        // stride apart and lines one pixel apart.
        boxPass(px, h, w, stride, 1, radius, padded.data());
    }
}

namespace {
constexpr char blurMark[8] = {'T', 'S', 'B', 'L', 'U', 'R', '\r', '\n'};
// A file with another number is not read. Raise it when the layout changes, or when the drawing
// changes while its key stays the same, or old pictures will still be shown.
constexpr quint32 blurVersion = 1;
// mark, version, width, height, format, key length
constexpr qint64 blurHeader = sizeof(blurMark) + 5 * sizeof(quint32);

QString& folderSetting() {
    static QString folder;
    return folder;
}

// The hash turns a slot with spaces or '#' into a plain name of 40 hex digits, and the same slot
// always finds the same file.
QString blurPath(const QString& folder, const QString& slot) {
    const QByteArray name = QCryptographicHash::hash(slot.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".blur"));
}
}  // namespace

void setBlurCacheFolder(const QString& folder) { folderSetting() = folder; }
QString blurCacheFolder() { return folderSetting(); }

QImage loadBlurred(const QString& folder, const QString& slot, const QString& key, QSize pixels) {
    if (folder.isEmpty() || pixels.isEmpty()) return {};
    QFile file(blurPath(folder, slot));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray keyBytes = key.toUtf8();
    const qint64 pixelBytes = qint64(pixels.width()) * pixels.height() * 4;
    // Checked before memory is taken for the picture. The header is 28 bytes, so a 10 by 10
    // picture with a key of 50 bytes needs a file of exactly 28 + 50 + 400 = 478.
    if (file.size() != blurHeader + keyBytes.size() + pixelBytes) return {};
    char mark[sizeof(blurMark)];
    if (file.read(mark, sizeof(mark)) != qint64(sizeof(mark)) || !std::equal(mark, mark + sizeof(mark), blurMark))
        return {};
    // The stream does not read ahead, so file.read() carries on right behind the five numbers.
    // Their order and types must match those in saveBlurred().
    QDataStream in(&file);
    quint32 version = 0, width = 0, height = 0, format = 0, keyLength = 0;
    in >> version >> width >> height >> format >> keyLength;
    // The key is read last, once the stored length is known to be the expected one; that read also
    // leaves the file at the first row of pixels.
    if (in.status() != QDataStream::Ok || version != blurVersion || int(width) != pixels.width() ||
        int(height) != pixels.height() || format != quint32(QImage::Format_ARGB32_Premultiplied) ||
        keyLength != quint32(keyBytes.size()) || file.read(keyLength) != keyBytes)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        if (file.read(reinterpret_cast<char*>(image.scanLine(y)), qint64(width) * 4) != qint64(width) * 4) return {};
    return image;
}

bool saveBlurred(const QString& folder, const QString& slot, const QString& key, const QImage& image) {
    if (folder.isEmpty() || image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (!PrivateFiles::makeFolder(folder)) return false;
    QSaveFile file(blurPath(folder, slot));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray keyBytes = key.toUtf8();
    file.write(blurMark, sizeof(blurMark));
    {
        QDataStream out(&file);
        out << blurVersion << quint32(image.width()) << quint32(image.height())
            << quint32(QImage::Format_ARGB32_Premultiplied) << quint32(keyBytes.size());
    }
    file.write(keyBytes);
    for (int y = 0; y < image.height(); ++y)
        file.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64(image.width()) * 4);
    // The writes above are not checked one by one: QSaveFile remembers a failed one, and commit()
    // then returns false and leaves the former file in place.
    if (!file.commit()) return false;
    PrivateFiles::closeFile(blurPath(folder, slot));
    return true;
}

// A failed save is ignored: the caller still gets its picture, and the next start draws it again.
// A picture of another size than `pixels` is returned but not saved, as loadBlurred() would refuse
// it.
QImage blurCached(const QString& slot, const QString& key, QSize pixels, const std::function<QImage()>& make) {
    const QString folder = blurCacheFolder();
    if (QImage saved = loadBlurred(folder, slot, key, pixels); !saved.isNull()) return saved;
    QImage made = make();
    if (made.size() == pixels) saveBlurred(folder, slot, key, made);
    return made;
}

namespace {
// Each channel of `x` times a / 255, rounded as the raster engine rounds it.
inline quint32 byteMul(quint32 x, quint32 a) {
    // Spreads the four channels over 16-bit lanes of one 64-bit number, so a single multiplication
    // serves them all. The largest product, 65025, plus the rounding terms stays below 65536, so
    // no lane spills into the next.
    constexpr quint64 channels = 0x00ff00ff00ff00ffull;
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & channels) * a;
    // Division by 255 without dividing: 200 * 128 = 25600, plus 25600 >> 8 = 100, plus 128, makes
    // 25828, and >> 8 gives 100.
    t = ((t + ((t >> 8) & channels) + 0x0080008000800080ull) >> 8) & channels;
    return quint32(t) | quint32(t >> 24);
}
}  // namespace

void clipAndGlaze(QImage& frame, const QImage& shape, const QImage& glaze) {
    Q_ASSERT(frame.format() == QImage::Format_ARGB32_Premultiplied);
    Q_ASSERT(shape.format() == QImage::Format_Alpha8 && glaze.format() == QImage::Format_Alpha8);
    Q_ASSERT(shape.size() == frame.size() && glaze.size() == frame.size());
    const int w = frame.width();
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(frame.scanLine(y));
        const uchar* inside = shape.constScanLine(y);
        const uchar* white = glaze.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            quint32 px = line[x];
            // Only partly covered pixels need the multiplication. The glaze comes after the clip
            // and is not cut by `shape`. A channel of 100 under a glaze of 18 becomes 18 + 100 *
            // 237 / 255 = 111; the sum cannot pass 255, so no channel carries over.
            if (const quint32 a = inside[x]; a != 255) px = a ? byteMul(px, a) : 0;
            // Premultiplied white of alpha g is g in every channel.
            if (const quint32 g = white[x]) px = g * 0x01010101u + byteMul(px, 255 - g);
            line[x] = px;
        }
    }
}

QImage roundedRectShadow(QSize size, const QRectF& body, qreal cornerRadius, const QColor& color, int blurRadius,
                         qreal devicePixelRatio) {
    const qreal dpr = devicePixelRatio;
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    // The device columns (rows) from `from` to `to` are alike: the straight
    // part of the sides, less what three passes of the blur reach from the
    // corners, with a pixel to spare for the edges' antialiasing.
    const int reach = 3 * qMax(0, blurRadius) + 2;
    // For a body from 40 to 340 with corner radius 12, ratio 1 and blur 10, reach is 32, `from` is
    // 84 and `to` is 296, so 212 columns are dropped. A body too short for a straight part drops
    // none.
    auto alike = [&](qreal start, qreal end) {
        const int from = qCeil((start + cornerRadius) * dpr) + reach;
        const int to = qFloor((end - cornerRadius) * dpr) - reach;
        return std::pair{from, qMax(0, to - from)};  // the first of them, and how many to drop after it
    };
    const auto [x0, dropX] = alike(body.left(), body.right());
    const auto [y0, dropY] = alike(body.top(), body.bottom());

    const QSize smallSize(pixels.width() - dropX, pixels.height() - dropY);
    // The drop is a whole number of device pixels, so the far edges keep their position within a
    // pixel and are antialiased as in the full picture.
    const QRectF smallBody = body.adjusted(0, 0, -dropX / dpr, -dropY / dpr);
    // 17 digits tell any two different doubles apart, so pictures that differ in the slightest do
    // not share a key.
    const QString key = QStringLiteral("shadow %1x%2 %3,%4,%5,%6 r%7 #%8 b%9 x%10")
                            .arg(smallSize.width()).arg(smallSize.height())
                            .arg(smallBody.x(), 0, 'g', 17).arg(smallBody.y(), 0, 'g', 17)
                            .arg(smallBody.width(), 0, 'g', 17).arg(smallBody.height(), 0, 'g', 17)
                            .arg(cornerRadius, 0, 'g', 17).arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(blurRadius).arg(dpr, 0, 'g', 17);
    const QString slot = QStringLiteral("shadow b%1 #%2").arg(blurRadius).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    const QImage small = blurCached(slot, key, smallSize, [&] {
        QImage drawn(smallSize, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            QPainterPath shape;
            shape.addRoundedRect(smallBody, cornerRadius, cornerRadius);
            p.fillPath(shape, color);
        }
        // The painter has ended with the block above, before the blur writes to the pixels
        // directly.
        boxBlur(drawn, blurRadius);
        return drawn;
    });
    if (dropX == 0 && dropY == 0) return small;

    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        // Rows up to y0 are copied, y0 stands in for the dropped ones, and later rows are taken
        // dropY higher up.
        const int sy = y <= y0 ? y : (y <= y0 + dropY ? y0 : y - dropY);
        const auto* in = reinterpret_cast<const quint32*>(small.constScanLine(sy));
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        if (dropX == 0) {
            std::copy(in, in + w, line);
            continue;
        }
        // The same for columns. In the example above, columns 0 to 84 are copied, column 84 fills
        // 85 to 296, and the small picture's column 85 lands at 297.
        std::copy(in, in + x0 + 1, line);
        std::fill(line + x0 + 1, line + x0 + 1 + dropX, in[x0]);
        std::copy(in + x0 + 1, in + small.width(), line + x0 + 1 + dropX);
    }
    return out;
}

}  // namespace LoginArt
