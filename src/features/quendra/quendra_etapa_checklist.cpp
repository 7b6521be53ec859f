/*
 * Turns the draft in the controller's state into a cost summary, a product line and one row per
 * unit, above a footer that discards the draft or moves on. Each state arrives through mostrar,
 * which copies the draft and the type into members, and the buttons' callbacks read those copies
 * later. Removing a section and discarding the draft are calls to the controller; neither touches
 * the rows, which change only when mostrar gets another state.
 */
#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/quendra_docs_controller.h"
#include "features/quendra/quendra_documentos_etapa.h"
#include "features/quendra/quendra_documentos_pecas.h"
#include "features/quendra/quendra_view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kMaxPergunta = 70;

// The figure itself stands in a separate label above, so only the wording is chosen here: 1 takes
// the singular, while 0 and 3 take the plural.
QString rotuloDoCusto(int custo) {
    return custo == 1 ? QStringLiteral("consulta à base\nainda a fazer") : QStringLiteral("consultas à base\nainda a fazer");
}

// With n = 2 the result is "2 seções vieram da conversa e não serão consultadas de novo."; n = 1
// turns both verbs to the singular. Zero has its own sentence, as there is nothing to count.
QString fraseDasSecoes(int n) {
    if (n == 0)
        return QStringLiteral(
            "Você pode gerar agora, ou responder seções no chat antes — cada uma que você responder sai desta conta.");
    return QString::number(n) + QStringLiteral(" ") + (n == 1 ? QStringLiteral("seção veio") : QStringLiteral("seções vieram")) +
           QStringLiteral(" da conversa e não ") +
           (n == 1 ? QStringLiteral("será consultada") : QStringLiteral("serão consultadas")) + QStringLiteral(" de novo.");
}

// The length is counted in QString's UTF-16 units and the ellipsis comes on top of the limit: 70
// units pass unchanged, 71 become the first 70 plus "…".
QString perguntaCurta(const QString& pergunta) {
    return pergunta.size() > kMaxPergunta ? pergunta.left(kMaxPergunta) + QStringLiteral("…") : pergunta;
}

// A section stored in the draft under the unit's id wins over the unit's state, so the state's
// note is used only when no such section is found. An empty result means there is no note, and the
// row then hides that label.
QString notaDaUnidade(const UnidadeDoChecklist& unidade, const RascunhoDoc& rascunho) {
    const auto secao = rascunho.secoes.constFind(unidade.id);
    if (secao != rascunho.secoes.cend())
        return QStringLiteral("Da conversa") + (secao->editado ? QStringLiteral(", editada") : QString()) +
               QStringLiteral(" — “") + perguntaCurta(secao->pergunta) + QStringLiteral("”");
    switch (unidade.estado) {
    case EstadoDaUnidade::manual: return QStringLiteral("Depende de imagem — sai marcada no documento.");
    case EstadoDaUnidade::tabela: return QStringLiteral("Vem dos campos do formulário.");
    default: return {};
    }
}

QString custoDaUnidade(int chamadas) {
    return chamadas == 1 ? QStringLiteral("1 consulta") : QString::number(chamadas) + QStringLiteral(" consultas");
}

// One unit of the checklist: its state's glyph, its label with a note under
// it, and at the right either "Remover" or what it costs.
class LinhaDaUnidade final : public QWidget {
public:
    LinhaDaUnidade(const CoresDoQuendra& cores, std::function<void(const QString&)> remover, QWidget* parent)
        : QWidget(parent), m_cores(cores) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        m_glifo = glifoDaLinha(m_cores.texto, Qt::AlignTop, this);
        row->addWidget(m_glifo, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        m_rotulo = textoDaEtapa({}, fonteDaEtapa(13.5, 500), m_cores.texto, this);
        m_obs = textoDaEtapa({}, fonteDaEtapa(11), withAlpha(m_cores.texto, 0.5), this);
        textos->addWidget(m_rotulo);
        textos->addWidget(m_obs);
        row->addLayout(textos, 1);
        // The callback reads m_id at the moment of the click, not at construction, so a row
        // refilled for another unit removes the one it shows now.
        m_remover = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Remover"), m_cores.acento,
                                          [this, remover = std::move(remover)] { remover(m_id); }, this, 12);
        row->addWidget(m_remover, 0, Qt::AlignVCenter);
        m_custo = textoDaEtapa({}, fonteDaEtapa(11.5), withAlpha(m_cores.texto, 0.5), this);
        // textoDaEtapa turns wrapping on. It is turned off here so that the cost stays on one line
        // and the stretching text column gives way instead.
        m_custo->setWordWrap(false);
        row->addWidget(m_custo, 0, Qt::AlignVCenter);
    }

    // Sets each varying part on every call, hidden ones included, because the row may have shown
    // another unit before. "Remover" goes with fornecida and the cost with vazia, so the two never
    // appear together; in other states the right side is blank.
    void mostrar(const UnidadeDoChecklist& unidade, const RascunhoDoc& rascunho) {
        m_id = unidade.id;
        const bool fornecida = unidade.estado == EstadoDaUnidade::fornecida;
        m_glifo->setText(glifoDe(unidade.estado));
        pintarTexto(m_glifo, fornecida ? QuendraDocCores::verde : withAlpha(m_cores.texto, 0.4));
        m_rotulo->setText(unidade.rotulo);
        const QString nota = notaDaUnidade(unidade, rascunho);
        m_obs->setText(nota);
        m_obs->setVisible(!nota.isEmpty());
        m_remover->setVisible(fornecida);
        const bool vazia = unidade.estado == EstadoDaUnidade::vazia;
        m_custo->setText(vazia ? custoDaUnidade(unidade.chamadas) : QString());
        m_custo->setVisible(vazia);
    }

private:
    CoresDoQuendra m_cores;
    // The unit shown last; empty until the first call to mostrar.
    QString m_id;
    PlainLabel* m_glifo;
    PlainLabel* m_rotulo;
    PlainLabel* m_obs;
    QuendraTextButton* m_remover;
    PlainLabel* m_custo;
};

// The server-side draft of the chosen type: what is left to query, the
// sections supplied from the conversation, and every unit's state.
class EtapaChecklist final : public EtapaDoModal {
public:
    EtapaChecklist(ContextoDoModal contexto, QWidget* parent) : EtapaDoModal(std::move(contexto), parent) {
        // The parameter hides the method of the same name and has already been moved into the base
        // class, so the colours must be read through this->contexto().
        const CoresDoQuendra& cores = this->contexto().cores;
        QVBoxLayout* column = conteudoDaEtapa(this, &m_conteudo, 10);

        m_resumo = new QuendraCaixaTingida(cores.acento, 0.07, 0.22, m_conteudo);
        auto* resumo = new QHBoxLayout(m_resumo);
        resumo->setContentsMargins(16, 12, 16, 12);
        resumo->setSpacing(16);
        auto* conta = new QVBoxLayout;
        conta->setSpacing(0);
        m_custo = textoDaEtapa({}, fonteDaEtapa(30, 500, true), cores.titulo, m_resumo);
        m_custo->setWordWrap(false);
        m_rotuloDoCusto = textoDaEtapa({}, fonteDaEtapa(11.5), withAlpha(cores.texto, 0.6), m_resumo);
        m_rotuloDoCusto->setWordWrap(false);
        conta->addWidget(m_custo);
        conta->addWidget(m_rotuloDoCusto);
        resumo->addLayout(conta, 0);
        m_frase = textoDaEtapa({}, fonteDaEtapa(13), cores.texto, m_resumo);
        resumo->addWidget(m_frase, 1, Qt::AlignVCenter);
        column->addWidget(m_resumo);

        m_produto = textoDaEtapa({}, fonteDaEtapa(11.5), withAlpha(cores.texto, 0.55), m_conteudo);
        column->addWidget(m_produto);

        auto* unidades = new QVBoxLayout;
        unidades->setSpacing(0);
        column->addLayout(unidades);
        m_linhas = std::make_unique<LinhasDaEtapa<LinhaDaUnidade>>(unidades);

        QHBoxLayout* botoes = nullptr;
        m_rodape = rodapeDaEtapa(this, &botoes);
        m_descartar = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Descartar rascunho"),
                                            cores.acento, {}, m_rodape);
        m_continuar = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Continuar para gerar"),
                                            cores.acento, [this] { continuar(); }, m_rodape);
        botoes->addWidget(m_descartar);
        botoes->addWidget(m_continuar);
    }

    void mostrar(const QuendraDocsState& state) override {
        m_rascunho = state.rascunho;
        // With no chosen type the first known one stands in. If the list is empty too, m_tipo
        // stays empty and continuar does not change the step.
        m_tipo = state.tipo ? state.tipo : (state.tipos.isEmpty() ? std::nullopt : std::optional(state.tipos.first()));
        const bool temSecoes = m_rascunho && m_rascunho->temSecoes();
        // The button is built without an action. It gets one only while the draft has sections,
        // and loses it again when a later state has none.
        m_descartar->setAoTocar(temSecoes ? std::function<void()>([this] { descartar(); }) : std::function<void()>());
        m_conteudo->setVisible(m_rascunho.has_value());
        if (!m_rascunho) {
            // No rows are asked for, so there is nothing to build or fill and both callbacks can
            // be empty.
            m_linhas->ajustar(0, {}, {});
            return;
        }
        const RascunhoDoc& r = *m_rascunho;
        m_custo->setText(QString::number(r.custoRestante));
        m_rotuloDoCusto->setText(rotuloDoCusto(r.custoRestante));
        m_frase->setText(fraseDasSecoes(int(r.secoes.size())));
        m_produto->setText(QStringLiteral("Produto: ") + r.semente);
        m_produto->setVisible(!r.semente.isEmpty());
        const CoresDoQuendra cores = contexto().cores;
        // The count comes from the checklist itself, so every index below it names an existing
        // unit. The fill callback reads m_rascunho, which is why that member is assigned before
        // this call.
        m_linhas->ajustar(
            int(r.checklist.size()),
            [this, cores] {
                return new LinhaDaUnidade(cores, [this](const QString& id) { remover(id); }, m_conteudo);
            },
            [this](LinhaDaUnidade* linha, int i) { linha->mostrar(m_rascunho->checklist[i], *m_rascunho); });
    }

    QWidget* rodape() override { return m_rodape; }

private:
    void remover(const QString& id) {
        // The click handler cannot await the task, so detached takes it over with a description of
        // the operation.
        detached(contexto().controlador.removerSecao(id), QStringLiteral("removing a draft section"));
    }
    void descartar() {
        detached(contexto().controlador.descartarRascunho(), QStringLiteral("discarding the draft"));
    }
    // The seed step opens with the draft's product already in its field.
    void continuar() {
        // The pointer is tested because the seed field may not exist. Without a draft the field is
        // emptied rather than left with older text. This comes before irASemente, so the text is
        // in place when the step changes.
        if (contexto().estado.semente) contexto().estado.semente->setText(m_rascunho ? m_rascunho->semente : QString());
        if (m_tipo) contexto().controlador.irASemente(*m_tipo);
    }

    // A copy, because the callbacks that need the draft run after mostrar has returned and its
    // argument may be gone.
    std::optional<RascunhoDoc> m_rascunho;
    std::optional<TipoDocumento> m_tipo;
    QWidget* m_conteudo;
    QuendraCaixaTingida* m_resumo;
    PlainLabel* m_custo;
    PlainLabel* m_rotuloDoCusto;
    PlainLabel* m_frase;
    PlainLabel* m_produto;
    std::unique_ptr<LinhasDaEtapa<LinhaDaUnidade>> m_linhas;
    QWidget* m_rodape;
    QuendraTextButton* m_descartar;
    QuendraTextButton* m_continuar;
};

}  // namespace

EtapaDoModal* criarEtapaChecklist(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaChecklist(std::move(contexto), parent);
}
