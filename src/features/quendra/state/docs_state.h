#pragma once

#include "core/json.h"
#include "features/quendra/data/models.h"
#include "features/quendra/data/proposal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The steps of the document dialog, in the order the dialog relies on.
enum class PassoDoDocumento { catalogo, semente, espera, formulario, checklist, seletor, progresso, desfecho };

// "PassoDoDocumento." followed by the value's name.
QString qualifiedName(PassoDoDocumento passo);

// Values typed in the form: parameter id to a text, or to a list of record
// objects for a list of records.
using TypedValues = QMap<QString, Json>;

struct QuendraDocsChange;

// The document generator's state. Changed only through copyWith, which
// yields a new value: whatever a change does not restate is kept, except
// `erros` (emptied) and `ocupado` (false), so any change that does not
// restate them clears the errors and the busy flag.
struct QuendraDocsState {
    bool disponivel = false;
    QList<TipoDocumento> tipos;
    std::optional<TipoDocumento> tipo;
    PassoDoDocumento passo = PassoDoDocumento::catalogo;
    std::optional<QString> trabalhoId;
    std::optional<EstadoDoTrabalho> trabalho;
    std::optional<PropostaDoc> proposta;
    std::optional<QString> propondo;
    std::optional<RascunhoDoc> rascunho;
    TypedValues digitado;
    QStringList erros;
    std::optional<QString> aviso;
    std::optional<QString> avisoDispensado;
    std::optional<QString> seletorPergunta;
    std::optional<QString> seletorTexto;
    std::optional<QString> seletorChatId;
    bool ocupado = false;
    // The conversation's card of a newer proposal was dismissed (newerProposal).
    bool newerProposalDismissed = false;

    QuendraDocsState copyWith(const QuendraDocsChange& change) const;

    // A proposal (running, or waiting in the form) started after the known
    // job, which has ended: it takes the dialog, the chip and the card that
    // follows the generation, while the job keeps a card of its own.
    bool newerProposal() const;
    // The conversation's resume card shows; with a newer proposal, this is
    // the job's card.
    bool temAvisoNaConversa() const;
    // The conversation's card of a newer proposal shows.
    bool showsNewerProposalCard() const;
    // The header chip's label, or nothing.
    std::optional<QString> rotuloDoChip() const;

    // What the user dismissed in the conversation while a proposal ran.
    static inline const QString kProposalNotice = QStringLiteral("proposta");
};

// One change of QuendraDocsState; designated initializers name the fields
// (in declaration order). A set `limpar…` flag wins over a value passed for
// the same field; `limparTrabalho` clears both `trabalhoId` and `trabalho`,
// `limparAvisoDispensado` also `newerProposalDismissed`.
struct QuendraDocsChange {
    std::optional<bool> disponivel;
    std::optional<QList<TipoDocumento>> tipos;
    std::optional<TipoDocumento> tipo;
    std::optional<PassoDoDocumento> passo;
    std::optional<QString> trabalhoId;
    std::optional<EstadoDoTrabalho> trabalho;
    std::optional<PropostaDoc> proposta;
    std::optional<QString> propondo;
    std::optional<RascunhoDoc> rascunho;
    std::optional<TypedValues> digitado;
    std::optional<QStringList> erros;
    std::optional<QString> aviso;
    std::optional<QString> avisoDispensado;
    std::optional<QString> seletorPergunta;
    std::optional<QString> seletorTexto;
    std::optional<QString> seletorChatId;
    std::optional<bool> ocupado;
    std::optional<bool> newerProposalDismissed;
    bool limparTipo = false;
    bool limparTrabalho = false;
    bool limparProposta = false;
    bool limparPropondo = false;
    bool limparRascunho = false;
    bool limparAviso = false;
    bool limparAvisoDispensado = false;
};

// The sections a finished job wrote from the base: all of them but its gaps,
// never below 0 (a server may list more gaps than steps).
int draftedSections(const EstadoDoTrabalho& trabalho);
