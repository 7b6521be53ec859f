#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Which chat message is being read aloud right now, if any: one at a time.
class FalaController final : public QObject {
    Q_OBJECT
public:
    explicit FalaController(QObject* parent = nullptr);

    const std::optional<QString>& state() const { return m_state; }
    // Reading starts for this message (any other one is no longer read).
    void setState(std::optional<QString> messageId);

    void parar();
    // Stops when this message is the one being read, else switches to it.
    void alternar(const QString& messageId);

Q_SIGNALS:
    void stateChanged(const std::optional<QString>& messageId);

private:
    std::optional<QString> m_state;
};
