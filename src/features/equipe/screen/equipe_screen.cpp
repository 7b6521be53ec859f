#include "features/equipe/screen/equipe_screen.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/spinner.h"
#include "design_system/theme/theme.h"
#include "features/chat_atendimento/views/atendimento_views.h"
#include "features/equipe/screen/dialogo_chamado.h"
#include "features/equipe/screen/equipe_chat_panel.h"
#include "features/equipe/state/equipe_chat_notifier.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "widgets/composer_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using atendimento_views::fonte;
using atendimento_views::tingir;
using equipe_parts::Icone;

namespace {
RoundIconButton* botao(Icone icone, const QString& tip, const char* name, QWidget* parent) {
    auto* b = new RoundIconButton(equipe_parts::caminho(icone), 38, 22, parent);
    b->setTip(tip);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

EquipeScreen::EquipeScreen(EquipeScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("equipeScreen"));
    const auto ds = DornellDesignSystemX::of(this);
    m_janela = new QHBoxLayout(this);
    m_janela->setContentsMargins(0, 0, 0, 0);
    m_janela->setSpacing(0);

    auto* principal = new QWidget(this);
    auto* column = new QVBoxLayout(principal);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* barra = new QWidget(principal);
    barra->setObjectName(QStringLiteral("barraDaEquipe"));
    auto* row = new QHBoxLayout(barra);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    m_voltar = botao(Icone::voltar, QStringLiteral("Voltar ao Hub"), "voltarAoHub", barra);
    connect(m_voltar, &QAbstractButton::clicked, this, [this] {
        if (m_deps.voltar) m_deps.voltar();
    });
    row->addWidget(m_voltar);
    auto* icone = new QLabel(barra);
    icone->setObjectName(QStringLiteral("iconeDaEquipe"));
    row->addWidget(icone);
    auto* titulo = new PlainLabel(QStringLiteral("Visão da equipe"), barra);
    titulo->setObjectName(QStringLiteral("tituloDaEquipe"));
    titulo->setFont(fonte(19, 700));
    row->addWidget(titulo);
    row->addStretch(1);
    m_area = new PlainLabel(barra);
    m_area->setObjectName(QStringLiteral("nomeDaArea"));
    m_area->setFont(fonte(13, 500));
    m_area->hide();
    row->addWidget(m_area);
    m_atualizar = botao(Icone::atualizar, QStringLiteral("Atualizar"), "atualizarEquipe", barra);
    connect(m_atualizar, &QAbstractButton::clicked, this, &EquipeScreen::atualizar);
    row->addWidget(m_atualizar);
    m_botaoChat = botao(Icone::conversaVazia, QStringLiteral("Perguntar sobre a equipe"), "chatDaEquipe", barra);
    connect(m_botaoChat, &QAbstractButton::clicked, this, &EquipeScreen::alternarChat);
    row->addWidget(m_botaoChat);
    column->addWidget(barra);

    m_fila = new QScrollArea(principal);
    m_fila->setObjectName(QStringLiteral("filaDaEquipe"));
    m_fila->setFrameShape(QFrame::NoFrame);
    m_fila->setWidgetResizable(true);
    m_fila->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fila->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fila->viewport()->setAutoFillBackground(false);
    auto* fundo = new QWidget;
    fundo->setAutoFillBackground(false);
    auto* centro = new QHBoxLayout(fundo);
    centro->setContentsMargins(20, 8, 20, 28);
    auto* colunaDoCentro = new QWidget(fundo);
    colunaDoCentro->setMaximumWidth(kLarguraMaxima);
    m_coluna = new QVBoxLayout(colunaDoCentro);
    m_coluna->setContentsMargins(0, 0, 0, 0);
    m_coluna->addStretch(1);  // content goes above it
    centro->addStretch(0);
    centro->addWidget(colunaDoCentro, 1);
    centro->addStretch(0);
    m_fila->setWidget(fundo);
    column->addWidget(m_fila, 1);
    m_janela->addWidget(principal, 1);

    auto restyle = [this, titulo, icone] {
        const auto ds = DornellDesignSystemX::of(this);
        tingir(titulo, ds.colors().onSurface);
        tingir(m_area, ds.colors().onSurfaceVariant);
        icone->setPixmap(equipe_parts::desenho(Icone::grupo, 24, ds.colors().primary, this));
        pintarBotaoChat();
    };
    restyle();
    Q_UNUSED(ds);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this, restyle] {
        restyle();
        m_mostra = Mostra::nada;  // built again in the new colours
        render();
    });
    connect(m_deps.visao, &CachedFetchSignals::changed, this, &EquipeScreen::render);
    // What was shown is someone else's now; nothing loads for the next person
    // from here (the router leaves the screen at a sign-out).
    connect(m_deps.visao, &VisaoDaEquipeProvider::esquecido, this, [this] {
        m_area->hide();
        m_mostra = Mostra::nada;
        auto* vazio = new QWidget;
        trocarConteudo(vazio, Mostra::nada);
    });
    render();
}

EquipeScreen::~EquipeScreen() = default;

void EquipeScreen::atualizar() { m_deps.visao->invalidate(); }

void EquipeScreen::render() {
    const auto& s = m_deps.visao->state();  // starts the load when nothing is held
    const bool temArea = s.value && !s.value->area.isEmpty();
    m_area->setVisible(temArea);
    if (temArea) m_area->setText(s.value->area);

    Mostra alvo = Mostra::carregando;
    if (s.error) alvo = Mostra::falha;
    else if (s.value) alvo = equipe_texts::avisoDaVisao(*s.value) ? Mostra::aviso : Mostra::visao;
    // While a refresh runs, the outcome on screen stays until the new one comes.
    if (s.loading && alvo != Mostra::carregando && alvo == m_mostra) return;

    if (alvo == Mostra::carregando) {
        if (m_mostra == Mostra::carregando) return;
        auto* espera = new QWidget;
        espera->setMinimumHeight(240);
        auto* layout = new QVBoxLayout(espera);
        auto* spinner = new SmallSpinner(32, DornellDesignSystemX::of(this).colors().primary, espera);
        spinner->spinner()->setRunning(true);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        trocarConteudo(espera, alvo);
        return;
    }
    if (alvo == Mostra::falha) {
        trocarConteudo(equipe_parts::aviso(equipe_texts::avisoDeFalha(), m_coluna->parentWidget()), alvo);
        return;
    }
    if (alvo == Mostra::aviso) {
        trocarConteudo(equipe_parts::aviso(*equipe_texts::avisoDaVisao(*s.value), m_coluna->parentWidget()), alvo);
        return;
    }
    mostrarVisao(*s.value);
}

void EquipeScreen::trocarConteudo(QWidget* conteudo, Mostra mostra) {
    if (m_conteudo) {
        m_conteudo->hide();
        m_conteudo->deleteLater();
    }
    m_cartoes.clear();
    m_blocos.clear();
    m_blocosLayout = nullptr;
    m_medicao = nullptr;
    m_conteudo = conteudo;
    m_mostra = mostra;
    conteudo->setParent(m_coluna->parentWidget());
    m_coluna->insertWidget(0, conteudo);
    conteudo->show();
}

void EquipeScreen::mostrarVisao(const VisaoDaEquipe& visao) {
    const auto ds = DornellDesignSystemX::of(this);
    const bool mesmosBlocos = m_mostra == Mostra::visao && m_blocosLayout;
    QList<equipe_parts::BlocoTime*> anteriores = mesmosBlocos ? m_blocos : QList<equipe_parts::BlocoTime*>{};
    // The blocks keep their place (and their unfolded agent) across a new reading.
    for (equipe_parts::BlocoTime* b : anteriores) b->setParent(nullptr);

    auto* conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("visaoDaEquipe"));
    auto* column = new QVBoxLayout(conteudo);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(18);

    auto* resumo = new QHBoxLayout;
    resumo->setSpacing(12);
    QList<equipe_parts::Cartao*> cartoes{
        new equipe_parts::Cartao(QStringLiteral("Abertos"), visao.abertos(), false, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Acima de 30 dias"), visao.acima30(), visao.acima30() > 0, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Acima de 90 dias"), visao.acima90(), visao.acima90() > 0, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Sem atendente"), visao.semAtendente(), visao.semAtendente() > 0,
                                 conteudo)};
    for (auto* c : cartoes) resumo->addWidget(c, 1);
    column->addLayout(resumo);

    auto* blocos = new QVBoxLayout;
    blocos->setSpacing(22);
    QList<equipe_parts::BlocoTime*> novos;
    const bool mostrarNome = visao.times.size() > 1;
    for (int i = 0; i < visao.times.size(); ++i) {
        equipe_parts::BlocoTime* bloco = nullptr;
        if (i < anteriores.size()) {
            bloco = anteriores[i];
            bloco->setParent(conteudo);
            bloco->setTime(visao.times[i], mostrarNome);
        } else {
            bloco = new equipe_parts::BlocoTime(visao.times[i], mostrarNome,
                                                [this](qint64 codigo) { abrirChamado(codigo); }, m_fila,
                                                conteudo);
        }
        novos.append(bloco);
        blocos->addWidget(bloco);
    }
    for (int i = int(visao.times.size()); i < anteriores.size(); ++i) delete anteriores[i];
    column->addLayout(blocos);

    PlainLabel* medicao = nullptr;
    if (visao.medidoEm) {
        medicao = new PlainLabel(equipe_texts::linhaDaMedicao(*visao.medidoEm), conteudo);
        medicao->setObjectName(QStringLiteral("medicao"));
        medicao->setFont(fonte(12));
        medicao->setWordWrap(true);
        tingir(medicao, ds.colors().onSurfaceVariant);
        column->addWidget(medicao);
    }
    column->addStretch(1);

    trocarConteudo(conteudo, Mostra::visao);
    m_cartoes = cartoes;
    m_blocos = novos;
    m_blocosLayout = blocos;
    m_medicao = medicao;
}

void EquipeScreen::abrirChamado(qint64 codigo) {
    if (m_deps.abrirChamado) {
        m_deps.abrirChamado(codigo);
        return;
    }
    detached(abrirDetalheDoChamado(this, *m_deps.repository, *m_deps.person, *m_deps.clock, codigo),
             QStringLiteral("team ticket detail"));
}

void EquipeScreen::alternarChat() {
    if (m_chat) {
        fecharChat();
        return;
    }
    m_chat = new EquipeChatPanel(new EquipeChatNotifier(*m_deps.repository, *m_deps.person),
                                 [this] { fecharChat(); }, this);
    m_janela->addWidget(m_chat);
    m_chat->show();
    m_chat->campo()->setFocus(Qt::OtherFocusReason);
    pintarBotaoChat();
}

void EquipeScreen::fecharChat() {
    if (!m_chat) return;
    const bool tinhaFoco = m_chat->isAncestorOf(focusWidget());
    EquipeChatPanel* chat = m_chat;
    m_chat = nullptr;
    chat->hide();
    // Its own close button may be the one pressing.
    chat->deleteLater();
    pintarBotaoChat();
    if (tinhaFoco) m_botaoChat->setFocus(Qt::OtherFocusReason);
}

void EquipeScreen::pintarBotaoChat() {
    const auto ds = DornellDesignSystemX::of(this);
    m_botaoChat->setSvgPath(equipe_parts::caminho(m_chat ? Icone::conversaCheia : Icone::conversaVazia));
    m_botaoChat->setInk(m_chat ? ds.colors().primary : ds.colors().onSurface);
}
