// Reading times of the two long conversation answers, from the wire text to
// the models: a history of 10,000 messages and a list of 10,000 conversations.
//
//   bench_chat_lists [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is <= 20 ms each.

#include "core/json.h"
#include "features/conversations/chat_repository.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 10000;

QByteArray history() {
    QByteArray text = R"({"history":[)";
    for (int i = 0; i < kItems; ++i) {
        if (i) text += ',';
        text += i % 2 ? R"({"role":"bot","content":"Reiniciei o serviço de impressão e limpei a fila; tente de novo )"
                      : R"({"role":"user","content":"A impressora do terceiro andar não imprime desde ontem )";
        text += QByteArray::number(i) + R"("})";
    }
    return text + "]}";
}

QByteArray chats() {
    QByteArray text = R"({"chats":[)";
    for (int i = 0; i < kItems; ++i) {
        if (i) text += ',';
        text += R"({"id":"chat_17159500)" + QByteArray::number(10000 + i) +
                R"(","title":"Impressora do terceiro andar sem rede","agent_id":"zarvo","updated_at":"2024-05-17T13:45:00Z"})";
    }
    return text + "]}";
}

// Best and median of `runs` runs of `work`, in milliseconds; false when it
// did not read every item.
bool measure(const char* name, qsizetype bytes, int runs, const std::function<qsizetype()>& work) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype count = work();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (count != kItems) {
            std::printf("%s: read %lld items instead of %d\n", name, static_cast<long long>(count), kItems);
            return false;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-36s %7.1f KiB  best %6.2f ms  median %6.2f ms\n", name, bytes / 1024.0, times.front(),
                times[times.size() / 2]);
    return true;
}

// The wire text to models, and apart from it the share of the models' readers.
void measureBoth(const char* what, const QByteArray& text, int runs, qsizetype (*read)(const Json&)) {
    const std::string whole = std::string(what) + ", parse and read";
    measure(whole.c_str(), text.size(), runs, [&] {
        const auto parsed = json::parse(text);
        return parsed ? read(*parsed) : -1;
    });
    const auto parsed = json::parse(text);
    if (!parsed) return;
    const std::string models = std::string(what) + ", models only";
    measure(models.c_str(), text.size(), runs, [&] { return read(*parsed); });
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    measureBoth("history, 10000 messages", history(), runs,
                [](const Json& j) { return ChatRepository::historyFrom(j).size(); });
    measureBoth("list, 10000 conversations", chats(), runs,
                [](const Json& j) { return ChatRepository::chatsFrom(j).size(); });
    return 0;
}
