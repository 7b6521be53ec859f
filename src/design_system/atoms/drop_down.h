#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down on the filled ground of the text fields: the chosen option (or
// the hint, dimmed) and a chevron, in the theme's colours. Space, Enter and
// Return open it; the keyboard's focus ring is drawn just inside its edge, so
// no neighbour or scrolling edge can hide it.
class DropDown final : public QComboBox {
    Q_OBJECT
public:
    static constexpr int radius = 10;
    static constexpr int fieldHeight = 40;

    explicit DropDown(QWidget* parent = nullptr);

    // The ground behind the text; the theme's highest container when unset.
    void setGround(const QColor& ground);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_ground;
    bool m_hovered = false;
};
