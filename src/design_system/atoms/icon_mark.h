#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// A small sign that is not a control: one icon, drawn in one colour at its
// side length. The colour may be asked at every paint, so it follows the theme.
class IconMark final : public QWidget {
    Q_OBJECT
public:
    IconMark(QString svgPath, int side, QColor color, QWidget* parent = nullptr);
    IconMark(QString svgPath, int side, std::function<QColor()> color, QWidget* parent = nullptr);

    void setLook(const QString& svgPath, const QColor& color);
    QString svgPath() const { return m_path; }
    QColor color() const { return m_colorOf ? m_colorOf() : m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    int m_side;
    QColor m_color;
    std::function<QColor()> m_colorOf;
};
