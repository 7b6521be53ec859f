#pragma once

#include "features/agent_tools/command_executor.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

// A file of tests/fixtures/machines.
inline QString machineFixture(const QString& name) {
    // The build writes this file's path relative to the build tree, whose
    // test programs sit one level down.
    const QString source = QStringLiteral(__FILE__);
    const QDir base(QDir::isAbsolutePath(source) ? QString() : QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QString path = QFileInfo(base.filePath(source)).dir().filePath(QStringLiteral("../../../fixtures/machines/") + name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A command executor that answers each script with a scripted output, after
// an optional delay, and records what it was asked to run.
class ScriptedExecutor final : public CommandExecutor {
public:
    struct Call {
        QString command;
        std::chrono::milliseconds timeLimit;
        int maxOutputChars;
    };

    QHash<QString, CommandOutput> outputs;  // by command; anything else prints nothing
    std::chrono::milliseconds delay{0};
    bool throwing = false;  // stands for an executor that breaks its promise
    mutable QList<Call> calls;
    // Runs still waiting and the most at one time. Shared with the runs, which
    // (like the real executor's) touch nothing of the executor after they
    // wait: a run may outlive it, as in a container that goes.
    struct Runs {
        int running = 0;
        int most = 0;
    };
    std::shared_ptr<Runs> runs = std::make_shared<Runs>();
    int running() const { return runs->running; }
    int mostRunning() const { return runs->most; }

    void answer(const QString& command, const QString& stdOut) {
        CommandOutput output;
        output.exitCode = 0;
        output.stdOut = stdOut;
        outputs.insert(command, output);
    }
    int callsOf(const QString& command) const {
        int n = 0;
        for (const Call& c : calls) n += c.command == command;
        return n;
    }

    QCoro::Task<CommandOutput> run(QString command, std::chrono::milliseconds timeLimit,
                                   int maxOutputChars = defaultMaxOutputChars) const override {
        calls.append({command, timeLimit, maxOutputChars});
        const std::shared_ptr<Runs> counts = runs;
        ++counts->running;
        counts->most = std::max(counts->most, counts->running);
        const std::chrono::milliseconds wait = delay;
        const CommandOutput output = outputs.value(command, CommandOutput{0, {}, {}, false, false, false});
        const bool fail = throwing;
        if (wait.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(wait);
            co_await timer;
        }
        --counts->running;
        if (fail) throw std::runtime_error("executor broke");
        co_return output;
    }
};
