#pragma once

#include "core/update/update_status.h"

#include <QPointer>
#include <QWidget>

class ForcedUpdateScreen;
class QStackedLayout;
class UpdateService;
class UpdateStatusProvider;

// Wraps the whole application. When the start-up check says the update is
// mandatory, the child is destroyed (nothing of it runs behind the screen,
// announcement dialogs included) and the forced-update screen takes its
// place for good. Until the check answers, and when it is not forced, the
// child shows as it is.
class UpdateGate : public QWidget {
    Q_OBJECT
public:
    // Reads `startup`, which starts the start-up check if nobody has yet.
    UpdateGate(UpdateStatusProvider& startup, UpdateService& service, QWidget* child, QWidget* parent = nullptr);

    bool isForced() const { return m_forced != nullptr; }
    QWidget* child() const { return m_child; }
    ForcedUpdateScreen* forcedScreen() const { return m_forced; }

Q_SIGNALS:
    void forcedShown();

private:
    void apply(const UpdateStatus& status);

    UpdateService& m_service;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_child;
    ForcedUpdateScreen* m_forced = nullptr;
};
