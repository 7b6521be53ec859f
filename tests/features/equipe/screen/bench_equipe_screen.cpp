// The team view with an area of 2,000 tickets over 40 agents from the
// in-process stand-in: opening it to its first frame over the held view,
// unfolding an agent of 500 tickets, and scrolling the unfolded list a step
// a frame.
//
//   cmake --build build/dev --target bench_equipe_screen
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_equipe_screen
//
// Not a test: it prints numbers and always succeeds.

#include "app/services.h"
#include "design_system/theme/theme.h"
#include "features/equipe/data/equipe_repository.h"
#include "features/equipe/screen/equipe_screen.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

using scrollbench::percentiles;

namespace {
// Two teams of 20 agents; the first agent holds 500 tickets, the rest share 1,500.
Json area() {
    Json times = Json::array();
    // One counter runs across both teams, so no ticket number repeats within the area.
    int codigo = 300000;
    for (int t = 0; t < 2; ++t) {
        Json pessoas = Json::array();
        for (int a = 0; a < 20; ++a) {
            // 1500 / 39 is 38 and 1500 % 39 is 18, so agents 0 to 17 of a team take 39 tickets and
            // agents 18 and 19 take 38; agent 0 of team 0 is taken out of this and gets 500.
            const int n = (t == 0 && a == 0) ? 500 : 1500 / 39 + (a < 1500 % 39 ? 1 : 0);
            Json chamados = Json::array();
            for (int i = 0; i < n; ++i) {
                Json c = Json::object();
                c["codigo"] = codigo++;
                c["titulo"] = "Chamado de teste com um título longo o bastante para quebrar em duas linhas na lista";
                c["cliente"] = "Dornell Alimentos";
                c["servico"] = "12 - Suporte a estações";
                // Ages step by 7 and wrap at 140, so they repeat after 20 tickets: 0, 7, 14 up to
                // 133, then 0 again.
                c["dias"] = (i * 7) % 140;
                chamados.push_back(std::move(c));
            }
            Json p = Json::object();
            // The full name holds a code after the bar, as in "Atendente 0-3|003". The team and
            // agent numbers keep names distinct, which matters because a block unfolds an agent by
            // full name.
            p["nome"] = "Atendente " + std::to_string(t) + "-" + std::to_string(a) + "|00" + std::to_string(a);
            p["abertos"] = n;
            p["mediana_dias"] = (a * 5) % 80;
            p["mais_velho_dias"] = 139;
            p["acima_30"] = n / 2;
            p["acima_90"] = n / 5;
            p["chamados"] = std::move(chamados);
            pessoas.push_back(std::move(p));
        }
        Json time = Json::object();
        time["nome"] = "Time " + std::to_string(t);
        time["pessoas"] = std::move(pessoas);
        times.push_back(std::move(time));
    }
    Json body = Json::object();
    body["area"] = "Tecnologia da Informação";
    body["times"] = std::move(times);
    body["medido_em"] = "2026-12-16T14:05:00Z";
    return body;
}
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when built. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready() || !env.signIn(QStringLiteral("rafael.tavares@grupodornell.com.br"))) {
        std::fprintf(stderr, "the stand-in or the sign-in failed\n");
        return 1;
    }
    // The large area replaces the seed before the provider is first read here, so the view it
    // loads is this one.
    env.server().seed().equipe.visao = area();
    VisaoDaEquipeProvider& visao = env.services().visaoDaEquipe();
    QElapsedTimer wait;
    wait.start();
    // Pumping events lets the reply arrive. The wait ends once a value is held and no load is
    // running, or after 60 seconds.
    while ((!visao.state().value || visao.state().loading) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%lld open tickets over %lld teams; software rendering (%s)\n",
                static_cast<long long>(visao.state().value->abertos()),
                static_cast<long long>(visao.state().value->times.size()), qPrintable(QGuiApplication::platformName()));

    auto deps = [&env] {
        EquipeScreenDeps d;
        d.visao = &env.services().visaoDaEquipe();
        d.repository = &env.services().equipeRepository();
        d.person = &env.services().signedInPerson();
        d.clock = &env.services().clock();
        return d;
    };
    QList<double> opening;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto* screen = new EquipeScreen(deps());
        screen->resize(1280, 800);
        screen->show();
        // repaint() paints at once instead of queueing, so the sample spans construction, layout
        // and the first paint. Deleting the screen and draining its leftover events stay outside
        // the timing.
        screen->repaint();
        opening.append(clock.nsecsElapsed() / 1e6);
        delete screen;
        QCoreApplication::processEvents();
    }
    percentiles("opening to the first frame", opening);

    EquipeScreen screen(deps());
    screen.resize(1280, 800);
    screen.show();
    screen.repaint();
    QCoreApplication::processEvents();
    const QString nome = screen.teamBlocks()[0]->rows()[0]->fila().nome;
    QList<double> unfolding;
    // Six toggles alternate between unfolding and folding, three of each, and share one list of
    // samples; an even count also leaves the block as it started.
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer clock;
        clock.start();
        screen.teamBlocks()[0]->toggle(nome);
        // The layouts the unfolding asked for belong to its frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.repaint();
        unfolding.append(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    percentiles("unfolding or folding an agent of 500 tickets, to its frame", unfolding);
    // The scrolling below needs the long list open, so it is unfolded again if nothing is.
    if (!screen.teamBlocks()[0]->expandido()) screen.teamBlocks()[0]->toggle(nome);
    screen.repaint();
    QCoreApplication::processEvents();

    QScrollBar* bar = screen.fila()->verticalScrollBar();
    QList<double> frames;
    bar->setValue(0);
    // setValue() clamps at the maximum, so the last step may be shorter: with a maximum of 1000,
    // eight steps reach 960 and the ninth 1000. The maximum is read again at each step, and 600
    // frames is the cap.
    for (int i = 0; i < 600 && bar->value() < bar->maximum(); ++i) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + 120);
        screen.fila()->viewport()->repaint();
        frames.append(frame.nsecsElapsed() / 1e6);
    }
    percentiles("scrolling down, a frame", frames);
    std::printf("goals: opening <= 100 ms, unfolding <= 50 ms, scrolling frames <= 8 ms\n");
    return 0;
}
