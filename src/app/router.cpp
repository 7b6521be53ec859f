/*
 * Turns a requested location and the sign-in state into the one location to show, and puts its
 * page on screen. Requests and sign-in changes both pass through resolve(), which applies
 * redirects and guards; the result is stored and announced by a signal. RouterView normally
 * answers on a later turn of the event loop: it matches the location, takes the transition, has
 * the page built and swaps it in. Transitions animate pictures rather than live widgets, so the
 * old page is grabbed before it is removed.
 */
#include "app/router.h"

#include "design_system/theme/theme.h"
#include "core/auth/auth_controller.h"
#include "core/http/path.h"
#include "features/hub/state/hub_state.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "features/transition/page_transition_overlay.h"

#include <QResizeEvent>
#include <QPainter>
#include <QUrl>

#include <utility>

namespace {

// Plain functions, so that the route table can hold them as function pointers; resolve() calls
// them with the signed-in user.
bool isAdmin(const DornellUser& u) { return u.isAdmin; }
bool canAvisos(const DornellUser& u) { return u.canAvisos(); }
bool canMachines(const DornellUser& u) { return u.canMachines(); }
bool canSuggestions(const DornellUser& u) { return u.canSuggestions(); }
bool canApprovals(const DornellUser& u) { return u.canApprovals(); }
bool canEquipe(const DornellUser& u) { return u.canEquipe(); }
bool canGenteGestao(const DornellUser& u) { return u.canGenteGestao(); }

// The screens' own names, shown until each screen is built.
QString screenName(const QString& route) {
    static const QHash<QString, QString> names{
        {QStringLiteral("/hub"), QStringLiteral("Início")},
        {QStringLiteral("/dashboard"), QStringLiteral("Dashboard")},
        {QStringLiteral("/avisos"), QStringLiteral("Central de Avisos")},
        {QStringLiteral("/permissions"), QStringLiteral("Permissões")},
        {QStringLiteral("/machines"), QStringLiteral("Máquinas")},
        {QStringLiteral("/suggestions"), QStringLiteral("Caixa de Sugestões")},
        {QStringLiteral("/approvals"), QStringLiteral("Aprovações pendentes")},
        {QStringLiteral("/approvers-config"), QStringLiteral("Aprovadores por área")},
        {QStringLiteral("/equipe"), QStringLiteral("Visão da equipe")},
        {QStringLiteral("/gente-gestao"), QStringLiteral("Gente & Gestão")},
        {QStringLiteral("/acesso-pastas"), QStringLiteral("Acesso a pastas")},
    };
    // A route without an entry is shown by its own path, so a new table row still gets a readable
    // placeholder title.
    return names.value(route, route);
}

// Splits before decoding, so an encoded slash stays inside its segment: "/agent/a%2Fb" gives
// "agent" and "a/b", which still fits "/agent/:id".
QStringList segmentsOf(const QString& path) {
    QStringList out;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(part.toUtf8());
    return out;
}

// Drops the query and the fragment: "/agent/x?chat=7#top" gives "/agent/x", and "?chat=7" alone
// gives "/".
QString pathOf(const QString& location) {
    QString path = location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// Bounds the loop in resolve(): two rows redirecting to each other would end after eight steps
// instead of hanging the process.
constexpr int kRedirectLimit = 8;

}  // namespace

// Tells an absent parameter from an empty one: "?chat=" gives an empty string, no "chat" at all
// gives nullopt.
std::optional<QString> RouteMatch::queryValue(const QString& name) const {
    if (!query.hasQueryItem(name)) return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

Router::Router(AuthController& auth, QObject* parent) : QObject(parent), m_auth(auth) {
    // Set without a signal, as nobody can be connected yet; a view reads the location through
    // current() when it builds its first page.
    m_location = resolve(QStringLiteral("/"), m_auth.state());
    connect(&m_auth, &AuthController::stateChanged, this, &Router::refresh);
}

const QList<RouteDefinition>& Router::routes() {
    using K = PageTransitionKind;
    // A null guard admits every signed-in user. "/agent/:id" lists AgentFade as the fallback for
    // when no card rectangle is known; takeTransition() prefers HubToAgent otherwise.
    static const QList<RouteDefinition> table{
        {QStringLiteral("/"), K::None, nullptr, QStringLiteral("/login")},
        {QStringLiteral("/login"), K::Fade, nullptr, {}},
        {QStringLiteral("/hub"), K::FadeThrough, nullptr, {}},
        {QStringLiteral("/agent/:id"), K::AgentFade, nullptr, {}},
        {QStringLiteral("/dashboard"), K::FadeThrough, isAdmin, {}},
        {QStringLiteral("/avisos"), K::FadeThrough, canAvisos, {}},
        {QStringLiteral("/permissions"), K::FadeThrough, isAdmin, {}},
        {QStringLiteral("/machines"), K::FadeThrough, canMachines, {}},
        {QStringLiteral("/suggestions"), K::FadeThrough, canSuggestions, {}},
        {QStringLiteral("/approvals"), K::FadeThrough, canApprovals, {}},
        {QStringLiteral("/approvers-config"), K::FadeThrough, isAdmin, {}},
        {QStringLiteral("/equipe"), K::FadeThrough, canEquipe, {}},
        {QStringLiteral("/gente-gestao"), K::FadeThrough, canGenteGestao, {}},
        {QStringLiteral("/acesso-pastas"), K::FadeThrough, nullptr, {}},
    };
    return table;
}

// Looks up the table's own path, not a location: "/agent/:id" is found, "/agent/7" is not. The
// pointer leads into a static table and stays valid.
const RouteDefinition* Router::findRoute(const QString& route) {
    for (const RouteDefinition& def : routes())
        if (def.path == route) return &def;
    return nullptr;
}

RouteMatch Router::match(const QString& location) {
    RouteMatch m;
    m.location = location;
    m.path = pathOf(location);
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q >= 0) m.query = QUrlQuery(location.mid(q + 1).section(QLatin1Char('#'), 0, 0));
    const QStringList segments = segmentsOf(m.path);
    for (const RouteDefinition& def : routes()) {
        const QStringList pattern = def.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Lengths must agree, so a parameter stands for exactly one segment: "/agent" and
        // "/agent/7/x" both stay unmatched.
        if (pattern.size() != segments.size()) continue;
        QHash<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; ok && i < pattern.size(); ++i) {
            if (pattern[i].startsWith(QLatin1Char(':')))
                params.insert(pattern[i].mid(1), segments[i]);
            else
                ok = pattern[i] == segments[i];
        }
        if (!ok) continue;
        m.route = def.path;
        m.params = params;
        break;
    }
    return m;
}

// Each redirect restarts the loop, so its target passes the same checks. Signed out, "/" falls
// through to its table row, becomes "/login" and is returned on the next step; signed in, "/"
// becomes "/hub" at once. A location that matches no row is returned unchanged for a signed-in
// user, and buildPage() then shows the not-found page.
QString Router::resolve(const QString& location, const AuthState& state) {
    QString current = location.isEmpty() ? QStringLiteral("/") : location;
    for (int step = 0; step < kRedirectLimit; ++step) {
        const QString path = pathOf(current);
        const bool signedIn = state.user.has_value();
        const bool atEntry = path == kLogin || path == QLatin1String("/");
        // Comes before matching, so a signed-out user is sent to "/login" even from an unknown
        // location.
        if (!signedIn && !atEntry) {
            current = kLogin;
            continue;
        }
        if (signedIn && atEntry) {
            current = kHub;
            continue;
        }
        const RouteMatch m = match(current);
        const RouteDefinition* def = m.matched() ? findRoute(m.route) : nullptr;
        if (def && !def->redirectTo.isEmpty()) {
            current = def->redirectTo;
            continue;
        }
        // "/hub" has no guard of its own, which is what makes it a safe end for a refused user; a
        // guard there would send the refused user round in a loop.
        if (def && def->guard && (!state.user || !def->guard(*state.user))) {
            current = kHub;
            continue;
        }
        return current;
    }
    return current;
}

QString Router::agentLocation(const QString& id, const std::optional<QString>& chat) {
    QString location = QStringLiteral("/agent/") + pathSegment(id);
    // Encoded so that the text cannot end the parameter early: "a&b" travels as "a%26b" and
    // queryValue() gives back "a&b".
    if (chat) location += QStringLiteral("?chat=") + QString::fromLatin1(QUrl::toPercentEncoding(*chat));
    return location;
}

void Router::go(const QString& location) { navigate(location); }

// Starts from the location already redirected, not from the one first asked for: signing out on
// "/dashboard" stores "/login", and signing in again leads to "/hub", not back to the dashboard.
// An unchanged result stays silent, unlike in navigate().
void Router::refresh() {
    const QString next = resolve(m_location, m_auth.state());
    if (next == m_location) return;
    m_location = next;
    Q_EMIT locationChanged(m_location);
}

void Router::navigate(const QString& requested) {
    const QString next = resolve(requested, m_auth.state());
    if (next == m_location) {
        // Still announced, because a reveal requested at sign-in must play even if the change of
        // sign-in state has already moved the location to "/hub".
        Q_EMIT renavigated(next);
        return;
    }
    m_location = next;
    Q_EMIT locationChanged(m_location);
}

// An empty builder removes the entry and brings the fallback page back. The signal lets a view
// showing this route rebuild its page.
void Router::setPageBuilder(const QString& route, PageBuilder builder) {
    if (builder)
        m_builders.insert(route, std::move(builder));
    else
        m_builders.remove(route);
    Q_EMIT pageBuilderChanged(route);
}

void Router::setAgentScreenBuilder(AgentScreenBuilder builder) {
    m_agentScreen = std::move(builder);
    Q_EMIT pageBuilderChanged(kAgent);
}

void Router::setAssistantScreenBuilder(const QString& assistantId, AgentScreenBuilder builder) {
    if (builder)
        m_assistantScreens.insert(assistantId, std::move(builder));
    else
        m_assistantScreens.remove(assistantId);
    // The signal names the route and not the assistant, so an open page of another assistant is
    // rebuilt as well.
    Q_EMIT pageBuilderChanged(kAgent);
}

// Returns a page without a parent, which the caller must adopt. The fallback pages' callbacks keep
// a plain pointer to the router, so it must outlive them.
QWidget* Router::buildPage(const RouteMatch& m) const {
    Router* self = const_cast<Router*>(this);
    const auto backToHub = [self] { return [self] { self->go(kHub); }; };
    if (!m.matched()) {
        Router* router = const_cast<Router*>(this);
        return new NotFoundPage(m.location, [router] { router->go(QStringLiteral("/")); });
    }
    if (const auto it = m_builders.constFind(m.route); it != m_builders.constEnd()) {
        // A builder may return null to decline; the route then falls through to the fallbacks
        // below.
        if (QWidget* page = (*it)(m)) return page;
    }
    if (m.route == kLogin) {
        Router* router = const_cast<Router*>(this);
        return new PlaceholderLoginPage(m_auth, [router] {
            router->requestWelcomeReveal();
            router->go(kHub);
        });
    }
    if (m.route == kAgent) {
        const QString id = m.param(QStringLiteral("id"));
        const std::optional<QString> chat = m.queryValue(QStringLiteral("chat"));
        // An assistant's own screen wins over the shared one. Both results are returned unchecked,
        // so these builders must return a widget.
        if (const auto own = m_assistantScreens.constFind(id); own != m_assistantScreens.constEnd())
            return (*own)(id, chat);
        if (m_agentScreen) return m_agentScreen(id, chat);
        return new PlaceholderPage(QStringLiteral("Assistente"), m.location, backToHub());
    }
    return new PlaceholderPage(screenName(m.route), m.location, backToHub());
}

void Router::setAgentOpening(const SharedRect& cardRect, std::function<QList<DornellAgent>()> catalogue) {
    // Only the address is kept, so the rectangle object must outlive its use here; its value is
    // read anew for each opening.
    m_cardRect = &cardRect;
    m_catalogue = std::move(catalogue);
}

std::optional<AgentOpening> Router::agentOpening(const RouteMatch& m) const {
    if (m.route != kAgent || !m_cardRect || !m_cardRect->value()) return std::nullopt;
    const QList<DornellAgent> catalogue = m_catalogue ? m_catalogue() : QList<DornellAgent>();
    return AgentOpening{*m_cardRect->value(), agents::agentOrZarvo(catalogue, m.param(QStringLiteral("id")))};
}

// The reveal is cleared only when "/hub" takes it; a page of another route leaves it pending.
// Unmatched locations fade through.
PageTransitionKind Router::takeTransition(const RouteMatch& m) {
    if (m.route == kHub && m_loginReveal) {
        m_loginReveal = false;
        return PageTransitionKind::WelcomeReveal;
    }
    if (m.route == kAgent && agentOpening(m)) return PageTransitionKind::HubToAgent;
    const RouteDefinition* def = m.matched() ? findRoute(m.route) : nullptr;
    return def ? def->transition : PageTransitionKind::FadeThrough;
}

// ---------------------------------------------------------------------------

RouterView::RouterView(Router& router, QWidget* parent) : QWidget(parent), m_router(router) {
    setAutoFillBackground(true);
    connect(&m_router, &Router::locationChanged, this, &RouterView::schedule);
    connect(&m_router, &Router::renavigated, this, &RouterView::schedule);
    connect(&m_router, &Router::pageBuilderChanged, this, [this](const QString& route) {
        // Compares with the page on show, not the router's location, which may already have moved
        // on.
        if (m_page && Router::match(m_shown).route == route) {
            m_rebuild = true;
            schedule();
        }
    });
    schedule();
}

// Merges the requests of one turn: after two go() calls in a row only the last location's page is
// built. The queued call checks m_pending again because showPendingPage() may have done the work
// meanwhile.
void RouterView::schedule() {
    if (m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { if (m_pending) realise(); }, Qt::QueuedConnection);
}

void RouterView::showPendingPage() {
    if (m_pending) realise();
}

void RouterView::realise() {
    m_pending = false;
    const RouteMatch target = m_router.current();
    // Compares paths without the query: "/agent/7?chat=1" and "/agent/7?chat=2" count as the same
    // page, rebuilt below without a transition.
    const bool samePage = m_page && Router::match(m_shown).path == target.path;
    if (!samePage) {
        // Taken even for the window's first page, which comes in without one.
        const PageTransitionKind kind = m_router.takeTransition(target);
        std::optional<AgentOpening> opening;
        if (kind == PageTransitionKind::HubToAgent) opening = m_router.agentOpening(target);
        replacePage(target, m_page ? kind : PageTransitionKind::None, std::move(opening));
        return;
    }
    if (m_rebuild || target.location != m_shown) {
        m_rebuild = false;
        const std::optional<AgentOpening> opening = m_opening;  // still the same assistant's page
        replacePage(target, PageTransitionKind::None, opening);
        return;
    }
    // Going to the home page already on show right after a sign-in still
    // opens it with the reveal.
    if (target.route == Router::kHub && m_router.loginReveal() && isVisible() && !size().isEmpty()) {
        const QPixmap below = grab();
        play(m_router.takeTransition(target), below);
    }
}

void RouterView::replacePage(const RouteMatch& target, PageTransitionKind kind, std::optional<AgentOpening> opening) {
    // Without an old page, or while hidden or without a size, there is nothing to picture, so the
    // page is swapped at once.
    const bool animate = kind != PageTransitionKind::None && m_page && isVisible() && !size().isEmpty();
    // The home page taking the place of an assistant's page that grew out of
    // a card: that page shrinks back into the card instead.
    const bool closing = animate && m_opening && kind == PageTransitionKind::FadeThrough &&
                         target.route == Router::kHub && Router::match(m_shown).route == Router::kAgent;
    QPixmap below;
    double from = 1;
    if (closing && m_overlay && m_overlay->kind() == PageTransitionKind::HubToAgent && !m_overlay->isReversed()) {
        // Still growing: shrink back from where it stands.
        below = m_overlay->page();
        // The shrinking starts at the growth reached so far: broken off at 0.4, it runs back from
        // 0.4 rather than jumping to the full page.
        from = m_overlay->value();
    } else if (animate) {
        below = grab();  // what is on screen, a transition still running included
    }
    // Must follow the picture taking above, since it hides the overlay and lets go of it.
    endTransition();
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = m_router.buildPage(target);
    m_page->setParent(this);
    m_page->setGeometry(rect());
    // Needed explicitly: Qt hides a widget when its parent changes.
    m_page->show();
    m_shown = target.location;
    // Swapped before the transition starts: play() reads the new page's opening from m_opening,
    // while the closing needs the old one. `left` holds a value whenever `closing` is true, as
    // that required m_opening.
    const std::optional<AgentOpening> left = std::exchange(m_opening, std::move(opening));
    if (closing)
        playClosing(below, from, *left);
    else if (animate)
        play(kind, below);
    Q_EMIT pageShown(m_shown);
}

void RouterView::play(PageTransitionKind kind, const QPixmap& below) {
    endTransition();
    const QPixmap page = m_page->grab();
    PageTransitionPainter painter;
    if (kind == PageTransitionKind::HubToAgent && m_opening) {
        const HubToAgentTransition morph = morphFor(*m_opening);
        painter = [morph](QPainter& p, const QRectF& area, const QPixmap& picture, double v) {
            morph.paint(p, area, picture, v);
        };
    } else {
        painter = painterFor(kind, QSizeF(size()), darkTheme());
    }
    startOverlay(new PageTransitionOverlay(kind, below, page, std::move(painter), durationsOf(kind).forward, this));
}

// The roles are the reverse of play(): the new page lies beneath and the leaving one is the moving
// picture, with the opening morph run backwards over it.
void RouterView::playClosing(const QPixmap& leaving, double from, const AgentOpening& opening) {
    endTransition();
    const QPixmap incoming = m_page->grab();
    const HubToAgentTransition morph = morphFor(opening);
    auto* overlay = new PageTransitionOverlay(
        PageTransitionKind::HubToAgent, incoming, leaving,
        [morph](QPainter& p, const QRectF& area, const QPixmap& picture, double v) { morph.paint(p, area, picture, v); },
        durationsOf(PageTransitionKind::HubToAgent).reverse, this);
    overlay->playBackwards(from);
    startOverlay(overlay);
}

void RouterView::startOverlay(PageTransitionOverlay* overlay) {
    m_overlay = overlay;
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlay->raise();
    // Connected before start(), so that an end reported straight away is not missed.
    connect(m_overlay, &PageTransitionOverlay::finished, this, [this] {
        endTransition();
        Q_EMIT transitionFinished();
    });
    m_overlay->start();
}

// Clears m_overlay first, so isAnimating() is false at once, and disconnects the old overlay so
// that a late finish cannot end its successor. A transition cut off here emits no
// transitionFinished.
void RouterView::endTransition() {
    if (!m_overlay) return;
    PageTransitionOverlay* overlay = m_overlay;
    m_overlay = nullptr;
    overlay->disconnect(this);
    overlay->hide();
    overlay->deleteLater();
}

HubToAgentTransition RouterView::morphFor(const AgentOpening& opening) const {
    // The rectangle is the window's; this view may not start at its corner.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    // With the view at (0, 40) in its window, a card at (100, 240) becomes (100, 200) in the view.
    return HubToAgentTransition::forAgent(opening.agent, QRectF(opening.cardRect.translated(-origin)), darkTheme());
}

void RouterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page is in no layout, so it has to be resized by hand.
    if (m_page) m_page->setGeometry(rect());
    // The pictures were taken at the old size.
    if (m_overlay) m_overlay->finish();
}

bool RouterView::darkTheme() const { return DornellDesignSystemX::of(this).theme().isDark(); }
