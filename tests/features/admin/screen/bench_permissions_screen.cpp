// The permissions screen over 2,000 users from the in-process stand-in
// (the large dashboard seed): a query that matches them all, from the
// keystroke to the first cards painted, next to the bare request; the
// answer's parse; and scrolling the results a step a frame at 60 Hz, cards
// built on the way, with the event loop's turns between frames.
//
//   cmake --build build/dev --target bench_permissions_screen
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_permissions_screen [runs]
//
// Not a test: it prints numbers and always succeeds.

#include "app/startup.h"
#include "core/json.h"
#include "design_system/theme/theme.h"
#include "features/admin/data/admin_models.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/user_search_query.h"
#include "features/admin/screen/permissions_screen.h"
#include "features/admin/screen/user_perm_card.h"
#include "seed_dashboard.h"
#include "support/async_test.h"
#include "support/frame_timing.h"
#include "support/scroll_bench.h"
#include "support/signed_in_fixture.h"
#include "widgets/lazy_card_column.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

using scrollbench::percentiles;

namespace {

// The answer's text as the stand-in sends it, for the parse alone.
QByteArray usersAnswer(int count) {
    QByteArray text = R"({"users":[)";
    for (int i = 0; i < count; ++i) {
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i).rightJustified(4, '0');
        text += R"({"email":"usuario)" + n + R"(@grupodornell.com.br","display_name":"Usuário )" + n +
                R"(","dept":"Operações","company":"Quellon","is_admin":false,)"
                R"("permissions":["avisos","equipe","bot:b-)" + n + R"("],"last_seen":"2026-12-01T10:00:00",)"
                R"("messages":12,"logins":3,"tickets":1,"systems_used":["sap","q7"]})";
    }
    return text + "]}";
}

bool cardsShown(PermissionsScreen& screen) { return !screen.userCards().isEmpty(); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    DevDashboardSeed::makeLarge(env.server().seed());
    if (!env.signIn()) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    const QString everyone = QStringLiteral("grupodornell");

    // The answer's parse: text to JSON to the records the cards are made of.
    const QByteArray text = usersAnswer(2000);
    QList<double> parses;
    qsizetype read = 0;
    for (int r = 0; r < runs * 3; ++r) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<Json> body = json::parse(text);
        QList<UserRecord> users;
        for (const Json& item : body->at("users")) {
            UserRecord user = UserRecord::fromJson(item);
            if (user.email.toLower().contains(everyone) || user.name.toLower().contains(everyone))
                users.append(std::move(user));
        }
        read = users.size();
        parses.append(clock.nsecsElapsed() / 1e6);
    }
    std::printf("%lld users, %.0f KiB an answer; software rendering (%s)\n", static_cast<long long>(read),
                text.size() / 1024.0, qPrintable(QGuiApplication::platformName()));
    percentiles("an answer's parse", parses);

    // The bare request, for what the network and the stand-in take.
    QList<double> requests;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const QList<UserRecord> users = runTask(env.services().adminRepository().searchUsers(everyone));
        requests.append(clock.nsecsElapsed() / 1e6);
        read = users.size();
    }
    percentiles("the request alone", requests);

    // From the query to the first cards painted, on a fresh screen each time.
    QList<double> firstCards;
    for (int r = 0; r < runs; ++r) {
        env.services().userSearchQuery().set(QString());
        PermissionsScreen screen(permissionsScreenDeps(env.services(), {}));
        screen.resize(1100, 900);
        screen.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        env.services().userSearchQuery().set(everyone);
        while (!cardsShown(screen) && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        screen.repaint();
        firstCards.append(clock.nsecsElapsed() / 1e6);
    }
    percentiles("query to the first cards painted", firstCards);

    // Scrolling the results of the last query to the end, a step a frame.
    env.services().userSearchQuery().set(QString());
    PermissionsScreen screen(permissionsScreenDeps(env.services(), {}));
    screen.resize(1100, 900);
    screen.show();
    env.services().userSearchQuery().set(everyone);
    QElapsedTimer wait;
    wait.start();
    while (!cardsShown(screen) && wait.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    screen.repaint();
    QCoreApplication::processEvents();
    // At 60 Hz with the event loop turning between frames, where cards ahead
    // are made; TESSURO_BENCH_FRAMES bounds the frames (0: to the end).
    const int maxFrames = qEnvironmentVariableIsSet("TESSURO_BENCH_FRAMES")
                              ? qEnvironmentVariableIntValue("TESSURO_BENCH_FRAMES")
                              : 1500;
    scrollbench::scroll(screen.results(), 120, "scrolling down, a frame", 16, maxFrames);
    std::printf("  %lld cards built of %lld\n", static_cast<long long>(screen.userCards().size()),
                static_cast<long long>(read));
    std::printf("goals: first cards <= 150 ms after the reply, frames <= 8 ms, a parse <= 20 ms\n");
    return 0;
}
