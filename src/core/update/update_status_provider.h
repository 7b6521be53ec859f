#pragma once

#include "core/async/late_answer_guard.h"
#include "core/update/update_status.h"

#include <QObject>

#include <optional>

class UpdateService;

// The start-up version check: one check, run at the first read and never
// refreshed, so it always holds what the program found when it started. The
// forced road is decided by it alone.
class UpdateStatusProvider : public QObject {
    Q_OBJECT
public:
    explicit UpdateStatusProvider(UpdateService& service, QObject* parent = nullptr);

    // The result once the check is done; the first call starts the check.
    const std::optional<UpdateStatus>& value();
    bool started() const { return m_started; }

Q_SIGNALS:
    // Once, when the check is done.
    void ready(const UpdateStatus& status);

private:
    UpdateService& m_service;
    bool m_started = false;
    std::optional<UpdateStatus> m_value;
    LateAnswerGuard m_guard;  // last: goes first
};
