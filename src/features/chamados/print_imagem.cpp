/*
 * Turns image bytes into PNG entirely in memory. Bytes that already carry the signature skip
 * decoding, while the rest are decoded to a QImage and encoded again.
 */
#include "features/chamados/print_imagem.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

bool ehPng(const QByteArray& bytes) {
    static const char kSignature[] = {char(137), 'P', 'N', 'G', '\r', '\n', char(26), '\n'};
    // The length is given because the array has no terminating zero; fromRawData only points at it
    // without copying.
    return bytes.size() >= 8 && bytes.startsWith(QByteArray::fromRawData(kSignature, 8));
}

std::optional<QByteArray> paraPng(const QByteArray& bytes) {
    // Only the signature is checked, so a PNG damaged further on is returned unchanged.
    if (ehPng(bytes)) return bytes;
    QImage image;
    {
        // The reader keeps a pointer to this buffer, so the buffer is declared first and destroyed
        // last.
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        // QImageReader refuses an image past its allocation limit (256 MB
        // unless the program sets another) before allocating it.
        if (!reader.read(&image) || image.isNull()) return std::nullopt;
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) return std::nullopt;
    return png;
}
