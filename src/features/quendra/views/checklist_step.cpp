/*
 * Turns each published docs state into the checklist page of the document dialog.
 * ChecklistStep::present() copies the draft and the type, rewrites the summary, and has StepRows
 * match the rows to the checklist; each row then fills itself from its unit and the draft. Nothing
 * is changed locally: removing a section, discarding the draft and going on are handed to the
 * controller, and the page shows what the last present() gave it. Rows are reused, so a row's id
 * is read when its button is pressed.
 */
#include "core/async/detached.h"
#include "core/text_cut.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Counted in UTF-16 units, as QString::size() counts; the ellipsis is added on top of it.
constexpr int kMaxQuestion = 70;

QString costLabel(int cost) {
    // The number is drawn by a separate label above, so this text just agrees with it: 1 takes the
    // singular, and 0 takes the plural like 2 or more.
    return cost == 1 ? QStringLiteral("consulta à base\nainda a fazer") : QStringLiteral("consultas à base\nainda a fazer");
}

QString sectionsSentence(int n) {
    // With no section there is nothing to count, so the sentence gives advice instead. Otherwise
    // verb and noun follow the number: 1 gives "1 seção veio da conversa e não será consultada de
    // novo.", 3 gives "3 seções vieram … serão consultadas …".
    if (n == 0)
        return QStringLiteral(
            "Você pode gerar agora, ou responder seções no chat antes — cada uma que você responder sai desta conta.");
    return QString::number(n) + QStringLiteral(" ") + (n == 1 ? QStringLiteral("seção veio") : QStringLiteral("seções vieram")) +
           QStringLiteral(" da conversa e não ") +
           (n == 1 ? QStringLiteral("será consultada") : QStringLiteral("serão consultadas")) + QStringLiteral(" de novo.");
}

QString shortQuestion(const QString& pergunta) {
    if (pergunta.size() <= kMaxQuestion) return pergunta;
    // The cut length comes from a helper and not straight from the limit, since cutting at exactly
    // 70 units could split a surrogate pair and leave half a character before the ellipsis.
    return pergunta.left(wholeCharacterPrefixLength(pergunta, kMaxQuestion)) + QStringLiteral("…");
}

QString unitNote(const UnidadeDoChecklist& unit, const RascunhoDoc& rascunho) {
    // A section found under the unit's id decides the note before the unit's state is looked at.
    // An edited one asked as "Qual o peso?" reads: Da conversa, editada — “Qual o peso?”.
    const auto secao = rascunho.secoes.constFind(unit.id);
    if (secao != rascunho.secoes.cend())
        return QStringLiteral("Da conversa") + (secao->editado ? QStringLiteral(", editada") : QString()) +
               QStringLiteral(" — “") + shortQuestion(secao->pergunta) + QStringLiteral("”");
    switch (unit.estado) {
    case EstadoDaUnidade::manual: return QStringLiteral("Depende de imagem — sai marcada no documento.");
    case EstadoDaUnidade::tabela: return QStringLiteral("Vem dos campos do formulário.");
    // The other states have nothing to explain; present() hides the note's label when it gets this
    // empty text.
    default: return {};
    }
}

QString unitCost(int chamadas) {
    // 1 gives "1 consulta", 3 gives "3 consultas".
    return chamadas == 1 ? QStringLiteral("1 consulta") : QString::number(chamadas) + QStringLiteral(" consultas");
}

// One unit of the checklist: its state's glyph, its label with a note under
// it, and at the right either "Remover" or what it costs.
class LinhaDaUnidade final : public QWidget {
public:
    LinhaDaUnidade(const CoresDoQuendra& cores, std::function<void(const QString&)> removeUnit, QWidget* parent)
        : QWidget(parent), m_cores(cores) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        m_glifo = rowGlyph(m_cores.texto, Qt::AlignTop, this);
        row->addWidget(m_glifo, 0, Qt::AlignTop);
        auto* textColumn = new QVBoxLayout;
        textColumn->setSpacing(2);
        m_rotulo = stepText({}, stepFont(13.5, 500), m_cores.texto, this);
        m_obs = stepText({}, stepFont(11), withAlpha(m_cores.texto, 0.5), this);
        textColumn->addWidget(m_rotulo);
        textColumn->addWidget(m_obs);
        row->addLayout(textColumn, 1);
        // The handler reads m_id at the press instead of capturing an id, because the same row may
        // be given another unit by a later present().
        m_removeButton = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Remover"), m_cores.acento,
                                          [this, removeUnit = std::move(removeUnit)] { removeUnit(m_id); }, this, 12);
        row->addWidget(m_removeButton, 0, Qt::AlignVCenter);
        m_cost = stepText({}, stepFont(11.5), withAlpha(m_cores.texto, 0.5), this);
        // The cost stays on one line; the text column has the stretch and is the part that wraps
        // when the row is narrow.
        m_cost->setWordWrap(false);
        row->addWidget(m_cost, 0, Qt::AlignVCenter);
    }

    // Must run before the row is of use: until then its texts and m_id are empty. It sets every
    // part again, since the row may have shown a unit in another state before.
    void present(const UnidadeDoChecklist& unit, const RascunhoDoc& rascunho) {
        m_id = unit.id;
        const bool fornecida = unit.estado == EstadoDaUnidade::fornecida;
        m_glifo->setText(glifoOf(unit.estado));
        setTextColor(m_glifo, fornecida ? DialogColors::green : withAlpha(m_cores.texto, 0.4));
        m_rotulo->setText(unit.rotulo);
        const QString nota = unitNote(unit, rascunho);
        m_obs->setText(nota);
        m_obs->setVisible(!nota.isEmpty());
        // This and the cost test the same state for different values, so they cannot both show. A
        // manual or table unit shows neither.
        m_removeButton->setVisible(fornecida);
        const bool vazia = unit.estado == EstadoDaUnidade::vazia;
        m_cost->setText(vazia ? unitCost(unit.chamadas) : QString());
        m_cost->setVisible(vazia);
    }

private:
    CoresDoQuendra m_cores;
    QString m_id;
    PlainLabel* m_glifo;
    PlainLabel* m_rotulo;
    PlainLabel* m_obs;
    QuendraTextButton* m_removeButton;
    PlainLabel* m_cost;
};

// The server-side draft of the chosen type: what is left to query, the
// sections supplied from the conversation, and every unit's state.
class ChecklistStep final : public DialogStep {
public:
    ChecklistStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        // The parameter named context hides the method and has already been moved from, so the
        // method is called through this.
        const CoresDoQuendra& cores = this->context().cores;
        // Also sets m_conteudo, which the widgets below need as their parent; this call has to
        // come first.
        QVBoxLayout* column = stepBody(this, &m_conteudo, 10);

        m_resumo = new QuendraTintedBox(cores.acento, 0.07, 0.22, m_conteudo);
        auto* resumo = new QHBoxLayout(m_resumo);
        resumo->setContentsMargins(16, 12, 16, 12);
        resumo->setSpacing(16);
        auto* costColumn = new QVBoxLayout;
        costColumn->setSpacing(0);
        m_cost = stepText({}, stepFont(30, 500, true), cores.titulo, m_resumo);
        m_cost->setWordWrap(false);
        m_costLabel = stepText({}, stepFont(11.5), withAlpha(cores.texto, 0.6), m_resumo);
        m_costLabel->setWordWrap(false);
        costColumn->addWidget(m_cost);
        costColumn->addWidget(m_costLabel);
        // No stretch for the number and its caption; the sentence beside them takes the remaining
        // width.
        resumo->addLayout(costColumn, 0);
        m_sectionsSentence = stepText({}, stepFont(13), cores.texto, m_resumo);
        resumo->addWidget(m_sectionsSentence, 1, Qt::AlignVCenter);
        column->addWidget(m_resumo);

        m_produto = stepText({}, stepFont(11.5), withAlpha(cores.texto, 0.55), m_conteudo);
        column->addWidget(m_produto);

        auto* units = new QVBoxLayout;
        units->setSpacing(0);
        column->addLayout(units);
        m_linhas = std::make_unique<StepRows<LinhaDaUnidade>>(units);

        QHBoxLayout* buttons = nullptr;
        m_rodape = stepFooter(this, &buttons);
        // Built without a handler: whether there is anything to discard is known when present()
        // sees the draft.
        m_discard = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Descartar rascunho"),
                                            cores.acento, {}, m_rodape);
        m_goOn = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Continuar para gerar"),
                                            cores.acento, [this] { goOn(); }, m_rodape);
        buttons->addWidget(m_discard);
        buttons->addWidget(m_goOn);
    }

    void present(const QuendraDocsState& state) override {
        // Kept as a copy because the rows' filler and goOn() read it after this call's state may
        // have changed.
        m_rascunho = state.rascunho;
        // With no type chosen, the first in the catalogue stands in; with an empty catalogue
        // m_tipo stays empty and goOn() does not move to the seed step.
        m_tipo = state.tipo ? state.tipo : (state.tipos.isEmpty() ? std::nullopt : std::optional(state.tipos.first()));
        const bool temSecoes = m_rascunho && m_rascunho->temSecoes();
        // A draft without sections gives the button an empty function, so the handler of an
        // earlier draft does not linger on it.
        m_discard->setOnPress(temSecoes ? std::function<void()>([this] { discardDraft(); }) : std::function<void()>());
        m_conteudo->setVisible(m_rascunho.has_value());
        if (!m_rascunho) {
            // Without a draft the content is hidden and the rows are brought down to none. The
            // early return keeps the code below from reading an empty optional; with a count of
            // zero there is no row to make or fill, so both callbacks are empty.
            m_linhas->sync(0, {}, {});
            return;
        }
        const RascunhoDoc& r = *m_rascunho;
        m_cost->setText(QString::number(r.custoRestante));
        m_costLabel->setText(costLabel(r.custoRestante));
        m_sectionsSentence->setText(sectionsSentence(int(r.secoes.size())));
        m_produto->setText(QStringLiteral("Produto: ") + r.semente);
        m_produto->setVisible(!r.semente.isEmpty());
        const CoresDoQuendra cores = context().cores;
        // The count and the filler's index refer to the same m_rascunho, so i stays within the
        // checklist. The first callback makes a row that is lacking, the second fills a row for
        // its position.
        m_linhas->sync(
            int(r.checklist.size()),
            [this, cores] {
                return new LinhaDaUnidade(cores, [this](const QString& id) { removeUnit(id); }, m_conteudo);
            },
            [this](LinhaDaUnidade* linha, int i) { linha->present(m_rascunho->checklist[i], *m_rascunho); });
    }

    QWidget* rodape() override { return m_rodape; }

private:
    void removeUnit(const QString& id) {
        // The press does not wait for the controller; the text names the task for detached().
        detached(context().controller.removerSecao(id), QStringLiteral("removing a draft section"));
    }
    void discardDraft() {
        detached(context().controller.descartarRascunho(), QStringLiteral("discarding the draft"));
    }
    // The seed step opens with the draft's product already in its field.
    void goOn() {
        // The field is optional in the shared state. It is filled before the step changes, and
        // without a draft it is cleared, so an earlier product does not stay in it.
        if (context().estado.semente) context().estado.semente->setText(m_rascunho ? m_rascunho->semente : QString());
        if (m_tipo) context().controller.irASemente(*m_tipo);
    }

    std::optional<RascunhoDoc> m_rascunho;
    std::optional<TipoDocumento> m_tipo;
    QWidget* m_conteudo;
    QuendraTintedBox* m_resumo;
    PlainLabel* m_cost;
    PlainLabel* m_costLabel;
    PlainLabel* m_sectionsSentence;
    PlainLabel* m_produto;
    std::unique_ptr<StepRows<LinhaDaUnidade>> m_linhas;
    QWidget* m_rodape;
    QuendraTextButton* m_discard;
    QuendraTextButton* m_goOn;
};

}  // namespace

DialogStep* makeChecklistStep(StepContext context, QWidget* parent) {
    // Callers see the DialogStep base alone; the class stays private to this file.
    return new ChecklistStep(std::move(context), parent);
}
