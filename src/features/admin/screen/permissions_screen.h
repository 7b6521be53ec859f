#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/request_stop.h"
#include "features/admin/data/admin_models.h"
#include "features/admin/data/permission_catalogue.h"
#include "features/agents/custom_bot.h"
#include "features/admin/screen/user_perm_card.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AdDirectoryService;
class AdministratorsProvider;
class AdminRepository;
class BotRepository;
class ChatButton;
class LazyCardColumn;
class PlainLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class SnackBar;
class UserSearchQuery;

namespace permissions_screen {
class AdministratorsCard;
class DepartmentRulesCard;
class UserPermCard;
}  // namespace permissions_screen

struct PermissionsScreenDeps {
    AdminRepository* admin = nullptr;
    AdministratorsProvider* administrators = nullptr;
    BotRepository* bots = nullptr;
    AdDirectoryService* directory = nullptr;
    UserSearchQuery* query = nullptr;
    // The Microsoft sign-in over `context`: a Graph token, or nothing when closed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> acquireToken;
    // The signed-in person's e-mail; "" when nobody is.
    std::function<QString()> signedInEmail;
    std::function<void()> back;
};

// The administrators' screen of rights: the administrators and the
// department rules, then a user search whose cards switch each user's
// rights and administrator flag.
class PermissionsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsScreen(PermissionsScreenDeps deps, QWidget* parent = nullptr);
    ~PermissionsScreen() override;

    QLineEdit* searchField() const { return m_field; }
    ChatButton* clearButton() const { return m_clear; }
    ChatButton* backButton() const { return m_back; }
    // The users' cards: made as they come near the view and given back far
    // out of view (what an edited one held is kept and comes back with it).
    LazyCardColumn* results() const { return m_cards; }
    permissions_screen::AdministratorsCard* administratorsCard() const { return m_adminsCard; }
    permissions_screen::DepartmentRulesCard* rulesCard() const { return m_rulesCard; }
    QList<permissions_screen::UserPermCard*> userCards() const;
    SnackBar* snackBar() const { return m_snack; }
    // The catalogue the cards are built with now.
    QList<PermDef> catalogue() const { return buildPermDefs(m_restrictedBots); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> loadBots();
    void queryChanged(const QString& text);
    QCoro::Task<void> search(QString query, RequestStop stop);
    void showResults();
    void showMessage(QWidget* message);
    void dropCards();
    QWidget* cardAt(qsizetype index);
    bool giveBack(qsizetype index, QWidget* card);

    PermissionsScreenDeps m_deps;
    QList<CustomBot> m_restrictedBots;
    ChatButton* m_back;
    QLineEdit* m_field;
    ChatButton* m_clear;
    QStackedWidget* m_resultsArea;
    QScrollArea* m_messages;
    LazyCardColumn* m_cards;
    // Per user of the results, the card while it is made; cards far out of
    // view are given back, and what an edited one held is kept by e-mail.
    QList<permissions_screen::UserPermCard*> m_cardAt;
    QHash<QString, permissions_screen::UserPermCard::Edits> m_edits;
    permissions_screen::AdministratorsCard* m_adminsCard;
    permissions_screen::DepartmentRulesCard* m_rulesCard;
    SnackBar* m_snack;

    // The member of the held query: loading, its users or its failure.
    std::optional<RequestStop> m_stop;
    bool m_searching = false;
    std::optional<QList<UserRecord>> m_users;
    std::optional<QString> m_searchError;
    LateAnswerGuard m_searchAnswers;  // dropped by every new query
    LateAnswerGuard m_answers;
};
