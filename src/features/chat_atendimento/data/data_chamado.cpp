#include "features/chat_atendimento/data/data_chamado.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

std::optional<int> inteiro(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString dataBr(const QString& peca) {
    const QStringList partes = peca.split(QLatin1Char('-'));
    if (partes.size() != 3) return {};
    const auto ano = inteiro(partes[0]), mes = inteiro(partes[1]), dia = inteiro(partes[2]);
    if (!ano || !mes || !dia || *mes < 1 || *mes > 12 || *dia < 1 || *dia > 31) return {};
    return doisDigitos(*dia) + QLatin1Char('/') + doisDigitos(*mes) + QLatin1Char('/') + QString::number(*ano);
}

QString horaCurta(const QString& peca) {
    const QStringList partes = peca.split(QLatin1Char(':'));
    if (partes.size() < 2) return {};
    const auto h = inteiro(partes[0]), m = inteiro(partes[1]);
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return {};
    return doisDigitos(*h) + QLatin1Char(':') + doisDigitos(*m);
}

}  // namespace

QString formatarDataHoraBr(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression separador(QStringLiteral("[ T]"));
    const QStringList pecas = t.split(separador);
    const QString data = dataBr(pecas.value(0));
    if (data.isEmpty()) return t;
    const QString hora = pecas.size() > 1 ? horaCurta(pecas[1]) : QString();
    return hora.isEmpty() ? data : data + QLatin1Char(' ') + hora;
}
