#include "app/startup.h"
#include "core/auth/web_auth_loader.h"
#include "design_system/tokens/background_fonts.h"
#include "design_system/tokens/typography.h"
#include "features/login/screen/login_screen.h"
#include "app/bolinha_app.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int main(int argc, char** argv) {
    // The sign-in browser is a plugin loaded long after this point.
    WebAuthPromptLoader::prepareApplication();
    // The ball places its own window, which a Wayland session does not let a
    // program do: it asks for X11 through XWayland when there is one. Decided
    // before the application exists, since the platform is chosen there.
    bool bolinha = false;
    for (int i = 1; i < argc; ++i) bolinha = bolinha || qstrcmp(argv[i], "--bolinha") == 0;
    // The main window's first screen is text; the ball's face is not.
    if (!bolinha) Fonts::prepareInBackground();
    if (bolinha && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (!bolinha) Fonts::loadInBackground(LoginScreen::faces());
    QApplication::setApplicationName(QStringLiteral("Tessuro"));
    QApplication::setApplicationVersion(QStringLiteral(TESSURO_VERSION));
    // One locale whatever the machine's, so numbers, dates and the toolkit's
    // own widgets read the same everywhere.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList arguments = QApplication::arguments();

    // Both modes start inside the event loop, so that every await has a loop
    // to return to and an early exit() has one to end.
    QTimer::singleShot(0, &app, [arguments] {
        if (arguments.contains(QStringLiteral("--bolinha")))
            startBolinhaMode(arguments);
        else
            startMainMode(arguments);
    });
    return QApplication::exec();
}
