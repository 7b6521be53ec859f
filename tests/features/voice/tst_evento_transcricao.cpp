/*
 * Checks how a frame from the transcription server becomes an EventoTranscricao. Each table row
 * pairs the raw bytes with the expected event, and one shared test parses the bytes and compares
 * the two. Bad input is reported as an error event too, so a caller handles a single type for both
 * good and unusable frames.
 */
#include "features/voice/evento_transcricao.h"

#include <QtTest>

// Lets QTest carry the type through the data table, where addColumn() and QFETCH() look it up by
// its meta-type.
Q_DECLARE_METATYPE(EventoTranscricao)

namespace {
// The two messages separate two cases: this one is for frames that aren't a JSON object or whose
// known kind lacks a usable text, the other for an object whose "tipo" isn't recognised.
const QString kInvalidMessage = QStringLiteral("Mensagem inválida do servidor.");
const QString kUnknownMessage = QStringLiteral("Mensagem desconhecida do servidor.");
}  // namespace

class TestEventoTranscricao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textFrames_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<EventoTranscricao>("expected");

        QTest::newRow("partial") << QByteArray(R"({"tipo":"parcial","texto":"bom dia"})")
                                 << EventoTranscricao::makePartial(QStringLiteral("bom dia"));
        QTest::newRow("final") << QByteArray(R"({"texto":"preciso de ajuda","tipo":"final"})")
                               << EventoTranscricao::makeFinal(QStringLiteral("preciso de ajuda"));
        // An empty string is a valid text; only an absent or non-string "texto" makes the frame
        // invalid, as the rows further down show.
        QTest::newRow("empty final text is a text") << QByteArray(R"({"tipo":"final","texto":""})")
                                                    << EventoTranscricao::makeFinal(QString());
        QTest::newRow("server error") << QByteArray(R"({"tipo":"erro","mensagem":"Cota de transcrição esgotada."})")
                                      << EventoTranscricao::makeError(QStringLiteral("Cota de transcrição esgotada."));
        QTest::newRow("accents and emoji") << QByteArray(R"({"tipo":"parcial","texto":"ação 🎤 ok"})")
                                           << EventoTranscricao::makePartial(QStringLiteral("ação 🎤 ok"));
        QTest::newRow("extra members ignored") << QByteArray(R"({"tipo":"parcial","texto":"oi","conf":0.9})")
                                               << EventoTranscricao::makePartial(QStringLiteral("oi"));

        QTest::newRow("final without text") << QByteArray(R"({"tipo":"final"})") << EventoTranscricao::makeError(kInvalidMessage);
        QTest::newRow("partial with a number") << QByteArray(R"({"tipo":"parcial","texto":12})")
                                               << EventoTranscricao::makeError(kInvalidMessage);
        QTest::newRow("partial with null") << QByteArray(R"({"tipo":"parcial","texto":null})")
                                           << EventoTranscricao::makeError(kInvalidMessage);
        // An error takes its words from "mensagem", so a "texto" beside it doesn't count.
        QTest::newRow("error without message") << QByteArray(R"({"tipo":"erro","texto":"x"})")
                                               << EventoTranscricao::makeError(kInvalidMessage);
        QTest::newRow("not json") << QByteArray("oi") << EventoTranscricao::makeError(kInvalidMessage);
        // The object inside would be valid alone, but the top level has to be an object.
        QTest::newRow("json array") << QByteArray(R"([{"tipo":"final","texto":"x"}])")
                                    << EventoTranscricao::makeError(kInvalidMessage);
        QTest::newRow("json text") << QByteArray(R"("final")") << EventoTranscricao::makeError(kInvalidMessage);
        QTest::newRow("cut off") << QByteArray("{\"tipo\":\"parcial\",\"texto\":\"bo") << EventoTranscricao::makeError(kInvalidMessage);

        QTest::newRow("unknown kind") << QByteArray(R"({"tipo":"ping"})") << EventoTranscricao::makeError(kUnknownMessage);
        // The text is fine here, yet the result is the unknown message and not the invalid one:
        // the kind decides first.
        QTest::newRow("no kind") << QByteArray(R"({"texto":"bom dia"})") << EventoTranscricao::makeError(kUnknownMessage);
        QTest::newRow("kind not a text") << QByteArray(R"({"tipo":1,"texto":"x"})")
                                         << EventoTranscricao::makeError(kUnknownMessage);
        QTest::newRow("kind is case-sensitive") << QByteArray(R"({"tipo":"Final","texto":"x"})")
                                                << EventoTranscricao::makeError(kUnknownMessage);
    }
    void textFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(EventoTranscricao, expected);
        const EventoTranscricao got = EventoTranscricao::fromTextFrame(frame);
        // Comparing the descriptions first makes a failure print readable text. The equality check
        // after it also covers the type's own operator.
        QCOMPARE(describe(got), describe(expected));
        QVERIFY(got == expected);
    }

    // The factory takes no bytes, so the content of a binary frame can't influence the result.
    void binaryFramesAreNeverTranscripts() {
        QCOMPARE(describe(EventoTranscricao::fromBinaryFrame()), describe(EventoTranscricao::makeError(kInvalidMessage)));
    }
};

QTEST_GUILESS_MAIN(TestEventoTranscricao)
#include "tst_evento_transcricao.moc"
