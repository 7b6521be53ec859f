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
// again first (reload), so the two never log the same time twice.
//
// A stopwatch belongs to the person who started it: the stored value holds
// one line per person, "212145|2026-03-02T14:05:09.123Z|ana@x.com", and the
// state is the line of the person signed in (setOwner), so the next person on
// the machine does not see it, and it comes back when its owner signs in
// again. A line without an owner, as older versions wrote it, is taken by
// the first person it is read for; while nobody is signed in only such a
// line is seen. Other lines are kept as they were.
class CronometroController final : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("chat_cronometro");

    CronometroController(Preferences& preferences, Clock& clock, QObject* parent = nullptr);

    const std::optional<Cronometro>& state() const { return m_state; }
    // The signed-in person's e-mail (empty: nobody); the store is read again for them.
    void setOwner(const QString& email);
    const QString& owner() const { return m_owner; }
    // Reads the store again (the other process may have written it).
    void reload();
    // A stopwatch from now on `codigo`, replacing any running one; stored at once.
    void iniciar(qint64 codigo);
    // Stops the stopwatch as the store has it now and gives its elapsed time;
    // none when none runs (also when the other process stopped it).
    std::optional<std::chrono::milliseconds> parar();

Q_SIGNALS:
    void changed();

private:
    // The stored lines, and which of them is the owner's (-1: none).
    struct Stored {
        QStringList lines;
        qsizetype meu = -1;
        std::optional<Cronometro> cronometro;
    };
    Stored load() const;
    void store(const QStringList& lines);
    void set(std::optional<Cronometro> value);

    Preferences& m_preferences;
    Clock& m_clock;
    QString m_owner;
    std::optional<Cronometro> m_state;
};

// "menos de 1min", "5min", "1h05".
QString formatarDuracao(std::chrono::milliseconds duration);
// "apontar 45 min no #212145", "apontar 1h05 no #212145", "apontar 2h no #212145".
QString fraseDeApontamento(qint64 codigo, std::chrono::milliseconds duration);
