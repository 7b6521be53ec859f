#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "features/dashboard/state/dashboard_providers.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class TabPage;

// The pressable head of a ticket card: robot tile, title and subtitle, and
// the chevron that turns as the card opens.
class ToolLogCardHeader final : public PressableWidget {
    Q_OBJECT
public:
    ToolLogCardHeader(QString title, QString subtitle, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setExpanded(bool expanded);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }

private:
    QString m_title;
    QString m_subtitle;
    bool m_expanded = false;
};

// One ticket, collapsed at first; opened, its fields as JsonPretty writes
// them in a read-only, selectable monospaced text.
class ToolLogCard final : public QFrame {
    Q_OBJECT
public:
    explicit ToolLogCard(ToolLogEntry entry, QWidget* parent = nullptr);
    ToolLogCardHeader* header() const { return m_header; }
    bool isExpanded() const;
    QPlainTextEdit* body() const { return m_body; }
    void toggle();

private:
    ToolLogEntry m_entry;
    ToolLogCardHeader* m_header;
    QPlainTextEdit* m_body = nullptr;
};

// "Chamados (IA)": the tickets the assistants opened, by requester company.
class ToolsLogTab final : public QWidget {
    Q_OBJECT
public:
    ToolsLogTab(DashboardProviders& providers, QString company, std::function<void(QString)> onCompanyChanged,
                QWidget* parent = nullptr);
    void setCompany(const QString& company);

private:
    void refresh();
    QWidget* buildPage();

    QString m_company;
    std::function<void(QString)> m_onCompanyChanged;
    Watching<QList<ToolLogEntry>> m_log;
    Watching<QList<DashboardUser>> m_users;
    TabPage* m_page;
};
