/*
 * Reads and writes date-time texts by hand, without a pattern engine. read() walks one Cursor over
 * the text from date to time to zone, and gives up at the first part that does not fit. Only then
 * are the collected numbers checked as a real date and time, and any offset is taken off to reach
 * UTC. write() goes the other way, with fixed widths down to the millisecond.
 */
#include "features/avisos/data/iso_date_time.h"

namespace {

// Reads the text left to right; every step either consumes what it expects or
// leaves the position where it was.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }
    bool take(QChar c) {
        if (atEnd() || m_text.at(m_at) != c) return false;
        ++m_at;
        return true;
    }
    bool takeAny(QStringView set, QChar* taken = nullptr) {
        if (atEnd() || !set.contains(m_text.at(m_at))) return false;
        if (taken) *taken = m_text.at(m_at);
        ++m_at;
        return true;
    }
    // Exactly `n` digits.
    bool digits(int n, int& value) {
        // The length is checked first, so at() stays inside the text. `value` and the position
        // change only after all the digits have passed, so a failed call leaves both as they were.
        if (m_at + n > m_text.size()) return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const QChar c = m_text.at(m_at + i);
            // Compared with ASCII 0 to 9 because QChar::isDigit would also accept the digits of
            // other scripts, which the subtraction below would turn into wrong numbers.
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        value = v;
        m_at += n;
        return true;
    }
    bool nextIsDigit() const {
        return !atEnd() && m_text.at(m_at) >= u'0' && m_text.at(m_at) <= u'9';
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

}  // namespace

std::optional<QDateTime> iso_date_time::read(const QString& text) {
    Cursor c(text);
    int year = 0, month = 0, day = 0;
    if (!c.digits(4, year)) return std::nullopt;
    // The result is ignored on purpose, which makes each dash optional by itself: "2024-03-15" and
    // "20240315" both pass.
    c.take(u'-');
    if (!c.digits(2, month)) return std::nullopt;
    c.take(u'-');
    if (!c.digits(2, day)) return std::nullopt;

    int hour = 0, minute = 0, second = 0, ms = 0;
    bool utc = false;
    int offsetSeconds = 0;
    if (!c.atEnd()) {
        if (!c.takeAny(u"T ")) return std::nullopt;
        if (!c.digits(2, hour)) return std::nullopt;
        const bool colon = c.take(u':');
        // A colon commits the text to two more digits. Without one, only a digit starts the
        // minutes, so in "10-03" the "-03" is left for the offset.
        if (colon || c.nextIsDigit()) {
            if (!c.digits(2, minute)) return std::nullopt;
            const bool colon2 = c.take(u':');
            if (colon2 || c.nextIsDigit()) {
                if (!c.digits(2, second)) return std::nullopt;
                if (c.takeAny(u".,")) {
                    int count = 0, fraction = 0;
                    for (int digit = 0; c.nextIsDigit(); ++count) {
                        // A seventh digit rejects the whole text. Digits four to six are consumed
                        // but not counted, so ".123456" gives 123.
                        if (count == 6 || !c.digits(1, digit)) return std::nullopt;
                        if (count < 3) fraction = fraction * 10 + digit;
                    }
                    if (count == 0) return std::nullopt;
                    // Pads a short fraction to thousandths: ".5" becomes 500 and ".25" becomes
                    // 250.
                    for (int k = count; k < 3; ++k) fraction *= 10;
                    ms = fraction;
                }
            }
        }
        QChar sign;
        if (c.take(u'Z')) {
            utc = true;
        } else if (c.takeAny(u"+-", &sign)) {
            int offsetHours = 0, offsetMinutes = 0;
            if (!c.digits(2, offsetHours)) return std::nullopt;
            const bool offsetColon = c.take(u':');
            if ((offsetColon || c.nextIsDigit()) && !c.digits(2, offsetMinutes)) return std::nullopt;
            if (offsetMinutes > 59) return std::nullopt;
            utc = true;
            offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == u'-' ? -1 : 1);
        }
        if (!c.atEnd()) return std::nullopt;
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    if (!utc) {
        QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    QDateTime value(date, time, Qt::UTC);
    // An offset says how far local time is ahead of UTC, so it is subtracted: 10:00-03:00 has
    // offsetSeconds -10800 and becomes 13:00 UTC.
    if (offsetSeconds != 0) value = value.addSecs(-offsetSeconds);
    return value;
}

QString iso_date_time::write(const QDateTime& value) {
    const bool local = value.timeSpec() == Qt::LocalTime;
    // Local values keep their clock time; a value in any other zone is moved to UTC first, so that
    // the "Z" below is true of it.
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
