// Frame times of the login screen's moving background on the software
// renderer: the hexagon field over the brand gradient, with and without a
// frosted card over it that shows the field blurred.
//
//   bench_hex_field [frames] [width] [height]
//
// Not a test: it prints numbers and always succeeds.

#include "widgets/hex_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor gold = QColor::fromRgba(0xFFB8A574);

// The brand's radial gradient, drawn once per size and then copied.
class Backdrop : public QWidget {
public:
    // Both counters run on until main resets them, which it does before each incremental
    // measurement.
    int paints = 0;
    qint64 paintedPixels = 0;
    const QPixmap& picture() {
        // The cache is keyed on size alone. FrostedCard reads the same pixmap, so neither user
        // pays for the gradient again until the widget is resized.
        if (m_cache.size() != size()) {
            m_cache = QPixmap(size());
            QPainter p(&m_cache);
            QRadialGradient g(QPointF(width() * 0.35, height() * 0.35), qMax(width(), height()) * 0.9);
            g.setColorAt(0, QColor(0x4D6973));
            g.setColorAt(0.5, QColor(0x3B5059));
            g.setColorAt(1, QColor(0x2A3B43));
            p.fillRect(rect(), g);
        }
        return m_cache;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        // The rectangles of a QRegion don't overlap, so their areas add up to the pixels really
        // repainted.
        for (const QRect& r : event->region()) paintedPixels += qint64(r.width()) * r.height();
        QPainter p(this);
        for (const QRect& r : event->region()) p.drawPixmap(r, picture(), r);
    }

private:
    QPixmap m_cache;
};

// Three box blurs in each direction: close enough to a Gaussian.
void boxBlur(QImage& image, int radius) {
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();
    // Steps are counted in pixels, not bytes, which holds only for 32-bit formats such as the
    // premultiplied one used here.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* px = reinterpret_cast<QRgb*>(bits);
    // Each line is copied here first, because the results overwrite the image while the sliding
    // window still needs the old values.
    std::vector<QRgb> line(qMax(w, h));
    const int d = 2 * radius + 1;
    // Blurs m lines of n pixels: step leads to the next pixel within a line, next to the start of
    // the following line. Swapping the two turns the row pass into the column pass.
    auto pass = [&](int n, int m, qsizetype step, qsizetype next) {
        for (int j = 0; j < m; ++j) {
            QRgb* row = px + j * next;
            for (int i = 0; i < n; ++i) line[i] = row[i * step];
            int sa = 0, sr = 0, sg = 0, sb = 0;
            auto add = [&](QRgb c, int s) {
                sa += s * int(qAlpha(c));
                sr += s * int(qRed(c));
                sg += s * int(qGreen(c));
                sb += s * int(qBlue(c));
            };
            // Fills the window for pixel 0, repeating the edge pixel beyond the end: with radius 2
            // it adds line[0] three times, then line[1] and line[2].
            for (int k = -radius; k <= radius; ++k) add(line[qBound(0, k, n - 1)], 1);
            for (int i = 0; i < n; ++i) {
                // Averaging premultiplied channels, alpha included, keeps each colour no greater
                // than its alpha, even after the division rounds down.
                row[i * step] = qRgba(sr / d, sg / d, sb / d, sa / d);
                // Sliding on drops one pixel and adds one, so the cost per pixel doesn't grow with
                // the radius. At i = 0 and radius 2, line[0] leaves and line[3] enters.
                add(line[qBound(0, i - radius, n - 1)], -1);
                add(line[qBound(0, i + radius + 1, n - 1)], 1);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(w, h, 1, stride);  // rows
        pass(h, w, stride, 1);  // columns
    }
}

// A stand-in for the sign-in card: what lies behind it (gradient and field)
// drawn at a quarter of the size, blurred and scaled up, cut to the card's
// rounded shape, under a translucent white fill and border. Shape and chrome
// never change, so they are drawn once; each frame redoes only the blur.
class FrostedCard : public QWidget {
public:
    FrostedCard(Backdrop* backdrop, HexField* field, QWidget* parent)
        : QWidget(parent), m_backdrop(backdrop), m_field(field) {
        // The blur depends on the field's position, so a new value repaints the whole card.
        connect(field, &HexField::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Has to equal the scale in prepare(), which sizes m_small.
        constexpr qreal scale = 0.25;
        if (m_frame.size() != size()) prepare();
        // The geometry is in the parent's coordinates. It picks the right part of gradient and
        // field only while the backdrop is the parent and the field fills it from its origin.
        const QRect area = geometry();
        {
            // The block ends this painter before boxBlur writes to the image's bits directly.
            QPainter p(&m_small);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(m_small.rect(), m_backdrop->picture(), area);
            // Maps window coordinates onto the small image so the field can paint in its own: for
            // a card at (734, 210) sized 420x380, that corner lands on (0, 0) and the opposite one
            // on (105, 95).
            p.scale(scale, scale);
            p.translate(-area.topLeft());
            m_field->paintField(p, QRegion(area));
        }
        // Radius 2 at quarter size spreads about as far as 8 pixels would at full size.
        boxBlur(m_small, 2);
        {
            QPainter p(&m_frame);
            // Source mode replaces what the reused m_frame holds, be it the last frame or its
            // uninitialised first contents.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(m_frame.rect(), m_small);
            // Keeps the picture only as far as m_shape is opaque; the shape's colour plays no
            // part. The chrome goes on afterwards, so its soft edges aren't cut a second time.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, m_shape);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(0, 0, m_chrome);
        }
        QPainter(this).drawImage(0, 0, m_frame);
    }

private:
    void prepare() {
        constexpr qreal scale = 0.25;
        // Rounding up keeps a last partial pixel when a side isn't a multiple of four.
        m_small = QImage(qCeil(width() * scale), qCeil(height() * scale),
                         QImage::Format_ARGB32_Premultiplied);
        m_frame = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainterPath shape;
        // The half-pixel inset centres the one-pixel border on pixel centres, so its straight
        // edges stay sharp and inside the image.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        m_shape = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_shape.fill(Qt::transparent);
        // Copied while still transparent, before the shape is filled in.
        m_chrome = m_shape;
        QPainter s(&m_shape);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillPath(shape, Qt::black);
        QPainter c(&m_chrome);
        c.setRenderHint(QPainter::Antialiasing);
        c.fillPath(shape, QColor(255, 255, 255, 20));
        c.setPen(QPen(QColor(255, 255, 255, 46), 1));
        c.drawPath(shape);
    }

    Backdrop* m_backdrop;
    HexField* m_field;
    QImage m_small, m_frame, m_shape, m_chrome;
};

struct Stats {
    double mean, p95, max;
};

// Needs at least one frame, which main ensures. The 20 warm-up calls aren't timed, but they do
// count in the backdrop's counters.
Stats measure(int frames, const std::function<void(int)>& frame) {
    for (int i = 0; i < 20; ++i) frame(i);  // warm caches
    std::vector<double> ms;
    ms.reserve(frames);
    QElapsedTimer clock;
    for (int i = 0; i < frames; ++i) {
        clock.start();
        frame(i);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    // With 600 frames the p95 index is 570, the 571st shortest time; the min keeps the index
    // inside the list.
    return {sum / frames, ms[std::min<size_t>(ms.size() - 1, size_t(ms.size() * 0.95))], ms.back()};
}

void print(const char* name, const Stats& s) {
    std::printf("%-58s mean %6.3f ms   p95 %6.3f ms   max %6.3f ms\n", name, s.mean, s.p95, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which picks the platform then; a value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 600;
    const QSize size(argc > 2 ? atoi(argv[2]) : 1280, argc > 3 ? atoi(argv[3]) : 800);
    // One frame at 60 Hz moves the 30 s loop on by 1/1800.
    auto tOf = [](int i) { return std::fmod(0.137 + i / 1800.0, 1.0); };

    Backdrop window;
    window.resize(size);
    // The window owns both children. The card is created after the field, so it is stacked above
    // it.
    auto* field = new HexField(36, gold, &window);
    field->resize(size);
    auto* card = new FrostedCard(&window, field, &window);
    const QSize cardSize(420, 380);
    // Centres the card in the right 11/21 of the window: at 1280 wide, 609 + (670 - 420) / 2 gives
    // x = 734.
    card->setGeometry(size.width() * 10 / 21 + (size.width() * 11 / 21 - cardSize.width()) / 2,
                      (size.height() - cardSize.height()) / 2, cardSize.width(), cardSize.height());

    std::printf("%d frames of %dx%d, 36 hexagons, software rendering (%s)\n", frames, size.width(),
                size.height(), qPrintable(QGuiApplication::platformName()));

    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    card->hide();
    print("whole frame: gradient + field", measure(frames, [&](int i) {
              field->setValue(tOf(i));
              // render() draws the whole widget tree whatever is marked as changed, leaving out a
              // hidden card.
              window.render(&target);
          }));
    card->show();
    print("whole frame: gradient + field + frosted card", measure(frames, [&](int i) {
              field->setValue(tOf(i));
              window.render(&target);
          }));

    // As the screen really repaints: only what the field marks as changed,
    // through the window's backing store.
    window.show();
    // Gets the first full paint done before anything is timed or counted.
    app.processEvents();
    auto incremental = [&](int i) {
        field->setValue(tOf(i));
        // Delivers the pending repaint at once, so the painting falls inside the timed call.
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    };
    card->hide();
    app.processEvents();
    window.paints = 0;
    window.paintedPixels = 0;
    print("changed patches only: gradient + field", measure(frames, incremental));
    // Divides by frames + 20 because the warm-up repaints were counted too.
    const double fieldShare = double(window.paintedPixels) / (frames + 20) / (size.width() * size.height());
    card->show();
    app.processEvents();
    window.paints = 0;
    window.paintedPixels = 0;
    print("changed patches only: gradient + field + frosted card", measure(frames, incremental));
    const double cardShare = double(window.paintedPixels) / (frames + 20) / (size.width() * size.height());
    // The paint count covers the run with the card only, as it was reset just before.
    std::printf("share of the window repainted per frame: %.1f %% without the card, %.1f %% with it"
                " (%d paints of the backdrop)\n",
                100 * fieldShare, 100 * cardShare, window.paints);
    return 0;
}
