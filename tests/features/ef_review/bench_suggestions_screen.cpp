// How fast the IT inbox opens on 1,000 EFs of both kinds and scrolls through
// them, against the in-process stand-in, offscreen. Prints the time from
// construction to the first painted frame and frame-time percentiles of a
// scroll from the top to the end (cards made on the way) and back.
//
//     cmake --build build/dev --target bench_suggestions_screen
//     QT_QPA_PLATFORM=offscreen build/dev/bench/bench_suggestions_screen
//
// Not a test: it prints numbers and always succeeds. Goals: first frame
// <= 100 ms, scroll frames <= 8 ms.
#include "app/services.h"
#include "core/async/detached.h"
#include "features/ef_review/suggestions_screen.h"
#include "features/suggestions/suggestions_notifier.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSuggestions = 1000;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SignedInFixture env;
    if (!env.ready() || !env.signIn()) {
        std::fprintf(stderr, "no stand-in\n");
        return 0;
    }
    QList<Json>& all = env.server().seed().suggestions.suggestions;
    const QList<Json> seeded = all;
    all.clear();
    for (int i = 0; i < kSuggestions; ++i) {
        Json s = seeded.at(i % seeded.size());
        s["id"] = "ef-" + std::to_string(i);
        all << s;
    }
    SuggestionsNotifier& notifier = env.services().suggestions();
    detached(notifier.load(true), QStringLiteral("bench"));
    if (!QTest::qWaitFor([&] { return notifier.state().hasData(); }, 20000)) return 0;

    EfReviewDeps deps;
    deps.suggestions = &notifier;
    deps.repository = &env.services().suggestionRepository();
    deps.clock = &env.services().clock();
    QElapsedTimer opening;
    opening.start();
    auto* screen = new SuggestionsScreen(deps);
    screen->resize(1000, 820);
    screen->show();
    screen->repaint();
    const double firstFrame = opening.nsecsElapsed() / 1e6;

    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("suggestionsList"));
    QScrollBar* bar = scroll->verticalScrollBar();
    std::vector<double> down, up;
    QElapsedTimer frame;
    // Until every card is made and the end is reached; the layout settles between frames.
    for (int guard = 0; guard < 100000 && (screen->cards().size() < kSuggestions || bar->value() < bar->maximum());
         ++guard) {
        QCoreApplication::processEvents();
        frame.start();
        bar->setValue(bar->value() + 60);
        screen->repaint();
        down.push_back(frame.nsecsElapsed() / 1e6);
    }
    while (bar->value() > 0) {
        frame.start();
        bar->setValue(bar->value() - 60);
        screen->repaint();
        up.push_back(frame.nsecsElapsed() / 1e6);
    }
    std::printf("inbox of %d EFs, %lld cards made\n", kSuggestions, qlonglong(screen->cards().size()));
    std::printf("first frame: %.1f ms (goal <= 100)\n", firstFrame);
    std::printf("scroll down: %zu frames, p50 %.2f, p95 %.2f, max %.2f ms (goal <= 8)\n", down.size(),
                percentile(down, 0.5), percentile(down, 0.95), percentile(down, 1.0));
    std::printf("scroll up:   %zu frames, p50 %.2f, p95 %.2f, max %.2f ms\n", up.size(), percentile(up, 0.5),
                percentile(up, 0.95), percentile(up, 1.0));
    delete screen;
    return 0;
}
