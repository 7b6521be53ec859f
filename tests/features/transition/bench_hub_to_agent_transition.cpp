// Times one frame of the card-to-page morph as the overlay paints it (the
// picture below, then the growing page) on a 1280 x 800 window, over the
// whole run, on the clock and in the thread's own processor time (which a
// busy machine does not inflate), and fails when a frame's processor time
// reaches 8 ms.
//
//   cmake --build build/dev --target bench_hub_to_agent_transition
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_hub_to_agent_transition [runs]
#include "features/agents/dornell_agent.h"
#include "features/transition/hub_to_agent_transition.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr QSize kWindow(1280, 800);
constexpr int kFramesPerRun = 60;  // 420 ms at about 144 frames a second
constexpr double kBudgetMs = 8;

// Pictures with some detail, as grabbed pages have.
QPixmap picture(const QColor& from, const QColor& to) {
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, kWindow.width(), kWindow.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setPen(Qt::black);
    for (int y = 20; y < kWindow.height(); y += 40) p.drawText(20, y, QStringLiteral("Olá! Sou o Zarvo. Por onde começamos?"));
    p.end();
    return QPixmap::fromImage(image);
}

double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stats {
    double median = 0, p95 = 0, max = 0;
};

Stats statsOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[size_t(double(ms.size() - 1) * 0.95)], ms.back()};
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QPixmap below = picture(QColor(0xF6, 0xF7, 0xF8), QColor(0xE0, 0xE4, 0xE8));
    const QPixmap page = picture(QColor(0xF2, 0xFB, 0xFE), QColor(0xE5, 0xF5, 0xFA));
    QImage surface(kWindow, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(QPointF(0, 0), QSizeF(kWindow));

    struct Case {
        const char* name;
        QRectF card;
    };
    const Case cases[] = {{"from a card", QRectF(64, 180, 260, 200)},
                          {"from a recent conversation", QRectF(16, 520, 240, 48)}};
    bool withinBudget = true;
    for (const Case& c : cases) {
        std::vector<double> clockMs, cpuMs;
        std::vector<double> tinted, revealing;  // processor time with v up to 0.35, and after
        for (int run = 0; run < runs; ++run) {
            // A new morph per run, as each opening makes: its shadows are drawn anew.
            const auto morph = HubToAgentTransition::forAgent(agents::builtInAgents().first(), c.card, false);
            for (int i = 0; i <= kFramesPerRun; ++i) {
                const double v = double(i) / kFramesPerRun;
                QElapsedTimer clock;
                clock.start();
                const double cpuStart = threadCpuMs();
                {
                    QPainter painter(&surface);
                    painter.drawPixmap(area, below, QRectF(below.rect()));
                    morph.paint(painter, area, page, v);
                }
                const double cpu = threadCpuMs() - cpuStart;
                clockMs.push_back(double(clock.nsecsElapsed()) / 1e6);
                cpuMs.push_back(cpu);
                (v <= 0.35 ? tinted : revealing).push_back(cpu);
            }
        }
        const Stats wall = statsOf(clockMs);
        const Stats cpu = statsOf(cpuMs);
        std::printf("%s, %d runs of %d frames\n", c.name, runs, kFramesPerRun + 1);
        std::printf("  clock:          median %.2f ms, p95 %.2f ms, max %.2f ms\n", wall.median, wall.p95, wall.max);
        std::printf("  processor time: median %.2f ms, p95 %.2f ms, max %.2f ms\n", cpu.median, cpu.p95, cpu.max);
        std::printf("    under the whole tint median %.2f ms; page showing median %.2f ms, max %.2f ms\n",
                    statsOf(tinted).median, statsOf(revealing).median, statsOf(revealing).max);
        if (cpu.max >= kBudgetMs) withinBudget = false;
    }
    std::printf("%s: every frame under %.0f ms\n", withinBudget ? "met" : "missed", kBudgetMs);
    return withinBudget ? 0 : 1;
}
