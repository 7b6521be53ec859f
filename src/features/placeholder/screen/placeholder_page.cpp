/*
 * Builds plain pages that share one look: a headline and notes, centred between stretches, with a
 * single button that drives the page. The anonymous helpers supply labels, keyboard handling and
 * the upper half of the centring; the constructors put them together and wire the button. The
 * pages don't navigate themselves: they run a callback given by the caller, and an empty callback
 * is skipped. The login page also follows AuthController, whose state decides whether its button
 * can be pressed and which error text is shown.
 */
#include "features/placeholder/screen/placeholder_page.h"

#include "design_system/theme/theme.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// The font is read from the theme of `parent` once, at construction, so `parent` must already be a
// usable widget.
QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setFont(DornellDesignSystemX::of(parent).text().headlineMedium.font());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The text uses the palette's placeholder role rather than a fixed colour, so it takes whatever
// colour the palette in force gives that role.
QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setFont(DornellDesignSystemX::of(parent).text().bodyMedium.font());
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Reached with Tab, pressed with Enter or Space.
void keyboardReady(QPushButton* button) {
    FocusRing::attach(button, 999);
    KeyboardPress::onEnter(button);
}

// Only the upper stretch is added here. The caller must add the closing stretch after its last
// widget, or the content sinks to the bottom instead of sitting in the middle.
QVBoxLayout* centredColumn(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(DornellDesignSystemX::of(page).space().md);
    layout->addStretch();
    return layout;
}
}  // namespace

PlaceholderPage::PlaceholderPage(const QString& title, const QString& location, std::function<void()> onBack,
                                 QWidget* parent)
    : QWidget(parent), m_title(title), m_location(location), m_onBack(std::move(onBack)) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(ds.space().md, ds.space().md, ds.space().md, ds.space().md);
    m_back = ChatButton::headerIcon(this, ChatIcons::Glyph::ArrowBack, ds.colors().onSurface, QStringLiteral("Voltar"),
                                    "backButton");
    // Calling an empty std::function throws, hence the test before the call.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_onBack) m_onBack();
    });
    // The arrow's ink is a colour, not a role: it follows the theme by hand.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        // Starts from the button's current look, so a theme change replaces the ink and nothing
        // else.
        ChatButton::Look look = m_back->look();
        look.ink = DornellDesignSystemX::of(this).colors().onSurface;
        m_back->setLook(look);
    });
    page->addWidget(m_back, 0, Qt::AlignLeft | Qt::AlignTop);
    // The texts get their own column with stretch factor 1: it takes the height left over by the
    // arrow and the spacing, and centres the texts within it.
    auto* column = new QVBoxLayout;
    column->setSpacing(ds.space().md);
    column->addStretch();
    column->addWidget(titleLabel(title, this));
    column->addWidget(noteLabel(location, this));
    column->addStretch();
    page->addLayout(column, 1);
    // The arrow's height again below, so the texts stay in the middle.
    page->addSpacing(m_back->sizeHint().height());
    // Wherever the focus is in the window, as long as this page shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc goes through the button's click, so both ways back share the one handler above.
    connect(escape, &QShortcut::activated, m_back, &QAbstractButton::click);
}

PlaceholderLoginPage::PlaceholderLoginPage(AuthController& auth, std::function<void()> onSignedIn, QWidget* parent)
    : QWidget(parent),
      m_auth(auth),
      m_onSignedIn(std::move(onSignedIn)),
      m_button(new QPushButton(QStringLiteral("Entrar com a Microsoft"), this)),
      m_error(noteLabel(QString(), this)) {
    auto* layout = centredColumn(this);
    layout->addWidget(titleLabel(QStringLiteral("Tessuro"), this));
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addWidget(m_error);
    layout->addStretch();
    QPalette errorInk = m_error->palette();
    errorInk.setColor(QPalette::WindowText, DornellDesignSystemX::of(this).colors().error);
    m_error->setPalette(errorInk);

    keyboardReady(m_button);
    connect(m_button, &QPushButton::clicked, this, &PlaceholderLoginPage::signIn);
    connect(&m_auth, &AuthController::stateChanged, this, &PlaceholderLoginPage::showState);
    // The signal reports later changes only, so the state at construction has to be read once by
    // hand.
    showState();
}

void PlaceholderLoginPage::signIn() {
    // Neither a second sign-in nor one during the silent start.
    if (m_auth.state().loading) return;
    // The page is the context of the continuation: if it is destroyed while the sign-in is
    // pending, the callback does not run. A result of false does nothing here; an error text
    // arrives through showState.
    QCoro::connect(m_auth.signIn(window()), this, [this](bool signedIn) {
        if (signedIn && m_onSignedIn) m_onSignedIn();
    });
}

void PlaceholderLoginPage::showState() {
    const AuthState& state = m_auth.state();
    m_button->setEnabled(!state.loading);
    // With no error the label is set to an empty text, which also wipes the message of an earlier
    // attempt.
    m_error->setText(state.error.value_or(QString()));
}

NotFoundPage::NotFoundPage(const QString& location, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_back(new QPushButton(QStringLiteral("Voltar ao início"), this)) {
    auto* layout = centredColumn(this);
    layout->addWidget(titleLabel(QStringLiteral("Página não encontrada"), this));
    layout->addWidget(noteLabel(location, this));
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    layout->addStretch();
    keyboardReady(m_back);
    // The callback is moved into the lambda and lives as long as the connection, so the page needs
    // no member for it.
    connect(m_back, &QPushButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) onBack();
    });
}
