#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class Clock;
class Preferences;

// A running stopwatch on one ticket.
struct Cronometro {
    qint64 codigo = 0;
    QDateTime inicio;  // local time

    // "212145|2026-03-02T14:05:09.123Z": the number, a bar, the start in UTC.
    QString serializar() const;
    // None for anything but exactly a number above 0, a bar and an ISO 8601 instant.
    static std::optional<Cronometro> desserializar(const std::optional<QString>& stored);

    std::chrono::milliseconds decorridoEm(const QDateTime& instant) const;
    // More than 8 hours have passed: the agent probably forgot it.
    bool esquecidoEm(const QDateTime& instant) const;

    bool operator==(const Cronometro& other) const { return codigo == other.codigo && inicio == other.inicio; }
};

// The stopwatch of this process, stored under "chat_cronometro" so that it
// survives a restart. The other process (the ball or the main window) writes
// the same key: whoever is about to show, start or stop it reads the store
// again first (releia), so the two never log the same time twice.
class CronometroController final : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("chat_cronometro");

    CronometroController(Preferences& preferences, Clock& clock, QObject* parent = nullptr);

    const std::optional<Cronometro>& state() const { return m_state; }
    // Reads the store again (the other process may have written it).
    void releia();
    // A stopwatch from now on `codigo`, replacing any running one; stored at once.
    void iniciar(qint64 codigo);
    // Stops the stopwatch as the store has it now and gives its elapsed time;
    // none when none runs (also when the other process stopped it).
    std::optional<std::chrono::milliseconds> parar();

Q_SIGNALS:
    void changed();

private:
    void set(std::optional<Cronometro> value);

    Preferences& m_preferences;
    Clock& m_clock;
    std::optional<Cronometro> m_state;
};

// "menos de 1min", "5min", "1h05".
QString formatarDuracao(std::chrono::milliseconds duracao);
// "apontar 45 min no #212145", "apontar 1h05 no #212145", "apontar 2h no #212145".
QString fraseDeApontamento(qint64 codigo, std::chrono::milliseconds duracao);
