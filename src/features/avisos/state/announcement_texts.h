#pragma once

#include "features/avisos/data/tessuro_announcement.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The meta lines the announcement views show, worked out from the record and
// the current local time, so that each can be checked around midnight.
namespace announcement_text {

// Between the parts of every meta line.
inline const QString kSeparator = QStringLiteral("  ·  ");

// "Todas as empresas" for "todas" in any case, else the target trimmed.
QString targetText(const QString& targetCompany);
// The pop-ups' publication time: "hoje às HH:MM", else "dd/MM/yyyy às HH:MM".
QString quando(const QDateTime& timestamp, const QDateTime& now);
// The card's publication time: "hoje às", "ontem às", else "dd/MM às".
QString publishedText(const QDateTime& timestamp, const QDateTime& now);
// The card's footer: target, publication, then "vigente até dd/MM" or "vencido".
QString rodape(const TessuroAnnouncement& announcement, const QDateTime& now);
// The pop-ups' subtitle: target, publication, then "por " and the author.
QString popupSubtitle(const TessuroAnnouncement& announcement, const QDateTime& now);

// "1023 B", "2 KB", "1.5 MB".
QString tamanhoLegivel(qint64 bytes);

// The digest's day as "dd/MM/yyyy": the server's `dia` when it reads as a
// date-time (its own fields as read), else today's.
QString dataDoDia(const QString& dia, const QDateTime& now);
// The digest's subtitle: "N aviso(s)", "k novo(s)" when any, the day.
QString digestSubtitle(const AnnouncementPendencias& digest, const QDateTime& now);
// "e mais n aviso(s) no mural".
QString excedente(int count);

}  // namespace announcement_text
