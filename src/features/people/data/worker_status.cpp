/*
 * Reads how long ago the worker was seen and how much is pending, and sorts that age into online
 * (up to 180 seconds), late (181 to 900) or no contact (beyond that, or unknown). The label is
 * built from the same state, and agedBy lets a caller advance the age without a new answer.
 */
#include "features/people/data/worker_status.h"

#include <cmath>

namespace {

// A whole number from digits or a JSON number (cut to its whole part).
std::optional<qint64> wholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The limit lies just below 2^53, up to which a double holds every whole number exactly.
        // It also keeps the cast defined, as NaN, infinity or a value beyond qint64 would not be.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (value.is_string()) {
        bool ok = false;
        // Stricter than the number branch: the text "12.5" is refused, while the number 12.5 gives
        // 12.
        const qint64 n = json::toQString(value.get<std::string>()).toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

QString age(qint64 s) {
    // Divisions round down: 3599 seconds show as 59min and 7199 as 1h.
    if (s < 60) return QStringLiteral("há %1s").arg(s);
    if (s < 3600) return QStringLiteral("há %1min").arg(s / 60);
    return QStringLiteral("há %1h").arg(s / 3600);
}

}  // namespace

WorkerStatus WorkerStatus::fromJson(const Json& map) {
    WorkerStatus status;
    const Json& seconds = lenient::member(map, "seconds_ago");
    // An unreadable age stays empty and so counts as no contact, whereas an unreadable pending
    // count becomes 0.
    if (!seconds.is_null()) status.secondsAgo = wholeNumber(seconds);
    status.pending = wholeNumber(lenient::member(map, "pending")).value_or(0);
    return status;
}

bool WorkerStatus::late() const { return secondsAgo && *secondsAgo >= 181 && *secondsAgo <= 900; }

WorkerStatus::State WorkerStatus::state() const {
    if (secondsAgo && *secondsAgo <= 180) return State::online;
    if (late()) return State::late;
    return State::noContact;
}

QString WorkerStatus::label() const {
    // Has to come first, because the texts below dereference secondsAgo.
    if (!secondsAgo) return QStringLiteral("Worker sem contato — ações não serão executadas");
    switch (state()) {
    case State::online: return QStringLiteral("Worker online · visto ") + age(*secondsAgo);
    case State::late: return QStringLiteral("Worker atrasado · visto ") + age(*secondsAgo);
    case State::noContact: break;
    }
    return QStringLiteral("Worker sem contato ") + age(*secondsAgo) + QStringLiteral(" — ações não serão executadas");
}

WorkerStatus WorkerStatus::agedBy(qint64 seconds) const {
    WorkerStatus out = *this;
    // Works on the copy; an unknown age stays unknown, and zero or negative seconds change
    // nothing. An age of 170 moved by 20 becomes 190, which turns online into late.
    if (out.secondsAgo && seconds > 0) *out.secondsAgo += seconds;
    return out;
}
