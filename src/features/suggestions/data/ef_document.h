#pragma once

#include "features/suggestions/data/suggestion.h"

#include <QList>
#include <QString>

// The plain-text document an EF travels as, and the sections it is made of,
// both built from the authoring form's answers.

struct EfSection {
    QString label;
    QString value;  // trimmed; empty when unanswered
    bool operator==(const EfSection&) const = default;
};

namespace ef_document {

inline const QString kNotGiven = QStringLiteral("(não informado)");

// Six sections for an improvement, ten for a new assistant, the baseline
// last in both.
QList<EfSection> efSections(SuggestionCategory category, const Json& spec);

// The title line, a rule, then each section's label in capitals over its
// value ("(não informado)" when empty), with no trailing white space.
QString composeEf(SuggestionCategory category, const Json& spec);

}  // namespace ef_document
