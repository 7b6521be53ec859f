// How fast the document assistant's screen opens a long conversation and
// scrolls through it: 500 questions and 500 Markdown answers (headings,
// lists, bold, inline code) from the in-process stand-in, drawn offscreen.
// The stand-in serves from a thread of its own, so what is timed on the UI
// thread is the client's work: the screen, the requests, reading and parsing
// the answer, the model, the views. Prints the opening time (construction to
// the first painted frame, in wall time and in the UI thread's processor
// time, and its parts) and frame-time percentiles of scrolling from the end
// to the top (building views on the way) and back (views built again where
// they were given back), on the clock and in the UI thread's processor time,
// twice, each on a screen of its own: at 60 frames a second with the event
// loop running between frames, as under a real scroll (what builds views
// while it is idle gets its turn), then frame after frame with no turn of the
// loop (every view reached built within its frame). "paced" or "unpaced"
// runs only the one.
//
// In the program the screen opens from the home screen, after the process has
// loaded its fonts and style and painted other widgets: so the home screen is
// shown first, as the start does, and closed before the opening is timed.
// With "cold" the screen is the process's first widget, fonts' first load
// included.
//
// With "hostile" it opens, one after the other, conversations of one answer
// each that a careless or broken back end could send: thousands of bold
// spans, a long run without a blank, ten thousand lines, deep lists. For
// each: the time to the first frame and the frames of a scroll through it
// and back. "hostile=NAME" runs only the one whose name starts with NAME.
//
//     cmake --build build/dev --target bench_quendra_screen
//     QT_QPA_PLATFORM=offscreen build/dev/bench/bench_quendra_screen [paced|unpaced] [cold] [hostile[=NAME]]
//
// Under `valgrind --tool=callgrind --instr-atstart=no` only the opening is
// counted, or with "profile=scroll" only the scrolls (with "unpaced", a
// shorter run).
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "features/hub/screen/hub_screen.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/screen/quendra_screen.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"
#include "widgets/message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <atomic>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
#include <cstdio>

namespace {

constexpr int kAnswers = 500;

QString question(int i) {
    return QStringLiteral("Qual é a frequência de calibração do instrumento %1 e onde fica o registro?").arg(i);
}

QString answer(int i) {
    QString out = QStringLiteral("## Calibração do instrumento %1\n").arg(i);
    out += QStringLiteral("A frequência segue o **POP-MAN-012**, revisão %1, com registro no `FR-031`.\n").arg(i % 7);
    const int items = 2 + i % 4;
    for (int k = 0; k < items; ++k)
        out += QStringLiteral("- item *%1*: verificar a etiqueta de status e o certificado do laboratório\n").arg(k + 1);
    if (i % 3 == 0) out += QStringLiteral("\n1) Etiquete o equipamento.\n2) Arquive o certificado em [SGQ](x).\n");
    out += QStringLiteral("\nConsulte o responsável pela metrologia do seu departamento em caso de dúvida.");
    return out;
}

struct HostileAnswer {
    const char* name;
    QString text;
};

QList<HostileAnswer> hostileAnswers() {
    QString deepList;
    for (int k = 0; k < 1000; ++k)
        deepList += QString(2 * (k % 60), u' ') + QStringLiteral("- nível %1 com **ênfase** e `código`\n").arg(k);
    QString lines;
    for (int k = 0; k < 10000; ++k) lines += QStringLiteral("Linha %1 da resposta, com texto comum.\n").arg(k);
    return {
        {"spans-3000-on-lines", QStringLiteral("**negrito** e `code`\n").repeated(1500)},
        {"spans-8000", QStringLiteral("**forte** ").repeated(8000)},
        {"spans-32000", QStringLiteral("**forte** ").repeated(32000)},
        {"run-128k", QString(128 * 1024, u'x')},
        {"run-1m", QStringLiteral("aGVsbG8gd29ybGQ").repeated(1024 * 1024 / 15)},
        {"lines-10000", lines},
        {"deep-list-1000", deepList},
        {"crlf-10000", QStringLiteral("Linha com fim de linha do Windows.\r\n").repeated(10000)},
    };
}

// Opens each conversation of one hostile answer, times its first frame and
// scrolls through it.
int runHostile(QApplication& app, SignedInFixture& env, const QByteArray& only) {
    const QList<HostileAnswer> answers = hostileAnswers();
    auto& chats = env.server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")];
    for (const HostileAnswer& a : answers) {
        DevAssistantChat chat{QString::fromLatin1(a.name), QString::fromLatin1(a.name), {}};
        chat.history.append({QStringLiteral("user"), QStringLiteral("Mostre o texto.")});
        chat.history.append({QStringLiteral("bot"), a.text});
        chats.append(chat);
    }
    QThread serving;
    serving.start();
    env.server().serveFrom(&serving);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    QuendraChatController& controller = env.services().quendraChatController();
    for (const HostileAnswer& a : answers) {
        if (!only.isEmpty() && !QByteArray(a.name).startsWith(only)) continue;
        const QString chatId = QString::fromLatin1(a.name);
        QElapsedTimer clock;
        clock.start();
        qint64 historyIn = -1;
        auto loaded = [&] {
            const QuendraChatState& state = controller.state();
            return state.chatId == chatId && state.historico.value(chatId).size() >= 2;
        };
        auto* watch = new QObject(&window);
        QObject::connect(&controller, &QuendraChatController::changed, watch, [&] {
            if (historyIn < 0 && loaded()) historyIn = clock.nsecsElapsed();
        });
        CALLGRIND_START_INSTRUMENTATION;
        auto* screen = new QuendraScreen(quendraScreenDeps(env.services(), [] {}), chatId, &window);
        screen->setGeometry(window.rect());
        screen->show();
        // A reopened screen keeps the conversation it had; the next answer
        // is opened as the list of conversations opens it.
        if (!controller.state().chatId.isEmpty() && controller.state().chatId != chatId)
            QCoro::connect(controller.abrirConversa(env.services().authController().state().user->email, chatId), watch, [] {});
        window.repaint();
        // The screen shows the list on its own turn after the controller's
        // change: the frame counts only once the list is on screen.
        MessageList* list = screen->list();
        while ((!loaded() || !list->isVisible()) && clock.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        list->layoutNow();
        window.repaint();
        const qint64 shown = clock.nsecsElapsed();
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("\n%s (%lld characters): %.1f ms to the first frame, %.1f ms of it after the history came in\n",
                    a.name, static_cast<long long>(a.text.size()), shown / 1e6, (shown - historyIn) / 1e6);
        scrollbench::scroll(list, -120, "scroll up");
        scrollbench::scroll(list, 120, "scroll down");
        delete watch;
        delete screen;
        QApplication::processEvents();
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) std::printf("%s\n", line.simplified().constData());
    QMetaObject::invokeMethod(
        &env.server(), [&] { env.server().serveFrom(app.thread()); }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool paced = false, unpaced = false, cold = false, hostile = false, profileScroll = false;
    QByteArray onlyHostile;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        paced = paced || arg == "paced";
        unpaced = unpaced || arg == "unpaced";
        profileScroll = profileScroll || arg == "profile=scroll";
        cold = cold || arg == "cold";
        if (arg.startsWith("hostile")) {
            hostile = true;
            onlyHostile = arg.mid(8);
        }
    }
    SignedInFixture env;
    if (!env.ready() || !env.signIn()) {
        std::fprintf(stderr, "the stand-in did not start or the sign-in failed\n");
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while (!env.services().quendraRepository().sessaoAberta() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (hostile) return runHostile(app, env, onlyHostile);
    const QString chatId = QStringLiteral("chat_bench");
    DevAssistantChat chat{chatId, QStringLiteral("Conversa longa"), {}};
    for (int i = 0; i < kAnswers; ++i) {
        chat.history.append({QStringLiteral("user"), question(i)});
        chat.history.append({QStringLiteral("bot"), answer(i)});
    }
    env.server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")].append(chat);

    QElapsedTimer clock;
    // When the stand-in took the history request and when it had written the
    // answer, read on its thread.
    std::atomic<qint64> historyAsked{-1}, historyServed{-1};
    const QString historyPath = QStringLiteral("/api/history/");
    QObject::connect(
        &env.server(), &DevServer::requestReceived, &env.server(),
        [&](const QString&, const QString& path) {
            if (path.contains(historyPath)) historyAsked = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    QObject::connect(
        &env.server(), &DevServer::requestAnswered, &env.server(),
        [&](const QString&, const QString& path, int) {
            if (path.contains(historyPath)) historyServed = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    QThread serving;
    serving.start();
    env.server().serveFrom(&serving);

    QWidget window;
    window.resize(1280, 800);
    if (!cold) {
        // The road a user takes: the home screen shown and its cards come in,
        // then left for the assistant.
        auto* hub = newHubScreen(env.services());
        hub->setParent(&window);
        hub->setGeometry(window.rect());
        window.show();
        QElapsedTimer entrance;
        entrance.start();
        while (entrance.elapsed() < 800) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        window.repaint();
        delete hub;
    } else {
        window.show();
    }
    QApplication::processEvents();

    QuendraChatController& controller = env.services().quendraChatController();
    auto loaded = [&] {
        const QuendraChatState& state = controller.state();
        return state.chatId == chatId && state.historico.value(chatId).size() >= 2 * kAnswers;
    };
    // Before the screen's own connection, so it fires first.
    qint64 historyIn = -1;
    double cpuHistoryIn = 0;
    QObject::connect(&controller, &QuendraChatController::changed, &window, [&] {
        if (historyIn >= 0 || !loaded()) return;
        historyIn = clock.nsecsElapsed();
        cpuHistoryIn = frametiming::threadCpuMs();
    });
    if (!profileScroll) {
        CALLGRIND_START_INSTRUMENTATION;
    }
    clock.start();
    const double cpuStart = frametiming::threadCpuMs();
    auto* screen = new QuendraScreen(quendraScreenDeps(env.services(), [] {}), chatId, &window);
    screen->setGeometry(window.rect());
    screen->show();
    window.repaint();
    const qint64 built = clock.nsecsElapsed();
    while (!loaded() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!loaded()) {
        std::fprintf(stderr, "the history did not arrive\n");
        return 1;
    }
    MessageList* list = screen->list();
    list->layoutNow();
    window.repaint();
    const qint64 shown = clock.nsecsElapsed();
    const double cpuShown = frametiming::threadCpuMs();
    if (!profileScroll) {
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    std::printf("%s\n", cold ? "cold: the screen is the process's first widget"
                              : "warm: opened after the home screen was shown");
    std::printf("opening %d answers: %.1f ms to the first frame (UI thread processor time %.1f ms), "
                "%d views built\n",
                kAnswers, shown / 1e6, cpuShown - cpuStart, list->builtCount());
    std::printf("  screen built and first painted       %7.1f ms\n", built / 1e6);
    std::printf("  until the history was asked for      %7.1f ms\n", (historyAsked - built) / 1e6);
    std::printf("  the stand-in serving it (its thread) %7.1f ms\n", (historyServed - historyAsked) / 1e6);
    std::printf("  reading, parsing, the model          %7.1f ms\n", (historyIn - historyServed) / 1e6);
    std::printf("  history in to the first frame        %7.1f ms (processor %.1f ms)\n", (shown - historyIn) / 1e6,
                cpuShown - cpuHistoryIn);
    std::printf("  UI thread processor time before the history came in: %.1f ms\n", cpuHistoryIn - cpuStart);

    // Each method on a screen of its own, its views built by its own run:
    // first with the event loop turned between frames at 60 Hz, as under a
    // real scroll (views built ahead in idle turns), then with no turn of the
    // loop, every view a frame reaches built within it.
    QList<int> periods;
    if (!unpaced) periods.append(16);
    if (!paced) periods.append(0);
    for (const int period : std::as_const(periods)) {
        if (screen == nullptr) {
            // The conversation stays open in the controller: the new screen
            // shows it at once.
            screen = new QuendraScreen(quendraScreenDeps(env.services(), [] {}), chatId, &window);
            screen->setGeometry(window.rect());
            screen->show();
            list = screen->list();
            QElapsedTimer settle;
            settle.start();
            while (!list->isVisible() && settle.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            list->layoutNow();
            window.repaint();
        }
        std::printf(period > 0 ? "-- the event loop turned between frames (60 Hz)\n"
                               : "-- no turn of the event loop between frames\n");
        if (profileScroll) {
            CALLGRIND_START_INSTRUMENTATION;
        }
        scrollbench::run(window, list, period);
        if (profileScroll) {
            CALLGRIND_STOP_INSTRUMENTATION;
        }
        std::printf("views built: %d of %d\n", list->builtCount(), 2 * kAnswers);
        delete screen;
        screen = nullptr;
        QApplication::processEvents();
    }
    std::printf("goals: opening <= 100 ms, scrolling frames <= 8 ms at p95, <= 150 MB resident after the scrolls\n");
    QMetaObject::invokeMethod(
        &env.server(), [&] { env.server().serveFrom(app.thread()); }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}
