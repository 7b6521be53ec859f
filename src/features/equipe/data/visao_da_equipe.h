#pragma once

#include "core/json.h"
#include "platform/app_error.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The open tickets of a manager's area as the back end measures them: per
// team, per agent and per ticket. Read leniently, never changed afterwards;
// the sums and orderings are worked out on every read.

// An answer of "/api/equipe/visao" that is not an object, or a list field
// ("times", "pessoas", "chamados") holding something other than a list.
class VisaoDaEquipeShapeError : public AppError {
public:
    VisaoDaEquipeShapeError();
    static inline const QString kMessage = QStringLiteral("Não foi possível ler a fila da equipe.");
};

// An integer from a JSON value: an integer as it is; anything else by its
// text form (null as an empty text), 0 when that is no integer. 12 and "12"
// give 12; 12.5, "12.5", 7.0 and true give 0.
qint64 readInt(const Json& value);

enum class AgeClass { normal, warning, danger };
// Medians: 60 days and more is danger, 30 and more a warning.
AgeClass medianAgeClass(qint64 dias);
// Ticket ages: 90 days and more is danger, 30 and more a warning.
AgeClass ticketAgeClass(qint64 dias);

struct ChamadoDaFila {
    qint64 codigo = 0;
    QString titulo;
    QString cliente;
    QString servico;
    qint64 dias = 0;

    static ChamadoDaFila fromJson(const Json& json);
    // The service without a leading "123 - ".
    QString servicoLimpo() const;
};

struct FilaDoAtendente {
    QString nome;
    qint64 abertos = 0;
    qint64 medianaDias = 0;
    qint64 maisVelhoDias = 0;
    qint64 acima30 = 0;
    qint64 acima90 = 0;
    QList<ChamadoDaFila> chamados;

    static FilaDoAtendente fromJson(const Json& json);
    // A blank name holds the tickets no agent took.
    bool semAtendente() const;
    // The name before its first "|", or "Sem atendente".
    QString nomeCurto() const;
};

struct TimeDaEquipe {
    QString nome;
    QList<FilaDoAtendente> pessoas;

    static TimeDaEquipe fromJson(const Json& json);
    qint64 abertos() const;
    qint64 acima30() const;
    qint64 acima90() const;
    // The open tickets of the blank-named agents.
    qint64 semAtendente() const;
    // The largest queue, 0 without agents.
    qint64 maiorFila() const;
    // Oldest median first, then the larger queue.
    QList<FilaDoAtendente> porUrgencia() const;
    // Larger queue first, then the oldest median.
    QList<FilaDoAtendente> porVolume() const;
};

struct VisaoDaEquipe {
    QString area;
    QList<TimeDaEquipe> times;
    bool indisponivel = false;
    bool semPermissao = false;
    bool semArea = false;
    std::optional<QDateTime> medidoEm;
    // Only in the value that stands for a back end without the route.
    bool servidorDesatualizado = false;

    static VisaoDaEquipe fromJson(const Json& json);
    // What a back end that answers 404 gives.
    static const VisaoDaEquipe& outdatedServer();

    qint64 abertos() const;
    qint64 acima30() const;
    qint64 acima90() const;
    qint64 semAtendente() const;
};
