#pragma once

#include "features/dashboard/dashboard_format.h"
#include "features/dashboard/dashboard_providers.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class TabPage;

// "Resumo": the group's totals, users per company, the last 7 days and one
// card per company. Waits for its four values; a failed tool log only makes
// every ticket count 0.
class SummaryTab final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTab(DashboardProviders& providers, QWidget* parent = nullptr);
    ~SummaryTab() override;

    static constexpr int kDays = 7;

private:
    void refresh();
    QWidget* buildPage();
    QWidget* pieCard(const QList<DashboardUser>& users, QWidget* parent);
    QWidget* lineCard(const DashboardDaily& daily, QWidget* parent);

    DashboardProviders& m_providers;
    Watching<DashboardSummary> m_summary;
    Watching<QList<DashboardUser>> m_users;
    Watching<QList<ToolLogEntry>> m_toolsLog;
    WatchedFetch<DashboardDaily>* m_daily;
    TabPage* m_page;
    bool m_built = false;
};

// One KPI card: a tinted symbol, its caption and the total in Fraunces.
class Kpi final : public QFrame {
    Q_OBJECT
public:
    Kpi(const QString& label, const QString& value, int symbol, QWidget* parent = nullptr);
};

// One figure of a company card, in Fraunces above its caption.
class CompanyStatItem final : public QWidget {
    Q_OBJECT
public:
    CompanyStatItem(const QString& value, const QString& label, std::optional<QColor> color,
                    QWidget* parent = nullptr);
};

// One company group: colour bar, name and member badge, four figures, and
// its members by messages in a list that scrolls inside the card.
class CompanyCard final : public QFrame {
    Q_OBJECT
public:
    CompanyCard(const QString& company, const QList<DashboardUser>& users, int chamados,
                std::function<QString(const QString&)> formatDate, QWidget* parent = nullptr);

    static constexpr int kWidth = 350;
    static constexpr int kHeight = 290;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
