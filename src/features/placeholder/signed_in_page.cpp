/*
 * Shows the signed-in user's greeting, details and rights as text, taken from the state held by
 * AuthController. The constructor builds the widgets once, and from then on each state change
 * rewrites both labels from scratch, so nothing from a previous user lingers. Signing out only
 * starts the controller's task; the labels change when the controller next reports its state. The
 * variant with an update controller reuses the plain page and puts a banner on top.
 */
#include "features/placeholder/signed_in_page.h"

#include "design_system/theme/theme.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "features/update/update_banner_binding.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The delegated constructor runs first and creates the outer layout, which the body then relies
// on: the cast holds only while that layout is a QVBoxLayout.
SignedInPage::SignedInPage(AuthController& auth, UpdateController& updates, QWidget* parent)
    : SignedInPage(auth, parent) {
    m_banner = createUpdateBanner(updates, this);
    m_banner->setObjectName(QStringLiteral("updateBanner"));
    // Across the full width, above everything else.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_banner);
}

SignedInPage::SignedInPage(AuthController& auth, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_greeting(new PlainLabel(this)), m_details(new PlainLabel(this)) {
    const auto ds = DornellDesignSystemX::of(this);
    m_greeting->setObjectName(QStringLiteral("greeting"));
    m_greeting->setFont(ds.text().headlineMedium.font());
    m_greeting->setAlignment(Qt::AlignCenter);
    m_details->setObjectName(QStringLiteral("userDetails"));
    m_details->setAlignment(Qt::AlignCenter);
    m_details->setWordWrap(true);

    auto* signOut = new QPushButton(QStringLiteral("Sair"), this);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setProperty("variant", QStringLiteral("outlined"));
    FocusRing::attach(signOut, 999);
    KeyboardPress::onEnter(signOut);
    // The empty continuation is deliberate: what the page shows is changed by stateChanged alone,
    // not by the end of this task.
    connect(signOut, &QPushButton::clicked, this, [this] { QCoro::connect(m_auth.signOut(), this, [] {}); });

    auto* page = new QVBoxLayout(this);
    // The outer layout has no margins or spacing, so a banner inserted at index 0 touches the
    // edges; the inner layout carries the padding of the content.
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(ds.space().lg, ds.space().lg, ds.space().lg, ds.space().lg);
    page->addLayout(layout, 1);
    layout->addStretch();
    layout->addWidget(m_greeting);
    layout->addSpacing(ds.space().md);
    layout->addWidget(m_details);
    layout->addSpacing(ds.space().lg);
    layout->addWidget(signOut, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(&m_auth, &AuthController::stateChanged, this, &SignedInPage::refresh);
    refresh();
}

// Reads the labels rather than the state, so it gives what is on screen. With no user both are
// empty and the result is a lone line break.
QString SignedInPage::summary() const { return m_greeting->text() + u'\n' + m_details->text(); }

void SignedInPage::refresh() {
    const auto& user = m_auth.state().user;
    // Without a user there is nothing to dereference below, so the labels are emptied and the
    // method stops.
    if (!user) {
        m_greeting->clear();
        m_details->clear();
        return;
    }
    // Falls back to the full name: with an empty first name and the name "Ana Lima" the greeting
    // is "Olá, Ana Lima!".
    m_greeting->setText(QStringLiteral("Olá, %1!").arg(user->firstName().isEmpty() ? user->name : user->firstName()));
    // One line per fact, with department and administrator left out when they don't apply. The
    // permissions line is always there, and ends after its colon when the list is empty.
    QStringList lines{user->name + QStringLiteral(" — ") + user->email};
    if (!user->department.isEmpty()) lines << QStringLiteral("Departamento: ") + user->department;
    if (user->isAdmin) lines << QStringLiteral("Administrador");
    lines << QStringLiteral("Permissões: ") + user->permissions.join(QStringLiteral(", "));
    m_details->setText(lines.join(u'\n'));
}
