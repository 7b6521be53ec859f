/*
 * Plays the ball's window and the displays in memory, with plain fields a test sets and inspects.
 * Results and changes come after the simulated latency, so overlapping calls can interleave. Only
 * a move records something before it waits: its start time and how many moves are under way.
 */
#include "support/ball_fakes.h"

#include <QCoroTimer>

QCoro::Task<void> FakeBallWindow::wait() {
    if (latency.count() > 0) co_await QCoro::sleepFor(latency);
}

QCoro::Task<QRect> FakeBallWindow::bounds() {
    co_await wait();
    co_return rect;
}

QCoro::Task<void> FakeBallWindow::setBounds(QRect bounds) {
    co_await wait();
    boundsSet << bounds;
    rect = bounds;
}

QCoro::Task<void> FakeBallWindow::move(QPoint topLeft) {
    if (!clock.isValid()) clock.start();
    moves << Move{clock.elapsed(), topLeft};
    moveStartsNs << clock.nsecsElapsed();
    // Counted before the wait: a second move begun while the first sleeps raises inFlight to 2,
    // and mostInFlight keeps that peak.
    mostInFlight = std::max(mostInFlight, ++inFlight);
    // A moveLatency of 0 still overrides `latency`, so moves can be instant while other calls stay
    // slow.
    if (moveLatency) {
        if (moveLatency->count() > 0) co_await QCoro::sleepFor(*moveLatency);
    } else {
        co_await wait();
    }
    --inFlight;
    rect.moveTopLeft(topLeft);
}

QCoro::Task<void> FakeBallWindow::resize(QSize size) {
    co_await wait();
    // One side below the minimum drops the whole request: with 200x200 set, 300x100 leaves rect as
    // it was.
    if (minimumHonoured && (size.width() < minimumHonoured->width() || size.height() < minimumHonoured->height()))
        co_return;
    rect.setSize(size);
}

QCoro::Task<void> FakeBallWindow::setAlwaysOnTop() {
    co_await wait();
    ++raises;
}

QCoro::Task<void> FakeBallWindow::show() {
    co_await wait();
    visible = true;
    ++shows;
}

QCoro::Task<void> FakeBallWindow::focus() {
    co_await wait();
    ++focuses;
}

QCoro::Task<void> FakeBallWindow::hide() {
    co_await wait();
    visible = false;
}

QCoro::Task<void> FakeDisplays::wait() {
    if (latency.count() > 0) co_await QCoro::sleepFor(latency);
}

QCoro::Task<QList<QRect>> FakeDisplays::workAreas() {
    co_await wait();
    ++areaReads;
    if (unreadable) throw DisplaysUnreadable();
    co_return QList<QRect>(areas);  // a copy: QCoro's co_return moves from what it is given
}

QCoro::Task<QRect> FakeDisplays::primaryWorkArea() {
    co_await wait();
    // Also covers an empty list, since 0 >= 0 throws before areas.at(primary) is reached.
    if (unreadable || primary >= areas.size()) throw DisplaysUnreadable();
    co_return areas.at(primary);
}

QCoro::Task<QPoint> FakeDisplays::cursorPosition() {
    co_await wait();
    if (unreadable) throw DisplaysUnreadable();
    co_return cursor;
}
