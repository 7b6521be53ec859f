// How fast the document assistant's screen opens a long conversation and
// scrolls through it: 500 questions and 500 Markdown answers (headings,
// lists, bold, inline code) from the in-process stand-in, drawn offscreen.
// Prints the opening time (construction to the first painted frame with
// every item in the list, and the part of it after the history arrived) and
// frame-time percentiles of scrolling from the end to the top (building
// views on the way) and back (views built).
//
//     cmake --build build/dev --target bench_quendra_screen
//     QT_QPA_PLATFORM=offscreen build/dev/bench/bench_quendra_screen
#include "app/startup.h"
#include "features/agent_chat/views/message_list.h"
#include "features/quendra/quendra_chat_controller.h"
#include "features/quendra/quendra_repository.h"
#include "features/quendra/quendra_screen.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SignedInFixture env;
    if (!env.ready() || !env.signIn()) {
        std::fprintf(stderr, "the stand-in did not start or the sign-in failed\n");
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while (!env.services().quendraRepository().sessaoAberta() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const QString chatId = QStringLiteral("chat_bench");
    DevAssistantChat chat{chatId, QStringLiteral("Conversa longa"), {}};
    for (int i = 0; i < kAnswers; ++i) {
        chat.history.append({QStringLiteral("user"), question(i)});
        chat.history.append({QStringLiteral("bot"), answer(i)});
    }
    env.server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")].append(chat);

    QWidget window;
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();

    QuendraChatController& controller = env.services().quendraChatController();
    auto loaded = [&] { return controller.state().chatId == chatId && controller.state().itens().size() >= 2 * kAnswers; };
    QElapsedTimer clock;
    clock.start();
    auto* screen = new QuendraScreen(quendraScreenDeps(env.services(), [] {}), chatId, &window);
    screen->setGeometry(window.rect());
    screen->show();
    qint64 arrived = -1;
    while (!loaded() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    arrived = clock.nsecsElapsed();
    if (!loaded()) {
        std::fprintf(stderr, "the history did not arrive\n");
        return 1;
    }
    MessageList* list = screen->list();
    list->layoutNow();
    window.repaint();
    const qint64 shown = clock.nsecsElapsed();
    std::printf("opening %d answers: %.1f ms to the first frame, %.1f ms of it after the history was in the "
                "conversation (%d views built)\n",
                kAnswers, shown / 1e6, (shown - arrived) / 1e6, list->builtCount());

    scrollbench::run(window, list);
    std::printf("views built: %d of %d\n", list->builtCount(), 2 * kAnswers);
    delete screen;
    return 0;
}
