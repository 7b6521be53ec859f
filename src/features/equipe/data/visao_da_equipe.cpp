/*
 * Builds the area's view from the back end's JSON and derives its figures. VisaoDaEquipe::fromJson
 * reads the teams, which read their agents, which read their tickets, all through listField, so a
 * misshapen list at any depth rejects the whole view, while a bad scalar does not. Totals climb
 * the same tree the other way: the area sums its teams and a team sums its agents. The agents' own
 * counts are taken as sent and not recounted from their ticket lists.
 */
#include "features/equipe/data/visao_da_equipe.h"

#include <QRegularExpression>

#include <algorithm>

VisaoDaEquipeShapeError::VisaoDaEquipeShapeError() : AppError(kMessage) {}

qint64 readInt(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values also count as integers here. One past the qint64 range, such as
        // 9223372036854775808, would turn negative in the conversion below, so it reads as 0.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) return 0;
        return value.get<qint64>();
    }
    bool ok = false;
    const qint64 n = lenient::textFormOf(value).toLongLong(&ok);
    return ok ? n : 0;
}

// The higher limit is tested first, or 60 would stop at warning. The limits differ from those of a
// single ticket: 75 days is danger as a median and a warning as a ticket's age.
AgeClass medianAgeClass(qint64 dias) {
    if (dias >= 60) return AgeClass::danger;
    if (dias >= 30) return AgeClass::warning;
    return AgeClass::normal;
}

AgeClass ticketAgeClass(qint64 dias) {
    if (dias >= 90) return AgeClass::danger;
    if (dias >= 30) return AgeClass::warning;
    return AgeClass::normal;
}

namespace {

// Missing or null: empty; a list: its objects read in order; anything else fails the load.
template <typename Item>
QList<Item> listField(const Json& json, std::string_view key) {
    const Json& value = lenient::member(json, key);
    QList<Item> out;
    // Null has to leave before the array test, which it would fail: "pessoas": null gives a team
    // without agents, "pessoas": {} throws.
    if (value.is_null()) return out;
    if (!value.is_array()) throw VisaoDaEquipeShapeError();
    // Items that are not objects are skipped without an error: [1, {…}, null] gives one item.
    for (const Json& item : value)
        if (item.is_object()) out.append(Item::fromJson(item));
    return out;
}

qint64 intField(const Json& json, std::string_view key) { return readInt(lenient::member(json, key)); }

// The figure may be a field or another sum, which lets agents, teams and the area share this loop.
// An empty list gives 0.
template <typename List, typename Figure>
qint64 sumOf(const List& list, Figure figure) {
    qint64 total = 0;
    for (const auto& item : list) total += figure(item);
    return total;
}

}  // namespace

ChamadoDaFila ChamadoDaFila::fromJson(const Json& json) {
    ChamadoDaFila c;
    c.codigo = intField(json, "codigo");
    c.titulo = lenient::textForm(json, "titulo");
    c.cliente = lenient::textForm(json, "cliente");
    c.servico = lenient::textForm(json, "servico");
    c.dias = intField(json, "dias");
    return c;
}

QString ChamadoDaFila::servicoLimpo() const {
    // The service is trimmed first so that the anchor meets the digits. "123 - Rede" and
    // "123-Rede" both give "Rede"; "365 Rede" has no hyphen and stays whole; "1 - 2 - Rede" loses
    // one prefix and gives "2 - Rede".
    static const QRegularExpression numberPrefix(QStringLiteral("^[0-9]+ *- *"));
    QString s = servico.trimmed();
    const QRegularExpressionMatch m = numberPrefix.match(s);
    if (m.hasMatch()) s = s.mid(m.capturedLength()).trimmed();
    return s;
}

FilaDoAtendente FilaDoAtendente::fromJson(const Json& json) {
    FilaDoAtendente f;
    f.nome = lenient::textForm(json, "nome");
    f.abertos = intField(json, "abertos");
    f.medianaDias = intField(json, "mediana_dias");
    f.maisVelhoDias = intField(json, "mais_velho_dias");
    f.acima30 = intField(json, "acima_30");
    f.acima90 = intField(json, "acima_90");
    f.chamados = listField<ChamadoDaFila>(json, "chamados");
    return f;
}

bool FilaDoAtendente::semAtendente() const { return nome.trimmed().isEmpty(); }

QString FilaDoAtendente::nomeCurto() const {
    const QString whole = nome.trimmed();
    if (whole.isEmpty()) return QStringLiteral("Sem atendente");
    // "Ana | Suporte" gives "Ana". With nothing before the bar, as in "| Suporte", the whole
    // trimmed name is kept so that the label is not blank.
    const QString before = nome.section(QLatin1Char('|'), 0, 0).trimmed();
    return before.isEmpty() ? whole : before;
}

TimeDaEquipe TimeDaEquipe::fromJson(const Json& json) {
    TimeDaEquipe t;
    t.nome = lenient::textForm(json, "nome");
    t.pessoas = listField<FilaDoAtendente>(json, "pessoas");
    return t;
}

qint64 TimeDaEquipe::abertos() const {
    return sumOf(pessoas, [](const FilaDoAtendente& f) { return f.abertos; });
}
qint64 TimeDaEquipe::acima30() const {
    return sumOf(pessoas, [](const FilaDoAtendente& f) { return f.acima30; });
}
qint64 TimeDaEquipe::acima90() const {
    return sumOf(pessoas, [](const FilaDoAtendente& f) { return f.acima90; });
}
qint64 TimeDaEquipe::semAtendente() const {
    // Adds the queue's size, not the number of such queues. These tickets are part of abertos() as
    // well, so the two figures must not be added together.
    return sumOf(pessoas, [](const FilaDoAtendente& f) { return f.semAtendente() ? f.abertos : 0; });
}

qint64 TimeDaEquipe::maiorFila() const {
    qint64 largest = 0;
    for (const FilaDoAtendente& f : pessoas) largest = std::max(largest, f.abertos);
    return largest;
}

QList<FilaDoAtendente> TimeDaEquipe::porUrgencia() const {
    QList<FilaDoAtendente> out = pessoas;
    // Sorts a copy, so pessoas keeps the order received, and full ties keep it too. As
    // median/open, 40/3, 40/8 and 60/1 come out as 60/1, 40/8, 40/3.
    std::stable_sort(out.begin(), out.end(), [](const FilaDoAtendente& a, const FilaDoAtendente& b) {
        if (a.medianaDias != b.medianaDias) return a.medianaDias > b.medianaDias;
        return a.abertos > b.abertos;
    });
    return out;
}

QList<FilaDoAtendente> TimeDaEquipe::porVolume() const {
    QList<FilaDoAtendente> out = pessoas;
    // The same keys with their ranks swapped: 40/3, 40/8 and 60/1 come out as 40/8, 40/3, 60/1.
    std::stable_sort(out.begin(), out.end(), [](const FilaDoAtendente& a, const FilaDoAtendente& b) {
        if (a.abertos != b.abertos) return a.abertos > b.abertos;
        return a.medianaDias > b.medianaDias;
    });
    return out;
}

VisaoDaEquipe VisaoDaEquipe::fromJson(const Json& json) {
    VisaoDaEquipe v;
    v.area = lenient::textForm(json, "area");
    v.times = listField<TimeDaEquipe>(json, "times");
    v.indisponivel = lenient::isTrue(json, "indisponivel");
    v.semPermissao = lenient::isTrue(json, "sem_permissao");
    v.semArea = lenient::isTrue(json, "sem_area");
    const QString measuredText = lenient::textForm(json, "medido_em");
    // An empty or unparsable time leaves medidoEm unset and does not fail the load. A text without
    // an offset is taken as local time.
    if (!measuredText.isEmpty()) {
        const QDateTime when = QDateTime::fromString(measuredText, Qt::ISODateWithMs);
        if (when.isValid()) v.medidoEm = when;
    }
    return v;
}

const VisaoDaEquipe& VisaoDaEquipe::outdatedServer() {
    // Built at the first call and shared from then on. The flag sets it apart from a view that is
    // merely empty, as its lists and sums look the same.
    static const VisaoDaEquipe value = [] {
        VisaoDaEquipe v;
        v.servidorDesatualizado = true;
        return v;
    }();
    return value;
}

qint64 VisaoDaEquipe::abertos() const {
    return sumOf(times, [](const TimeDaEquipe& t) { return t.abertos(); });
}
qint64 VisaoDaEquipe::acima30() const {
    return sumOf(times, [](const TimeDaEquipe& t) { return t.acima30(); });
}
qint64 VisaoDaEquipe::acima90() const {
    return sumOf(times, [](const TimeDaEquipe& t) { return t.acima90(); });
}
qint64 VisaoDaEquipe::semAtendente() const {
    return sumOf(times, [](const TimeDaEquipe& t) { return t.semAtendente(); });
}
