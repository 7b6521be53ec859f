/*
 * Declares the two cards that stand above the user search on the permissions screen, together with
 * the bundle of services both are built from. Each card holds its own state flags and runs its
 * work as coroutines, with a LateAnswerGuard member for answers that come late. The
 * administrators' card acts on one person at a time, while the rules card gathers edits in memory
 * until save(). PermissionsScreen creates both and later hands the rules card its restricted
 * assistants.
 */
#pragma once

#include "core/async/late_answer_guard.h"
#include "core/rights/access_rules.h"
#include "features/admin/data/admin_models.h"
#include "features/admin/data/permission_catalogue.h"
#include "features/agents/custom_bot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AdDirectoryService;
class AdministratorsProvider;
class AdminRepository;
class ChatButton;
class PlainLabel;
class QLineEdit;
class QVBoxLayout;
class SmallSpinner;
class SnackBar;

namespace permissions_screen {
class TurningArrow;

// Copied by value into each card. The pointers are borrowed from the screen's own dependencies,
// except `snack`, which is the screen's SnackBar, so all of them must outlive the cards.
struct AdminCardsServices {
    AdminRepository* admin = nullptr;
    AdministratorsProvider* administrators = nullptr;
    AdDirectoryService* directory = nullptr;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> acquireToken;
    std::function<QString()> signedInEmail;
    SnackBar* snack = nullptr;
};

// The system's administrators as the back end lists them, a field to
// promote one by e-mail and a remove action per removable row.
class AdministratorsCard final : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorsCard(AdminCardsServices services, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool isExpanded() const { return m_expanded; }
    QLineEdit* emailField() const { return m_emailField; }
    ChatButton* promoteButton() const { return m_promote; }
    ChatButton* header() const { return m_header; }
    TurningArrow* arrow() const { return m_arrow; }
    // The remove button of the row of `email`; null when it has none.
    ChatButton* removeButtonFor(const QString& email) const;

    QCoro::Task<void> promover();
    // The record comes by value because a coroutine keeps its parameters in its frame; a reference
    // could dangle after the first suspension.
    QCoro::Task<void> rebaixar(AdminRecord record);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showList();
    QWidget* linha(const AdminRecord& record);
    void snack(const QString& text, std::optional<int> cor = std::nullopt);
    void setBusy(bool busy);

    AdminCardsServices m_services;
    bool m_busy = false;
    bool m_expanded = true;
    ChatButton* m_header;
    PlainLabel* m_count;
    TurningArrow* m_arrow;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    QLineEdit* m_emailField;
    ChatButton* m_promote;
    LateAnswerGuard m_answers;
};

// The department rules: per restricted assistant, the directory departments
// whose members receive it at sign-in. Edited locally, saved as a whole.
class DepartmentRulesCard final : public QWidget {
    Q_OBJECT
public:
    DepartmentRulesCard(AdminCardsServices services, QWidget* parent = nullptr);

    static inline const QString kReadFailed =
        QStringLiteral("Não foi possível carregar as regras por departamento.");

    const AccessRules& rules() const { return m_rules; }
    const QStringList& departments() const { return m_departments; }
    bool isLoading() const { return m_loading; }
    bool isLoadingDepartments() const { return m_loadingDepartments; }
    bool isSaving() const { return m_saving; }
    bool isDirty() const { return m_dirty; }
    // Whether the last read of the rules failed (nothing can be edited then).
    bool readFailed() const { return m_readFailed; }
    // Worked out from m_bots on each call, so it follows setRestrictedBots() without a second list
    // to keep in step.
    QList<BotTarget> targets() const { return departmentRuleTargets(m_bots); }

    // PermissionsScreen calls this once its list of assistants has answered, with an empty list
    // when that request failed.
    void setRestrictedBots(const QList<CustomBot>& bots);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    ChatButton* header() const { return m_header; }
    ChatButton* loadDepartmentsButton() const { return m_loadDepartmentsButton; }
    ChatButton* saveButton() const { return m_saveButton; }
    ChatButton* retryButton() const { return m_retry; }
    ChatButton* addButtonFor(const QString& key) const;

    QCoro::Task<void> load();
    QCoro::Task<void> loadDepartments();
    // Takes its target by value, as it must survive suspension; removeDepartment() is no coroutine
    // and can take references.
    QCoro::Task<void> addDepartment(BotTarget target);
    void removeDepartment(const BotTarget& target, const QString& name);
    QCoro::Task<void> save();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* botRow(const BotTarget& target);

    AdminCardsServices m_services;
    QList<CustomBot> m_bots;
    AccessRules m_rules;
    QStringList m_departments;
    // Starts true, so the card counts as loading from its construction, before load() has been
    // called.
    bool m_loading = true;
    bool m_loadingDepartments = false;
    bool m_saving = false;
    bool m_dirty = false;
    bool m_readFailed = false;
    bool m_expanded = false;
    // These three have no initialiser, so the constructor has to set them before anything reads
    // them.
    ChatButton* m_header;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_inner = nullptr;
    // The three buttons start null, so their accessors can return null and callers must check.
    ChatButton* m_loadDepartmentsButton = nullptr;
    ChatButton* m_saveButton = nullptr;
    ChatButton* m_retry = nullptr;
    LateAnswerGuard m_answers;
};

}  // namespace permissions_screen
