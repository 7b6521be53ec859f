/*
 * Shows the announcement management page to a signed-in user who may use it, and sends anyone else
 * to the hub. follow() runs once at construction and again on each sign-in state change; it drops
 * what the previous user had and creates a new page state. buildContent() puts the top bar and the
 * page around that state. A theme change calls only buildContent(), so the widgets are replaced
 * while the state object stays.
 */
#include "features/avisos/screen/avisos_screen.h"

#include "core/auth/auth_controller.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "features/avisos/views/announcement_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace avisos_admin {

namespace {

// 64 high, with a hairline at its bottom.
class TopBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.fillRect(rect(), ds.colors().surface);
        p.setPen(QPen(ds.colors().outlineVariant, 1));
        // Half a pixel above the edge, so the 1 px line covers the last row: at height 64 it is
        // centred on 63.5 and spans 63 to 64.
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
};

}  // namespace

AvisosScreen::AvisosScreen(AvisosScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("avisosScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(m_deps.auth, &AuthController::stateChanged, this, &AvisosScreen::follow);
    // Its pieces take the theme's colours as they are built; the page in
    // view is swapped whole.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        // Without a state no page is in view, so there is nothing to recolour.
        if (m_state) buildContent(AnnouncementManagementPage::Build::atOnce);
    });
    // Comes last because it may call buildContent(), which adds to the layout created above.
    follow();
}

void AvisosScreen::follow() {
    const AuthState& state = m_deps.auth->state();
    const bool allowed = state.user && state.user->canAvisos();
    const QString email = allowed ? state.user->email : QString();
    // A state change that leaves the same permitted user in place must not rebuild the page, or
    // the open form would be thrown away.
    if (allowed && email == m_shownFor && m_content) return;
    // Whoever comes next starts from a fresh form.
    if (m_content) {
        // deleteLater() keeps the old page alive until control is back in the event loop, so its
        // building in idle turns is stopped explicitly.
        if (m_page) m_page->stopBuilding();
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        // The page and the back button are children of the content and go with it, so their
        // pointers are cleared as well.
        m_page = nullptr;
        m_back = nullptr;
    }
    // Queued after the content, so the page is deleted before the state it was given.
    if (m_state) m_state->deleteLater();
    m_state = nullptr;
    m_shownFor = email;
    if (!allowed) {
        // Several state changes can arrive before the timer fires; the flag keeps it to one queued
        // departure.
        if (m_leaving) return;
        m_leaving = true;
        // After the first frame, unless the screen went meanwhile.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the checks, so that a later loss of access can queue a departure
            // again. The state is read afresh because access may have come back in the meantime.
            m_leaving = false;
            const AuthState& now = m_deps.auth->state();
            if (now.user && now.user->canAvisos()) return;
            if (m_deps.navigate) m_deps.navigate(QStringLiteral("/hub"));
        });
        return;
    }
    // Owned by the screen and not by the content, so it outlives the rebuild on a theme change.
    m_state = new AnnouncementManagementPageState(m_deps.page.state, email, this);
    // The frame first; the form and the history come in the turns after.
    buildContent(AnnouncementManagementPage::Build::inIdleTurns);
}

void AvisosScreen::buildContent(AnnouncementManagementPage::Build build) {
    // Content is still present here only on a theme change, as follow() clears it beforehand.
    // Hiding the old widget takes it out of the layout's space until it is deleted.
    if (m_content) {
        if (m_page) m_page->stopBuilding();
        m_content->hide();
        m_content->deleteLater();
    }
    const auto ds = DornellDesignSystemX::of(this);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new TopBar(m_content);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 20, 0);
    row->setSpacing(10);
    m_back = ChatButton::headerIcon(bar, ChatIcons::Glyph::ArrowBack, ds.colors().onSurface,
                                    QStringLiteral("Voltar ao Hub"), "voltarHub");
    row->addWidget(m_back);
    auto* sign = new QLabel(bar);
    // Drawn for the device pixel ratio at build time, so the icon stays sharp on scaled displays.
    sign->setPixmap(DornellIcons::pathPixmap(announcement_icons::kMegaphone, 22, ds.colors().primary,
                                             devicePixelRatioF()));
    row->addWidget(sign);
    auto* title = new PlainLabel(QStringLiteral("Central de Avisos"), bar);
    title->setObjectName(QStringLiteral("avisosTitulo"));
    QFont titleFont = ds.text().titleLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch(1);
    auto* note = new PlainLabel(QStringLiteral("Acesso restrito a usuários autorizados"), bar);
    note->setObjectName(QStringLiteral("avisosRestrito"));
    note->setFont(ds.text().bodySmall.font());
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, ds.colors().onSurfaceVariant);
    note->setPalette(palette);
    row->addWidget(note);
    column->addWidget(bar);
    m_page = new AnnouncementManagementPage(m_deps.page, m_state, m_content, build);
    column->addWidget(m_page, 1);
    layout()->addWidget(m_content);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_deps.navigate) m_deps.navigate(QStringLiteral("/hub"));
    });
    // Tab order needs the title field, so it is set only once the page is built: right here after
    // a build at once, otherwise when `built` arrives.
    if (m_page->isBuilt()) {
        QWidget::setTabOrder(m_back, m_page->titleField());
        return;
    }
    // The button is captured by value, so the handler uses the one made together with this page.
    // The connection ends when the page is destroyed.
    connect(m_page, &AnnouncementManagementPage::built, this, [this, back = m_back] {
        QWidget::setTabOrder(back, m_page->titleField());
    });
}

}  // namespace avisos_admin
