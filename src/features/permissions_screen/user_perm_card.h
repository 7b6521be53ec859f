#pragma once

#include "features/admin/admin_models.h"
#include "features/admin/permission_catalogue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class AdministratorsProvider;
class AdminRepository;
class ChatButton;
class PlainLabel;
class QLabel;
class SmallSpinner;
class SnackBar;
class ToggleSwitch;
class QVBoxLayout;

namespace permissions_screen {

struct CardServices {
    AdminRepository* admin = nullptr;
    AdministratorsProvider* administrators = nullptr;
    std::function<QString()> signedInEmail;
    SnackBar* snack = nullptr;
};

// One user's rights, switched locally and saved on request, and the user's
// administrator flag, changed at once after a question.
class UserPermCard final : public QWidget {
    Q_OBJECT
public:
    UserPermCard(UserRecord user, QList<PermDef> catalogue, CardServices services, QWidget* parent = nullptr);

    static inline const QString kAdminBox = QStringLiteral(
        "Administrador já entra nos painéis por ser admin — estes interruptores gravam a permissão em si, que passa a "
        "valer se ele deixar de ser admin. A Visão da equipe é a exceção: ela depende SEMPRE da permissão abaixo, mesmo "
        "para admin.");

    const UserRecord& user() const { return m_user; }
    const QStringList& perms() const { return m_perms; }
    bool isAdmin() const { return m_isAdmin; }
    bool isSaving() const { return m_saving; }
    bool isSaved() const { return m_saved; }
    bool isTogglingAdmin() const { return m_togglingAdmin; }
    bool hasChanges() const { return permissionsDiffer(m_perms, m_reference); }

    void toggle(const QString& key);
    // New rows for a new catalogue; the working rights stay.
    void setCatalogue(QList<PermDef> catalogue);
    QCoro::Task<void> toggleAdmin(bool value);
    QCoro::Task<void> save();

    // The switch of a right's row; null when the catalogue lacks it or it is hidden.
    ToggleSwitch* switchFor(const QString& key) const;
    ToggleSwitch* adminSwitch() const { return m_adminSwitch; }
    ChatButton* saveButton() const { return m_saveButton; }
    QWidget* savedMark() const { return m_savedMark; }
    QWidget* adminBox() const { return m_adminBox; }
    // The keys of the rows shown, in order.
    QStringList shownKeys() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* permRow(const PermDef& def);
    void buildRows();
    void showState();

    UserRecord m_user;
    QList<PermDef> m_catalogue;
    CardServices m_services;
    QStringList m_perms;
    QStringList m_reference;  // the rights last known to be stored
    bool m_isAdmin;
    bool m_saving = false;
    bool m_saved = false;
    bool m_togglingAdmin = false;

    ToggleSwitch* m_adminSwitch;
    SmallSpinner* m_adminSpinner;
    QLabel* m_adminShield;
    PlainLabel* m_adminLabel;
    QWidget* m_adminBox;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_rowsBox = nullptr;
    QList<QPair<QString, QWidget*>> m_rows;
    QList<QPair<QString, ToggleSwitch*>> m_switches;
    QWidget* m_footer;
    QWidget* m_savedMark;
    ChatButton* m_saveButton;
};

}  // namespace permissions_screen
