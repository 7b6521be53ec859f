#pragma once

#include "features/suggestions/data/ef_document.h"

#include <QWidget>

class PlainLabel;

// The preview card of an EF before it is sent: a tinted header with the
// kind and the area and requester tags, then the numbered sections, an
// unanswered one reading "(não informado)".
class EfCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 14;

    EfCanvas(const QList<EfSection>& sections, bool isBot, const QString& area, const QString& requester,
             QWidget* parent = nullptr);

    // The value labels in section order, and the tags shown (area, requester).
    QList<PlainLabel*> values() const { return m_values; }
    QStringList tags() const { return m_tags; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* tag(const QString& text, int icon, QWidget* parent);
    QWidget* section(int number, const EfSection& section, QWidget* parent);

    QWidget* m_header = nullptr;
    QList<PlainLabel*> m_values;
    QStringList m_tags;
};
