#pragma once

#include "core/async/late_answer_guard.h"
#include "core/models/dornell_user.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/pressable_widget.h"
#include "features/hub/views/recent_chats_panel.h"
#include "features/hub/views/sidebar_navigation.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class AuthController;
class DornellSidebarItem;
class DornellSidebarSection;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class SharedFlag;

// The row that unfolds the recent conversations; its chevron turns half a
// turn while they show.
class RecentChatsToggle final : public PressableWidget {
    Q_OBJECT
public:
    explicit RecentChatsToggle(QWidget* parent = nullptr);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    double chevronTurns() const { return m_turns; }  // 0 folded, 0.5 unfolded
    QSize sizeHint() const override;
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    bool m_open = false;
    double m_turns = 0;
    QVariantAnimation* m_turn;
    QIcon m_historyIcon = hub::sidebarIcon(hub::SidebarGlyph::History);
    DornellIcons::TintedIcon m_tintedHistory;
};

// One assistant category with its count; the selected one bold in the primary colour.
class CategoryRow final : public PressableWidget {
    Q_OBJECT
public:
    CategoryRow(QString category, int count, bool selected, QWidget* parent = nullptr);
    const QString& category() const { return m_category; }
    int count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QString m_category;
    int m_count;
    bool m_selected;
};

// The signed-in person at the foot of the sidebar, with the sign-out button.
class UserCard final : public QWidget {
    Q_OBJECT
public:
    explicit UserCard(const DornellUser& user, QWidget* parent = nullptr);
    void setUser(const DornellUser& user);
    QString initials() const { return m_user.initials(); }
    QString nameLine() const { return m_user.name; }
    QString departmentLine() const { return m_user.department; }
    QToolButton* signOutButton() const { return m_signOut; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DornellUser m_user;
    QToolButton* m_signOut;
};

struct HomeSidebarSources {
    AuthController& auth;
    SharedFlag& notificationsOpen;
    RecentChatsSources recent;
};

// The home screen's left column: brand, navigation the user's rights open,
// the announcement mural, the recent conversations, the assistant
// categories and the user card. Where to go it only reports, as a location.
class HomeSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;

    // `user` stands in while the sign-in state has nobody.
    HomeSidebar(DornellUser user, QString selectedCategory, QStringList categories, HomeSidebarSources sources,
                QWidget* parent = nullptr);

    // The unread announcements and the specifications awaiting managers come
    // from their own subsystems.
    void setUnreadAnnouncements(int count);
    void setPendingApprovals(int count);
    void setCategories(const QStringList& categories, const QString& selected);

    const DornellUser& shownUser() const { return m_user; }
    QList<DornellSidebarSection*> sections() const { return m_sections; }
    DornellSidebarItem* item(const QString& label) const;
    RecentChatsToggle* recentToggle() const { return m_recentToggle; }
    RecentChatsPanel* recentPanel() const { return m_recentPanel; }
    QList<CategoryRow*> categoryRows() const;
    UserCard* userCard() const { return m_userCard; }

Q_SIGNALS:
    void navigateRequested(const QString& location);
    void newSuggestionRequested();
    void categorySelected(const QString& category);
    // A recent conversation to reopen and the row it grows out of.
    void chatOpenRequested(const QString& location, const QRect& rowInWindow);

private:
    void buildSections();
    void setRecentOpen(bool open);
    void rebuildCategories();
    void signOut();
    QCoro::Task<void> signOutAndLeave();

    DornellUser m_user;
    QString m_selected;
    QStringList m_categories;
    HomeSidebarSources m_sources;
    int m_pending = 0;
    QVBoxLayout* m_column;
    QVBoxLayout* m_sectionsBox;
    QVBoxLayout* m_categoriesBox;
    QWidget* m_recentHolder;
    QVariantAnimation* m_recentHeight;
    RecentChatsToggle* m_recentToggle;
    QPointer<RecentChatsPanel> m_recentPanel;
    DornellSidebarItem* m_hub;
    DornellSidebarItem* m_mural;
    QList<DornellSidebarSection*> m_sections;
    UserCard* m_userCard;
    LateAnswerGuard m_guard;  // last: goes first
};
