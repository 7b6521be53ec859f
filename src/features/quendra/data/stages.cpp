/*
 * Derives the state and the text of each stage on the processing card from the elapsed seconds and
 * the end of the decomposition. Stage 0 follows the flag alone; the later ones follow the
 * estimates in kEtapasDoQuendra, and no state is kept between calls.
 */
#include "features/quendra/data/stages.h"

#include <algorithm>

EstadoDaEtapa estadoDaEtapa(int index, bool decomposta, qint64 segundos) {
    if (index <= 0) return decomposta ? EstadoDaEtapa::concluida : EstadoDaEtapa::rodando;
    if (!decomposta) return EstadoDaEtapa::esperando;
    const int lastStage = int(kEtapasDoQuendra.size()) - 1;
    index = std::min(index, lastStage);
    // Sums the estimates of the stages before this one. Stage 1 runs from 20 to 219 s, stage 2
    // from 220 to 319 s, and stage 3 from 320 s on.
    qint64 inicio = kEtapasDoQuendra[0].estimativaSegundos;
    for (int i = 1; i < index; ++i) inicio += kEtapasDoQuendra[std::size_t(i)].estimativaSegundos;
    if (segundos < inicio) return EstadoDaEtapa::esperando;
    if (index == lastStage) return EstadoDaEtapa::rodando;
    if (segundos < inicio + kEtapasDoQuendra[std::size_t(index)].estimativaSegundos) return EstadoDaEtapa::rodando;
    return EstadoDaEtapa::concluida;
}

QString detalheDaEtapa(int index, bool decomposta, int subconsultas, qint64 segundos) {
    switch (index) {
    case 0:
        if (!decomposta) return QStringLiteral("Analisando a pergunta…");
        if (subconsultas <= 0) return QStringLiteral("Consulta direta — sem decomposição.");
        return QString::number(subconsultas) + QStringLiteral(" sub-consultas geradas para ampliar a recuperação.");
    case 1: return QStringLiteral("Varrendo a base indexada do departamento.");
    case 2: return QStringLiteral("Ordenando trechos por relevância.");
    default:
        // The estimates add up to 470, so the text changes at 471 s.
        if (segundos > kTotalEstimadoDoQuendra) return QStringLiteral("Acima do tempo médio. A requisição segue ativa.");
        return QStringLiteral("Compondo a resposta a partir dos trechos.");
    }
}

QString relogio(qint64 segundos) {
    // A clock that went backwards shows zero rather than a minus sign.
    segundos = std::max<qint64>(0, segundos);
    // 75 s gives "01:15" and 6000 s gives "100:00".
    return QStringLiteral("%1:%2")
        .arg(segundos / 60, 2, 10, QLatin1Char('0'))
        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}
