// Costs of the local conversation store with a full store on disk: two users
// of the computer, each with 50 conversations of 200 messages of about 800
// characters (10,000 messages, some 8 MB each). Times one more message (in a
// full conversation, and in a new one that pushes the oldest out), the list
// of 50 conversations, every assistant's list, a conversation's 200 messages,
// and opening the store.
//
//   bench_local_chat_store [runs] [folder]
//
// Not a test: it prints numbers and always succeeds. Goals: a message <= 2 ms,
// the list of 50 <= 5 ms.

#include "features/conversations/local_chat_store.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

class NoPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString&) const override { return std::nullopt; }
    void setValue(const QString&, const QString&) override {}
    void remove(const QString&) override {}
    QStringList keysStartingWith(const QString&) const override { return {}; }
};

// Moves one millisecond per reading, so every message has its own time.
class SteppingClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(1760000000000 + m_step++); }

private:
    mutable qint64 m_step = 0;
};

const QString kUsers[] = {QStringLiteral("ana.souza@grupodornell.com.br"),
                          QStringLiteral("bruno.lima@grupodornell.com.br")};
const QString kAgent = QStringLiteral("zarvo");

QString textOf(int i) {
    return QStringLiteral("Mensagem %1: a impressora do terceiro andar não imprime e mostra erro de papel. ")
        .arg(i)
        .repeated(10);
}

void report(const char* name, std::vector<double> times, double goal) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    std::printf("%-34s median %7.3f ms  p95 %7.3f ms  max %7.3f ms", name, median, p95, times.back());
    if (goal > 0) std::printf("  goal <= %.0f ms: %s", goal, p95 <= goal ? "ok" : "MISSED");
    std::printf("\n");
}

std::vector<double> timed(int runs, const std::function<void(int)>& step) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        step(r);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    NoPreferences preferences;
    SteppingClock clock;

    auto store = std::make_unique<LocalChatStore>(folder, preferences, clock);
    QElapsedTimer filling;
    filling.start();
    int written = 0;
    for (const QString& user : kUsers)
        for (int c = 0; c < LocalChatStore::kMaxConversations; ++c)
            for (int m = 0; m < LocalChatStore::kMaxMessages; ++m)
                store->append(kAgent, QStringLiteral("chat_%1").arg(c), m % 2 ? ChatRole::agent : ChatRole::user,
                              textOf(written++), user);
    const QString file = QDir(folder).filePath(LocalChatStore::kFileName);
    std::printf("filled %d messages in %.1f s; %s %.1f MB (+ WAL %.1f MB)\n", written, filling.elapsed() / 1000.0,
                qPrintable(LocalChatStore::kFileName), QFileInfo(file).size() / 1e6,
                QFileInfo(file + QStringLiteral("-wal")).size() / 1e6);

    const QString& ana = kUsers[0];
    report("append, full conversation",
           timed(runs, [&](int r) {
               store->append(kAgent, QStringLiteral("chat_%1").arg(r % 50), ChatRole::user, textOf(r), ana);
           }),
           2);
    std::size_t listed = 0;
    report("chats: the list of 50", timed(runs, [&](int) { listed += store->chats(ana, kAgent).size(); }), 5);
    report("allChats", timed(runs, [&](int) { listed += store->allChats(ana).size(); }), 5);
    report("messages: 200 of one conversation", timed(runs, [&](int r) {
               listed += store->messages(ana, kAgent, QStringLiteral("chat_%1").arg(r % 50)).size();
           }),
           0);
    report("append, new conversation (evicts)",
           timed(runs, [&](int r) {
               store->append(kAgent, QStringLiteral("new_%1").arg(r), ChatRole::user, textOf(r), ana);
           }),
           2);
    report("open the store", timed(std::min(runs, 50), [&](int) {
               store.reset();
               store = std::make_unique<LocalChatStore>(folder, preferences, clock);
           }),
           0);
    std::printf("(%zu rows read)\n", listed);
    return 0;
}
