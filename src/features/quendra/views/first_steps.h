#pragma once

#include "features/quendra/views/step.h"

#include <functional>

// The views of the first steps of the document dialog and of its form.

DialogStep* makeCatalogueStep(StepContext context, QWidget* parent);
// `propor` starts the proposal with the seed field's text.
DialogStep* makeSeedStep(StepContext context, std::function<void()> propor, QWidget* parent);
DialogStep* makeWaitingStep(StepContext context, QWidget* parent);
DialogStep* makeFormStep(StepContext context, QWidget* parent);

// The texts of the first steps that depend on the state.
QString coverageSentence(const TipoDocumento& tipo);  // empty without manual sections
QString waitingSentence(const std::optional<QString>& propondo);
