#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

// Pictures read from bytes nobody vouches for (a paste, a file on a server):
// the size the header declares is checked before any pixel is decoded, and
// the decoder is held to the same bound, so a few bytes that declare a huge
// picture cost neither the time nor the memory of decoding it.
namespace picture_decode {

struct Decoded {
    QImage image;                   // null when nothing could be read
    std::optional<QSize> tooLarge;  // the declared size, when it was the reason
};

// The bytes the pixels of a picture of `size` take once decoded, counted at
// no less than four a pixel (what most decoders make).
qint64 decodedBytes(QSize size, QImage::Format format = QImage::Format_Invalid);

// The first frame of `bytes`, refused unread when its declared pixels would
// take more than `maxBytes`. `decodeAt`, when given, turns the declared size
// into the size to decode at (the decoder scales as it reads where it can).
Decoded read(const QByteArray& bytes, qint64 maxBytes, const std::function<QSize(QSize)>& decodeAt = {});

// `image` scaled to cover `box` and cut to it in the middle: exactly `box`.
QImage cover(const QImage& image, QSize box);

// The size `declared` takes when scaled to cover `box`, never larger than itself.
QSize coverSize(QSize declared, QSize box);

}  // namespace picture_decode
