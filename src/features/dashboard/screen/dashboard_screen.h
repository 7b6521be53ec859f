#pragma once

#include "core/async/late_answer_guard.h"

#include <QString>
#include <QWidget>

#include <functional>

class AuthController;
class DailyTab;
class DashboardProviders;
class DornellSidebarItem;
class QStackedWidget;
class SummaryTab;
class ToolsLogTab;
class UsersTab;
class ChatButton;

struct DashboardScreenDeps {
    AuthController* auth = nullptr;
    DashboardProviders* providers = nullptr;
    // Where to go: "/hub" from the back arrow, or after the re-check.
    std::function<void(const QString&)> navigate;
};

// The administrators' usage dashboard: a rail of four destinations beside
// the tabs, all built at once and kept while the screen is open. A user who
// is not an administrator gets an empty page and is sent to "/hub".
class DashboardScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(DashboardScreenDeps deps, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    int tab() const { return m_tab; }
    int days() const { return m_days; }
    QString dailyCompany() const { return m_dailyCompany; }
    QString toolsCompany() const { return m_toolsCompany; }
    // Whether the rail and the tabs are built (an administrator is signed in).
    bool hasFrame() const { return m_frame != nullptr; }

    void setTab(int tab);

    static inline const QStringList kDestinations = {QStringLiteral("Resumo"), QStringLiteral("Séries diárias"),
                                                     QStringLiteral("Usuários"), QStringLiteral("Chamados (IA)")};

private:
    bool administratorSignedIn() const;
    void followAuth();
    void buildFrame();
    void dropFrame();
    void leave();

    DashboardScreenDeps m_deps;
    QString m_email;
    int m_tab = 0;
    int m_days = 30;
    QString m_dailyCompany = QStringLiteral("Todas");
    QString m_toolsCompany = QStringLiteral("Todas");
    QWidget* m_frame = nullptr;
    QStackedWidget* m_stack = nullptr;
    QList<DornellSidebarItem*> m_destinations;
    DailyTab* m_daily = nullptr;
    ToolsLogTab* m_tools = nullptr;
    LateAnswerGuard m_answers;
};
