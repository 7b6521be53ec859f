/*
 * Holds pure functions that turn announcements, form values and a given time into the labels,
 * dates and lists the page shows or sends. Nothing here reads a clock: callers pass `now`, and
 * calendar days are worked out in local time. The history's path runs from queryOf() into a
 * HistoryFilter, then through filtrar(), which builds the search texts, has passing() pick
 * positions and sorts those by time. The publishing half works out the schedule and expiry, limits
 * what the pickers offer, and says in publishBlock() why a form must wait.
 */
#include "features/avisos/state/management_rules.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace avisos_admin {

// The switch has no default, so a compiler can warn when an enumerator is added without a label. A
// value outside the enum falls through to an empty string.
QString periodoLabel(Periodo periodo) {
    switch (periodo) {
    case Periodo::tudo: return QStringLiteral("Qualquer data");
    case Periodo::sete: return QStringLiteral("Últimos 7 dias");
    case Periodo::trinta: return QStringLiteral("Últimos 30 dias");
    case Periodo::noventa: return QStringLiteral("Últimos 90 dias");
    }
    return {};
}

// These numbers are also spelled out in periodoLabel(); a change to one needs the other, or the
// label promises a different window from the one passing() applies.
std::optional<int> windowDays(Periodo periodo) {
    switch (periodo) {
    case Periodo::tudo: return std::nullopt;
    case Periodo::sete: return 7;
    case Periodo::trinta: return 30;
    case Periodo::noventa: return 90;
    }
    return std::nullopt;
}

QString situacaoLabel(Situacao situacao) {
    switch (situacao) {
    case Situacao::todas: return QStringLiteral("Vigentes e vencidos");
    case Situacao::vigentes: return QStringLiteral("Só vigentes");
    case Situacao::vencidos: return QStringLiteral("Só vencidos");
    }
    return {};
}

// Lower-casing here has to match searchTextOf(), because passing() compares with a case-sensitive
// contains(). Only the ends are trimmed: "  Férias  Julho " keeps its two inner spaces.
QString queryOf(const QString& typed) { return typed.trimmed().toLower(); }

QStringList empresasDe(const QList<TessuroAnnouncement>& avisos) {
    QSet<QString> seen;
    QStringList empresas;
    for (const TessuroAnnouncement& a : avisos) {
        const QString empresa = a.targetCompany.trimmed();
        // The comparison respects case, so "Velmar" and " Velmar " become one entry while "velmar"
        // stays a second one. passing() trims and compares in the same way, so an entry picked
        // from this list finds its announcements.
        if (empresa.isEmpty() || seen.contains(empresa)) continue;
        seen.insert(empresa);
        empresas << empresa;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(empresas.begin(), empresas.end());
    // Added after the sort so that it stays first whatever the company names are.
    empresas.prepend(kAllCompanies);
    return empresas;
}

// The spaces keep the last word of one field from running into the first of the next, which would
// match words nobody wrote. A query may still span two fields: title "Feriado" and message
// "Amanhã" are found by "feriado amanhã".
QString searchTextOf(const TessuroAnnouncement& a) {
    return (a.title + u' ' + a.message + u' ' + a.targetCompany + u' ' + a.createdBy).toLower();
}

QList<qsizetype> passing(const QList<TessuroAnnouncement>& avisos, const QList<QString>& searchTexts,
                         const HistoryFilter& filter, const QDateTime& now) {
    // In UTC: a local time would be converted again (mktime, the zone file
    // looked at) in every one of the thousands of comparisons.
    const QDateTime at = now.toUTC();
    std::optional<QDateTime> cutoff;
    // With `sete` and now at 31 March 12:00 UTC, the cutoff is 24 March 12:00 UTC. It is an
    // instant, not the start of a day, and an announcement stamped exactly then still passes.
    // `tudo` leaves the cutoff empty and skips the test.
    if (const std::optional<int> days = windowDays(filter.periodo))
        cutoff = at.addSecs(-qint64(*days) * 24 * 3600);
    const bool anyCompany = filter.empresa == kAllCompanies;
    QList<qsizetype> out;
    out.reserve(avisos.size());
    for (qsizetype i = 0; i < avisos.size(); ++i) {
        const TessuroAnnouncement& a = avisos.at(i);
        if (cutoff && a.timestamp < *cutoff) continue;
        if (filter.situacao == Situacao::vigentes && a.isExpired(at)) continue;
        if (filter.situacao == Situacao::vencidos && !a.isExpired(at)) continue;
        if (!anyCompany && a.targetCompany.trimmed() != filter.empresa) continue;
        // Comes last, as the text scan is the costliest of the tests. With a query set,
        // `searchTexts` must be as long as `avisos`, since the same index reads both.
        if (!filter.query.isEmpty() && !searchTexts.at(i).contains(filter.query)) continue;
        out << i;
    }
    return out;
}

QList<TessuroAnnouncement> filtrar(const QList<TessuroAnnouncement>& avisos, const HistoryFilter& filter,
                                   const QDateTime& now) {
    QList<QString> searchTexts;
    if (!filter.query.isEmpty()) {
        searchTexts.reserve(avisos.size());
        for (const TessuroAnnouncement& a : avisos) searchTexts << searchTextOf(a);
    }
    // Newest first, by instants read once each rather than at every comparison.
    QList<std::pair<qint64, qsizetype>> order;
    // passing() returns positions, so announcements are copied only once, after sorting.
    for (const qsizetype at : passing(avisos, searchTexts, filter, now)) {
        const QDateTime& t = avisos.at(at).timestamp;
        // An invalid time stands before every valid one, as QDateTime orders them.
        order.append({t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), at});
    }
    // Stable, so announcements with the same instant keep the order they had in the list.
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    QList<TessuroAnnouncement> out;
    out.reserve(order.size());
    for (const auto& [instant, at] : std::as_const(order)) out << avisos.at(at);
    return out;
}

// With 3 shown of 12 loaded the text is "3 de 12 aviso(s)"; with 12 of 12 it is "12 aviso(s)".
QString countLine(qsizetype shown, qsizetype loaded) {
    if (shown == loaded) return QStringLiteral("%1 aviso(s)").arg(shown);
    return QStringLiteral("%1 de %2 aviso(s)").arg(shown).arg(loaded);
}

QString emptyText(qsizetype loaded) {
    return loaded == 0 ? QStringLiteral("Nenhum aviso publicado ainda.")
                       : QStringLiteral("Nada encontrado com esses filtros.");
}

QString shownCompany(const QString& target) {
    return target.compare(QStringLiteral("todas"), Qt::CaseInsensitive) == 0 ? kAllCompanies : target;
}

QString shortDate(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }

namespace {
const QString kMetaJoint = QStringLiteral("  ·  ");
}

QString metaHead(const TessuroAnnouncement& aviso) {
    return AnnouncementModeX::label(aviso.deliveryMode) + kMetaJoint + shownCompany(aviso.targetCompany);
}

// The joint belongs to the tail, so that head and tail drawn side by side read the same as
// metaLine().
QString metaTail(const TessuroAnnouncement& aviso) { return kMetaJoint + shortDate(aviso.timestamp); }

QString metaLine(const TessuroAnnouncement& aviso) { return metaHead(aviso) + metaTail(aviso); }

QString cienciaQuando(const std::optional<QDateTime>& em) {
    if (!em) return QStringLiteral("data não registrada");
    const QDateTime local = em->toLocalTime();
    return QStringLiteral("em ") + shortDate(local) + QStringLiteral(" às ") + local.toString(QStringLiteral("HH:mm"));
}

// An entry with no recorded text counts as not earlier, since there is nothing to compare. Both
// sides are trimmed, so a difference in outer spaces alone is no new version.
bool earlierVersionAck(const AnnouncementCiencia& ciencia, const TessuroAnnouncement& aviso) {
    const QString texto = ciencia.texto.trimmed();
    return !texto.isEmpty() && texto != aviso.message.trimmed();
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList& targets() {
    static const QStringList all{QStringLiteral("Todas"),   QStringLiteral("Servitra"), QStringLiteral("Quellon"),
                                 QStringLiteral("Marvesa"), QStringLiteral("Telmora"),  QStringLiteral("Korvath"),
                                 QStringLiteral("Cendral"), QStringLiteral("Farumex"),  QStringLiteral("Ykon"),
                                 QStringLiteral("Velmar"),  QStringLiteral("Dunter")};
    return all;
}

QString modeDescription(AnnouncementMode mode) {
    switch (mode) {
    case AnnouncementMode::mural:
        return QStringLiteral("Aparece no mural e no resumo do dia. Não interrompe ninguém.");
    case AnnouncementMode::popup:
        return QStringLiteral("Abre uma janela sobre o trabalho da pessoa. Fecha com um clique.");
    case AnnouncementMode::popupUrgente:
        return QStringLiteral("Abre janela que só fecha com confirmação de ciência, e insiste todo dia até ser "
                              "confirmada. Gera registro auditável.");
    }
    return {};
}

QString resumoAlcance(bool counting, const std::optional<int>& alcance) {
    if (counting) return QStringLiteral("contando…");
    if (!alcance) return QStringLiteral("não foi possível contar");
    if (*alcance == 1) return QStringLiteral("1 pessoa");
    return QStringLiteral("%1 pessoas").arg(*alcance);
}

// The order of the tests matters: a running count hides an older total, and a failure wins over a
// total that is present. The target is joined after arg() has run, so a "%1" inside a company name
// is left as it is.
QString reachText(bool counting, const std::optional<int>& total, bool failed, const QString& target) {
    const QString where = target.compare(QStringLiteral("todas"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("todas as empresas")
                             : target;
    if (counting) return QStringLiteral("Contando quantas pessoas serão interrompidas em ") + where + u'…';
    if (!total || failed)
        return QStringLiteral("Não foi possível contar o alcance agora. Publicar assim significa interromper um "
                              "número desconhecido de pessoas.");
    if (*total == 1) return QStringLiteral("1 pessoa será interrompida em ") + where + u'.';
    return QStringLiteral("%1 pessoas serão interrompidas em ").arg(*total) + where + u'.';
}

bool scheduleInUse(bool isScheduled, AnnouncementRecurrence recurrence) {
    return isScheduled || recurrence != AnnouncementRecurrence::none;
}

// 2'592'000 is 30 × 86 400 seconds, added to the instant before the local day is taken.
QDate vigenciaPadrao(const QDateTime& now) { return now.addSecs(2'592'000).toLocalTime().date(); }

QDateTime buildExpiresAt(const QDate& expires) { return QDateTime(expires, QTime(23, 59, 59), Qt::LocalTime); }

std::optional<QDateTime> buildScheduledDateTime(bool inUse, const std::optional<QDate>& date,
                                                const std::optional<QTime>& time, const QDateTime& now) {
    if (!inUse) return std::nullopt;
    const QDateTime local = now.toLocalTime();
    const QDate day = date.value_or(local.date());
    const QTime at = time.value_or(local.time());
    // Seconds are dropped: 14:37:52 becomes 14:37:00. With neither day nor time chosen, as for a
    // repeating announcement whose switch is off, the result is the current minute.
    return QDateTime(day, QTime(at.hour(), at.minute()), Qt::LocalTime);
}

namespace {
// std::clamp is undefined when its upper bound lies below the lower one; the max() rules that out,
// and such a range yields `first`.
QDate clampDay(const QDate& day, const QDate& first, const QDate& last) {
    return std::clamp(day, first, std::max(first, last));
}
}  // namespace

// Offers today up to 365 days of 86 400 seconds ahead. A schedule already past, such as one from a
// republished announcement, opens on today.
DayRange scheduleDayRange(const std::optional<QDate>& scheduled, const QDateTime& now) {
    const QDate today = now.toLocalTime().date();
    const QDate last = now.addSecs(31'536'000).toLocalTime().date();
    return {today, last, clampDay(scheduled.value_or(today), today, last)};
}

// Validity may not end before the schedule starts: with a schedule on 10 June and an expiry of 1
// June, the picker opens on 10 June. The upper end is counted from now, 730 days of 86 400 seconds
// ahead, not from the first day.
DayRange expiryDayRange(const std::optional<QDate>& scheduled, const QDate& expires, const QDateTime& now) {
    const QDate first = scheduled.value_or(now.toLocalTime().date());
    const QDate last = now.addSecs(63'072'000).toLocalTime().date();
    return {first, last, clampDay(expires < first ? first : expires, first, last)};
}

QString publishBlock(const std::optional<QDateTime>& scheduled, const QDate& expires) {
    // The same day is allowed, because buildExpiresAt() lets validity run to the day's last
    // second.
    if (!scheduled || scheduled->toLocalTime().date() <= expires) return {};
    return QStringLiteral("A vigência termina antes do agendamento: em \"Expira em\", escolha um dia a partir de ") +
           scheduled->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) + u'.';
}

PublishLook publishLook(AnnouncementMode mode, bool inUse) {
    // The mode is tested before the schedule: an interrupting announcement goes through the
    // confirmation in saveAnnouncement() even when scheduled, so its button speaks of a review.
    if (mode != AnnouncementMode::mural) return {QStringLiteral("Revisar e publicar"), PublishSign::exclamation};
    if (inUse) return {QStringLiteral("Confirmar agendamento"), PublishSign::eventAvailable};
    return {QStringLiteral("Publicar comunicado"), PublishSign::send};
}

QString AttachmentEntry::name() const {
    // lastIndexOf() gives -1 when a separator is absent, so a bare name starts at 0 and comes back
    // whole. For "C:\fotos/mural.png" the later separator is at 8 and the name is "mural.png".
    const qsizetype cut = std::max(value.lastIndexOf(u'/'), value.lastIndexOf(u'\\'));
    return value.mid(cut + 1);
}

// "planilha.XLSX" gives "xlsx" and the table icon; a name without a dot, or with another
// extension, gets the clip.
AttachIcon icone(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"png") return AttachIcon::image;
    if (ext == u"pdf") return AttachIcon::pdf;
    if (ext == u"doc" || ext == u"docx") return AttachIcon::document;
    if (ext == u"xls" || ext == u"xlsx") return AttachIcon::table;
    return AttachIcon::clip;
}

// The failure's own text is not shown to the user; saveAnnouncement() writes it to the log.
QString publishFailureText(const QString& failure) {
    if (failure.contains(QStringLiteral("404")))
        return QStringLiteral("Servidor ainda não atualizado — avisos indisponíveis no momento.");
    return QStringLiteral("Não foi possível publicar o aviso. Tente novamente.");
}

}  // namespace avisos_admin
