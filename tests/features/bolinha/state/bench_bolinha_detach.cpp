// The detach press of scripts/bench-bolinha.sh: what the home screen's
// "Soltar" runs (abrirBolinha, with its real waits), timed from the press to
// the ball's face on screen. The ball is started detached like the app
// starts it, its standard output kept in a file to read its first-frame line.
//
//     bench_bolinha_detach <tessuro executable> <file for the ball's output>
//
// Prints, with CLOCK_MONOTONIC nanoseconds:
//     detach-press <ns>
//     opened <aberta|jaEstavaAberta|falhou> <ns>
//     ball-pid <pid>
//     ball-on-screen <ns>        (the ball's own first-frame line)
#include "core/async/detached.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "platform/process_control.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {
long long now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class BenchProcessControl final : public ProcessControl {
public:
    explicit BenchProcessControl(QString output) : m_output(std::move(output)) {}
    void exit(int code) override { QCoreApplication::exit(code); }
    bool startDetached(const QString& program, const QStringList& arguments, QString* error) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(m_output);
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached(&pid)) return true;
        if (error) *error = process.errorString();
        return false;
    }
    qint64 pid = 0;

private:
    QString m_output;
};

QCoro::Task<void> run(QString program, QString output) {
    QFile::remove(output);
    BenchProcessControl processes(output);
    std::printf("detach-press %lld\n", now());
    const BallOpening opened = co_await abrirBolinha(processes, program, QPointF(1400, 800), BolinhaStartTimes{});
    const char* status = opened.status == ResultadoBolinha::aberta           ? "aberta"
                         : opened.status == ResultadoBolinha::jaEstavaAberta ? "jaEstavaAberta"
                                                                              : "falhou";
    std::printf("opened %s %lld\n", status, now());
    std::printf("ball-pid %lld\n", static_cast<long long>(processes.pid));
    std::fflush(stdout);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QFile file(output);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.startsWith("first-frame ")) continue;
                std::printf("ball-on-screen %s\n", line.split(' ').value(1).constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
                co_return;
            }
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    QCoreApplication::exit(1);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <tessuro executable> <file for the ball's output>\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(0, &app, [&] { detached(run(program, output), QStringLiteral("detach benchmark")); });
    return QCoreApplication::exec();
}
