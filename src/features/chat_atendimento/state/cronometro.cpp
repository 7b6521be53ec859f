/*
 * Keeps one stopwatch per person as lines of a single preference value, and words elapsed times
 * for display. load picks the line that counts for the current owner, and store writes the whole
 * list back, so a change is a fresh read, an edit of one line and a write. m_state mirrors the
 * line picked, and changed() goes out only when it differs. The index in Stored holds only for the
 * lines loaded with it.
 */
#include "features/chat_atendimento/state/cronometro.h"

#include "features/avisos/data/iso_date_time.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace std::chrono;

QString Cronometro::serializar() const {
    return QString::number(codigo) + QLatin1Char('|') + iso_date_time::write(inicio.toUTC());
}

std::optional<Cronometro> Cronometro::desserializar(const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty()) return std::nullopt;
    const QStringList parts = stored->split(QLatin1Char('|'));
    // A line with an owner has three parts and would be refused here, so readStoredLine cuts the
    // owner off first.
    if (parts.size() != 2) return std::nullopt;
    bool ok = false;
    const qint64 codigo = parts[0].toLongLong(&ok);
    if (!ok || codigo <= 0) return std::nullopt;
    const std::optional<QDateTime> inicio = iso_date_time::read(parts[1]);
    // Stored in UTC and handed back in local time, the same instant, so a stopwatch read again
    // equals the one that was written.
    if (!inicio || !inicio->isValid()) return std::nullopt;
    return Cronometro{codigo, inicio->toLocalTime()};
}

milliseconds Cronometro::decorridoEm(const QDateTime& instant) const {
    return milliseconds(inicio.msecsTo(instant));
}

bool Cronometro::esquecidoEm(const QDateTime& instant) const { return decorridoEm(instant) > hours(8); }

namespace {
// "codigo|inicio" or "codigo|inicio|dono": the owner is all after the second bar.
struct StoredLine {
    std::optional<Cronometro> cronometro;
    QString owner;
};
// An unreadable line comes back without a stopwatch but may still have an owner; load skips it as
// a candidate.
StoredLine readStoredLine(const QString& line) {
    const qsizetype firstBar = line.indexOf(QLatin1Char('|'));
    const qsizetype secondBar = firstBar < 0 ? -1 : line.indexOf(QLatin1Char('|'), firstBar + 1);
    if (secondBar < 0) return {Cronometro::desserializar(line), QString()};
    return {Cronometro::desserializar(line.left(secondBar)), line.mid(secondBar + 1)};
}
QString storedLineOf(const Cronometro& c, const QString& owner) {
    return owner.isEmpty() ? c.serializar() : c.serializar() + QLatin1Char('|') + owner;
}
// The same address with other capitals is still the same person.
bool sameOwner(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

CronometroController::CronometroController(Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_clock(clock) {
    // Assigned directly and not through set, as nothing can be connected to changed() during
    // construction. There is no owner yet, so only a line without one can be found.
    m_state = load().cronometro;
}

// The owner's own line wins wherever it stands, so the scan goes on past the first unowned line,
// which is only the fallback. Lines that cannot be read stay in the list and are written back with
// the others.
CronometroController::Stored CronometroController::load() const {
    Stored out;
    const std::optional<QString> valor = m_preferences.value(kKey);
    if (!valor || valor->isEmpty()) return out;
    out.lines = valor->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype unowned = -1;
    for (qsizetype i = 0; i < out.lines.size(); ++i) {
        const StoredLine line = readStoredLine(out.lines[i]);
        if (!line.cronometro) continue;
        if (line.owner.isEmpty() && unowned < 0) unowned = i;
        if (!m_owner.isEmpty() && !line.owner.isEmpty() && sameOwner(line.owner, m_owner)) {
            out.meu = i;
            out.cronometro = line.cronometro;
            return out;
        }
    }
    if (unowned >= 0) {
        out.meu = unowned;
        out.cronometro = readStoredLine(out.lines[unowned]).cronometro;
    }
    return out;
}

void CronometroController::store(const QStringList& lines) {
    if (lines.isEmpty()) m_preferences.remove(kKey);
    else m_preferences.setValue(kKey, lines.join(QLatin1Char('\n')));
}

void CronometroController::set(std::optional<Cronometro> value) {
    // A reload that finds the same stopwatch stays silent.
    if (value == m_state) return;
    m_state = std::move(value);
    Q_EMIT changed();
}

void CronometroController::setOwner(const QString& email) {
    // An exact comparison, unlike sameOwner: a change of capitals alone reads the store again but
    // finds the same line.
    if (email == m_owner) return;
    m_owner = email;
    reload();
}

void CronometroController::reload() {
    m_preferences.reload();
    Stored g = load();
    // A line of no one, written before stopwatches had owners, becomes this person's.
    if (g.cronometro && !m_owner.isEmpty() && readStoredLine(g.lines[g.meu]).owner.isEmpty()) {
        // Replaced in its place, so the other lines keep their text and order, and written at once
        // so that the next person does not find it unowned.
        g.lines[g.meu] = storedLineOf(*g.cronometro, m_owner);
        store(g.lines);
    }
    set(g.cronometro);
}

void CronometroController::iniciar(qint64 codigo) {
    const Cronometro novo{codigo, m_clock.now().toLocalTime()};
    set(novo);
    // Read again first: the other process may have written another person's line.
    m_preferences.reload();
    Stored g = load();
    // load falls back to an unowned line, so starting takes that one over instead of leaving it
    // beside the new line.
    if (g.meu >= 0) g.lines[g.meu] = storedLineOf(novo, m_owner);
    else g.lines.append(storedLineOf(novo, m_owner));
    store(g.lines);
}

std::optional<milliseconds> CronometroController::parar() {
    reload();
    if (!m_state) return std::nullopt;
    const milliseconds elapsed = m_state->decorridoEm(m_clock.now());
    set(std::nullopt);
    // Looked up anew because reload keeps no index. Only this person's line goes; when it was the
    // last one, store removes the key.
    Stored g = load();
    if (g.meu >= 0) g.lines.removeAt(g.meu);
    store(g.lines);
    return elapsed;
}

namespace {
struct DurationParts {
    qint64 totalMinutes, wholeHours, m;
};
// Both casts cut toward zero: 65 minutes and 59 seconds give 65 total minutes, 1 whole hour and m
// = 65 - 60 = 5.
DurationParts splitDuration(milliseconds duration) {
    const qint64 totalMinutes = duration_cast<minutes>(duration).count();
    const qint64 wholeHours = duration_cast<hours>(duration).count();
    return {totalMinutes, wholeHours, totalMinutes - 60 * wholeHours};
}
QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString formatarDuracao(milliseconds duration) {
    const DurationParts p = splitDuration(duration);
    // A negative duration, as after the clock was set back, ends here too.
    if (p.totalMinutes < 1) return QStringLiteral("menos de 1min");
    if (p.wholeHours == 0) return QString::number(p.m) + QStringLiteral("min");
    return QString::number(p.wholeHours) + QLatin1Char('h') + twoDigits(p.m);
}

QString fraseDeApontamento(qint64 codigo, milliseconds duration) {
    const DurationParts p = splitDuration(duration);
    const QString numero = QString::number(codigo);
    // Less than a minute is still logged, as one minute, where formatarDuracao would say "menos de
    // 1min".
    if (p.totalMinutes < 1) return QStringLiteral("apontar 1 min no #") + numero;
    QString amount;
    if (p.wholeHours == 0) amount = QString::number(p.m) + QStringLiteral(" min");
    else if (p.m != 0) amount = QString::number(p.wholeHours) + QLatin1Char('h') + twoDigits(p.m);
    else amount = QString::number(p.wholeHours) + QLatin1Char('h');
    return QStringLiteral("apontar ") + amount + QStringLiteral(" no #") + numero;
}
