/*
 * Shows how a generation job ended and, when its document is available, downloads it and offers to
 * open the saved file. The availability of the document, not the job's status, decides between the
 * finished and the failed wording. The download flag, the saved path and the error texts live in
 * the dialog's shared estado: baixar and abrir change them and then call renderizar to have them
 * shown. Their callbacks can run long after the click, so both check that the dialog is still open
 * before touching that state.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "features/quendra/falha_quendra.h"
#include "features/quendra/quendra_arquivo_salvo.h"
#include "features/quendra/quendra_docs_controller.h"
#include "features/quendra/quendra_documentos_etapa.h"
#include "features/quendra/quendra_documentos_pecas.h"
#include "features/quendra/quendra_saved_files.h"
#include "features/quendra/quendra_view_parts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

namespace {

// Without gaps only the total is named, so 12 steps give "As 12 seções foram redigidas a partir da
// base." With gaps the count from secoesRedigidas comes first, and the verbs follow the number of
// gaps: 1 takes "ficou" and "está marcada", 2 take "ficaram" and "estão marcadas".
QString resumoDoPronto(const EstadoDoTrabalho& t) {
    const QString total = QString::number(t.totalPassos);
    if (t.lacunas.isEmpty()) return QStringLiteral("As ") + total + QStringLiteral(" seções foram redigidas a partir da base.");
    const qsizetype l = t.lacunas.size();
    return QString::number(secoesRedigidas(t)) + QStringLiteral(" de ") + total +
           QStringLiteral(" seções foram redigidas. ") + QString::number(l) + QStringLiteral(" ") +
           (l == 1 ? QStringLiteral("ficou") : QStringLiteral("ficaram")) + QStringLiteral(" sem base documental e ") +
           (l == 1 ? QStringLiteral("está marcada") : QStringLiteral("estão marcadas")) + QStringLiteral(" no documento.");
}

// The section is named only if the failed step's id is found in passos; otherwise the bare reason
// is returned. A reason "Tempo esgotado" with a step titled "Objeto" gives "Tempo esgotado (seção:
// Objeto)".
QString motivoDaFalha(const EstadoDoTrabalho& t) {
    QString motivo = t.erroMotivo.value_or(QStringLiteral("A geração não foi concluída."));
    if (t.erroPasso)
        for (const PassoDoTrabalho& p : t.passos)
            if (p.id == *t.erroPasso) return motivo + QStringLiteral(" (seção: ") + p.titulo + QStringLiteral(")");
    return motivo;
}

const QString kAvisoDoPronto = QStringLiteral(
    "O documento traz a minuta textual. As unidades que dependem de imagem — desenho técnico, foto do produto, "
    "rótulos de embalagem — e a tabela dimensional saem marcadas para preenchimento manual. Confira o apêndice ") +
                               QStringLiteral("\"Fontes por seção\"") +
                               QStringLiteral(" antes de encaminhar: é ali que se vê de onde cada trecho veio.");

// The saved path, or the sentence of why the download failed.
using ResultadoDoDownload = std::variant<QString, QString>;

// Turns the exceptions caught here into text, so the caller handles one kind of result. The
// controller is held by reference while the task is suspended and must outlive it.
QCoro::Task<ResultadoDoDownload> baixarDocumento(QuendraDocsController& controlador) {
    std::optional<QString> caminho;
    QString erro;
    try {
        caminho = co_await controlador.baixar();
    } catch (const FalhaQuendra& e) {
        erro = e.mensagem();
    } catch (const AppError& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // Both alternatives are QString, so only the index tells them apart: 0 carries the path, 1 the
    // error. A bare QString would be ambiguous and would not compile.
    if (caminho) co_return ResultadoDoDownload(std::in_place_index<0>, *caminho);
    co_return ResultadoDoDownload(std::in_place_index<1>, erro);
}

// How the job ended, and the download of a finished document.
class EtapaDesfecho final : public EtapaDoModal {
public:
    EtapaDesfecho(ContextoDoModal contexto, QWidget* parent) : EtapaDoModal(std::move(contexto), parent) {
        const CoresDoQuendra& cores = this->contexto().cores;
        QVBoxLayout* column = conteudoDaEtapa(this, &m_conteudo, 10);

        m_titulo = textoDaEtapa({}, fonteDaEtapa(22, 500, true), cores.titulo, m_conteudo);
        column->addWidget(m_titulo);
        m_texto = textoDaEtapa({}, fonteDaEtapa(13.5), cores.texto, m_conteudo);
        column->addWidget(m_texto);
        m_interrompido = textoDaEtapa(QStringLiteral("O serviço foi reiniciado durante a execução. Pedir de novo resolve."),
                                      fonteDaEtapa(13), withAlpha(cores.texto, 0.7), m_conteudo);
        column->addWidget(m_interrompido);

        m_aviso = new QuendraCaixaTingida(QuendraDocCores::ambar, 0.09, 0.3, m_conteudo);
        auto* aviso = new QVBoxLayout(m_aviso);
        aviso->setContentsMargins(14, 10, 14, 10);
        aviso->addWidget(textoDaEtapa(kAvisoDoPronto, fonteDaEtapa(12.5), cores.texto, m_aviso));
        column->addWidget(m_aviso);

        // Starts with no path and no action; mostrar supplies both once a file has been saved.
        m_salvo = new QuendraArquivoSalvo({}, {}, m_conteudo);
        column->addWidget(m_salvo, 0, Qt::AlignLeft);
        m_erro = textoDaEtapa({}, fonteDaEtapa(12.5, 500), QuendraDocCores::vermelho, m_conteudo);
        column->addWidget(m_erro);

        QHBoxLayout* botoes = nullptr;
        m_rodape = rodapeDaEtapa(this, &botoes);
        m_recomecar = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Gerar outro"),
                                            cores.acento, [this] { recomecar(); }, m_rodape);
        m_baixar = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Baixar .docx"), cores.acento,
                                         {}, m_rodape);
        botoes->addWidget(m_recomecar);
        botoes->addWidget(m_baixar);
    }

    void mostrar(const QuendraDocsState& state) override {
        const EstadoDoModal& estado = contexto().estado;
        const std::optional<EstadoDoTrabalho>& trabalho = state.trabalho;
        const bool pronto = trabalho && trabalho->artefatoDisponivel;
        m_conteudo->setVisible(trabalho.has_value());
        // The footer is set before the early return below, so it is right without a job as well:
        // the retry wording shows and the download button is hidden.
        m_recomecar->setRotulo(pronto ? QStringLiteral("Gerar outro") : QStringLiteral("Tentar de novo"));
        m_baixar->setVisible(pronto);
        m_baixar->setRotulo(estado.baixando ? QStringLiteral("Baixando…") : QStringLiteral("Baixar .docx"));
        // Taking the action away while a download runs keeps a second click from starting another
        // one.
        m_baixar->setAoTocar(estado.baixando ? std::function<void()>() : std::function<void()>([this] { baixar(); }));
        if (!trabalho) return;

        const EstadoDoTrabalho& t = *trabalho;
        if (pronto) {
            m_titulo->setText(QStringLiteral("Documento pronto"));
            m_texto->setText(resumoDoPronto(t));
        } else {
            m_titulo->setText(t.situacao == SituacaoTrabalho::cancelado ? QStringLiteral("Geração cancelada")
                                                                        : QStringLiteral("A geração não foi concluída"));
            m_texto->setText(motivoDaFalha(t));
        }
        // An available document outweighs the interrompido status: the sentence about the restart
        // then stays hidden.
        m_interrompido->setVisible(!pronto && t.situacao == SituacaoTrabalho::interrompido);
        m_aviso->setVisible(pronto);
        m_salvo->setVisible(pronto && estado.arquivoSalvo.has_value());
        if (estado.arquivoSalvo) {
            // Copied so that the chip opens the path it displays, even if estado.arquivoSalvo
            // changes before the click.
            const QString caminho = *estado.arquivoSalvo;
            m_salvo->setCaminho(caminho);
            // Only a document of ours is handed to the program the system picks.
            m_salvo->setAoAbrir(podeAbrirArquivoSalvo(caminho) ? std::function<void()>([this, caminho] { abrir(caminho); })
                                                               : std::function<void()>());
        }
        // A download error takes precedence over an opening error, and either is visible only
        // beside a finished document.
        const std::optional<QString> erro = estado.erroDoDownload ? estado.erroDoDownload : estado.erroAoAbrir;
        m_erro->setVisible(pronto && erro.has_value());
        m_erro->setText(erro.value_or(QString()));
    }

    QWidget* rodape() override { return m_rodape; }

private:
    void recomecar() {
        // The old job is cleared first, so the catalogue is not entered with it still in place.
        contexto().controlador.limparTrabalho();
        contexto().controlador.irAoCatalogo();
    }

    // By value: the re-render below replaces the chip's action that called this.
    void abrir(const QString caminho) {
        // Clears the last opening error and redraws before trying again, so an old message is not
        // taken for the answer to this click.
        contexto().estado.erroAoAbrir.reset();
        contexto().renderizar();
        // Copied out of the context because the callback may run once the step is destroyed. There
        // the QPointer is tested first, for a deleted step, and then aberto, for a closed dialog
        // whose step still exists.
        std::function<bool()> aberto = contexto().aberto;
        abrirArquivoSalvo(caminho, [step = QPointer<EtapaDesfecho>(this), aberto] {
            if (!step || !aberto()) return;
            step->contexto().estado.erroAoAbrir = kSemProgramaParaAbrir;
            step->contexto().renderizar();
        });
    }

    void baixar() {
        EstadoDoModal& estado = contexto().estado;
        // The flag is set and both errors are cleared before the redraw, so the button reads
        // "Baixando…" and has no action by the time the download starts. arquivoSalvo is kept, so
        // a file saved earlier stays on screen meanwhile.
        estado.baixando = true;
        estado.erroDoDownload.reset();
        estado.erroAoAbrir.reset();
        contexto().renderizar();
        // The dialog may close before the file arrives; the file stays saved,
        // but nothing of the closed dialog is touched.
        std::function<bool()> aberto = contexto().aberto;
        // With `this` as the context object, the continuation is dropped if the step is destroyed
        // first, which is what allows the lambda to capture a plain `this`.
        QCoro::connect(baixarDocumento(contexto().controlador), this,
                       [this, aberto](const ResultadoDoDownload& resultado) {
                           if (!aberto()) return;
                           EstadoDoModal& estado = contexto().estado;
                           // Reset on success and failure alike; otherwise the button would stay
                           // without an action.
                           estado.baixando = false;
                           // Only the matching field is written, so a failed repeat leaves the
                           // earlier saved path in place and shows its error beside it.
                           if (resultado.index() == 0) estado.arquivoSalvo = std::get<0>(resultado);
                           else estado.erroDoDownload = std::get<1>(resultado);
                           contexto().renderizar();
                       });
    }

    QWidget* m_conteudo;
    PlainLabel* m_titulo;
    PlainLabel* m_texto;
    PlainLabel* m_interrompido;
    QuendraCaixaTingida* m_aviso;
    QuendraArquivoSalvo* m_salvo;
    PlainLabel* m_erro;
    QWidget* m_rodape;
    QuendraTextButton* m_recomecar;
    QuendraTextButton* m_baixar;
};

}  // namespace

EtapaDoModal* criarEtapaDesfecho(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaDesfecho(std::move(contexto), parent);
}
