#include "app/startup.h"
#include "core/auth/web_auth_loader.h"
#include "features/bolinha/bolinha_app.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int main(int argc, char** argv) {
    // The sign-in browser is a plugin loaded long after this point.
    WebAuthPromptLoader::prepareApplication();
    QApplication app(argc, argv);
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
