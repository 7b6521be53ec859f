#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <optional>

// One-byte request/answer protocol on loopback TCP through which the main
// process and the floating ball find each other (and a second copy of either
// finds the first).
namespace loopback {

inline constexpr quint8 kShow = 1;     // show yourself
inline constexpr quint8 kAreYouAlive = 2;    // are you alive
inline constexpr quint8 kAnswer = 42;   // the program's answer byte

inline constexpr quint16 kMainPort = 45654;
inline constexpr quint16 kBallPort = 45655;

// The ports; tests move them with TESSURO_MAIN_PORT / TESSURO_BALL_PORT.
quint16 mainPort();
quint16 ballPort();

struct Timeouts {
    std::chrono::milliseconds serverRead{1500};  // server waits this long for the command
    std::chrono::milliseconds answerWait{4000};  // client waits this long for the answer
    // A show request this soon after a show ended is answered by that show.
    std::chrono::milliseconds showSettle{500};
};

using ShowHandler = std::function<QCoro::Task<void>()>;
// Told of every liveness probe, before it is answered; not awaited, so the
// answer never waits for it.
using AliveHandler = std::function<void()>;

}  // namespace loopback

// Binds 127.0.0.1:port and answers every connection; nullptr when the port
// cannot be bound (another process holds it). Show requests are coalesced:
// one show runs at a time, and a request that comes while it runs, or
// within `showSettle` after it succeeded, is answered by it. A connection
// whose first chunk is longer than the one command byte (a browser's HTTP
// request, say) is closed without an answer and shows nothing.
QTcpServer* ouvir(quint16 port, loopback::ShowHandler action, QObject* parent = nullptr,
                  loopback::Timeouts timeouts = {}, loopback::AliveHandler onAlive = {});

// One exchange; true only when the answer byte arrived in time. Never throws.
QCoro::Task<bool> falar(quint16 port, quint8 command, loopback::Timeouts timeouts = {});
QCoro::Task<bool> pedir(quint16 port, loopback::Timeouts timeouts = {});
QCoro::Task<bool> bolinhaViva(loopback::Timeouts timeouts = {});

// "--em=" + rounded x + "," + rounded y (halves away from zero).
QString spawnAtArgument(QPointF position);
// The position of the first "--em=" argument, when it holds two numbers.
std::optional<QPointF> readSpawnAt(const QStringList& arguments);
