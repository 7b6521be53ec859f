// Frame times of the whole home screen with 50 assistants (the four built-in
// ones and 46 custom bots from the in-process stand-in) while its cards fade
// in one after the other: first the entrance of the cells on screen, then a
// steady scroll to the end that brings every later cell in with its own
// fade, on the software renderer, as the event loop really paints them.
//
//   cmake --build build/dev --target bench_hub
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_hub
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/agents/all_agents_provider.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/views/hub_views.h"
#include "support/frame_timing.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

using frametiming::report;
using frametiming::TimedWindow;

namespace {

void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    QList<DevBot>& bots = env.server().seed().agents.bots;
    const DevBot model = bots.last();
    bots.clear();
    for (int i = 0; i < 46; ++i) {
        DevBot bot = model;
        bot.id = QStringLiteral("bot-%1").arg(i + 1);
        bot.name = QStringLiteral("Assistente %1").arg(i + 1);
        bot.accentColor = 0xFF000000 | ((0x2F855A + i * 0x0A1B2C) & 0xFFFFFF);
        bots << bot;
    }
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    Services& services = env.services();
    QElapsedTimer wait;
    wait.start();
    while (services.allAgents().value().size() < 50 && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%lld assistants; software rendering (%s)\n",
                static_cast<long long>(services.allAgents().value().size()), qPrintable(QGuiApplication::platformName()));

    // What one cell's first picture costs: a card laid out and painted for the first time.
    {
        std::vector<double> first;
        for (int i = 0; i < 20; ++i) {
            AgentCard card(services.allAgents().value().at(i), true);
            card.resize(340, 300);
            QElapsedTimer one;
            one.start();
            const QPixmap picture = card.grab();
            first.push_back(one.nsecsElapsed() / 1e6);
        }
        report("a card's first picture (fresh card)", first, 0);
    }

    TimedWindow window;
    window.resize(1440, 900);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer built;
    built.start();
    auto* hub = new HubScreen(hubScreenDeps(services));
    column->addWidget(hub);
    window.show();
    QCoreApplication::processEvents();
    std::printf("built and laid out, first frame: %.1f ms\n", built.nsecsElapsed() / 1e6);

    // The cells on screen come in, 60 ms apart, each over 500 ms.
    window.clear();
    runFor(1400);
    report("entrance of the cells on screen, 1440x900", window.frames, 1.4);
    report("  the same, UI thread's processor time", window.cpu, 1.4);

    // Scrolling to the end brings the others in, each with its fade.
    QScrollBar* bar = hub->scrollArea()->verticalScrollBar();
    window.clear();
    QElapsedTimer scrolling;
    scrolling.start();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 12);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        runFor(8);
    }
    runFor(3500);  // the last cells wait 60 ms x their place before they fade
    const double seconds = scrolling.elapsed() / 1000.0;
    report("scrolling to the end while cells fade in", window.frames, seconds);
    report("  the same, UI thread's processor time", window.cpu, seconds);
    int shown = 0;
    for (int i = 0; i < hub->grid()->cards().size(); ++i) shown += hub->grid()->cellOpacity(i) >= 1.0;
    std::printf("cells faded in: %d of %lld\n", shown, static_cast<long long>(hub->grid()->cards().size()));
    delete hub;
    return 0;
}
