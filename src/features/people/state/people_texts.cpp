/*
 * Turns jobs, dates, pasted text and form contents into the Portuguese texts of the people screen,
 * and decides the small rules that go with them. The functions keep no state between calls beyond
 * one compiled pattern. Where a result depends on the current day or moment, the caller passes it
 * in, so no clock is read here. Job texts build on the date formatters and on the job's own
 * labels, while the form check returns a hint only when something stops the action.
 */
#include "features/people/state/people_texts.h"

#include "core/models/dornell_user.h"
#include "features/admin/data/permission_catalogue.h"

#include <QRegularExpression>

namespace people_texts {

// Day and month are padded to two digits, the year is not: 5 March 2025 gives "05/03/2025". An
// invalid date has zero fields and gives "00/00/0".
QString fmtDate(const QDate& day) {
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QString fmtDateTime(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    return fmtDate(local.date()) + QStringLiteral(" às ") +
           QStringLiteral("%1:%2").arg(local.time().hour(), 2, 10, QLatin1Char('0')).arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString comprovante(const OffboardingJob& job) {
    QStringList lines;
    lines << QStringLiteral("COMPROVANTE DE AÇÃO — Tessuro / Gente & Gestão") << QString(48, QLatin1Char('-'))
          << QStringLiteral("Ação:        ") + job.typeLabel()
          << QStringLiteral("Colaborador: ") + job.displayName() + QStringLiteral(" <") + job.targetEmail + QLatin1Char('>')
          << QStringLiteral("Solicitado por: ") + job.createdBy
          << QStringLiteral("Data do pedido: ") + fmtDateTime(job.createdAt);
    // Lines for optional facts are left out when there is no value, so the receipt's length varies
    // from job to job.
    if (job.finishedAt) lines << QStringLiteral("Concluído em:   ") + fmtDateTime(*job.finishedAt);
    if (!job.reason.isEmpty()) lines << QStringLiteral("Motivo:      ") + job.reason;
    if (!job.mailForwardTo.isEmpty()) lines << QStringLiteral("E-mails redirecionados para: ") + job.mailForwardTo;
    if (job.returnDate) lines << QStringLiteral("Retorno previsto: ") + fmtDate(*job.returnDate);
    lines << QStringLiteral("Situação:    ") + job.statusLabel() << QStringLiteral("Identificador: ") + job.id;
    if (!job.steps.isEmpty()) {
        lines << QString() << QStringLiteral("Passos executados:");
        for (const JobStep& step : job.steps) {
            // A failed step with a detail reads "  [FALHA] name — detail"; without a detail the
            // line ends at the name.
            QString line = QStringLiteral("  [") + (step.ok ? QStringLiteral("OK") : QStringLiteral("FALHA")) +
                           QStringLiteral("] ") + step.name;
            if (!step.detail.isEmpty()) line += QStringLiteral(" — ") + step.detail;
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString statusChipText(const OffboardingJob& job, const QDateTime& now) {
    // The comparison is strict: at the scheduled moment itself the chip already shows the status
    // label.
    if (job.status == JobStatus::pending && job.scheduledFor && *job.scheduledFor > now)
        return QStringLiteral("Agendado ") + fmtDate(*job.scheduledFor);
    return job.statusLabel();
}

bool podeRefazer(const DornellUser* user, JobType type) {
    if (!user) return false;
    if (type == JobType::desligamento || type == JobType::unknown) return user->canDesligamento();
    return user->canBloqueioTemporario();
}

QStringList falhos(const OffboardingJob& job) {
    QStringList names;
    for (const JobStep& step : job.steps)
        if (!step.ok) names << step.name;
    return names;
}

LeaveLine leaveLine(const OffboardingJob& job, const QDate& today) {
    using I = LeaveLine::Icon;
    // Tested before the date, because a job with its automatic return cancelled may still carry
    // one.
    if (job.autoReactivateCancelled) return {QStringLiteral("reativação automática cancelada — só manual"), false, I::lockedClock};
    const std::optional<int> d = job.daysUntilReturn(today);
    if (!d) return {QStringLiteral("sem data de retorno definida"), false, I::sync};
    if (*d < 0) return {QStringLiteral("reativando automaticamente…"), true, I::bell};
    if (*d == 0) return {QStringLiteral("reativa automaticamente hoje"), true, I::bell};
    if (*d == 1) return {QStringLiteral("reativa automaticamente amanhã"), true, I::bell};
    const QString text = QStringLiteral("reativa automaticamente em %1 dias").arg(*d);
    // The last three days are highlighted: 3 days left gives the bell, 4 gives the plain sync
    // icon.
    return *d <= 3 ? LeaveLine{text, true, I::bell} : LeaveLine{text, false, I::sync};
}

namespace {
// The character at `i`, or the one ending just before `i`, whole across a
// surrogate pair.
char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    // A letter outside the basic plane takes two QChars, and half of it alone would not count as a
    // letter. An unpaired half is returned as it stands.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}
char32_t codePointBefore(const QString& text, qsizetype i) {
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate()) return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}
// A character that, touching a match, makes it part of a longer word: the
// match is then no address but a piece of one.
bool glues(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'@'; }
// Only these characters bound a word, so other punctuation, such as brackets, stays in the skipped
// text shown to the user.
bool endsWord(QChar c) { return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';'); }
}  // namespace

PastedAddresses findAddresses(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    PastedAddresses out;
    // No word starts at -1, so the first skipped word is never taken for a repeat.
    qsizetype lastWordStart = -1;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        const bool gluedBefore = start > 0 && glues(codePointBefore(text, start));
        const bool gluedAfter = end < text.size() && glues(codePointAt(text, end));
        if (!gluedBefore && !gluedAfter) {
            out.found << m.captured().toLower();
            continue;
        }
        // Widens the match to its whole word on both sides, so the user sees what was pasted and
        // not the fragment.
        qsizetype wordStart = start;
        while (wordStart > 0 && !endsWord(text.at(wordStart - 1))) --wordStart;
        qsizetype wordEnd = end;
        while (wordEnd < text.size() && !endsWord(text.at(wordEnd))) ++wordEnd;
        // Each piece of one word names that word once.
        if (wordStart == lastWordStart) continue;
        lastWordStart = wordStart;
        out.skipped << text.mid(wordStart, wordEnd - wordStart);
    }
    // The start check catches pieces of one word; this catches the same word pasted in several
    // places. Repeats in found are kept.
    out.skipped.removeDuplicates();
    return out;
}

std::optional<QString> validationHint(const ExecuteForm& form, const QDate& today) {
    if (!form.action || form.selected == 0) return QStringLiteral("Escolha a ação e adicione ao menos um colaborador.");
    const JobType type = *form.action;
    if (JobTypeX::isTemporary(type)) {
        if (!form.returnDate) return QStringLiteral("Informe a data prevista de retorno.");
        // An equal day is refused too: a block from 10 March needs a return on 11 March or later.
        if (form.startDate && *form.returnDate <= *form.startDate)
            return QStringLiteral("A data de retorno precisa ser depois do início do bloqueio.");
        // Without a start date the return is measured against today, and today itself is refused.
        if (!form.startDate && *form.returnDate <= today)
            return QStringLiteral("A data de retorno precisa ser depois de hoje.");
    }
    if (type == JobType::desligamento) {
        // The redirect is optional, so blank input passes. Only this local copy is trimmed and
        // lower-cased; the form keeps the text as typed.
        const QString forward = form.forward.trimmed().toLower();
        if (!forward.isEmpty() && !adminEmailPattern().match(forward).hasMatch())
            return QStringLiteral("O redirecionamento precisa ser um e-mail válido.");
    }
    return std::nullopt;
}

QString bulkResultText(const BulkResult& result) {
    QString text = QString::number(result.created.size()) + QStringLiteral(" enfileirado(s)");
    if (!result.rejected.isEmpty()) {
        QStringList parts;
        for (const auto& [email, reason] : result.rejected) parts << email + QStringLiteral(" (") + reason + QLatin1Char(')');
        text += QStringLiteral(" · ") + QString::number(result.rejected.size()) + QStringLiteral(" recusado(s): ") +
                parts.join(QStringLiteral(", "));
    }
    return text;
}

}  // namespace people_texts
