#include "plugins/web_auth/web_auth_dialog.h"

#include "core/auth/web_auth_checks.h"
#include "core/auth/web_auth_prompt.h"
#include "widgets/await_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

namespace {

QPainterPath roundedPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, WebAuthDialog::cornerRadius, WebAuthDialog::cornerRadius);
    return path;
}

// The white rounded card the browser sits in.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(QRectF(rect())), Qt::white);
    }
};

// A circular progress indicator: an arc that turns.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent) {
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        constexpr int diameter = 36;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QRectF box((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
        p.drawArc(box, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// Asks the dialog about every main-frame navigation before it happens,
// server redirects included.
class AuthPage : public QWebEnginePage {
public:
    AuthPage(QWebEngineProfile* profile, QObject* parent, std::function<bool(const QUrl&)> decide)
        : QWebEnginePage(profile, parent), m_decide(std::move(decide)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || m_decide(url);
    }

private:
    std::function<bool(const QUrl&)> m_decide;
};

}  // namespace

WebAuthDialog::WebAuthDialog(WebAuthRequest request, QWidget* parent)
    : QWidget(parent ? parent->window() : nullptr,
              parent ? Qt::Widget : Qt::Dialog | Qt::FramelessWindowHint),
      m_request(std::move(request)),
      m_redirectUri(m_request.redirectUri) {
    for (QString& host : m_request.signInHosts) host = host.trimmed().toLower();
    setObjectName(QStringLiteral("webAuthDialog"));
    // Holds the focus itself until the browser shows, so Escape works at once.
    setFocusPolicy(Qt::StrongFocus);

    m_card = new Card(this);
    m_card->setObjectName(QStringLiteral("webAuthCard"));
    m_card->setFixedSize(cardWidth, cardHeight);
    auto* bands = new QVBoxLayout(m_card);
    bands->setContentsMargins(0, cornerRadius, 0, cornerRadius);
    m_stack = new QStackedLayout;
    bands->addLayout(m_stack);
    m_busy = new BusyIndicator(m_card);
    m_stack->addWidget(m_busy);

    if (parentWidget()) {
        hide();  // until open()
        parentWidget()->installEventFilter(this);
    } else {
        setWindowModality(Qt::ApplicationModal);
        // A window of its own has no window behind to paint the corners
        // over: the window system cuts them off.
        setMask(QRegion(roundedPath(QRectF(0, 0, cardWidth, cardHeight)).toFillPolygon().toPolygon()));
    }
    coverParentWindow();
    // Escape before the page sees it: the browser keeps the keys it is given.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &WebAuthDialog::reject);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

WebAuthDialog::~WebAuthDialog() {
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closedWith(std::nullopt);
    }
    if (isVisible()) finishClosing();
    // A page must go before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

QWebEnginePage* WebAuthDialog::page() const { return m_page; }

QCoro::Task<std::optional<QString>> WebAuthDialog::ask(QWidget* context, WebAuthRequest request) {
    auto* dialog = new WebAuthDialog(std::move(request), context ? context->window() : nullptr);
    dialog->open();
    const std::optional<std::optional<QString>> closed =
        co_await awaitDialog(dialog, &WebAuthDialog::closedWith, context);
    co_return closed.value_or(std::nullopt);
}

void WebAuthDialog::open() {
    if (m_closed || isVisible()) return;
    if (!isWindow()) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->window() == window()) m_returnFocus = focused;
        coverParentWindow();
        raise();
    }
    show();
    if (isWindow()) activateWindow();
    focusInside();
}

void WebAuthDialog::reject() { closeWith(std::nullopt); }

void WebAuthDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    // After the first paint, so the indicator shows while the browser starts.
    QTimer::singleShot(0, this, &WebAuthDialog::startBrowser);
}

void WebAuthDialog::paintEvent(QPaintEvent*) {
    if (isWindow()) return;
    // Over what the window shows; the card paints itself on top.
    QPainter(this).fillRect(rect(), barrierColor());
}

void WebAuthDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!isWindow() && !m_card->geometry().contains(event->position().toPoint())) closeWith(std::nullopt);
}

bool WebAuthDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && !m_closed) {
        if (event->type() == QEvent::Resize) coverParentWindow();
        // Whatever the window gains later is stacked on top: stay above what
        // could take a click (a picture that lets the pointer through, like
        // the theme's cross-fade, may lie over us).
        if (event->type() == QEvent::ChildAdded) {
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                auto* widget = qobject_cast<QWidget*>(child.data());
                if (m_closed || !isVisible() || !widget || widget == this) return;
                if (!widget->testAttribute(Qt::WA_TransparentForMouseEvents)) raise();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool WebAuthDialog::focusNextPrevChild(bool next) {
    if (isWindow()) return QWidget::focusNextPrevChild(next);
    // Tab goes round inside the card, never out to the window behind.
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        QWidget* stop = w;
        while (stop->focusProxy()) stop = stop->focusProxy();
        if (isAncestorOf(stop) && (stop->focusPolicy() & Qt::TabFocus) && stop->isVisibleTo(this) &&
            stop->isEnabled() && !stops.contains(stop))
            stops << stop;
    }
    if (stops.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const int at = stops.indexOf(QApplication::focusWidget());
    const int count = int(stops.size());
    QWidget* target = at < 0 ? (next ? stops.first() : stops.last())
                             : stops.at(((at + (next ? 1 : -1)) % count + count) % count);
    // Leaving and coming back lets the page start again at its first (or last) field.
    if (target == QApplication::focusWidget()) target->clearFocus();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WebAuthDialog::focusInside(Qt::FocusReason reason) {
    if (m_ready && m_view) {
        m_view->setFocus(reason);
    } else {
        setFocus(reason);
    }
}

void WebAuthDialog::keepFocusInside(QWidget* now) {
    if (m_closed || isWindow() || !isVisible() || !now) return;
    if (now == this || isAncestorOf(now) || now->window() != window()) return;
    focusInside();
}

void WebAuthDialog::coverParentWindow() {
    QWidget* window = parentWidget();
    if (!window) {
        setFixedSize(cardWidth, cardHeight);
        m_card->move(0, 0);
        return;
    }
    // The whole window, so that a click beside the card lands here.
    setGeometry(window->rect());
    m_card->move((width() - cardWidth) / 2, (height() - cardHeight) / 2);
}

void WebAuthDialog::startBrowser() {
    if (m_closed) return;
    m_profile = new QWebEngineProfile(this);  // no storage name: off the record
    m_page = new AuthPage(m_profile, this, [this](const QUrl& url) { return onNavigation(url); });
    connect(m_page, &QWebEnginePage::certificateError, this, &WebAuthDialog::onCertificateError);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebAuthDialog::onUrlChanged);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        if (m_ready || m_closed) return;
        m_ready = true;
        const bool focusedHere = hasFocus();
        m_stack->setCurrentWidget(m_view);
        if (focusedHere || !focusWidget()) focusInside();
    });
    // A finished load is a history change: the last URL seen may be the redirect.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        if (auto code = webauth::extractCodeIfValid(m_lastSeen, m_redirectUri, m_request.expectedState))
            closeWith(code);
    });

    m_view = new QWebEngineView(m_card);
    m_view->setPage(m_page);
    m_stack->addWidget(m_view);

    m_lastSeen = m_request.authorizeUrl;
    m_page->load(m_request.authorizeUrl);
}

bool WebAuthDialog::onNavigation(const QUrl& url) {
    if (m_closed) return false;
    m_lastSeen = url;
    if (auto code = webauth::extractCodeIfValid(url, m_redirectUri, m_request.expectedState)) {
        closeWith(code);  // stopped here: the code never reaches the redirect host
        return false;
    }
    if (isAllowedHost(url.host())) return true;
    closeWith(std::nullopt);
    return false;
}

void WebAuthDialog::onUrlChanged(const QUrl& url) {
    if (m_closed) return;
    m_lastSeen = url;
    if (auto code = webauth::extractCodeIfValid(url, m_redirectUri, m_request.expectedState)) {
        closeWith(code);
        return;
    }
    if (!isAllowedHost(url.host())) closeWith(std::nullopt);
}

bool WebAuthDialog::isAllowedHost(const QString& rawHost) const {
    const QString host = rawHost.toLower();
    if (host.isEmpty()) return true;  // about:blank, data: and the like
    return m_request.signInHosts.contains(host) || host == m_redirectUri.host().toLower();
}

void WebAuthDialog::onCertificateError(const QWebEngineCertificateError& error) {
    QWebEngineCertificateError e(error);
    if (e.isOverridable() &&
        webauth::isTrustedChain(e.certificateChain(), e.url().host(), m_request.extraCaCertificates))
        e.acceptCertificate();
    else
        e.rejectCertificate();
}

void WebAuthDialog::closeWith(std::optional<QString> code) {
    if (m_closed) return;
    m_closed = true;
    Q_EMIT closedWith(code);
    // Not from inside the browser's navigation callback.
    QTimer::singleShot(0, this, &WebAuthDialog::finishClosing);
}

void WebAuthDialog::finishClosing() {
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    hide();
    if (hadFocus && m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}
