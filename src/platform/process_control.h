#pragma once

#include <QString>
#include <QStringList>

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Leaves the event loop with `code`; the process then ends.
    virtual void exit(int code) = 0;
    // Starts a process that outlives this one. On failure returns false and
    // sets `error` to a readable reason.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               QString* error = nullptr) = 0;
};

class SystemProcessControl final : public ProcessControl {
public:
    void exit(int code) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       QString* error = nullptr) override;
};
