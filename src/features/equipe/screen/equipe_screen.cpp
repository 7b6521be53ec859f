/*
 * Lays out the team page and keeps its scrolled content in step with what the provider holds.
 * Signals from the provider and the theme host lead to render(), which turns the provider's state
 * into one Shown value and hands a newly built widget to replaceContent(), the one place where
 * content is swapped. A new reading moves the existing team blocks into the new content, so
 * unfolded agents survive it. The chat panel sits beside the scroll and opens and closes apart
 * from render().
 */
#include "features/equipe/screen/equipe_screen.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/spinner.h"
#include "design_system/theme/theme.h"
#include "features/chat_atendimento/views/service_desk_views.h"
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

using service_desk_views::themeFont;
using service_desk_views::tint;
using equipe_parts::Icon;

namespace {
RoundIconButton* iconButton(Icon icon, const QString& tip, const char* name, QWidget* parent) {
    auto* b = new RoundIconButton(equipe_parts::iconPath(icon), 38, 22, parent);
    b->setTip(tip);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

EquipeScreen::EquipeScreen(EquipeScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("equipeScreen"));
    const auto ds = DornellDesignSystemX::of(this);
    m_window = new QHBoxLayout(this);
    m_window->setContentsMargins(0, 0, 0, 0);
    m_window->setSpacing(0);

    auto* mainArea = new QWidget(this);
    auto* column = new QVBoxLayout(mainArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* barra = new QWidget(mainArea);
    barra->setObjectName(QStringLiteral("barraDaEquipe"));
    auto* row = new QHBoxLayout(barra);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    m_backButton = iconButton(Icon::back, QStringLiteral("Voltar ao Hub"), "voltarAoHub", barra);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] {
        if (m_deps.goBack) m_deps.goBack();
    });
    row->addWidget(m_backButton);
    auto* icon = new QLabel(barra);
    icon->setObjectName(QStringLiteral("iconeDaEquipe"));
    row->addWidget(icon);
    auto* titulo = new PlainLabel(QStringLiteral("Visão da equipe"), barra);
    titulo->setObjectName(QStringLiteral("tituloDaEquipe"));
    titulo->setFont(themeFont(19, 700));
    row->addWidget(titulo);
    row->addStretch(1);
    m_area = new PlainLabel(barra);
    m_area->setObjectName(QStringLiteral("nomeDaArea"));
    m_area->setFont(themeFont(13, 500));
    m_area->hide();
    row->addWidget(m_area);
    m_refreshButton = iconButton(Icon::refresh, QStringLiteral("Atualizar"), "atualizarEquipe", barra);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &EquipeScreen::refresh);
    row->addWidget(m_refreshButton);
    m_chatButton = iconButton(Icon::chatEmpty, QStringLiteral("Perguntar sobre a equipe"), "chatDaEquipe", barra);
    connect(m_chatButton, &QAbstractButton::clicked, this, &EquipeScreen::toggleChat);
    row->addWidget(m_chatButton);
    column->addWidget(barra);

    m_fila = new QScrollArea(mainArea);
    m_fila->setObjectName(QStringLiteral("filaDaEquipe"));
    m_fila->setFrameShape(QFrame::NoFrame);
    m_fila->setWidgetResizable(true);
    // A bar that is there at any length keeps the viewport's width fixed, so the text does not
    // rewrap when unfolding an agent makes the page taller.
    m_fila->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fila->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fila->viewport()->setAutoFillBackground(false);
    auto* background = new QWidget;
    background->setAutoFillBackground(false);
    auto* centreRow = new QHBoxLayout(background);
    centreRow->setContentsMargins(20, 8, 20, 28);
    auto* centreColumn = new QWidget(background);
    centreColumn->setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(centreColumn);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addStretch(1);  // content goes above it
    // The column has the whole stretch but stops at kMaxWidth, and the two empty stretches share
    // what is left. With a viewport 1000 wide, the margins leave 960, the column takes 860 and 50
    // stays free on either side.
    centreRow->addStretch(0);
    centreRow->addWidget(centreColumn, 1);
    centreRow->addStretch(0);
    m_fila->setWidget(background);
    column->addWidget(m_fila, 1);
    m_window->addWidget(mainArea, 1);

    // A pixmap keeps the colour it was drawn with, so this runs once now and again at each theme
    // change. It uses m_area and m_chatButton, which must exist by then.
    auto restyle = [this, titulo, icon] {
        const auto ds = DornellDesignSystemX::of(this);
        tint(titulo, ds.colors().onSurface);
        tint(m_area, ds.colors().onSurfaceVariant);
        icon->setPixmap(equipe_parts::iconPixmap(Icon::group, 24, ds.colors().primary, this));
        paintChatButton();
    };
    restyle();
    Q_UNUSED(ds);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this, restyle] {
        restyle();
        m_shown = Shown::nothing;  // built again in the new colours
        render();
    });
    connect(m_deps.visao, &CachedFetchSignals::changed, this, &EquipeScreen::render);
    // What was shown is someone else's now; nothing loads for the next person
    // from here (the router leaves the screen at a sign-out).
    connect(m_deps.visao, &VisaoDaEquipeProvider::dropped, this, [this] {
        // The content is emptied directly, without render(), because render() reads the provider's
        // state and that read would start a load.
        m_area->hide();
        m_shown = Shown::nothing;
        auto* vazio = new QWidget;
        replaceContent(vazio, Shown::nothing);
    });
    render();
}

EquipeScreen::~EquipeScreen() = default;

void EquipeScreen::refresh() { m_deps.visao->invalidate(); }

void EquipeScreen::render() {
    const auto& s = m_deps.visao->state();  // starts the load when nothing is held
    const bool hasArea = s.value && !s.value->area.isEmpty();
    m_area->setVisible(hasArea);
    if (hasArea) m_area->setText(s.value->area);

    // An error wins over a value still held, and a value counts as a notice when noticeForView()
    // returns one. If a refresh runs while the view's value is still held, the target equals
    // m_shown and the return below leaves the page untouched.
    Shown target = Shown::loading;
    if (s.error) target = Shown::failure;
    else if (s.value) target = equipe_texts::noticeForView(*s.value) ? Shown::notice : Shown::view;
    // While a refresh runs, the outcome on screen stays until the new one comes.
    if (s.loading && target != Shown::loading && target == m_shown) return;

    if (target == Shown::loading) {
        if (m_shown == Shown::loading) return;
        auto* waiting = new QWidget;
        waiting->setMinimumHeight(240);
        auto* layout = new QVBoxLayout(waiting);
        auto* spinner = new SmallSpinner(32, DornellDesignSystemX::of(this).colors().primary, waiting);
        spinner->spinner()->setRunning(true);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        replaceContent(waiting, target);
        return;
    }
    if (target == Shown::failure) {
        replaceContent(equipe_parts::aviso(equipe_texts::failureNotice(), m_column->parentWidget()), target);
        return;
    }
    if (target == Shown::notice) {
        replaceContent(equipe_parts::aviso(*equipe_texts::noticeForView(*s.value), m_column->parentWidget()), target);
        return;
    }
    showView(*s.value);
}

// Takes ownership of `conteudo` and puts it at index 0, above the closing stretch. The old content
// is hidden at once because it stays in the layout until the event loop deletes it; the deferred
// delete lets a handler still running inside it finish.
void EquipeScreen::replaceContent(QWidget* conteudo, Shown shown) {
    if (m_conteudo) {
        m_conteudo->hide();
        m_conteudo->deleteLater();
    }
    // These point into the outgoing content and would dangle once it is deleted; showView() fills
    // them again after this call.
    m_cards.clear();
    m_teamBlocks.clear();
    m_blocksLayout = nullptr;
    m_measuredAtLabel = nullptr;
    m_conteudo = conteudo;
    m_shown = shown;
    conteudo->setParent(m_column->parentWidget());
    m_column->insertWidget(0, conteudo);
    conteudo->show();
}

// Builds a whole new content widget for a reading, but carries over the team blocks of the view on
// screen. They are detached from the old content first, since replaceContent() deletes it with all
// its children.
void EquipeScreen::showView(const VisaoDaEquipe& visao) {
    const auto ds = DornellDesignSystemX::of(this);
    const bool sameBlocks = m_shown == Shown::view && m_blocksLayout;
    QList<equipe_parts::BlocoTime*> previous = sameBlocks ? m_teamBlocks : QList<equipe_parts::BlocoTime*>{};
    // The blocks keep their place (and their unfolded agent) across a new reading.
    for (equipe_parts::BlocoTime* b : previous) b->setParent(nullptr);

    auto* conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("visaoDaEquipe"));
    auto* column = new QVBoxLayout(conteudo);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(18);

    auto* resumo = new QHBoxLayout;
    resumo->setSpacing(12);
    // The last three turn red as soon as their count is above zero: acima30() at 0 stays plain, at
    // 1 it is red. The total of open tickets is not highlighted.
    QList<equipe_parts::Cartao*> cards{
        new equipe_parts::Cartao(QStringLiteral("Abertos"), visao.abertos(), false, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Acima de 30 dias"), visao.acima30(), visao.acima30() > 0, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Acima de 90 dias"), visao.acima90(), visao.acima90() > 0, conteudo),
        new equipe_parts::Cartao(QStringLiteral("Sem atendente"), visao.semAtendente(), visao.semAtendente() > 0,
                                 conteudo)};
    for (auto* c : cards) resumo->addWidget(c, 1);
    column->addLayout(resumo);

    auto* teamBlocks = new QVBoxLayout;
    teamBlocks->setSpacing(22);
    QList<equipe_parts::BlocoTime*> fresh;
    const bool mostrarNome = visao.times.size() > 1;
    for (int i = 0; i < visao.times.size(); ++i) {
        equipe_parts::BlocoTime* bloco = nullptr;
        // Blocks are matched by position, not by team. With three blocks held and two teams read,
        // blocks 0 and 1 take the new readings and the loop below deletes block 2; with two held
        // and three read, the third is built.
        if (i < previous.size()) {
            bloco = previous[i];
            bloco->setParent(conteudo);
            bloco->setTime(visao.times[i], mostrarNome);
        } else {
            bloco = new equipe_parts::BlocoTime(visao.times[i], mostrarNome,
                                                [this](qint64 codigo) { openTicket(codigo); }, m_fila,
                                                conteudo);
        }
        fresh.append(bloco);
        teamBlocks->addWidget(bloco);
    }
    // The surplus blocks have had no parent since they were detached, so nothing else would delete
    // them.
    for (int i = int(visao.times.size()); i < previous.size(); ++i) delete previous[i];
    column->addLayout(teamBlocks);

    PlainLabel* measuredAtLabel = nullptr;
    if (visao.medidoEm) {
        measuredAtLabel = new PlainLabel(equipe_texts::measuredAtLine(*visao.medidoEm), conteudo);
        measuredAtLabel->setObjectName(QStringLiteral("medicao"));
        measuredAtLabel->setFont(themeFont(12));
        measuredAtLabel->setWordWrap(true);
        tint(measuredAtLabel, ds.colors().onSurfaceVariant);
        column->addWidget(measuredAtLabel);
    }
    column->addStretch(1);

    replaceContent(conteudo, Shown::view);
    // Set after replaceContent(), which clears these fields; filled earlier, they would be lost
    // and the next reading could not reuse the blocks.
    m_cards = cards;
    m_teamBlocks = fresh;
    m_blocksLayout = teamBlocks;
    m_measuredAtLabel = measuredAtLabel;
}

void EquipeScreen::openTicket(qint64 codigo) {
    // A callback in the deps replaces the dialog entirely. Without one, the repository, person and
    // clock are dereferenced here and must be set.
    if (m_deps.openTicket) {
        m_deps.openTicket(codigo);
        return;
    }
    detached(abrirDetalheDoChamado(this, *m_deps.repository, *m_deps.person, *m_deps.clock, codigo),
             QStringLiteral("team ticket detail"));
}

void EquipeScreen::toggleChat() {
    if (m_chat) {
        closeChat();
        return;
    }
    // Each opening makes a new panel with a new notifier, so the conversation starts empty after a
    // close. The repository and the person must be set in the deps.
    m_chat = new EquipeChatPanel(new EquipeChatNotifier(*m_deps.repository, *m_deps.person),
                                 [this] { closeChat(); }, this);
    m_window->addWidget(m_chat);
    m_chat->show();
    m_chat->input()->setFocus(Qt::OtherFocusReason);
    paintChatButton();
}

void EquipeScreen::closeChat() {
    if (!m_chat) return;
    // Asked before the panel is hidden, since hiding moves the focus away from it.
    const bool hadFocus = m_chat->isAncestorOf(focusWidget());
    EquipeChatPanel* chat = m_chat;
    // Cleared by hand because the QPointer would stay set until the deferred delete runs;
    // paintChatButton() and chatAberto() must already see the chat as closed.
    m_chat = nullptr;
    chat->hide();
    // Its own close button may be the one pressing.
    chat->deleteLater();
    paintChatButton();
    if (hadFocus) m_chatButton->setFocus(Qt::OtherFocusReason);
}

void EquipeScreen::paintChatButton() {
    const auto ds = DornellDesignSystemX::of(this);
    m_chatButton->setSvgPath(equipe_parts::iconPath(m_chat ? Icon::chatFilled : Icon::chatEmpty));
    m_chatButton->setInk(m_chat ? ds.colors().primary : ds.colors().onSurface);
}
