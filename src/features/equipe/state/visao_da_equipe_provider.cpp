/*
 * Ties the generic cached load to the repository's team view and empties it when the signed-in
 * person changes, so that one person's queue is not left for the next.
 */
#include "features/equipe/state/visao_da_equipe_provider.h"

#include "features/chat_atendimento/data/signed_in_person.h"
#include "features/equipe/data/equipe_repository.h"

VisaoDaEquipeProvider::VisaoDaEquipeProvider(EquipeRepository& repository, SignedInPerson& person, QObject* parent)
    : CachedFetch([&repository] { return repository.fetchVisaoDaEquipe(); },
                  Texts{VisaoDaEquipeShapeError::kMessage, QStringLiteral("A sessão foi encerrada."),
                        QStringLiteral("team view load")},
                  parent) {
    connect(&person, &SignedInPerson::changed, this, [this] {
        reset();
        Q_EMIT dropped();
    });
}
