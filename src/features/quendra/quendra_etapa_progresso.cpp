/*
 * Shows a running job as a counter, a status word, a progress bar and a row per section. The modal
 * gets the widget from criarEtapaProgresso(), and mostrar() brings it up to date from a controller
 * state. That state's job is copied into m_trabalho first, and the labels, the bar and the rows
 * are then filled from the copy. With no job the content is hidden and the row count goes to zero.
 * The two footer buttons act through the shared context: one closes the modal, the other asks the
 * controller to cancel the job.
 */
#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/quendra_docs_controller.h"
#include "features/quendra/quendra_documentos_etapa.h"
#include "features/quendra/quendra_documentos_pecas.h"
#include "features/quendra/quendra_view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A written section with sources gives their count, "1 fonte" or "3 fontes". One written with zero
// sources falls through to detalheDe(), like the other outcomes.
QString notaDoPasso(const PassoDoTrabalho& passo) {
    if (passo.situacao == DesfechoDoPasso::redigido && passo.fontes >= 1)
        return QString::number(passo.fontes) + QStringLiteral(" ") +
               (passo.fontes == 1 ? QStringLiteral("fonte") : QStringLiteral("fontes"));
    return detalheDe(passo.situacao);
}

// The job's share of finished sections, in the accent over a faint track.
class BarraDoTrabalho final : public QWidget {
public:
    BarraDoTrabalho(QColor cor, QWidget* parent) : QWidget(parent), m_cor(std::move(cor)) {
        setObjectName(QStringLiteral("barraDoTrabalho"));
        setFixedHeight(6);
        setProperty("progresso", 0.0);
    }

    void setProgresso(double progresso) {
        // An unchanged value stops here, so a repeated state causes neither a property write nor a
        // repaint.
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
        const qreal radius = track.height() / 2;
        p.setBrush(withAlpha(m_cor, 0.14));
        p.drawRoundedRect(track, radius, radius);
        // At zero only the faint track is drawn.
        if (m_progresso <= 0) return;
        p.setBrush(m_cor);
        // The value is taken as a fraction from 0 to 1: at 0.25 a track 200 px wide gets a fill of
        // 50 px, with the track's own radius of 3 px.
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_progresso, track.height()), radius,
                          radius);
    }

private:
    QColor m_cor;
    double m_progresso = 0;
};

// One section step of the job: its outcome's glyph, its title and a note.
class LinhaDoPasso final : public QWidget {
public:
    LinhaDoPasso(const CoresDoQuendra& cores, QWidget* parent) : QWidget(parent), m_cores(cores) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        m_glifo = glifoDaLinha(m_cores.texto, Qt::AlignVCenter, this);
        row->addWidget(m_glifo);
        m_titulo = textoDaEtapa({}, fonteDaEtapa(13.5), m_cores.texto, this);
        // The title takes the stretch, which pushes the unwrapped note to the right edge.
        row->addWidget(m_titulo, 1);
        m_nota = textoDaEtapa({}, fonteDaEtapa(11.5), m_cores.texto, this);
        m_nota->setWordWrap(false);
        row->addWidget(m_nota);
    }

    // Sets every text and colour again, so the same row can show another step or a new outcome.
    void mostrar(const PassoDoTrabalho& passo) {
        const bool lacuna = passo.situacao == DesfechoDoPasso::lacuna;
        m_glifo->setText(glifoDe(passo.situacao));
        // Amber marks a gap and green a written section; other outcomes stay in faded text colour.
        pintarTexto(m_glifo, lacuna ? QuendraDocCores::ambar
                             : passo.situacao == DesfechoDoPasso::redigido ? QuendraDocCores::verde
                                                                           : withAlpha(m_cores.texto, 0.35));
        m_titulo->setText(passo.titulo);
        const QString nota = notaDoPasso(passo);
        m_nota->setText(nota);
        // A hidden label takes no room in the layout, so an empty note gives its width back to the
        // title.
        m_nota->setVisible(!nota.isEmpty());
        pintarTexto(m_nota, lacuna ? QuendraDocCores::ambar : withAlpha(m_cores.texto, 0.45));
    }

private:
    CoresDoQuendra m_cores;
    PlainLabel* m_glifo;
    PlainLabel* m_titulo;
    PlainLabel* m_nota;
};

// The running job, section by section, as the controller's reads bring it.
class EtapaProgresso final : public EtapaDoModal {
public:
    EtapaProgresso(ContextoDoModal contexto, QWidget* parent) : EtapaDoModal(std::move(contexto), parent) {
        // The parameter was moved into the base class, so the context is read through
        // this->contexto() from here on.
        const CoresDoQuendra& cores = this->contexto().cores;
        QVBoxLayout* column = conteudoDaEtapa(this, &m_conteudo, 8);

        auto* linha = new QHBoxLayout;
        m_contagem = textoDaEtapa({}, fonteDaEtapa(13, 500), cores.texto, m_conteudo);
        m_contagem->setWordWrap(false);
        m_situacao = textoDaEtapa({}, fonteDaEtapa(13, 600), cores.acento, m_conteudo);
        m_situacao->setWordWrap(false);
        linha->addWidget(m_contagem, 1);
        linha->addWidget(m_situacao);
        column->addLayout(linha);
        m_barra = new BarraDoTrabalho(cores.acento, m_conteudo);
        column->addWidget(m_barra);
        column->addSpacing(6);

        auto* passos = new QVBoxLayout;
        passos->setSpacing(0);
        column->addLayout(passos);
        m_linhas = std::make_unique<LinhasDaEtapa<LinhaDoPasso>>(passos);

        QHBoxLayout* botoes = nullptr;
        m_rodape = rodapeDaEtapa(this, &botoes);
        // Closes the modal without calling cancelarTrabalho().
        auto* fechar = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Fechar e continuar depois"),
                                             cores.acento, [this] { this->contexto().fechar(); }, m_rodape);
        // The cancellation runs detached and its result is not read here; the step changes when a
        // later state reaches mostrar().
        auto* cancelar = new QuendraTextButton(
            QuendraTextButton::Kind::outlined, QStringLiteral("Cancelar geração"), cores.acento,
            [this] { detached(this->contexto().controlador.cancelarTrabalho(), QStringLiteral("cancelling the job")); },
            m_rodape);
        botoes->addWidget(fechar);
        botoes->addWidget(cancelar);
    }

    void mostrar(const QuendraDocsState& state) override {
        // The copy is a member because the row callback below reads its steps from m_trabalho.
        m_trabalho = state.trabalho;
        m_conteudo->setVisible(m_trabalho.has_value());
        if (!m_trabalho) {
            m_linhas->ajustar(0, {}, {});
            return;
        }
        const EstadoDoTrabalho& t = *m_trabalho;
        // Reads like "3 de 8 seções".
        m_contagem->setText(QString::number(t.passoAtual) + QStringLiteral(" de ") + QString::number(t.totalPassos) +
                            QStringLiteral(" seções"));
        m_situacao->setText(rotuloDe(t.situacao) + QStringLiteral("…"));
        m_barra->setProgresso(t.progresso());
        const CoresDoQuendra cores = contexto().cores;
        // The first callback builds a row, the second fills row i from step i. The colours are
        // captured by value, so the factory does not depend on this local variable.
        m_linhas->ajustar(
            int(t.passos.size()), [this, cores] { return new LinhaDoPasso(cores, m_conteudo); },
            [this](LinhaDoPasso* linha, int i) { linha->mostrar(m_trabalho->passos[i]); });
    }

    QWidget* rodape() override { return m_rodape; }

private:
    std::optional<EstadoDoTrabalho> m_trabalho;
    QWidget* m_conteudo;
    PlainLabel* m_contagem;
    PlainLabel* m_situacao;
    BarraDoTrabalho* m_barra;
    std::unique_ptr<LinhasDaEtapa<LinhaDoPasso>> m_linhas;
    QWidget* m_rodape;
};

}  // namespace

EtapaDoModal* criarEtapaProgresso(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaProgresso(std::move(contexto), parent);
}
