/*
 * Reads and writes date-time texts, with one regular expression deciding which forms are accepted.
 * read() takes the numbers from its groups, lets QDate and QTime reject impossible values, and
 * then gives a local value or one shifted to UTC. write() produces fixed-width text that the same
 * pattern accepts for four-digit years.
 */
#include "features/avisos/iso_date_time.h"

#include <QRegularExpression>

namespace {
// Year, month, day; hours, minutes, seconds, fraction; zone: "Z", or sign, hours, minutes.
const QRegularExpression& pattern() {
    // Static, so the pattern is compiled once. The time groups are nested: seconds need minutes, a
    // fraction needs seconds, and a zone needs at least an hour.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d{1,6}))?)?)?(?:(Z)|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

int number(const QRegularExpressionMatch& m, int group) {
    // An optional group that took no part is empty and counts as 0, so a bare date becomes
    // midnight.
    return m.capturedView(group).isEmpty() ? 0 : m.capturedView(group).toInt();
}
}  // namespace

std::optional<QDateTime> iso_date_time::read(const QString& text) {
    const QRegularExpressionMatch m = pattern().match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(number(m, 1), number(m, 2), number(m, 3));
    int ms = 0;
    if (const QStringView fraction = m.capturedView(7); !fraction.isEmpty())
        ms = QString(fraction.toString() + QStringLiteral("00")).left(3).toInt();
    const QTime time(number(m, 4), number(m, 5), number(m, 6), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const bool utc = !m.capturedView(8).isEmpty();
    const bool offset = !m.capturedView(9).isEmpty();
    if (!utc && !offset) {
        QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    QDateTime value(date, time, Qt::UTC);
    if (offset) {
        const int hours = number(m, 10);
        const int minutes = number(m, 11);
        // The pattern lets any two digits through here, so the range has to be checked by hand.
        if (minutes > 59) return std::nullopt;
        const int seconds = (hours * 60 + minutes) * 60;
        // A zone ahead of UTC is subtracted: 10:00+05:30 is 19800 seconds ahead and becomes 04:30
        // UTC.
        value = value.addSecs(m.capturedView(9) == u"+" ? -seconds : seconds);
    }
    return value;
}

QString iso_date_time::write(const QDateTime& value) {
    const bool local = value.timeSpec() == Qt::LocalTime;
    const QDateTime held = local ? value : value.toUTC();
    const QDate d = held.date();
    const QTime t = held.time();
    QString out = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                      .arg(d.year(), 4, 10, QLatin1Char('0'))
                      .arg(d.month(), 2, 10, QLatin1Char('0'))
                      .arg(d.day(), 2, 10, QLatin1Char('0'))
                      .arg(t.hour(), 2, 10, QLatin1Char('0'))
                      .arg(t.minute(), 2, 10, QLatin1Char('0'))
                      .arg(t.second(), 2, 10, QLatin1Char('0'))
                      .arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (!local) out += QLatin1Char('Z');
    return out;
}
