// The announcement history with 2,000 announcements from the in-process
// stand-in: one search keystroke at a time, each filtering the whole list
// and redrawing the column (the layouts and the frame it causes included);
// then the page scrolled from top to bottom and back at 60 Hz, the event
// loop turning between frames as under a wheel.
//
//   cmake --build build/dev --target bench_history_search
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_history_search
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "design_system/theme/theme.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/screen/avisos_screen.h"
#include "features/avisos/screen/history_search.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QLineEdit>

#include <cstdio>

using scrollbench::percentiles;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const QDateTime now = env.fakes().clock->current.toUTC();
    const QStringList companies{u"Servitra"_qs, u"Quellon"_qs, u"Marvesa"_qs, u"Todas"_qs, u"Ykon"_qs};
    QList<Json>& records = env.server().seed().announcements.announcements;
    for (int i = 0; i < 2000; ++i) {
        Json a = DevAnnouncementsSeed::make("", "", "", "", "");
        a["id"] = json::fromQString(u"bench-%1"_qs.arg(i));
        a["title"] = json::fromQString(u"Comunicado número %1 sobre o assunto %2"_qs.arg(i).arg(i % 37));
        a["message"] = json::fromQString(u"Texto do comunicado %1, com alguns detalhes a mais."_qs.arg(i));
        a["target_company"] = json::fromQString(companies[i % companies.size()]);
        a["timestamp"] = json::fromQString(now.addSecs(-qint64(i) * 3600).toString(Qt::ISODateWithMs));
        a["delivery_mode"] = i % 3 == 0 ? "popup_urgente" : (i % 3 == 1 ? "popup" : "mural");
        records << a;
    }
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    auto* screen = new avisos_admin::AvisosScreen(avisosScreenDeps(env.services(), {}));
    screen->resize(1360, 900);
    screen->show();
    QElapsedTimer wait;
    wait.start();
    while (!screen->page() && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    avisos_admin::AnnouncementHistorySearch* history = screen->page()->history();
    while (history->shownRows().isEmpty() && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    history->setPeriodo(avisos_admin::Periodo::tudo);
    QCoreApplication::processEvents();
    std::printf("%lld announcements shown of %lld loaded, %lld rows placed\n",
                static_cast<long long>(history->shownCount()), static_cast<long long>(records.size()),
                static_cast<long long>(history->shownRows().size()));

    QList<double> keystrokes;
    const QString typed = u"comunicado número 1"_qs;
    for (int round = 0; round < 3; ++round) {
        history->searchField()->clear();
        QCoreApplication::processEvents();
        for (const QChar c : typed) {
            QElapsedTimer clock;
            clock.start();
            history->searchField()->insert(QString(c));
            // The layouts the keystroke asked for belong to its frame.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            screen->repaint();
            keystrokes << clock.nsecsElapsed() / 1e6;
        }
    }
    percentiles("keystroke: filter and redraw", keystrokes);
    std::printf("goal: each within one 16 ms frame\n");

    history->searchField()->clear();
    QCoreApplication::processEvents();
    auto* page = screen->findChild<QScrollArea*>(QStringLiteral("gestaoRolagem"));
    scrollbench::scroll(page, 120, "scroll the page down, 60 Hz", 16);
    scrollbench::scroll(page, -120, "scroll the page up, 60 Hz", 16);
    std::printf("goal: frames within 8 ms at p99\n");
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly)) std::printf("load average: %s", load.readAll().constData());
    delete screen;
    return 0;
}
