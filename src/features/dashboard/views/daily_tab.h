#pragma once

#include "features/dashboard/state/dashboard_providers.h"

#include <QColor>
#include <QWidget>

#include <functional>

class ChatButton;
class CompanySelector;
class QVBoxLayout;
class TabPage;

// "Séries diárias": messages, logins and active users over the chosen
// number of days, scaled to a company's share of the users.
class DailyTab final : public QWidget {
    Q_OBJECT
public:
    DailyTab(DashboardProviders& providers, int days, std::function<void(int)> onDaysChanged, QString company,
             std::function<void(QString)> onCompanyChanged, QWidget* parent = nullptr);
    ~DailyTab() override;

    // The screen's values, after one of the operations changed them.
    void setDays(int days);
    void setCompany(const QString& company);

    static inline const QList<int> kDayChoices = {7, 14, 30, 60};

private:
    void refresh();
    QWidget* buildPage();
    QWidget* chartCard(QWidget* parent);

    DashboardProviders& m_providers;
    int m_days;
    std::function<void(int)> m_onDaysChanged;
    QString m_company;
    std::function<void(QString)> m_onCompanyChanged;
    Watching<QList<DashboardUser>> m_users;
    WatchedFetch<DashboardDaily>* m_daily = nullptr;
    QMetaObject::Connection m_dailyConnection;
    TabPage* m_page;
};

// One legend entry of the daily chart: a small filled circle and its label.
class LegendDot final : public QWidget {
    Q_OBJECT
public:
    LegendDot(const QColor& color, const QString& label, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_label;
};
