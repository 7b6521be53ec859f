/*
 * Checks how the JSON answers of a suggestion become a written specification, for an improvement
 * and for a new assistant. composeEf is compared as whole text, so order, blank lines and headings
 * all count. efSections is checked on the labelled pieces: how many there are, and that the
 * baseline comes last with a label and value drawn from three fields. Missing answers must keep
 * their section in both.
 */
#include "features/suggestions/data/ef_document.h"

#include <QtTest>

namespace {
// Shared by both full-text tests, so a rule of another length or character fails them together.
const QString kRule = QString(43, QChar(0x2550));

// The benefit is left empty so that the placeholder shows up in the composed text.
Json melhoriaSpec() {
    return Json{{"titulo", "Fechamento"}, {"area", "Financeiro"},     {"situacao", "Manual"},
                {"proposta", "Automático"}, {"beneficio", ""},        {"baseline_tipo", "tempo"},
                {"baseline_valor", "2 horas"}, {"baseline_periodo", "por dia"}};
}
}  // namespace

class TestEfDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The worked example, line by line: twenty lines, no line feed at the end.
    void improvementText() {
        const QString text = ef_document::composeEf(SuggestionCategory::melhoria, melhoriaSpec());
        const QStringList expected{
            u"ESPECIFICAÇÃO FUNCIONAL — SUGESTÃO DE MELHORIA"_qs,
            kRule,
            QString(),
            u"▸ TÍTULO DA MELHORIA"_qs,
            u"Fechamento"_qs,
            QString(),
            u"▸ ÁREA SOLICITANTE"_qs,
            u"Financeiro"_qs,
            QString(),
            u"▸ SITUAÇÃO ATUAL"_qs,
            u"Manual"_qs,
            QString(),
            u"▸ MELHORIA PROPOSTA"_qs,
            u"Automático"_qs,
            QString(),
            u"▸ BENEFÍCIO ESPERADO"_qs,
            u"(não informado)"_qs,
            QString(),
            u"▸ BASELINE — TEMPO GASTO (HOJE)"_qs,
            u"2 horas por dia"_qs,
        };
        // Splitting keeps empty parts, so the blank lines are compared too, and a line feed at the
        // end would appear as one more, empty, item.
        QCOMPARE(text.split(u'\n'), expected);
        QVERIFY(!text.endsWith(u'\n'));
    }

    void assistantText() {
        // The blanks around "FinBot" must go, the line feed inside the problem must stay, and the
        // empty sources must turn into the placeholder.
        const Json spec{{"nome", "  FinBot "}, {"area", "Financeiro"}, {"problema", "Dúvidas\nrepetidas"},
                        {"funcoes", "Responder"}, {"exemplos", "\"Qual o saldo?\""}, {"fontes", ""},
                        {"integracoes", "SAP"}, {"usuarios", "12 pessoas"}, {"beneficio", "Menos chamados"},
                        {"baseline_tipo", "custo"}, {"baseline_valor", "R$ 500"}, {"baseline_periodo", "por dia"}};
        // The rule is joined in from the constant; the rest is spelled out, so that a heading
        // changed in the composer fails here.
        const QString expected = u"ESPECIFICAÇÃO FUNCIONAL — SUGESTÃO DE NOVO ASSISTENTE\n"_qs + kRule +
                                 u"\n\n"
                                 "▸ NOME SUGERIDO\nFinBot\n\n"
                                 "▸ ÁREA SOLICITANTE\nFinanceiro\n\n"
                                 "▸ NECESSIDADE / PROBLEMA ATUAL\nDúvidas\nrepetidas\n\n"
                                 "▸ FUNCIONALIDADES ESPERADAS\nResponder\n\n"
                                 "▸ EXEMPLOS DE USO\n\"Qual o saldo?\"\n\n"
                                 "▸ FONTES DE INFORMAÇÃO\n(não informado)\n\n"
                                 "▸ INTEGRAÇÕES NECESSÁRIAS\nSAP\n\n"
                                 "▸ PÚBLICO / USUÁRIOS\n12 pessoas\n\n"
                                 "▸ BENEFÍCIO ESPERADO\nMenos chamados\n\n"
                                 "▸ BASELINE — CUSTO ATUAL (HOJE)\nR$ 500 por dia"_qs;
        QCOMPARE(ef_document::composeEf(SuggestionCategory::bot, spec), expected);
    }

    // The type chooses the label, and the value is the amount and the period joined by a blank:
    // "30" and "por mês" give "30 por mês".
    void sections_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("tempo") << u"tempo"_qs << u"2 horas"_qs << u"por dia"_qs
                               << u"Baseline — Tempo gasto (hoje)"_qs << u"2 horas por dia"_qs;
        QTest::newRow("custo keeps the period") << u"custo"_qs << u"R$ 500"_qs << u"por dia"_qs
                                                << u"Baseline — Custo atual (hoje)"_qs << u"R$ 500 por dia"_qs;
        QTest::newRow("chamados") << u"chamados"_qs << u"30"_qs << u"por mês"_qs
                                  << u"Baseline — Volume de chamados (hoje)"_qs << u"30 por mês"_qs;
        // Without an amount the period stands alone, with no blank left in front of it.
        QTest::newRow("outro, no value") << u"outro"_qs << QString() << u"por semana"_qs
                                         << u"Baseline — Volume atual (hoje)"_qs << u"por semana"_qs;
    }
    void sections() {
        QFETCH(QString, tipo);
        QFETCH(QString, valor);
        QFETCH(QString, periodo);
        QFETCH(QString, label);
        QFETCH(QString, value);
        // Only the three baseline fields change from row to row, and both categories read the same
        // spec, so they must agree on the last section.
        Json spec = melhoriaSpec();
        spec["baseline_tipo"] = json::fromQString(tipo);
        spec["baseline_valor"] = json::fromQString(valor);
        spec["baseline_periodo"] = json::fromQString(periodo);
        const QList<EfSection> melhoria = ef_document::efSections(SuggestionCategory::melhoria, spec);
        QCOMPARE(melhoria.size(), 6);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(melhoria.last(), (EfSection{label, value}));
        const QList<EfSection> bot = ef_document::efSections(SuggestionCategory::bot, spec);
        QCOMPARE(bot.size(), 10);
        QCOMPARE(bot.last(), (EfSection{label, value}));
        // Position 7 follows name, area, problem, functions, examples, sources and integrations.
        // The label has its normal case here; the composed document shows it in capitals.
        QCOMPARE(bot[7].label, u"Público / usuários"_qs);
        QVERIFY(bot[0].value.isEmpty());  // an improvement's spec has no "nome"
        // The document never says "(não informado)" for a baseline that has a period.
        QVERIFY(ef_document::composeEf(SuggestionCategory::bot, spec).endsWith(value));
    }

    // Every section stands even with nothing answered; white space never ends the text.
    void emptySpec() {
        // With no baseline type the middle of the label is empty, which leaves two blanks in a row
        // in "BASELINE —  (HOJE)". The baseline takes the placeholder as well, making ten in all.
        const QString text = ef_document::composeEf(SuggestionCategory::bot, Json::object());
        QCOMPARE(text.count(u"(não informado)"_qs), 10);
        QVERIFY(text.endsWith(u"▸ BASELINE —  (HOJE)\n(não informado)"_qs));
        // A default Json is passed here instead of an empty object, and the six sections must
        // still come out.
        QCOMPARE(ef_document::efSections(SuggestionCategory::melhoria, Json()).size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestEfDocument)
#include "tst_ef_document.moc"
