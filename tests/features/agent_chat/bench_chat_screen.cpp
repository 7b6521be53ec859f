// How fast the chat screen opens a long conversation and scrolls through it:
// 2,000 messages of the IT assistant's history from the in-process stand-in,
// drawn offscreen. Prints the opening time (construction to the first painted
// frame with every message in the list, and the part of it after the history
// arrived) and frame-time percentiles of scrolling from the end to the top
// (building views on the way) and back (views built).
//
//     cmake --build build/dev --target bench_chat_screen
//     QT_QPA_PLATFORM=offscreen build/dev/bench/bench_chat_screen
#include "app/startup.h"
#include "features/conversations/chat_repository.h"
#include "support/async_test.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"
#include "widgets/message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMessages = 2000;

QString sentence(int i) {
    static const QStringList words{QStringLiteral("impressora"), QStringLiteral("rede"), QStringLiteral("servidor"),
                                   QStringLiteral("reiniciei"), QStringLiteral("fila"), QStringLiteral("teste"),
                                   QStringLiteral("usuário"), QStringLiteral("senha"), QStringLiteral("VPN")};
    QStringList out;
    const int n = 4 + (i * 7) % 40;
    for (int w = 0; w < n; ++w) out << words[(i + w * 3) % words.size()];
    if (i % 9 == 0) out << QStringLiteral("\nSegunda linha da mensagem.");
    return out.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SignedInFixture env;
    if (!env.ready() || !env.signIn()) {
        std::fprintf(stderr, "the stand-in did not start or the sign-in failed\n");
        return 1;
    }
    const QString chatId = QStringLiteral("chat_bench");
    DevAssistantChat chat{chatId, QStringLiteral("Conversa longa"), {}};
    for (int i = 0; i < kMessages; ++i)
        chat.history.append({i % 2 ? QStringLiteral("bot") : QStringLiteral("user"), sentence(i)});
    env.server().seed().chat.chats[SignedInFixture::kAdmin.toLower()].append(chat);

    // The history's own road (the stand-in answers on this same thread).
    QElapsedTimer road;
    road.start();
    const QList<ChatMessage> history =
        runTask(env.services().chatRepository().getHistory(SignedInFixture::kAdmin, chatId));
    const double roadMs = road.nsecsElapsed() / 1e6;

    QWidget window;
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    auto* screen = new AgentScreen(agentScreenDeps(env.services(), [] {}), QStringLiteral("zarvo"), chatId, &window);
    screen->setGeometry(window.rect());
    screen->show();
    qint64 arrived = -1;
    while (screen->conversation().state().entries.size() < kMessages && clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (arrived < 0 && screen->conversation().state().entries.size() >= kMessages) arrived = clock.nsecsElapsed();
    }
    if (arrived < 0) arrived = clock.nsecsElapsed();
    if (screen->conversation().state().entries.size() < kMessages) {
        std::fprintf(stderr, "the history did not arrive\n");
        return 1;
    }
    MessageList* list = screen->messageList();
    list->layoutNow();
    window.repaint();
    const qint64 shown = clock.nsecsElapsed();
    std::printf("history of %lld messages over HTTP from the stand-in alone: %.1f ms\n",
                static_cast<long long>(history.size()), roadMs);
    std::printf("opening %d messages: %.1f ms to the first frame, %.1f ms of it after the history was in the "
                "conversation (%d views built)\n",
                kMessages, shown / 1e6, (shown - arrived) / 1e6, list->builtCount());

    scrollbench::run(window, list);
    std::printf("views built: %d of %d\n", list->builtCount(), kMessages);
    delete screen;
    return 0;
}
