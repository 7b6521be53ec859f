// A portfolio of 500 tickets: the time to open the ticket area, the frames of
// a scroll through it, and the cost of the stopwatch's 1 s tick (which must
// repaint the bar alone); then a conversation of 400 bubbles, half of them
// several lines long: its layout at a new width and a scroll through it;
// last, a change of the prints waiting (one removed) with three 7680×2160
// screenshots, beside the same change with three small ones. Run by hand
// (docs/PERFORMANCE.md).
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"
#include "widgets/message_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {
// Counts the paints of the widgets it watches, the stopwatch bar's apart.
class PaintCounter final : public QObject {
public:
    // Must be set before the filter goes on any widget: a paint of a widget other than the bar
    // calls isAncestorOf() through this pointer.
    QWidget* bar = nullptr;
    int paints = 0;
    int barPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // The cast holds because main() installs the filter on the results of
        // findChildren<QWidget*>() alone. A child of the bar, such as its button, counts as the
        // bar's paint.
        auto* w = static_cast<QWidget*>(watched);
        if (w == bar || bar->isAncestorOf(w)) ++barPaints;
        else ++paints;
        return false;
    }
};

// What a frame does before it paints: the layouts that showing or moving asked for.
void settleLayouts() {
    // Sends layout requests alone, so other posted events stay queued and are not charged to the
    // frame being timed. The rounds are bounded because one layout can ask for another.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Processor time of the calling thread: time spent blocked, or work done on another thread, does
// not show here though it may show on the wall clock.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A screenshot-like picture: bands of colour and some text.
QImage screenshot(QSize size, int seed) {
    // The band's red is 40 + (y + seed) % 200, so it stays within 40 to 239: at y = 240 with seed
    // 37 it is 40 + 77 = 117.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 236));
    QPainter p(&image);
    for (int y = 0; y < size.height(); y += 120) p.fillRect(0, y, size.width(), 40, QColor(40 + (y + seed) % 200, 90, 160));
    p.setPen(Qt::black);
    for (int y = 60; y < size.height(); y += 120)
        p.drawText(20, y, QStringLiteral("Impressora sem rede, segue o erro 0x%1").arg(y + seed));
    return image;
}

// One measured change, by the wall clock and by the window thread's processor time. A gap between
// the two is time in which that thread was not running.
struct Cost {
    double clockMs = 0;
    double cpuMs = 0;
};

// Three prints of `size` waiting, then one removed: the change of the list
// to its frame painted, best of five.
Cost printListChange(ChatAtendimentoPanel& panel, QSize size) {
    // Starts above any real time, so the first run replaces it. The best run is chosen by the
    // clock alone, and its processor time comes from that same run.
    Cost best{1e9, 1e9};
    for (int run = 0; run < 5; ++run) {
        // Each run starts from an empty list: the prints left by the run before, or by the other
        // size, are removed first. The first id is read afresh at every step because the list
        // shrinks.
        ServiceDeskChat& chat = *panel.chat();
        while (!chat.state().prints.isEmpty()) chat.removePrint(chat.state().prints.first().id);
        // i * 37 + run gives a seed of its own to each picture: run 0 uses 0, 37 and 74, run 1
        // uses 1, 38 and 75.
        for (int i = 0; i < 3; ++i) chat.adicionarPrint(screenshot(size, i * 37 + run));
        QElapsedTimer wait;
        wait.start();
        while ((chat.converting() > 0 || chat.state().prints.size() < 3) && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The three additions are laid out and painted before the clock starts, so that the
        // measured frame holds the removal's work and not theirs.
        QCoreApplication::processEvents();
        settleLayouts();
        panel.repaint();
        QElapsedTimer clock;
        const double cpu0 = threadCpuMs();
        clock.start();
        // The middle print goes, so the one after it has to move up while the one before it stays.
        chat.removePrint(chat.state().prints[1].id);
        QCoreApplication::sendPostedEvents();
        settleLayouts();
        panel.repaint();
        const Cost c{double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
        if (c.clockMs < best.clockMs) best = c;
    }
    return best;
}
}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SignedInFixture fx;
    // The exit code tells what stopped the run: 1 for the fixture or its sign-in, 2 for no tick
    // timer found, 3 for a timeout that could not be invoked.
    if (!fx.ready() || !fx.signIn()) return 1;
    DevAtendimentoSeed& seed = fx.server().seed().atendimento;
    const QString email = SignedInFixture::kAdmin;
    QList<qint64> candidatos;
    // A copy rather than a reference, because the loop appends tickets to the same seed and the
    // sample must not depend on storage that may move.
    const Json sample = *seed.find(212145);
    for (int i = 0; i < 500; ++i) {
        Json c = sample;
        c["codigo"] = 300000 + i;
        c["titulo"] = json::fromQString(QStringLiteral("Chamado de teste número %1 com um título comprido").arg(i));
        seed.chamados.append(c);
        seed.donos.insert(300000 + i, email);
        candidatos << 300000 + i;
    }
    seed.candidatos.insert(email, candidatos);
    seed.classificados.insert(email, 495);

    Services& s = fx.services();
    ChatAtendimentoPanel panel([] {}, 420, {},
                               ServiceDeskChatDeps{s.apiClient(), s.signedInPerson(), s.chatHabilitado(),
                                                   s.chatCarteira(), s.cronometro(), s.clock()});
    panel.resize(420, 900);
    panel.show();
    QElapsedTimer wait;
    wait.start();
    while ((!panel.chat()->carteira().value || panel.chat()->carteira().loading) && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("portfolio of %lld tickets\n", static_cast<long long>(panel.chat()->carteira().value->chamados.size()));

    // The first opening makes the rows; the later ones find them made.
    QList<double> opens;
    // Ten openings: the first is printed by itself and then dropped from the list, so the
    // percentiles describe the nine that follow.
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer open;
        open.start();
        panel.chat()->setAreaAberta(true);
        settleLayouts();
        panel.repaint();
        opens.append(open.nsecsElapsed() / 1e6);
        if (i == 0) std::printf("%-34s %8.2f ms\n", "opening the ticket area, first", opens.first());
        panel.chat()->setAreaAberta(false);
        settleLayouts();
        // Outside the timed stretch: whatever the closing left queued is done before the next
        // opening starts its clock.
        QCoreApplication::processEvents();
    }
    opens.removeFirst();
    scrollbench::percentiles("opening it again", opens);
    panel.chat()->setAreaAberta(true);
    settleLayouts();
    QCoreApplication::processEvents();
    std::printf("rows made once open: %lld\n", static_cast<long long>(panel.findChildren<TicketRow*>().size()));

    QScrollArea* area = panel.ticketArea();
    QScrollBar* bar = area->verticalScrollBar();
    for (int pass = 0; pass < 2; ++pass) {
        QList<double> frames, cpu;
        bar->setValue(0);
        QCoreApplication::processEvents();
        // setValue() clamps to the maximum, so the last step may be shorter than 40 px: with a
        // maximum of 100 the values are 40, 80 and 100, and the loop ends.
        while (bar->value() < bar->maximum()) {
            QElapsedTimer frame;
            frame.start();
            const double cpuStart = frametiming::threadCpuMs();
            bar->setValue(bar->value() + 40);
            settleLayouts();
            area->viewport()->repaint();
            frames.append(frame.nsecsElapsed() / 1e6);
            cpu.append(frametiming::threadCpuMs() - cpuStart);
        }
        scrollbench::percentiles(pass == 0 ? "scrolling the area, 40 px a frame" : "scrolling it again, rows made",
                                 frames);
        scrollbench::percentiles("  in the UI thread's processor time", cpu);
    }
    std::printf("rows made after the scrolls: %lld\n", static_cast<long long>(panel.findChildren<TicketRow*>().size()));

    // The bar's first appearance moves the rest of the panel down. That is laid out and painted
    // here, before the filters go on, so that it does not count as a tick's paint.
    s.cronometro().iniciar(300000);
    QCoreApplication::processEvents();
    settleLayouts();
    panel.repaint();
    PaintCounter counter;
    counter.bar = panel.cronometroBar();
    // The panel itself paints under the bar, which is translucent; its children count.
    for (QWidget* w : panel.findChildren<QWidget*>()) w->installEventFilter(&counter);
    // Kept as pointers in order: the comparison after the ticks says "none" only if the same row
    // objects are still there in the same order.
    const QList<TicketRow*> rowsBefore = panel.findChildren<TicketRow*>();
    // The panel's own 1 s timer, fired by hand: its timeout is the tick.
    QTimer* relogio = nullptr;
    // The timer has no accessor, so it is found by its interval. Another timer with the same
    // interval in the panel could be taken in its place.
    for (QTimer* t : panel.findChildren<QTimer*>())
        if (t->interval() == ChatAtendimentoPanel::kTickMs) relogio = t;
    if (!relogio) return 2;
    QList<double> ticks;
    for (int i = 0; i < 200; ++i) {
        // The fake clock moves a second before each tick, so the bar has a new elapsed time to
        // work from. The timeout is invoked by name because it is a private signal, which code
        // outside QTimer cannot emit.
        fx.fakes().clock->advance(1000);
        QElapsedTimer tick;
        tick.start();
        if (!QMetaObject::invokeMethod(relogio, "timeout", Qt::DirectConnection)) return 3;
        QCoreApplication::sendPostedEvents();
        settleLayouts();
        panel.repaint(panel.cronometroBar()->geometry());
        ticks.append(tick.nsecsElapsed() / 1e6);
    }
    scrollbench::percentiles("stopwatch tick (timer to bar painted)", ticks);
    std::printf("paints by the ticks: bar %d, anything else %d; rows rebuilt: %s\n", counter.barPaints, counter.paints,
                panel.findChildren<TicketRow*>() == rowsBefore ? "none" : "some");
    s.cronometro().parar();

    panel.chat()->setAreaAberta(false);
    constexpr int kSends = 200;
    // Queues one reply for each send below, so 200 sends make 200 bubbles of the user's and 200 of
    // several lines: the 400 of the conversation.
    for (int i = 0; i < kSends; ++i) {
        Json inner = Json::object();
        inner["texto"] = json::fromQString(
            QStringLiteral("Registro %1 pronto:\n• chamado #%2\n• %3 min\n\nConfirma que posso gravar?")
                .arg(i)
                .arg(300000 + i)
                .arg(10 + i % 50));
        Json reply = Json::object();
        reply["resposta"] = inner;
        seed.respostas.append(reply);
    }
    for (int i = 0; i < kSends; ++i) {
        panel.chat()->setEntrada(QStringLiteral("apontar %1 min no #%2, atendimento por telefone com a loja sobre a "
                                                "impressora fiscal que não emitia o cupom")
                                     .arg(10 + i % 50)
                                     .arg(300000 + i));
        // One send at a time: the next waits until this one is no longer under way, for at most 5
        // s.
        panel.chat()->enviar();
        wait.restart();
        while (panel.chat()->state().enviando && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    std::printf("conversation of %lld bubbles\n", static_cast<long long>(panel.chat()->state().mensagens.size()));
    QElapsedTimer relayout;
    relayout.start();
    // Going from 420 to 440 changes the width the bubbles wrap at. layoutNow() brings their layout
    // into the timed stretch instead of leaving it for later.
    panel.resize(440, 900);
    panel.conversation()->layoutNow();
    panel.repaint();
    std::printf("%-34s %8.2f ms\n", "the conversation at a new width", relayout.nsecsElapsed() / 1e6);
    scrollbench::run(panel, panel.conversation());

    const Cost large = printListChange(panel, QSize(7680, 2160));
    const Cost small = printListChange(panel, QSize(320, 180));
    std::printf("%-34s %8.2f ms, window CPU %8.2f ms\n", "prints changed, three 7680x2160", large.clockMs, large.cpuMs);
    std::printf("%-34s %8.2f ms, window CPU %8.2f ms\n", "prints changed, three 320x180", small.clockMs, small.cpuMs);
    // A ratio near 1 means that changing the list costs the same whatever the size of the original
    // pictures; a large one means that the full pictures are being worked on again.
    std::printf("%-34s %8.2f\n", "ratio (large / small, clock)", large.clockMs / small.clockMs);
    return 0;
}
