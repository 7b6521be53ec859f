#pragma once

#include "features/quendra/quendra_documentos_etapa.h"

#include <functional>

// The views of the first steps of the document dialog and of its form.

EtapaDoModal* criarEtapaCatalogo(ContextoDoModal contexto, QWidget* parent);
// `propor` starts the proposal with the seed field's text.
EtapaDoModal* criarEtapaSemente(ContextoDoModal contexto, std::function<void()> propor, QWidget* parent);
EtapaDoModal* criarEtapaEspera(ContextoDoModal contexto, QWidget* parent);
EtapaDoModal* criarEtapaFormulario(ContextoDoModal contexto, QWidget* parent);

// The texts of the first steps that depend on the state.
QString coverageSentence(const TipoDocumento& tipo);  // empty without manual sections
QString waitingSentence(const std::optional<QString>& propondo);
