/*
 * Turns the form's JSON answers into an ordered list of labelled sections, and that list into
 * plain text. composeEf() takes its sections from efSections(), so a row added to a table there
 * appears in both results.
 */
#include "features/suggestions/data/ef_document.h"

#include <utility>

namespace {

// An answer of nothing but white space becomes empty here, which composeEf() then shows as
// kNotGiven.
QString valueOf(const Json& spec, const char* key) { return lenient::textForm(spec, key).trimmed(); }

QString baselineLabel(const QString& tipo) {
    static const QList<std::pair<QString, QString>> kLabels{
        {QStringLiteral("tempo"), QStringLiteral("Tempo gasto")},
        {QStringLiteral("custo"), QStringLiteral("Custo atual")},
        {QStringLiteral("chamados"), QStringLiteral("Volume de chamados")},
        {QStringLiteral("outro"), QStringLiteral("Volume atual")},
    };
    for (const auto& [key, label] : kLabels)
        if (key == tipo) return label;
    // An unlisted type has no label of its own; baseline() still makes its section.
    return QString();
}

EfSection baseline(const Json& spec) {
    const QString label = QStringLiteral("Baseline — ") + baselineLabel(lenient::textForm(spec, "baseline_tipo")) +
                          QStringLiteral(" (hoje)");
    // Trimming after the join covers a missing half: "12" without a period gives "12", and with
    // both missing the value is empty.
    const QString value = (lenient::textForm(spec, "baseline_valor") + u' ' +
                           lenient::textForm(spec, "baseline_periodo"))
                              .trimmed();
    return EfSection{label, value};
}

}  // namespace

namespace ef_document {

QList<EfSection> efSections(SuggestionCategory category, const Json& spec) {
    using Row = std::pair<const char*, const char*>;  // label, spec key
    // The order of the rows is the order of the sections. The labels are UTF-8 bytes, hence
    // fromUtf8() below.
    static const QList<Row> kMelhoria{
        {"Título da melhoria", "titulo"}, {"Área solicitante", "area"},   {"Situação atual", "situacao"},
        {"Melhoria proposta", "proposta"}, {"Benefício esperado", "beneficio"},
    };
    static const QList<Row> kBot{
        {"Nome sugerido", "nome"},
        {"Área solicitante", "area"},
        {"Necessidade / problema atual", "problema"},
        {"Funcionalidades esperadas", "funcoes"},
        {"Exemplos de uso", "exemplos"},
        {"Fontes de informação", "fontes"},
        {"Integrações necessárias", "integracoes"},
        {"Público / usuários", "usuarios"},
        {"Benefício esperado", "beneficio"},
    };
    QList<EfSection> out;
    for (const auto& [label, key] : category == SuggestionCategory::bot ? kBot : kMelhoria)
        out << EfSection{QString::fromUtf8(label), valueOf(spec, key)};
    out << baseline(spec);
    return out;
}

QString composeEf(SuggestionCategory category, const Json& spec) {
    QString text = QStringLiteral("ESPECIFICAÇÃO FUNCIONAL — ") +
                   (category == SuggestionCategory::bot ? QStringLiteral("SUGESTÃO DE NOVO ASSISTENTE")
                                                        : QStringLiteral("SUGESTÃO DE MELHORIA")) +
                   u'\n' + QString(43, QChar(0x2550)) + u'\n' + u'\n';
    // Every section closes with an empty line, the last one too, so a final value "12" is first
    // written as "12" and two line breaks.
    for (const EfSection& section : efSections(category, spec)) {
        text += QStringLiteral("▸ ") + section.label.toUpper() + u'\n';
        text += (section.value.isEmpty() ? kNotGiven : section.value) + u'\n';
        text += u'\n';
    }
    // Removes those closing breaks; the test for 0 comes first so that the index never goes below
    // the start.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

}  // namespace ef_document
