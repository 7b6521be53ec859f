/*
 * Lets the user choose which sections of a document receive a chat answer, edit its text and hand
 * both to the controller. Each present() filters the sections from the controller's state and
 * syncs one row to each, while a tick travels back through tick() into the ModalState shared with
 * the dialog and asks for a refresh. The product and text fields also come from ModalState and may
 * be null. A successful transfer empties the ticks. With no section to choose, a note and a button
 * that starts a first document replace the form.
 */
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/view_parts.h"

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

// Counted in text lines, not pixels; fitHeight() turns the clamped count into a height.
constexpr int kMinLines = 5;
constexpr int kMaxLines = 8;

const QString kNoSections = QStringLiteral(
    "Ainda não há rascunho deste tipo de documento, e por isso não há seções para escolher. O primeiro documento "
    "deste tipo é feito em “Gerar documento”.");

// One section the answer can fill: a check box and the unit's label; a
// press anywhere on the row toggles it.
class SectionRow final : public QWidget {
public:
    SectionRow(const CoresDoQuendra& cores, std::function<void(const QString&, bool)> tick, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        m_checkBox = new QCheckBox(this);
        FocusRing::attach(m_checkBox, 3);
        row->addWidget(m_checkBox, 0, Qt::AlignVCenter);
        m_rotulo = stepText({}, stepFont(13.5), cores.texto, this);
        m_rotulo->setWordWrap(false);
        row->addWidget(m_rotulo, 0, Qt::AlignVCenter);
        m_alreadyFilled = stepText(QStringLiteral("  já preenchida — marcar substitui"), stepFont(11.5),
                                      DialogColors::amber, this);
        m_alreadyFilled->setWordWrap(false);
        row->addWidget(m_alreadyFilled, 0, Qt::AlignVCenter);
        row->addStretch(1);
        setCursor(Qt::PointingHandCursor);
        // m_id is read when the box toggles, not when the row is built, so the tick is reported
        // for the section that present() assigned last.
        QObject::connect(m_checkBox, &QCheckBox::toggled, this,
                         [this, tick = std::move(tick)](bool ticked) { tick(m_id, ticked); });
    }

    void present(const UnidadeDoChecklist& unit, bool checked) {
        m_id = unit.id;
        m_rotulo->setText(unit.rotulo);
        m_checkBox->setAccessibleName(unit.rotulo);
        m_alreadyFilled->setVisible(unit.estado == EstadoDaUnidade::fornecida);
        // Without the blocker, setChecked() would emit toggled and run tick(), which changes the
        // chosen list and asks for another refresh while the rows are still being filled.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(checked);
    }

    QCheckBox* checkBox() const { return m_checkBox; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // toggle() emits the same signal as a click on the box, so both ways reach tick(). A
            // press the box handles itself does not arrive here and is not counted twice.
            m_checkBox->toggle();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QString m_id;
    QCheckBox* m_checkBox;
    PlainLabel* m_rotulo;
    PlainLabel* m_alreadyFilled;
};

// Moves one chat answer into the draft: the product, the sections it fills
// and its text as the user edits it.
class SelectorStep final : public DialogStep {
public:
    SelectorStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        // The parameter named context hides the method and was already moved into the base class,
        // hence this->.
        const CoresDoQuendra& cores = this->context().cores;
        ModalState& estado = this->context().estado;
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        m_noSections = stepText(kNoSections, stepFont(13.5), cores.texto, this);
        outer->addWidget(m_noSections);
        // Without any section to choose, the note stands alone.
        m_form = new QWidget(this);
        outer->addWidget(m_form);
        auto* column = new QVBoxLayout(m_form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        column->addWidget(rotulo(QStringLiteral("Produto deste documento")));
        // Adding the field to the layout makes it a child of m_form, so it is destroyed along with
        // this step unless it is given another parent first.
        if (estado.produto) column->addWidget(estado.produto);
        m_productNote = nota(QStringLiteral("Já existe rascunho deste produto. Para trocar, descarte-o no checklist."));
        column->addWidget(m_productNote);

        column->addSpacing(8);
        column->addWidget(rotulo(QStringLiteral("Em quais seções")));
        auto* secoes = new QVBoxLayout;
        secoes->setSpacing(0);
        column->addLayout(secoes);
        m_linhas = std::make_unique<StepRows<SectionRow>>(secoes);

        column->addSpacing(8);
        column->addWidget(rotulo(QStringLiteral("Texto que vai para o documento")));
        if (QPlainTextEdit* texto = estado.textoDoSeletor) {
            column->addWidget(texto);
            texto->setTabChangesFocus(true);  // Tab leaves the text for the footer's buttons
            // A new width rewraps the text and can change its line count without any edit, so
            // resizes are watched here as well as content changes.
            texto->installEventFilter(this);
            QObject::connect(texto->document(), &QTextDocument::contentsChanged, this, [this] { fitHeight(); });
            // Text that was set before the connection above sent no signal to this step, so the
            // first height is measured here.
            fitHeight();
        }
        column->addWidget(nota(QStringLiteral(
            "Você pode editar. O documento registra que o texto foi editado depois de recuperado, e nesse caso o "
            "apêndice não apresenta os trechos como lastro dele.")));

        QHBoxLayout* buttons = nullptr;
        m_rodape = stepFooter(this, &buttons);
        auto* cancelar = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Cancelar"), cores.acento,
                                               [this] { this->context().fechar(); }, m_rodape);
        // Has no action yet; present() sets it according to whether the controller is busy.
        m_useButton = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Usar no documento"),
                                       cores.acento, {}, m_rodape);
        m_generate = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Gerar documento"),
                                           cores.acento, [this] { generate(); }, m_rodape);
        buttons->addWidget(cancelar);
        buttons->addWidget(m_useButton);
        buttons->addWidget(m_generate);
    }

    void present(const QuendraDocsState& state) override {
        ModalState& estado = context().estado;
        const QString semente = state.rascunho ? state.rascunho->semente : QString();
        if (estado.produto) {
            // Another draft's product, filled in here, goes with that draft.
            if (!m_filledSeed.isEmpty() && m_filledSeed != semente && estado.produto->text() == m_filledSeed)
                estado.produto->clear();
            // Forgotten here and set again below only if the field holds the current draft's
            // product. Going from draft "A" to draft "B", the field with "A" is cleared above,
            // filled with "B", and "B" is remembered; a differing text such as "C" is left alone.
            m_filledSeed.clear();
            // The draft's product is the only one this answer can go into.
            estado.produto->setReadOnly(!semente.isEmpty());
            // Only an empty field is filled, so a product that was typed before the draft existed
            // is not overwritten.
            if (!semente.isEmpty() && estado.produto->text().isEmpty()) estado.produto->setText(semente);
            if (!semente.isEmpty() && estado.produto->text() == semente) m_filledSeed = semente;
        }
        m_productNote->setVisible(!semente.isEmpty());

        // The draft's sections; before any draft, those the catalogue lists for the type.
        m_units.clear();
        // A named list for units to refer to when there is neither a draft nor a type; it has to
        // live as long as that reference.
        const QList<UnidadeDoChecklist> none;
        const QList<UnidadeDoChecklist>& units =
            state.rascunho ? state.rascunho->checklist : state.tipo ? state.tipo->checklist : none;
        // Has to be complete before sync(), whose second callback reads m_units by row index.
        for (const UnidadeDoChecklist& u : units)
            if (u.ehGeravel()) m_units.append(u);
        // One flag drives all four widgets, so the form goes with "Usar no documento" and the note
        // with "Gerar documento", never a mix.
        const bool nothingToChoose = m_units.isEmpty();
        m_noSections->setVisible(nothingToChoose);
        m_form->setVisible(!nothingToChoose);
        m_useButton->setVisible(!nothingToChoose);
        m_generate->setVisible(nothingToChoose);
        const CoresDoQuendra cores = context().cores;
        // A new row knows no section; the second callback gives row i its section and its tick.
        // Ticks are read from ModalState, so they do not depend on a row staying alive.
        m_linhas->sync(
            int(m_units.size()),
            [this, cores] {
                return new SectionRow(cores, [this](const QString& id, bool ticked) { tick(id, ticked); }, this);
            },
            [this](SectionRow* linha, int i) {
                linha->present(m_units[i], context().estado.secoesEscolhidas.contains(m_units[i].id));
            });

        m_useButton->setLabel(state.ocupado ? QStringLiteral("Salvando…") : QStringLiteral("Usar no documento"));
        // While the controller is busy an empty function stands in for use(), so another press
        // cannot start a second transfer.
        m_useButton->setOnPress(state.ocupado ? std::function<void()>() : std::function<void()>([this] { use(); }));
    }

    QWidget* rodape() override { return m_rodape; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The match also shows that the field exists, which fitHeight() relies on. The event still
        // goes on to the base class.
        if (watched == context().estado.textoDoSeletor && event->type() == QEvent::Resize) fitHeight();
        return DialogStep::eventFilter(watched, event);
    }

private:
    PlainLabel* rotulo(const QString& text) {
        return stepText(text, stepFont(12.5, 600), context().cores.texto, this);
    }
    PlainLabel* nota(const QString& text) {
        return stepText(text, stepFont(11.5), withAlpha(context().cores.texto, 0.55), this);
    }

    // The first document of a type starts at its seed step.
    void generate() {
        // Read at the press, so it follows the type chosen by then; without a type the user goes
        // to the catalogue to pick one.
        const QuendraDocsState& state = context().controller.state();
        if (state.tipo) context().irASemente(*state.tipo);
        else context().controller.irAoCatalogo();
    }

    void tick(const QString& id, bool ticked) {
        QStringList& chosen = context().estado.secoesEscolhidas;
        // Ids stay unique and in the order they were ticked, not the order on screen: ticking the
        // second section and then the first passes them to the controller as second, first.
        // Unticking an absent id changes nothing.
        if (ticked && !chosen.contains(id)) chosen.append(id);
        if (!ticked) chosen.removeAll(id);
        context().refresh();
    }

    // Between five and eight lines tall, scrolling beyond.
    void fitHeight() {
        QPlainTextEdit* texto = context().estado.textoDoSeletor;
        // A QPlainTextEdit's document layout reports its height in lines, after wrapping. 3 lines
        // are raised to 5, 6 stay 6, and 12 are cut to 8, with the rest reached by scrolling.
        const int linhas = std::clamp(int(texto->document()->documentLayout()->documentSize().height()), kMinLines,
                                      kMaxLines);
        const QMargins m = texto->contentsMargins();
        // The document margin applies above and below, hence twice. With 5 lines of 18 pixels, a
        // document margin of 4 and contents margins of 1, this gives 90 + 8 + 2 = 100.
        const int linesHeight = linhas * texto->fontMetrics().lineSpacing() +
                           int(2 * texto->document()->documentMargin()) + m.top() + m.bottom();
        // setFixedHeight() can cause a resize, which calls this method again through the event
        // filter; the comparison ends that round. The minimum is checked too, because a field may
        // have the right height by chance without being fixed to it.
        if (texto->height() != linesHeight || texto->minimumHeight() != linesHeight) texto->setFixedHeight(linesHeight);
    }

    // Ticks stay when the transfer is refused; after a good one they are spent.
    void use() {
        ModalState& estado = context().estado;
        // A missing field is passed as an empty string.
        QCoro::Task<bool> transfer = context().controller.usarNoDocumento(
            estado.secoesEscolhidas, estado.produto ? estado.produto->text() : QString(),
            estado.textoDoSeletor ? estado.textoDoSeletor->toPlainText() : QString());
        // With this step as context, the callback is dropped if the step is destroyed before the
        // transfer ends.
        QCoro::connect(std::move(transfer), this, [this](bool done) {
            // The dialog may have closed while the transfer ran; its state is then left untouched,
            // as it is after a refusal.
            if (!done || !context().isOpen()) return;
            context().estado.secoesEscolhidas.clear();
            context().refresh();
        });
    }

    // The sections present() last let through; row i shows entry i.
    QList<UnidadeDoChecklist> m_units;
    PlainLabel* m_noSections;
    QWidget* m_form;
    QString m_filledSeed;  // the draft's product that this step put in the field
    PlainLabel* m_productNote;
    std::unique_ptr<StepRows<SectionRow>> m_linhas;
    QWidget* m_rodape;
    QuendraTextButton* m_useButton;
    QuendraTextButton* m_generate;
};

}  // namespace

// The caller gets only the DialogStep interface, and the parent owns the new step.
DialogStep* makeSelectorStep(StepContext context, QWidget* parent) {
    return new SelectorStep(std::move(context), parent);
}
