/*
 * Serves the installer of a client update, whole or, as DevUpdateSeed says, slowly, in pieces or
 * cut short. Each request turns the seed into a Plan, which sendFrom works through, returning to
 * the event loop between delayed chunks. publishStandInInstaller stores the address and hash in
 * DevSeed, so it has to run again when the installer or the server's address changes.
 */
#include "dev_server.h"
#include "routes.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

QString DevUpdateSeed::sha256() const {
    return QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
}

QByteArray DevUpdateSeed::generatedInstaller() {
    QByteArray bytes("MZ");  // looks like an executable to anyone peeking
    bytes.reserve(256 * 1024);
    // A fixed, nonzero start makes every call give the same bytes, and so the same hash. Zero
    // would stay zero through the shifts below.
    quint32 x = 0x2545F491u;
    while (bytes.size() < 256 * 1024) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    return bytes;
}

void publishStandInInstaller(DevServer& server) {
    DevSeed& seed = server.seed();
    seed.downloadUrl = server.tlsBaseUrl().toString() + QLatin1String(DevUpdateSeed::kInstallerPath);
    seed.sha256 = seed.update.sha256();
}

namespace {

struct Plan {
    QByteArray data;
    qsizetype end = 0;  // bytes to send before stopping
    qsizetype chunk = 1;
    std::chrono::milliseconds delay{0};
    bool closeAtEnd = false;
};

void sendFrom(QPointer<QTcpSocket> socket, std::shared_ptr<const Plan> plan, qsizetype offset) {
    // The socket may have closed or been destroyed while the timer ran; the QPointer is then null.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    while (offset < plan->end) {
        const qsizetype n = std::min(plan->chunk, plan->end - offset);
        socket->write(plan->data.constData() + offset, n);
        offset += n;
        // Without a delay the loop writes everything at once. With one, the timer resumes at the
        // new offset and is tied to the socket, so it dies with it.
        if (plan->delay.count() > 0 && offset < plan->end) {
            QTimer::singleShot(plan->delay, socket.data(),
                               [socket, plan, offset] { sendFrom(socket, plan, offset); });
            return;
        }
    }
    // Pending bytes still go out before the close.
    if (plan->closeAtEnd) socket->disconnectFromHost();
}

}  // namespace

void registerUpdateRoutes(DevServer& server) {
    server.route("GET", QString::fromLatin1(DevUpdateSeed::kInstallerPath), [&server](DevRequest&) {
        const DevUpdateSeed& seed = server.seed().update;
        auto plan = std::make_shared<Plan>();
        plan->data = seed.installer;
        // A negative cutAfter means no cut; one beyond the installer's size sends it whole.
        plan->end = seed.cutAfter >= 0 ? std::min(seed.cutAfter, seed.installer.size()) : seed.installer.size();
        // A chunk of zero would never advance the offset in sendFrom.
        plan->chunk = std::max<qsizetype>(1, seed.chunkSize);
        plan->delay = seed.chunkDelay;
        // Without a length, closing is what marks the end of the body. After a cut, the announced
        // length is still the full size, so the client can tell that bytes are missing.
        plan->closeAtEnd = !seed.sendLength || seed.cutAfter >= 0;

        DevResponse response;
        response.contentType = "application/octet-stream";
        if (seed.sendLength)
            response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(seed.installer.size())));
        else
            response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        response.stream = [plan](QTcpSocket* socket) { sendFrom(QPointer<QTcpSocket>(socket), plan, 0); };
        return response;
    });
}
