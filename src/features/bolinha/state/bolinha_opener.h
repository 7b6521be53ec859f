#pragma once

#include "core/async/late_answer_guard.h"
#include "features/bolinha/data/bolinha_launcher.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointF>
#include <QString>

#include <chrono>
#include <optional>

class ProcessControl;
class QTimer;

enum class ResultadoBolinha { jaEstavaAberta, aberta, falhou };

struct BallOpening {
    std::optional<QString> erro;
    ResultadoBolinha status = ResultadoBolinha::falhou;
};

struct BolinhaStartTimes {
    std::chrono::milliseconds knockInterval{1500};  // between the knocks on a new ball's door
    std::chrono::milliseconds answerLimit{25000};    // how long a new ball has to answer
    loopback::Timeouts timeouts;
};

// Brings a running floating ball to the front, or starts `program` with
// "--bolinha" (and "--em=x,y" when a position is given) and waits for the new
// ball to answer. Never throws.
QCoro::Task<BallOpening> abrirBolinha(ProcessControl& processes, QString program,
                                          std::optional<QPointF> position, BolinhaStartTimes times);

// Back to the main window: asks it to show itself, or starts `program`
// without arguments when no main process answers. Failures are ignored.
QCoro::Task<void> abrirTessuro(ProcessControl& processes, QString program, loopback::Timeouts timeouts = {});

// Whether a floating ball answers its liveness probe: once at the first
// watch, then every 1.5 s while watched. The last unwatch stops it and
// forgets the answer; invalidate() probes again at once, dropping an answer
// on its way.
class BallAliveProbe final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::chrono::milliseconds period{1500};
        loopback::Timeouts timeouts;
    };
    explicit BallAliveProbe(Settings settings, QObject* parent = nullptr);
    explicit BallAliveProbe(QObject* parent = nullptr) : BallAliveProbe(Settings{}, parent) {}

    // None before the first answer.
    std::optional<bool> value() const { return m_value; }
    void watch();
    void unwatch();
    void invalidate();
    int watchers() const { return m_watchers; }
    bool probing() const;

Q_SIGNALS:
    // Only on a real change of the answer.
    void changed(bool alive);

private:
    void probe();
    QCoro::Task<void> runProbe();

    Settings m_settings;
    QTimer* m_timer;
    std::optional<bool> m_value;
    int m_watchers = 0;
    bool m_inFlight = false;
    LateAnswerGuard m_answers;  // dropped by an invalidation and the last unwatch
};
