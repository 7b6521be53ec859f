#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// Entry of the floating-ball process mode ("--bolinha"). Completes once the
// ball's own application is mounted; the process then lives in its loop.
QCoro::Task<void> runBolinhaApp(QStringList arguments);

// Starts runBolinhaApp and keeps it running without an awaiting caller.
void startBolinhaMode(const QStringList& arguments);
