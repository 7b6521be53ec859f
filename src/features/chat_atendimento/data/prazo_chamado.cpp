#include "features/chat_atendimento/data/prazo_chamado.h"

#include <QStringList>

namespace {

std::optional<qint64> inteiro(const QString& text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString dia(const QDateTime& d) { return doisDigitos(d.date().day()) + QLatin1Char('/') + doisDigitos(d.date().month()); }
QString hora(const std::optional<QDateTime>& d) {
    if (!d) return {};
    return doisDigitos(d->time().hour()) + QLatin1Char(':') + doisDigitos(d->time().minute());
}
QString quando(const QDateTime& d) { return dia(d) + QStringLiteral(" às ") + hora(d); }

}  // namespace

std::optional<QDateTime> lerPrazo(const QString& data, const QString& horaTexto) {
    const QString d = data.trimmed();
    if (d.isEmpty()) return std::nullopt;
    const QStringList partes = d.split(QLatin1Char('-'));
    if (partes.size() != 3) return std::nullopt;
    const auto ano = inteiro(partes[0]), mes = inteiro(partes[1]), diaDoMes = inteiro(partes[2]);
    if (!ano || !mes || !diaDoMes) return std::nullopt;
    // Beyond these the calendar arithmetic means nothing and QDate gives up.
    if (*ano < 1 || *ano > 9999 || *mes < -120000 || *mes > 120000 || *diaDoMes < -3650000 || *diaDoMes > 3650000)
        return std::nullopt;

    qint64 h = 23, m = 59, s = 59;
    const QStringList tempo = horaTexto.trimmed().split(QLatin1Char(':'));
    if (tempo.size() >= 2) {
        h = inteiro(tempo[0]).value_or(23);
        m = inteiro(tempo[1]).value_or(59);
        s = tempo.size() >= 3 ? inteiro(tempo[2]).value_or(0) : 0;
        if (qAbs(h) > 1000000 || qAbs(m) > 100000000 || qAbs(s) > 1000000000) return std::nullopt;
    }

    // Out-of-range values carry into the next unit, as a calendar does.
    const qint64 segundos = h * 3600 + m * 60 + s;
    qint64 diasExtra = segundos / 86400;
    qint64 resto = segundos % 86400;
    if (resto < 0) {
        resto += 86400;
        --diasExtra;
    }
    const QDate data0 = QDate(int(*ano), 1, 1).addMonths(int(*mes - 1)).addDays(*diaDoMes - 1 + diasExtra);
    if (!data0.isValid()) return std::nullopt;
    if (data0.year() != *ano || data0.month() != *mes || data0.day() != *diaDoMes) return std::nullopt;
    const QDateTime deadline(data0, QTime::fromMSecsSinceStartOfDay(int(resto * 1000)));
    if (!deadline.isValid()) return std::nullopt;
    return deadline;
}

ClassifiedDeadline classificarPrazo(const QString& data, const QString& horaTexto, const QDateTime& agora) {
    const std::optional<QDateTime> deadline = lerPrazo(data, horaTexto);
    if (!deadline) return {};
    const QDateTime agoraLocal = agora.toLocalTime();
    if (*deadline < agoraLocal) return {deadline, SituacaoPrazo::vencido};
    if (deadline->date() == agoraLocal.date()) return {deadline, SituacaoPrazo::venceHoje};
    return {deadline, SituacaoPrazo::emDia};
}

QString rotuloDoPrazo(SituacaoPrazo situation, const std::optional<QDateTime>& deadline) {
    switch (situation) {
    case SituacaoPrazo::vencido:
        return deadline ? QStringLiteral("Prazo vencido em ") + dia(*deadline) : QStringLiteral("Prazo vencido");
    case SituacaoPrazo::venceHoje:
        return QStringLiteral("Vence hoje ") + hora(deadline);
    case SituacaoPrazo::emDia:
    case SituacaoPrazo::semPrazo:
        break;
    }
    return {};
}

QString detalheDoPrazo(SituacaoPrazo situation, const std::optional<QDateTime>& deadline, const QDateTime& agora) {
    if (!deadline || situation == SituacaoPrazo::semPrazo) return {};
    const qint64 d = agora.toLocalTime().date().daysTo(deadline->date());
    switch (situation) {
    case SituacaoPrazo::venceHoje:
        return QStringLiteral("Vence hoje, ") + quando(*deadline);
    case SituacaoPrazo::emDia:
        if (d == 1) return QStringLiteral("Vence amanhã, ") + quando(*deadline);
        return QStringLiteral("Vence em ") + quando(*deadline) + QStringLiteral(" — faltam ") + QString::number(d) +
               QStringLiteral(" dias");
    case SituacaoPrazo::vencido:
        if (d == 0) return QStringLiteral("Venceu hoje, ") + quando(*deadline);
        return QStringLiteral("Venceu em ") + quando(*deadline) + QStringLiteral(" — há ") + QString::number(-d) +
               (d == -1 ? QStringLiteral(" dia") : QStringLiteral(" dias"));
    case SituacaoPrazo::semPrazo:
        break;
    }
    return {};
}
