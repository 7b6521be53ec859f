/*
 * Turns the server's JSON into the dashboard's records, with two degrees of strictness. Totals,
 * series and the shapes of containers go through checks that end in unexpected(), so one bad value
 * rejects the whole answer; a user's three counts go through toInt, which falls back to 0 instead.
 * The two list readers hand each item to its record's fromJson, so a single malformed item fails
 * the entire list.
 */
#include "features/dashboard/data/dashboard_models.h"

#include "platform/app_error.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void unexpected() { throw AppError(dashboard::kUnexpectedAnswer); }

const Json& requireObject(const Json& value) {
    if (!value.is_object()) unexpected();
    return value;
}

qint64 wholeTotal(const Json& body, std::string_view key) {
    const Json& v = lenient::member(body, key);
    if (v.is_null()) return 0;
    // Unsigned is tested first because is_number_integer is true for unsigned values too; read as
    // qint64, 9223372036854775808 would turn negative. Reals match neither test, so 12.0 fails
    // where 12 passes.
    if (v.is_number_unsigned()) {
        if (v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) unexpected();
        return qint64(v.get<quint64>());
    }
    if (v.is_number_integer()) return v.get<qint64>();
    unexpected();
}

// A real cut toward zero; one beyond the 64-bit range (or not a number) fails.
qint64 truncated(double d) {
    // The bound lies a little below the qint64 maximum of about 9.223e18, which keeps the cast
    // below defined; values between the two are refused as well.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) unexpected();
    return qint64(std::trunc(d));
}

QList<qint64> numberList(const Json& list) {
    QList<qint64> out;
    out.reserve(qsizetype(list.size()));
    for (const Json& v : list) {
        // Must precede the integer branch, which also accepts unsigned values and would wrap the
        // large ones.
        if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) unexpected();
        if (v.is_number_integer()) out.append(v.get<qint64>());
        else if (v.is_number_float()) out.append(truncated(v.get<double>()));
        else unexpected();
    }
    return out;
}

const Json& requiredList(const Json& body, std::string_view key) {
    const Json& v = lenient::member(body, key);
    if (!v.is_array()) unexpected();
    return v;
}

// The list under `key`; absent or null gives none, another shape fails.
const Json& optionalList(const Json& body, std::string_view key) {
    // Static because a reference is returned: a local array would be gone before the caller's loop
    // reads it.
    static const Json none = Json::array();
    const Json& v = lenient::member(requireObject(body), key);
    if (v.is_null()) return none;
    if (!v.is_array()) unexpected();
    return v;
}

// A text read as a whole number, or nothing.
std::optional<qint64> wholeNumberText(const QString& raw) {
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        // The sign comes off before the prefix is looked for, so "-0x1F" is read as base 16,
        // digits "1F", and gives -31.
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty()) return std::nullopt;
    // Checked by hand because toLongLong alone would skip blanks and accept a second sign, letting
    // "+-5" or "- 5" through. A dot is refused too, so "7.5" gives nothing.
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                        (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!digit && !hex) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);  // base given, so "010" is ten
    if (!ok) return std::nullopt;
    // The magnitude was parsed without its sign and is at most the qint64 maximum, so negating it
    // cannot overflow.
    return negative ? -value : value;
}

}  // namespace

DashboardSummary DashboardSummary::fromJson(const Json& body) {
    requireObject(body);
    DashboardSummary s;
    s.totalUsers = wholeTotal(body, "total_users");
    s.totalMessages = wholeTotal(body, "total_messages");
    s.totalLogins = wholeTotal(body, "total_logins");
    s.totalConversations = wholeTotal(body, "total_conversations");
    return s;
}

DashboardDaily DashboardDaily::fromJson(const Json& body) {
    requireObject(body);
    DashboardDaily d;
    for (const Json& label : requiredList(body, "labels")) d.labels.append(lenient::textFormOf(label));
    d.messages = numberList(requiredList(body, "messages"));
    d.logins = numberList(requiredList(body, "logins"));
    d.activeUsers = numberList(requiredList(body, "active_users"));
    return d;
}

// Uses the same ranges as the strict helpers but answers 0 where they throw, so one odd count does
// not cost the whole user list. 7.9 gives 7 and -7.9 gives -7; a boolean, a list or an object
// gives 0.
qint64 DashboardUser::toInt(const Json& value) {
    if (value.is_null()) return 0;
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return 0;
        return qint64(std::trunc(d));
    }
    if (value.is_string()) return wholeNumberText(lenient::textFormOf(value)).value_or(0);
    return 0;
}

DashboardUser DashboardUser::fromJson(const Json& item) {
    requireObject(item);
    DashboardUser u;
    u.email = lenient::textForm(item, "email");
    u.company = lenient::textForm(item, "company");
    u.lastSeen = lenient::textForm(item, "last_seen");
    u.messageCount = toInt(lenient::member(item, "message_count"));
    u.conversationCount = toInt(lenient::member(item, "conversation_count"));
    u.loginCount = toInt(lenient::member(item, "login_count"));
    const Json& systems = lenient::member(item, "systems_used");
    // Null leaves systemsUsed empty, while another shape, such as a single text, fails the item.
    if (systems.is_array()) {
        for (const Json& s : systems) u.systemsUsed.append(lenient::textFormOf(s));
    } else if (!systems.is_null()) {
        unexpected();
    }
    return u;
}

ToolLogEntry ToolLogEntry::fromJson(const Json& item) {
    requireObject(item);
    ToolLogEntry e;
    e.timestamp = lenient::textForm(item, "timestamp");
    e.executionId = lenient::textForm(item, "execution_id");
    const Json& payload = lenient::member(item, "payload");
    // Null keeps the member's default empty object, so an entry read here always carries an object
    // as its payload.
    if (payload.is_object()) e.payload = payload;
    else if (!payload.is_null()) unexpected();
    return e;
}

namespace dashboard {

QList<DashboardUser> usersFromJson(const Json& body) {
    QList<DashboardUser> users;
    const Json& list = optionalList(body, "users");
    users.reserve(qsizetype(list.size()));
    for (const Json& item : list) users.append(DashboardUser::fromJson(item));
    return users;
}

QList<ToolLogEntry> toolsLogFromJson(const Json& body) {
    QList<ToolLogEntry> entries;
    for (const Json& item : optionalList(body, "items")) entries.append(ToolLogEntry::fromJson(item));
    return entries;
}

}  // namespace dashboard
