#pragma once

#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/state/dashboard_providers.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class IdleSteps;
class QScrollArea;
class TabPage;

// "Resumo": the group's totals, users per company, the last 7 days and one
// card per company. Waits for its four values; a failed tool log only makes
// every ticket count 0. The page shows its frame first (titles, totals, the
// charts' empty cards) and fills the charts and the company cards in idle
// turns, so that its thousands of users never hold the window in one turn.
class SummaryTab final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTab(DashboardProviders& providers, QWidget* parent = nullptr);
    ~SummaryTab() override;

    static constexpr int kDays = 7;

    // What is left to fill on the page on show.
    IdleSteps* filling() const { return m_filling; }

private:
    void refresh();
    void showPage(QWidget* content);
    QWidget* buildPage();
    void fillPieCard(QFrame* card, const QList<DashboardUser>& users);
    void fillLineCard(QFrame* card, const DashboardDaily& daily);

    DashboardProviders& m_providers;
    Watching<DashboardSummary> m_summary;
    Watching<QList<DashboardUser>> m_users;
    Watching<QList<ToolLogEntry>> m_toolsLog;
    WatchedFetch<DashboardDaily>* m_daily;
    TabPage* m_page;
    IdleSteps* m_filling;
    bool m_built = false;
};

// One KPI card: a tinted symbol, its caption and the total in Fraunces.
class Kpi final : public QFrame {
    Q_OBJECT
public:
    Kpi(const QString& label, const QString& value, int symbol, QWidget* parent = nullptr);
};

// One company group: colour bar, name and member badge, four figures (all
// painted), and its members by messages in a list that scrolls inside the card.
class CompanyCard final : public QFrame {
    Q_OBJECT
public:
    CompanyCard(const QString& company, const QList<DashboardUser>& users, int chamados,
                std::function<QString(const QString&)> formatDate, QWidget* parent = nullptr);

    static constexpr int kWidth = 350;
    static constexpr int kHeight = 290;

    struct Figure {
        QString value;
        QString label;
        std::optional<QColor> color;
    };
    QString name() const { return m_name; }
    QString badge() const { return m_badge; }
    // Users, messages, logins and tickets, in the order drawn.
    const QList<Figure>& figures() const { return m_figures; }
    // Where figure `i` is drawn, value over caption.
    QRect figureRect(int i) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect headerRect() const;
    QRect badgeRect() const;

    QColor m_color;
    QString m_name;
    QString m_badge;
    QList<Figure> m_figures;
    int m_headerHeight = 0;
    int m_figureHeight = 0;
};
