// Parse time of a custom-bot catalogue of 10,000 bots: the answer's text
// through json::parse and into CustomBot values, as BotRepository reads it.
//
//   bench_custom_bots [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is <= 20 ms.

#include "core/json.h"
#include "features/agents/custom_bot.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBots = 10000;

// Builds valid JSON whose fields vary with the index, so the entries are not all alike: bots 0, 3,
// 6 and so on carry a photo path and the others null, and odd ones are restricted. The largest
// accent adds 9999 * 97 = 969903 to 0xFF000000, which leaves the top byte at FF.
QByteArray catalogue() {
    QByteArray text = R"({"bots":[)";
    for (int i = 0; i < kBots; ++i) {
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i);
        text += R"({"id":"bot-)" + n + R"(","name":"Assistente )" + n +
                R"(","role":"Suprimentos e compras","accent_color":)" + QByteArray::number(0xFF000000u + i * 97) +
                R"(,"photo_path":)" + (i % 3 ? QByteArray("null") : "\"/static/agent-photos/bot-" + n + "?v=2\"") +
                R"(,"webhook_url":"https://automacao.grupodornell.com.br/webhook/bot-)" + n +
                R"(","created_by":"carolina.menezes@grupodornell.com.br","created_at":"2024-03-11T09:30:00Z",)"
                R"("restricted":)" + (i % 2 ? "true" : "false") + R"(,"agentic":false})";
    }
    return text + "]}";
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi, and max raises it to 1, so the medians below
    // never index an empty vector.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QByteArray text = catalogue();
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> totals, reads;
    qsizetype count = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<Json> body = json::parse(text);
        // The timer keeps running, so total minus this reading is the time spent building the
        // CustomBot values.
        const qint64 parsed = timer.nsecsElapsed();
        const QList<CustomBot> bots = custom_bots::fromListAnswer(*body, now);
        const qint64 total = timer.nsecsElapsed();
        totals.push_back(double(total) / 1e6);
        reads.push_back(double(total - parsed) / 1e6);
        count = bots.size();
    }
    // Each series is sorted on its own, so the two medians may come from different runs. With 15
    // runs index 7 is the middle; an even count takes the upper of the two middle values.
    std::sort(totals.begin(), totals.end());
    std::sort(reads.begin(), reads.end());
    std::printf("custom bots: %lld bots, %.1f KiB, median %.2f ms (of which reading the models %.2f ms) "
                "over %d runs, best %.2f ms\n",
                static_cast<long long>(count), double(text.size()) / 1024.0, totals[totals.size() / 2],
                reads[reads.size() / 2], runs, totals.front());
    return 0;
}
