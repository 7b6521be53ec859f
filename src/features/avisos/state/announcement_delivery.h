#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What the application root needs of the announcement delivery: the check for
// pending deliveries, the queue it publishes, and the dialogs that show them.
// Each dialog call completes when its dialog has closed, and closing it takes
// its entry off the queue (or the digest off the state).
class AnnouncementDelivery : public QObject {
    Q_OBJECT
public:
    struct Popup {
        QString id;
        bool urgent = false;  // acknowledged over a dark barrier
    };
    struct Digest {
        QString dia;  // the digest's day as the server sent it; "" when absent
    };
    struct State {
        std::optional<Digest> resumo;  // the daily digest still to be shown
        QList<Popup> fila;             // pop-ups still to be shown, the next one first
    };

    using QObject::QObject;
    ~AnnouncementDelivery() override = default;

    // Fetches the signed-in user's pending deliveries and publishes them;
    // nothing while a previous check runs or nobody is signed in.
    virtual QCoro::Task<void> verificar() = 0;
    virtual State pending() const = 0;

    // The digest of the current state; `verMural` runs after its "Ver mural"
    // button closed it. Completes at once when the digest is empty.
    virtual QCoro::Task<void> showDigest(QWidget* parent, std::function<void()> verMural) = 0;
    virtual QCoro::Task<void> showPopup(QWidget* parent, Popup aviso) = 0;
    virtual QCoro::Task<void> showUrgent(QWidget* parent, Popup aviso) = 0;

Q_SIGNALS:
    void stateChanged();
};
