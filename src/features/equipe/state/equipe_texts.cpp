/*
 * Words the state of a team view in Portuguese for the screen that shows it. Each function works
 * from its arguments alone and keeps nothing between calls, so they can be called in any order.
 * noticeForView decides whether a notice should replace the content, and the others turn counts, a
 * time and ticket fields into short lines, joining optional pieces with one shared separator.
 * barLength is the one numeric helper, for the chart beside those texts.
 */
#include "features/equipe/state/equipe_texts.h"

#include <QStringList>

#include <algorithm>

namespace equipe_texts {

namespace {
const QString kSeparator = QStringLiteral("  ·  ");
}

// The empty list is tested last on purpose: a view that has both a flag set and no teams reports
// the flag's reason instead of claiming that no ticket is open.
std::optional<Aviso> noticeForView(const VisaoDaEquipe& v) {
    if (v.servidorDesatualizado)
        return Aviso{NoticeIcon::cloudSyncing, QStringLiteral("Servidor ainda não atualizado."),
                     QStringLiteral("Esta tela existe no app, mas o backend ainda não tem a rota que monta a fila da "
                                    "equipe. Nada a fazer aqui — é publicação do servidor.")};
    if (v.indisponivel)
        return Aviso{NoticeIcon::cloudOff, QStringLiteral("Não consegui consultar o Chamadex agora."),
                     QStringLiteral("Isto NÃO quer dizer que a fila está vazia — quer dizer que não sei. Tente de "
                                    "novo em alguns minutos.")};
    if (v.semPermissao)
        return Aviso{NoticeIcon::lock, QStringLiteral("Você não tem acesso a esta tela."),
                     QStringLiteral("A permissão \"Visão da equipe (gestor)\" é concedida pessoa por pessoa, na tela "
                                    "de Permissões, por um administrador.")};
    if (v.semArea)
        return Aviso{NoticeIcon::question, QStringLiteral("Não consegui descobrir a sua área."),
                     QStringLiteral("O servidor tenta pelos chamados no seu nome e, se você não atende chamado, pelo "
                                    "seu departamento no Microsoft 365. Nenhum dos dois deu certo aqui. Um "
                                    "administrador consegue ajustar isso; chutar mostraria a fila de outra área.")};
    if (v.times.isEmpty())
        return Aviso{NoticeIcon::group, QStringLiteral("Nenhum chamado aberto na sua área."),
                     QStringLiteral("Nada em aberto para mostrar. Se isso parecer errado, use o botão de atualizar — "
                                    "os números são memorizados por 30 minutos.")};
    return std::nullopt;
}

Aviso failureNotice() {
    return Aviso{NoticeIcon::error, QStringLiteral("Não foi possível carregar a fila da equipe."),
                 QStringLiteral("Tente de novo em alguns instantes. Se persistir, o servidor pode não ter esta tela "
                                "ainda.")};
}

// An invalid `medidoEm` leaves the hour blank, since Qt formats an invalid time as an empty text.
QString measuredAtLine(const QDateTime& medidoEm) {
    return QStringLiteral("Números medidos em ") + medidoEm.time().toString(QStringLiteral("HH:mm")) +
           QStringLiteral(". Use o botão de atualizar para refazer a conta.");
}

QString agentSummary(const FilaDoAtendente& f) {
    QString out = QString::number(f.abertos) + QStringLiteral(" aberto") + (f.abertos == 1 ? QString() : QStringLiteral("s"));
    // Each count is tested by itself, so a zero drops its piece together with the separator: 9, 6
    // and 0 give "9 abertos  ·  6 acima de 30 dias".
    if (f.acima30 > 0) out += kSeparator + QString::number(f.acima30) + QStringLiteral(" acima de 30 dias");
    if (f.acima90 > 0) out += kSeparator + QString::number(f.acima90) + QStringLiteral(" acima de 90");
    return out;
}

QString teamOpenText(qint64 abertos) { return QString::number(abertos) + QStringLiteral(" abertos"); }

double barLength(qint64 abertos, qint64 maiorFila, double barWidth) {
    // Without this a negative width would come back as a negative length.
    if (barWidth <= 0) return 0;
    const double proportional = maiorFila > 0 ? double(abertos) * barWidth / double(maiorFila) : 0;
    // With a width of 200 and a longest queue of 40, 10 tickets give 50, 0 tickets give the
    // minimum of 3, and 50 tickets give 200 rather than 250.
    return std::min(barWidth, std::max(proportional, std::min(3.0, barWidth)));
}

QString ticketDetailLine(const ChamadoDaFila& c) {
    // Gathered in a list so that the separator stands only between two texts that exist; with
    // neither, the line is empty.
    QStringList parts;
    if (!c.cliente.isEmpty()) parts << c.cliente;
    const QString servico = c.servicoLimpo();
    if (!servico.isEmpty()) parts << servico;
    return parts.join(kSeparator);
}

}  // namespace equipe_texts
