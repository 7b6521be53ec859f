#pragma once

#include <QColor>
#include <QWidget>

class Spinner;

// A small circular progress indicator in one colour, running while shown.
class SmallSpinner final : public QWidget {
    Q_OBJECT
public:
    SmallSpinner(int side, const QColor& color, QWidget* parent = nullptr);
    Spinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    Spinner* m_spinner;
};
