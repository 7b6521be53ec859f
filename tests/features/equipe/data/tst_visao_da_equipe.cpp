/*
 * Checks how the team overview is read from JSON and which figures, names and orders are derived
 * from it. An overview holds teams, a team holds the queues of its agents, and a queue holds
 * tickets; the tests read each level alone and then follow totals from the queues up to the whole
 * overview. They fix a split in the readers: a bad single value falls back to a default and a bad
 * list entry is dropped, but a list field of another kind fails the load. The last part covers the
 * separate function that extracts a readable text from a chat answer of unknown shape.
 */
#include "features/equipe/data/equipe_chat.h"
#include "features/equipe/data/visao_da_equipe.h"
#include "support/failure_of.h"

#include <QtTest>

namespace {
// The result is dereferenced without a check, so each text given here must be valid JSON.
Json parse(const QByteArray& text) { return *json::parse(text); }

// Takes the open tickets before the median, the reverse of the order in which pairs prints them.
FilaDoAtendente fila(const char* nome, qint64 abertos, qint64 median) {
    FilaDoAtendente f;
    f.nome = QString::fromUtf8(nome);
    f.abertos = abertos;
    f.medianaDias = median;
    return f;
}

// Writes a list as "name:median/open" so that one string comparison covers both order and values.
// For example, fila("c", 9, 40) becomes "c:40/9".
QString pairs(const QList<FilaDoAtendente>& list) {
    QStringList out;
    for (const FilaDoAtendente& f : list) out << QStringLiteral("%1:%2/%3").arg(f.nome).arg(f.medianaDias).arg(f.abertos);
    return out.join(u' ');
}
}  // namespace

// Slots with the suffix _data fill the table for the slot they are named after. Several slots
// share a name with a function or method they test, which matters for name lookup inside the
// class.
class TestVisaoDaEquipe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readInt_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("7") << qint64(7);
        QTest::newRow("negative") << QByteArray("-3") << qint64(-3);
        QTest::newRow("text") << QByteArray("\"7\"") << qint64(7);
        // A decimal point is refused even when the value is whole, both as a number and as text.
        // It gives 0, not a truncated 7.
        QTest::newRow("float 7.0") << QByteArray("7.0") << qint64(0);
        QTest::newRow("text 7.0") << QByteArray("\"7.0\"") << qint64(0);
        QTest::newRow("12.5") << QByteArray("12.5") << qint64(0);
        QTest::newRow("true") << QByteArray("true") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("word") << QByteArray("\"sete\"") << qint64(0);
        QTest::newRow("object") << QByteArray("{}") << qint64(0);
        // This is 2^63 - 1, the top of qint64. The next row is 2^64 - 1, which a plain cast would
        // wrap to -1; the reader must return 0.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << qint64(9223372036854775807LL);
        QTest::newRow("past 64 bits") << QByteArray("18446744073709551615") << qint64(0);
    }
    void readInt() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        // Inside the class, readInt alone means this slot, so the leading :: is needed to reach
        // the function under test.
        QCOMPARE(::readInt(parse(value)), expected);
    }

    void chamadoFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("codigo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<qint64>("dias");
        // Blanks around the title are kept by the reader.
        QTest::newRow("whole") << QByteArray(R"({"codigo": 227161, "titulo": " Rede ", "cliente": "Quellon", "dias": 31})")
                               << qint64(227161) << u" Rede "_qs << u"Quellon"_qs << qint64(31);
        QTest::newRow("absent") << QByteArray("{}") << qint64(0) << u""_qs << u""_qs << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"codigo": null, "titulo": null, "cliente": null, "dias": null})")
                              << qint64(0) << u""_qs << u""_qs << qint64(0);
        // Text fields accept a number or a boolean and write it out, giving "5" and "true". Number
        // fields accept integer text, so "12" gives 12, but a list gives 0.
        QTest::newRow("other kinds") << QByteArray(R"({"codigo": "12", "titulo": 5, "cliente": true, "dias": [1]})")
                                     << qint64(12) << u"5"_qs << u"true"_qs << qint64(0);
    }
    void chamadoFromJson() {
        QFETCH(QByteArray, json);
        const ChamadoDaFila c = ChamadoDaFila::fromJson(parse(json));
        QTEST(c.codigo, "codigo");
        QTEST(c.titulo, "titulo");
        QTEST(c.cliente, "cliente");
        QTEST(c.dias, "dias");
    }

    void filaFromJson_data() {
        QTest::addColumn<QByteArray>("abertos");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("7") << QByteArray("7") << qint64(7);
        QTest::newRow("\"7\"") << QByteArray("\"7\"") << qint64(7);
        QTest::newRow("7.0") << QByteArray("7.0") << qint64(0);
        QTest::newRow("\"7.0\"") << QByteArray("\"7.0\"") << qint64(0);
    }
    void filaFromJson() {
        QFETCH(QByteArray, abertos);
        QFETCH(qint64, expected);
        // The row's text is spliced in as raw JSON, so the quotes of "7" survive and 7.0 stays a
        // real number. That keeps all four forms distinct when they reach the reader.
        const FilaDoAtendente f = FilaDoAtendente::fromJson(
            parse("{\"nome\": \"Ana|1\", \"abertos\": " + abertos +
                  R"(, "mediana_dias": 4, "mais_velho_dias": 9, "acima_30": 1, "acima_90": 0,
                     "chamados": [1, "x", {"codigo": 5}, null, {"codigo": 6}]})"));
        QCOMPARE(f.abertos, expected);
        QCOMPARE(f.medianaDias, 4);
        QCOMPARE(f.maisVelhoDias, 9);
        QCOMPARE(f.acima30, 1);
        // Of the five entries only the two objects are kept, in their order, so codigo 6 ends up
        // at index 1.
        QCOMPARE(f.chamados.size(), 2);
        QCOMPARE(f.chamados[1].codigo, 6);
        const FilaDoAtendente blank = FilaDoAtendente::fromJson(Json::object());
        QCOMPARE(blank.abertos, 0);
        QVERIFY(blank.chamados.isEmpty());
        // An absent name reads as empty, and an empty name means the queue has no agent.
        QVERIFY(blank.semAtendente());
    }

    void visaoFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("indisponivel");
        QTest::addColumn<bool>("semPermissao");
        QTest::addColumn<bool>("semArea");
        QTest::newRow("empty") << QByteArray("{}") << u""_qs << 0 << false << false << false;
        QTest::newRow("times null") << QByteArray(R"({"times": null, "area": null})") << u""_qs << 0 << false
                                    << false << false;
        // The text and the number in times are dropped without an error, which leaves one team.
        // The area given as a number becomes the text "12".
        QTest::newRow("non-objects skipped") << QByteArray(R"({"area": 12, "times": ["x", 3, {"nome": "A"}]})")
                                             << u"12"_qs << 1 << false << false << false;
        // A flag is set by the JSON value true and by nothing that merely resembles it: "true", 1
        // and "1" all leave it off.
        QTest::newRow("flags as text") << QByteArray(R"({"indisponivel": "true", "sem_permissao": 1, "sem_area": "1"})")
                                       << u""_qs << 0 << false << false << false;
        QTest::newRow("flags true") << QByteArray(R"({"indisponivel": true, "sem_permissao": true, "sem_area": true})")
                                    << u""_qs << 0 << true << true << true;
    }
    void visaoFromJson() {
        QFETCH(QByteArray, json);
        const VisaoDaEquipe v = VisaoDaEquipe::fromJson(parse(json));
        QTEST(v.area, "area");
        // size() returns a wider type than the int column, and QTEST needs both sides to have the
        // same type.
        QTEST(int(v.times.size()), "times");
        QTEST(v.indisponivel, "indisponivel");
        QTEST(v.semPermissao, "semPermissao");
        QTEST(v.semArea, "semArea");
        // No row sets this mark; it belongs to the object returned by outdatedServer.
        QVERIFY(!v.servidorDesatualizado);
    }

    // A list field of another kind fails the whole load, at any depth.
    void listOfAnotherKindFails_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("times an object") << QByteArray(R"({"times": {"nome": "A"}})");
        QTest::newRow("times a text") << QByteArray(R"({"times": "[]"})");
        // The lists further down are held to the same rule, so one bad pessoas or chamados field
        // is enough to reject an overview whose other parts are well formed.
        QTest::newRow("pessoas a number") << QByteArray(R"({"times": [{"pessoas": 3}]})");
        QTest::newRow("chamados an object") << QByteArray(R"({"times": [{"pessoas": [{"chamados": {}}]}]})");
    }
    void listOfAnotherKindFails() {
        QFETCH(QByteArray, json);
        // Both the error type and its fixed message are compared, so a failure raised for some
        // other reason does not pass as this one.
        const auto error = failureOf<VisaoDaEquipeShapeError>([&] { VisaoDaEquipe::fromJson(parse(json)); });
        QCOMPARE(error->message(), VisaoDaEquipeShapeError::kMessage);
    }

    void medidoEm_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("spec");
        QTest::addColumn<QString>("hora");
        // Without a zone the time is taken as local. Z gives UTC and "-03:00" gives a fixed
        // offset. The clock time stays 14:05 in all three, so reading does not convert between
        // zones.
        QTest::newRow("local") << QByteArray("\"2025-03-10T14:05:00\"") << true << int(Qt::LocalTime) << u"14:05"_qs;
        QTest::newRow("utc") << QByteArray("\"2025-03-10T14:05:00Z\"") << true << int(Qt::UTC) << u"14:05"_qs;
        QTest::newRow("offset") << QByteArray("\"2025-03-10T14:05:00-03:00\"") << true << int(Qt::OffsetFromUTC)
                                << u"14:05"_qs;
        QTest::newRow("word") << QByteArray("\"ontem\"") << false << 0 << u""_qs;
        // The digits look like a compact date, but the value is a number and not a text, so no
        // time is read from it.
        QTest::newRow("number") << QByteArray("20250310") << false << 0 << u""_qs;
        QTest::newRow("null") << QByteArray("null") << false << 0 << u""_qs;
    }
    void medidoEm() {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        const VisaoDaEquipe v = VisaoDaEquipe::fromJson(parse("{\"medido_em\": " + value + "}"));
        QCOMPARE(v.medidoEm.has_value(), present);
        // The optional is empty for these rows, and the checks below would dereference it.
        if (!present) return;
        QTEST(int(v.medidoEm->timeSpec()), "spec");
        QTEST(v.medidoEm->time().toString(u"HH:mm"_qs), "hora");
    }

    void outdatedServer() {
        // A reference is kept so that the last check can compare addresses: repeated calls must
        // return the same object, not equal copies.
        const VisaoDaEquipe& v = VisaoDaEquipe::outdatedServer();
        QVERIFY(v.servidorDesatualizado);
        QVERIFY(v.area.isEmpty() && v.times.isEmpty() && !v.medidoEm);
        QVERIFY(!v.indisponivel && !v.semPermissao && !v.semArea);
        QCOMPARE(&VisaoDaEquipe::outdatedServer(), &v);
    }

    void nomeCurto_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("curto");
        QTest::addColumn<bool>("semAtendente");
        QTest::newRow("with bar") << u"Fulano|0042"_qs << u"Fulano"_qs << false;
        QTest::newRow("blanks around") << u"  Fulano  | 0042"_qs << u"Fulano"_qs << false;
        // Cutting at the bar would leave an empty name, so the whole text is kept, and the queue
        // still counts as having an agent.
        QTest::newRow("nothing before bar") << u"|0042"_qs << u"|0042"_qs << false;
        QTest::newRow("without bar") << u" Beltrano "_qs << u"Beltrano"_qs << false;
        // Blanks count as no name: the substitute text is shown and semAtendente is true. The two
        // results have to agree, since the figures depend on the second.
        QTest::newRow("three blanks") << u"   "_qs << u"Sem atendente"_qs << true;
        QTest::newRow("empty") << u""_qs << u"Sem atendente"_qs << true;
        // The cut is made at the first bar, so "B" is dropped together with "C".
        QTest::newRow("two bars") << u"A|B|C"_qs << u"A"_qs << false;
    }
    void nomeCurto() {
        QFETCH(QString, nome);
        FilaDoAtendente f;
        f.nome = nome;
        QTEST(f.nomeCurto(), "curto");
        QTEST(f.semAtendente(), "semAtendente");
    }

    void servicoLimpo_data() {
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QString>("limpo");
        // The prefix is a run of digits, optional blanks and a dash. It is removed along with the
        // blanks around the remaining text.
        QTest::newRow("prefix") << u"123 - Suporte técnico"_qs << u"Suporte técnico"_qs;
        QTest::newRow("tight prefix") << u"12-Rede"_qs << u"Rede"_qs;
        QTest::newRow("blanks around") << u"  7  -   Servidores  "_qs << u"Servidores"_qs;
        QTest::newRow("number after") << u"Suporte 123"_qs << u"Suporte 123"_qs;
        // The letter breaks the run of digits, so the text is left alone. The next row has digits
        // but no dash and is kept as well.
        QTest::newRow("letter in digits") << u"12a - x"_qs << u"12a - x"_qs;
        QTest::newRow("digits only") << u"123"_qs << u"123"_qs;
        QTest::newRow("empty") << u""_qs << u""_qs;
        // When nothing follows the prefix the result is empty; the original text is not restored.
        QTest::newRow("prefix only") << u"5 - "_qs << u""_qs;
    }
    void servicoLimpo() {
        QFETCH(QString, servico);
        ChamadoDaFila c;
        c.servico = servico;
        QTEST(c.servicoLimpo(), "limpo");
    }

    void ageClasses_data() {
        QTest::addColumn<qint64>("dias");
        QTest::addColumn<int>("mediana");
        QTest::addColumn<int>("chamado");
        using C = AgeClass;
        QTest::newRow("29") << qint64(29) << int(C::normal) << int(C::normal);
        // Both scales turn to warning at 30 days. They part at 60, where a median is already
        // danger while a single ticket stays at warning until 90. Each limit belongs to the higher
        // class, which is why 29, 59 and 89 are tested beside them.
        QTest::newRow("30") << qint64(30) << int(C::warning) << int(C::warning);
        QTest::newRow("59") << qint64(59) << int(C::warning) << int(C::warning);
        QTest::newRow("60") << qint64(60) << int(C::danger) << int(C::warning);
        QTest::newRow("89") << qint64(89) << int(C::danger) << int(C::warning);
        QTest::newRow("90") << qint64(90) << int(C::danger) << int(C::danger);
        QTest::newRow("negative") << qint64(-1) << int(C::normal) << int(C::normal);
    }
    void ageClasses() {
        QFETCH(qint64, dias);
        QTEST(int(medianAgeClass(dias)), "mediana");
        QTEST(int(ticketAgeClass(dias)), "chamado");
    }

    void sorts_data() {
        QTest::addColumn<QList<FilaDoAtendente>>("pessoas");
        QTest::addColumn<QString>("urgencia");
        QTest::addColumn<QString>("volume");
        // By urgency, b and c tie on a median of 40, and the larger queue goes first: 9 before 2.
        // By volume the open counts 9, 5 and 2 decide alone.
        QTest::newRow("ties on the first key")
            << QList<FilaDoAtendente>{fila("a", 5, 10), fila("b", 2, 40), fila("c", 9, 40)}
            << u"c:40/9 b:40/2 a:10/5"_qs << u"c:40/9 a:10/5 b:40/2"_qs;
        // a and b are equal on both keys and must stay in input order. That calls for a stable
        // sort; std::sort gives no such guarantee.
        QTest::newRow("ties on both keys keep the order")
            << QList<FilaDoAtendente>{fila("a", 3, 7), fila("b", 3, 7), fila("c", 1, 9)}
            << u"c:9/1 a:7/3 b:7/3"_qs << u"a:7/3 b:7/3 c:9/1"_qs;
        QTest::newRow("none") << QList<FilaDoAtendente>{} << u""_qs << u""_qs;
    }
    void sorts() {
        QFETCH(QList<FilaDoAtendente>, pessoas);
        TimeDaEquipe t;
        t.pessoas = pessoas;
        QTEST(pairs(t.porUrgencia()), "urgencia");
        QTEST(pairs(t.porVolume()), "volume");
        // Sorting works on a copy: after both calls the team's own list must still be in its input
        // order.
        QCOMPARE(pairs(t.pessoas), pairs(pessoas));
    }

    void textoDaResposta_data() {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("texto");
        const QString unreadable = equipe_chat::kUnreadableAnswer;
        QTest::newRow("text trimmed") << QByteArray(R"("  feito \n")") << u"feito"_qs;
        // The first item decides the result, and here it is an object that is searched in turn.
        // "dois" is not looked at.
        QTest::newRow("list: its first item") << QByteArray(R"([{"output": "um"}, "dois"])") << u"um"_qs;
        QTest::newRow("empty list") << QByteArray("[]") << unreadable;
        QTest::newRow("number") << QByteArray("3") << unreadable;
        QTest::newRow("boolean") << QByteArray("true") << unreadable;
        QTest::newRow("null (absent)") << QByteArray("null") << unreadable;
        // The keys are tried in a fixed order of preference, not in the order sent: texto comes
        // last in this object and still wins.
        QTest::newRow("key order") << QByteArray(R"({"message": "m", "resposta": "r", "texto": "t"})") << u"t"_qs;
        // A blank text or a null lets the search go on to the next key, so it passes texto and
        // output and reaches text, which is trimmed to "x".
        QTest::newRow("blank and null move on")
            << QByteArray(R"({"texto": "  ", "output": null, "text": " x "})") << u"x"_qs;
        QTest::newRow("inner object") << QByteArray(R"({"texto": " ", "output": {"text": "dentro"}})")
                                      << u"dentro"_qs;
        // A value of an unusable kind stops the search, unlike a blank or a null. The good text
        // under output is therefore not used, and the fixed sentence is returned.
        QTest::newRow("a number ends the search") << QByteArray(R"({"texto": 5, "output": "não"})") << unreadable;
        QTest::newRow("an empty object ends it too") << QByteArray(R"({"output": {}, "text": "não"})") << unreadable;
        QTest::newRow("a list of texts") << QByteArray(R"({"resposta": [" a ", "b"]})") << u"a"_qs;
        QTest::newRow("no key") << QByteArray(R"({"outra": "x"})") << unreadable;
        QTest::newRow("all blank") << QByteArray(R"({"texto": "", "message": "   "})") << unreadable;
    }
    void textoDaResposta() {
        QFETCH(QByteArray, resposta);
        QTEST(equipe_chat::textoDaResposta(parse(resposta)), "texto");
    }

    // Nesting past the reader's depth ends in the fixed sentence, not in a crash.
    void textoDaRespostaDeepNesting() {
        // Builds a text wrapped in 200 lists, one inside the other. Reading takes the first item
        // at each level, so without a limit the depth of the work would be set by the input.
        Json value = Json("fundo");
        for (int i = 0; i < 200; ++i) value = Json::array({value});
        QCOMPARE(equipe_chat::textoDaResposta(value), equipe_chat::kUnreadableAnswer);
        // Two levels are still within the limit, so the depth check does not reject ordinary
        // nesting.
        Json shallow = Json::array({Json::array({Json("raso")})});
        QCOMPARE(equipe_chat::textoDaResposta(shallow), u"raso"_qs);
    }

    void figures() {
        // Covers a named agent, blank and empty names, an agent with no open tickets and a team
        // without pessoas. Absent counts read as 0, so the sums below rest on the numbers written
        // here.
        const VisaoDaEquipe v = VisaoDaEquipe::fromJson(parse(R"({"times": [
            {"nome": "A", "pessoas": [
                {"nome": "Ana|1", "abertos": 5, "acima_30": 2, "acima_90": 1},
                {"nome": "  ", "abertos": 4, "acima_30": 1},
                {"nome": "", "abertos": 3}]},
            {"nome": "B", "pessoas": [{"nome": "Bia", "abertos": 0}, {"nome": " ", "abertos": 6, "acima_90": 2}]},
            {"nome": "C"}]})"));
        // Team A has 5 + 4 + 3 = 12 and team B has 0 + 6 = 6. The older tickets add up as 2 + 1 =
        // 3 past 30 days and 1 + 2 = 3 past 90.
        QCOMPARE(v.abertos(), 18);
        QCOMPARE(v.acima30(), 3);
        QCOMPARE(v.acima90(), 3);
        // Tickets, not agents: 4 + 3 in A, 6 in B.
        QCOMPARE(v.semAtendente(), 13);
        QCOMPARE(v.times[0].semAtendente(), 7);
        QCOMPARE(v.times[0].maiorFila(), 5);
        // The largest queue in B is the one without an agent, so such queues take part in the
        // maximum.
        QCOMPARE(v.times[1].maiorFila(), 6);
        const TimeDaEquipe& vazio = v.times[2];
        QCOMPARE(vazio.maiorFila(), 0);
        QCOMPARE(vazio.abertos() + vazio.acima30() + vazio.acima90() + vazio.semAtendente(), 0);
        TimeDaEquipe zeroed;
        // The queues have medians of 3 and 50 but nothing open. The result must be 0, which shows
        // that the maximum is taken over open tickets and not over days.
        zeroed.pessoas = {fila("x", 0, 3), fila("y", 0, 50)};
        QCOMPARE(zeroed.maiorFila(), 0);
    }
};

// No window is created, so a QCoreApplication is enough. The moc output is included below because
// the test class lives in this .cpp and has no header.
QTEST_GUILESS_MAIN(TestVisaoDaEquipe)
#include "tst_visao_da_equipe.moc"
