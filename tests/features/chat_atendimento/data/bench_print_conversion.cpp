// Pasted pictures as large as screenshots get: the time their conversion to
// PNG takes, the window thread's CPU time over it and the longest the event
// loop went without a turn, converted on a worker (paraPng) and, for the
// yardstick, on the window's thread (convertToPng). Run by hand
// (docs/PERFORMANCE.md).
#include "features/chat_atendimento/data/print_imagem.h"
#include "support/picture_bytes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A screenshot-like picture: bands of colour and some text.
QByteArray screenshot(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 236));
    QPainter p(&image);
    for (int y = 0; y < h; y += 120) p.fillRect(0, y, w, 40, QColor(40 + y % 200, 90, 160));
    p.setPen(Qt::black);
    for (int y = 60; y < h; y += 120) p.drawText(20, y, QStringLiteral("Impressora sem rede, segue o erro 0x%1").arg(y));
    p.end();
    return picturebytes::encodedAs(image, format);
}

struct Measure {
    double clockMs = 0;
    double windowCpuMs = 0;
    double longestStallMs = 0;
};

Measure onWorker(const QByteArray& bytes) {
    Measure m;
    QElapsedTimer clock;
    QElapsedTimer sinceTurn;
    QTimer ticker;  // a turn every 2 ms while the loop is free
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        m.longestStallMs = std::max(m.longestStallMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    QEventLoop loop;
    const double cpu0 = threadCpuMs();
    clock.start();
    sinceTurn.start();
    ticker.start();
    auto task = paraPng(bytes);
    task.then([&](const PngConversion&) { loop.quit(); });
    loop.exec();
    m.clockMs = double(clock.nsecsElapsed()) / 1e6;
    m.windowCpuMs = threadCpuMs() - cpu0;
    return m;
}

Measure onWindowThread(const QByteArray& bytes) {
    Measure m;
    QElapsedTimer clock;
    const double cpu0 = threadCpuMs();
    clock.start();
    (void)convertToPng(bytes);
    m.clockMs = double(clock.nsecsElapsed()) / 1e6;
    m.windowCpuMs = threadCpuMs() - cpu0;
    m.longestStallMs = m.clockMs;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const struct {
        const char* name;
        QByteArray bytes;
    } inputs[] = {
        {"JPEG 7680x2160", screenshot(7680, 2160, "JPEG")},
        {"JPEG 7680x4320", screenshot(7680, 4320, "JPEG")},
        {"PNG 7680x4320", screenshot(7680, 4320, "PNG")},
        {"GIF of 48 bytes, 1129x8200", picturebytes::tinyGif(1129, 8200)},
    };
    std::printf("%-28s %12s %12s %12s | %12s %12s\n", "", "worker ms", "window CPU", "stall ms", "window ms",
                "window CPU");
    for (const auto& input : inputs) {
        Measure worker{}, window{};
        for (int i = 0; i < 3; ++i) {  // the best of three
            const Measure w = onWorker(input.bytes);
            const Measure s = onWindowThread(input.bytes);
            if (i == 0 || w.longestStallMs < worker.longestStallMs) worker = w;
            if (i == 0 || s.clockMs < window.clockMs) window = s;
        }
        std::printf("%-28s %12.1f %12.1f %12.1f | %12.1f %12.1f\n", input.name, worker.clockMs, worker.windowCpuMs,
                    worker.longestStallMs, window.clockMs, window.windowCpuMs);
    }
    return 0;
}
