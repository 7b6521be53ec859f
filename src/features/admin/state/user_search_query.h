#pragma once

#include <QObject>
#include <QString>

// The permissions screen's search text as typed, kept while the application
// runs so that a reopened screen shows the last search; emptied when the
// signed-in person changes.
class UserSearchQuery final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    void set(const QString& text) {
        if (text == m_text) return;
        m_text = text;
        Q_EMIT changed(m_text);
    }

Q_SIGNALS:
    void changed(const QString& text);

private:
    QString m_text;
};
