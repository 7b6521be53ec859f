/*
 * Builds the Portuguese wording shown for announcements: audience, publication time, footer, byte
 * sizes and digest heading. The functions keep no state; the caller passes the present as now, and
 * timestamps are turned to local time before their days are compared. Longer lines collect their
 * parts in a list and join them with kSeparator, so an omitted part leaves no stray separator.
 */
#include "features/avisos/state/announcement_texts.h"

#include "features/avisos/data/iso_date_time.h"

#include <QStringList>

namespace announcement_text {

namespace {
QString hourMinute(const QDateTime& local) { return local.toString(QStringLiteral("HH:mm")); }

// Only exactly 1 takes the singular, so 0 gives "0 avisos".
QString plural(qsizetype count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}
}  // namespace

QString targetText(const QString& targetCompany) {
    const QString target = targetCompany.trimmed();
    if (target.compare(QStringLiteral("todas"), Qt::CaseInsensitive) == 0) return QStringLiteral("Todas as empresas");
    return target;
}

QString quando(const QDateTime& timestamp, const QDateTime& now) {
    const QDateTime local = timestamp.toLocalTime();
    if (local.date() == now.toLocalTime().date()) return QStringLiteral("hoje às ") + hourMinute(local);
    return local.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") + hourMinute(local);
}

QString publishedText(const QDateTime& timestamp, const QDateTime& now) {
    const QDateTime local = timestamp.toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (local.date() == today) return QStringLiteral("hoje às ") + hourMinute(local);
    // The midnight that starts its day is 24 hours before today's.
    const QDateTime itsMidnight(local.date(), QTime(0, 0));
    const QDateTime todaysMidnight(today, QTime(0, 0));
    // Midnights are compared, not the timestamps, so 23:59 seen at 00:01 is already "ontem". When
    // a clock change makes the gap 23 or 25 hours, the date form below is used.
    if (itsMidnight == todaysMidnight.addSecs(-24 * 3600)) return QStringLiteral("ontem às ") + hourMinute(local);
    return local.toString(QStringLiteral("dd/MM")) + QStringLiteral(" às ") + hourMinute(local);
}

QString rodape(const TessuroAnnouncement& a, const QDateTime& now) {
    QStringList parts{targetText(a.targetCompany), publishedText(a.timestamp, now)};
    // Decides between the two endings: an expired announcement shows "vencido" in place of its end
    // date, not beside it.
    const bool expired = a.isExpired(now);
    if (a.expiresAt && !expired)
        parts << QStringLiteral("vigente até ") + a.expiresAt->toLocalTime().toString(QStringLiteral("dd/MM"));
    if (expired) parts << QStringLiteral("vencido");
    return parts.join(kSeparator);
}

QString popupSubtitle(const TessuroAnnouncement& a, const QDateTime& now) {
    QStringList parts{targetText(a.targetCompany), quando(a.timestamp, now)};
    const QString author = a.createdBy.trimmed();
    if (!author.isEmpty()) parts << QStringLiteral("por ") + author;
    return parts.join(kSeparator);
}

// The unit changes at 1024 and 1024 * 1024: 1023 gives "1023 B", 1535 gives "1 KB", 1536 gives "2
// KB" and 1572864 gives "1.5 MB".
QString tamanhoLegivel(qint64 n) {
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = 1024 * 1024;
    if (n >= kMb) return QString::number(double(n) / double(kMb), 'f', 1) + QStringLiteral(" MB");
    // To the nearest integer, halves upward.
    if (n >= kKb) return QString::number((n + kKb / 2) / kKb) + QStringLiteral(" KB");
    return QString::number(n) + QStringLiteral(" B");
}

QString dataDoDia(const QString& dia, const QDateTime& now) {
    const QString text = dia.trimmed();
    std::optional<QDateTime> read;
    if (!text.isEmpty()) read = iso_date_time::read(text);
    // A blank or unreadable day falls back to today's local date; a day that was read is not
    // converted to local time here.
    const QDate date = read ? read->date() : now.toLocalTime().date();
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString digestSubtitle(const AnnouncementPendencias& digest, const QDateTime& now) {
    QStringList parts{plural(digest.avisos.size(), "aviso", "avisos")};
    // Three announcements, one of them new, give "3 avisos", "1 novo" and the day; the middle part
    // is left out at zero.
    const auto fresh = std::count_if(digest.avisos.cbegin(), digest.avisos.cend(),
                                     [](const TessuroAnnouncement& a) { return a.novo; });
    if (fresh > 0) parts << plural(fresh, "novo", "novos");
    parts << dataDoDia(digest.dia, now);
    return parts.join(kSeparator);
}

QString excedente(int count) {
    return QStringLiteral("e mais ") + plural(count, "aviso", "avisos") + QStringLiteral(" no mural");
}

}  // namespace announcement_text
