// The announcement mural with 500 due announcements, a fifth of them with
// an image, a PDF and a document, from the in-process stand-in: opening it
// to its first frame over the loaded list, scrolling it a step a frame from
// top to bottom, and a reload that changes nothing.
//
//   cmake --build build/dev-release --target bench_mural
//   QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_mural
//
// Not a test: it prints numbers and always succeeds.

#include "app/services.h"
#include "design_system/theme/theme.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/views/mural_overlay.h"
#include "support/async_test.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <cstdio>

using scrollbench::percentiles;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    DevAnnouncementsSeed& seed = env.server().seed().announcements;
    seed.announcements.clear();
    for (int i = 0; i < 500; ++i) {
        const QByteArray id = "av-" + QByteArray::number(1000 + i);
        const QByteArray title = "Aviso " + QByteArray::number(i) + " — manutenção programada da rede";
        const QByteArray day = QByteArray::number(10 + i % 18);
        Json a = DevAnnouncementsSeed::make(id.constData(), title.constData(),
                                            "A VPN ficará indisponível no sábado, das 22h às 2h. Salve seu trabalho "
                                            "antes e avise a equipe sobre a janela de manutenção.",
                                            "Todas", ("2026-11-" + day + "T09:00:00.000Z").constData());
        if (i % 5 == 0) {
            Json paths = Json::array();
            for (const char* name : {"11__cartaz-vpn.png", "13__Comunicado.pdf", "14__politica__de__acesso.docx"})
                paths.push_back(json::fromQString(DevAnnouncementAttachments::kPath + QLatin1String(name)));
            a["attachment_paths"] = paths;
        }
        seed.announcements << a;
    }
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    AnnouncementList& list = env.services().announcements();
    runTask(list.load(), std::chrono::seconds(60));
    std::printf("%lld announcements in the list; software rendering (%s)\n",
                static_cast<long long>(list.state().avisos.size()), qPrintable(QGuiApplication::platformName()));

    QWidget window;
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();

    // Opening over the loaded list: build, lay out and paint the first frame.
    QList<double> opening;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto* mural = new MuralOverlay(QStringLiteral("Tecnologia da Informação"), [] {}, list, &window,
                                       &env.services().announcementAttachments());
        mural->setGeometry(1280 - MuralOverlay::kWidth, 0, MuralOverlay::kWidth, 800);
        mural->show();
        window.repaint();
        opening.append(clock.nsecsElapsed() / 1e6);
        delete mural;
        QApplication::processEvents();
    }
    percentiles("opening to the first frame", opening);

    auto* mural = new MuralOverlay(QStringLiteral("Tecnologia da Informação"), [] {}, list, &window,
                                   &env.services().announcementAttachments());
    mural->setGeometry(1280 - MuralOverlay::kWidth, 0, MuralOverlay::kWidth, 800);
    mural->show();
    window.repaint();
    // Let the thumbnails and sizes come in before scrolling.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);

    auto* area = mural->findChild<QScrollArea*>();
    if (!area) {
        std::fprintf(stderr, "no scroll area in the mural\n");
        return 1;
    }
    QScrollBar* bar = area->verticalScrollBar();
    // Each frame a step down and the repaint, on the clock and in the UI
    // thread's processor time; first with the event loop turned between
    // frames at 60 Hz (cards made ahead in idle turns), then back to the top
    // and down again with no turn of the loop, the first figures' method.
    const auto scrollDown = [&](const char* what, int periodMs) {
        QList<double> frames, cpu;
        for (int i = 0; i < 2000 && bar->value() < bar->maximum(); ++i) {
            QElapsedTimer frame;
            frame.start();
            const double cpuStart = frametiming::threadCpuMs();
            bar->setValue(bar->value() + 120);
            area->viewport()->repaint();
            frames.append(frame.nsecsElapsed() / 1e6);
            cpu.append(frametiming::threadCpuMs() - cpuStart);
            while (frame.elapsed() < periodMs) {
                QApplication::processEvents(QEventLoop::AllEvents, int(periodMs - frame.elapsed()));
                if (frame.elapsed() < periodMs) QThread::usleep(200);
            }
        }
        percentiles(what, frames);
        percentiles("  in the UI thread's processor time", cpu);
    };
    scrollDown("scrolling down, loop idle", 16);
    bar->setValue(0);
    window.repaint();
    scrollDown("scrolling down again, no idle", 0);

    const int built = mural->cardsBuilt();
    QElapsedTimer reload;
    reload.start();
    runTask(list.load(), std::chrono::seconds(60));
    window.repaint();
    std::printf("a reload that changes nothing: %.1f ms, %d cards built\n", reload.nsecsElapsed() / 1e6,
                mural->cardsBuilt() - built);
    std::printf("goals: opening <= 100 ms, scrolling frames <= 8 ms at p95, no card built by the reload\n");
    delete mural;
    return 0;
}
