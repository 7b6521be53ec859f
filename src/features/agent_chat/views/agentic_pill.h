#pragma once

#include <QColor>
#include <QWidget>

// "Agêntico" with a bolt, beside an agentic assistant's name; it only
// explains itself in its tool tip.
class AgenticPill final : public QWidget {
public:
    explicit AgenticPill(QColor deep, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_deep;
};
