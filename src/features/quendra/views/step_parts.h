#pragma once

#include "design_system/tokens/status_palette.h"
#include "features/quendra/views/view_parts.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class PlainLabel;
class QHBoxLayout;
class QVBoxLayout;

// Pieces the document dialog's later steps draw with.

namespace DialogColors {
inline const QColor amber{0xB6, 0x82, 0x35};
// The status colours: their strong tones are the same in both themes.
inline const QColor green = StatusPalette::light().success.strong;
inline const QColor red = StatusPalette::light().danger.strong;
}  // namespace DialogColors

// The body face at `size` (fractional sizes round like every text style),
// or the display face when `destaque` is set.
QFont stepFont(double size, int weight = 400, bool destaque = false);

// A label of outside or fixed text in one font and colour, wrapping.
PlainLabel* stepText(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A rounded box with a light fill and border in one colour.
class QuendraTintedBox final : public QWidget {
public:
    QuendraTintedBox(QColor color, double fill, double border, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    double m_fill;
    double m_border;
};

// The body of a step: a widget filling `etapa` (hidden while there is
// nothing to show) with a column of `spacing` in it.
QVBoxLayout* stepBody(QWidget* etapa, QWidget** conteudo, int spacing);

// The glyph cell at the left of a row: bold, fixed width.
PlainLabel* rowGlyph(const QColor& color, Qt::Alignment alignment, QWidget* parent);

// The footer of a step: a row of buttons 8 apart.
QWidget* stepFooter(QWidget* parent, QHBoxLayout** row);

// Keeps one widget per item of a list in a column, reusing the widgets it
// already has so that a re-publish keeps focus and hover where they were.
template <typename Row>
class StepRows {
public:
    explicit StepRows(QVBoxLayout* column) : m_column(column) {}

    // Exactly `count` rows afterwards, new ones made by `make`; then
    // `fill(row, index)` for each.
    void sync(int count, const std::function<Row*()>& make, const std::function<void(Row*, int)>& fill);
    const QList<Row*>& linhas() const { return m_rows; }

private:
    QVBoxLayout* m_column;
    QList<Row*> m_rows;
};

#include <QVBoxLayout>

template <typename Row>
void StepRows<Row>::sync(int count, const std::function<Row*()>& make,
                                 const std::function<void(Row*, int)>& fill) {
    while (m_rows.size() > count) {
        Row* last = m_rows.takeLast();
        m_column->removeWidget(last);
        last->deleteLater();
        last->hide();
    }
    while (m_rows.size() < count) {
        Row* row = make();
        m_column->addWidget(row);
        m_rows.append(row);
    }
    for (int i = 0; i < count; ++i) fill(m_rows[i], i);
}
