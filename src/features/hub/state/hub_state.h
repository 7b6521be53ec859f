#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class AuthController;

// The home screen's state that outlives the screen: kept by the service
// container for the life of the process, so leaving and coming back finds
// it as it was; the container puts it back as it starts for each person.

// A yes/no value (the announcement mural open, the service-desk panel docked).
class SharedFlag final : public QObject {
    Q_OBJECT
public:
    explicit SharedFlag(bool initial = false, QObject* parent = nullptr);

    bool value() const { return m_value; }
    void set(bool value);
    // Back to its first value whenever the signed-in person changes, sign-out
    // included, so the next person does not find what the last one left.
    void resetOnPersonChange(AuthController& auth);

Q_SIGNALS:
    // Only on a real change.
    void changed(bool value);

private:
    bool m_value;
    bool m_initial;
};

// A text value (the chosen category, the search text).
class SharedText final : public QObject {
    Q_OBJECT
public:
    explicit SharedText(QString initial = {}, QObject* parent = nullptr);

    const QString& value() const { return m_value; }
    void set(const QString& value);
    // As SharedFlag::resetOnPersonChange.
    void resetOnPersonChange(AuthController& auth);

Q_SIGNALS:
    // Only on a real change.
    void changed(const QString& value);

private:
    QString m_value;
    QString m_initial;
};

// The rectangle, in window coordinates, that an assistant page was last
// opened from (a card, a recent conversation); none before the first.
// Never cleared: later openings grow out of it until a new one is written.
class SharedRect final {
public:
    const std::optional<QRect>& value() const { return m_value; }
    void set(std::optional<QRect> value) { m_value = value; }

private:
    std::optional<QRect> m_value;
};

namespace hub {
// The category filter that keeps every assistant.
inline const QString kAllCategories = QStringLiteral("Todos");
}  // namespace hub
