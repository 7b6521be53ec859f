#include "features/chat_atendimento/data/print_imagem.h"

#include "core/async/on_worker.h"
#include "core/picture_decode.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

bool pastTheBound(QSize size) {
    return qint64(size.width()) * qint64(size.height()) > kMaxPrintPixels ||
           picture_decode::decodedBytes(size) > kMaxPrintDecodedBytes;
}

PngConversion tooLarge(QSize size) { return {std::nullopt, size, {}}; }

QImage thumbnailOf(const QImage& image, QSize thumbnail) {
    if (!thumbnail.isValid() || thumbnail.isEmpty()) return {};
    return picture_decode::cover(image, thumbnail);
}

}  // namespace

bool ehPng(const QByteArray& bytes) {
    static const char kSignature[] = {char(137), 'P', 'N', 'G', '\r', '\n', char(26), '\n'};
    return bytes.size() >= 8 && bytes.startsWith(QByteArray::fromRawData(kSignature, 8));
}

PngConversion convertToPng(const QByteArray& bytes, QSize thumbnail) {
    // A PNG is decoded whole only to know that it reads: a read is false for
    // one cut short (even with part of it decoded), for the signature alone or
    // followed by anything but a picture.
    picture_decode::Decoded decoded = picture_decode::read(bytes, kMaxPrintDecodedBytes);
    if (decoded.tooLarge) return tooLarge(*decoded.tooLarge);
    if (decoded.image.isNull()) return {};
    if (!ehPng(bytes)) return convertToPng(decoded.image, thumbnail);
    if (pastTheBound(decoded.image.size())) return tooLarge(decoded.image.size());
    return {bytes, std::nullopt, thumbnailOf(decoded.image, thumbnail)};
}

PngConversion convertToPng(const QImage& image, QSize thumbnail) {
    if (image.isNull()) return {};
    if (pastTheBound(image.size())) return tooLarge(image.size());
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) return {};
    return {png, std::nullopt, thumbnailOf(image, thumbnail)};
}

// The work and its task are locals: GCC 12 destroys a temporary of an
// awaited expression twice.
QCoro::Task<PngConversion> paraPng(QByteArray bytes, QSize thumbnail) {
    auto work = [bytes = std::move(bytes), thumbnail] { return convertToPng(bytes, thumbnail); };
    QCoro::Task<PngConversion> converting = onWorker(std::move(work));
    PngConversion converted = co_await converting;
    co_return converted;
}

QCoro::Task<PngConversion> paraPng(QImage image, QSize thumbnail) {
    auto work = [image = std::move(image), thumbnail] { return convertToPng(image, thumbnail); };
    QCoro::Task<PngConversion> converting = onWorker(std::move(work));
    PngConversion converted = co_await converting;
    co_return converted;
}
