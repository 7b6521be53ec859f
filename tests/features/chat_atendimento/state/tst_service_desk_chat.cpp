/*
 * Drives the service desk chat panel's state object against a local test server and checks what it
 * shows, sends and keeps. Before a test function or data row runs, init() builds a new fixture and
 * signs a person in. make() then builds the chat over the fixture's shared services and opens it.
 * Tests act on the chat, let the event loop turn until a state is reached, then compare the chat's
 * state with the requests and seed data the server recorded. Server answers are scripted before
 * the call that triggers them, and fixed waits are used where a test must show that nothing
 * happens.
 */
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "features/chat_atendimento/state/service_desk_providers.h"
#include "features/chat_atendimento/state/service_desk_chat.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "features/chat_atendimento/data/print_imagem.h"
#include "support/async_test.h"
#include "support/picture_bytes.h"
#include "support/signed_in_fixture.h"

#include <QImage>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtMath>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
using picturebytes::encodedAs;
using picturebytes::tinyGif;

// Two accounts besides the one signIn() takes by default. The first is an agent with a portfolio
// of its own (total 2 in nextPersonStartsAfresh); the second signs in but is refused as not being
// an agent.
const QString kThiago = u"thiago.albuquerque@grupodornell.com.br"_qs;
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;
// Routes are matched by path without the query: portfolio requests carry a "lote" parameter and
// are still counted under kCarteira.
const QString kImageRoute = u"/api/chat-atendimento/imagem"_qs;
const QString kMessageRoute = u"/api/chat-atendimento/mensagem"_qs;
const QString kCarteira = u"/api/chat-atendimento/carteira"_qs;

// Tests give their prints different sizes so that a print can be recognised later by decoding it
// and comparing width and height.
QByteArray png(int w, int h, QColor color = QColor(10, 120, 200)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return encodedAs(image, "PNG");
}
// A real PNG with bytes after its end, `size` long in all.
QByteArray pngOfSize(qint64 size) {
    // The padding comes after the PNG's closing chunk, so the picture still decodes while the byte
    // count is exact. `size` must be no less than the length of the 8×8 PNG itself, otherwise the
    // result is longer than asked.
    QByteArray bytes = png(8, 8);
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}
// A real JPEG of a flat grey picture.
QByteArray jpeg(int w, int h) {
    // One byte per pixel keeps the big pictures affordable: 7680×4320 takes about 33 MB here and
    // four times that in a 32-bit format.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(128);
    return encodedAs(image, "JPEG");
}

// Bitwise CRC-32 as PNG chunks use it, lowest bit first, starting from all ones and inverted at
// the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: 0x89 would otherwise widen to 0xFFFFFF89 and
        // disturb the upper 24 bits of the sum.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is a mask: all ones when the low bit is set, so the polynomial is
        // applied, and zero when it is clear, so the step is a plain shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
QByteArray bigEndian32(quint32 v) {
    // Shifting instead of copying memory gives the most significant byte first on whatever host
    // runs the test: 30000 (0x7530) becomes 00 00 75 30.
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The length is given because the array has no terminator and often holds zero bytes, at which
    // a plain C string would end.
    return QByteArray(bytes, 4);
}
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// The signature and a well-formed header chunk declaring w×h, nothing more.
QByteArray pngHeaderOnly(quint32 w, quint32 h) {
    // Chunk type, then 13 bytes of data: four of width, four of height and five of format (8 bits
    // per channel, RGBA, default compression and filter, no interlace). The explicit 5 keeps the
    // trailing zero bytes.
    const QByteArray chunk = QByteArray("IHDR") + bigEndian32(w) + bigEndian32(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The length field counts the 13 data bytes without the type, while the checksum covers type
    // and data but not the length. With both right, a decoder accepts the header and has to deal
    // with the declared size.
    return kPngSignature + bigEndian32(13) + chunk + bigEndian32(crc32(chunk));
}
}  // namespace

// Qt Test runs the private slots as tests and feeds each one that has a matching "_data" slot row
// by row. Helpers therefore stay above the slots section, or they would be run as tests too.
class TestServiceDeskChat : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    // Everything comes from the one Services object of the fixture, so chats made one after
    // another in a test share the enabled check, the portfolio and the stopwatch. Tests of what
    // outlives a closed panel rest on this.
    ServiceDeskChatDeps deps() {
        Services& s = fx->services();
        return {s.apiClient(), s.signedInPerson(), s.chatHabilitado(), s.chatCarteira(), s.cronometro(), s.clock()};
    }
    // shown() stands for opening the panel and starts the enabled check and the first portfolio
    // load. Scripts meant for those requests must be set before make(). Settings hold the pause
    // between portfolio reloads and the most reloads allowed, as in {20ms, 40}.
    std::unique_ptr<ServiceDeskChat> make(ServiceDeskChat::Settings settings = {}) {
        auto chat = std::make_unique<ServiceDeskChat>(deps(), settings);
        chat->shown();
        return chat;
    }
    // Counts since the fixture was built, across all chats and people of the test, so expected
    // numbers include the requests made by opening the panel.
    int count(const QString& path) const { return int(fx->server().requestsTo(path).size()); }
    // Works both ways: tests write limits and candidates here before acting, and read back the
    // uploads and messages the server took.
    DevAtendimentoSeed& seed() { return fx->server().seed().atendimento; }
    // Pastes and waits for the conversion to end, taken or refused.
    static bool pasted(ServiceDeskChat& chat, const QByteArray& bytes) {
        // True means that no conversion is left, not that the print was taken; callers check the
        // prints or the snack for that. False means 20 seconds were not enough.
        chat.adicionarPrint(bytes);
        return QTest::qWaitFor([&] { return chat.converting() == 0; }, 20000);
    }
    // Waits until every request the stand-in got was answered.
    void settle() {
        // Lets the portfolio load and the enabled check started by shown() finish, so that a later
        // change in the request counts comes from the step under test.
        QTRY_VERIFY(!fx->services().chatCarteira().state().loading && !fx->services().chatHabilitado().state().loading);
    }

private Q_SLOTS:
    void init() {
        // A new fixture per row means that request counts, scripts, seed data and saved
        // preferences do not carry over from one row to the next.
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
    }
    // The chats are locals of the test functions, so they are gone before the services they use
    // are destroyed here.
    void cleanup() { fx.reset(); }

    void enabledCheck_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status");  // scripted; 0: the route answers
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("agent") << SignedInFixture::kAdmin << 0 << true << u"Carolina Menezes"_qs << u""_qs;
        QTest::newRow("not an agent") << kBeatriz << 0 << false << u""_qs
                                      << u"Seu e-mail não está cadastrado como atendente no Chamadex."_qs;
        // A 404 on the check itself is read as a server that lacks the route and gets its own
        // text, unlike the 500 below, which gets the general one.
        QTest::newRow("old server") << SignedInFixture::kAdmin << 404 << false << u""_qs
                                    << u"Servidor ainda não atualizado."_qs;
        QTest::newRow("refused") << SignedInFixture::kAdmin << 500 << false << u""_qs
                                 << u"Chat indisponível para este usuário."_qs;
    }
    void enabledCheck() {
        QFETCH(QString, email);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, nome);
        QFETCH(QString, motivo);
        // init() has already signed in the default person, so a second sign-in is needed just for
        // the other accounts.
        if (email != SignedInFixture::kAdmin) QVERIFY(fx->signIn(email));
        // Must come before make(), because opening the panel sends the check.
        if (status) fx->server().script("GET", u"/api/chat-atendimento/eu"_qs, DevScript::answer(status, "{}"));
        auto chat = make();
        QTRY_VERIFY(chat->enabled().value.has_value());
        QCOMPARE(chat->enabled().value->ok, ok);
        QCOMPARE(chat->enabled().value->nome, nome);
        QCOMPARE(chat->enabled().value->motivo, motivo);
    }

    // No answer at all is asked again at the next opening; an answer is kept.
    void enabledCheckWithoutAnswerIsAskedAgain() {
        DevScript drop;
        drop.drop = true;
        fx->server().script("GET", u"/api/chat-atendimento/eu"_qs, drop);
        auto chat = make();
        QTRY_VERIFY(chat->enabled().value.has_value());
        // The text shown is the same as for an answered 500; noAnswer is what tells the two apart
        // and allows the check to be repeated.
        QVERIFY(chat->enabled().value->noAnswer);
        QCOMPARE(chat->enabled().value->motivo, u"Chat indisponível para este usuário."_qs);
        fx->server().clearScripts();
        // The first chat is closed before the next opens, so that the new request comes from a
        // fresh opening.
        chat.reset();
        auto again = make();
        QTRY_VERIFY(again->enabled().value && again->enabled().value->ok);
        const int asked = count(u"/api/chat-atendimento/eu"_qs);
        again.reset();
        auto third = make();
        // Checked without waiting: the kept answer is there as soon as the panel opens, and the
        // unchanged count below confirms that no request was made.
        QVERIFY(third->enabled().value->ok);
        QCOMPARE(count(u"/api/chat-atendimento/eu"_qs), asked);
    }

    void extrairTexto_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("resposta.texto trimmed") << QByteArray(R"({"resposta": {"texto": "  feito  "}})") << u"feito"_qs;
        // In a list the first entry gives the text, and the second one is ignored.
        QTest::newRow("list of output") << QByteArray(R"([{"output": " ok \n"}, {"output": "no"}])") << u"ok"_qs;
        QTest::newRow("resposta as a list") << QByteArray(R"({"resposta": [{"text": "um"}]})") << u"um"_qs;
        // Keys are tried in a fixed order, not in that of the answer: "message" comes first here,
        // yet "texto" wins over it, and the blank "output" is passed over.
        QTest::newRow("key order") << QByteArray(R"({"message": "m", "texto": "t", "output": " "})") << u"t"_qs;
        QTest::newRow("non-texts skipped") << QByteArray(R"({"output": 3, "resposta": "r"})") << u"r"_qs;
        QTest::newRow("plain text") << QByteArray(R"("  só isso ")") << u"só isso"_qs;
        // When no usable text is found, the user sees the whole answer as JSON indented by two
        // spaces, not an empty bubble.
        QTest::newRow("blank resposta: whole answer")
            << QByteArray(R"({"resposta": "   "})") << u"{\n  \"resposta\": \"   \"\n}"_qs;
        QTest::newRow("numeric message: whole answer")
            << QByteArray(R"({"message": 5})") << u"{\n  \"message\": 5\n}"_qs;
        QTest::newRow("null resposta is skipped") << QByteArray(R"({"resposta": null, "text": "t"})") << u"t"_qs;
        QTest::newRow("empty list") << QByteArray(R"([])") << u"[]"_qs;
    }
    void extrairTexto() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        // The parse result is dereferenced without a check, so an answer in the table has to be
        // valid JSON.
        QCOMPARE(ServiceDeskChat::extrairTexto(*json::parse(answer)), text);
    }

    void sendsWithTwoPrints() {
        auto chat = make();
        // No wait after pasting: enviar() itself waits for conversions that began before it.
        chat->adicionarPrint(png(30, 20));
        chat->adicionarPrint(png(40, 10));
        chat->setEntrada(u"  apontar 50 min no #212145 "_qs);
        chat->enviar();
        // The flag is set within enviar(), before any request can be answered, and that is what
        // makes the second call below a no-op.
        QVERIFY(chat->state().enviando);
        chat->enviar();  // a second send while one runs does nothing
        // Two bubbles: the user's own message and the agent's answer.
        QTRY_COMPARE(chat->state().mensagens.size(), 2);
        QVERIFY(!chat->state().enviando);
        QVERIFY(chat->state().prints.isEmpty());
        QCOMPARE(chat->state().entrada, QString());

        const auto uploads = seed().uploads;
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads[0].field, u"file"_qs);
        // Files are named by their position in the message, starting at 1, so the names also prove
        // that uploads follow the order of pasting.
        QCOMPARE(uploads[0].fileName, u"print1.png"_qs);
        QCOMPARE(uploads[1].fileName, u"print2.png"_qs);
        QCOMPARE(uploads[1].contentType, QByteArray("image/png"));
        // A single message also shows that the second enviar() was dropped and not queued.
        QCOMPARE(seed().mensagens.size(), 1);
        QCOMPARE(seed().mensagens[0].chatId, u"atendimento"_qs);
        // The entry is trimmed, then each print adds a line "print: " with the URL its upload
        // returned, in the order of pasting.
        const QString sent = u"apontar 50 min no #212145\nprint: "_qs + uploads[0].url + u"\nprint: "_qs + uploads[1].url;
        QCOMPARE(seed().mensagens[0].text, sent);
        QCOMPARE(chat->state().mensagens[0].meu, true);
        QCOMPARE(chat->state().mensagens[0].texto, sent);
        QVERIFY(!chat->state().mensagens[1].meu);
        QVERIFY(chat->state().mensagens[1].texto.startsWith(u"Entendi:"_qs));
        // The JSON body carries exactly the two keys.
        const Json body = *fx->server().requestsTo(kMessageRoute).first().json();
        QCOMPARE(body.size(), std::size_t(2));
    }

    void printsAlone() {
        auto chat = make();
        chat->adicionarPrint(png(5, 5));
        chat->adicionarPrint(png(6, 6));
        chat->enviar();
        QTRY_COMPARE(seed().mensagens.size(), 1);
        // Without text the message starts directly with the first print line, with no blank line
        // before it.
        QCOMPARE(seed().mensagens[0].text, u"print: "_qs + seed().uploads[0].url + u"\nprint: "_qs + seed().uploads[1].url);
    }

    void emptySendDoesNothing() {
        auto chat = make();
        chat->setEntrada(u"   "_qs);
        chat->enviar();
        QVERIFY(!chat->state().enviando);
        // A request that must not happen cannot be polled for, so the loop runs for a while before
        // the count is read.
        QTest::qWait(50);
        QCOMPARE(count(kMessageRoute), 0);
    }

    void secondUploadRefusedThenBothAgain() {
        auto chat = make();
        // This limit is the server's, far below the panel's own 8 MB, so the 30000-byte print
        // passes the panel and is refused on upload. It also shows that PNG bytes go up as pasted:
        // an 8×8 picture encoded anew would fit.
        seed().maxImagemBytes = 20000;
        chat->adicionarPrint(png(10, 10));
        chat->adicionarPrint(pngOfSize(30000));
        chat->setEntrada(u"veja"_qs);
        chat->enviar();
        QTRY_VERIFY(!chat->state().enviando);
        QCOMPARE(chat->state().erro, std::optional<QString>(u"O print passou do tamanho aceito pelo servidor."_qs));
        // A failed upload leaves the entry and both prints in place and adds no bubble, so the
        // user can simply send again.
        QCOMPARE(chat->state().prints.size(), 2);
        QCOMPARE(chat->state().entrada, u"veja"_qs);
        QVERIFY(chat->state().mensagens.isEmpty());
        QCOMPARE(count(kMessageRoute), 0);
        QCOMPARE(count(kImageRoute), 2);

        seed().maxImagemBytes = 1 << 20;
        chat->enviar();
        QTRY_COMPARE(chat->state().mensagens.size(), 2);
        QCOMPARE(chat->state().erro, std::nullopt);
        // Two requests from the failed send and two from the repeat. One of the four was refused,
        // which leaves the three uploads below.
        QCOMPARE(count(kImageRoute), 4);
        QCOMPARE(seed().uploads.size(), 3);  // the first went up twice
    }

    void uploadFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("erro");
        // A success status without a URL counts as a failure, since the message would otherwise
        // refer to a print nobody can open.
        QTest::newRow("no url") << 200 << QByteArray(R"({"url": ""})")
                                << u"O servidor aceitou o print mas não devolveu a URL — não vou mandar mensagem com anexo incompleto."_qs;
        QTest::newRow("404") << 404 << QByteArray("{}") << u"Servidor ainda não atualizado: envio de print indisponível."_qs;
        QTest::newRow("415") << 415 << QByteArray("{}") << u"O servidor recusou o formato da imagem."_qs;
        // A status without a text of its own is shown by its number.
        QTest::newRow("500") << 500 << QByteArray("{}") << u"Falha ao enviar o print (500)."_qs;
    }
    void uploadFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, erro);
        fx->server().script("POST", kImageRoute, DevScript::answer(status, body));
        auto chat = make();
        chat->adicionarPrint(png(3, 3));
        chat->setEntrada(u"x"_qs);
        chat->enviar();
        QTRY_VERIFY(!chat->state().enviando);
        QCOMPARE(chat->state().erro, std::optional<QString>(erro));
        QCOMPARE(chat->state().prints.size(), 1);
        QCOMPARE(chat->state().entrada, u"x"_qs);
        // The message is sent after all uploads have succeeded, so a failed one means that no
        // message goes out.
        QCOMPARE(count(kMessageRoute), 0);
    }

    void messageFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::newRow("403") << 403 << u"Você não é atendente ativo no Chamadex."_qs;
        QTest::newRow("503") << 503 << u"O agente de atendimento ainda não está configurado."_qs;
        // After a timeout the agent may already have done the work, so the text asks the user to
        // check before repeating, unlike the other failures.
        QTest::newRow("504") << 504
                             << u"O agente demorou demais. Se você confirmou um apontamento, confira no chamado antes de repetir."_qs;
        QTest::newRow("500") << 500 << u"Falha ao falar com o agente."_qs;
    }
    void messageFailures() {
        QFETCH(int, status);
        QFETCH(QString, erro);
        fx->server().script("POST", kMessageRoute, DevScript::answer(status, "{}"));
        auto chat = make();
        chat->setEntrada(u"apontar 5 min no #212145"_qs);
        chat->enviar();
        QTRY_VERIFY(!chat->state().enviando);
        QCOMPARE(chat->state().erro, std::optional<QString>(erro));
        // Unlike after a failed upload, the text has already moved from the entry to a bubble,
        // because the message itself was sent.
        QCOMPARE(chat->state().mensagens.size(), 1);  // the user's bubble stays
        QCOMPARE(chat->state().entrada, QString());
        // The next send clears the banner.
        fx->server().clearScripts();
        chat->setEntrada(u"de novo"_qs);
        chat->enviar();
        // Checked without turning the event loop: enviar() clears the old error as it starts, not
        // when the answer arrives.
        QCOMPARE(chat->state().erro, std::nullopt);
    }

    void nonAgentSendIsRefused() {
        QVERIFY(fx->signIn(kBeatriz));
        auto chat = make();
        chat->setEntrada(u"oi"_qs);
        // Sent without waiting for the enabled check. The refusal gives the same text as the 403
        // row of messageFailures.
        chat->enviar();
        QTRY_VERIFY(!chat->state().enviando);
        QCOMPARE(chat->state().erro, std::optional<QString>(u"Você não é atendente ativo no Chamadex."_qs));
    }

    // What was added while a send ran stays: the print pasted and the text written meanwhile.
    void sendKeepsWhatWasAddedMeanwhile() {
        DevScript slow;
        // The delay holds the upload open, so the second print finishes converting while the first
        // send is still running.
        slow.delay = 300ms;
        fx->server().script("POST", kImageRoute, slow);
        auto chat = make();
        chat->adicionarPrint(png(4, 4));
        chat->setEntrada(u"primeira"_qs);
        chat->enviar();
        chat->adicionarPrint(png(5, 5));
        chat->setEntrada(u"segunda mensagem"_qs);
        QTRY_COMPARE(chat->state().mensagens.size(), 2);
        QCOMPARE(chat->state().prints.size(), 1);
        // Emptying the entry or the print list wholesale at the end of the send would lose what
        // was added here.
        QCOMPARE(chat->state().entrada, u"segunda mensagem"_qs);
        QCOMPARE(seed().mensagens[0].text, u"primeira\nprint: "_qs + seed().uploads[0].url);
    }

    void printLimits() {
        auto chat = make();
        QSignalSpy snacks(chat.get(), &ServiceDeskChat::snack);
        // 8388608 is 8 × 1024 × 1024: a print of exactly that length is taken, and one byte more
        // is refused.
        QVERIFY(pasted(*chat, pngOfSize(8388608)));
        QCOMPARE(chat->state().prints.size(), 1);
        QVERIFY(pasted(*chat, pngOfSize(8388609)));
        // One byte over the limit still rounds to 8.0 in the text. takeLast() removes the signal,
        // so the next check sees a new one.
        QCOMPARE(snacks.takeLast().at(0).toString(),
                 u"Print muito grande (8.0 MB). Recorte a área que importa e cole de novo."_qs);
        QVERIFY(pasted(*chat, QByteArray("nada de imagem")));
        QCOMPARE(snacks.takeLast().at(0).toString(), ServiceDeskChat::kUnreadablePrint);
        QVERIFY(pasted(*chat, png(2, 2)));
        QVERIFY(pasted(*chat, png(3, 3)));
        QCOMPARE(chat->state().prints.size(), 3);
        // Called directly and not through pasted(): with three prints held, the refusal comes at
        // once and no conversion starts.
        chat->adicionarPrint(png(4, 4));
        QCOMPARE(snacks.takeLast().at(0).toString(), ServiceDeskChat::kMaxPrintsText);
        QCOMPARE(chat->state().prints.size(), 3);
        // Prints are removed by id, not by position, so the call stays right when the list shifts.
        chat->removePrint(chat->state().prints[1].id);
        QCOMPARE(chat->state().prints.size(), 2);
    }

    // Every paste is converted off the window's thread, whatever it holds:
    // nothing is taken or refused before the event loop turns. Bytes that
    // only look like a picture are refused as unreadable; a picture that
    // declares more than the pixel bound is refused before it is decoded.
    void pastedPicturesAreConvertedOffTheWindowsThread_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");  // empty: taken
        QTest::addColumn<QSize>("taken");
        const QString unreadable = ServiceDeskChat::kUnreadablePrint;
        const QByteArray real = png(300, 200);
        const QByteArray photo = jpeg(300, 200);
        // The header is valid but no picture data follows, so the answer is "unreadable" and not
        // "too large", whatever size it declares.
        QTest::newRow("PNG header declaring 30000×30000") << pngHeaderOnly(30000, 30000) << unreadable << QSize();
        QTest::newRow("PNG signature then garbage") << kPngSignature + QByteArray(200, 'x') << unreadable << QSize();
        QTest::newRow("PNG signature alone") << kPngSignature << unreadable << QSize();
        // Twenty bytes take away the closing chunk, which is 12 bytes long, and the last 8 bytes
        // before it, so the chunk ahead of it is damaged as well.
        QTest::newRow("PNG cut short") << real.left(real.size() - 20) << unreadable << QSize();
        QTest::newRow("JPEG cut before its picture") << photo.left(150) << unreadable << QSize();
        // 9,257,800 pixels from 48 bytes: the length of a file says nothing about the memory its
        // picture needs, so pixels are bounded apart from bytes.
        QTest::newRow("GIF of 48 bytes declaring 1129×8200") << tinyGif(1129, 8200) << QString() << QSize(1129, 8200);
        QTest::newRow("GIF of 48 bytes declaring 10000×8200")
            << tinyGif(10000, 8200) << u"Print muito grande (10000 × 8200 pixels). Recorte a área que importa e cole de novo."_qs
            << QSize();
        QTest::newRow("JPEG of 8000×5200") << jpeg(8000, 5200)
                                           << u"Print muito grande (8000 × 5200 pixels). Recorte a área que importa e cole de novo."_qs
                                           << QSize();
        // 33,177,600 pixels are taken, while the 36,000,000 of the 6000×6000 row are refused. The
        // two rows enclose the bound, and a change to it has to stay between them or change this
        // table.
        QTest::newRow("JPEG of 7680×4320") << jpeg(7680, 4320) << QString() << QSize(7680, 4320);
        // More than a decode may take, though fewer pixels than some screens show.
        QTest::newRow("GIF of 48 bytes declaring 6000×6000")
            << tinyGif(6000, 6000) << u"Print muito grande (6000 × 6000 pixels). Recorte a área que importa e cole de novo."_qs
            << QSize();
    }
    void pastedPicturesAreConvertedOffTheWindowsThread() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QSize, taken);
        auto chat = make();
        QSignalSpy snacks(chat.get(), &ServiceDeskChat::snack);
        chat->adicionarPrint(bytes);
        // The event loop has not turned since the paste, so neither a print nor a snack may be
        // there yet, even for bytes that are refused.
        QVERIFY(chat->state().prints.isEmpty());
        QCOMPARE(snacks.size(), 0);
        // Waits for either outcome, so that a wrong one fails in the checks below with its values
        // shown instead of as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!snacks.isEmpty() || !chat->state().prints.isEmpty(), 20000);
        if (refusal.isEmpty()) {
            QCOMPARE(snacks.size(), 0);
            QCOMPARE(chat->state().prints.size(), 1);
            // Whatever format was pasted, the print is held as PNG. Decoding it again shows that
            // the conversion kept the full size.
            QVERIFY(ehPng(chat->state().prints[0].png));
            QCOMPARE(QImage::fromData(chat->state().prints[0].png).size(), taken);
        } else {
            QCOMPARE(snacks.size(), 1);
            QCOMPARE(snacks[0].at(0).toString(), refusal);
            QVERIFY(chat->state().prints.isEmpty());
        }
    }

    // A print comes with its thumbnail, made on the worker beside its PNG:
    // the picture scaled to cover 56 × 42 (times the screens' pixel ratio)
    // and cut in the middle, whether bytes or a decoded picture were pasted.
    void aPrintComesWithItsThumbnail_data() {
        QTest::addColumn<bool>("asBytes");
        QTest::newRow("PNG bytes") << true;
        QTest::newRow("a decoded picture") << false;
    }
    void aPrintComesWithItsThumbnail() {
        QFETCH(bool, asBytes);
        // Red, then blue, then green in thirds: the cut keeps the middle.
        QImage image(3000, 1000, QImage::Format_RGB32);
        // The middle third stays blue; the loop paints x from 0 to 999 red and from 2000 to 2999
        // green.
        image.fill(Qt::blue);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x) {
                image.setPixelColor(x, y, Qt::red);
                image.setPixelColor(x + 2000, y, Qt::green);
            }
        auto chat = make();
        if (asBytes) chat->adicionarPrint(encodedAs(image, "PNG"));
        else chat->adicionarPrint(image);
        QVERIFY(chat->state().prints.isEmpty());
        QTRY_COMPARE(chat->state().prints.size(), 1);
        const QImage thumbnail = chat->state().prints[0].thumbnail;
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        // Rounded up for fractional ratios: at 1.25 the size is 70 × 53, since 42 × 1.25 is 52.5.
        QCOMPARE(thumbnail.size(), QSize(qCeil(56 * ratio), qCeil(42 * ratio)));
        // Reads the middle row at a fraction of the width. Inside the lambda `fx` is that fraction
        // and hides the fixture of the same name.
        const auto at = [&](double fx) { return thumbnail.pixelColor(int(thumbnail.width() * fx), thumbnail.height() / 2); };
        // 3000×1000 covers 56×42 at 126×42: the middle 56 of it show a little of each side.
        QCOMPARE(at(0.5), QColor(Qt::blue));
        QCOMPARE(at(0.02), QColor(Qt::red));
        QCOMPARE(at(0.98), QColor(Qt::green));
    }

    // Pastes that race keep the limit of three and the order they were
    // pasted in, whichever conversion ends first.
    void racingPastesKeepTheLimitAndTheOrder() {
        auto chat = make();
        QSignalSpy snacks(chat.get(), &ServiceDeskChat::snack);
        // The large JPEG takes far longer than the small PNG pasted after it, so results added in
        // order of completion would come out swapped.
        chat->adicionarPrint(jpeg(4000, 3000));
        chat->adicionarPrint(png(30, 20));
        // Both conversions are counted as soon as they are asked for, before the event loop turns.
        QCOMPARE(chat->converting(), 2);
        QTRY_COMPARE(chat->converting(), 0);
        QCOMPARE(chat->state().prints.size(), 2);
        QCOMPARE(QImage::fromData(chat->state().prints[0].png).size(), QSize(4000, 3000));
        QCOMPARE(QImage::fromData(chat->state().prints[1].png).size(), QSize(30, 20));

        chat->adicionarPrint(png(40, 10));
        // Two prints plus one still converting make three, so this paste is refused at once.
        // Counting finished prints alone would let a fourth in.
        chat->adicionarPrint(png(50, 10));  // the third is still converting
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].at(0).toString(), ServiceDeskChat::kMaxPrintsText);
        QTRY_COMPARE(chat->converting(), 0);
        QCOMPARE(chat->state().prints.size(), 3);
        QCOMPARE(snacks.size(), 1);
    }

    // A send right after a paste waits for its picture; one pasted after
    // the send stays for the next message.
    void sendTakesThePicturePastedBeforeIt() {
        auto chat = make();
        // Large enough to be still converting when enviar() is called.
        chat->adicionarPrint(jpeg(4000, 3000));
        chat->setEntrada(u"segue o erro"_qs);
        chat->enviar();
        // The send counts as running while it waits for the picture, before any upload has begun.
        QVERIFY(chat->state().enviando);
        chat->adicionarPrint(png(20, 20));
        QTRY_COMPARE(chat->state().mensagens.size(), 2);
        QCOMPARE(seed().uploads.size(), 1);
        QCOMPARE(seed().mensagens[0].text, u"segue o erro\nprint: "_qs + seed().uploads[0].url);
        QCOMPARE(chat->state().prints.size(), 1);
        // The size tells which of the two pictures was left over: the one pasted after the send.
        QCOMPARE(QImage::fromData(chat->state().prints[0].png).size(), QSize(20, 20));
    }

    // The panel closed or the person changed while a picture converts: it
    // lands nowhere and nothing breaks.
    void lateConversionIsDropped() {
        const QByteArray big = jpeg(4000, 3000);
        {
            // The inner scope closes the panel while the worker is still converting.
            auto chat = make();
            chat->adicionarPrint(big);
        }
        // Waits for the worker that outlives its chat, so a result landing on a destroyed panel
        // would show up here and not in a later test.
        QVERIFY(waitForDetachedTasks(20s));
        auto chat = make();
        QSignalSpy snacks(chat.get(), &ServiceDeskChat::snack);
        chat->adicionarPrint(big);
        chat->setEntrada(u"com print"_qs);
        chat->enviar();
        runTask(fx->auth().signOut());
        // Signing out sets the count to zero at once, though the worker may still be running. That
        // is why the next wait is for the detached tasks and not for converting().
        QCOMPARE(chat->converting(), 0);
        QVERIFY(!chat->state().enviando);
        // Once the worker has ended, its result must have brought no print, no snack and no
        // request, and the send that was waiting for it must not go on.
        QVERIFY(waitForDetachedTasks(20s));
        QVERIFY(chat->state().prints.isEmpty());
        QCOMPARE(snacks.size(), 0);
        QCOMPARE(count(kImageRoute), 0);
        QCOMPARE(count(kMessageRoute), 0);
    }

    void portfolioReloadsWhileClassifying() {
        auto chat = make(ServiceDeskChat::Settings{20ms, 40});
        QTRY_VERIFY(chat->carteira().value.has_value());
        // The first load has classified 5 of the 10 candidates, which leaves 5.
        QCOMPARE(chat->carteira().value->faltam, 5);
        QCOMPARE(chat->carteira().value->classificados, 5);
        QCOMPARE(chat->carteira().value->candidatos, 10);
        // Five times the reload pause, so a reload scheduled with the area closed would have
        // shown.
        QTest::qWait(100);
        QCOMPARE(count(kCarteira), 1);  // area closed: no reload
        QCOMPARE(fx->server().requestsTo(kCarteira).first().query.queryItemValue(u"lote"_qs), u"5"_qs);

        // Opening the area with tickets still to classify schedules a reload. That load handles
        // the remaining 5, faltam reaches 0, and no further reload follows.
        chat->setAreaAberta(true);
        QTRY_COMPARE(chat->carteira().value->faltam, 0);
        QTest::qWait(100);
        QCOMPARE(count(kCarteira), 2);
        // One scheduled reload against two requests: the load made by opening the panel is not
        // counted as a reload.
        QCOMPARE(chat->recargasAgendadas(), 1);
        QCOMPARE(chat->carteira().value->total, 7);
        QCOMPARE(chat->carteira().value->chamados.size(), 7);
    }

    void portfolioReloadsAtMost40TimesWithAStopwatchRunning() {
        // At five per load, as in the test above, 41 loads cover at most 205 of the 400. The cap
        // is thus what ends the reloads, not a lack of work.
        QList<qint64> many;
        for (int i = 0; i < 400; ++i) many << 212145;
        seed().candidatos.insert(SignedInFixture::kAdmin, many);
        // Started on the shared service before the chat exists, so the chat opens with a count
        // already running.
        fx->services().cronometro().iniciar(212145);
        auto chat = make(ServiceDeskChat::Settings{5ms, 40});
        chat->setAreaAberta(true);
        QTRY_COMPARE_WITH_TIMEOUT(chat->recargasAgendadas(), 40, 10000);
        // The load at opening plus the 40 reloads.
        QTRY_COMPARE(count(kCarteira), 41);
        // Twenty times the reload pause, enough for a reload past the cap to appear.
        QTest::qWait(100);
        QCOMPARE(count(kCarteira), 41);
        QVERIFY(!chat->refetchPending());
    }

    void noReloadWhenUnavailable() {
        seed().indisponivel = true;
        auto chat = make(ServiceDeskChat::Settings{5ms, 40});
        // Opened before the first answer arrives, so the answer itself has to keep a reload from
        // being scheduled.
        chat->setAreaAberta(true);
        QTRY_VERIFY(chat->carteira().value.has_value());
        QVERIFY(chat->carteira().value->indisponivel);
        QTest::qWait(80);
        QCOMPARE(count(kCarteira), 1);
        QVERIFY(!chat->refetchPending());
    }

    // Missing or null fields fall back to zero or an empty list, while a field of the wrong type
    // makes the whole answer fail.
    void portfolioShape_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::newRow("missing everything") << QByteArray("{}") << false;
        QTest::newRow("nulls") << QByteArray(R"({"total": null, "chamados": null, "progresso": null})") << false;
        // Of the three items one is an object and is kept. The total stays 2 as the server sent it
        // and is not recounted, and faltam drops its fraction, from 1.7 to 1.
        QTest::newRow("items that are not objects dropped")
            << QByteArray(R"({"total": 2, "chamados": [{"codigo": 1}, 3, "x"], "progresso": {"faltam": 1.7}})") << false;
        QTest::newRow("not an object") << QByteArray("[]") << true;
        QTest::newRow("total as text") << QByteArray(R"({"total": "2"})") << true;
        QTest::newRow("chamados as object") << QByteArray(R"({"chamados": {}})") << true;
        QTest::newRow("progresso as list") << QByteArray(R"({"progresso": []})") << true;
    }
    void portfolioShape() {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        const Json answer = *json::parse(body);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(CarteiraShapeError, readCarteira(answer));
            return;
        }
        const Carteira c = readCarteira(answer);
        // Picks out the row with mixed items, the one whose body holds "x"; the remaining valid
        // rows must all come out empty.
        if (body.contains("\"x\"")) {
            QCOMPARE(c.chamados.size(), 1);
            QCOMPARE(c.faltam, 1);
            QCOMPARE(c.total, 2);
        } else {
            QCOMPARE(c.total, 0);
            QVERIFY(c.chamados.isEmpty());
        }
    }

    void lookup_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");  // scripted; 0: the route answers
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("found");
        // Spaces and the leading hash are removed before the number is read.
        QTest::newRow("with a hash") << u" #212145 "_qs << 0 << u""_qs << true;
        QTest::newRow("someone else's") << u"212300"_qs << 0 << u""_qs << true;
        QTest::newRow("not found") << u"999"_qs << 0 << u"Chamado 999 não encontrado no Chamadex."_qs << false;
        QTest::newRow("refused") << u"212145"_qs << 403 << u"Você não é atendente ativo no Chamadex."_qs << false;
        QTest::newRow("server error") << u"212145"_qs << 500 << u"Não foi possível consultar o chamado."_qs << false;
        // The scripted body "[1]" is valid JSON but no object, so a 200 carrying it ends as a
        // failed lookup.
        QTest::newRow("not an object") << u"212145"_qs << 200 << u"Não foi possível consultar o chamado."_qs << false;
    }
    void lookup() {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(bool, found);
        // The script is bound to the path of 212145, so a row with a status has to type that
        // number.
        if (status) fx->server().script("GET", u"/api/chat-atendimento/chamado/212145"_qs, DevScript::answer(status, "[1]"));
        auto chat = make();
        settle();
        chat->buscarNumero(typed);
        // The flag is set within the call, so the wait below cannot pass before the lookup has
        // begun.
        QVERIFY(chat->state().buscando);
        QTRY_VERIFY(!chat->state().buscando);
        QCOMPARE(chat->state().achado.has_value(), found);
        QCOMPARE(chat->state().erroBusca.value_or(QString()), erro);
    }

    void lookupOfNoNumberSendsNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("words") << u"abc"_qs;
        QTest::newRow("zero") << u"#0"_qs;
        QTest::newRow("empty") << u" "_qs;
        QTest::newRow("negative") << u"-3"_qs;
    }
    void lookupOfNoNumberSendsNothing() {
        QFETCH(QString, typed);
        auto chat = make();
        chat->buscarNumero(typed);
        // Set without a request or a turn of the event loop: the typed text is judged in the
        // panel, and zero and negative numbers count as no number.
        QCOMPARE(chat->state().erroBusca, std::optional<QString>(ServiceDeskChat::kEnterNumber));
        QVERIFY(!chat->state().buscando);
        QTest::qWait(30);
        // Compares by prefix because the number is part of the path. Other requests, such as those
        // made by opening the panel, are allowed.
        for (const DevRequest& r : fx->server().requests()) QVERIFY(!r.path.startsWith(u"/api/chat-atendimento/chamado"_qs));
    }

    // The user's own ticket found by number reloads the portfolio; someone else's does not.
    void ownTicketReloadsThePortfolio() {
        auto chat = make();
        settle();
        QCOMPARE(count(kCarteira), 1);
        chat->buscarNumero(u"212300"_qs);
        QTRY_VERIFY(chat->state().achado.has_value());
        // The count must stay the same, so a reload is given time to appear before it is read.
        QTest::qWait(50);
        QCOMPARE(count(kCarteira), 1);
        chat->buscarNumero(u"212400"_qs);  // without "meu"
        QTRY_VERIFY(chat->state().achado.has_value());
        QTest::qWait(50);
        QCOMPARE(count(kCarteira), 1);
        chat->buscarNumero(u"212145"_qs);
        QTRY_COMPARE(count(kCarteira), 2);
    }

    // The newest lookup wins: the older one is stopped and its answer never shows.
    void newestLookupWins() {
        DevScript slow;
        slow.delay = 400ms;
        fx->server().script("GET", u"/api/chat-atendimento/chamado/212300"_qs, slow);
        auto chat = make();
        settle();
        chat->buscarNumero(u"212300"_qs);
        // The first request has to reach the server before the second lookup starts; otherwise
        // there would be no late answer to guard against.
        QTRY_COMPARE(count(u"/api/chat-atendimento/chamado/212300"_qs), 1);
        chat->buscarNumero(u"212145"_qs);
        QTRY_VERIFY(!chat->state().buscando);
        QCOMPARE(lenient::integer(*chat->state().achado, "codigo"), 212145);
        // Longer than the 400 ms delay, so the older answer would have arrived by now and replaced
        // the ticket.
        QTest::qWait(600);
        QCOMPARE(lenient::integer(*chat->state().achado, "codigo"), 212145);
    }

    void citingATicket() {
        auto chat = make();
        chat->setAreaAberta(true);
        // Citing a ticket also closes the area opened above, which the check on areaAberta
        // confirms.
        chat->injetar(212145);
        QCOMPARE(chat->state().entrada, u"#212145"_qs);
        QVERIFY(!chat->state().areaAberta);
        chat->setEntrada(u"apontar 10 min no"_qs);
        chat->injetar(212146);
        // With text already in the entry, the number is appended after a space; into an empty
        // entry it goes alone.
        QCOMPARE(chat->state().entrada, u"apontar 10 min no #212146"_qs);
    }

    void stopwatch() {
        FakeClock& clock = *fx->fakes().clock;
        auto chat = make();
        QCOMPARE(chat->switchTo(212145), std::nullopt);
        chat->iniciarCronometro(212145);
        // 65 minutes in milliseconds, shown as 1h05 in the offer and in the phrase below. The fake
        // clock moves when told to, so the times are exact.
        clock.advance(65 * 60000);
        // Another ticket, and the same one too, asks before the time is dropped.
        auto switchOffer = chat->switchTo(212146);
        QVERIFY(switchOffer);
        QCOMPARE(switchOffer->texto(), u"Já existe contagem no #212145 (1h05).\n\nComeçar no #212146 descarta esse tempo, sem apontar."_qs);
        QCOMPARE(switchOffer->yesText(), u"Trocar para #212146"_qs);
        QVERIFY(chat->switchTo(212145));

        chat->setEntrada(u"  revisei o cabo  "_qs);
        QSignalSpy rewritten(chat.get(), &ServiceDeskChat::inputRewritten);
        // Stopping trims the entry and adds the phrase on a line of its own. The user still has to
        // send it.
        chat->pararCronometro();
        QCOMPARE(chat->state().entrada, u"revisei o cabo\napontar 1h05 no #212145"_qs);
        QCOMPARE(rewritten.size(), 1);
        QVERIFY(!chat->cronometro());
        // The saved count is removed as well; otherwise a stopped stopwatch would come back at the
        // next start.
        QCOMPARE(fx->fakes().preferences->value(CronometroController::kKey), std::nullopt);
        QCOMPARE(count(kMessageRoute), 0);  // nothing is sent
        chat->pararCronometro();  // none runs: nothing
        QCOMPARE(rewritten.size(), 1);

        chat->setEntrada(QString());
        chat->iniciarCronometro(7);
        // 59 seconds are written as 1 min, so a short count does not end as 0 min.
        clock.advance(59000);
        chat->pararCronometro();
        QCOMPARE(chat->state().entrada, u"apontar 1 min no #7"_qs);
    }

    // The stopwatch is the person's: the next one signed in neither sees nor
    // stops it, and it is back, still counting, when its owner signs in again.
    void stopwatchBelongsToThePerson() {
        FakeClock& clock = *fx->fakes().clock;
        auto chat = make();
        chat->iniciarCronometro(212145);
        clock.advance(20 * 60000);
        runTask(fx->auth().signOut());
        QVERIFY(!chat->cronometro());
        QVERIFY(fx->signIn(kThiago));
        // The same chat object is opened again for the new person, so what it held for the
        // previous one must already be gone.
        chat->shown();
        QVERIFY(!chat->cronometro());
        QCOMPARE(chat->switchTo(212300), std::nullopt);  // nothing of hers to switch from
        chat->pararCronometro();
        QVERIFY(chat->state().entrada.isEmpty());  // no phrase for time that is not his

        QVERIFY(fx->signIn());
        auto again = make();
        QVERIFY(again->cronometro());
        QCOMPARE(again->cronometro()->codigo, 212145);
        again->pararCronometro();
        // The clock did not move after the sign-out, so the 20 minutes are those counted before
        // it, kept through another person's session.
        QCOMPARE(again->state().entrada, u"apontar 20 min no #212145"_qs);
    }

    // Closed during a send, an upload, a lookup and a scheduled reload: nothing lands, nothing breaks.
    void closedMeanwhile() {
        DevScript slow;
        slow.delay = 200ms;
        fx->server().script("POST", kImageRoute, slow);
        fx->server().script("POST", kMessageRoute, slow);
        fx->server().script("GET", u"/api/chat-atendimento/chamado/212145"_qs, slow);
        // With the chat destroyed, the server is the one left to tell when an answer went out. The
        // second argument of the signal is the path.
        QSignalSpy answered(&fx->server(), &DevServer::requestAnswered);
        {
            auto chat = make(ServiceDeskChat::Settings{50ms, 40});
            // Waiting for the conversion first makes enviar() start with the upload, so the panel
            // closes during that and not during a conversion.
            QVERIFY(pasted(*chat, png(3, 3)));
            chat->enviar();
        }
        QTRY_VERIFY(std::any_of(answered.begin(), answered.end(),
                                [](const QList<QVariant>& a) { return a.at(1).toString() == kImageRoute; }));
        QTest::qWait(50);
        QCOMPARE(count(kMessageRoute), 0);  // the upload's answer found no panel: no message
        {
            auto chat = make();
            chat->setEntrada(u"oi"_qs);
            chat->enviar();
            // The panel may close once the message has reached the server, which leaves its
            // delayed answer on the way.
            QTRY_COMPARE(count(kMessageRoute), 1);
        }
        QTRY_VERIFY(std::any_of(answered.begin(), answered.end(),
                                [](const QList<QVariant>& a) { return a.at(1).toString() == kMessageRoute; }));
        {
            auto chat = make();
            chat->buscarNumero(u"212145"_qs);
            QTRY_COMPARE(count(u"/api/chat-atendimento/chamado/212145"_qs), 1);
        }
        int loads = 0;
        {
            auto chat = make(ServiceDeskChat::Settings{50ms, 40});
            // The portfolio may still hold a value from an earlier chat, so the wait also covers
            // the load in progress before the count is taken.
            QTRY_VERIFY(chat->carteira().value && !chat->carteira().loading);
            loads = count(kCarteira);
            chat->setAreaAberta(true);
            // The reload is scheduled but not yet due when the scope ends; destroying the chat has
            // to cancel it.
            QVERIFY(chat->refetchPending());
        }
        // Six times the reload pause.
        QTest::qWait(300);
        QCOMPARE(count(kCarteira), loads);
    }

    // Signing out with the panel open drops everything; the next person checks and loads afresh.
    void nextPersonStartsAfresh() {
        DevScript slow;
        slow.delay = 200ms;
        fx->server().script("POST", kMessageRoute, slow);
        auto chat = make();
        QTRY_VERIFY(chat->carteira().value && chat->enabled().value);
        chat->adicionarPrint(png(3, 3));
        chat->setEntrada(u"oi"_qs);
        chat->enviar();
        // Makes sure the message is in flight when the person signs out, so the delayed answer
        // really comes too late.
        QTRY_COMPARE(count(kMessageRoute), 1);
        chat->buscarNumero(u"212145"_qs);
        runTask(fx->auth().signOut());
        // Checked right after the sign-out, with no wait: the state must be gone before another
        // person can see it.
        QVERIFY(chat->state().mensagens.isEmpty());
        QVERIFY(chat->state().prints.isEmpty());
        QVERIFY(!chat->state().enviando);
        QVERIFY(!chat->enabled().value);
        // The shared service is checked too, since a new chat would take its portfolio from there.
        QVERIFY(!fx->services().chatCarteira().state().value);
        QTest::qWait(300);
        QVERIFY(chat->state().mensagens.isEmpty());  // the late answer landed nowhere
        QVERIFY(!chat->state().achado);

        QVERIFY(fx->signIn(kThiago));
        // The earlier chat is still alive here, so two panels share the services during this last
        // part.
        auto next = make();
        QTRY_VERIFY(next->enabled().value && next->carteira().value);
        QCOMPARE(next->enabled().value->nome, u"Thiago Albuquerque"_qs);
        QCOMPARE(next->carteira().value->total, 2);
        // One check per person, although two chats are open for the second one.
        QCOMPARE(count(u"/api/chat-atendimento/eu"_qs), 2);
    }
};

// Runs on a QCoreApplication, so no display is needed; QImage works without one. The .moc include
// below is required because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestServiceDeskChat)
#include "tst_service_desk_chat.moc"
