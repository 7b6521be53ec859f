#pragma once

#include "core/async/cached_fetch.h"
#include "features/equipe/data/visao_da_equipe.h"

class EquipeRepository;
class SignedInPerson;

// The one view of the container: loaded on the first read, kept across the
// screen's closes while the same person is signed in, loaded again when
// invalidated (the previous outcome stays readable meanwhile, and the answer
// of a load overtaken by another is dropped), forgotten when the person changes.
class VisaoDaEquipeProvider final : public CachedFetch<VisaoDaEquipe> {
    Q_OBJECT
public:
    VisaoDaEquipeProvider(EquipeRepository& repository, SignedInPerson& person, QObject* parent = nullptr);

Q_SIGNALS:
    // The person changed: what was held is gone, and nothing loads until read.
    void dropped();
};
