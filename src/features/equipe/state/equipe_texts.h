#pragma once

#include "features/equipe/data/visao_da_equipe.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the team view says, worked out apart from the widgets that show it.
namespace equipe_texts {

enum class IconeDoAviso { nuvemSincronizando, nuvemRiscada, cadeado, interrogacao, grupo, erro };

struct Aviso {
    IconeDoAviso icone;
    QString titulo;
    QString texto;
};

// The notice that takes the content's place, the first that applies:
// server without the route, Chamadex unavailable, no right, no area, no teams.
std::optional<Aviso> avisoDaVisao(const VisaoDaEquipe& visao);
// The provider's error.
Aviso avisoDeFalha();

// "Números medidos em 14:05. …": the time as the value was read, no zone change.
QString linhaDaMedicao(const QDateTime& medidoEm);

// "1 aberto", "9 abertos  ·  6 acima de 30 dias  ·  2 acima de 90".
QString resumoDoAtendente(const FilaDoAtendente& fila);
// A team's header count, plural also for one: "1 abertos".
QString abertosDoTime(qint64 abertos);

// A chart bar: `abertos` of `maiorFila` over `largura`, at least 3 (or the whole
// width when narrower) and never past the width.
double comprimentoDaBarra(qint64 abertos, qint64 maiorFila, double largura);

// "Cliente  ·  Serviço" of those not empty.
QString detalheDoChamado(const ChamadoDaFila& chamado);

}  // namespace equipe_texts
