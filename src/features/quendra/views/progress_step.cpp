/*
 * Shows a document job while it runs: the section count, the job's label, a bar and one line per
 * section, with footer buttons to leave the dialog or cancel the job. Each controller state
 * arrives through present(), which copies the job and then syncs the lines against that copy, so
 * the copy has to be stored first. The buttons change nothing in the view themselves; one closes
 * through the context, the other starts a cancellation on the controller. makeProgressStep() is
 * the entry point, since the classes are local to this source.
 */
#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A written section with sources shows their number, as in "1 fonte" or "3 fontes". One with no
// sources falls through to the outcome's general text, as does every other outcome; LinhaDoPasso
// hides the note when the result is empty.
QString stepNote(const PassoDoTrabalho& passo) {
    if (passo.situacao == DesfechoDoPasso::redigido && passo.fontes >= 1)
        return QString::number(passo.fontes) + QStringLiteral(" ") +
               (passo.fontes == 1 ? QStringLiteral("fonte") : QStringLiteral("fontes"));
    return detalheOf(passo.situacao);
}

// The job's share of finished sections, in the accent over a faint track.
class JobProgressBar final : public QWidget {
public:
    JobProgressBar(QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color)) {
        setObjectName(QStringLiteral("barraDoTrabalho"));
        setFixedHeight(6);
        // Set here too, because setProgress(0) on a new bar returns early and would leave the
        // property missing.
        setProperty("progresso", 0.0);
    }

    void setProgress(double progresso) {
        // An exact comparison is enough, as it serves to skip a repaint when a new state carries
        // the same share.
        if (progresso == m_progresso) return;
        m_progresso = progresso;
        setProperty("progresso", progresso);  // what the bar shows, for whoever inspects it
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        // Half the height gives round ends: 3 for the fixed height of 6.
        const qreal radius = track.height() / 2;
        p.setBrush(withAlpha(m_color, 0.14));
        p.drawRoundedRect(track, radius, radius);
        if (m_progresso <= 0) return;
        p.setBrush(m_color);
        // The share is a fraction of the track's width, so 0.25 on a track of 400 fills 100.
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_progresso, track.height()), radius,
                          radius);
    }

private:
    QColor m_color;
    double m_progresso = 0;
};

// One section step of the job: its outcome's glyph, its title and a note.
class LinhaDoPasso final : public QWidget {
public:
    LinhaDoPasso(const CoresDoQuendra& cores, QWidget* parent) : QWidget(parent), m_cores(cores) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        m_glifo = rowGlyph(m_cores.texto, Qt::AlignVCenter, this);
        row->addWidget(m_glifo);
        m_titulo = stepText({}, stepFont(13.5), m_cores.texto, this);
        // The title takes the spare width, while the note keeps to a single line beside it.
        row->addWidget(m_titulo, 1);
        m_nota = stepText({}, stepFont(11.5), m_cores.texto, this);
        m_nota->setWordWrap(false);
        row->addWidget(m_nota);
    }

    // Sets every text, colour and visibility on each call, so nothing of a step shown earlier in
    // this line stays behind.
    void present(const PassoDoTrabalho& passo) {
        const bool lacuna = passo.situacao == DesfechoDoPasso::lacuna;
        m_glifo->setText(glifoOf(passo.situacao));
        // A gap turns both glyph and note amber; a written section turns its glyph alone green,
        // and any other outcome stays faint.
        setTextColor(m_glifo, lacuna ? DialogColors::amber
                             : passo.situacao == DesfechoDoPasso::redigido ? DialogColors::green
                                                                           : withAlpha(m_cores.texto, 0.35));
        m_titulo->setText(passo.titulo);
        const QString nota = stepNote(passo);
        m_nota->setText(nota);
        // A hidden note takes no room in the row, which leaves its width to the title.
        m_nota->setVisible(!nota.isEmpty());
        setTextColor(m_nota, lacuna ? DialogColors::amber : withAlpha(m_cores.texto, 0.45));
    }

private:
    CoresDoQuendra m_cores;
    PlainLabel* m_glifo;
    PlainLabel* m_titulo;
    PlainLabel* m_nota;
};

// The running job, section by section, as the controller's reads bring it.
class ProgressStep final : public DialogStep {
public:
    ProgressStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        // The parameter has been moved into the base and still hides the accessor of the same
        // name, hence `this->context()`.
        const CoresDoQuendra& cores = this->context().cores;
        QVBoxLayout* column = stepBody(this, &m_conteudo, 8);

        auto* linha = new QHBoxLayout;
        m_countLabel = stepText({}, stepFont(13, 500), cores.texto, m_conteudo);
        m_countLabel->setWordWrap(false);
        m_situacao = stepText({}, stepFont(13, 600), cores.acento, m_conteudo);
        m_situacao->setWordWrap(false);
        linha->addWidget(m_countLabel, 1);
        linha->addWidget(m_situacao);
        column->addLayout(linha);
        m_barra = new JobProgressBar(cores.acento, m_conteudo);
        column->addWidget(m_barra);
        column->addSpacing(6);

        auto* passos = new QVBoxLayout;
        passos->setSpacing(0);
        column->addLayout(passos);
        // The layout starts empty; the helper is what fills it, from the count and callbacks that
        // present() passes to sync().
        m_linhas = std::make_unique<StepRows<LinhaDoPasso>>(passos);

        QHBoxLayout* buttons = nullptr;
        m_rodape = stepFooter(this, &buttons);
        // Closing makes no call on the job, unlike the button after it.
        auto* fechar = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Fechar e continuar depois"),
                                             cores.acento, [this] { this->context().fechar(); }, m_rodape);
        // The request is detached, so the click returns at once and the dialog stays open; what
        // becomes of the job shows when present() brings the next state.
        auto* cancelar = new QuendraTextButton(
            QuendraTextButton::Kind::outlined, QStringLiteral("Cancelar geração"), cores.acento,
            [this] { detached(this->context().controller.cancelarTrabalho(), QStringLiteral("cancelling the job")); },
            m_rodape);
        buttons->addWidget(fechar);
        buttons->addWidget(cancelar);
    }

    void present(const QuendraDocsState& state) override {
        // Stored as a copy, since the callback given to sync() reads the steps from this member
        // and not from the argument.
        m_trabalho = state.trabalho;
        m_conteudo->setVisible(m_trabalho.has_value());
        // Without a job the content is hidden and the lines are brought down to none, so a later
        // job does not begin with old sections.
        if (!m_trabalho) {
            m_linhas->sync(0, {}, {});
            return;
        }
        const EstadoDoTrabalho& t = *m_trabalho;
        // With passoAtual 3 and totalPassos 8 this reads "3 de 8 seções".
        m_countLabel->setText(QString::number(t.passoAtual) + QStringLiteral(" de ") + QString::number(t.totalPassos) +
                            QStringLiteral(" seções"));
        m_situacao->setText(rotuloOf(t.situacao) + QStringLiteral("…"));
        m_barra->setProgress(t.progresso());
        const CoresDoQuendra cores = context().cores;
        m_linhas->sync(
            int(t.passos.size()), [this, cores] { return new LinhaDoPasso(cores, m_conteudo); },
            [this](LinhaDoPasso* linha, int i) { linha->present(m_trabalho->passos[i]); });
    }

    // The dialog moves this widget into its own footer and shows or hides it together with the
    // step.
    QWidget* rodape() override { return m_rodape; }

private:
    std::optional<EstadoDoTrabalho> m_trabalho;
    QWidget* m_conteudo;
    PlainLabel* m_countLabel;
    PlainLabel* m_situacao;
    JobProgressBar* m_barra;
    std::unique_ptr<StepRows<LinhaDoPasso>> m_linhas;
    QWidget* m_rodape;
};

}  // namespace

// Ownership goes to `parent` in the usual Qt way, so the caller does not delete the returned step.
DialogStep* makeProgressStep(StepContext context, QWidget* parent) {
    return new ProgressStep(std::move(context), parent);
}
