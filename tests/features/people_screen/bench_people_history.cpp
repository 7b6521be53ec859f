// The people screen's history with 2,000 jobs of four steps each from the
// in-process stand-in: the first build of the rows, a search keystroke
// (filter and the frame after it), and a silent reload of the unchanged list
// with the rows kept in place.
//
//   cmake --build build/dev --target bench_people_history
//   QT_QPA_PLATFORM=offscreen build/dev/bench/bench_people_history
//
// Not a test: it prints numbers and always succeeds.

#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "design_system/theme/theme.h"
#include "features/people/people_lists.h"
#include "features/people_screen/people_screen.h"
#include "features/people_screen/sections.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Types repeat every 5 jobs and statuses every 4, so the combinations repeat every 20. "done" is
// listed twice, which makes half the jobs done: of 2,000 jobs, 1,000 are done, 500 partial and 500
// failed.
Json history(int count) {
    Json jobs = Json::array();
    const char* types[] = {"desligamento", "licenca", "ferias", "afastamento", "reativacao"};
    const char* statuses[] = {"done", "partial", "failed", "done"};
    for (int i = 0; i < count; ++i) {
        Json job = Json::object();
        job["id"] = "bench-" + std::to_string(i);
        job["target_email"] = "pessoa" + std::to_string(i) + "@grupodornell.com.br";
        job["target_name"] = "Pessoa de Teste " + std::to_string(i);
        job["type"] = types[i % 5];
        job["status"] = statuses[i % 4];
        job["reason"] = i % 3 ? "Fim de contrato" : "";
        job["created_by"] = "juliana.ribeiro@grupodornell.com.br";
        job["created_at"] = "2026-12-01T10:00:00Z";
        job["finished_at"] = "2026-12-01T10:02:00Z";
        Json steps = Json::array();
        for (int s = 0; s < 4; ++s) {
            Json step = Json::object();
            step["name"] = "Passo " + std::to_string(s);
            // Only partial jobs (i % 4 == 1) have a step that did not succeed, and it is the
            // fourth: job 1 fails at step 3, job 2 at none.
            step["ok"] = !(i % 4 == 1 && s == 3);
            step["detail"] = "";
            steps.push_back(std::move(step));
        }
        job["steps"] = std::move(steps);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The values are taken by copy because they get sorted. At least one is required, since both the
// index limit and back() rely on a non-empty list.
void report(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Picks the value at index p * n, rounded down and capped at the last one. With 5 reloads p50
    // is index 2 and p95 is index 4, the same as the maximum; with 36 keystrokes p95 is index 34.
    const auto at = [&](double p) { return values[std::min(values.size() - 1, size_t(p * double(values.size())))]; };
    std::printf("%-34s n=%3zu  p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", name, values.size(), at(0.5), at(0.95),
                values.back());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Must run before QApplication is constructed, as the platform plugin is chosen there. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    SignedInFixture env;
    if (!env.ready() || !env.signIn(QStringLiteral("juliana.ribeiro@grupodornell.com.br"))) {
        std::fprintf(stderr, "the stand-in or the sign-in failed\n");
        return 1;
    }
    // The seeded jobs are removed first so the list holds just the generated ones. Loading happens
    // before the screen exists, which keeps this request out of the opening time.
    env.server().seed().offboarding.jobs.clear();
    for (const Json& job : history(2000)) env.server().seed().offboarding.jobs << job;
    OffboardingJobsNotifier& jobs = env.services().offboardingJobs();
    runTask(jobs.load());

    // Started as the list is published, before the screen's own slots run.
    QElapsedTimer published;
    // Direct connections run in the order they were made, so this one has to precede the
    // PeopleScreen constructor. Connected later, the timer would start after the screen had
    // already updated its rows.
    QObject::connect(&jobs, &JobListNotifier::changed, &app, [&published] { published.start(); });
    PeopleScreenDeps deps;
    deps.repository = &env.services().peopleRepository();
    deps.jobs = &jobs;
    deps.onLeave = &env.services().onLeave();
    deps.worker = &env.services().workerStatus();
    deps.auth = &env.auth();
    QElapsedTimer build;
    build.start();
    PeopleScreen screen(std::move(deps));
    screen.resize(1000, 900);
    screen.show();
    // Handles the events queued by show() before the timer is read, so the opening time goes
    // beyond construction alone.
    QApplication::processEvents();
    std::printf("%-34s %9.1f ms\n", "open with 2,000 rows", ms(build));
    std::fflush(stdout);

    people_screen::HistorySection* section = screen.historySection();
    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("pessoa de teste 19");
    for (int round = 0; round < 2; ++round) {
        section->searchField()->clear();
        QApplication::processEvents();
        // Each pass sets a prefix one character longer, as typing would. The text has 18
        // characters, so two rounds give 36 samples; clearing the field between rounds is not
        // timed.
        for (int i = 1; i <= typed.size(); ++i) {
            QElapsedTimer t;
            t.start();
            section->searchField()->setText(typed.left(i));
            // repaint() paints before returning, which puts the frame inside the measurement;
            // update() would only queue it.
            screen.repaint();
            keystrokes.push_back(ms(t));
        }
    }
    report("search keystroke (filter + frame)", keystrokes);

    // Empties the filter so that the reloads are measured against the full list.
    section->searchField()->clear();
    QApplication::processEvents();
    std::vector<double> reloads;
    std::vector<double> handled;
    std::vector<double> frames;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        runTask(jobs.load(true));
        reloads.push_back(ms(t));
        // Time since the list was published, whereas the value above also includes the request. It
        // must be read before the repaint below, or the frame would be counted in both figures.
        handled.push_back(ms(published));
        QElapsedTimer f;
        f.start();
        screen.repaint();
        frames.push_back(ms(f));
    }
    // The request runs on this thread too (the stand-in is in-process).
    report("silent reload, request included", reloads);
    report("rows updated in place", handled);
    report("frame after a silent reload", frames);
    return 0;
}
