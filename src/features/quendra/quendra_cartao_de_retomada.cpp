/*
 * Chooses one of five cases from the state of a document proposal or job and turns it into the
 * title, text, colour and buttons of a QuendraCartao. The constructor and mostrar() store colours
 * and callbacks and pass the state to apply(), which asks casoDe() for the case and hands the
 * result to the card. The state itself is not kept, only the case, so each change needs another
 * mostrar().
 */
#include "features/quendra/quendra_cartao_de_retomada.h"

#include "features/quendra/quendra_cartao.h"

#include <QVBoxLayout>

namespace {

const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kVermelho(0xB0, 0x4A, 0x3F);

}  // namespace

QuendraCartaoDeRetomada::QuendraCartaoDeRetomada(const QuendraDocsState& docs, CoresDoQuendra cores, Acoes acoes,
                                                 QWidget* parent)
    : QWidget(parent), m_cores(std::move(cores)), m_acoes(std::move(acoes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_cartao = new QuendraCartao(m_cores, {}, this);
    column->addWidget(m_cartao);
    apply(docs);
}

void QuendraCartaoDeRetomada::mostrar(const QuendraDocsState& docs, const CoresDoQuendra& cores, Acoes acoes) {
    m_cores = cores;
    m_acoes = std::move(acoes);
    apply(docs);
}

QuendraCartaoDeRetomada::Caso QuendraCartaoDeRetomada::casoDe(const QuendraDocsState& docs) {
    // A job takes precedence over a proposal. With neither of them the result is the waiting form.
    if (!docs.trabalho) return docs.propondo ? Caso::consultando : Caso::formularioPronto;
    if (emCurso(docs.trabalho->situacao)) return Caso::emGeracao;
    // Tested before the failure case, so a job that has stopped with a file available counts as
    // finished whatever its situacao.
    if (docs.trabalho->artefatoDisponivel) return Caso::pronto;
    return Caso::naoConcluido;
}

void QuendraCartaoDeRetomada::apply(const QuendraDocsState& docs) {
    using Tipo = QuendraCartao::Acao::Tipo;
    m_caso = casoDe(docs);
    // Passed as the action's task and not as its plain callback, so that the card ignores presses
    // until it ends.
    const QuendraCartao::Acao acompanhar{Tipo::texto, QStringLiteral("Acompanhar"), {}, m_acoes.aoAcompanhar};

    QuendraCartao::Valores v;
    v.rotulo = QStringLiteral("GERAÇÃO DE DOCUMENTO");
    v.aoDispensar = m_acoes.aoDispensar;
    // The default; only the finished and the unfinished case replace it below.
    v.cor = m_cores.acento;
    switch (m_caso) {
    case Caso::consultando: {
        v.titulo = QStringLiteral("Consultando a base");
        QString linha = QStringLiteral("Procurando os dados");
        // casoDe() gives this case only when propondo holds a value, so it can be read here. An
        // empty name is left out of the sentence.
        if (!docs.propondo->isEmpty()) linha += QStringLiteral(" de “") + *docs.propondo + QStringLiteral("”");
        linha += QStringLiteral(" para propor os campos. Pode continuar usando o chat — o resultado aparece aqui.");
        v.linhas << linha;
        v.acoes << acompanhar;
        break;
    }
    case Caso::formularioPronto:
        v.titulo = QStringLiteral("Formulário pronto para conferir");
        v.linhas << QStringLiteral("Os campos foram propostos a partir da base. Confira as fontes e gere o documento.");
        v.acoes << QuendraCartao::Acao{Tipo::cheia, QStringLiteral("Conferir e gerar"), {}, m_acoes.aoAcompanhar};
        break;
    case Caso::emGeracao: {
        // This case and the two below are reached only with a job present, which makes the
        // dereference valid.
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.titulo = QStringLiteral("Documento em geração");
        v.linhas << QStringLiteral("%1 de %2 seções. Pode fechar ou trocar de conversa — a geração continua no "
                                   "servidor.")
                        .arg(t.passoAtual)
                        .arg(t.totalPassos);
        v.acoes << acompanhar;
        // No other case sets progresso, so the card hides its bar in them.
        v.progresso = t.progresso();
        break;
    }
    case Caso::pronto: {
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.cor = kVerde;
        v.titulo = QStringLiteral("Documento pronto");
        if (t.lacunas.isEmpty())
            v.linhas << QStringLiteral("As %1 seções foram redigidas a partir da base.").arg(t.totalPassos);
        else
            v.linhas << QStringLiteral("%1 de %2 seções redigidas; %3 sem base documental, marcadas no arquivo.")
                            .arg(secoesRedigidas(t))
                            .arg(t.totalPassos)
                            .arg(t.lacunas.size());
        v.acoes << QuendraCartao::Acao{Tipo::cheia, QStringLiteral("Baixar .docx"), {}, m_acoes.aoBaixar}
               << acompanhar;
        break;
    }
    case Caso::naoConcluido: {
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.cor = kVermelho;
        v.titulo = t.situacao == SituacaoTrabalho::cancelado ? QStringLiteral("Geração cancelada")
                                                              : QStringLiteral("A geração não foi concluída");
        // A missing reason and an empty one are treated alike: both give the general text.
        const bool motivo = t.erroMotivo && !t.erroMotivo->isEmpty();
        v.linhas << (motivo ? *t.erroMotivo : QStringLiteral("Abra para ver o que aconteceu."));
        v.acoes << acompanhar;
        break;
    }
    }
    m_cartao->mostrar(m_cores, v);
}
