#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

// One person the people search finds beyond DevSeed::users.
struct DevOffboardingPerson {
    QString displayName;
    QString email;  // "" for a directory entry without an address
    QString department;
    bool accountEnabled = true;
};

// The HR account actions of "/api/offboarding": the jobs as the back end
// lists them (newest first) and the worker that carries them out, one step
// every `workerStepTime`.
struct DevOffboardingSeed {
    enum class Worker {
        online,  // takes jobs and reports every step
        late,    // last seen five minutes ago; takes nothing
        silent,  // never seen; takes nothing
    };

    QList<Json> jobs;
    // Steps still to run, by job id.
    QHash<QString, QStringList> queue;
    // Steps that fail on their first run, by e-mail in lower case; a retry
    // runs them again and they succeed.
    QHash<QString, QStringList> failingSteps;
    QSet<QString> retried;
    QList<DevOffboardingPerson> people;
    std::chrono::milliseconds workerStepTime{3000};
    Worker worker = Worker::online;
    qint64 lastSeenMs = 0;
    int nextId = 1000;

    // A history of done and divergent jobs, three people on leave (one
    // returning in two days, one with its automatic reactivation cancelled,
    // one without a return date), and Fernanda Lopes, whose licence and
    // scheduling steps fail on their first run.
    static DevOffboardingSeed standard();
};
