#pragma once

#include "core/auth/auth_state.h"
#include "features/agents/dornell_agent.h"
#include "features/transition/hub_to_agent_transition.h"
#include "features/transition/page_transition.h"
#include "features/transition/page_transition_overlay.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrlQuery>
#include <QWidget>

#include <functional>
#include <optional>

class AuthController;
class SharedRect;

// One row of the route table.
struct RouteDefinition {
    QString path;  // "/agent/:id": a segment starting with ':' is a parameter
    PageTransitionKind transition = PageTransitionKind::FadeThrough;
    // The right a signed-in user needs; users without it go to "/hub".
    bool (*guard)(const DornellUser& user) = nullptr;
    // When set, the route only sends on to this location.
    QString redirectTo;
};

// A location matched against the table.
struct RouteMatch {
    QString location;  // as asked for, query included
    QString path;      // without the query
    QString route;     // the table's path; empty when nothing matched
    QHash<QString, QString> params;  // path parameters, percent-decoded
    QUrlQuery query;

    bool matched() const { return !route.isEmpty(); }
    QString param(const QString& name) const { return params.value(name); }
    // A query parameter, decoded; none when absent.
    std::optional<QString> queryValue(const QString& name) const;
};

// Where an assistant's page grows from: the rectangle clicked last, in window
// coordinates, and the assistant whose colours tint the growing page.
struct AgentOpening {
    QRect cardRect;
    DornellAgent agent;
};

// Decides which screen fills the main window: one table of routes, a global
// redirect that keeps signed-out users on "/login" and signed-in users off it,
// and per-route guards. Every navigation replaces the whole page; nothing is
// pushed over another screen (dialogs stack over it instead).
//
// The location changes at once; the page for it is built by RouterView on the
// next turn of the event loop.
class Router : public QObject {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(const RouteMatch& match)>;
    using AgentScreenBuilder = std::function<QWidget*(const QString& id, const std::optional<QString>& chat)>;

    static inline const QString kLogin = QStringLiteral("/login");
    static inline const QString kHub = QStringLiteral("/hub");
    static inline const QString kAgent = QStringLiteral("/agent/:id");

    // Starts at "/", redirected for the current sign-in state, and follows
    // every state the controller publishes afterwards.
    explicit Router(AuthController& auth, QObject* parent = nullptr);

    // The fourteen routes, in table order.
    static const QList<RouteDefinition>& routes();
    static const RouteDefinition* findRoute(const QString& route);
    static RouteMatch match(const QString& location);
    // Where a request for `location` ends for `state`, after every redirect.
    static QString resolve(const QString& location, const AuthState& state);
    // "/agent/<id>?chat=<chat>" with both parts encoded.
    static QString agentLocation(const QString& id, const std::optional<QString>& chat = std::nullopt);

    QString location() const { return m_location; }
    RouteMatch current() const { return match(m_location); }

public Q_SLOTS:
    // Replaces whatever is shown by `location` (after the redirects).
    void go(const QString& location);
    // Runs the redirects again for the current location.
    void refresh();
    // One shot: the next "/hub" page opens with the welcome reveal. The login
    // screen asks for it right before it goes to "/hub" after a sign-in.
    void requestWelcomeReveal() { m_loginReveal = true; }

public:

    // Builds the page of `route` (a table path). Routes without a builder show
    // a plain page naming their screen.
    void setPageBuilder(const QString& route, PageBuilder builder);
    // The screen behind "/agent/:id" for every assistant without one of its own.
    void setAgentScreenBuilder(AgentScreenBuilder builder);
    // An assistant with a screen of its own (registered at start-up by its feature).
    void setAssistantScreenBuilder(const QString& assistantId, AgentScreenBuilder builder);
    QWidget* buildPage(const RouteMatch& match) const;

    // Where "/agent/:id" pages grow from: the rectangle last written to
    // `cardRect` (read, never cleared, as each page is built) and the
    // assistants of `catalogue`. Until set, assistant pages fade in.
    void setAgentOpening(const SharedRect& cardRect, std::function<QList<DornellAgent>()> catalogue);
    // For an "/agent/:id" match while a rectangle is known: it and the
    // assistant of that id (the IT assistant's record for an unknown id).
    std::optional<AgentOpening> agentOpening(const RouteMatch& match) const;

    bool loginReveal() const { return m_loginReveal; }
    // The transition of the page about to be built for `match`; building the
    // "/hub" page uses up a pending reveal.
    PageTransitionKind takeTransition(const RouteMatch& match);

Q_SIGNALS:
    void locationChanged(const QString& location);
    // A navigation to the location already shown; the view decides whether it
    // plays anything (a pending reveal does).
    void renavigated(const QString& location);
    void pageBuilderChanged(const QString& route);

private:
    void navigate(const QString& requested);

    AuthController& m_auth;
    QString m_location;
    QHash<QString, PageBuilder> m_builders;
    AgentScreenBuilder m_agentScreen;
    QHash<QString, AgentScreenBuilder> m_assistantScreens;
    const SharedRect* m_cardRect = nullptr;
    std::function<QList<DornellAgent>()> m_catalogue;
    bool m_loginReveal = false;
};

// Shows the router's current page and plays its transition. Pages are keyed by
// their path: a new path builds a new page and animates it in over a picture of
// the old one, which is deleted at once; the same path with another query is
// rebuilt in place. An assistant's page that grew out of a card shrinks back
// into it when the home page replaces it.
class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(Router& router, QWidget* parent = nullptr);

    Router& router() const { return m_router; }
    QWidget* currentPage() const { return m_page; }
    // The location whose page is shown (or coming in).
    QString shownLocation() const { return m_shown; }
    // The transition being played, if any.
    PageTransitionOverlay* transition() const { return m_overlay; }
    bool isAnimating() const { return m_overlay != nullptr; }
    // Builds the current location's page now rather than on the next turn of
    // the event loop: start-up does it before the window is shown, so that
    // the window's first frame carries the first screen.
    void showPendingPage();

Q_SIGNALS:
    // A new page is on screen (its transition, if any, has just started).
    void pageShown(const QString& location);
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void schedule();
    void realise();
    void rebuildInPlace(const RouteMatch& match);
    void replacePage(const RouteMatch& match, PageTransitionKind kind, std::optional<AgentOpening> opening = {});
    void play(PageTransitionKind kind, const QPixmap& below);
    void playClosing(const QPixmap& leaving, double from, const AgentOpening& opening);
    void startOverlay(PageTransitionOverlay* overlay);
    void endTransition();
    bool darkTheme() const;
    HubToAgentTransition morphFor(const AgentOpening& opening) const;

    Router& m_router;
    QPointer<QWidget> m_page;
    QPointer<PageTransitionOverlay> m_overlay;
    // What the assistant's page on show grew out of, to shrink back into.
    std::optional<AgentOpening> m_opening;
    QString m_shown;
    bool m_pending = false;
    bool m_rebuild = false;  // the shown route's builder changed
};
