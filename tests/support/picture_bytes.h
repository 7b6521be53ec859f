#pragma once

// Picture files made in memory for the paste tests and the conversion
// benchmark: a picture encoded in a format, and a GIF whose header declares
// far more pixels than its few bytes hold.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace picturebytes {

inline QByteArray encodedAs(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// 48 bytes that declare a w×h GIF with almost no picture data in it.
inline QByteArray tinyGif(quint16 w, quint16 h) {
    const auto le16 = [](quint16 v) {
        const char bytes[] = {char(v & 0xFF), char(v >> 8)};
        return QByteArray(bytes, 2);
    };
    QByteArray gif = QByteArray("GIF89a") + le16(w) + le16(h) + QByteArray(3, '\0');
    gif += QByteArray(",") + QByteArray(4, '\0') + le16(w) + le16(h) + QByteArray(1, '\0');
    gif += QByteArray("\x02\x02\x44\x01\x00", 5);
    gif += QByteArray(48 - gif.size() - 1, '\0') + QByteArray(";");
    return gif;
}

}  // namespace picturebytes
