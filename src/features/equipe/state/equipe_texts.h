#pragma once

#include "features/equipe/data/visao_da_equipe.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the team view says, worked out apart from the widgets that show it.
namespace equipe_texts {

enum class NoticeIcon { cloudSyncing, cloudOff, lock, question, group, error };

struct Aviso {
    NoticeIcon icon;
    QString titulo;
    QString texto;
};

// The notice that takes the content's place, the first that applies:
// server without the route, Chamadex unavailable, no right, no area, no teams.
std::optional<Aviso> noticeForView(const VisaoDaEquipe& visao);
// The provider's error.
Aviso failureNotice();

// "Números medidos em 14:05. …": the time as the value was read, no zone change.
QString measuredAtLine(const QDateTime& medidoEm);

// "1 aberto", "9 abertos  ·  6 acima de 30 dias  ·  2 acima de 90".
QString agentSummary(const FilaDoAtendente& fila);
// A team's header count, plural also for one: "1 abertos".
QString teamOpenText(qint64 abertos);

// A chart bar: `abertos` of `maiorFila` over `barWidth`, at least 3 (or the whole
// width when narrower) and never past the width.
double barLength(qint64 abertos, qint64 maiorFila, double barWidth);

// "Cliente  ·  Serviço" of those not empty.
QString ticketDetailLine(const ChamadoDaFila& chamado);

}  // namespace equipe_texts
