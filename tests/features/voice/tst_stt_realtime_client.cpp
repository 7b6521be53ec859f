/*
 * Exercises SttRealtimeClient over real sockets against a DevServer on the same machine.
 * conectar() yields a TranscriptStream, enviarAudio() passes microphone chunks to the current
 * connection, and encerrar() closes it. Collected records what the stream signals, while the
 * server's voice seed records what arrived: headers, audio frames and close codes. Tests compare
 * both ends, and since the two sides meet through the event loop, results that depend on the other
 * side are polled.
 */
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/voice/stt_realtime_client.h"
#include "support/async_test.h"
#include "support/audio_fakes.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
// init() registers this token with the address above, so a connection that shows that address
// proves the server received and recognised the token.
const QString kToken = QStringLiteral("sessao-ana");
// The same message is expected for a cut line, a refused connection, a handshake time-out and a
// base that isn't accepted.
const QString kTranscriptDropped = QStringLiteral("A transcrição caiu. Tente gravar de novo.");
const QString kInvalidMessage = QStringLiteral("Mensagem inválida do servidor.");

// What one stream delivered.
struct Collected {
    QStringList events;
    std::optional<QString> failure;
    bool ended = false;  // finished
    // Counts finished and failed together, so a stream that ends twice shows up as 2 instead of
    // being hidden by the flag.
    int endings = 0;

    // The lambdas keep a pointer to this object, so it must stay where it was constructed and must
    // not be copied or moved. The tests build it directly from conectar()'s result, before the
    // event loop turns again, so no signal is lost.
    explicit Collected(TranscriptStream* stream) {
        QObject::connect(stream, &TranscriptStream::transcriptEvent, stream,
                         [this](const EventoTranscricao& e) { events << describe(e); });
        QObject::connect(stream, &TranscriptStream::failed, stream, [this](const AppError& e) {
            failure = e.message();
            ++endings;
        });
        QObject::connect(stream, &TranscriptStream::finished, stream, [this] {
            ended = true;
            ++endings;
        });
    }
    bool over() const { return endings > 0; }
};

// The false marks a text frame; the script further down writes its one binary frame out with true.
DevVoiceSeed::Frame text(const char* data) { return {QByteArray(data), false}; }

}  // namespace

class TestSttRealtimeClient : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;

    // A back end whose own address is the stand-in's socket listener, so the
    // socket is at the base URL's origin.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->socketBaseUrl().port()); }
    QString secureBase() const { return QStringLiteral("https://localhost:%1").arg(server->tlsSocketBaseUrl().port()); }
    // Both limits are below the five seconds a plain QTRY macro waits, so a time-out shows as the
    // client's own failure and not as an expired poll.
    SttRealtimeSettings quick() const {
        SttRealtimeSettings s;
        s.connectTimeout = 2s;
        s.closeTimeout = 1s;
        s.extraCaCertificates = DevServer::testCaCertificates();
        return s;
    }
    // Looked up through the server at each call, because init() replaces the server for every
    // test.
    DevVoiceSeed& voice() { return server->seed().voice; }

    // Plays the clip into the client as the screen does: every chunk sent as it comes.
    void feed(SttRealtimeClient& client, FakeAudioCapture& mic) {
        // Connected before start(), so the first chunk can't be missed. With the client as context
        // object, the connection ends when the client is destroyed.
        connect(&mic, &AudioCapture::chunkReady, &client, [&client](const QByteArray& c) { client.enviarAudio(c); });
        mic.start();
    }

private Q_SLOTS:
    void initTestCase() {
        // Set once for the whole run. The bases used here are https on localhost and plain http on
        // the loopback address, which the guard has to accept before a client may connect.
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
    }

    // A new server for each test or data row means the recorded connections start at index 0 and
    // the request list starts empty, which the checks rely on. A port of 0 means that listening
    // failed.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        QVERIFY(server->listenTls() != 0);
        QVERIFY(server->listenSockets() != 0);
        QVERIFY(server->listenSocketsTls() != 0);
        server->seed().sessions.insert(kToken, kAna);
    }
    void cleanup() { server.reset(); }

    void addressFollowsTheBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https becomes wss") << "https://api.grupodornell.com.br"
                                           << "wss://api.grupodornell.com.br/api/voz/stt-realtime";
        QTest::newRow("http becomes ws") << "http://127.0.0.1:8765" << "ws://127.0.0.1:8765/api/voz/stt-realtime";
        // The slash at the end of the base must not be doubled when the path is appended.
        QTest::newRow("trailing slash") << "https://api.grupodornell.com.br/"
                                        << "wss://api.grupodornell.com.br/api/voz/stt-realtime";
        QTest::newRow("base under a path") << "https://portal.grupodornell.com.br:8443/backend"
                                           << "wss://portal.grupodornell.com.br:8443/backend/api/voz/stt-realtime";
    }
    void addressFollowsTheBase() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        // The static helper and a client without an explicit settings.url have to arrive at the
        // same address.
        QCOMPARE(SttRealtimeClient::dictationUrl(base).toString(), expected);
        QCOMPARE(SttRealtimeClient(base).url().toString(), expected);
    }

    // The session token goes only where the back end's Bearer goes.
    void tokenOnlyToTheBasesOrigin_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sends");
        QTest::newRow("own address") << "https://api.grupodornell.com.br" << "wss://api.grupodornell.com.br/api/voz/stt-realtime" << true;
        // 443 is the default port for wss, so naming it doesn't change the origin.
        QTest::newRow("default port spelled out") << "https://api.grupodornell.com.br" << "wss://api.grupodornell.com.br:443/x" << true;
        QTest::newRow("host case") << "http://LOCALHOST:8765" << "ws://localhost:8765/x" << true;
        QTest::newRow("other host") << "https://api.grupodornell.com.br" << "wss://voz.grupodornell.com.br/x" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8765" << "ws://127.0.0.1:8766/x" << false;
        QTest::newRow("plain socket for an https base") << "https://api.grupodornell.com.br" << "ws://api.grupodornell.com.br/x" << false;
        QTest::newRow("secure socket for an http base") << "http://127.0.0.1:8765" << "wss://127.0.0.1:8765/x" << false;
        // True because the check compares origins: https and wss both count as the secure scheme,
        // and host and port are equal. Whether the target is a socket address is not part of this
        // question.
        QTest::newRow("http scheme is not a socket") << "https://api.grupodornell.com.br" << "https://api.grupodornell.com.br/x" << true;
        // The target begins with the base's full host name but goes on after it, so comparing by
        // prefix would wrongly send the token.
        QTest::newRow("look-alike host") << "https://api.grupodornell.com.br" << "wss://api.grupodornell.com.br.evil.example/x" << false;
        QTest::newRow("no base") << "" << "ws://127.0.0.1:8765/x" << false;
    }
    void tokenOnlyToTheBasesOrigin() {
        QFETCH(QString, base);
        QFETCH(QString, target);
        QFETCH(bool, sends);
        // Asks for the decision alone; no connection is opened, so the table can name hosts that
        // aren't reachable from here.
        QCOMPARE(SttRealtimeClient(base).sendsTokenTo(QUrl(target)), sends);
    }

    void handshakeCarriesTheTokenToItsOwnBackEnd() {
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(kToken));
        // current() can be null, so it is tested before connected() is called on it.
        QTRY_VERIFY(client.current() && client.current()->connected());
        QCOMPARE(voice().connections.size(), 1);
        QCOMPARE(voice().connections[0].path, QStringLiteral("/api/voz/stt-realtime"));
        QCOMPARE(voice().connections[0].authorization, QByteArray("Bearer sessao-ana"));
        QCOMPARE(voice().connections[0].email, kAna);
        runTask(client.encerrar());
        QVERIFY(got.ended);
        QVERIFY(!got.failure);
    }

    void noTokenNoHeader_data() {
        QTest::addColumn<std::optional<QString>>("token");
        // A token that isn't set and one that is set but empty are different values, yet both must
        // leave the Authorization header out altogether.
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void noTokenNoHeader() {
        QFETCH(std::optional<QString>, token);
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(token));
        QTRY_VERIFY(client.current() && client.current()->connected());
        const QList<DevRequest> handshakes = server->requestsTo(QStringLiteral("/api/voz/stt-realtime"));
        QCOMPARE(handshakes.size(), 1);
        // Read from the raw handshake request, so a header sent with an empty token, such as a
        // bare "Bearer", would be caught here.
        QVERIFY(handshakes[0].header("Authorization").isEmpty());
        QCOMPARE(voice().connections[0].authorization, QByteArray());
        QCOMPARE(voice().connections[0].email, QString());
        runTask(client.encerrar());
        QVERIFY(got.ended);
    }

    // Pointed elsewhere, the socket still connects but the session token
    // stays home: another host for the same listener, or the HTTP back end's
    // address with the socket on a port of its own (the local set-up).
    void tokenStaysHomeWhenTheSocketIsElsewhere_data() {
        QTest::addColumn<bool>("otherHost");
        QTest::newRow("other host") << true;
        QTest::newRow("other port") << false;
    }
    void tokenStaysHomeWhenTheSocketIsElsewhere() {
        QFETCH(bool, otherHost);
        SttRealtimeSettings settings = quick();
        const int port = server->socketBaseUrl().port();
        settings.url = QUrl(QStringLiteral("ws://%1:%2/api/voz/stt-realtime")
                                .arg(otherHost ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
                                .arg(port));
        SttRealtimeClient client(otherHost ? base() : server->baseUrl().toString(), settings);
        Collected got(client.conectar(kToken));
        QTRY_VERIFY(client.current() && client.current()->connected());
        QCOMPARE(voice().connections.size(), 1);
        QCOMPARE(voice().connections[0].authorization, QByteArray());
        runTask(client.encerrar());
    }

    void nothingGoesToAnUntrustedBase() {
        SttRealtimeSettings settings = quick();
        // The socket address itself works, so the failure can come only from the base. The empty
        // request list then shows that the client gave up before contacting the server.
        settings.url = QUrl(server->socketBaseUrl().toString() + QStringLiteral("/api/voz/stt-realtime"));
        SttRealtimeClient client(QStringLiteral("https://api.evil.example"), settings);
        Collected got(client.conectar(kToken));
        QTRY_VERIFY(got.over());
        QCOMPARE(got.failure, std::optional<QString>(kTranscriptDropped));
        QVERIFY(server->requests().isEmpty());
    }

    // The recorded clip, streamed as the microphone delivers it, comes back
    // as the stand-in's transcript; the chunk size makes no difference.
    void dictationOfARecordedClip_data() {
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<bool>("secure");
        // The labels imply 32000 bytes per second: 3200 bytes last 100 ms and 64000 last 2 s. The
        // 317 in the next row is an odd size that follows no such boundary.
        QTest::newRow("100 ms chunks, ws") << 3200 << false;
        QTest::newRow("odd chunks, ws") << 317 << false;
        QTest::newRow("2 s chunks, wss") << 64000 << true;
    }
    void dictationOfARecordedClip() {
        QFETCH(int, chunkBytes);
        QFETCH(bool, secure);
        const QString b = secure ? secureBase() : base();
        SttRealtimeClient client(b, quick());
        QCOMPARE(client.url().scheme(), secure ? QStringLiteral("wss") : QStringLiteral("ws"));
        FakeAudioCapture mic;
        mic.chunkBytes = chunkBytes;
        Collected got(client.conectar(kToken));
        feed(client, mic);  // at once: the first chunks leave before the handshake is done
        // Hundreds of small chunks on a 2 ms timer: slow on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(mic.delivered == dictationClip().size(), 20000);
        // Waits for the count first, then compares the whole list, so a wrong text or order fails
        // at once with both lists at hand.
        QTRY_COMPARE_WITH_TIMEOUT(got.events.size(), 7, 8000);
        QCOMPARE(got.events, (QStringList{"parcial: bom", "parcial: bom dia", "final: bom dia", "parcial: preciso",
                                          "parcial: preciso de", "parcial: preciso de ajuda",
                                          "final: preciso de ajuda"}));
        // The transcript holds two finals, so a final closes a phrase and not the stream.
        QVERIFY(!got.over());

        // Every chunk arrived, in order, as one binary frame each.
        const DevVoiceSeed::Connection& seen = voice().connections.at(0);
        // Division rounded up, because the last chunk may be short: 7000 bytes in chunks of 3200
        // would give (7000 + 3199) / 3200 = 3 frames. Together with the joined bytes below, this
        // rules out merged, split, lost or reordered chunks.
        QCOMPARE(seen.audio.size(), (dictationClip().size() + chunkBytes - 1) / chunkBytes);
        QCOMPARE(seen.audio.join(), dictationClip());
        QCOMPARE(seen.email, kAna);

        runTask(client.encerrar());
        // The server sees the close in its own time, so this is polled before the code is read.
        // 1000 is WebSocket's normal closure.
        QTRY_VERIFY(!voice().connections.at(0).open);
        QCOMPARE(voice().connections.at(0).closeCode, 1000);
        QVERIFY(got.ended);
    }

    // Every frame of the server becomes an event; unusable ones become errors
    // and the stream goes on.
    void framesOfTheServerBecomeEvents() {
        DevVoiceSeed::Script script;
        // Seven frames must give seven events. Five of them are errors of different origin, and
        // the valid final at the end proves that the stream survived them.
        script.frames = {text(R"({"tipo":"parcial","texto":"bom dia"})"), text(R"({"tipo":"final"})"),
                         text(R"({"tipo":"ping"})"), {QByteArray("\x01\x02", 2), true}, text("oi"),
                         text(R"({"tipo":"erro","mensagem":"Cota esgotada."})"),
                         text(R"({"tipo":"final","texto":"bom dia"})")};
        // Keeps the line open after the last frame, so an ended stream could only be the client's
        // doing.
        script.then = DevVoiceSeed::Script::Then::Silent;
        voice().script = script;
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(kToken));
        QTRY_COMPARE(got.events.size(), 7);
        QCOMPARE(got.events, (QStringList{"parcial: bom dia", "erro: " + kInvalidMessage,
                                          "erro: Mensagem desconhecida do servidor.", "erro: " + kInvalidMessage,
                                          "erro: " + kInvalidMessage, "erro: Cota esgotada.", "final: bom dia"}));
        QVERIFY(!got.over());
        runTask(client.encerrar());
    }

    // The server's close ends the stream, whatever its code; a line cut
    // without a close is a failure.
    void serverEndings_data() {
        // The enum travels as a plain int, which QTest can store without registering a type; the
        // test casts it back.
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("closeCode");
        QTest::addColumn<bool>("fails");
        QTest::newRow("normal close") << int(DevVoiceSeed::Script::Then::Close) << 1000 << false;
        // 1011 is WebSocket's code for an internal server error. It still counts as an orderly
        // close, so finished is expected and not failed.
        QTest::newRow("close with a server error") << int(DevVoiceSeed::Script::Then::Close) << 1011 << false;
        QTest::newRow("dropped line") << int(DevVoiceSeed::Script::Then::Drop) << 0 << true;
    }
    void serverEndings() {
        QFETCH(int, then);
        QFETCH(int, closeCode);
        QFETCH(bool, fails);
        DevVoiceSeed::Script script;
        script.then = DevVoiceSeed::Script::Then(then);
        script.closeCode = closeCode;
        voice().script = script;
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(kToken));
        QTRY_VERIFY(got.over());
        // Gives a second ending signal time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(got.endings, 1);
        QCOMPARE(got.failure.has_value(), fails);
        if (fails) QCOMPARE(*got.failure, kTranscriptDropped);
        // Closed by the server: closing here too is harmless.
        runTask(client.encerrar());
        QCOMPARE(got.endings, 1);
    }

    void refusedConnectionFails() {
        quint16 closedPort = 0;
        {
            // The probe borrows a free port from the system and releases it at the end of the
            // block, so the client then finds nobody listening there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        SttRealtimeClient client(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), quick());
        Collected got(client.conectar(kToken));
        QTRY_VERIFY(got.over());
        QCOMPARE(got.failure, std::optional<QString>(kTranscriptDropped));
    }

    // A server that takes the connection and never answers the handshake.
    void silentServerFailsWithinTheTimeOut() {
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&mute, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = mute.nextPendingConnection()) held << s;
        });
        SttRealtimeSettings settings = quick();
        // Shorter than the 2 s of quick(), to keep the test fast.
        settings.connectTimeout = 300ms;
        SttRealtimeClient client(QStringLiteral("http://127.0.0.1:%1").arg(mute.serverPort()), settings);
        QElapsedTimer clock;
        clock.start();
        Collected got(client.conectar(kToken));
        client.enviarAudio(QByteArray(3200, '\0'));  // kept for the handshake, then dropped with it
        QTRY_VERIFY_WITH_TIMEOUT(got.over(), 5000);
        // The lower bound shows that the client really waited; it lies 50 ms under the 300 ms
        // limit because timers may fire slightly early. The upper bound leaves room for a busy
        // machine.
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(got.failure, std::optional<QString>(kTranscriptDropped));
        // Proves that the connection was accepted, so the failure above came from the unanswered
        // handshake and not from a refusal.
        QTRY_VERIFY(!held.isEmpty());
        runTask(client.encerrar());
        QCOMPARE(got.endings, 1);
        qDeleteAll(held);
    }

    void closingForgetsTheConnection() {
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(kToken));
        QTRY_VERIFY(client.current() && client.current()->connected());
        client.enviarAudio(QByteArray(320, '\0'));
        // Waits until the server has counted the chunk. This fixes the baseline of 320 bytes that
        // must be unchanged after the close.
        QTRY_COMPARE(voice().audioBytes(0), 320);

        runTask(client.encerrar());
        QVERIFY(!client.current());
        QTRY_VERIFY(!voice().connections[0].open);
        QCOMPARE(voice().connections[0].closeCode, 1000);

        // After the close nothing is sent and nothing fails.
        client.enviarAudio(QByteArray(320, '\0'));
        runTask(client.encerrar());
        QTest::qWait(50);
        QCOMPARE(voice().audioBytes(0), 320);
        QCOMPARE(got.endings, 1);
        QVERIFY(!got.failure);
    }

    // Audio without a connection is dropped: it neither opens one nor waits for one, and closing
    // with nothing open simply completes.
    void nothingToCloseIsNotAFailure() {
        SttRealtimeClient client(base(), quick());
        client.enviarAudio(QByteArray(320, '\0'));
        runTask(client.encerrar());
        QVERIFY(!client.current());
        QVERIFY(server->requests().isEmpty());
    }

    // Closing while the handshake still runs cuts it; nothing is sent later.
    void closingDuringTheHandshake() {
        SttRealtimeClient client(base(), quick());
        Collected got(client.conectar(kToken));
        client.enviarAudio(QByteArray(320, '\0'));
        // The event loop hasn't turned since conectar(), so the handshake can't be complete yet.
        // Cutting it counts as an ending asked for by the caller, hence one ending and no failure.
        runTask(client.encerrar());
        QTest::qWait(100);
        QCOMPARE(got.endings, 1);
        QVERIFY(!got.failure);
        // The server may or may not have recorded a connection by now. The loop accepts either, as
        // long as no audio got through.
        for (int i = 0; i < voice().connections.size(); ++i) QCOMPARE(voice().audioBytes(i), 0);
    }

    // A second connection replaces the kept one without closing it; audio goes to the new one.
    void aSecondConnectionLeavesTheFirstOpen() {
        SttRealtimeClient client(base(), quick());
        Collected first(client.conectar(kToken));
        QTRY_VERIFY(client.current() && client.current()->connected());
        Collected second(client.conectar(kToken));
        // current() now refers to the second connection, which needs its own handshake before the
        // server's list can hold two entries.
        QTRY_VERIFY(client.current() && client.current()->connected());
        QCOMPARE(voice().connections.size(), 2);

        client.enviarAudio(QByteArray(640, '\0'));
        // Index 1 is the second connection, since the server lists them in the order they came.
        QTRY_COMPARE(voice().audioBytes(1), 640);
        QCOMPARE(voice().audioBytes(0), 0);
        QVERIFY(voice().connections[0].open);
        QVERIFY(!first.over());

        // Closes the current connection only. The first stays open at both ends, and its stream
        // reports no ending.
        runTask(client.encerrar());
        QVERIFY(second.ended);
        QVERIFY(voice().connections[0].open);
        QVERIFY(!first.over());
    }
};

// Sockets and timers need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSttRealtimeClient)
#include "tst_stt_realtime_client.moc"
