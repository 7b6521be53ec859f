#include "features/machines/data/machine_repository.h"

#include "core/async/detached.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/read_on_worker.h"
#include "features/machines/data/machine_collector.h"
#include "platform/logging.h"

#include <QCoroSignal>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

// Shared with the reports in flight, which may outlive the repository.
struct BackendMachineRepository::ReportState {
    bool inProgress = false;
    // Woken when the report in progress ends or is dropped.
    QList<QPointer<QTimer>> waiting;

    void wakeWaiting() {
        for (const QPointer<QTimer>& timer : std::exchange(waiting, {}))
            if (timer) timer->start(0);
    }
};

MachineReportSettings MachineReportSettings::fromEnvironment() {
    MachineReportSettings settings;
    bool ok = false;
    const qint64 ms = Config::value(QStringLiteral("MACHINE_REPORT_INTERVAL_MS")).value_or(QString()).trimmed().toLongLong(&ok);
    if (ok && ms > 0) settings.interval = std::chrono::milliseconds(ms);
    return settings;
}

BackendMachineRepository::BackendMachineRepository(ApiClient& api, MachineCollector& collector, Settings settings)
    : m_api(api), m_collector(collector), m_settings(settings), m_state(std::make_shared<ReportState>()) {}

BackendMachineRepository::~BackendMachineRepository() {
    // Whoever waits for the report in progress stops waiting with it.
    m_state->wakeWaiting();
}

bool BackendMachineRepository::reportInProgress() const { return m_state->inProgress; }

void BackendMachineRepository::startPeriodicReporting() {
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_settings.interval);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                     [this] { detached(reportLocalMachine(), QStringLiteral("machine report")); });
    detached(reportLocalMachine(), QStringLiteral("machine report"));
    m_timer->start();
}

void BackendMachineRepository::stopPeriodicReporting() {
    m_timer.reset();
    m_reports.dropPending();
    // The abandoned report no longer holds off the next session's first one.
    m_state->inProgress = false;
    m_state->wakeWaiting();
}

QCoro::Task<void> BackendMachineRepository::reportLocalMachine() {
    return report(m_api, m_collector, m_state, m_reports.ticket());
}

QCoro::Task<void> BackendMachineRepository::reportBeforeExit() {
    if (m_state->inProgress) return reportEnd(m_state);
    return report(m_api, m_collector, m_state, m_reports.ticket());
}

QCoro::Task<void> BackendMachineRepository::reportEnd(std::shared_ptr<ReportState> state) {
    QTimer woken;
    woken.setSingleShot(true);
    state->waiting.append(&woken);
    co_await qCoro(&woken, &QTimer::timeout);
}

QCoro::Task<void> BackendMachineRepository::report(ApiClient& api, MachineCollector& collector,
                                                  std::shared_ptr<ReportState> state, AnswerTicket ticket) {
    if (state->inProgress) co_return;
    state->inProgress = true;
    QString failure;
    try {
        const MachineRecord record = co_await collector.collect();
        if (ticket)
            co_await api.post(QStringLiteral("/api/machines/report"), ApiBody(record.toJson()));
    } catch (const std::exception& e) {
        // The client's own sentence: it names the status, never a token.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!failure.isEmpty()) qCInfo(lcApp) << "machine report failed:" << failure;
    // A report abandoned by a stop, or by the repository, leaves the flag to
    // whatever started since.
    if (ticket) {
        state->inProgress = false;
        state->wakeWaiting();
    }
}

namespace {

// The records of a "/api/machines" answer.
QList<MachineRecord> machineListOf(const ApiResponse& response) {
    if (!response.data.is_object())
        throw AppError(QStringLiteral("Resposta inválida do servidor na lista de máquinas."));
    const Json& machines = lenient::member(response.data, "machines");
    QList<MachineRecord> records;
    if (machines.is_null()) return records;
    if (!machines.is_array())
        throw AppError(QStringLiteral("Resposta inválida do servidor na lista de máquinas."));
    const QDateTime now = QDateTime::currentDateTime();
    qsizetype unreadable = 0;
    for (const Json& machine : machines) {
        // One bad record costs that machine only, not the whole fleet.
        try {
            records.append(MachineRecord::fromJson(machine, now));
        } catch (const AppError&) {
            ++unreadable;
        }
    }
    if (unreadable > 0) qCInfo(lcApp) << "machine list: left out" << unreadable << "records that cannot be read";
    return records;
}

}  // namespace

QCoro::Task<QList<MachineRecord>> BackendMachineRepository::listMachines() {
    ApiResponse response = co_await m_api.get(QStringLiteral("/api/machines"));
    // A fleet of thousands takes several frames to read and free: on a worker.
    QList<MachineRecord> records = co_await readOnWorker(std::move(response), &machineListOf);
    co_return records;
}

QCoro::Task<QString> BackendMachineRepository::sendRemoteCommand(QString hostname, QString command) {
    Json body = Json::object();
    body["command"] = json::fromQString(command);
    const QString path = QStringLiteral("/api/machines/") + pathSegment(hostname) + QStringLiteral("/command");
    const ApiResponse response = co_await m_api.post(path, ApiBody(std::move(body)));
    // A list, a bare text, a page or nothing at all is no answer of the
    // machine's: read leniently it would pass for an empty output.
    if (!response.data.is_object())
        throw AppError(QStringLiteral("Resposta inválida do servidor ao comando remoto."));
    co_return lenient::textForm(response.data, "output");
}
