#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include <optional>

// Pictures with more pixels than this are refused before they are decoded
// (their decoding alone takes seconds and hundreds of megabytes).
inline constexpr qint64 kMaxPrintPixels = 40'000'000;

// What a pasted picture became: its PNG, or nothing, and then `tooLarge`
// holds the size when that was the reason.
struct PngConversion {
    std::optional<QByteArray> png;
    std::optional<QSize> tooLarge;
};

// The PNG signature opens the bytes.
bool ehPng(const QByteArray& bytes);

// PNG as it is once it reads whole; any other image the platform reads
// (first frame) converted to PNG; nothing for what cannot be read, or whose
// declared size passes kMaxPrintPixels. Synchronous: the window's thread
// calls paraPng instead.
PngConversion convertToPng(const QByteArray& bytes);
PngConversion convertToPng(const QImage& image);

// convertToPng on a worker thread, resuming on the caller's.
QCoro::Task<PngConversion> paraPng(QByteArray bytes);
QCoro::Task<PngConversion> paraPng(QImage image);
