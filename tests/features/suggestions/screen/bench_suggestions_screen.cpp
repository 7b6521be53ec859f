// How fast the IT inbox opens on 1,000 EFs of both kinds and scrolls through
// them, against the in-process stand-in, offscreen. Prints the time from
// construction to the first painted frame and frame-time percentiles (clock
// and the window thread's processor time) of scrolls at 60 Hz from the top
// to the end (cards made on the way), back, and down again.
//
//     cmake --build build/dev-release --target bench_suggestions_screen
//     QT_QPA_PLATFORM=offscreen build/dev-release/bench/bench_suggestions_screen [--card]
//
// With --card only one card of each kind is weighed (heap and widgets).
//
// Not a test: it prints numbers and always succeeds. Goals: first frame
// <= 100 ms, scroll frames <= 8 ms at p99.
#include "app/services.h"
#include "core/async/detached.h"
#include "design_system/molecules/snack_bar.h"
#include "features/suggestions/screen/suggestions_screen.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <malloc.h>

namespace {

constexpr int kSuggestions = 1000;

double heapKb() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// One card of `suggestion` alone, made at `width` in `column`, shown and
// painted: the heap it takes, and its widgets by class.
void weighCard(SuggestionsScreen& screen, const Suggestion& suggestion, const EfReviewDeps& deps, QWidget* column,
               int width) {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const double before = heapKb();
    auto* card = new SuggestionCard(suggestion, deps, nullptr, &screen, column);
    card->resize(width, card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height());
    card->move(0, -10000);
    card->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage ground(card->size(), QImage::Format_ARGB32_Premultiplied);
    card->render(&ground);
    ground = QImage();
    const double after = heapKb();
    QMap<QByteArray, int> kinds;
    int sheets = 0;
    const QList<QWidget*> parts = card->findChildren<QWidget*>();
    for (QWidget* w : parts) {
        ++kinds[w->metaObject()->className()];
        sheets += !w->styleSheet().isEmpty();
    }
    std::printf("one %s card: %.0f KB, %lld widgets (%d with a style sheet of their own):",
                suggestion.category == SuggestionCategory::bot ? "new-assistant" : "improvement", after - before,
                qlonglong(parts.size()), sheets);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) std::printf(" %s %d,", it.key().constData(), it.value());
    std::printf("\n");
    delete card;
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?\n");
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

    std::printf("inbox of %d EFs\n", kSuggestions);
    std::printf("first frame: %.1f ms (goal <= 100)\n", firstFrame);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    // At 60 Hz with the event loop turning between frames, as a wheel
    // scrolls: down making the cards, up over them (or over the ones given
    // back, made again), and down once more.
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("suggestionsList"));
    if (!app.arguments().contains(QStringLiteral("--card"))) {
        scrollbench::scroll(scroll, 60, "scroll down, 60 Hz", 16);
        scrollbench::scroll(scroll, -60, "scroll up, 60 Hz", 16);
        scrollbench::scroll(scroll, 60, "scroll down again, 60 Hz", 16);
    }
    std::printf("%lld cards held at the end; load %s", qlonglong(screen->cards().size()), loadAverage().constData());
    if (const SuggestionCard* shown = screen->cards().value(0)) {
        const QList<Suggestion>& listed = notifier.state().suggestions;
        for (SuggestionCategory kind : {SuggestionCategory::melhoria, SuggestionCategory::bot}) {
            const auto of = std::find_if(listed.cbegin(), listed.cend(),
                                         [kind](const Suggestion& s) { return s.category == kind; });
            if (of != listed.cend()) weighCard(*screen, *of, deps, shown->parentWidget(), shown->width());
        }
    }
    delete screen;
    return 0;
}
