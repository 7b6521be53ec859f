/*
 * Drives the team screen, its chat panel and its ticket dialog through real widgets against an
 * in-process server. Before a test function runs, a new signed-in fixture supplies the services
 * and the server; the test then scripts or seeds answers, opens the screen, acts by mouse,
 * keyboard or direct calls, and reads back widgets, colours and the requests received. Answers
 * arrive through the event loop, so results that depend on them are polled, while plain checks
 * right after an action pin what must happen at once. Scripts and the dialog switch have to be set
 * before the action that uses them, usually before the screen opens.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "dev_server.h"
#include "features/equipe/screen/dialogo_chamado.h"
#include "features/equipe/screen/equipe_chat_panel.h"
#include "features/equipe/screen/equipe_parts.h"
#include "features/equipe/screen/equipe_screen.h"
#include "features/equipe/data/equipe_repository.h"
#include "features/equipe/state/equipe_texts.h"
#include "features/equipe/state/ticket_detail_notifier.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/composer_field.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;
using namespace equipe_parts;

// Lets Brightness travel through QVariant, which the data tables with a brightness column need for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Brightness)

namespace {
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;
const QString kVisao = u"/api/equipe/visao"_qs;
const QString kChat = u"/api/equipe/chat"_qs;

// Finds the notice title by object name and skips hidden labels. With no visible notice it returns
// an empty string, so callers can poll it until the expected title appears.
QString avisoTitulo(QWidget* root) {
    for (QLabel* l : root->findChildren<QLabel*>(u"avisoTitulo"_qs))
        if (l->isVisible()) return l->text();
    return {};
}

// Looks a row up by the short name, the part before the bar. Unfolding rebuilds the rows, so tests
// call this again after a toggle instead of keeping the earlier pointer. Returns null when no row
// matches.
AgentRow* rowOf(BlocoTime* bloco, const QString& shortName) {
    for (AgentRow* l : bloco->rows())
        if (l->fila().nomeCurto() == shortName) return l;
    return nullptr;
}

// Prefixes the text with the bubble's object name, so one list comparison checks order, wording
// and kind together: the person's question, the agent's answer or an error.
QStringList bubbleTexts(EquipeChatPanel* chat) {
    QStringList out;
    for (PlainLabel* b : chat->bubbles()) out << b->objectName() + u": "_qs + b->text();
    return out;
}
}  // namespace

// QtTest reuses one object of this class for all its test functions, so whatever a test changes in
// these members has to be reset in init().
class TestEquipeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    QList<qint64> abertos;  // tickets whose detail was asked for
    // Read by openScreen() alone, so it must be set before that call. When false, a clicked ticket
    // is recorded in abertos; when true, no callback is given and the click opens a DialogoChamado
    // under the screen's window.
    bool useDialog = false;

    // The screen holds pointers into the fixture's services and a callback that captures this test
    // object. It therefore has to be destroyed before cleanup() drops the fixture, which holds as
    // long as tests keep it in a local variable.
    std::unique_ptr<EquipeScreen> openScreen() {
        EquipeScreenDeps deps;
        deps.visao = &fx->services().visaoDaEquipe();
        deps.repository = &fx->services().equipeRepository();
        deps.person = &fx->services().signedInPerson();
        deps.clock = &fx->services().clock();
        deps.goBack = [] {};
        if (!useDialog) deps.openTicket = [this](qint64 codigo) { abertos << codigo; };
        auto screen = std::make_unique<EquipeScreen>(std::move(deps));
        screen->resize(1180, 860);
        screen->show();
        return screen;
    }
    // Makes a new notifier for one dialog. Both callers hand the raw pointer straight to the
    // DialogoChamado constructor and do not delete it themselves.
    TicketDetailNotifier* detail() {
        return new TicketDetailNotifier(fx->services().equipeRepository(), fx->services().signedInPerson());
    }
    // Runs the event loop for up to 10 seconds until the view is on screen, and returns false on a
    // timeout. If a view is already shown it returns at once, so after a refresh it does not prove
    // that the new answer has landed.
    bool showsView(EquipeScreen* s) {
        return QTest::qWaitFor([s] { return s->shown() == EquipeScreen::Shown::view; }, 10000);
    }
    // Expected colours are taken from the theme in use and not written as literals, so the same
    // check serves the light and the dark runs.
    const StatusPalette& status() const { return painttest::theme().status; }
    const ColorScheme& colors() const { return painttest::theme().colors; }

private Q_SLOTS:
    // Runs before each test function and before each row of a data table. The theme comes first,
    // so that widgets are built under it, and the new fixture gives fresh request counts and
    // scripts. If a QVERIFY fails here, QtTest does not run the test function.
    void init() {
        painttest::useTheme(Brightness::Light);
        abertos.clear();
        useDialog = false;
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn(kRafael));
    }
    // The test's local screens are already gone at this point, so nothing still points into the
    // services being destroyed.
    void cleanup() { fx.reset(); }

    void showsTheAreaAndItsTeams() {
        auto s = openScreen();
        // Checked before any event is processed: the screen starts in its loading state, and the
        // answer can come only once the loop runs.
        QVERIFY(s->shown() == EquipeScreen::Shown::loading);
        QVERIFY(showsView(s.get()));
        QCOMPARE(s->areaNameLabel()->text(), u"Tecnologia da Informação"_qs);
        QVERIFY(s->areaNameLabel()->isVisible());
        QCOMPARE(s->cards().size(), 4);
        QStringList cards;
        // Folds label, number and highlight into one string, such as "Acima de 30 dias=13!", where
        // the mark stands for destaque().
        for (Cartao* c : s->cards()) cards << u"%1=%2%3"_qs.arg(c->label()).arg(c->numero()).arg(c->destaque() ? "!" : "");
        // The total of 24 is the first team's 9 + 5 + 4 + 3 + 1 + 0 open tickets plus the 2 of the
        // second team.
        QCOMPARE(cards, (QStringList{u"Abertos=24"_qs, u"Acima de 30 dias=13!"_qs, u"Acima de 90 dias=2!"_qs,
                                       u"Sem atendente=4!"_qs}));
        COMPARE_COLOR(s->cards()[0]->numberColor(), colors().onSurface);
        COMPARE_COLOR(s->cards()[3]->numberColor(), status().danger.ink);
        QCOMPARE(s->teamBlocks().size(), 2);
        // Headers exist here because there are two teams; oneTeamHasNoHeader covers the other
        // case.
        for (BlocoTime* b : s->teamBlocks()) QVERIFY(b->cabecalho() && b->cabecalho()->isVisible());
        QCOMPARE(s->teamBlocks()[1]->cabecalho()->findChild<QLabel*>(u"abertosDoTime"_qs)->text(), u"2 abertos"_qs);
        QCOMPARE(s->measuredAtLabel()->text(), u"Números medidos em 14:05. Use o botão de atualizar para refazer a conta."_qs);
        // By urgency: medians 65, 60, 59, 30, 29, 0.
        QStringList order;
        for (AgentRow* l : s->teamBlocks()[0]->rows()) order << l->fila().nomeCurto();
        // This order goes by falling median age and differs from the chart's, which goes by number
        // of open tickets.
        QCOMPARE(order, (QStringList{u"Ubaldo Ferraz"_qs, u"Marta Quintela"_qs, u"Sem atendente"_qs,
                                     u"Sílvio Prates"_qs, u"Noemi Arruda"_qs, u"Otávio Lins"_qs}));
        // Reopened: the held view, without a new request.
        s.reset();
        auto again = openScreen();
        // There is no wait on purpose: the provider outlives the first screen, so the second one
        // must show the view straight from its constructor and show().
        QVERIFY(again->shown() == EquipeScreen::Shown::view);
        QCOMPARE(fx->server().requestsTo(kVisao).size(), 1);
    }

    void oneTeamHasNoHeader() {
        // A sparse answer: the area is empty, the time of measurement is missing and the agent has
        // no age figures. The view must still build.
        fx->server().script("GET", kVisao, DevScript::answer(200, R"({"area": "", "times": [{"nome": "Só",
            "pessoas": [{"nome": "Ana|1", "abertos": 1, "chamados": [{"codigo": 1}]}]}]})"));
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        QCOMPARE(s->teamBlocks().size(), 1);
        QVERIFY(!s->teamBlocks()[0]->cabecalho());
        QVERIFY(!s->areaNameLabel()->isVisible());
        // This label is not created at all without a measurement time, so the check is for null;
        // the area label exists but is hidden.
        QVERIFY(!s->measuredAtLabel());
        QCOMPARE(s->teamBlocks()[0]->rows()[0]->resumo(), u"1 aberto"_qs);
    }

    // The rows fix the precedence of the notices. A 404 has its own text and a 500 the general
    // one. Within a 200, "indisponivel" beats "sem_permissao", which beats "sem_area", which beats
    // the empty list of teams.
    void notices_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("titulo");
        const QString chamadex = u"Não consegui consultar o Chamadex agora."_qs;
        QTest::newRow("404") << QByteArray("{}") << 404 << u"Servidor ainda não atualizado."_qs;
        QTest::newRow("500") << QByteArray("{}") << 500 << u"Não foi possível carregar a fila da equipe."_qs;
        QTest::newRow("all flags") << QByteArray(R"({"indisponivel": true, "sem_permissao": true, "sem_area": true})")
                                   << 200 << chamadex;
        QTest::newRow("unavailable, no right") << QByteArray(R"({"indisponivel": true, "sem_permissao": true})") << 200
                                               << chamadex;
        QTest::newRow("no right, no area") << QByteArray(R"({"sem_permissao": true, "sem_area": true})") << 200
                                           << u"Você não tem acesso a esta tela."_qs;
        // The flag wins even though teams came along, so the teams must not be drawn.
        QTest::newRow("no area, with teams")
            << QByteArray(R"({"sem_area": true, "times": [{"nome": "A"}]})") << 200
            << u"Não consegui descobrir a sua área."_qs;
        QTest::newRow("no teams") << QByteArray(R"({"area": "TI", "times": []})") << 200
                                  << u"Nenhum chamado aberto na sua área."_qs;
    }
    void notices() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, titulo);
        fx->server().script("GET", kVisao, DevScript::answer(status, body));
        auto s = openScreen();
        // Polled because the notice appears after the reply. Until then avisoTitulo() returns an
        // empty string or the title of another notice, and the comparison is tried again.
        QTRY_COMPARE(avisoTitulo(s.get()), titulo);
        QVERIFY(s->teamBlocks().isEmpty());
        QVERIFY(s->cards().isEmpty());
    }

    void noRightNoticeText() {
        // Uses the seed's own scenario instead of a scripted body, so the server decides how a
        // refusal looks.
        fx->server().seed().equipe.cenario = DevEquipeSeed::Cenario::semPermissao;
        auto s = openScreen();
        QTRY_COMPARE(avisoTitulo(s.get()), u"Você não tem acesso a esta tela."_qs);
        QCOMPARE(s->findChild<QLabel*>(u"avisoTexto"_qs)->text(),
                 u"A permissão \"Visão da equipe (gestor)\" é concedida pessoa por pessoa, na tela de Permissões, por um "
                 "administrador."_qs);
    }

    // The outcome on screen stays while a refresh runs; a failed refresh shows the error notice
    // and keeps the area's name.
    void refreshKeepsWhatIsShown() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        // Kept to compare identity: during the refresh the very same content widget must stay, not
        // an equal one built anew.
        QWidget* before = s->conteudo();
        DevScript slow = DevScript::answer(500, R"({"detail": "x"})");
        // The delay leaves time to look at the screen while the request is still out.
        slow.delay = 300ms;
        fx->server().script("GET", kVisao, slow);
        s->refreshButton()->click();
        // Read right after click(), so the provider has to enter its loading state synchronously.
        QVERIFY(fx->services().visaoDaEquipe().state().loading);
        QCOMPARE(s->conteudo(), before);
        QVERIFY(s->shown() == EquipeScreen::Shown::view);
        QTRY_VERIFY(s->shown() == EquipeScreen::Shown::failure);
        QCOMPARE(avisoTitulo(s.get()), u"Não foi possível carregar a fila da equipe."_qs);
        QVERIFY(s->areaNameLabel()->isVisible());
        // Without the script the server answers from its seed again, and the next refresh can
        // succeed.
        fx->server().clearScripts();
        s->refreshButton()->click();
        QVERIFY(s->shown() == EquipeScreen::Shown::failure);  // no spinner
        QVERIFY(showsView(s.get()));
    }

    void unfoldsOneAgentAtATime() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        BlocoTime* bloco = s->teamBlocks()[0];
        // This pointer is used only up to the click. Afterwards the rows are rebuilt, hence the
        // rowOf() calls further down.
        AgentRow* ubaldo = rowOf(bloco, u"Ubaldo Ferraz"_qs);
        QVERIFY(ubaldo->expandable());
        QVERIFY(!rowOf(bloco, u"Noemi Arruda"_qs)->expandable());  // 3 open, no list
        QVERIFY(!rowOf(bloco, u"Noemi Arruda"_qs)->isEnabled());
        QTest::mouseClick(ubaldo, Qt::LeftButton);
        QTRY_VERIFY(bloco->expandido().has_value());
        // The block remembers the full name with its code, while the rows are looked up by the
        // short name.
        QCOMPARE(*bloco->expandido(), u"Ubaldo Ferraz|0042"_qs);
        QCOMPARE(bloco->chamados().size(), 5);
        QVERIFY(rowOf(bloco, u"Ubaldo Ferraz"_qs)->expandido());
        // Another row unfolds alone; the same row again folds it.
        QTest::mouseClick(rowOf(bloco, u"Marta Quintela"_qs), Qt::LeftButton);
        // Going from five tickets to one shows that the first agent's list was replaced and not
        // added to.
        QTRY_COMPARE(bloco->chamados().size(), 1);
        QVERIFY(!rowOf(bloco, u"Ubaldo Ferraz"_qs)->expandido());
        QTest::mouseClick(rowOf(bloco, u"Marta Quintela"_qs), Qt::LeftButton);
        QTRY_VERIFY(!bloco->expandido().has_value());
        QVERIFY(bloco->chamados().isEmpty());
        // The other team's block is its own.
        QVERIFY(!s->teamBlocks()[1]->expandido());
    }

    void unfoldingSurvivesARefresh() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        s->teamBlocks()[1]->toggle(u"Thiago Albuquerque|0007"_qs);
        s->refreshButton()->click();
        // Three waits in order: the second request has arrived, the provider has finished loading,
        // and the view is shown. showsView() alone could pass at once on the view from before the
        // refresh.
        QTRY_COMPARE(fx->server().requestsTo(kVisao).size(), 2);
        QTRY_VERIFY(!fx->services().visaoDaEquipe().state().loading);
        QVERIFY(showsView(s.get()));
        // value_or() turns a lost unfolding into a failed comparison instead of reading an empty
        // optional.
        QCOMPARE(s->teamBlocks()[0]->expandido().value_or(QString()), u"Ubaldo Ferraz|0042"_qs);
        QCOMPARE(s->teamBlocks()[0]->chamados().size(), 5);
        // The teams swap places: each place keeps its unfolded name, which the new team lacks.
        Json visao = fx->server().seed().equipe.visao;
        // Works on a copy of the seed, which stays unchanged. The first block now gets the team
        // with one agent but still remembers a name from the other team, so no row there may be
        // unfolded.
        std::swap(visao["times"][0], visao["times"][1]);
        fx->server().script("GET", kVisao, DevScript::answer(200, QByteArray::fromStdString(visao.dump())));
        s->refreshButton()->click();
        // The count drops from six rows to one when the swapped answer is on screen, so this
        // doubles as the wait for it.
        QTRY_COMPARE(s->teamBlocks()[0]->rows().size(), 1);
        QVERIFY(!s->teamBlocks()[0]->rows()[0]->expandido());
        QVERIFY(s->teamBlocks()[0]->chamados().isEmpty());
    }

    // An agent with hundreds of tickets unfolds into the rows near the view
    // only: Tab goes from the agent's row through the tickets in order, Enter
    // opens the one focused, and scrolling the page brings the last ones.
    void longQueueMakesTicketsNearTheView() {
        Json chamados = Json::array();
        for (int i = 0; i < 300; ++i) {
            Json c = Json::object();
            // The number encodes the position, so a row's place in the queue can be read from its
            // ticket: 400039 is the fortieth.
            c["codigo"] = 400000 + i;
            c["titulo"] = "Chamado " + std::to_string(i);
            c["cliente"] = "Dornell Alimentos";
            c["servico"] = "12 - Rede";
            c["dias"] = i % 100;
            chamados.push_back(std::move(c));
        }
        Json person = Json::object();
        person["nome"] = "Fila Longa|0001";
        person["abertos"] = 300;
        person["chamados"] = std::move(chamados);
        Json other = Json::object();
        other["nome"] = "Outra Pessoa|0002";
        other["abertos"] = 0;
        Json time = Json::object();
        time["nome"] = "Time";
        time["pessoas"] = Json::array({person, other});
        Json body = Json::object();
        body["area"] = "Tecnologia da Informação";
        body["times"] = Json::array({time});
        fx->server().seed().equipe.visao = body;
        // Called after the new seed is in place, so that the screen opened next asks again instead
        // of showing an answer held from before.
        fx->services().visaoDaEquipe().invalidate();

        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        // Keyboard focus is reported for the active window, so the focus checks below depend on
        // this activation having taken effect.
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        BlocoTime* bloco = s->teamBlocks()[0];
        AgentRow* longQueue = rowOf(bloco, u"Fila Longa"_qs);
        QVERIFY(longQueue);
        longQueue->setFocus(Qt::TabFocusReason);
        QTest::keyClick(longQueue, Qt::Key_Return);
        QTRY_VERIFY(!bloco->chamados().isEmpty());
        // The page takes the column's height once laid out.
        QTRY_VERIFY(s->fila()->verticalScrollBar()->maximum() > 0);
        // Of the 300 tickets fewer than 100 may have a row, which is what keeps a long queue cheap
        // to unfold. The message prints the count on failure.
        QVERIFY2(bloco->chamados().size() < 100, qPrintable(QString::number(bloco->chamados().size())));
        QCOMPARE(bloco->chamados()[0]->chamado().codigo, 400000);
        QTRY_VERIFY(rowOf(bloco, u"Fila Longa"_qs)->hasFocus());
        // Tab must reach the tickets one by one even where rows are still to be made. Step 0 lands
        // on 400000 and step 39 on 400039. If the focus goes to another kind of widget the cast
        // gives null, and the message names the step.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* row = qobject_cast<QueueTicketRow*>(QApplication::focusWidget());
            QVERIFY2(row, qPrintable(QString::number(i)));
            QCOMPARE(row->chamado().codigo, 400000 + i);
        }
        // The focus has moved past what fits on the page, so the scroll bar must have followed it.
        QVERIFY(s->fila()->verticalScrollBar()->value() > 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(abertos, QList<qint64>{400039});

        QScrollBar* bar = s->fila()->verticalScrollBar();
        // The jump to the end is repeated in each poll, because the maximum can change as rows are
        // made and laid out. Besides carrying the last number, 300 - 1 + 400000, the row must have
        // a visible region, which rules out one that exists off the page.
        QVERIFY(QTest::qWaitFor([&] {
            bar->setValue(bar->maximum());
            QueueTicketRow* last = bloco->chamados().last();
            return last->chamado().codigo == 400299 && !last->visibleRegion().isEmpty();
        }));
        // Rows that fall out of view may stay in the list, but hidden, and the list still holds
        // fewer than 200 of the 300.
        QVERIFY(bloco->chamados()[0]->isHidden());
        QVERIFY(bloco->chamados().size() < 200);
        // Folding drops the rows.
        bloco->toggle(u"Fila Longa|0001"_qs);
        QVERIFY(bloco->chamados().isEmpty());
    }

    void keyboardReachesRowsAndTickets() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->activateWindow();
        BlocoTime* bloco = s->teamBlocks()[0];
        AgentRow* ubaldo = rowOf(bloco, u"Ubaldo Ferraz"_qs);
        ubaldo->setFocus(Qt::TabFocusReason);
        // Space unfolds here and Return does in the long queue test, so between them both keys are
        // covered.
        QTest::keyClick(ubaldo, Qt::Key_Space);
        QTRY_COMPARE(bloco->chamados().size(), 5);
        // The rebuilt row keeps the keyboard's place, and Tab goes on to its first ticket.
        QTRY_VERIFY(rowOf(bloco, u"Ubaldo Ferraz"_qs)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bloco->chamados()[0]);
        QTest::qWait(30);  // laid out
        painttest::shoot(s.get(), u"equipe-foco-teclado-light"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return on the focused ticket reports its number through the same callback as a mouse
        // click.
        QTRY_COMPARE(abertos, QList<qint64>{212145});
        // Rows without tickets are no stops.
        QVERIFY(rowOf(bloco, u"Noemi Arruda"_qs)->focusPolicy() == Qt::NoFocus);
        // The policy is tested with a mask because StrongFocus contains the TabFocus bit; an exact
        // comparison would reject it.
        for (auto* b : {s->backButton(), s->refreshButton(), s->chatButton()}) QVERIFY(b->focusPolicy() & Qt::TabFocus);
    }

    void ticketRows() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        BlocoTime* bloco = s->teamBlocks()[0];
        bloco->toggle(u"Ubaldo Ferraz|0042"_qs);
        // Toggling by name builds the rows at once, so they can be read without waiting.
        const auto rows = bloco->chamados();
        QCOMPARE(rows.size(), 5);
        QStringList got;
        for (QueueTicketRow* r : rows)
            got << u"%1|%2|%3|%4"_qs.arg(r->chamado().codigo).arg(r->shownTitle(), r->detail()).arg(r->boldDays());
        // Number, title, detail line and bold mark. The third ticket has nothing for its detail
        // line, and the last has no title and only one part in its detail, so no separator is
        // drawn. Bold ends between 30 days and 29.
        QCOMPARE(got, (QStringList{u"212145|Impressora do 3º andar sem rede|Dornell Alimentos  ·  Suporte a estações|1"_qs,
                                   u"212147|Acesso à pasta do Financeiro|Dornell Alimentos  ·  Rede|1"_qs,
                                   u"212500|Cadeira quebrada na recepção||1"_qs,
                                   u"212149|VPN cai a cada 10 minutos|Quellon  ·  Rede|1"_qs,
                                   u"212146|(sem título)|Servitra|0"_qs}));
        // Ages 131, 90, 89, 30, 29.
        COMPARE_COLOR(rows[0]->daysColor(), status().danger.ink);
        COMPARE_COLOR(rows[1]->daysColor(), status().danger.ink);
        COMPARE_COLOR(rows[2]->daysColor(), status().warning.ink);
        COMPARE_COLOR(rows[3]->daysColor(), status().warning.ink);
        COMPARE_COLOR(rows[4]->daysColor(), colors().onSurface);
        QTest::mouseClick(rows[3], Qt::LeftButton);
        QCOMPARE(abertos, QList<qint64>{212149});
        // A row of one line is lower than one of two.
        QVERIFY(rows[4]->heightForWidth(600) < rows[0]->heightForWidth(120));
    }

    void agentRows() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        BlocoTime* bloco = s->teamBlocks()[0];
        // The parts of the summary are joined in a fixed order, and the age counts are left out
        // where they do not apply, as in the next two checks. One ticket takes the singular, zero
        // the plural.
        QCOMPARE(rowOf(bloco, u"Ubaldo Ferraz"_qs)->resumo(),
                 u"9 abertos  ·  6 acima de 30 dias  ·  2 acima de 90"_qs);
        QCOMPARE(rowOf(bloco, u"Sílvio Prates"_qs)->resumo(), u"1 aberto"_qs);
        QCOMPARE(rowOf(bloco, u"Otávio Lins"_qs)->resumo(), u"0 abertos"_qs);
        // Medians 65, 60, 59, 30, 29.
        COMPARE_COLOR(rowOf(bloco, u"Ubaldo Ferraz"_qs)->medianColor(), status().danger.ink);
        // Medians have limits of their own, 60 and 30, unlike the 90 and 30 of single tickets: 60
        // is already danger, 59 is warning, 30 is still warning and 29 is plain.
        COMPARE_COLOR(rowOf(bloco, u"Marta Quintela"_qs)->medianColor(), status().danger.ink);
        COMPARE_COLOR(rowOf(bloco, u"Sem atendente"_qs)->medianColor(), status().warning.ink);
        COMPARE_COLOR(rowOf(bloco, u"Sílvio Prates"_qs)->medianColor(), status().warning.ink);
        COMPARE_COLOR(rowOf(bloco, u"Noemi Arruda"_qs)->medianColor(), colors().onSurface);
        // The row for tickets without an agent has its name in the danger ink whatever its median
        // says; here the median itself is only at warning.
        COMPARE_COLOR(rowOf(bloco, u"Sem atendente"_qs)->nameColor(), status().danger.ink);
        COMPARE_COLOR(rowOf(bloco, u"Noemi Arruda"_qs)->nameColor(), colors().onSurface);
    }

    void chart() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        Grafico* g = s->teamBlocks()[0]->grafico();
        QVERIFY(g);
        QStringList bars;
        for (const FilaDoAtendente& f : g->bars()) bars << f.nomeCurto();
        // By volume, agents with open tickets only.
        QCOMPARE(bars, (QStringList{u"Ubaldo Ferraz"_qs, u"Marta Quintela"_qs, u"Sem atendente"_qs,
                                      u"Noemi Arruda"_qs, u"Sílvio Prates"_qs}));
        const double available = g->freeWidth();
        // Guards the width checks below: with no room to draw, they could agree without showing
        // anything.
        QVERIFY(available > 100);
        QCOMPARE(g->barra(0).width(), available);
        // Bars scale against the team's largest queue, so 5 tickets beside 9 take five ninths: on
        // 360 pixels that is 200.
        QCOMPARE(g->barra(1).width(), 5 * available / 9);
        // Bars follow the median limits of the rows but in the stronger tones: 65 is danger, 59
        // warning, and 29 falls back to the primary colour.
        COMPARE_COLOR(g->barColor(0), status().danger.strong);
        COMPARE_COLOR(g->barColor(2), status().warning.strong);
        COMPARE_COLOR(g->barColor(3), colors().primary);
        COMPARE_COLOR(g->nameColor(2), status().danger.ink);
        COMPARE_COLOR(g->nameColor(0), colors().onSurface);
    }

    void noChartWithoutOpenTickets() {
        fx->server().script("GET", kVisao, DevScript::answer(200, R"({"times": [{"nome": "A",
            "pessoas": [{"nome": "Ana", "abertos": 0}, {"nome": "Bia", "abertos": 0}]}]})"));
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        // With no open ticket there is no largest queue to scale against, so the chart is left out
        // while both agents stay listed.
        QVERIFY(!s->teamBlocks()[0]->grafico());
        QCOMPARE(s->teamBlocks()[0]->rows().size(), 2);
    }

    void barLength_data() {
        QTest::addColumn<qint64>("abertos");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<double>("barWidth");
        QTest::addColumn<double>("comprimento");
        // The counts are cast because a data table needs values of exactly the column's type. One
        // of 200 on 300 pixels would be 1.5, so it is raised to the minimum of 3.
        QTest::newRow("1 of 200 on 300") << qint64(1) << qint64(200) << 300.0 << 3.0;
        QTest::newRow("100 of 200 on 300") << qint64(100) << qint64(200) << 300.0 << 150.0;
        QTest::newRow("the largest") << qint64(200) << qint64(200) << 300.0 << 300.0;
        // 500 of 200 would give 750 pixels; the length is held to the 300 there are.
        QTest::newRow("past the largest") << qint64(500) << qint64(200) << 300.0 << 300.0;
        // The minimum of 3 yields to the width: on 2 pixels the bar is 2 long, and on none it is
        // 0.
        QTest::newRow("narrower than 3") << qint64(1) << qint64(200) << 2.0 << 2.0;
        QTest::newRow("no width") << qint64(5) << qint64(5) << 0.0 << 0.0;
    }
    void barLength() {
        QFETCH(qint64, abertos);
        QFETCH(qint64, largest);
        QFETCH(double, barWidth);
        QTEST(equipe_texts::barLength(abertos, largest, barWidth), "comprimento");
    }

    // Left mid-load: nothing shown anywhere, and the answer is still held for the next opening.
    void leftWhileLoading() {
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("GET", kVisao, slow);
        auto s = openScreen();
        // Waits until the server has the request, so that the screen is destroyed with the answer
        // still on its way.
        QTRY_COMPARE(fx->server().requestsTo(kVisao).size(), 1);
        s.reset();
        // Watches the provider because no screen exists at this moment; the load must finish
        // without one.
        QTRY_VERIFY(fx->services().visaoDaEquipe().state().value.has_value());
        auto again = openScreen();
        QVERIFY(again->shown() == EquipeScreen::Shown::view);
        QCOMPARE(fx->server().requestsTo(kVisao).size(), 1);
    }

    // Another person signs in while the screen loads: the first person's answer never shows,
    // and nothing of the first person's stays on screen.
    void otherPersonWhileLoading() {
        DevScript slow;
        slow.delay = 300ms;
        // Limits the delay to one answer, so a later request would not be slowed by this script.
        slow.times = 1;
        fx->server().script("GET", kVisao, slow);
        auto s = openScreen();
        QTRY_COMPARE(fx->server().requestsTo(kVisao).size(), 1);
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        // Longer than the 300 ms delay, so the first person's answer has had time to arrive and be
        // discarded before the checks.
        QTest::qWait(450);
        QVERIFY(s->shown() == EquipeScreen::Shown::nothing);
        QVERIFY(!s->areaNameLabel()->isVisible());
        // The change of person must not make the open screen ask again on the new person's behalf.
        QCOMPARE(fx->server().requestsTo(kVisao).size(), 1);
    }

    void personChangesAfterTheView() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        // Here the view was already drawn, so the change has to take it down, not just ignore a
        // late answer.
        QTRY_VERIFY(s->shown() == EquipeScreen::Shown::nothing);
        QVERIFY(s->teamBlocks().isEmpty() && s->cards().isEmpty());
        QVERIFY(!s->areaNameLabel()->isVisible());
    }

    void chatAsksAndAnswers() {
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->chatButton()->click();
        EquipeChatPanel* chat = s->chat();
        QVERIFY(chat && chat->isVisible());
        QCOMPARE(chat->width(), EquipeChatPanel::kWidth);
        // The field takes the focus after the panel opens, perhaps only once events have run,
        // hence the polling.
        QTRY_VERIFY(chat->input()->hasFocus());
        QCOMPARE(chat->examples().size(), 4);
        // The blanks around the question must be gone from the bubble compared further down.
        chat->input()->setPlainText(u"  quem tem acima de 90 dias?  "_qs);
        QTest::keyClick(chat->input(), Qt::Key_Return);
        // These checks run before any event, so sending has to lock the button, show the waiting
        // mark, empty the field and remove the examples within the key press itself.
        QVERIFY(chat->enviando());
        QVERIFY(!chat->sendButton()->isEnabled());
        QVERIFY(chat->asking()->isVisible());
        QVERIFY(chat->input()->text().isEmpty());
        QVERIFY(chat->examples().isEmpty());
        QTRY_VERIFY(!chat->enviando());
        QVERIFY(!chat->asking()->isVisible());
        chat->input()->setPlainText(u"fora do ar?"_qs);
        // The second question goes by the button, the first by the key, so both ways of sending
        // are used.
        chat->sendButton()->click();
        QTRY_VERIFY(!chat->enviando());
        QCOMPARE(bubbleTexts(chat),
                 (QStringList{u"bolhaMinha: quem tem acima de 90 dias?"_qs,
                              u"bolhaDoAgente: O Ubaldo Ferraz tem 2 chamados acima de 90 dias."_qs,
                              u"bolhaMinha: fora do ar?"_qs,
                              u"bolhaDeErro: O agente da equipe está fora do ar agora."_qs}));
        // Closed and opened again: an empty conversation with its examples.
        chat->closeButton()->click();
        QVERIFY(!s->chatAberto());
        s->chatButton()->click();
        // Reads s->chat() again, since closing destroys the old panel and the pointer held above
        // must not be used any more.
        QVERIFY(s->chat()->falas().isEmpty());
        QCOMPARE(s->chat()->examples().size(), 4);
    }

    // The error bubble lies on the palette's danger ground with its ink, painted
    // in both themes without a style sheet anywhere in the panel.
    void errorBubbleDrawsTheDangerTone_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void errorBubbleDrawsTheDangerTone() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->chatButton()->click();
        EquipeChatPanel* chat = s->chat();
        chat->input()->setPlainText(u"fora do ar?"_qs);
        chat->enviar();
        QTRY_VERIFY(!chat->enviando());
        PlainLabel* erro = chat->findChild<PlainLabel*>(u"bolhaDeErro"_qs);
        QVERIFY(erro);
        COMPARE_COLOR(erro->palette().color(QPalette::WindowText), status().danger.ink);
        // The label draws the text and its parent draws the ground, so the bubble's area is
        // measured on the parent.
        QWidget* bolha = erro->parentWidget();
        for (QWidget* w : chat->findChildren<QWidget*>()) QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        QTest::qWait(20);
        const QImage shot = chat->grab().toImage();
        // The grabbed image is in device pixels while widget positions are logical, so points are
        // multiplied by this ratio before a pixel is read.
        const qreal dpr = shot.devicePixelRatio();
        // Four pixels inside the left edge at half height, clear of the text. The point 8 to its
        // left lies 4 outside the bubble and gives the colour behind it.
        const QPoint at = bolha->mapTo(chat, QPoint(4, bolha->height() / 2));
        const QColor under = shot.pixelColor((at - QPoint(8, 0)) * dpr);
        const QColor ground = status().danger.ground;
        const qreal a = ground.alphaF();
        // The danger ground may be translucent, so the expected colour is blended over what lies
        // behind. With an alpha of 0.25, a channel of 1.0 behind and 0.2 in the ground gives 0.75
        // + 0.05 = 0.8.
        const QColor expected = QColor::fromRgbF(under.redF() * (1 - a) + ground.redF() * a,
                                                 under.greenF() * (1 - a) + ground.greenF() * a,
                                                 under.blueF() * (1 - a) + ground.blueF() * a);
        QVERIFY2(painttest::near(shot.pixelColor(at * dpr), expected, 3),
                 qPrintable(painttest::describe(shot.pixelColor(at * dpr)) + u" != "_qs + painttest::describe(expected)));
        // The text is drawn in the ink.
        QVERIFY(painttest::contains(shot, QRect(erro->mapTo(chat, QPoint()), erro->size()), status().danger.ink, 20));
    }

    void exampleQuestionSends() {
        auto s = openScreen();
        // The chat opens without waiting for the view, so it must work while the team data is
        // still loading.
        s->chatButton()->click();
        QTest::mouseClick(s->chat()->examples()[0], Qt::LeftButton);
        // Two entries mean the question and its reply are both in; the request is then known to
        // have reached the server and can be read.
        QTRY_COMPARE(s->chat()->falas().size(), 2);
        QCOMPARE(s->chat()->falas()[0].texto, EquipeChatPanel::kExamples[0]);
        const Json body = *fx->server().requestsTo(kChat).front().json();
        QCOMPARE(json::toQString(body["text"].get<std::string>()), EquipeChatPanel::kExamples[0]);
    }

    void enterKeys_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pending");
        // Counts the chat requests of the whole test, including the one that "while pending" sends
        // beforehand. That row therefore expects 1 although its own text is refused and stays in
        // the field.
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("campo");
        QTest::newRow("Enter") << u"oi"_qs << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1 << u""_qs;
        // A keypad Enter arrives as a different key and with a modifier set, so a check for "no
        // modifiers" would wrongly treat it like Shift+Enter.
        QTest::newRow("keypad Enter") << u"oi"_qs << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1
                                      << u""_qs;
        QTest::newRow("Shift+Enter") << u"oi"_qs << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << 0
                                     << u"oi\n"_qs;
        QTest::newRow("blank") << u"   "_qs << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 0 << u"   "_qs;
        QTest::newRow("while pending") << u"outra"_qs << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 1
                                       << u"outra"_qs;
    }
    void enterKeys() {
        QFETCH(QString, texto);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pending);
        QFETCH(int, sent);
        DevScript slow;
        // Keeps the first question unanswered while the key is pressed, which the pending row
        // depends on.
        slow.delay = 400ms;
        fx->server().script("POST", kChat, slow);
        auto s = openScreen();
        s->chatButton()->click();
        EquipeChatPanel* chat = s->chat();
        if (pending) {
            chat->input()->setPlainText(u"primeira"_qs);
            chat->enviar();
            QVERIFY(chat->enviando());
        }
        chat->input()->setPlainText(texto);
        // setPlainText() leaves the cursor at the start, and the line break of Shift+Enter would
        // then land before the text instead of after it.
        chat->input()->moveCursor(QTextCursor::End);
        QTest::keyClick(chat->input(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(chat->input()->text(), "campo");
        QTRY_COMPARE(int(fx->server().requestsTo(kChat).size()), sent);
        // Where no request is expected the check above passes at once. The short wait and the
        // second count catch a request sent late or twice.
        QTest::qWait(20);
        QCOMPARE(int(fx->server().requestsTo(kChat).size()), sent);
    }

    // Closed mid-question: the answer lands nowhere.
    void chatClosedWhileAsking() {
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("POST", kChat, slow);
        auto s = openScreen();
        s->chatButton()->click();
        // A QPointer turns null when the panel is destroyed, which is how the test sees that
        // closing deletes it and does not merely hide it.
        QPointer<EquipeChatPanel> chat = s->chat();
        chat->input()->setPlainText(u"oi"_qs);
        chat->enviar();
        chat->closeButton()->click();
        QTRY_VERIFY(!chat);
        bool answered = false;
        connect(&fx->server(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path == kChat) answered = true;
        });
        QTRY_VERIFY(answered);
        // The server has answered, but the client still needs the loop to receive the reply; only
        // after that does an empty conversation mean something.
        QTest::qWait(50);
        QVERIFY(!s->chatAberto());
        s->chatButton()->click();
        QVERIFY(s->chat()->falas().isEmpty());
    }

    // The person changes with a question and a lookup on their way: the
    // conversation empties, the detail closes, and neither answer shows.
    void personChangesWithChatAndDetailOpen() {
        // Must precede openScreen(), so that the click on a ticket opens the real dialog.
        useDialog = true;
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("POST", kChat, slow);
        fx->server().script("GET", u"/api/chat-atendimento/chamado/212145"_qs, slow);
        // Counts both delayed answers, the chat's and the lookup's, so the last checks run after
        // both were sent.
        int answers = 0;
        connect(&fx->server(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path == kChat || path.startsWith(u"/api/chat-atendimento/chamado/"_qs)) ++answers;
        });
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->chatButton()->click();
        EquipeChatPanel* chat = s->chat();
        chat->input()->setPlainText(u"oi"_qs);
        chat->enviar();
        QVERIFY(chat->asking()->isVisible());
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        QTest::mouseClick(s->teamBlocks()[0]->chamados()[0], Qt::LeftButton);
        // Held by QPointer because the dialog may delete itself once the person changes; the
        // checks below accept either a closed dialog or none.
        QPointer<DialogoChamado> d;
        QTRY_VERIFY((d = s->window()->findChild<DialogoChamado*>()) != nullptr);
        QVERIFY(d->state() == DialogoChamado::State::loading);
        QVERIFY(fx->signIn(SignedInFixture::kAdmin));
        QTRY_VERIFY(!d || d->isClosed());
        QVERIFY(chat->falas().isEmpty());
        QVERIFY(!chat->asking()->isVisible());
        // The pending question is forgotten at once, so the new person can ask without waiting for
        // the old answer.
        QVERIFY(chat->sendButton()->isEnabled());
        QCOMPARE(chat->examples().size(), 4);
        QTRY_COMPARE(answers, 2);
        QTest::qWait(50);
        QVERIFY(chat->falas().isEmpty());
        QVERIFY(chat->bubbles().isEmpty());
        // If the dialog object still exists, it must not have left its loading state, which would
        // mean the late record was applied.
        QVERIFY(!d || d->state() == DialogoChamado::State::loading);
    }

    void detailOfAnOverdueTicket() {
        useDialog = true;
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        QTest::mouseClick(s->teamBlocks()[0]->chamados()[0], Qt::LeftButton);
        DialogoChamado* d = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated until the
        // dialog exists.
        QTRY_VERIFY((d = s->window()->findChild<DialogoChamado*>()) != nullptr);
        QVERIFY(d->state() == DialogoChamado::State::loading);
        QTRY_VERIFY(d->state() == DialogoChamado::State::corpo);
        QCOMPARE(d->numero()->text(), u"#212145"_qs);
        QCOMPARE(d->status()->text(), u"Em atendimento"_qs);
        QCOMPARE(d->title()->text(), u"Impressora do 3º andar sem rede"_qs);
        QVERIFY(d->corpo()->findChild<QWidget*>(u"prazoUrgente"_qs));
        QCOMPARE(d->labels(), (QStringList{u"Atendente"_qs, u"Solicitante"_qs, u"Cliente"_qs, u"Serviço"_qs, u"Categoria"_qs,
                                            u"Prioridade"_qs, u"Aberto em"_qs}));
        // The value labels are named "valor" plus their caption, blanks included, which gives
        // "valorAberto em".
        QCOMPARE(d->corpo()->findChild<QLabel*>(u"valorAberto em"_qs)->text(), u"01/12/2026 08:42"_qs);
        QVERIFY(d->card()->width() <= DialogoChamado::kMaxWidth);
        QVERIFY(d->card()->height() <= DialogoChamado::kMaxHeight);
        // Escape may destroy the dialog, so the result is read through a guarded pointer.
        QPointer<DialogoChamado> guard(d);
        QTest::keyClick(d->closeButton(), Qt::Key_Escape);
        QTRY_VERIFY(!guard || guard->isClosed());
    }

    void detailWithoutDescription() {
        useDialog = true;
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        // The third row, 212500, is a sparse ticket: it has no detail line in the list either.
        QTest::mouseClick(s->teamBlocks()[0]->chamados()[2], Qt::LeftButton);
        DialogoChamado* d = nullptr;
        QTRY_VERIFY((d = s->window()->findChild<DialogoChamado*>()) != nullptr);
        QTRY_VERIFY(d->state() == DialogoChamado::State::corpo);
        QCOMPARE(d->corpo()->findChild<QLabel*>(u"descricaoDoChamado"_qs)->text(),
                 u"O chamado foi aberto sem descrição."_qs);
        // Neither form of the deadline may appear, so a missing deadline leaves no empty block
        // behind.
        QVERIFY(!d->corpo()->findChild<QWidget*>(u"prazoUrgente"_qs));
        QVERIFY(!d->corpo()->findChild<QWidget*>(u"prazoComum"_qs));
        // Fields without a value lose their caption too: two remain of the seven shown for the
        // overdue ticket.
        QCOMPARE(d->labels(), (QStringList{u"Atendente"_qs, u"Aberto em"_qs}));
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(d->isClosed() || !s->window()->findChild<DialogoChamado*>());
    }

    void detailLookupFails() {
        // The status is 200 and the body is valid JSON, but an array where an object is needed.
        // The failure must come from the shape of the body, not from the status.
        fx->server().script("GET", u"/api/chat-atendimento/chamado/227161"_qs,
                            DevScript::answer(200, "[\"não é um objeto\"]"));
        auto host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        auto* d = new DialogoChamado(detail(), fx->services().clock(), 227161, host.get());
        d->open();
        QTRY_VERIFY(d->state() == DialogoChamado::State::falha);
        QCOMPARE(d->corpo()->findChild<QLabel*>(u"tituloDaFalha"_qs)->text(), u"Não consegui abrir o chamado 227161."_qs);
        // The number comes from the constructor's argument, so it is shown even though no record
        // was read.
        QCOMPARE(d->numero()->text(), u"#227161"_qs);
        QTest::mouseClick(d->corpo()->findChild<QWidget*>(u"fecharFalha"_qs), Qt::LeftButton);
        QTRY_VERIFY(d->isClosed());
    }

    // Closed before its lookup answers: the late record changes nothing.
    void detailClosedBeforeTheAnswer() {
        DevScript slow;
        slow.delay = 300ms;
        fx->server().script("GET", u"/api/chat-atendimento/chamado/212145"_qs, slow);
        auto host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        QPointer<DialogoChamado> d = new DialogoChamado(detail(), fx->services().clock(), 212145, host.get());
        d->open();
        bool wasClosed = false;
        connect(d.data(), &DialogoChamado::closed, this, [&] { wasClosed = true; });
        // dismiss() must emit closed() before it returns, since the flag is checked without
        // running events.
        d->dismiss();
        QVERIFY(wasClosed);
        // Destroys the dialog with its lookup still out. The late reply then has to find nothing
        // to write to, and the waiting below gives it time to arrive.
        delete d.data();
        bool answered = false;
        connect(&fx->server(), &DevServer::requestAnswered, this, [&](const QString&, const QString& path, int) {
            if (path.startsWith(u"/api/chat-atendimento/chamado/"_qs)) answered = true;
        });
        QTRY_VERIFY(answered);
        QTest::qWait(50);
        QVERIFY(!host->findChild<DialogoChamado*>());
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const QString theme = QString::fromLatin1(painttest::themeName(brightness));
        useDialog = true;
        auto s = openScreen();
        QVERIFY(showsView(s.get()));
        QTest::qWait(30);  // laid out
        painttest::shoot(s.get(), u"equipe-dois-times-"_qs + theme);
        // Unfolded before the chat opens, so the later pictures show the ticket list and the panel
        // side by side.
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        s->chatButton()->click();
        EquipeChatPanel* chat = s->chat();
        QTest::qWait(30);
        painttest::shoot(s.get(), u"equipe-chat-vazio-"_qs + theme);
        // Sent one at a time: a question sent while another is pending is refused, as enterKeys
        // checks, and would be missing from the picture.
        for (const QString& q : {u"resposta aninhada"_qs, u"fora do ar?"_qs, u"formato estranho"_qs}) {
            chat->input()->setPlainText(q);
            chat->enviar();
            QTRY_VERIFY(!chat->enviando());
        }
        QTest::qWait(20);
        painttest::shoot(s.get(), u"equipe-desdobrado-chat-"_qs + theme);
        s->fila()->verticalScrollBar()->setValue(500);
        painttest::shoot(s.get(), u"equipe-chamados-"_qs + theme);
        // The detail of an overdue ticket, then of one opened without a description.
        const std::pair<int, QString> details[] = {{0, u"equipe-detalhe-vencido-"_qs},
                                                    {2, u"equipe-detalhe-sem-descricao-"_qs}};
        for (const auto& [linha, nome] : details) {
            QTest::mouseClick(s->teamBlocks()[0]->chamados()[linha], Qt::LeftButton);
            QPointer<DialogoChamado> d;
            QTRY_VERIFY((d = s->window()->findChild<DialogoChamado*>()) != nullptr);
            QTRY_VERIFY(d->state() == DialogoChamado::State::corpo);
            QTest::qWait(30);
            painttest::shoot(s.get(), nome + theme);
            d->dismiss();
            QTRY_VERIFY(!d);  // gone, so the next opening is the one found
        }
        s.reset();
        // The old screen is gone first, then the script is set and the held view invalidated; in
        // this order the new screen asks again and gets the notice.
        fx->server().script("GET", kVisao, DevScript::answer(200, R"({"indisponivel": true})"));
        fx->services().visaoDaEquipe().invalidate();
        auto aviso = openScreen();
        QTRY_VERIFY(aviso->shown() == EquipeScreen::Shown::notice);
        QTest::qWait(30);
        painttest::shoot(aviso.get(), u"equipe-aviso-"_qs + theme);
    }
};

// Supplies main() with the application object. The class uses Q_OBJECT inside a .cpp file, so its
// generated moc code has to be included after it.
QTEST_MAIN(TestEquipeScreen)
#include "tst_equipe_screen.moc"
