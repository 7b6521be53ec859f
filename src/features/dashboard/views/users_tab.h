#pragma once

#include "features/dashboard/state/dashboard_providers.h"

#include <QAbstractTableModel>
#include <QWidget>

class QTableView;
class TabPage;

// The users table's rows: one per user, seven columns.
class DashboardUsersModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DashboardUsersModel(QList<DashboardUser> users, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const DashboardUser& user(int row) const { return m_users[row]; }

    enum Column { Email, Company, Messages, Conversations, Logins, Systems, LastSeen, ColumnCount };
    static constexpr int kSystemsWidth = 220;
    // The system tags of a row, for the delegate.
    static constexpr int TagsRole = Qt::UserRole + 1;

private:
    QList<DashboardUser> m_users;
};

// "Usuários": every registered user with counts, systems and last visit.
class UsersTab final : public QWidget {
    Q_OBJECT
public:
    explicit UsersTab(DashboardProviders& providers, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* buildPage(const QList<DashboardUser>& users);

    Watching<QList<DashboardUser>> m_users;
    TabPage* m_page;
};
