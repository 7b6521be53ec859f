#include "core/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace picture_decode {

qint64 decodedBytes(QSize size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * qint64(size.height()) * std::max(4, bits / 8);
}

Decoded read(const QByteArray& bytes, qint64 maxBytes, const std::function<QSize(QSize)>& decodeAt) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // In megabytes, rounded up; the default differs between Qt versions.
    reader.setAllocationLimit(int((maxBytes + (1 << 20) - 1) >> 20));
    // The header alone, before any pixel. A reader that cannot tell the size
    // still stops at its allocation limit.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (decodedBytes(declared, reader.imageFormat()) > maxBytes) return {QImage(), declared};
        if (decodeAt) {
            const QSize at = decodeAt(declared);
            if (at.isValid() && !at.isEmpty() && at != declared) reader.setScaledSize(at);
        }
    }
    QImage image;
    // False for a picture cut short, even with part of it decoded.
    if (!reader.read(&image) || image.isNull()) return {};
    return {std::move(image), std::nullopt};
}

QSize coverSize(QSize declared, QSize box) {
    if (declared.isEmpty() || box.isEmpty()) return declared;
    const double scale = std::max(box.width() / double(declared.width()), box.height() / double(declared.height()));
    if (scale >= 1) return declared;
    return {std::max(1, int(std::ceil(declared.width() * scale))), std::max(1, int(std::ceil(declared.height() * scale)))};
}

QImage cover(const QImage& image, QSize box) {
    if (image.isNull() || box.isEmpty()) return image;
    // The middle part with the box's proportions first, then scaled: a long,
    // thin picture is never enlarged whole on the way.
    const double ratio = double(box.width()) / box.height();
    QRect part = image.rect();
    if (double(image.width()) / image.height() > ratio) {
        const int w = std::clamp(int(std::lround(image.height() * ratio)), 1, image.width());
        part = QRect((image.width() - w) / 2, 0, w, image.height());
    } else {
        const int h = std::clamp(int(std::lround(image.width() / ratio)), 1, image.height());
        part = QRect(0, (image.height() - h) / 2, image.width(), h);
    }
    const QImage cut = part == image.rect() ? image : image.copy(part);
    return cut.size() == box ? cut : cut.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace picture_decode
