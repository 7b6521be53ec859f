/*
 * Reads a ticket's deadline from two texts, compares it with the current moment in local time and
 * words the outcome in Portuguese. classificarPrazo parses through lerPrazo and pairs the deadline
 * with its situation, and the two text functions take such a pair. A deadline that cannot be read
 * travels on as semPrazo and ends in empty texts.
 */
#include "features/chat_atendimento/data/prazo_chamado.h"

#include <QStringList>

namespace {

// Parsed in 64 bits so that lerPrazo can check the range before it narrows a value to int.
std::optional<qint64> integerOf(const QString& text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString dia(const QDateTime& d) { return twoDigits(d.date().day()) + QLatin1Char('/') + twoDigits(d.date().month()); }
QString hora(const std::optional<QDateTime>& d) {
    if (!d) return {};
    return twoDigits(d->time().hour()) + QLatin1Char(':') + twoDigits(d->time().minute());
}
QString dayAndTime(const QDateTime& d) { return dia(d) + QStringLiteral(" às ") + hora(d); }

}  // namespace

std::optional<QDateTime> lerPrazo(const QString& data, const QString& timeText) {
    const QString d = data.trimmed();
    if (d.isEmpty()) return std::nullopt;
    const QStringList parts = d.split(QLatin1Char('-'));
    if (parts.size() != 3) return std::nullopt;
    const auto year = integerOf(parts[0]), month = integerOf(parts[1]), dayOfMonth = integerOf(parts[2]);
    if (!year || !month || !dayOfMonth) return std::nullopt;
    // Beyond these the calendar arithmetic means nothing and QDate gives up.
    if (*year < 1 || *year > 9999 || *month < -120000 || *month > 120000 || *dayOfMonth < -3650000 || *dayOfMonth > 3650000)
        return std::nullopt;

    // Without at least an hour and a minute these stand, the last second of the day. With them, an
    // unreadable hour becomes 23, an unreadable minute 59 and an unreadable second 0, so "14:xx"
    // reads as 14:59:00.
    qint64 h = 23, m = 59, s = 59;
    const QStringList timeParts = timeText.trimmed().split(QLatin1Char(':'));
    if (timeParts.size() >= 2) {
        h = integerOf(timeParts[0]).value_or(23);
        m = integerOf(timeParts[1]).value_or(59);
        s = timeParts.size() >= 3 ? integerOf(timeParts[2]).value_or(0) : 0;
        // Keeps the sum below at about 10.6 billion seconds, far inside 64 bits.
        if (qAbs(h) > 1000000 || qAbs(m) > 100000000 || qAbs(s) > 1000000000) return std::nullopt;
    }

    // Out-of-range values carry into the next unit, as a calendar does.
    const qint64 seconds = h * 3600 + m * 60 + s;
    // Division rounds toward zero, so a negative remainder has to borrow a day: -60 seconds gives
    // 0 days and -60, corrected to -1 day and 86340, which is 23:59:00 of the day before.
    qint64 extraDays = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --extraDays;
    }
    // Starts at 1 January and adds the rest, so a day that does not exist lands on another one
    // instead of failing: 2024-02-30 is 1 February plus 29 days, 1 March.
    const QDate data0 = QDate(int(*year), 1, 1).addMonths(int(*month - 1)).addDays(*dayOfMonth - 1 + extraDays);
    if (!data0.isValid()) return std::nullopt;
    // The date reached must be the one written. This is what refuses 2024-02-30 and also "24:00",
    // which moved the date to the next day.
    if (data0.year() != *year || data0.month() != *month || data0.day() != *dayOfMonth) return std::nullopt;
    const QDateTime deadline(data0, QTime::fromMSecsSinceStartOfDay(int(rest * 1000)));
    if (!deadline.isValid()) return std::nullopt;
    return deadline;
}

ClassifiedDeadline classificarPrazo(const QString& data, const QString& timeText, const QDateTime& now) {
    const std::optional<QDateTime> deadline = lerPrazo(data, timeText);
    if (!deadline) return {};
    const QDateTime localNow = now.toLocalTime();
    // The overdue test comes first, so a deadline earlier today is vencido and not venceHoje. A
    // deadline equal to now is not yet overdue.
    if (*deadline < localNow) return {deadline, SituacaoPrazo::vencido};
    if (deadline->date() == localNow.date()) return {deadline, SituacaoPrazo::venceHoje};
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

QString detalheDoPrazo(SituacaoPrazo situation, const std::optional<QDateTime>& deadline, const QDateTime& now) {
    if (!deadline || situation == SituacaoPrazo::semPrazo) return {};
    // Calendar days, not spans of 24 hours: from 23:00 to 01:00 of the next day counts 1. Past
    // days are negative.
    const qint64 d = now.toLocalTime().date().daysTo(deadline->date());
    switch (situation) {
    case SituacaoPrazo::venceHoje:
        return QStringLiteral("Vence hoje, ") + dayAndTime(*deadline);
    case SituacaoPrazo::emDia:
        if (d == 1) return QStringLiteral("Vence amanhã, ") + dayAndTime(*deadline);
        // For a pair classified against the same now, d is at least 2 here, so the plural fits.
        return QStringLiteral("Vence em ") + dayAndTime(*deadline) + QStringLiteral(" — faltam ") + QString::number(d) +
               QStringLiteral(" dias");
    case SituacaoPrazo::vencido:
        if (d == 0) return QStringLiteral("Venceu hoje, ") + dayAndTime(*deadline);
        // d is negative here, so it is negated for the text, and -1 takes the singular: "há 1
        // dia".
        return QStringLiteral("Venceu em ") + dayAndTime(*deadline) + QStringLiteral(" — há ") + QString::number(-d) +
               (d == -1 ? QStringLiteral(" dia") : QStringLiteral(" dias"));
    case SituacaoPrazo::semPrazo:
        break;
    }
    return {};
}
