/*
 * Shows how a document job ended and lets the user download and open its file. present() redraws
 * the step from two sources: the job inside the docs state, and the ModalState in the context,
 * which holds the download flag, the saved path and the errors. The download and open handlers
 * leave the widgets alone: they change ModalState and call refresh(), once before the asynchronous
 * work starts and again when its answer comes. A late answer first checks that the dialog is still
 * open.
 */
#include "core/async/late_answer_guard.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/data/failure.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/data/saved_files.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

namespace {

QString readySummary(const EstadoDoTrabalho& t) {
    const QString total = QString::number(t.totalPassos);
    if (t.lacunas.isEmpty()) return QStringLiteral("As ") + total + QStringLiteral(" seções foram redigidas a partir da base.");
    // The verbs agree with the number of gaps: one gives "ficou" and "está marcada", two or more
    // give "ficaram" and "estão marcadas".
    const qsizetype l = t.lacunas.size();
    return QString::number(draftedSections(t)) + QStringLiteral(" de ") + total +
           QStringLiteral(" seções foram redigidas. ") + QString::number(l) + QStringLiteral(" ") +
           (l == 1 ? QStringLiteral("ficou") : QStringLiteral("ficaram")) + QStringLiteral(" sem base documental e ") +
           (l == 1 ? QStringLiteral("está marcada") : QStringLiteral("estão marcadas")) + QStringLiteral(" no documento.");
}

QString failureReason(const EstadoDoTrabalho& t) {
    QString motivo = t.erroMotivo.value_or(QStringLiteral("A geração não foi concluída."));
    // The section is named when erroPasso matches the id of a listed step; an id found nowhere
    // leaves the reason as it is.
    if (t.erroPasso)
        for (const PassoDoTrabalho& p : t.passos)
            if (p.id == *t.erroPasso) return motivo + QStringLiteral(" (seção: ") + p.titulo + QStringLiteral(")");
    return motivo;
}

const QString kReadyNote = QStringLiteral(
    "O documento traz a minuta textual. As unidades que dependem de imagem — desenho técnico, foto do produto, "
    "rótulos de embalagem — e a tabela dimensional saem marcadas para preenchimento manual. Confira o apêndice ") +
                               QStringLiteral("\"Fontes por seção\"") +
                               QStringLiteral(" antes de encaminhar: é ali que se vê de onde cada trecho veio.");

// The saved path, or the sentence of why the download failed.
using DownloadResult = std::variant<QString, QString>;

// Failures caught here come back as a value, so the callback in baixar() runs for them too and can
// clear the baixando flag. A coroutine does not copy what a reference parameter refers to: the
// controller must outlive the download.
QCoro::Task<DownloadResult> baixarDocumento(QuendraDocsController& controller) {
    std::optional<QString> caminho;
    QString erro;
    try {
        caminho = co_await controller.baixar();
    } catch (const FalhaQuendra& e) {
        erro = e.mensagem();
    } catch (const AppError& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // Both alternatives are QString, so only the index tells a path (0) from an error (1);
    // std::get by type would not compile.
    if (caminho) co_return DownloadResult(std::in_place_index<0>, *caminho);
    co_return DownloadResult(std::in_place_index<1>, erro);
}

// How the job ended, and the download of a finished document.
class OutcomeStep final : public DialogStep {
public:
    OutcomeStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        // The parameter hides the context() method and has just been moved from, hence the
        // explicit this.
        const CoresDoQuendra& cores = this->context().cores;
        QVBoxLayout* column = stepBody(this, &m_conteudo, 10);

        m_titulo = stepText({}, stepFont(22, 500, true), cores.titulo, m_conteudo);
        column->addWidget(m_titulo);
        m_texto = stepText({}, stepFont(13.5), cores.texto, m_conteudo);
        column->addWidget(m_texto);
        m_interrompido = stepText(QStringLiteral("O serviço foi reiniciado durante a execução. Pedir de novo resolve."),
                                      stepFont(13), withAlpha(cores.texto, 0.7), m_conteudo);
        column->addWidget(m_interrompido);

        m_aviso = new QuendraTintedBox(DialogColors::amber, 0.09, 0.3, m_conteudo);
        auto* aviso = new QVBoxLayout(m_aviso);
        aviso->setContentsMargins(14, 10, 14, 10);
        aviso->addWidget(stepText(kReadyNote, stepFont(12.5), cores.texto, m_aviso));
        column->addWidget(m_aviso);

        m_savedFile = new QuendraArquivoSalvo({}, {}, m_conteudo);
        column->addWidget(m_savedFile, 0, Qt::AlignLeft);
        m_erro = stepText({}, stepFont(12.5, 500), DialogColors::red, m_conteudo);
        column->addWidget(m_erro);

        QHBoxLayout* buttons = nullptr;
        m_rodape = stepFooter(this, &buttons);
        m_startOver = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Gerar outro"),
                                            cores.acento, [this] { startOver(); }, m_rodape);
        // Starts without a handler; present() sets one according to the download's state.
        m_baixar = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Baixar .docx"), cores.acento,
                                         {}, m_rodape);
        buttons->addWidget(m_startOver);
        buttons->addWidget(m_baixar);
    }

    void present(const QuendraDocsState& state) override {
        const ModalState& estado = context().estado;
        const std::optional<EstadoDoTrabalho>& trabalho = state.trabalho;
        // The artefact's availability decides, not situacao: a job marked cancelled that has a
        // file is shown as ready.
        const bool ready = trabalho && trabalho->artefatoDisponivel;
        // The footer buttons are set before the return below because they stay in use without a
        // job; the content is then hidden, and its labels keep their old texts.
        m_conteudo->setVisible(trabalho.has_value());
        m_startOver->setLabel(ready ? QStringLiteral("Gerar outro") : QStringLiteral("Tentar de novo"));
        m_baixar->setVisible(ready);
        m_baixar->setLabel(estado.baixando ? QStringLiteral("Baixando…") : QStringLiteral("Baixar .docx"));
        // An empty handler during a download keeps a second press from calling baixar() again.
        m_baixar->setOnPress(estado.baixando ? std::function<void()>() : std::function<void()>([this] { baixar(); }));
        if (!trabalho) return;

        const EstadoDoTrabalho& t = *trabalho;
        if (ready) {
            m_titulo->setText(QStringLiteral("Documento pronto"));
            m_texto->setText(readySummary(t));
        } else {
            m_titulo->setText(t.situacao == SituacaoTrabalho::cancelado ? QStringLiteral("Geração cancelada")
                                                                        : QStringLiteral("A geração não foi concluída"));
            m_texto->setText(failureReason(t));
        }
        m_interrompido->setVisible(!ready && t.situacao == SituacaoTrabalho::interrompido);
        m_aviso->setVisible(ready);
        m_savedFile->setVisible(ready && estado.arquivoSalvo.has_value());
        if (estado.arquivoSalvo) {
            // A copy for the handler to capture, as a later download puts another path in
            // arquivoSalvo.
            const QString caminho = *estado.arquivoSalvo;
            m_savedFile->setPath(caminho);
            // Only a document of ours is handed to the program the system picks.
            m_savedFile->setOnOpen(canOpenSavedFile(caminho) ? std::function<void()>([this, caminho] { abrir(caminho); })
                                                               : std::function<void()>());
        }
        // One label serves both errors, and the download's wins over the one from opening.
        const std::optional<QString> erro = estado.erroDoDownload ? estado.erroDoDownload : estado.openError;
        m_erro->setVisible(ready && erro.has_value());
        m_erro->setText(erro.value_or(QString()));
    }

    QWidget* rodape() override { return m_rodape; }

private:
    void startOver() { context().controller.startOver(); }

    // By value: the re-render below replaces the chip's action that called this.
    void abrir(const QString caminho) {
        // Cleared and redrawn first, so the message of an earlier attempt is gone while the file
        // opens.
        context().estado.openError.reset();
        context().refresh();
        std::function<bool()> isOpen = context().isOpen;
        openSavedFile(caminho, [this, alive = m_guard.ticket(), isOpen] {
            // Both checks come before this is used: the ticket covers the step, isOpen() the
            // dialog. isOpen is a captured copy, so calling it needs nothing from the step.
            if (!alive || !isOpen()) return;
            context().estado.openError = kNoProgramToOpen;
            context().refresh();
        });
    }

    void baixar() {
        ModalState& estado = context().estado;
        // Raised before refresh(), so that redraw already shows "Baixando…" and takes the handler
        // off. arquivoSalvo is left alone: the chip of an earlier download stays, even if this one
        // fails.
        estado.baixando = true;
        estado.erroDoDownload.reset();
        estado.openError.reset();
        context().refresh();
        // The dialog may close before the file arrives; the file stays saved,
        // but nothing of the closed dialog is touched.
        std::function<bool()> isOpen = context().isOpen;
        QCoro::connect(baixarDocumento(context().controller), this,
                       [this, isOpen](const DownloadResult& result) {
                           if (!isOpen()) return;
                           // Looked up after the check above rather than captured from baixar(),
                           // so no reference to the state is held across the wait.
                           ModalState& estado = context().estado;
                           estado.baixando = false;
                           if (result.index() == 0) estado.arquivoSalvo = std::get<0>(result);
                           else estado.erroDoDownload = std::get<1>(result);
                           context().refresh();
                       });
    }

    QWidget* m_conteudo;
    PlainLabel* m_titulo;
    PlainLabel* m_texto;
    PlainLabel* m_interrompido;
    QuendraTintedBox* m_aviso;
    QuendraArquivoSalvo* m_savedFile;
    PlainLabel* m_erro;
    QWidget* m_rodape;
    QuendraTextButton* m_startOver;
    QuendraTextButton* m_baixar;
    // Members are destroyed in reverse order of declaration, so a field added below this one would
    // go before the guard.
    LateAnswerGuard m_guard;  // last: goes first
};

}  // namespace

// OutcomeStep is local to this file; callers work with it through DialogStep.
DialogStep* makeOutcomeStep(StepContext context, QWidget* parent) {
    return new OutcomeStep(std::move(context), parent);
}
