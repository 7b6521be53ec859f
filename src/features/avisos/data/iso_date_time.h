#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The announcements' date-time texts. Held to the millisecond: a finer
// fraction is read and dropped.
namespace iso_date_time {

// A calendar date (with or without dashes), optionally "T" or a blank and a
// time of day (hours, then optional minutes, seconds and a fraction of one
// to six digits), optionally "Z" or a numeric offset. With a zone the value
// is UTC, without one it is local. None for any other text.
std::optional<QDateTime> read(const QString& text);

// "yyyy-MM-ddTHH:mm:ss.zzz", then "Z" for a UTC value and nothing for a
// local one; any other value is written in UTC.
QString write(const QDateTime& value);

}  // namespace iso_date_time
