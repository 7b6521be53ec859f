#pragma once

#include "widgets/lazy_card_column.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace card_column_check {

// What is wrong with the cards a column shows, empty when nothing is: every
// card that shows must be one the column placed, at the column's margin and
// full width, and none may lie over another.
inline QString strayCards(const LazyCardColumn* column) {
    const QList<QWidget*> placed = column->placedCards();
    QList<QWidget*> shown;
    for (QObject* child : column->column()->children()) {
        auto* card = qobject_cast<QWidget*>(child);
        if (card && !card->isWindow() && card->isVisible()) shown << card;
    }
    const int fullWidth = column->column()->width() - 2 * column->margin();
    QString problems;
    const auto name = [](const QWidget* card) {
        return QStringLiteral("%1 at %2,%3 %4x%5")
            .arg(QString::fromUtf8(card->metaObject()->className()))
            .arg(card->x())
            .arg(card->y())
            .arg(card->width())
            .arg(card->height());
    };
    for (const QWidget* card : std::as_const(shown)) {
        if (!placed.contains(card)) problems += QStringLiteral("not placed: ") + name(card) + u'\n';
        else if (card->x() != column->margin() || card->width() != fullWidth)
            problems += QStringLiteral("not at full width (%1): ").arg(fullWidth) + name(card) + u'\n';
    }
    std::sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    for (qsizetype i = 1; i < shown.size(); ++i)
        if (shown[i]->geometry().intersects(shown[i - 1]->geometry()))
            problems += QStringLiteral("overlapping: ") + name(shown[i - 1]) + QStringLiteral(" and ") +
                        name(shown[i]) + u'\n';
    return problems;
}

// Lets idle turns make cards ahead, then checks the columns at the top, half
// a screen at a time down to the end, and back at the top: the first problem
// found, with where it was, or empty. `scrolled` is the page the columns
// scroll with, none for a column that scrolls itself.
inline QString strayCardsWhileScrolling(const QList<LazyCardColumn*>& columns, QAbstractScrollArea* scrolled) {
    QAbstractScrollArea* area = scrolled ? scrolled : columns.value(0);
    if (!area) return QStringLiteral("no column");
    QScrollBar* bar = area->verticalScrollBar();
    const auto idle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(1);
        }
    };
    const auto at = [&](const QString& where) -> QString {
        idle();
        QString problems;
        for (const LazyCardColumn* column : columns)
            if (column) problems += strayCards(column);
        return problems.isEmpty() ? QString() : where + QStringLiteral(" (scroll %1): ").arg(bar->value()) + problems;
    };
    bar->setValue(0);
    if (QString p = at(QStringLiteral("top")); !p.isEmpty()) return p;
    const int step = std::max(1, area->viewport()->height() / 2);
    for (int guard = 0; bar->value() < bar->maximum() && guard < 400; ++guard) {
        bar->setValue(bar->value() + step);
        if (QString p = at(QStringLiteral("scrolling")); !p.isEmpty()) return p;
    }
    bar->setValue(0);
    return at(QStringLiteral("back at the top"));
}

inline QString strayCardsWhileScrolling(LazyCardColumn* column, QAbstractScrollArea* scrolled = nullptr) {
    return strayCardsWhileScrolling(QList<LazyCardColumn*>{column}, scrolled);
}

}  // namespace card_column_check
