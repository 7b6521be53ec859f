/*
 * Turns one folder request into a receipt of plain text lines. The lines gather in a list and are
 * joined at the end; optional fields add theirs only when filled, so the receipt grows with what
 * is known of the request. One of two closing sections follows, the event log or the executed
 * steps.
 */
#include "features/folder_access/state/folder_receipt.h"

#include <QStringList>

namespace folder_receipt {

namespace {

// Pads with zeros to two digits, so 7 gives "07"; a longer number is kept whole.
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// "Pasta:" gets ten spaces after it; a label over 16 characters would not be cut but would push
// its value out of the column.
QString labelled(const QString& label, const QString& value) { return label.leftJustified(16, u' ') + value; }

}  // namespace

QString fmtDataHora(const QDateTime& at) {
    // Day and hour both come from this one converted value: near midnight the local date can
    // differ from the stored one.
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return two(d.day()) + u'/' + two(d.month()) + u'/' + QString::number(d.year()) + QStringLiteral(" às ") +
           two(t.hour()) + u':' + two(t.minute());
}

QString fmtHora(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    return two(local.date().day()) + u'/' + two(local.date().month()) + u' ' + two(local.time().hour()) + u':' +
           two(local.time().minute());
}

QString comprovante(const FolderRequest& r) {
    QStringList lines;
    lines << QStringLiteral("COMPROVANTE DE ACESSO A PASTA — Tessuro") << QString(48, u'-');
    lines << labelled(QStringLiteral("Pasta:"), r.folderPath);
    lines << labelled(QStringLiteral("Permissão:"), FolderPermissionX::label(r.permission));
    lines << labelled(QStringLiteral("Solicitante:"), r.requesterShown() + QStringLiteral(" <") + r.requester + u'>');
    lines << labelled(QStringLiteral("Área:"), r.area);
    lines << labelled(QStringLiteral("Data do pedido:"), fmtDataHora(r.createdAt));
    if (!r.justification.isEmpty()) lines << labelled(QStringLiteral("Justificativa:"), r.justification);
    if (!r.approver.isEmpty()) {
        QString decided = r.approver;
        // Without a decision time the approver stands alone on the line.
        if (r.decidedAt) decided += QStringLiteral(" em ") + fmtDataHora(*r.decidedAt);
        lines << labelled(QStringLiteral("Decidido por:"), decided);
    }
    if (!r.comment.isEmpty()) lines << labelled(QStringLiteral("Comentário:"), r.comment);
    if (!r.revokeBy.isEmpty()) lines << labelled(QStringLiteral("Revogado por:"), r.revokeBy);
    if (r.finishedAt) lines << labelled(QStringLiteral("Concluído em:"), fmtDataHora(*r.finishedAt));
    lines << labelled(QStringLiteral("Situação:"), FolderStatusX::label(r.status));
    lines << labelled(QStringLiteral("Identificador:"), r.id);
    // The log wins when both exist; the steps are printed only for a request without one.
    if (r.hasLog()) {
        lines << QString() << QStringLiteral("Registro:");
        for (const FolderEvent& e : r.log) {
            // An event without a time shows a dash in its place and keeps its line.
            QString line = QStringLiteral("  ") + (e.at ? fmtDataHora(*e.at) : QStringLiteral("—")) +
                           QStringLiteral("  ") + e.label();
            if (!e.by.isEmpty()) line += QStringLiteral(" por ") + e.by;
            if (!e.detail.isEmpty()) line += QStringLiteral(" — ") + e.detail;
            lines << line;
        }
    } else if (r.hasSteps()) {
        lines << QString() << QStringLiteral("Passos executados:");
        for (const FolderStep& s : r.steps) {
            QString line = QStringLiteral("  [") + (s.ok ? QStringLiteral("OK") : QStringLiteral("FALHA")) +
                           QStringLiteral("] ") + s.name;
            if (!s.detail.isEmpty()) line += QStringLiteral(" — ") + s.detail;
            lines << line;
        }
    }
    // join puts line feeds only between the lines, so the last one gets its own here.
    return lines.join(u'\n') + u'\n';
}

}  // namespace folder_receipt
