/*
 * Checks how the Quendra models are read from JSON replies and how their enums, stage timings and
 * clock text are presented. In the JSON tests a row holds a body and one expected line: the slot
 * parses the body, hands it to the model's fromJson and flattens the result through a describe
 * overload, so a single comparison covers many fields at once. Readers that may refuse a body run
 * inside outcome, which turns the refusal into a marker string, so accepted and refused bodies
 * share one table. The later slots call the enum, stage and clock functions directly with plain
 * values. No state is kept between slots, so rows and slots can run alone or in any order.
 */
#include "features/quendra/data/models.h"
#include "features/quendra/data/proposal.h"
#include "features/quendra/data/reading.h"
#include "features/quendra/data/stages.h"

#include <QtTest>

#include <functional>

// QTest stores column values as metatypes, so addColumn and QFETCH on these two types need the
// declarations.
Q_DECLARE_METATYPE(EstadoDaEtapa)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Cannot collide with a parsed result: the describe overloads passed to outcome join several
// parts, so their text contains a '|' or '#'.
const QString kThrows = QStringLiteral("<throws>");
// Keeps an absent optional apart from a present but empty string, which prints as nothing between
// two separators.
const QString kNone = QStringLiteral("∅");

QString opt(const std::optional<QString>& v) { return v ? *v : kNone; }
QString flag(bool v) { return v ? QStringLiteral("T") : QStringLiteral("F"); }

// A malformed body is a mistake in the table, not a reader result, so it aborts the whole run
// instead of passing for a refusal. The JSON text null still parses to a value and gets through.
Json parsed(const QByteArray& text) {
    const std::optional<Json> value = json::parse(text);
    if (!value) qFatal("bad JSON in a test table: %s", text.constData());
    return *value;
}

// The reader's outcome as one line, or kThrows when it refused the shape.
QString outcome(const std::function<QString()>& read) {
    // Only the shape error counts as a refusal. Any other exception leaves this function, so a row
    // expecting kThrows cannot pass on an unrelated failure.
    try {
        return read();
    } catch (const QuendraReplyShapeError&) {
        return kThrows;
    }
}

// Fixed order: name, page, section, score, excerpt, modification date. A new field has to be added
// here and in the expected lines of source_data, or no row will notice it.
QString describe(const FonteQuendra& f) {
    return QStringList{f.arquivo, opt(f.pagina), opt(f.secao), f.score ? QString::number(*f.score) : kNone,
                       opt(f.trecho), opt(f.modificadoEm)}
        .join(u'|');
}

QString describe(const RespostaQuendra& r) {
    QStringList fontes;
    // Sources are reduced to their names because source() already checks their other fields; here
    // it matters which entries survive and in what order.
    for (const FonteQuendra& f : r.fontes) fontes << f.arquivo;
    return QStringList{r.texto, fontes.join(u','), flag(r.ragEncontrado), flag(r.exportavel)}.join(u'|');
}

QString describe(const ParametroDoc& p) {
    QStringList rotulos;
    // The expected text depends on the map's iteration order. The rows write their keys in
    // alphabetical order, so sorted order and body order give the same line; keep that when adding
    // keys.
    for (auto it = p.rotulos.begin(); it != p.rotulos.end(); ++it) rotulos << it.key() + u'=' + it.value();
    return QStringList{p.id, p.rotulo, p.tipo, flag(p.obrigatorio), p.campos.join(u','), rotulos.join(u','),
                       opt(p.exemplo), opt(p.origem), flag(p.confirmacaoObrigatoria)}
        .join(u'|');
}

QString describe(const TipoDocumento& t) {
    QStringList ids;
    for (const ParametroDoc& p : t.parametros) ids << p.id;
    // The seed is worked out by the model from its parameters, not read from a field of its own,
    // so printing its id tests that choice along with the parsing.
    const std::optional<ParametroDoc> seed = t.semente();
    return QStringList{t.id, t.titulo, t.codigoSgq, t.versao, ids.join(u','), QString::number(t.geravelTexto),
                       QString::number(t.manual), seed ? seed->id : kNone}
        .join(u'|');
}

QString describe(const RascunhoDoc& r) {
    QStringList secoes;
    for (auto it = r.secoes.begin(); it != r.secoes.end(); ++it)
        secoes << it.key() + u'=' + it->pergunta + u'/' + flag(it->editado);
    QStringList units;
    // The last part of a unit is computed by ehGeravel, the others are stored values. Units are
    // joined with ',' and their parts with '/', so table texts should avoid both characters.
    for (const UnidadeDoChecklist& u : r.checklist)
        units << u.id + u'/' + u.rotulo + u'/' + u.tipo + u'/' + QString::number(u.chamadas) + u'/' +
                     qualifiedName(u.estado) + u'/' + flag(u.ehGeravel());
    return QStringList{r.semente, secoes.join(u','), units.join(u','), QString::number(r.custoRestante),
                       flag(r.temSecoes())}
        .join(u'|');
}

QString describe(const EstadoDoTrabalho& e) {
    QStringList passos;
    for (const PassoDoTrabalho& p : e.passos)
        passos << p.id + u'/' + p.titulo + u'/' + qualifiedName(p.situacao) + u'/' + QString::number(p.fontes);
    // The closing number is computed by progresso() from the two step counts, which are printed
    // unclamped before it, so a row can show both the raw counts and the bounded fraction.
    return QStringList{e.trabalhoId, qualifiedName(e.situacao), QString::number(e.passoAtual),
                       QString::number(e.totalPassos), passos.join(u','), e.lacunas.join(u','),
                       flag(e.artefatoDisponivel), opt(e.erroMotivo), opt(e.erroPasso),
                       QString::number(e.progresso())}
        .join(u'|');
}

QString describe(const CampoProposto& c) {
    QStringList fontes;
    for (const FonteQuendra& f : c.fontes) fontes << f.arquivo;
    // The value is dumped as JSON, so its type stays visible: text keeps its quotes, blanks show
    // as "   ", and a null prints as null instead of vanishing.
    return QStringList{json::toQString(c.valor.dump()), flag(c.semBase), flag(c.indisponivel), c.erros.join(u','),
                       QString::number(c.descartados), flag(c.truncado), fontes.join(u','), flag(c.temValor())}
        .join(u'|');
}

QString describe(const PropostaDoc& p) {
    QStringList valores;
    for (auto it = p.valores.begin(); it != p.valores.end(); ++it)
        valores << it.key() + u'=' + json::toQString(it->dump());
    QStringList propostos;
    for (auto it = p.propostos.begin(); it != p.propostos.end(); ++it) propostos << it.key() + u'=' + describe(*it);
    // Outer parts use '#' and proposed fields ';', because a field's own description already uses
    // '|' and ','. With nothing proposed and no seed id the line is "∅##": the marker followed by
    // two empty parts.
    return QStringList{opt(p.sementeId), valores.join(u','), propostos.join(u';')}.join(u'#');
}

}  // namespace

class TestModels : public QObject {
    Q_OBJECT

    static void table() {
        // Columns must exist before the first newRow, so a data slot calls table() first. The
        // names have to match the QFETCH variables exactly, since QTest looks columns up by name.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
    }

private Q_SLOTS:
    // QTest pairs a slot with its table by the _data suffix, so renaming one without the other
    // detaches the rows.
    void source_data() {
        table();
        // The name loses its surrounding blanks, and the numeric page 12 is kept as the text "12".
        QTest::newRow("full") << QByteArray(R"({"filename":" manual.pdf ","page":12,"section":"Anexo b","score":0.83,
            "preview":"trecho","modified_at":"2024-05-01"})")
                              << "manual.pdf|12|Anexo b|0.83|trecho|2024-05-01";
        // Without a usable name the source is still listed, under the fixed name "Fonte".
        QTest::newRow("empty object") << QByteArray("{}") << "Fonte|∅|∅|∅|∅|∅";
        // "N/A" and a blank string both count as absent, so the name falls past filename and url
        // to the default.
        QTest::newRow("N/A name, blank url") << QByteArray(R"({"filename":"N/A","url":"   "})") << "Fonte|∅|∅|∅|∅|∅";
        QTest::newRow("url when no name") << QByteArray(R"({"url":"intranet/manuais/y"})") << "intranet/manuais/y|∅|∅|∅|∅|∅";
        // The excerpt is the first usable one of preview, snippet and text, in that order. A
        // preview of blanks does not block the snippet.
        QTest::newRow("blank preview falls to snippet")
            << QByteArray(R"({"preview":"  ","snippet":"s","text":"t"})") << "Fonte|∅|∅|∅|s|∅";
        // Null and "N/A" are both skipped on the way to text, whose " t " is trimmed to "t".
        QTest::newRow("text last") << QByteArray(R"({"preview":null,"snippet":"N/A","text":" t "})")
                                   << "Fonte|∅|∅|∅|t|∅";
        // The score must be a JSON number; "0.9" is not converted, in contrast to page, where
        // numbers and text are both accepted.
        QTest::newRow("score as text is none") << QByteArray(R"({"score":"0.9"})") << "Fonte|∅|∅|∅|∅|∅";
        QTest::newRow("page N/A is none") << QByteArray(R"({"page":"N/A","section":""})") << "Fonte|∅|∅|∅|∅|∅";
    }
    void source() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(describe(FonteQuendra::fromJson(parsed(body))), expected);
    }

    void sourceLocation_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Page 12 and section "Anexo b" give "P. 12", a middle dot and the section in upper case.
        // With one part missing the dot goes as well.
        QTest::newRow("both") << QByteArray(R"({"page":12,"section":"Anexo b"})") << "P. 12 · ANEXO B";
        QTest::newRow("page") << QByteArray(R"({"page":"3"})") << "P. 3";
        QTest::newRow("section") << QByteArray(R"({"section":"intro"})") << "INTRO";
        // A blank page counts as absent, so there is no location at all and the optional is empty,
        // not an empty string.
        QTest::newRow("neither") << QByteArray(R"({"page":" "})") << kNone;
    }
    void sourceLocation() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(opt(FonteQuendra::fromJson(parsed(body)).localizacao()), expected);
    }

    void answer_data() {
        table();
        // A bare JSON string is itself the answer, with no sources, ragEncontrado false and export
        // allowed, the same defaults an object gets when it lacks those keys.
        QTest::newRow("plain text body") << QByteArray(R"("só texto")") << "só texto||F|T";
        // The 3 among the sources is dropped and its neighbours kept: a wrong element costs that
        // element, while a wrong container, as in "sources not a list", refuses the reply.
        QTest::newRow("object") << QByteArray(R"({"response":"r","sources":[{"filename":"a"},3,{"filename":"b"}],
            "rag_found":true,"exportavel":true})") << "r|a,b|T|T";
        // The text "true" is not the boolean true, so the flag stays F. A missing response is
        // replaced by a fixed sentence.
        QTest::newRow("no response") << QByteArray(R"({"rag_found":"true"})") << "Sem resposta.||F|T";
        // Export defaults to allowed: null leaves it so, and in the next row an explicit false
        // turns it off.
        QTest::newRow("null exportavel allows") << QByteArray(R"({"response":"r","exportavel":null})") << "r||F|T";
        QTest::newRow("false exportavel forbids") << QByteArray(R"({"response":"r","exportavel":false})")
                                                  << "r||F|F";
        QTest::newRow("sources not a list") << QByteArray(R"({"response":"r","sources":{"a":1}})") << kThrows;
        QTest::newRow("neither text nor object") << QByteArray("[1]") << kThrows;
    }
    void answer() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(RespostaQuendra::fromJson(parsed(body))); }), expected);
    }

    void parameter_data() {
        table();
        // The numbers in campos and rotulos become text, 2 to "2" and 3 to "3". The last two parts
        // come from the nested proposta object.
        QTest::newRow("full") << QByteArray(R"({"id":"itens","rotulo":"Itens","tipo":"lista_de_registros",
            "obrigatorio":true,"campos":["nome",2],"rotulos":{"nome":"Nome","qtd":3},"exemplo":"ex",
            "proposta":{"origem":"usuario","confirmacao_obrigatoria":true}})")
                              << "itens|Itens|lista_de_registros|T|nome,2|nome=Nome,qtd=3|ex|usuario|T";
        // With only an id, the label falls back to that id and the type to "texto", while exemplo
        // and origem stay absent.
        QTest::newRow("absent") << QByteArray(R"({"id":"p"})") << "p|p|texto|F|||∅|∅|F";
        // The example has to be text, so 5 is dropped instead of converted as it would be in
        // campos. "true" as text does not set the flag.
        QTest::newRow("numeric example dropped, flag as text")
            << QByteArray(R"({"id":"p","exemplo":5,"obrigatorio":"true"})") << "p|p|texto|F|||∅|∅|F";
        QTest::newRow("campos not a list") << QByteArray(R"({"id":"p","campos":"a"})") << kThrows;
        QTest::newRow("rotulos not an object") << QByteArray(R"({"id":"p","rotulos":["a"]})") << kThrows;
        QTest::newRow("proposta not an object") << QByteArray(R"({"id":"p","proposta":1})") << kThrows;
    }
    void parameter() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(ParametroDoc::fromJson(parsed(body))); }), expected);
    }

    void documentType_data() {
        table();
        // The "x" entry is skipped, 4.7 is cut to 4 and the text "2" counts as 0. Parameter b
        // becomes the seed although a comes first, because its origin is "usuario".
        QTest::newRow("seed by origin") << QByteArray(R"({"id":"pop","titulo":"POP","codigo_sgq":"SGQ-1",
            "versao":"2","parametros":[{"id":"a"},"x",{"id":"b","proposta":{"origem":"usuario"}}],
            "cobertura":{"geravel_texto":4.7,"manual":"2"}})") << "pop|POP|SGQ-1|2|a,b|4|0|b";
        // When no parameter has that origin, the first one is the seed.
        QTest::newRow("first parameter is the seed") << QByteArray(R"({"id":"t","parametros":[{"id":"a"},{"id":"b"}]})")
                                                     << "t||||a,b|0|0|a";
        // Five empty text parts, two zero counts and no seed: an empty object is a valid document
        // type.
        QTest::newRow("no parameters, no seed") << QByteArray("{}") << "|||||0|0|∅";
        QTest::newRow("parametros not a list") << QByteArray(R"({"parametros":{"id":"a"}})") << kThrows;
        QTest::newRow("cobertura not an object") << QByteArray(R"({"cobertura":[1]})") << kThrows;
    }
    void documentType() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(TipoDocumento::fromJson(parsed(body))); }), expected);
    }

    void parameterSignature_data() {
        // formaDosParametros builds id:tipo:campos for a parameter, with '|' between the columns
        // and ',' between parameters. The second colon stays even without columns, as in
        // "a:texto:".
        table();
        QTest::newRow("one text parameter") << QByteArray(R"({"parametros":[{"id":"a","tipo":"texto"}]})")
                                            << "a:texto:";
        // Parameter a has no tipo in the body, so its signature shows the "texto" default and
        // equals that of a parameter that states it.
        QTest::newRow("two parameters, columns") << QByteArray(R"({"parametros":[{"id":"a"},
            {"id":"r","tipo":"lista_de_registros","campos":["x","y"]}]})") << "a:texto:,r:lista_de_registros:x|y";
        QTest::newRow("none") << QByteArray("{}") << "";
    }
    void parameterSignature() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(TipoDocumento::fromJson(parsed(body)).formaDosParametros(), expected);
    }

    void draft_data() {
        table();
        // In the checklist 7 is skipped, 2.5 calls are cut to 2, and the unknown state "outra"
        // falls back to vazia. u1 alone has tipo "geravel", and it alone prints T at the end.
        QTest::newRow("full") << QByteArray(R"({"tipo":"pop","semente":"s","secoes":{"u1":{"pergunta":"q","editado":true}},
            "checklist":[{"id":"u1","rotulo":"Objetivo","tipo":"geravel","chamadas":2.5,"estado":"fornecida"},7,
            {"id":"u2","estado":"outra"},{"id":"u3","estado":"manual"},{"id":"u4","estado":"tabela"}],
            "custo_restante":3})")
                              << "s|u1=q/T|u1/Objetivo/geravel/2/EstadoDaUnidade.fornecida/T,"
                                 "u2///0/EstadoDaUnidade.vazia/F,u3///0/EstadoDaUnidade.manual/F,"
                                 "u4///0/EstadoDaUnidade.tabela/F|3|T";
        QTest::newRow("absent") << QByteArray("{}") << "|||0|F";
        // A section must be an object, and a bare "q" refuses the whole draft. This is stricter
        // than the checklist, where an entry of the wrong kind is dropped.
        QTest::newRow("section not an object") << QByteArray(R"({"secoes":{"u1":"q"}})") << kThrows;
        QTest::newRow("secoes not an object") << QByteArray(R"({"secoes":["u1"]})") << kThrows;
        QTest::newRow("checklist not a list") << QByteArray(R"({"checklist":{"id":"u1"}})") << kThrows;
    }
    void draft() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(RascunhoDoc::fromJson(parsed(body))); }), expected);
    }

    void job_data() {
        table();
        // Step "x" is skipped, the unknown outcome "nada" becomes pendente and the gap 1 becomes
        // "1". The null passo leaves erroPasso absent while the reason is kept. Progress is 2 of
        // 4, so 0.5.
        QTest::newRow("running") << QByteArray(R"({"trabalho_id":"j1","situacao":"executando","passo_atual":2,
            "total_passos":4,"passos":[{"id":"s1","titulo":"Objetivo","situacao":"redigido","fontes":3},"x",
            {"id":"s2","situacao":"sem_conteudo"},{"id":"s3","situacao":"nada"}],"lacunas":["a",1],
            "artefato_disponivel":true,"erro":{"motivo":"m","passo":null},"template":{"id":"t"}})")
                                 << "j1|SituacaoTrabalho.executando|2|4|s1/Objetivo/DesfechoDoPasso.redigido/3,"
                                    "s2//DesfechoDoPasso.semConteudo/0,s3//DesfechoDoPasso.pendente/0|a,1|T|m|∅|0.5";
        // With a total of 0 the progress is 0, so an empty reply never leads to a division by
        // zero.
        QTest::newRow("absent") << QByteArray("{}") << "|SituacaoTrabalho.desconhecida|0|0|||F|∅|∅|0";
        // 7 of 5 would be 1.4; the fraction is held at 1 while passoAtual keeps the 7 it received.
        QTest::newRow("progress clamped") << QByteArray(R"({"situacao":"bogus","passo_atual":7,"total_passos":5})")
                                          << "|SituacaoTrabalho.desconhecida|7|5|||F|∅|∅|1";
        // -3 of 5 would be -0.6; the fraction is held at 0 and the count again stays as sent.
        QTest::newRow("negative progress clamped") << QByteArray(R"({"passo_atual":-3,"total_passos":5})")
                                                   << "|SituacaoTrabalho.desconhecida|-3|5|||F|∅|∅|0";
        // Both numbers exceed a 32-bit int, so they settle at its maximum, 2147483647, instead of
        // wrapping. Being equal, they give a progress of 1.
        QTest::newRow("huge counts saturate") << QByteArray(R"({"passo_atual":1e300,"total_passos":18446744073709551615})")
                                              << "|SituacaoTrabalho.desconhecida|2147483647|2147483647|||F|∅|∅|1";
        QTest::newRow("passos not a list") << QByteArray(R"({"passos":{}})") << kThrows;
        QTest::newRow("lacunas not a list") << QByteArray(R"({"lacunas":"a"})") << kThrows;
        QTest::newRow("erro not an object") << QByteArray(R"({"erro":"falhou"})") << kThrows;
    }
    void job() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(EstadoDoTrabalho::fromJson(parsed(body))); }), expected);
    }

    void recognised_data() {
        table();
        QTest::newRow("found") << QByteArray(R"({"tipo":"pop","codigo_sgq":"SGQ","titulo":"POP","semente":"s"})")
                               << "pop|SGQ|POP|s";
        // An empty tipo means that nothing was recognised, just like a missing one, even when a
        // title came along.
        QTest::newRow("empty tipo") << QByteArray(R"({"tipo":"","titulo":"POP"})") << kNone;
        QTest::newRow("no tipo") << QByteArray(R"({"titulo":"POP"})") << kNone;
        QTest::newRow("null") << QByteArray("null") << kNone;
    }
    void recognised() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // There is no outcome() here: no row expects a refusal, since a body without a document,
        // null included, yields an empty optional.
        const std::optional<DocumentoReconhecido> d = DocumentoReconhecido::fromJson(parsed(body));
        const QString got = d ? QStringList({d->tipo, d->codigoSgq, d->titulo, d->semente}).join(u'|') : kNone;
        QCOMPARE(got, expected);
    }

    void proposal_data() {
        table();
        QTest::newRow("empty object") << QByteArray("{}") << "∅##";
        // The numeric id 12 becomes text, while the entries of valores keep their JSON type, so
        // the list [1] stays a list.
        QTest::newRow("numeric seed id") << QByteArray(R"({"semente_id":12,"valores":{"a":"x","b":[1]}})")
                                         << R"(12#a="x",b=[1]#)";
        // For r, 2.9 is cut to 2 and the source 3 is skipped. For s, "true" as text leaves semBase
        // F, and blanks count as no value. For u, "4" as text counts as 0.
        QTest::newRow("proposed fields") << QByteArray(R"({"tipo":"pop","propostos":{
            "r":{"valor":[{"c":"1"}],"descartados":2.9,"truncado":true,"fontes":[3,{"filename":"f"}]},
            "s":{"valor":"   ","sem_base":"true","erros":["e1",2]},
            "u":{"valor":null,"indisponivel":true,"descartados":"4"}}})")
            << R"(∅##r=[{"c":"1"}]|F|F||2|T|f|T;s="   "|F|F|e1,2|0|F||F;u=null|F|T||0|F||F)";
        QTest::newRow("valores not an object") << QByteArray(R"({"valores":[1]})") << kThrows;
        QTest::newRow("propostos not an object") << QByteArray(R"({"propostos":"x"})") << kThrows;
        // One entry of the wrong kind refuses the whole proposal; it is not dropped the way a
        // wrong source is.
        QTest::newRow("proposed entry not an object") << QByteArray(R"({"propostos":{"a":"x"}})") << kThrows;
        QTest::newRow("erros not a list") << QByteArray(R"({"propostos":{"a":{"erros":"x"}}})") << kThrows;
        QTest::newRow("fontes not a list") << QByteArray(R"({"propostos":{"a":{"fontes":{}}}})") << kThrows;
    }
    void proposal() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return describe(PropostaDoc::fromJson(parsed(body))); }), expected);
    }

    // Null, blank text and an empty list are no value. Zero, false, {} and a list holding an empty
    // object are values, so a plain truthiness check would not do in temValor.
    void proposedHasValue_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<bool>("expected");
        QTest::newRow("blanks") << QByteArray(R"("   ")") << false;
        QTest::newRow("text") << QByteArray(R"(" a ")") << true;
        QTest::newRow("empty list") << QByteArray("[]") << false;
        QTest::newRow("list") << QByteArray("[{}]") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("false") << QByteArray("false") << true;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void proposedHasValue() {
        QFETCH(QByteArray, valor);
        QFETCH(bool, expected);
        Json field = Json::object();
        // The bare value is wrapped in a field object because fromJson reads it from the valor
        // key; the other keys stay absent and take their defaults.
        field["valor"] = parsed(valor);
        QCOMPARE(CampoProposto::fromJson(field).temValor(), expected);
    }

    void blankProposal_data() {
        QTest::addColumn<std::optional<QString>>("seed");
        QTest::addColumn<std::optional<QString>>("seedId");
        QTest::addColumn<QString>("expected");
        // The seed text is filed under the seed id, so "texto" with id "produto" gives the single
        // value produto="texto".
        QTest::newRow("both") << std::optional<QString>("texto") << std::optional<QString>("produto")
                              << R"(produto#produto="texto"#)";
        // An empty seed adds no value, but the id is kept, so the result still says which
        // parameter is the seed.
        QTest::newRow("empty seed") << std::optional<QString>("") << std::optional<QString>("produto") << "produto##";
        // Without an id there is no key to file the text under, so the seed is left out.
        QTest::newRow("no id") << std::optional<QString>("texto") << std::optional<QString>() << "∅##";
        QTest::newRow("no seed") << std::optional<QString>() << std::optional<QString>("produto") << "produto##";
    }
    void blankProposal() {
        QFETCH(std::optional<QString>, seed);
        QFETCH(std::optional<QString>, seedId);
        QFETCH(QString, expected);
        QCOMPARE(describe(PropostaDoc::embranco(seed, seedId)), expected);
    }

    void jobStates_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("running");
        QTest::newRow("na_fila") << "na_fila" << "SituacaoTrabalho.naFila" << "Na fila" << true;
        QTest::newRow("executando") << "executando" << "SituacaoTrabalho.executando" << "Gerando" << true;
        QTest::newRow("concluido") << "concluido" << "SituacaoTrabalho.concluido" << "Concluído" << false;
        QTest::newRow("com lacunas") << "concluido_com_lacunas" << "SituacaoTrabalho.concluidoComLacunas"
                                     << "Concluído com lacunas" << false;
        QTest::newRow("falhou") << "falhou" << "SituacaoTrabalho.falhou" << "Falhou" << false;
        QTest::newRow("cancelado") << "cancelado" << "SituacaoTrabalho.cancelado" << "Cancelado" << false;
        QTest::newRow("interrompido") << "interrompido" << "SituacaoTrabalho.interrompido" << "Interrompido" << false;
        QTest::newRow("empty") << "" << "SituacaoTrabalho.desconhecida" << "—" << false;
        // Matching is case-sensitive: "Executando" with a capital is unknown, and an unknown state
        // counts as not running.
        QTest::newRow("unknown") << "Executando" << "SituacaoTrabalho.desconhecida" << "—" << false;
    }
    void jobStates() {
        QFETCH(QString, wire);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(bool, running);
        const SituacaoTrabalho s = parseSituacaoTrabalho(wire);
        QCOMPARE(qualifiedName(s), value);
        QCOMPARE(rotuloOf(s), label);
        QCOMPARE(emCurso(s), running);
        // Both "" and "Executando" end up as desconhecida, so that value has no single wire text
        // to go back to. The known states must survive the round trip.
        if (s != SituacaoTrabalho::desconhecida) QCOMPARE(valorOf(s), wire);
    }

    void stepOutcomes_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("note");
        QTest::newRow("pendente") << "pendente" << "DesfechoDoPasso.pendente" << "·" << "";
        QTest::newRow("redigido") << "redigido" << "DesfechoDoPasso.redigido" << "✓" << "";
        QTest::newRow("sem_conteudo") << "sem_conteudo" << "DesfechoDoPasso.semConteudo" << "–" << "não aplicável";
        QTest::newRow("lacuna") << "lacuna" << "DesfechoDoPasso.lacuna" << "!" << "sem base documental";
        QTest::newRow("indisponivel") << "indisponivel" << "DesfechoDoPasso.indisponivel" << "×"
                                      << "base indisponível";
        // There is no separate unknown outcome: an unfamiliar word is shown as a step still
        // pending.
        QTest::newRow("unknown") << "x" << "DesfechoDoPasso.pendente" << "·" << "";
    }
    void stepOutcomes() {
        QFETCH(QString, wire);
        QFETCH(QString, value);
        QFETCH(QString, glyph);
        QFETCH(QString, note);
        const DesfechoDoPasso d = parseDesfechoDoPasso(wire);
        QCOMPARE(qualifiedName(d), value);
        QCOMPARE(glifoOf(d), glyph);
        QCOMPARE(detalheOf(d), note);
    }

    void unitGlyphs() {
        QCOMPARE(glifoOf(EstadoDaUnidade::fornecida), QStringLiteral("✓"));
        QCOMPARE(glifoOf(EstadoDaUnidade::vazia), QStringLiteral("·"));
        QCOMPARE(glifoOf(EstadoDaUnidade::manual), QStringLiteral("✎"));
        QCOMPARE(glifoOf(EstadoDaUnidade::tabela), QStringLiteral("▦"));
        // The stage enum has no wire text or glyph in these tests, so its qualified name is
        // checked here once.
        QCOMPARE(qualifiedName(EstadoDaEtapa::concluida), QStringLiteral("EstadoDaEtapa.concluida"));
    }

    void stages() {
        QCOMPARE(kEtapasDoQuendra.size(), std::size_t(4));
        QCOMPARE(kEtapasDoQuendra[1].rotulo.toString(), QStringLiteral("Buscando na base"));
        // The total is also the limit at which stageDetail_data expects the text of stage 3 to
        // change, so the two have to move together.
        QCOMPARE(kTotalEstimadoDoQuendra, 470);
    }

    void stageState_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("decomposed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<EstadoDaEtapa>("expected");
        using E = EstadoDaEtapa;
        // Stage 0 depends on the decomposition flag and not on the clock: it still runs at 500 s
        // without it and is finished at 0 s with it.
        QTest::newRow("0 decomposing") << 0 << false << 500 << E::rodando;
        QTest::newRow("0 decomposed") << 0 << true << 0 << E::concluida;
        QTest::newRow("1 waits for decomposition") << 1 << false << 100 << E::esperando;
        // Elapsed time does not replace the decomposition: even at 1000 s a later stage keeps
        // waiting for it.
        QTest::newRow("3 waits for decomposition") << 3 << false << 1000 << E::esperando;
        QTest::newRow("1 before 20 s") << 1 << true << 19 << E::esperando;
        // The start second belongs to the stage that begins. Stage 1 runs from 20 to 219 s, stage
        // 2 from 220 to 319 s and stage 3 from 320 s, so with decomposition done a stage ends on
        // the second the next one starts.
        QTest::newRow("1 at 20 s") << 1 << true << 20 << E::rodando;
        QTest::newRow("1 at 219 s") << 1 << true << 219 << E::rodando;
        QTest::newRow("2 at 219 s") << 2 << true << 219 << E::esperando;
        QTest::newRow("1 at 220 s") << 1 << true << 220 << E::concluida;
        QTest::newRow("2 at 220 s") << 2 << true << 220 << E::rodando;
        QTest::newRow("2 at 320 s") << 2 << true << 320 << E::concluida;
        QTest::newRow("3 at 319 s") << 3 << true << 319 << E::esperando;
        QTest::newRow("3 at 320 s") << 3 << true << 320 << E::rodando;
        // The last stage has no end by time, so the display does not claim completion before the
        // answer is there.
        QTest::newRow("3 never ends") << 3 << true << 100000 << E::rodando;
    }
    void stageState() {
        QFETCH(int, stage);
        QFETCH(bool, decomposed);
        QFETCH(int, seconds);
        QFETCH(EstadoDaEtapa, expected);
        QCOMPARE(estadoDaEtapa(stage, decomposed, seconds), expected);
    }

    void stageDetail_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("decomposed");
        QTest::addColumn<int>("subqueries");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 running") << 0 << false << 0 << 5 << "Analisando a pergunta…";
        // Zero sub-queries after decomposition means the question is sent as it is, and gets a
        // sentence of its own instead of "0 sub-consultas".
        QTest::newRow("0 direct") << 0 << true << 0 << 5 << "Consulta direta — sem decomposição.";
        QTest::newRow("0 three") << 0 << true << 3 << 5 << "3 sub-consultas geradas para ampliar a recuperação.";
        QTest::newRow("1") << 1 << true << 3 << 30 << "Varrendo a base indexada do departamento.";
        QTest::newRow("2") << 2 << true << 3 << 230 << "Ordenando trechos por relevância.";
        // The limit itself still counts as normal: 470 s keeps the usual text and 471 s is the
        // first second with the notice.
        QTest::newRow("3 at 470 s") << 3 << true << 3 << 470 << "Compondo a resposta a partir dos trechos.";
        QTest::newRow("3 at 471 s") << 3 << true << 3 << 471 << "Acima do tempo médio. A requisição segue ativa.";
    }
    void stageDetail() {
        QFETCH(int, stage);
        QFETCH(bool, decomposed);
        QFETCH(int, subqueries);
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(detalheDaEtapa(stage, decomposed, subqueries, seconds), expected);
    }

    void clock_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("61") << 61 << "01:01";
        QTest::newRow("3599") << 3599 << "59:59";
        // Minutes are not carried into hours: 6005 s is 100 minutes and 5 seconds, so the first
        // part can grow to three digits.
        QTest::newRow("6005") << 6005 << "100:05";
        // A negative duration is shown as zero, with no minus sign in the text.
        QTest::newRow("negative") << -4 << "00:00";
    }
    void clock() {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(relogio(seconds), expected);
    }
};

// Runs the slots on a QCoreApplication, so no display is needed. The .moc include below has to
// follow the class, because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same unit.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
