/*
 * Starts the local development server from its command line. The options are parsed first, then a
 * seed is built and moved into the server, and the remaining options change that seed through
 * server.seed() or install scripted delays on single routes. The listeners open only after this,
 * HTTP first, then HTTPS and WebSocket when their ports are not 0, so the first request already
 * meets the finished setup. A rejected option value ends the program with code 2, a port that
 * cannot be opened with code 1.
 */
#include "dev_server.h"
#include "routes.h"
#include "seed_announcement_history.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

namespace {

// A port option: a whole number from 0 to 65535.
bool readPort(const QCommandLineParser& parser, const QString& name, quint16& out) {
    // Text, an empty value or a negative number fails in toUInt. The range check must come before
    // the narrowing cast: 70000 parses well, but as a quint16 it would silently become 4464. On
    // failure the output argument keeps its old value.
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535) return false;
    out = quint16(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessuro-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in back end for Tessuro."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP port on 127.0.0.1."),
                      QStringLiteral("N"), QStringLiteral("8765")});
    parser.addOption({QStringLiteral("tls-port"),
                      QStringLiteral("HTTPS port on 127.0.0.1 (0 disables it)."),
                      QStringLiteral("N"), QStringLiteral("8766")});
    parser.addOption({QStringLiteral("ws-port"),
                      QStringLiteral("WebSocket (dictation) port on 127.0.0.1; 0, the default, leaves it off."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("quendra-delay"),
                      QStringLiteral("Holds every answer of the document assistant's questions this many milliseconds, "
                                     "so its stages can be watched."),
                      QStringLiteral("MS"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("quendra-jobs-fail"),
                      QStringLiteral("Every document generation job fails at its second section.")});
    parser.addOption({QStringLiteral("dashboard-large"),
                      QStringLiteral("Seeds the usage dashboard with a year of days, 2,000 more users and 50 tickets.")});
    parser.addOption({QStringLiteral("machines"),
                      QStringLiteral("Adds this many machines of 100 applications each to the inventory, "
                                     "for timing the machines screen with a large fleet."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("avisos-demo"),
                      QStringLiteral("Every user finds today's digest, an urgent and an ordinary announcement pending.")});
    parser.addOption({QStringLiteral("avisos-alcance-delay"),
                      QStringLiteral("Holds every reach count of the announcement page this many milliseconds."),
                      QStringLiteral("MS"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("equipe"),
                      QStringLiteral("What the team view answers: normal, vazio, sem-rota, indisponivel, "
                                     "sem-permissao or sem-area."),
                      QStringLiteral("cenario"), QStringLiteral("normal")});
    parser.addOption({QStringLiteral("folder-worker-step"),
                      QStringLiteral("How long the folder-access worker takes for each step of a request."),
                      QStringLiteral("MS"), QStringLiteral("3000")});
    parser.addOption({QStringLiteral("worker-step-ms"),
                      QStringLiteral("Milliseconds the HR worker takes for each step of an account action."),
                      QStringLiteral("MS"), QStringLiteral("3000")});
    parser.addOption({QStringLiteral("worker"),
                      QStringLiteral("How the HR worker answers: online, late (seen five minutes ago, takes nothing) "
                                     "or silent (never seen)."),
                      QStringLiteral("state"), QStringLiteral("online")});
    // Handles --help and unknown options by itself and exits, so the code below runs only with
    // options declared above.
    parser.process(app);

    // Declared before the server and therefore destroyed after it; the logging lambda further down
    // keeps a reference to this stream.
    QTextStream out(stdout);
    QTextStream err(stderr);
    quint16 port = 0;
    quint16 tlsPort = 0;
    quint16 wsPort = 0;
    // Stops at the first bad port, so the message is printed once however many are wrong.
    if (!readPort(parser, QStringLiteral("port"), port) ||
        !readPort(parser, QStringLiteral("tls-port"), tlsPort) ||
        !readPort(parser, QStringLiteral("ws-port"), wsPort)) {
        err << "tessuro-devserver: a port must be a number from 0 to 65535\n";
        return 2;
    }

    // The flag separates a real 0, which means no delay, from text that toInt also turns into 0.
    bool delayOk = false;
    const int quendraDelay = parser.value(QStringLiteral("quendra-delay")).toInt(&delayOk);
    if (!delayOk || quendraDelay < 0) {
        err << "tessuro-devserver: --quendra-delay must be a number of milliseconds\n";
        return 2;
    }

    bool fleetOk = false;
    const int fleet = parser.value(QStringLiteral("machines")).toInt(&fleetOk);
    if (!fleetOk || fleet < 0 || fleet > 100000) {
        err << "tessuro-devserver: --machines must be a number from 0 to 100000\n";
        return 2;
    }

    bool stepOk = false;
    const int folderStep = parser.value(QStringLiteral("folder-worker-step")).toInt(&stepOk);
    if (!stepOk || folderStep < 0 || folderStep > 600000) {
        err << "tessuro-devserver: --folder-worker-step must be a number of milliseconds up to 600000\n";
        return 2;
    }

    // Changes made to this local object count only until it is moved into the server. After that
    // it must not be used, and settings go through server.seed(), which refers to the server's own
    // data.
    DevSeed seed = DevSeed::standard();
    seed.folderAccess.workerStepTime = std::chrono::milliseconds(folderStep);
    if (parser.isSet(QStringLiteral("dashboard-large"))) DevDashboardSeed::makeLarge(seed);
    seed.machines.addFleet(fleet);
    DevAnnouncementHistory::addTo(seed.announcements);
    DevServer server(std::move(seed));
    // Unlike the other numbers, this one is not rejected when malformed: toInt gives 0 for text,
    // and 0 or less installs no script. Large values are capped, so 90000 waits 60000
    // milliseconds.
    if (const int alcanceDelay = parser.value(QStringLiteral("avisos-alcance-delay")).toInt(); alcanceDelay > 0) {
        DevScript slow;
        slow.delay = std::chrono::milliseconds(std::min(alcanceDelay, 60000));
        server.script("GET", QStringLiteral("/api/announcements/alcance"), slow);
    }
    // With the default of 0 no script is installed and the route answers as usual.
    if (quendraDelay > 0) {
        DevScript slow;
        slow.delay = std::chrono::milliseconds(quendraDelay);
        server.script("POST", QStringLiteral("/quendra/api/chat"), slow);
    }
    // The loop variable has to be a reference, or the flag would be set on copies and the server's
    // job types would stay unchanged.
    if (parser.isSet(QStringLiteral("quendra-jobs-fail")))
        for (DevDocType& type : server.seed().assistants.documentos.tipos) type.jobFails = true;
    if (parser.isSet(QStringLiteral("avisos-demo"))) seedAnnouncementDemo(server);
    {
        using C = DevEquipeSeed::Cenario;
        const QString cenario = parser.value(QStringLiteral("equipe"));
        // The keys are compared exactly, so "Normal" with a capital is refused.
        const QHash<QString, C> cenarios{{QStringLiteral("normal"), C::normal},
                                         {QStringLiteral("vazio"), C::vazio},
                                         {QStringLiteral("sem-rota"), C::semRota},
                                         {QStringLiteral("indisponivel"), C::indisponivel},
                                         {QStringLiteral("sem-permissao"), C::semPermissao},
                                         {QStringLiteral("sem-area"), C::semArea}};
        // Checked before the lookup because value() on an unknown key returns a
        // default-constructed scenario instead of reporting a mistake. The worker states below
        // follow the same pattern.
        if (!cenarios.contains(cenario)) {
            err << "unknown --equipe value: " << cenario << Qt::endl;
            return 2;
        }
        server.seed().equipe.cenario = cenarios.value(cenario);
    }
    {
        // Hides the outer variable of the same name; the block keeps the two checks apart.
        bool stepOk = false;
        const int stepMs = parser.value(QStringLiteral("worker-step-ms")).toInt(&stepOk);
        // The lower limit is 10 here, while --folder-worker-step accepts 0.
        if (!stepOk || stepMs < 10 || stepMs > 600000) {
            err << "tessuro-devserver: --worker-step-ms must be a number from 10 to 600000" << Qt::endl;
            return 2;
        }
        server.seed().offboarding.workerStepTime = std::chrono::milliseconds(stepMs);
        using W = DevOffboardingSeed::Worker;
        const QHash<QString, W> states{{QStringLiteral("online"), W::online},
                                       {QStringLiteral("late"), W::late},
                                       {QStringLiteral("silent"), W::silent}};
        const QString state = parser.value(QStringLiteral("worker"));
        if (!states.contains(state)) {
            err << "unknown --worker value: " << state << Qt::endl;
            return 2;
        }
        server.seed().offboarding.worker = states.value(state);
    }
    // Connected before the server listens, so the very first request is logged too. A status of 0
    // stands for a request that got no answer and prints as "dropped"; others print as in "GET
    // /path -> 200".
    QObject::connect(&server, &DevServer::requestAnswered,
                     [&out](const QString& method, const QString& path, int status) {
                         // Method and path only: headers and bodies carry tokens.
                         out << method << ' ' << path << " -> "
                             << (status == 0 ? QStringLiteral("dropped") : QString::number(status))
                             << Qt::endl;
                     });

    // Returns 0 on failure. A port option of 0 is still passed on here, whereas it switches the
    // HTTPS and WebSocket listeners off.
    const quint16 bound = server.listen(port);
    if (bound == 0) {
        err << "tessuro-devserver: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    // The address is asked of the server instead of being put together from the option.
    out << "tessuro-devserver: " << server.baseUrl().toString() << Qt::endl;

    if (tlsPort != 0) {
        // A failure here ends the whole program, even though HTTP is already listening.
        if (server.listenTls(tlsPort) == 0) {
            err << "tessuro-devserver: cannot listen on 127.0.0.1:" << tlsPort << " (TLS)"
                << Qt::endl;
            return 1;
        }
        out << "tessuro-devserver: " << server.tlsBaseUrl().toString() << Qt::endl;
    }

    if (wsPort != 0) {
        if (server.listenSockets(wsPort) == 0) {
            err << "tessuro-devserver: cannot listen on 127.0.0.1:" << wsPort << " (WebSocket)" << Qt::endl;
            return 1;
        }
        out << "tessuro-devserver: " << server.socketBaseUrl().toString() << Qt::endl;
    }

    // Requests are answered from this event loop; the server lives on the stack of main and stays
    // valid until the loop ends.
    return app.exec();
}
