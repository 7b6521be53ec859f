#pragma once

#include "core/async/late_answer_guard.h"
#include "features/admin/data/admin_models.h"
#include "features/admin/data/permission_catalogue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class AdministratorsProvider;
class AdminRepository;
class ChatButton;
class QLayout;
class QVBoxLayout;
class SmallSpinner;
class SnackBar;
class ToggleSwitch;

namespace permissions_screen {

class PaintedSlot;
class PaintedTexts;
class RightsPad;

struct CardServices {
    AdminRepository* admin = nullptr;
    AdministratorsProvider* administrators = nullptr;
    std::function<QString()> signedInEmail;
    SnackBar* snack = nullptr;
};

// One user's rights, switched locally and saved on request, and the user's
// administrator flag, changed at once after a question. The card paints its
// face and its rights' rows itself: under the application's style sheet
// every widget shown costs about 9 KB of style caches, and a card of a
// widget per text and switch weighed a megabyte. Its widgets are the
// administrator switch (and its spinner), the rights' pad, which takes the
// keyboard and moves a focus of its own through the rights' switches, and
// the footer.
class UserPermCard final : public QWidget {
    Q_OBJECT
public:
    UserPermCard(UserRecord user, QList<PermDef> catalogue, CardServices services, QWidget* parent = nullptr);
    ~UserPermCard() override;

    static inline const QString kAdminBox = QStringLiteral(
        "Administrador já entra nos painéis por ser admin — estes interruptores gravam a permissão em si, que passa a "
        "valer se ele deixar de ser admin. A Visão da equipe é a exceção: ela depende SEMPRE da permissão abaixo, mesmo "
        "para admin.");

    // What the card holds beyond its user's record: the rights being edited,
    // the ones stored, the administrator flag as last known and the saved
    // mark. The screen keeps it while the card is given back.
    struct Edits {
        QStringList perms;
        QStringList reference;
        bool isAdmin = false;
        bool saved = false;
    };
    Edits edits() const { return {m_perms, m_reference, m_isAdmin, m_saved}; }
    // Whether the card differs from its user's record.
    bool isEdited() const;
    void restore(const Edits& edits);
    // A save, an administrator change or its question under way: the card must stay.
    bool isBusy() const { return m_saving || m_togglingAdmin || m_asking; }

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

    // The rights' rows, painted, with the keyboard's focus among their switches.
    QWidget* rightsPad() const;
    // The right whose switch has the keyboard's focus; "" when the pad has none.
    QString focusedRight() const;
    void focusRight(const QString& key);
    // Where a shown right's switch and icon tile stand in rightsPad(); empty
    // when the catalogue lacks the right or its row is hidden.
    QRect switchRect(const QString& key) const;
    QRect tileRect(const QString& key) const;
    ToggleSwitch* adminSwitch() const { return m_adminSwitch; }
    // Null until the first change.
    ChatButton* saveButton() const { return m_saveButton; }
    QWidget* savedMark() const { return m_savedMark; }
    // The administrator's note, shown while the user is one.
    bool showsAdminBox() const;
    // The keys of the rows shown, in order.
    QStringList shownKeys() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState();
    void makeFooter();

    UserRecord m_user;
    QList<PermDef> m_catalogue;
    CardServices m_services;
    QStringList m_perms;
    QStringList m_reference;  // the rights last known to be stored
    bool m_isAdmin;
    bool m_saving = false;
    bool m_saved = false;
    bool m_togglingAdmin = false;
    bool m_asking = false;

    // Where the painted parts stand, kept by the card's layout.
    PaintedSlot* m_avatar;
    PaintedTexts* m_who;
    PaintedSlot* m_shield;
    PaintedTexts* m_adminLabel;
    PaintedSlot* m_divider;
    QLayout* m_adminBox;
    PaintedSlot* m_adminBoxShield;
    PaintedTexts* m_adminBoxText;
    ToggleSwitch* m_adminSwitch;
    SmallSpinner* m_adminSpinner;
    RightsPad* m_pad;
    // The save button and the saved mark, made at the first change.
    QWidget* m_footer = nullptr;
    QWidget* m_savedMark = nullptr;
    ChatButton* m_saveButton = nullptr;
    LateAnswerGuard m_answers;
};

}  // namespace permissions_screen
