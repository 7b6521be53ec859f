#pragma once

#include "features/avisos/data/tessuro_announcement.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The rules of the announcement management page that need no widget: the
// history's filters, the reach texts, the dates a publish sends and the
// attachment entries.
namespace avisos_admin {

// How far back the history goes, in declared order.
enum class Periodo { tudo, sete, trinta, noventa };
// Which announcements the history shows by validity, in declared order.
enum class Situacao { todas, vigentes, vencidos };

inline const QList<Periodo> kPeriodos{Periodo::tudo, Periodo::sete, Periodo::trinta, Periodo::noventa};
inline const QList<Situacao> kSituacoes{Situacao::todas, Situacao::vigentes, Situacao::vencidos};

QString periodoLabel(Periodo periodo);
// The window in days; none for `tudo`.
std::optional<int> windowDays(Periodo periodo);
QString situacaoLabel(Situacao situacao);

inline const QString kAllCompanies = QStringLiteral("Todas as empresas");

struct HistoryFilter {
    QString query;  // trimmed and lower-cased
    Periodo periodo = Periodo::trinta;
    Situacao situacao = Situacao::todas;
    QString empresa = kAllCompanies;
};

// The history column's search as it stands: the field's text as typed and
// the filters; it outlives a column built again for a new theme.
struct HistorySearch {
    QString text;
    HistoryFilter filter;
};

// The search field's text as the filter compares it.
QString queryOf(const QString& typed);
// "Todas as empresas", then the distinct trimmed targets of the whole list,
// without empty ones, in UTF-16 order.
QStringList empresasDe(const QList<TessuroAnnouncement>& avisos);
// The lower-cased text the search looks in: title, message, target and author.
QString searchTextOf(const TessuroAnnouncement& aviso);
// The places in `avisos` of those that pass the four tests, in the list's own
// order. `searchTexts` holds `searchTextOf` of each, in the same order; it is
// read only when the filter has a query.
QList<qsizetype> passing(const QList<TessuroAnnouncement>& avisos, const QList<QString>& searchTexts,
                         const HistoryFilter& filter, const QDateTime& now);
// The announcements that pass the four tests, newest first.
QList<TessuroAnnouncement> filtrar(const QList<TessuroAnnouncement>& avisos, const HistoryFilter& filter,
                                   const QDateTime& now);
// "n aviso(s)" when every loaded one is shown, else "n de m aviso(s)".
QString countLine(qsizetype shown, qsizetype loaded);
// The list area's text when nothing passes.
QString emptyText(qsizetype loaded);

// A target in a sentence: "Todas as empresas" for "todas" in any case.
QString shownCompany(const QString& target);
// Day/month/year in local time, two-digit day and month.
QString shortDate(const QDateTime& at);
// The history row's second line: mode, company and publication day. Drawn
// as its head (mode and company, cut when narrow) and its tail (the day,
// kept whole).
QString metaLine(const TessuroAnnouncement& aviso);
QString metaHead(const TessuroAnnouncement& aviso);
QString metaTail(const TessuroAnnouncement& aviso);
// When a register entry was acknowledged: "em dd/MM/yyyy às HH:mm", or
// "data não registrada".
QString cienciaQuando(const std::optional<QDateTime>& em);
// The entry acknowledged a text other than the announcement's current one.
bool earlierVersionAck(const AnnouncementCiencia& ciencia, const TessuroAnnouncement& aviso);

// The eleven targets of the drop-down, "Todas" first.
const QStringList& targets();
QString modeDescription(AnnouncementMode mode);
inline const QList<AnnouncementRecurrence> kRecurrences{AnnouncementRecurrence::none, AnnouncementRecurrence::daily,
                                                        AnnouncementRecurrence::weekly,
                                                        AnnouncementRecurrence::monthly};

// The reach in the confirmation's row.
QString resumoAlcance(bool counting, const std::optional<int>& alcance);
// The reach banner's sentence.
QString reachText(bool counting, const std::optional<int>& total, bool failed, const QString& target);

// The schedule is in use: the switch is on, or the announcement repeats.
bool scheduleInUse(bool isScheduled, AnnouncementRecurrence recurrence);
// The default expiry day: the local date thirty days from now.
QDate vigenciaPadrao(const QDateTime& now);
// The end of validity sent: 23:59:59 local time of `expires`.
QDateTime buildExpiresAt(const QDate& expires);
// The schedule sent: none when not in use; else the chosen day (today when
// none) at the chosen time (now when none), seconds zero, local time.
std::optional<QDateTime> buildScheduledDateTime(bool inUse, const std::optional<QDate>& date,
                                                const std::optional<QTime>& time, const QDateTime& now);

// The days each picker offers and the day it opens on.
struct DayRange {
    QDate first;
    QDate last;
    QDate initial;
};
DayRange scheduleDayRange(const std::optional<QDate>& scheduled, const QDateTime& now);
DayRange expiryDayRange(const std::optional<QDate>& scheduled, const QDate& expires, const QDateTime& now);

// Why a form that holds a title and a message still cannot go out; empty when it can.
QString publishBlock(const std::optional<QDateTime>& scheduled, const QDate& expires);

enum class PublishSign { send, eventAvailable, exclamation };
struct PublishLook {
    QString label;
    PublishSign sign;
};
PublishLook publishLook(AnnouncementMode mode, bool scheduleInUse);

// One attachment of the form: a file chosen on this computer, or an address
// already on the server (from an announcement loaded for republishing).
struct AttachmentEntry {
    enum class Kind { localFile, onServer };
    Kind kind = Kind::localFile;
    QString value;

    // The part after the last "/" or "\".
    QString name() const;
    bool operator==(const AttachmentEntry&) const = default;
};

enum class AttachIcon { image, pdf, document, table, clip };
AttachIcon icone(const QString& name);

// The largest file a publish reads and uploads.
inline constexpr qint64 kMaxAttachmentBytes = 32LL * 1024 * 1024;
inline const QStringList kAttachmentExtensions{QStringLiteral("jpg"),  QStringLiteral("png"),
                                               QStringLiteral("jpeg"), QStringLiteral("pdf"),
                                               QStringLiteral("docx"), QStringLiteral("xlsx")};

// The failure snack bar's text for a failure's text.
QString publishFailureText(const QString& failure);

}  // namespace avisos_admin
