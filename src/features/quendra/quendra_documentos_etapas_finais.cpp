/*
 * Four factory functions hand back the same blank step, which ignores whatever state it is given
 * and exposes an empty footer, so a caller can treat it like any other EtapaDoModal.
 */
#include "features/quendra/quendra_documentos_etapa.h"

#include <QHBoxLayout>

namespace {

// Placeholder step until the real views land.
class EtapaVazia final : public EtapaDoModal {
public:
    EtapaVazia(ContextoDoModal contexto, QWidget* parent)
        : EtapaDoModal(std::move(contexto), parent), m_rodape(new QWidget(this)) {
        // The footer is the layout's parent, so Qt installs the layout there and deletes it
        // together with the widget.
        new QHBoxLayout(m_rodape);
    }
    void mostrar(const QuendraDocsState&) override {}
    QWidget* rodape() override { return m_rodape; }

private:
    QWidget* m_rodape;
};

} // namespace

EtapaDoModal* criarEtapaChecklist(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaVazia(std::move(contexto), parent);
}
EtapaDoModal* criarEtapaSeletor(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaVazia(std::move(contexto), parent);
}
EtapaDoModal* criarEtapaProgresso(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaVazia(std::move(contexto), parent);
}
EtapaDoModal* criarEtapaDesfecho(ContextoDoModal contexto, QWidget* parent) {
    return new EtapaVazia(std::move(contexto), parent);
}
