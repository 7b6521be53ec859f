/*
 * Both ends of the loopback exchange, and the start position passed on the command line. On the
 * server side each accepted socket gets its own coroutine, which reads a command, runs or joins a
 * show and writes the answer byte; the sockets of one server share a single ShowCoalescer. On the
 * client side one function connects, sends a byte and checks the reply, and the public requests
 * are thin calls to it.
 */
#include "features/bolinha/data/bolinha_launcher.h"

#include "core/async/detached.h"
#include "core/async/wake.h"
#include "platform/logging.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

#include <cmath>
#include <memory>

namespace loopback {
namespace {
quint16 portFromEnv(const char* name, quint16 fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, non-numeric and out-of-range values all give the fallback: 65535 is accepted, 0 and
    // 70000 are not.
    return ok && value > 0 && value < 65536 ? quint16(value) : fallback;
}
}  // namespace

quint16 mainPort() { return portFromEnv("TESSURO_MAIN_PORT", kMainPort); }
quint16 ballPort() { return portFromEnv("TESSURO_BALL_PORT", kBallPort); }

}  // namespace loopback

namespace {

void closeSocket(QTcpSocket* socket) {
    // A socket that is already unconnected will not emit `disconnected`, so it has to be deleted
    // here.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Closes only after pending bytes are written, so an answer byte still in the buffer goes out.
    socket->disconnectFromHost();
}

// The one show of a server at a time, shared by the requests that come
// while it runs or just after it. Held by the server's connections, so a
// request waiting on it outlives the server safely.
struct ShowCoalescer {
    loopback::ShowHandler action;
    std::chrono::milliseconds settle;
    bool running = false;
    bool lastOk = false;
    QElapsedTimer succeeded;  // since the last show that succeeded
    std::shared_ptr<Wake> ended = std::make_shared<Wake>();
};

// True when the window was shown; a failing show handler gives false.
QCoro::Task<bool> requestShow(std::shared_ptr<ShowCoalescer> show) {
    if (show->running) {
        // A local copy keeps the signal's sender alive for the whole wait.
        const std::shared_ptr<Wake> ended = show->ended;
        co_await qCoro(ended.get(), &Wake::rang);
        co_return show->lastOk;
    }
    // With the default settle of 500 ms, a request 300 ms after a success returns true without a
    // show. A failed show does not start the timer, so the next request tries again.
    if (show->succeeded.isValid() && show->succeeded.elapsed() < show->settle.count()) co_return true;
    show->running = true;
    bool ok = true;
    try {
        if (show->action) co_await show->action();
    } catch (...) {
        ok = false;
    }
    // State is settled before the signal, because the waiters it resumes read lastOk.
    show->running = false;
    show->lastOk = ok;
    if (ok) show->succeeded.start();
    Q_EMIT show->ended->rang();
    co_return ok;
}

QCoro::Task<void> serveRequest(QTcpSocket* raw, std::shared_ptr<ShowCoalescer> show, loopback::Timeouts timeouts,
                               loopback::AliveHandler onAlive) {
    // The socket belongs to the server and can be deleted during any wait below, hence the guarded
    // pointer and the repeated checks.
    QPointer<QTcpSocket> socket(raw);
    // Stays a show request when the client sends nothing in time; any byte other than kAreYouAlive
    // is treated as one too.
    quint8 command = loopback::kShow;
    try {
        if (socket->bytesAvailable() == 0)
            co_await qCoro(socket.data()).waitForReadyRead(timeouts.serverRead);
        if (socket && socket->bytesAvailable() > 1) {
            // Not our client, which sends its byte alone: a web page can make
            // a browser send an HTTP request here.
            socket->abort();
            socket->deleteLater();
            co_return;
        }
        if (socket && socket->bytesAvailable() > 0) {
            char first = 0;
            if (socket->getChar(&first)) command = quint8(first);
        }
    } catch (...) {
    }

    bool answer = true;
    if (command == loopback::kAreYouAlive) {
        if (onAlive) onAlive();
    } else {
        answer = co_await requestShow(show);  // no answer when the show failed
    }
    if (!socket) co_return;
    if (answer && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(QByteArray(1, char(loopback::kAnswer)));
        socket->flush();
    }
    closeSocket(socket);
}

}  // namespace

QTcpServer* ouvir(quint16 port, loopback::ShowHandler action, QObject* parent, loopback::Timeouts timeouts,
                  loopback::AliveHandler onAlive) {
    auto* server = new QTcpServer(parent);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        qCInfo(lcLoopback) << "port" << port << "is taken";
        delete server;
        return nullptr;
    }
    auto show = std::make_shared<ShowCoalescer>();
    show->action = std::move(action);
    show->settle = timeouts.showSettle;
    QObject::connect(server, &QTcpServer::newConnection, server, [server, show, timeouts, onAlive] {
        // One signal may stand for several pending connections, so the queue is drained.
        while (QTcpSocket* socket = server->nextPendingConnection())
            detached(serveRequest(socket, show, timeouts, onAlive), QStringLiteral("loopback request"));
    });
    return server;
}

QCoro::Task<bool> falar(quint16 port, quint8 command, loopback::Timeouts timeouts) {
    QTcpSocket socket;
    bool ok = false;
    try {
        // Waited on its state, not on `connected` alone: a refused
        // connection (no ball yet) ends the wait at once instead of at its limit.
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        QElapsedTimer waited;
        waited.start();
        while (socket.state() != QAbstractSocket::ConnectedState &&
               socket.state() != QAbstractSocket::UnconnectedState) {
            // Each state change spends part of one budget: after 100 ms of 4000, the next wait
            // gets 3900. The wait for the answer below has its own full limit.
            const qint64 left = timeouts.answerWait.count() - waited.elapsed();
            if (left <= 0) break;
            co_await qCoro(&socket, &QAbstractSocket::stateChanged, std::chrono::milliseconds(left));
        }
        if (socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(QByteArray(1, char(command)));
            socket.flush();
            if (socket.bytesAvailable() == 0) co_await qCoro(socket).waitForReadyRead(timeouts.answerWait);
            const QByteArray chunk = socket.readAll();
            ok = !chunk.isEmpty() && quint8(chunk.at(0)) == loopback::kAnswer;
        }
    } catch (...) {
        ok = false;
    }
    // Drops the connection at once, whatever the outcome.
    socket.abort();
    co_return ok;
}

QCoro::Task<bool> pedir(quint16 port, loopback::Timeouts timeouts) {
    co_return co_await falar(port, loopback::kShow, timeouts);
}

QCoro::Task<bool> bolinhaViva(loopback::Timeouts timeouts) {
    co_return co_await falar(loopback::ballPort(), loopback::kAreYouAlive, timeouts);
}

QString spawnAtArgument(QPointF position) {
    // Going through an integer keeps decimals and exponents out of the text: (10.5, -3.5) becomes
    // "--em=11,-4".
    const auto rounded = [](double v) { return QString::number(qint64(std::round(v))); };
    return QStringLiteral("--em=") + rounded(position.x()) + u',' + rounded(position.y());
}

std::optional<QPointF> readSpawnAt(const QStringList& arguments) {
    for (const QString& arg : arguments) {
        if (!arg.startsWith(QLatin1String("--em="))) continue;
        const QStringList parts = arg.mid(5).split(u',');
        // The first "--em=" argument decides: a malformed one, such as "--em=1,2,3", ends the
        // search even if a good one follows.
        if (parts.size() != 2) return std::nullopt;
        bool okX = false, okY = false;
        const double x = parts[0].trimmed().toDouble(&okX);
        const double y = parts[1].trimmed().toDouble(&okY);
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        return QPointF(x, y);
    }
    return std::nullopt;
}
