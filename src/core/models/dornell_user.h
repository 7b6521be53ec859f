#pragma once

#include <QString>
#include <QStringList>

// The signed-in user as the authentication controller publishes it. Screens
// and route guards ask the right getters; keys are compared exactly.
struct DornellUser {
    QString email;  // as the back end returned it, case kept
    QString name;
    QString department;  // "" until resolved
    QStringList permissions;  // right keys, no duplicates, in resolution order
    bool isAdmin = false;
    bool vozDisponivel = false;

    // Same e-mail and name, with resolved rights.
    DornellUser copyWith(const QString& department, bool isAdmin, const QStringList& permissions,
                         bool vozDisponivel) const;

    bool canAvisos() const;
    bool canMachines() const;
    bool canSuggestions() const;
    bool canApprovals() const;
    bool canGenteGestao() const;
    bool canDesligamento() const;
    bool canBloqueioTemporario() const;
    bool canAnalista() const;
    // Not implied by isAdmin: the team view is for managers who hold the key.
    bool canEquipe() const;

    // The part of the name before its first space.
    QString firstName() const;
    // First and last initials of the name, else the e-mail's first letter, else "?".
    QString initials() const;

    bool operator==(const DornellUser&) const = default;

private:
    bool has(const char* key) const;
};
