/*
 * Answers which areas a user may enter and how the name is shortened for display. The right
 * getters look keys up in the permissions list, and all but one also let an administrator through.
 * Nothing is cached, so a copy made with new rights answers by them at once.
 */
#include "core/models/dornell_user.h"

#include <QRegularExpression>

namespace {
// The first character in upper case, without splitting a surrogate pair.
QString firstUpper(const QString& s) {
    if (s.isEmpty()) return {};
    // A character outside the basic plane takes two UTF-16 units; taking one would leave half a
    // character.
    const qsizetype n = (s.size() > 1 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate()) ? 2 : 1;
    return s.left(n).toUpper();
}
}  // namespace

DornellUser DornellUser::copyWith(const QString& department_, bool isAdmin_, const QStringList& permissions_,
                                  bool vozDisponivel_) const {
    // Starting from a full copy carries over every field not assigned below.
    DornellUser out = *this;
    out.department = department_;
    out.isAdmin = isAdmin_;
    out.permissions = permissions_;
    out.vozDisponivel = vozDisponivel_;
    return out;
}

bool DornellUser::has(const char* key) const { return permissions.contains(QLatin1String(key)); }

bool DornellUser::canAvisos() const { return isAdmin || has("avisos"); }
bool DornellUser::canMachines() const { return isAdmin || has("machines"); }
bool DornellUser::canSuggestions() const { return isAdmin || has("suggestions"); }
bool DornellUser::canApprovals() const { return isAdmin || has("approvals"); }
// "desligamento" also opens this wider area, but "gente-gestao" alone does not grant
// canDesligamento.
bool DornellUser::canGenteGestao() const { return isAdmin || has("gente-gestao") || has("desligamento"); }
bool DornellUser::canDesligamento() const { return isAdmin || has("desligamento"); }
bool DornellUser::canBloqueioTemporario() const { return isAdmin || has("gente-gestao"); }
bool DornellUser::canAnalista() const { return isAdmin || has("analista"); }
bool DornellUser::canEquipe() const { return has("equipe"); }

QString DornellUser::firstName() const {
    const qsizetype space = name.indexOf(u' ');
    return space < 0 ? name : name.left(space);
}

QString DornellUser::initials() const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Trimming first keeps empty parts off the ends. A blank name still splits into one empty
    // part, so first() is valid and the e-mail is used instead.
    const QStringList parts = name.trimmed().split(blanks);
    if (!parts.first().isEmpty()) {
        // "Ana" gives "A", not "AA"; "Ana de Souza" gives "AS".
        if (parts.size() == 1) return firstUpper(parts.first());
        return (firstUpper(parts.first()) + firstUpper(parts.last()));
    }
    return email.isEmpty() ? QStringLiteral("?") : firstUpper(email);
}
