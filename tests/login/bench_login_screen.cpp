// Frame times of the login screen on the software renderer: the drifting
// hexagon field with the frosted card over it (the card redraws its blurred
// copy of the field), alone and with the button repainting every frame as
// its spinner or its hover feedback makes it do.
//
//   bench_login_screen [frames] [live seconds]
//
// Not a test: it prints numbers and always succeeds. The sign-in controller
// behind the screen is real but never asked for anything.

#include "core/auth/ad_directory_service.h"
#include "core/auth/auth_controller.h"
#include "core/auth/auth_repository.h"
#include "core/auth/msal_service.h"
#include "core/http/api_client.h"
#include "features/admin/data/admin_repository.h"
#include "features/conversations/selka_repository.h"
#include "features/login/views/frosted_panel.h"
#include "features/login/screen/login_screen.h"
#include "features/login/views/sign_in_button.h"
#include "features/machines/data/machine_repository.h"
#include "features/quendra/data/repository.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "widgets/hex_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class NoSecrets final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};
class NoPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString&) const override { return std::nullopt; }
    void setValue(const QString&, const QString&) override {}
    void remove(const QString&) override {}
    QStringList keysStartingWith(const QString&) const override { return {}; }
};

// Times every repaint of the window as the event loop really runs it.
class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* window = nullptr;
    std::vector<double> frames;
    bool notify(QObject* receiver, QEvent* event) override {
        if (receiver != window || event->type() != QEvent::UpdateRequest)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        frames.push_back(t.nsecsElapsed() / 1e6);
        return done;
    }
};

struct Stats {
    double mean, p95, max;
};

Stats summarise(std::vector<double> ms) {
    if (ms.empty()) return {0, 0, 0};
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    return {sum / double(ms.size()), ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back()};
}

Stats measure(int frames, const std::function<void(int)>& frame) {
    for (int i = 0; i < 20; ++i) frame(i);  // warm caches
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    QElapsedTimer clock;
    for (int i = 0; i < frames; ++i) {
        clock.start();
        frame(i);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return summarise(std::move(ms));
}

void print(const char* name, const Stats& s) {
    std::printf("  %-50s mean %6.3f ms   p95 %6.3f ms   max %6.3f ms\n", name, s.mean, s.p95, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApp app(argc, argv);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 600;
    const double liveSeconds = argc > 2 ? std::max(0.5, atof(argv[2])) : 3.0;

    NoSecrets secrets;
    NoPreferences preferences;
    SystemClock clock;
    ApiClient api(QStringLiteral("http://127.0.0.1:9"), secrets);
    AuthRepository authRepository(api);
    MsalService msal(secrets);
    NullMachineRepository machines;
    SelkaRepository selka(secrets);
    QuendraRepository quendra(secrets);
    AdminRepository admin(api);
    AdDirectoryService directory;
    AuthController auth(
        {authRepository, msal, {&machines, &selka, &quendra}, admin, directory, api, preferences, clock});

    // One frame at 60 Hz moves the 30 s loop on by 1/1800.
    auto tOf = [](int i) { return std::fmod(0.137 + i / 1800.0, 1.0); };

    std::printf("%d frames per row, 36 hexagons, software rendering (%s)\n", frames,
                qPrintable(QGuiApplication::platformName()));
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080), QSize(820, 900)}) {
        LoginScreen screen(auth);
        screen.resize(size);
        screen.show();
        app.processEvents();
        auto* field = screen.findChild<HexField*>();
        auto* card = screen.findChild<FrostedPanel*>();
        auto* button = screen.findChild<SignInButton*>();
        // Its own timer never runs here: events other than repaints are not
        // processed, so only the steps below move it.

        std::printf("%dx%d (%s)\n", size.width(), size.height(), screen.isWide() ? "side by side" : "stacked");
        // As the screen really repaints: what the field and the card mark as
        // changed, through the window's backing store.
        auto step = [&](int i) {
            field->setValue(tOf(i));
            QCoreApplication::sendPostedEvents(&screen, QEvent::UpdateRequest);
        };
        const int rendersBefore = card->frostRenders();
        print("field + frosted card", measure(frames, step));
        std::printf("  %-50s %d of %d frames\n", "  frosted copy redrawn", card->frostRenders() - rendersBefore,
                    frames + 20);
        button->setLoading(true);
        print("field + frosted card + button repainting", measure(frames, [&](int i) {
                  button->update();  // what the spinner or the hover feedback asks each frame
                  step(i);
              }));
        button->setLoading(false);
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        print("whole window painted (worst case)", measure(frames / 4, [&](int i) {
                  field->setValue(tOf(i));
                  screen.render(&target);
              }));
        screen.hide();
    }

    // Live: the animations on their own timers, the spinner turning, for a
    // few seconds; every repaint of the window is timed.
    {
        LoginScreen screen(auth);
        screen.resize(1280, 800);
        screen.show();
        app.window = &screen;
        screen.findChild<SignInButton*>()->setLoading(true);
        app.frames.clear();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(int(liveSeconds * 1000), &app, &QCoreApplication::quit);
        app.exec();
        const double seconds = wall.nsecsElapsed() / 1e9;
        const Stats s = summarise(app.frames);
        std::printf("live, 1280x800, spinner turning, %.1f s: %zu repaints (%.1f per second)\n", seconds,
                    app.frames.size(), double(app.frames.size()) / seconds);
        print("repaint", s);
        const auto over = std::count_if(app.frames.begin(), app.frames.end(), [](double v) { return v > 8; });
        std::printf("  %-50s %lld\n", "repaints over 8 ms", static_cast<long long>(over));
        app.window = nullptr;
    }
    return 0;
}
