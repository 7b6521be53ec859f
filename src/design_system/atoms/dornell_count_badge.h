#pragma once

#include "design_system/tokens/typography.h"

#include <QWidget>

// A count in a pill: the number up to 99, then "99+".
class DornellCountBadge : public QWidget {
    Q_OBJECT
public:
    explicit DornellCountBadge(int count = 0, QWidget* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    QString text() const { return textFor(m_count); }

    static QString textFor(int count);
    // The tabular token at 12 pixels, line height 1, bold; coloured when painted.
    static TextStyle textStyle();
    // At least 20 by 20: the text plus 4 pixels at each side.
    static QSize sizeFor(int count);

    QSize sizeHint() const override { return sizeFor(m_count); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
};
