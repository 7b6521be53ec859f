/*
 * Reaches the ball and the main window through their loopback ports and starts a process only when
 * nobody answers there. The opening functions ask first with pedir; for a new ball the same
 * request is repeated until it answers or the time runs out. BallAliveProbe is separate: it counts
 * its watchers, runs one timer for all of them, and uses tickets so that an answer overtaken by
 * invalidate or the last unwatch changes nothing.
 */
#include "features/bolinha/state/bolinha_opener.h"

#include "core/async/detached.h"
#include "platform/process_control.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// The timer lives in the coroutine's frame, so it exists until the wait is over, while the event
// loop keeps running.
QCoro::Task<void> pause(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

}  // namespace

QCoro::Task<BallOpening> abrirBolinha(ProcessControl& processes, QString program,
                                          std::optional<QPointF> position, BolinhaStartTimes times) {
    const quint16 port = loopback::ballPort();
    const bool running = co_await pedir(port, times.timeouts);
    if (running) co_return BallOpening{std::nullopt, ResultadoBolinha::jaEstavaAberta};

    QStringList arguments{QStringLiteral("--bolinha")};
    if (position) arguments << spawnAtArgument(*position);
    QString error;
    if (!processes.startDetached(program, arguments, &error)) {
        if (error.isEmpty()) error = QStringLiteral("não foi possível iniciar o processo.");
        co_return BallOpening{error, ResultadoBolinha::falhou};
    }
    QElapsedTimer waited;
    waited.start();
    // The limit is looked at only before a pause, so the last knock can fall after it. With 1500
    // ms pauses and instant refusals, the check still passes at 24 s and the 17th knock comes at
    // 25.5 s.
    while (waited.elapsed() < times.answerLimit.count()) {
        co_await pause(times.knockInterval);
        const bool answered = co_await pedir(port, times.timeouts);
        if (answered) co_return BallOpening{std::nullopt, ResultadoBolinha::aberta};
    }
    co_return BallOpening{QStringLiteral("o processo foi iniciado, mas a bolinha não respondeu em 25s. Pode ter "
                                             "sido bloqueada por antivírus ou política da máquina."),
                              ResultadoBolinha::falhou};
}

QCoro::Task<void> abrirTessuro(ProcessControl& processes, QString program, loopback::Timeouts timeouts) {
    const bool shown = co_await pedir(loopback::mainPort(), timeouts);
    if (shown) co_return;
    QString ignored;
    processes.startDetached(program, {}, &ignored);
}

BallAliveProbe::BallAliveProbe(Settings settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_timer(new QTimer(this)) {
    m_timer->setInterval(m_settings.period);
    connect(m_timer, &QTimer::timeout, this, &BallAliveProbe::probe);
}

bool BallAliveProbe::probing() const { return m_timer->isActive(); }

void BallAliveProbe::watch() {
    // Later watchers share the running timer. The first one also probes directly, since the
    // timer's first tick comes only after a full period.
    if (++m_watchers > 1) return;
    m_timer->start();
    probe();
}

void BallAliveProbe::unwatch() {
    // An unwatch without a matching watch leaves the count at 0 instead of taking it below.
    if (m_watchers == 0 || --m_watchers > 0) return;
    m_timer->stop();
    m_answers.dropPending();
    // A probe whose ticket was dropped returns without clearing this flag, so it is cleared here.
    // Otherwise probe() would refuse every later call.
    m_inFlight = false;
    m_value.reset();
}

void BallAliveProbe::invalidate() {
    m_answers.dropPending();
    // Frees the way for the new probe at once. The previous value stays readable until the new
    // answer arrives.
    m_inFlight = false;
    if (m_watchers == 0) return;
    m_timer->start();  // the period counts from this probe
    probe();
}

void BallAliveProbe::probe() {
    if (m_inFlight) return;  // a slow answer is not stacked upon
    m_inFlight = true;
    detached(runProbe(), QStringLiteral("floating ball liveness"));
}

QCoro::Task<void> BallAliveProbe::runProbe() {
    // Taken before the wait, so it belongs to this probe. A dropped ticket must leave before
    // m_inFlight is touched, because a newer probe may own the flag by then.
    const AnswerTicket ticket = m_answers.ticket();
    const bool alive = co_await bolinhaViva(m_settings.timeouts);
    if (!ticket) co_return;
    m_inFlight = false;
    // An empty m_value equals neither true nor false, so the first answer is announced even when
    // it is false.
    if (m_value == alive) co_return;
    m_value = alive;
    Q_EMIT changed(alive);
}
