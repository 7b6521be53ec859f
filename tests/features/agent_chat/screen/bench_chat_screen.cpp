// How fast the chat screen opens a long conversation and scrolls through it:
// 2,000 messages of the IT assistant's history from the in-process stand-in,
// drawn offscreen. Prints the opening time (construction to the first painted
// frame with every message in the list, and the part of it after the history
// arrived) and frame-time percentiles of scrolling from the end to the top
// (building views on the way) and back (views built). Then a reply of 4 MB
// to a fresh conversation: the time from its arrival in the conversation to
// the first painted frame that shows it, and frame times scrolling up it.
//
//     cmake --build build/dev --target bench_chat_screen
//     QT_QPA_PLATFORM=offscreen build/dev/bench/bench_chat_screen
#include "app/startup.h"
#include "features/conversations/chat_repository.h"
#include "support/async_test.h"
#include "support/long_reply.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"
#include "widgets/assistant_composer.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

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

    // A reply of 4 MB: lines of a log, a paragraph every seven.
    const QString reply = longLogReply(4 * 1024 * 1024);
    const nlohmann::json body{{"reply", reply.toStdString()}};
    env.server().script("POST", QStringLiteral("/api/chat"),
                        DevScript::answer(200, QByteArray::fromStdString(body.dump())));
    auto* fresh = new AgentScreen(agentScreenDeps(env.services(), [] {}), QStringLiteral("zarvo"), std::nullopt, &window);
    fresh->setGeometry(window.rect());
    fresh->show();
    QElapsedTimer wait;
    wait.start();
    while (fresh->conversation().state().msgCount() < 1 && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
    window.repaint();
    const auto hasReply = [fresh] {
        for (const ConversationEntry& e : fresh->conversation().state().entries)
            if (e.message() && e.message()->message.text.size() > 4 * 1000 * 1000) return true;
        return false;
    };
    // The reply's arrival is the change that adds it; the frame follows.
    qint64 arrivedAt = -1;
    QElapsedTimer replyClock;
    QObject::connect(&fresh->conversation(), &AgentConversation::changed, fresh, [&] {
        if (arrivedAt < 0 && hasReply()) arrivedAt = replyClock.nsecsElapsed();
    });
    // The longest the event loop stood still, from the send to the frame.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestStall = qMax(longestStall, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    fresh->composer()->field()->setPlainText(QStringLiteral("Mostre o log do spooler"));
    sinceTick.start();
    ticks.start();
    replyClock.start();
    QTest::keyClick(fresh->composer()->field(), Qt::Key_Return);
    while (arrivedAt < 0 && replyClock.elapsed() < 60000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (arrivedAt < 0) {
        std::fprintf(stderr, "the long reply did not arrive\n");
        return 1;
    }
    MessageList* freshList = fresh->messageList();
    freshList->layoutNow();
    freshList->scrollToEnd(false);
    window.repaint();
    const qint64 replyShown = replyClock.nsecsElapsed();
    ticks.stop();
    longestStall = qMax(longestStall, sinceTick.nsecsElapsed());
    std::printf("a reply of %.1f MB: %.1f ms from its arrival in the conversation to the first frame showing it "
                "(%.1f ms from the send)\n",
                reply.size() / (1024.0 * 1024.0), (replyShown - arrivedAt) / 1e6, replyShown / 1e6);
    std::printf("longest the event loop stood still from the send to that frame: %.1f ms\n", longestStall / 1e6);
    std::fflush(stdout);
    // Up through the reply, a screenful a frame, laying out what comes in.
    QList<double> frames;
    QScrollBar* bar = freshList->verticalScrollBar();
    for (int i = 0; i < 200 && bar->value() > 0; ++i) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() - 600);
        freshList->viewport()->repaint();
        frames.append(frame.nsecsElapsed() / 1e6);
    }
    scrollbench::percentiles("scroll up the reply, 600 px a frame", frames);
    delete fresh;
    return 0;
}
