// Parse times of wire JSON on the road every answer takes (json::parse): a
// list of 10,000 conversation-like items and one object with 10,000 keys,
// where member lookup by key decides whether parsing stays linear.
//
//   bench_json [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is <= 20 ms each.

#include "core/json.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kItems = 10000;

QByteArray listOfItems() {
    QByteArray text = "[";
    for (int i = 0; i < kItems; ++i) {
        if (i) text += ',';
        text += R"({"id":"conversa-)" + QByteArray::number(i) +
                R"(","title":"Impressora do terceiro andar sem rede","agent_id":"zarvo",)"
                R"("updated_at":"2024-05-17T13:45:00Z","message_count":)" +
                QByteArray::number(i % 40) + R"(,"pinned":false,"score":12.0})";
    }
    return text + ']';
}

QByteArray objectWithManyKeys() {
    QByteArray text = "{";
    for (int i = 0; i < kItems; ++i) {
        if (i) text += ',';
        text += "\"usuario." + QByteArray::number(i) + "@grupodornell.com.br\":" + QByteArray::number(i);
    }
    return text + '}';
}

// Best and median of `runs` parses, in milliseconds.
void measure(const char* name, const QByteArray& text, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const auto parsed = json::parse(text);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!parsed || parsed->size() != std::size_t(kItems)) {
            std::printf("%s: parse failed\n", name);
            return;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-28s %7.1f KiB  best %6.2f ms  median %6.2f ms\n", name, text.size() / 1024.0,
                times.front(), times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    measure("list of 10,000 items", listOfItems(), runs);
    measure("object of 10,000 keys", objectWithManyKeys(), runs);
    return 0;
}
