/*
 * Lets the user move a chat answer into the document draft by choosing a product, ticking sections
 * and editing the text. The product field, the text field and the ticked ids live in the modal's
 * shared EstadoDoModal, and this step lays them out and reads them back. A tick goes through
 * marcar(), which changes the shared list and asks for a render; mostrar() then sets the rows from
 * that list without signalling back. The footer's main button runs usar(), which hands the three
 * values to the controller and clears the ticks once the transfer succeeds.
 */
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/quendra_docs_controller.h"
#include "features/quendra/quendra_documentos_etapa.h"
#include "features/quendra/quendra_documentos_pecas.h"
#include "features/quendra/quendra_view_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

// Height limits of the text field, counted in lines of text rather than pixels; ajustarAltura()
// applies them.
constexpr int kMinLinhas = 5;
constexpr int kMaxLinhas = 8;

// One section the answer can fill: a check box and the unit's label; a
// press anywhere on the row toggles it.
class LinhaDaSecao final : public QWidget {
public:
    LinhaDaSecao(const CoresDoQuendra& cores, std::function<void(const QString&, bool)> marcar, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        m_caixa = new QCheckBox(this);
        FocusRing::attach(m_caixa, 3);
        row->addWidget(m_caixa, 0, Qt::AlignVCenter);
        m_rotulo = textoDaEtapa({}, fonteDaEtapa(13.5), cores.texto, this);
        m_rotulo->setWordWrap(false);
        row->addWidget(m_rotulo, 0, Qt::AlignVCenter);
        m_jaPreenchida = textoDaEtapa(QStringLiteral("  já preenchida — marcar substitui"), fonteDaEtapa(11.5),
                                      QuendraDocCores::ambar, this);
        m_jaPreenchida->setWordWrap(false);
        row->addWidget(m_jaPreenchida, 0, Qt::AlignVCenter);
        row->addStretch(1);
        setCursor(Qt::PointingHandCursor);
        // The id is read when the box toggles, not when the row is built, so a row that mostrar()
        // has given another unit reports the current one.
        QObject::connect(m_caixa, &QCheckBox::toggled, this,
                         [this, marcar = std::move(marcar)](bool ticked) { marcar(m_id, ticked); });
    }

    // The id is replaced before the box is touched, so the row speaks for the new unit from then
    // on.
    void mostrar(const UnidadeDoChecklist& unidade, bool marcada) {
        m_id = unidade.id;
        m_rotulo->setText(unidade.rotulo);
        m_caixa->setAccessibleName(unidade.rotulo);
        m_jaPreenchida->setVisible(unidade.estado == EstadoDaUnidade::fornecida);
        // Without the blocker, setChecked() would reach marcar() as if the user had ticked the
        // box, changing the chosen sections and asking for another render in the middle of this
        // one.
        const QSignalBlocker quiet(m_caixa);
        m_caixa->setChecked(marcada);
    }

    QCheckBox* caixa() const { return m_caixa; }

protected:
    // Catches presses beside the box. The QCheckBox takes a left press on itself, so one click
    // does not toggle twice. Other mouse buttons go to the base class.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_caixa->toggle();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QString m_id;
    QCheckBox* m_caixa;
    PlainLabel* m_rotulo;
    PlainLabel* m_jaPreenchida;
};

// Moves one chat answer into the draft: the product, the sections it fills
// and its text as the user edits it.
class EtapaSeletor final : public EtapaDoModal {
public:
    EtapaSeletor(ContextoDoModal contexto, QWidget* parent) : EtapaDoModal(std::move(contexto), parent) {
        const CoresDoQuendra& cores = this->contexto().cores;
        // The two input widgets come from the shared state and may be null, hence the checks
        // before each use.
        EstadoDoModal& estado = this->contexto().estado;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        column->addWidget(rotulo(QStringLiteral("Produto deste documento")));
        // Adding the field to the layout makes this step its parent widget.
        if (estado.produto) column->addWidget(estado.produto);
        m_notaDoProduto = nota(QStringLiteral("Já existe rascunho deste produto. Para trocar, descarte-o no checklist."));
        column->addWidget(m_notaDoProduto);

        column->addSpacing(8);
        column->addWidget(rotulo(QStringLiteral("Em quais seções")));
        auto* secoes = new QVBoxLayout;
        secoes->setSpacing(0);
        column->addLayout(secoes);
        m_linhas = std::make_unique<LinhasDaEtapa<LinhaDaSecao>>(secoes);

        column->addSpacing(8);
        column->addWidget(rotulo(QStringLiteral("Texto que vai para o documento")));
        if (QPlainTextEdit* texto = estado.textoDoSeletor) {
            column->addWidget(texto);
            texto->setTabChangesFocus(true);  // Tab leaves the text for the footer's buttons
            // A new width rewraps the text and can change its line count, so resizes are watched
            // as well as edits.
            texto->installEventFilter(this);
            QObject::connect(texto->document(), &QTextDocument::contentsChanged, this, [this] { ajustarAltura(); });
            ajustarAltura();
        }
        column->addWidget(nota(QStringLiteral(
            "Você pode editar. O documento registra que o texto foi editado depois de recuperado, e nesse caso o "
            "apêndice não apresenta os trechos como lastro dele.")));

        QHBoxLayout* botoes = nullptr;
        m_rodape = rodapeDaEtapa(this, &botoes);
        auto* cancelar = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Cancelar"), cores.acento,
                                               [this] { this->contexto().fechar(); }, m_rodape);
        // Starts without a handler; mostrar() supplies it, depending on whether the controller is
        // busy.
        m_usar = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Usar no documento"),
                                       cores.acento, {}, m_rodape);
        botoes->addWidget(cancelar);
        botoes->addWidget(m_usar);
    }

    // Takes the product from the draft, rebuilds the list of units and refreshes the rows and the
    // main button. An empty semente counts as having no product yet.
    void mostrar(const QuendraDocsState& state) override {
        EstadoDoModal& estado = contexto().estado;
        const QString semente = state.rascunho ? state.rascunho->semente : QString();
        if (estado.produto) {
            // The draft's product is the only one this answer can go into.
            estado.produto->setReadOnly(!semente.isEmpty());
            // The draft's product is filled in only when the field is empty, so text already there
            // is not overwritten.
            if (!semente.isEmpty() && estado.produto->text().isEmpty()) estado.produto->setText(semente);
        }
        m_notaDoProduto->setVisible(!semente.isEmpty());

        // Rebuilt from the draft each time, keeping the units that can be generated. Without a
        // draft the list stays empty and so do the rows.
        m_unidades.clear();
        if (state.rascunho)
            for (const UnidadeDoChecklist& u : state.rascunho->checklist)
                if (u.ehGeravel()) m_unidades.append(u);
        const CoresDoQuendra cores = contexto().cores;
        m_linhas->ajustar(
            int(m_unidades.size()),
            [this, cores] {
                return new LinhaDaSecao(cores, [this](const QString& id, bool ticked) { marcar(id, ticked); }, this);
            },
            [this](LinhaDaSecao* linha, int i) {
                // The tick comes from the shared list, so it survives a row being rebuilt or
                // reused.
                linha->mostrar(m_unidades[i], contexto().estado.secoesEscolhidas.contains(m_unidades[i].id));
            });

        m_usar->setRotulo(state.ocupado ? QStringLiteral("Salvando…") : QStringLiteral("Usar no documento"));
        // While the controller is busy the handler is empty, so a second press cannot start
        // another usar().
        m_usar->setAoTocar(state.ocupado ? std::function<void()>() : std::function<void()>([this] { usar(); }));
    }

    QWidget* rodape() override { return m_rodape; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ajustarAltura() may itself resize the field and bring the event back here; its check for
        // an unchanged height ends that loop.
        if (watched == contexto().estado.textoDoSeletor && event->type() == QEvent::Resize) ajustarAltura();
        return EtapaDoModal::eventFilter(watched, event);
    }

private:
    PlainLabel* rotulo(const QString& text) {
        return textoDaEtapa(text, fonteDaEtapa(12.5, 600), contexto().cores.texto, this);
    }
    PlainLabel* nota(const QString& text) {
        return textoDaEtapa(text, fonteDaEtapa(11.5), withAlpha(contexto().cores.texto, 0.55), this);
    }

    // Keeps each id at most once, in the order of ticking, then asks for a render.
    void marcar(const QString& id, bool ticked) {
        QStringList& escolhidas = contexto().estado.secoesEscolhidas;
        if (ticked && !escolhidas.contains(id)) escolhidas.append(id);
        if (!ticked) escolhidas.removeAll(id);
        contexto().renderizar();
    }

    // Between five and eight lines tall, scrolling beyond.
    void ajustarAltura() {
        // The field must exist: the constructor calls this inside its null check, and the filter
        // only after matching the field itself.
        QPlainTextEdit* texto = contexto().estado.textoDoSeletor;
        // QPlainTextEdit's document layout reports its height in lines, wrapped ones included. So
        // 2 lines give 5, 6 stay 6 and 30 give 8.
        const int linhas = std::clamp(int(texto->document()->documentLayout()->documentSize().height()), kMinLinhas,
                                      kMaxLinhas);
        const QMargins m = texto->contentsMargins();
        // With 5 lines of 18 px, a document margin of 4 and frame margins of 1, this is 90 + 8 + 2
        // = 100 px.
        const int altura = linhas * texto->fontMetrics().lineSpacing() +
                           int(2 * texto->document()->documentMargin()) + m.top() + m.bottom();
        // The minimum is compared too, since the layout may have given the field this height
        // without it being fixed.
        if (texto->height() != altura || texto->minimumHeight() != altura) texto->setFixedHeight(altura);
    }

    // Ticks stay when the transfer is refused; after a good one they are spent.
    void usar() {
        EstadoDoModal& estado = contexto().estado;
        // Product and text are read at the moment of the press; a missing field counts as an empty
        // string.
        QCoro::Task<bool> transferencia = contexto().controlador.usarNoDocumento(
            estado.secoesEscolhidas, estado.produto ? estado.produto->text() : QString(),
            estado.textoDoSeletor ? estado.textoDoSeletor->toPlainText() : QString());
        // With this step as the context object, the callback is dropped if the step is destroyed
        // before the transfer ends.
        QCoro::connect(std::move(transferencia), this, [this](bool feito) {
            // The modal may have been closed during the wait, so a success then changes nothing
            // here either.
            if (!feito || !contexto().aberto()) return;
            contexto().estado.secoesEscolhidas.clear();
            contexto().renderizar();
        });
    }

    QList<UnidadeDoChecklist> m_unidades;
    PlainLabel* m_notaDoProduto;
    std::unique_ptr<LinhasDaEtapa<LinhaDaSecao>> m_linhas;
    QWidget* m_rodape;
    QuendraTextButton* m_usar;
};

}  // namespace

EtapaDoModal* criarEtapaSeletor(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaSeletor(std::move(contexto), parent);
}
