/*
 * Cuts the text at its separators and checks each number against a fixed range, without building a
 * QDate or QDateTime. A date that fails sends the input back, while a time that fails only drops
 * the time from the result.
 */
#include "features/chat_atendimento/data/data_chamado.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

std::optional<int> integerOf(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString dataBr(const QString& piece) {
    const QStringList parts = piece.split(QLatin1Char('-'));
    if (parts.size() != 3) return {};
    const auto year = integerOf(parts[0]), month = integerOf(parts[1]), dia = integerOf(parts[2]);
    // The year has no range check and is printed without padding; month and day get two digits, so
    // "2024-3-5" becomes "05/03/2024".
    if (!year || !month || !dia || *month < 1 || *month > 12 || *dia < 1 || *dia > 31) return {};
    return twoDigits(*dia) + QLatin1Char('/') + twoDigits(*month) + QLatin1Char('/') + QString::number(*year);
}

QString horaCurta(const QString& piece) {
    const QStringList parts = piece.split(QLatin1Char(':'));
    // Seconds are never read: "14:30:00Z" splits into "14", "30" and "00Z" and gives "14:30". A
    // zone right after the minutes, as in "14:30Z", makes them unreadable and gives an empty time.
    if (parts.size() < 2) return {};
    const auto h = integerOf(parts[0]), m = integerOf(parts[1]);
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return {};
    return twoDigits(*h) + QLatin1Char(':') + twoDigits(*m);
}

}  // namespace

QString formatarDataHoraBr(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression separator(QStringLiteral("[ T]"));
    const QStringList pieces = t.split(separator);
    const QString data = dataBr(pieces.value(0));
    if (data.isEmpty()) return t;
    const QString hora = pieces.size() > 1 ? horaCurta(pieces[1]) : QString();
    return hora.isEmpty() ? data : data + QLatin1Char(' ') + hora;
}
