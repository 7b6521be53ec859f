#include "features/chat_atendimento/data/print_imagem.h"

#include "core/async/on_worker.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

bool pastTheBound(QSize size) { return qint64(size.width()) * qint64(size.height()) > kMaxPrintPixels; }

PngConversion tooLarge(QSize size) { return {std::nullopt, size}; }

}  // namespace

bool ehPng(const QByteArray& bytes) {
    static const char kSignature[] = {char(137), 'P', 'N', 'G', '\r', '\n', char(26), '\n'};
    return bytes.size() >= 8 && bytes.startsWith(QByteArray::fromRawData(kSignature, 8));
}

PngConversion convertToPng(const QByteArray& bytes) {
    QImage image;
    {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        // The header's size, read before any pixel. A reader that cannot
        // tell it still refuses past its allocation limit (256 MB unless the
        // program sets another), and the decoded size is checked below.
        const QSize declared = reader.size();
        if (declared.isValid() && pastTheBound(declared)) return tooLarge(declared);
        // A PNG is decoded whole only to know that it reads: read() is false
        // for one cut short (even with part of it decoded), for the
        // signature alone or followed by anything but a picture.
        if (!reader.read(&image) || image.isNull()) return {};
    }
    if (ehPng(bytes)) return {bytes, std::nullopt};
    return convertToPng(image);
}

PngConversion convertToPng(const QImage& image) {
    if (image.isNull()) return {};
    if (pastTheBound(image.size())) return tooLarge(image.size());
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) return {};
    return {png, std::nullopt};
}

// The work and its task are locals: GCC 12 destroys a temporary of an
// awaited expression twice.
QCoro::Task<PngConversion> paraPng(QByteArray bytes) {
    auto work = [bytes = std::move(bytes)] { return convertToPng(bytes); };
    QCoro::Task<PngConversion> converting = onWorker(std::move(work));
    PngConversion converted = co_await converting;
    co_return converted;
}

QCoro::Task<PngConversion> paraPng(QImage image) {
    auto work = [image = std::move(image)] { return convertToPng(image); };
    QCoro::Task<PngConversion> converting = onWorker(std::move(work));
    PngConversion converted = co_await converting;
    co_return converted;
}
