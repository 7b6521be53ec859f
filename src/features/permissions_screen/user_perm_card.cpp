/*
 * Shows one user's permissions and administrator flag on a card and sends changes to the admin
 * repository. Permission taps only edit a local list, which is sent when the save button is
 * pressed; the administrator switch asks first and then calls the server at once. Handlers change
 * the members and then call showState, which brings the widgets in line with them. Both server
 * calls are coroutines that may outlive the card, so each checks a QPointer after waiting before
 * it touches a member again. Rows are rebuilt when the catalogue changes, without losing unsaved
 * choices.
 */
#include "features/permissions_screen/user_perm_card.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/admin/admin_repository.h"
#include "features/admin/administrators_provider.h"
#include "features/permissions_screen/pieces.h"
#include "widgets/await_dialog.h"
#include "widgets/question_dialog.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace permissions_screen {

namespace {

constexpr int kAvatar = 44;

// The avatar: a round gradient with the initials.
class Avatar final : public QWidget {
public:
    Avatar(QString initials, QWidget* parent) : QWidget(parent), m_initials(std::move(initials)) {
        setFixedSize(kAvatar, kAvatar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from the top left corner to the bottom right one.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0xFF0EA5C7));
        g.setColorAt(1, QColor(0xFF6B5BD2));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

// A row of one right: a tap anywhere on it switches it.
class PermRow final : public QWidget {
public:
    PermRow(std::function<void()> onTap, QColor color, ChatIcons::Glyph glyph, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)), m_color(std::move(color)), m_glyph(glyph) {
        setCursor(Qt::PointingHandCursor);
    }
    // Where the icon's tile stands.
    QRectF tile() const {
        // The indent is read from the row's own layout, so the painted tile follows the margin set
        // in permRow: 34 for a refinement, 0 otherwise. Before a layout is set it is 0.
        const int indent = layout() ? layout()->contentsMargins().left() : 0;
        // The tile is centred vertically: in a row 50 high it starts at y 10 and ends at 40.
        return {qreal(indent), (height() - 30) / 2.0, 30, 30};
    }
    // Changes only the tile's tint; the switch in the row is a separate widget that showState sets
    // alongside.
    void setOn(bool on) {
        m_on = on;
        update();
    }

protected:
    // A release outside the row does nothing, so a press can be called off by dragging away. The
    // callback is called without a check, so the row must be given a real one.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, m_on ? 0.18 : 0.10));
        const QRectF box = tile();
        p.drawRoundedRect(box, 8, 8);
        ChatIcons::paint(p, m_glyph, box, 18, m_color);
    }

private:
    std::function<void()> m_onTap;
    QColor m_color;
    ChatIcons::Glyph m_glyph;
    bool m_on = false;
};

}  // namespace

// m_perms, m_reference and m_isAdmin are copied from m_user, because the user parameter has been
// moved from by then. Members are initialised in the order of their declaration, so m_user must
// stay declared before these three.
UserPermCard::UserPermCard(UserRecord user, QList<PermDef> catalogue, CardServices services, QWidget* parent)
    : QWidget(parent),
      m_user(std::move(user)),
      m_catalogue(std::move(catalogue)),
      m_services(std::move(services)),
      m_perms(m_user.permissions),
      m_reference(m_user.permissions),
      m_isAdmin(m_user.isAdmin) {
    setObjectName(QStringLiteral("userPermCard"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new Avatar(m_user.initials(), this), 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(1);
    who->addWidget(textLabel(m_user.name, 15, 600, ds.colors().onSurface, this));
    who->addWidget(textLabel(m_user.email, 12, 400, ds.colors().onSurfaceVariant, this));
    if (!m_user.dept.isEmpty()) who->addWidget(textLabel(m_user.dept, 12, 400, ds.colors().onSurfaceVariant, this));
    head->addLayout(who, 1);
    m_adminShield = new QLabel(this);
    head->addWidget(m_adminShield, 0, Qt::AlignVCenter);
    m_adminLabel = textLabel(QStringLiteral("Admin"), 13, 600, ds.colors().onSurfaceVariant, this);
    m_adminLabel->setWordWrap(false);
    head->addWidget(m_adminLabel, 0, Qt::AlignVCenter);
    m_adminSpinner = new SmallSpinner(18, ds.colors().primary, this);
    head->addWidget(m_adminSpinner, 0, Qt::AlignVCenter);
    m_adminSwitch = new ToggleSwitch(this);
    m_adminSwitch->setObjectName(QStringLiteral("adminSwitch"));
    m_adminSwitch->setText(QStringLiteral("Admin"));
    m_adminSwitch->setChecked(m_isAdmin);
    // The switch shows the flag as known; a change goes through the question first.
    connect(m_adminSwitch, &QAbstractButton::clicked, this, [this](bool checked) {
        // The button has already flipped itself when clicked arrives, so it is set back here and
        // the wanted value travels on in checked. setChecked does not emit clicked, so this cannot
        // start the handler again.
        m_adminSwitch->setChecked(m_isAdmin);
        QCoro::connect(toggleAdmin(checked), this, [] {});
    });
    head->addWidget(m_adminSwitch, 0, Qt::AlignVCenter);
    column->addLayout(head);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ds.colors().outlineVariant.name()));
    column->addWidget(divider);

    m_adminBox = new QWidget(this);
    m_adminBox->setObjectName(QStringLiteral("adminBox"));
    m_adminBox->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the 10 % opacity in the colour name; the default form would drop it and give a
    // solid ground. The id selector keeps the rule off the widgets inside the box.
    m_adminBox->setStyleSheet(QStringLiteral("#adminBox { background: %1; border-radius: 10px; }")
                                  .arg(withAlpha(ds.colors().primary, 0.10).name(QColor::HexArgb)));
    auto* boxRow = new QHBoxLayout(m_adminBox);
    boxRow->setContentsMargins(12, 10, 12, 10);
    auto* boxShield = new QLabel(m_adminBox);
    boxShield->setPixmap(ChatIcons::pixmap(ChatIcons::Glyph::Shield, 18, ds.colors().primary, devicePixelRatioF()));
    boxRow->addWidget(boxShield, 0, Qt::AlignTop);
    boxRow->addWidget(textLabel(kAdminBox, 12, 400, ds.colors().onSurface, m_adminBox), 1);
    column->addWidget(m_adminBox);

    // Holds the place between the administrator box and the footer, so rebuilt rows return to the
    // same spot.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    buildRows();

    m_footer = new QWidget(this);
    auto* foot = new QHBoxLayout(m_footer);
    foot->setContentsMargins(0, 4, 0, 0);
    m_savedMark = textLabel(QStringLiteral("✓  Salvo!"), 13, 600, QColor(0xFF43A047), m_footer);
    m_savedMark->setObjectName(QStringLiteral("savedMark"));
    foot->addWidget(m_savedMark);
    foot->addStretch(1);
    m_saveButton = filledButton(QStringLiteral("Salvar permissões"), ChatIcons::Glyph::Save, m_footer);
    m_saveButton->setObjectName(QStringLiteral("savePermissions"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    foot->addWidget(m_saveButton);
    column->addWidget(m_footer);
    // Must come last: showState uses the switch, the rows and the footer widgets without null
    // checks.
    showState();
}

// Only the rows are replaced; m_perms and m_reference stay, so unsaved choices survive. New
// switches know nothing of the permissions until showState sets them.
void UserPermCard::setCatalogue(QList<PermDef> catalogue) {
    m_catalogue = std::move(catalogue);
    buildRows();
    showState();
}

void UserPermCard::buildRows() {
    const auto ds = DornellDesignSystemX::of(this);
    // The old rows are hidden at once but deleted only when control returns to the event loop, so
    // an event handler of one of them may still finish.
    if (m_rowsBox) {
        m_rowsLayout->removeWidget(m_rowsBox);
        m_rowsBox->hide();
        m_rowsBox->deleteLater();
    }
    // Both lists hold plain pointers to children of the old box, so they must be emptied before
    // anything walks them again.
    m_rows.clear();
    m_switches.clear();
    m_rowsBox = new QWidget(this);
    auto* column = new QVBoxLayout(m_rowsBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Headings follow the order of kCategories, and rows within one follow the catalogue. A
    // category without entries gets no heading, and an entry whose category is not in kCategories
    // gets no row.
    for (const QString& category : permissions::kCategories) {
        QList<PermDef> entries;
        for (const PermDef& def : m_catalogue)
            if (permCategory(def.key) == category) entries << def;
        if (entries.isEmpty()) continue;
        auto* heading = textLabel(category.toUpper(), 11, 600, ds.colors().onSurfaceVariant, m_rowsBox);
        heading->setObjectName(QStringLiteral("categoryHeading"));
        heading->setStyleSheet(heading->styleSheet() + QStringLiteral(" letter-spacing: 1px; margin-top: 6px;"));
        column->addWidget(heading);
        for (const PermDef& def : entries) column->addWidget(permRow(def));
    }
    m_rowsLayout->addWidget(m_rowsBox);
}

// Builds one row inside the current m_rowsBox, which must therefore exist already, and registers
// the row and its switch for showState. A tap on the row and a click on the switch both end in
// toggle.
QWidget* UserPermCard::permRow(const PermDef& def) {
    const auto ds = DornellDesignSystemX::of(this);
    // The handlers below outlive def, which belongs to a list local to buildRows, so they capture
    // their own copy of the key.
    const QString key = def.key;
    auto* row = new PermRow([this, key] { toggle(key); }, def.color, permGlyph(def.icon), m_rowsBox);
    row->setObjectName(QStringLiteral("permRow"));
    row->setProperty("permKey", key);
    auto* line = new QHBoxLayout(row);
    const bool refinement = key == permissions::kEquipeInfra || key == permissions::kEquipeSistemas;
    // The left margin also moves the painted tile, since PermRow::tile reads it.
    line->setContentsMargins(refinement ? 34 : 0, 4, 0, 4);
    line->setSpacing(12);
    line->addSpacing(30);  // the tile, painted by the row
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = textLabel(def.title, 13, 600, ds.colors().onSurface, row);
    auto* description = textLabel(def.description, 11, 400, ds.colors().onSurfaceVariant, row);
    // Lets clicks on the texts through to the row, which would otherwise not react where the
    // labels cover it.
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(description)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    auto* toggleSwitch = new ToggleSwitch(row);
    toggleSwitch->setObjectName(QStringLiteral("permSwitch"));
    toggleSwitch->setText(def.title);
    connect(toggleSwitch, &QAbstractButton::clicked, this, [this, key] { toggle(key); });
    line->addWidget(toggleSwitch, 0, Qt::AlignVCenter);
    // Appended together, so the same index in both lists means the same key; switchFor relies on
    // it.
    m_rows.append({key, row});
    m_switches.append({key, toggleSwitch});
    return row;
}

// Changes only the local list. The switch's own flip does not count: showState sets every switch
// again from m_perms. The saved mark goes, since it spoke of the earlier choices.
void UserPermCard::toggle(const QString& key) {
    m_saved = false;
    m_perms = toggledPermissions(m_perms, key);
    showState();
}

// Sends the whole permission list, not the difference, and lets one save run at a time. After a
// failure m_perms and m_reference are unchanged, so the choices stay on show for another try.
QCoro::Task<void> UserPermCard::save() {
    if (m_saving) co_return;
    // The card may be destroyed during the wait; the pointer then turns null, and nothing of the
    // card may be touched.
    QPointer<UserPermCard> self(this);
    m_saving = true;
    showState();
    // A fixed copy, because the user can go on toggling while the request runs.
    const QStringList sent = m_perms;
    std::optional<QString> failure;
    try {
        co_await m_services.admin->setPermissions(m_user.email, sent);
    } catch (const std::exception& e) {
        // Only noted here; the snack is reached through a member, so showing it has to wait for
        // the check that the card still exists.
        failure = failureText(e);
    }
    if (!self) co_return;
    if (failure) {
        if (m_services.snack) m_services.snack->show(QStringLiteral("Erro ao salvar: ") + *failure, SnackLook::ErrorAccent);
    } else {
        // What was sent becomes the reference, not m_perms, which may have moved on during the
        // wait.
        m_reference = sent;
        m_saved = true;
    }
    m_saving = false;
    showState();
}

// Runs from the click through the question to the server's answer. A refusal, a closed card or a
// "no" ends it before anything is sent, and the switch then still shows the known flag.
QCoro::Task<void> UserPermCard::toggleAdmin(bool value) {
    if (m_togglingAdmin) co_return;
    QPointer<UserPermCard> self(this);
    const QString me = m_services.signedInEmail ? m_services.signedInEmail() : QString();
    if (!value && !me.isEmpty() && me.toLower() == m_user.email.toLower()) {
        if (m_services.snack)
            m_services.snack->show(QStringLiteral("Você não pode remover o seu próprio acesso de administrador."),
                                   SnackLook::Neutral);
        co_return;
    }
    auto* question = new QuestionDialog(
        value ? QStringLiteral("Tornar administrador?") : QStringLiteral("Remover administrador?"),
        m_user.email + (value ? QStringLiteral(" passará a ter acesso TOTAL: todos os painéis, dados de pessoas, "
                                               "terminal remoto e a própria tela de permissões.")
                              : QStringLiteral(" deixará de ter acesso de administrador.")),
        value ? QStringLiteral("Tornar admin") : QStringLiteral("Remover"),
        value ? QuestionDialog::Yes::Plain : QuestionDialog::Yes::Harmful, this);
    question->open();
    const std::optional<bool> yes = co_await awaitDialog(question, &QuestionDialog::answered, this);
    // The card is checked first, then the answer; a missing answer counts as "no".
    if (!self || !yes || !*yes) co_return;
    // Set only after the "yes", so the spinner stands for the server call and not for the open
    // question.
    m_togglingAdmin = true;
    showState();
    std::optional<bool> result;
    std::optional<QString> failure;
    try {
        result = co_await m_services.admin->setAdmin(m_user.email, value);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self) co_return;
    if (result) {
        // The server's answer is stored, not the wanted value. A removal can come back as true:
        // value is false, *result is true, the switch stays on and the snack below explains why.
        m_isAdmin = *result;
        // The cached administrators may no longer match after the call, so they are marked for
        // renewal.
        if (m_services.administrators) m_services.administrators->invalidate();
        if (*result && !value && m_services.snack)
            m_services.snack->show(QStringLiteral("Usuário continua admin por estar no ADMIN_EMAILS do servidor "
                                                  "(definido no .env, não removível pelo app)."),
                                   SnackLook::Neutral);
    } else if (failure && m_services.snack) {
        m_services.snack->show(QStringLiteral("Erro ao alterar administrador: ") + *failure, SnackLook::ErrorAccent);
    }
    // After a failure m_isAdmin was never changed, so this brings back the switch in its earlier
    // position.
    m_togglingAdmin = false;
    showState();
}

// Derives the look of the whole card from the members, so it can be called at any time after
// construction and repeated without harm. Setting the switches emits no clicked signal, so it does
// not lead back into toggle or toggleAdmin.
void UserPermCard::showState() {
    const auto ds = DornellDesignSystemX::of(this);
    m_adminSwitch->setChecked(m_isAdmin);
    // The switch and the spinner take turns, so no second change can be clicked while one is being
    // sent.
    m_adminSwitch->setVisible(!m_togglingAdmin);
    m_adminSpinner->setVisible(m_togglingAdmin);
    const QColor shield = m_isAdmin ? ds.colors().primary : ds.colors().onSurfaceVariant;
    m_adminLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(shield.name()));
    m_adminShield->setPixmap(ChatIcons::pixmap(ChatIcons::Glyph::Shield, 18, shield, devicePixelRatioF()));
    m_adminBox->setVisible(m_isAdmin);
    const bool equipe = m_perms.contains(permissions::kEquipe);
    for (const auto& [key, row] : m_rows) {
        const bool refinement = key == permissions::kEquipeInfra || key == permissions::kEquipeSistemas;
        // Refinements show only while kEquipe is held. A hidden row still gets its state, so it is
        // right as soon as it appears.
        row->setVisible(!refinement || equipe);
        static_cast<PermRow*>(row)->setOn(m_perms.contains(key));
    }
    for (const auto& [key, toggleSwitch] : m_switches) toggleSwitch->setChecked(m_perms.contains(key));
    const bool changes = hasChanges();
    // With changes the button shows, after a save the mark; both can show when toggles were made
    // while the save ran. With neither, the whole footer disappears.
    m_footer->setVisible(changes || m_saved);
    m_savedMark->setVisible(m_saved);
    m_saveButton->setVisible(changes);
    m_saveButton->setBusy(m_saving);
}

// Gives nullptr both for an unknown key and for a row that is hidden at the moment, so callers
// must check the result.
ToggleSwitch* UserPermCard::switchFor(const QString& key) const {
    for (qsizetype i = 0; i < m_switches.size(); ++i)
        if (m_switches[i].first == key) return m_rows[i].second->isHidden() ? nullptr : m_switches[i].second;
    return nullptr;
}

QStringList UserPermCard::shownKeys() const {
    QStringList out;
    // isHidden tells whether the row itself was hidden, whereas isVisible would also be false for
    // every row while the card is not on screen.
    for (const auto& [key, row] : m_rows)
        if (!row->isHidden()) out << key;
    return out;
}

// A parent is painted before its children, so the ground lies beneath the rows and labels.
void UserPermCard::paintEvent(QPaintEvent*) { paintCardGround(this); }

}  // namespace permissions_screen
