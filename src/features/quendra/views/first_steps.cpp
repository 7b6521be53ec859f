/*
 * Builds three steps of the document dialog: choosing a type, naming the seed and waiting for the
 * proposal. Each gets its data through present() and passes presses on to the context, its
 * controller or the propor callback, so none changes the docs state itself. The seed's text field
 * comes from the context's shared state and is taken into SeedStep's layout, which is why other
 * steps can fill it beforehand. The two sentence functions near the end depend on their arguments
 * alone.
 */
#include "features/quendra/views/first_steps.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/spinner.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A line of a card or of the waiting text; presses go to what is under it.
PlainLabel* textLine(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    PlainLabel* label = stepText(text, stepFont(size, weight), color, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// ---- catalogue ----

// One document type: its title, code and template version, and how much of
// it the base writes. The whole card is the button.
class TypeCard final : public PressableWidget {
public:
    TypeCard(const CoresDoQuendra& cores, QWidget* parent) : PressableWidget(parent), m_cores(cores) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(3);
        m_title = textLine({}, 15, 600, cores.titulo, this);
        m_code = textLine({}, 12, 400, withAlpha(cores.texto, 0.6), this);
        m_coverage = textLine({}, 12, 400, withAlpha(cores.texto, 0.75), this);
        column->addWidget(m_title);
        column->addWidget(m_code);
        column->addWidget(m_coverage);
    }

    void setTipo(const TipoDocumento& tipo) {
        m_title->setText(tipo.titulo);
        // A code "X-7" with version "3" reads "X-7 · template v3".
        m_code->setText(tipo.codigoSgq + QStringLiteral(" · template v") + tipo.versao);
        const QString coverage = coverageSentence(tipo);
        m_coverage->setText(coverage);
        // An empty label would still take up a line and its spacing, so it is hidden.
        m_coverage->setVisible(!coverage.isEmpty());
        // The texts sit in child labels and the button has none of its own, so assistive tools
        // need the name set here.
        setAccessibleName(tipo.titulo);
    }

    PlainLabel* titulo() const { return m_title; }
    PlainLabel* codigo() const { return m_code; }
    PlainLabel* coverage() const { return m_coverage; }

    QColor targetBackground() const override {
        // Hover and press share one tint, four times as strong as the resting one. paintContent()
        // draws currentBackground(), not this target directly.
        return isHovered() || isPressed() ? withAlpha(m_cores.acento, 0.08) : withAlpha(m_cores.acento, 0.02);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(m_cores.acento, 0.55), 1));
        p.setBrush(currentBackground());
        // The half pixel keeps the 1 pixel outline sharp and within the card; the focus ring uses
        // the same radius of 12.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    RingShape focusRingShape() const override { return {QRectF(rect()), 12, FocusRing::color(this), true}; }

private:
    CoresDoQuendra m_cores;
    PlainLabel* m_title;
    PlainLabel* m_code;
    PlainLabel* m_coverage;
};

class CatalogStep final : public DialogStep {
public:
    CatalogStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        setObjectName(QStringLiteral("etapaCatalogo"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
        QHBoxLayout* row = nullptr;
        // Writes the footer's button row into row, which stays null until this call.
        m_footer = stepFooter(this, &row);
        auto* close = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Fechar"),
                                            this->context().cores.acento, [this] { this->context().fechar(); },
                                            m_footer);
        close->setObjectName(QStringLiteral("fecharCatalogo"));
        row->addWidget(close);
    }

    void present(const QuendraDocsState& state) override {
        // Cards are reused in order; only the difference comes or goes.
        while (m_cards.size() > state.tipos.size()) delete m_cards.takeLast();
        // After the two loops there are as many cards as types: with 3 cards and 5 types two are
        // made, with 3 cards and 1 type two are deleted from the end.
        while (m_cards.size() < state.tipos.size()) {
            auto* card = new TypeCard(context().cores, this);
            // Taken before the card is appended, so it is the position the card is about to get.
            // Cards leave from the end, so that position stays right for the card's life.
            const qsizetype index = m_cards.size();
            connect(card, &QAbstractButton::clicked, this, [this, index] {
                // The type is read from the controller at the click, not captured, since a reused
                // card may show another type by then. The check covers a list that has become
                // shorter.
                const QuendraDocsState& now = context().controller.state();
                if (index < now.tipos.size()) context().irASemente(now.tipos.at(index));
            });
            m_column->addWidget(card);
            // The layout would show a card added to a visible step later, through the event loop;
            // this shows it at once.
            card->show();
            m_cards << card;
        }
        // Every card is filled again, as a reused one may now stand for a different type; the
        // equal sizes keep both at() calls in range.
        for (qsizetype i = 0; i < m_cards.size(); ++i) m_cards.at(i)->setTipo(state.tipos.at(i));
    }

    QWidget* rodape() override { return m_footer; }

    void onEntered() override {
        // The catalogue may be empty, and then the focus stays where it was.
        if (!m_cards.isEmpty()) m_cards.front()->setFocus(Qt::OtherFocusReason);
    }

private:
    QVBoxLayout* m_column;
    QWidget* m_footer;
    QList<TypeCard*> m_cards;
};

// ---- seed ----

class SeedStep final : public DialogStep {
public:
    SeedStep(StepContext context, std::function<void()> propor, QWidget* parent)
        : DialogStep(std::move(context), parent), m_propor(std::move(propor)) {
        setObjectName(QStringLiteral("etapaSemente"));
        const CoresDoQuendra& cores = this->context().cores;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        m_label = new ModalFieldLabel(QStringLiteral("Projeto"), false, cores, this);
        m_label->setObjectName(QStringLiteral("rotuloDaSemente"));
        column->addWidget(m_label);
        // The field may be missing from the shared state; the step then keeps its label and note,
        // and present() and onEntered() make the same test.
        if (QLineEdit* field = this->context().estado.semente) {
            field->setParent(this);
            // setParent() hides a widget, so the field has to be shown again after being taken
            // over.
            field->show();
            column->addWidget(field);
            // Return in the field does the same as the "Propor os campos" button. With this step
            // as the receiver, the connection ends when the step goes.
            connect(field, &QLineEdit::returnPressed, this, [this] { m_propor(); });
        }
        column->addWidget(modalNote(
            QStringLiteral("Os outros campos são propostos a partir da base documental, com a fonte de cada um à vista, "
                           "para você conferir antes de gerar."),
            cores, this));

        QHBoxLayout* row = nullptr;
        m_footer = stepFooter(this, &row);
        m_changeType = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Trocar o tipo"), cores.acento,
                                         [this] { this->context().controller.irAoCatalogo(); }, m_footer);
        m_changeType->setObjectName(QStringLiteral("trocarOTipo"));
        auto* propose = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Propor os campos"),
                                              cores.acento, [this] { m_propor(); }, m_footer);
        propose->setObjectName(QStringLiteral("proporOsCampos"));
        row->addWidget(m_changeType);
        row->addWidget(propose);
    }

    void present(const QuendraDocsState& state) override {
        // Either the type or its seed parameter may be missing. The label then falls back to
        // "Projeto", the text it was built with, and the placeholder becomes empty.
        const std::optional<ParametroDoc> semente = state.tipo ? state.tipo->semente() : std::nullopt;
        m_label->setText(semente ? semente->rotulo : QStringLiteral("Projeto"), false);
        if (QLineEdit* field = context().estado.semente) {
            const QString hint = semente ? semente->exemplo.value_or(QString()) : QString();
            // The placeholder is set just when it differs, so publishing the same state again
            // leaves the field alone.
            if (field->placeholderText() != hint) field->setPlaceholderText(hint);
        }
        // With fewer than two types there is no other to change to, so the way back to the
        // catalogue is hidden.
        m_changeType->setVisible(state.tipos.size() >= 2);
    }

    QWidget* rodape() override { return m_footer; }

    void onEntered() override {
        // The user can type straight away on entering the step.
        if (QLineEdit* field = context().estado.semente) field->setFocus(Qt::OtherFocusReason);
    }

private:
    std::function<void()> m_propor;
    ModalFieldLabel* m_label;
    QWidget* m_footer;
    QuendraTextButton* m_changeType;
};

// ---- wait ----

// The accent's busy circle.
class BusyCircle final : public QWidget {
public:
    BusyCircle(QColor color, QWidget* parent) : QWidget(parent), m_color(color), m_spinner(new Spinner(this)) {
        setFixedSize(36, 36);
        // The circle turns from the moment it is built; nothing here stops it, as it lives and
        // goes with the waiting step.
        m_spinner->setRunning(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 3 pixels on each side leaves the spinner a 30 pixel square inside the fixed
        // 36.
        m_spinner->paint(p, QRectF(rect()).adjusted(3, 3, -3, -3), m_color, 3);
    }

private:
    QColor m_color;
    Spinner* m_spinner;
};

class WaitStep final : public DialogStep {
public:
    WaitStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        setObjectName(QStringLiteral("etapaEspera"));
        const CoresDoQuendra& cores = this->context().cores;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 24, 0, 24);
        column->setSpacing(12);
        column->addWidget(new BusyCircle(cores.acento, this), 0, Qt::AlignHCenter);
        auto* heading = new PlainLabel(QStringLiteral("Consultando a base"), this);
        heading->setFont(Fonts::font(Fonts::fraunces, 20, 500));
        setTextColor(heading, cores.titulo);
        column->addWidget(heading, 0, Qt::AlignHCenter);
        // Starts empty; present() supplies the sentence, which depends on what is being searched
        // for.
        m_sentence = textLine({}, 13, 400, withAlpha(cores.texto, 0.8), this);
        m_sentence->setObjectName(QStringLiteral("fraseDeEspera"));
        m_sentence->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_sentence);

        QHBoxLayout* row = nullptr;
        m_footer = stepFooter(this, &row);
        // A way out of the wait: the press goes to the controller, and this step does not change
        // anything itself.
        auto* byHand = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Preencher à mão"),
                                             cores.acento, [this] { this->context().controller.preencherAMao(); },
                                             m_footer);
        byHand->setObjectName(QStringLiteral("preencherAMao"));
        row->addWidget(byHand);
    }

    void present(const QuendraDocsState& state) override {
        const QString sentence = waitingSentence(state.propondo);
        // The comparison avoids laying the text out again when a state with the same sentence
        // arrives.
        if (m_sentence->text() != sentence) m_sentence->setText(sentence);
    }

    QWidget* rodape() override { return m_footer; }

private:
    PlainLabel* m_sentence;
    QWidget* m_footer;
};

}  // namespace

QString coverageSentence(const TipoDocumento& tipo) {
    // With no manual section there is nothing to warn about; TypeCard hides its line on this empty
    // result.
    if (tipo.manual <= 0) return {};
    // A negative count is taken as 0, so the total below cannot fall under the manual count. With
    // 12 written and 3 manual sections the sentence says "12 de 15" and "As outras 3".
    const int texto = std::max(tipo.geravelTexto, 0);
    return QStringLiteral("%1 de %2 seções são redigidas a partir da base. As outras %3 dependem de imagem ou de "
                          "tabela específica do produto e saem marcadas para preenchimento manual.")
        .arg(texto)
        .arg(texto + tipo.manual)
        .arg(tipo.manual);
}

QString waitingSentence(const std::optional<QString>& propondo) {
    // Begins without a space, so both openings below have to end with one.
    const QString ending = QStringLiteral(
        "para propor os campos do formulário. São três consultas; pode levar de alguns segundos a dois minutos, "
        "dependendo da fila do servidor.");
    // A missing and an empty name both take the general sentence. The name is joined on rather
    // than put in with arg(), so a "%1" typed by the user stays plain text. "X-200" gives:
    // Procurando os dados de “X-200” para propor…
    if (propondo && !propondo->isEmpty())
        return QStringLiteral("Procurando os dados de “") + *propondo + QStringLiteral("” ") + ending;
    return QStringLiteral("Procurando os dados ") + ending;
}

DialogStep* makeCatalogueStep(StepContext context, QWidget* parent) {
    return new CatalogStep(std::move(context), parent);
}

DialogStep* makeSeedStep(StepContext context, std::function<void()> propor, QWidget* parent) {
    // propor is handed over apart from the context because the step has two triggers for it,
    // Return in the field and the footer's button, and both call the one stored copy.
    return new SeedStep(std::move(context), std::move(propor), parent);
}

DialogStep* makeWaitingStep(StepContext context, QWidget* parent) {
    return new WaitStep(std::move(context), parent);
}
