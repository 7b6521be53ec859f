#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include <optional>

// What a pasted picture may take once decoded. Past it a picture is refused
// as too large before it is decoded (its decoding alone would take seconds
// and hundreds of megabytes); at four bytes a pixel that is this many pixels.
inline constexpr qint64 kMaxPrintDecodedBytes = 128LL * 1024 * 1024;
inline constexpr qint64 kMaxPrintPixels = kMaxPrintDecodedBytes / 4;

// What a pasted picture became: its PNG and its thumbnail, or nothing, and
// then `tooLarge` holds the size when that was the reason.
struct PngConversion {
    std::optional<QByteArray> png;
    std::optional<QSize> tooLarge;
    // Cut to the size asked for, from the picture already decoded; null when none was asked.
    QImage thumbnail;
};

// The PNG signature opens the bytes.
bool ehPng(const QByteArray& bytes);

// PNG as it is once it reads whole; any other image the platform reads
// (first frame) converted to PNG; nothing for what cannot be read, or whose
// declared size passes the bounds above. `thumbnail`, when valid, is the
// size in pixels of a thumbnail made beside it (the picture scaled to cover
// it, cut in the middle). Synchronous: the window's thread calls paraPng.
PngConversion convertToPng(const QByteArray& bytes, QSize thumbnail = {});
PngConversion convertToPng(const QImage& image, QSize thumbnail = {});

// convertToPng on a worker thread, resuming on the caller's.
QCoro::Task<PngConversion> paraPng(QByteArray bytes, QSize thumbnail = {});
QCoro::Task<PngConversion> paraPng(QImage image, QSize thumbnail = {});
