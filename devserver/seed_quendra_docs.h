#pragma once

#include "core/json.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// One unit (section) of a document type: written from the base ("geravel"),
// drawn from an image ("imagem": left for manual filling) or filled from the
// form ("tabela"); `desfecho` is what a job makes of it.
struct DevDocUnit {
    QString id;
    QString rotulo;
    QString tipo = QStringLiteral("geravel");
    int chamadas = 2;                                // base queries it costs
    QString desfecho = QStringLiteral("redigido");  // the job step's "situacao"
};

// One document type of the catalogue. `parametros` is the wire form of its
// form; `propostos` the server's proposal per parameter ("valor" and its
// flags, as sent), keyed by parameter id.
struct DevDocType {
    QString id;
    QString titulo;
    QString codigoSgq;
    QString versao;
    Json parametros = Json::array();
    QList<DevDocUnit> unidades;
    Json propostos = Json::object();
    QStringList palavras;        // recognised in a chat message (lower case)
    QString arquivo;             // file name of the generated document
    bool jobFails = false;       // the job ends "falhou" at its second section
    bool listsSections = false;  // the catalogue lists its units ("checklist")

    Json toJson() const;
    QString sementeId() const;   // the parameter the seed goes into
};

// A server-side draft of one type: the sections supplied from chat answers.
struct DevDocDraft {
    QString semente;
    struct Secao {
        QString pergunta;
        QString texto;
        QString chatId;
        bool editado = false;
    };
    QHash<QString, Secao> secoes;
    QStringList ordem;  // section ids in the order they were supplied
};

// A generation job. Its stage follows the time since it started: one step
// time queued, one per section, then done.
struct DevDocJob {
    QString id;
    QString email;
    QString tipo;
    Json parametros = Json::object();
    QStringList confirmados;
    QElapsedTimer desde;
    bool cancelado = false;
    qint64 canceladoEm = 0;  // ms since the start when it was cancelled
};

struct DevQuendraDocsSeed {
    QList<DevDocType> tipos = standardTypes();
    // Per user e-mail, per type id.
    QHash<QString, QHash<QString, DevDocDraft>> rascunhos;
    QList<DevDocJob> jobs;
    int issuedJobs = 0;
    // How long a job stays in each stage; tests shorten it.
    std::chrono::milliseconds jobStepTime{1500};

    static QList<DevDocType> standardTypes();
    const DevDocType* findType(const QString& id) const;
    DevDocJob* findJob(const QString& id);
};
