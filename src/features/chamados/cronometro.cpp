/*
 * Keeps one ticket stopwatch in memory and in the preferences, and words its elapsed time for
 * people. The controller loads the stored text when built, and every change of the state goes
 * through set, which signals it. Only the start is stored, so elapsed time is always worked out
 * against an instant given by the caller and nothing ticks here.
 */
#include "features/chamados/cronometro.h"

#include "features/avisos/iso_date_time.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace std::chrono;

QString Cronometro::serializar() const {
    // Written in UTC, so the stored start names the same instant even if the time zone changes
    // before it is read.
    return QString::number(codigo) + QLatin1Char('|') + iso_date_time::write(inicio.toUTC());
}

std::optional<Cronometro> Cronometro::desserializar(const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty()) return std::nullopt;
    // Splitting keeps empty parts, so a second bar anywhere makes three parts and the text is
    // refused.
    const QStringList parts = stored->split(QLatin1Char('|'));
    if (parts.size() != 2) return std::nullopt;
    bool ok = false;
    const qint64 codigo = parts[0].toLongLong(&ok);
    if (!ok || codigo <= 0) return std::nullopt;
    const std::optional<QDateTime> inicio = iso_date_time::read(parts[1]);
    if (!inicio || !inicio->isValid()) return std::nullopt;
    return Cronometro{codigo, inicio->toLocalTime()};
}

milliseconds Cronometro::decorridoEm(const QDateTime& instant) const {
    // Negative when the instant lies before the start, for example after the system clock was set
    // back.
    return milliseconds(inicio.msecsTo(instant));
}

// Strictly more: at exactly 8 hours this is still false.
bool Cronometro::esquecidoEm(const QDateTime& instant) const { return decorridoEm(instant) > hours(8); }

CronometroController::CronometroController(Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_clock(clock) {
    m_state = Cronometro::desserializar(m_preferences.value(kKey));
}

void CronometroController::set(std::optional<Cronometro> value) {
    // Reading the store again without finding a difference emits nothing, so releia can be called
    // before each showing without needless redraws.
    if (value == m_state) return;
    m_state = std::move(value);
    Q_EMIT changed();
}

void CronometroController::releia() {
    m_preferences.reload();
    set(Cronometro::desserializar(m_preferences.value(kKey)));
}

void CronometroController::iniciar(qint64 codigo) {
    const Cronometro novo{codigo, m_clock.now().toLocalTime()};
    set(novo);
    m_preferences.setValue(kKey, novo.serializar());
}

std::optional<milliseconds> CronometroController::parar() {
    // The store decides what is stopped: if the other process has started a different ticket
    // meanwhile, that one's time is returned.
    releia();
    if (!m_state) return std::nullopt;
    // Must be computed before the state is cleared, which destroys the start time.
    const milliseconds decorrido = m_state->decorridoEm(m_clock.now());
    set(std::nullopt);
    m_preferences.remove(kKey);
    return decorrido;
}

namespace {
struct Partes {
    // minutos is the whole duration in minutes, m only what is left beyond the full hours: 65
    // minutes give 65, 1 and 5.
    qint64 minutos, horas, m;
};
Partes partes(milliseconds duracao) {
    // duration_cast cuts towards zero, so 59.999 seconds count as 0 minutes.
    const qint64 minutos = duration_cast<minutes>(duracao).count();
    const qint64 horas = duration_cast<hours>(duracao).count();
    return {minutos, horas, minutos - 60 * horas};
}
QString doisDigitos(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString formatarDuracao(milliseconds duracao) {
    const Partes p = partes(duracao);
    // Negative durations end here too, so the code below sees at least one minute.
    if (p.minutos < 1) return QStringLiteral("menos de 1min");
    if (p.horas == 0) return QString::number(p.m) + QStringLiteral("min");
    // The minutes are kept even when zero: two hours read "2h00" here, but "2h" in
    // fraseDeApontamento.
    return QString::number(p.horas) + QLatin1Char('h') + doisDigitos(p.m);
}

QString fraseDeApontamento(qint64 codigo, milliseconds duracao) {
    const Partes p = partes(duracao);
    const QString numero = QString::number(codigo);
    // Less than a minute is logged as a full one, so the phrase never asks for 0 minutes.
    if (p.minutos < 1) return QStringLiteral("apontar 1 min no #") + numero;
    QString quanto;
    if (p.horas == 0) quanto = QString::number(p.m) + QStringLiteral(" min");
    else if (p.m != 0) quanto = QString::number(p.horas) + QLatin1Char('h') + doisDigitos(p.m);
    else quanto = QString::number(p.horas) + QLatin1Char('h');
    return QStringLiteral("apontar ") + quanto + QStringLiteral(" no #") + numero;
}
