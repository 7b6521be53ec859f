/*
 * Runs a web sign-in in an embedded browser and hands the authorization code back to a coroutine.
 * ask() builds the dialog, and its first show event queues startBrowser(), which loads the
 * authorize URL. Navigation requests, URL changes and finished loads feed the same redirect check,
 * and whichever settles the matter first ends in closeWith(). The m_closed flag makes that first
 * result final. The result travels by signal to an object in ask()'s own frame, so it does not
 * depend on the dialog outliving the wait.
 */
#include "core/auth/web_auth_dialog.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSslError>
#include <QStackedLayout>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

namespace webauth_detail {

// Carries the dialog's result to ask(), which owns it: the dialog itself may
// be destroyed with its parent window before ask() resumes.
class Outcome : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void arrived(std::optional<QString> code);
};

}  // namespace webauth_detail

namespace {

// The card's fill and the browser's mask share this outline, so their corners match.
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
        // 360 / 6 = 60 ticks of 16 ms make one turn in about 960 ms.
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the indicator is visible, so it costs no repaints once the stack
    // has switched to the browser.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        constexpr int diameter = 36;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QRectF box((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negated start therefore
        // turns the arc clockwise, and a span of 270 * 16 leaves a quarter of the circle open.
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
    // Sub-frames load without being asked about. For the main frame the callback may also close
    // the dialog as a side effect.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || m_decide(url);
    }

private:
    std::function<bool(const QUrl&)> m_decide;
};

}  // namespace

WebAuthDialog::WebAuthDialog(QUrl authorizeUrl, QString redirectUri, QString expectedState,
                             WebAuthDialogOptions options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_authorizeUrl(std::move(authorizeUrl)),
      m_redirectUri(redirectUri),
      m_expectedState(std::move(expectedState)),
      m_options(std::move(options)) {
    // isAllowedHost() lower-cases the browser's host and looks for an exact match, so an entry
    // left as " Login.Example" would never be found.
    for (QString& host : m_options.signInHosts) host = host.trimmed().toLower();
    setAttribute(Qt::WA_TranslucentBackground);

    m_card = new Card(this);
    m_card->setFixedSize(cardWidth, cardHeight);
    m_stack = new QStackedLayout(m_card);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_busy = new BusyIndicator(m_card);
    // The first widget added to a stacked layout becomes the current one, so the indicator shows
    // until loadStarted switches to the view.
    m_stack->addWidget(m_busy);

    // Lets eventFilter() see the window move and resize, so the dialog can follow it.
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
        window->installEventFilter(this);
    // Moves m_card, so the card must exist by now.
    coverParentWindow();
}

WebAuthDialog::~WebAuthDialog() {
    // Destroyed before any result, for example along with its parent window: report an empty one,
    // or ask() would wait forever.
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closedWith(std::nullopt);
    }
    // A page must go before its profile.
    delete m_view;
    // Deleted by hand because QObject removes children in the order they were added, which would
    // take the profile before the page. All three are null if the browser never started.
    delete m_page;
    delete m_profile;
}

QWebEnginePage* WebAuthDialog::page() const { return m_page; }

QCoro::Task<std::optional<QString>> WebAuthDialog::ask(QWidget* context, QUrl authorizeUrl,
                                                      QString redirectUri, QString expectedState,
                                                      WebAuthDialogOptions options) {
    webauth_detail::Outcome outcome;
    QPointer<WebAuthDialog> dialog =
        new WebAuthDialog(std::move(authorizeUrl), std::move(redirectUri), std::move(expectedState),
                          std::move(options), context ? context->window() : nullptr);
    QObject::connect(dialog, &WebAuthDialog::closedWith, &outcome,
                     &webauth_detail::Outcome::arrived);
    // Set up before open(), so the wait already stands when the dialog can first report.
    auto arrived = qCoro(&outcome, &webauth_detail::Outcome::arrived);
    dialog->open();
    std::optional<QString> code = co_await std::move(arrived);
    // The parent window may have taken the dialog with it. Deletion is deferred because this can
    // resume from within the dialog's own signal.
    if (dialog) dialog->deleteLater();
    co_return code;
}

std::optional<QString> WebAuthDialog::extractCodeIfValid(const QUrl& url, const QUrl& redirectUri,
                                                         const QString& expectedState) {
    if (!url.isValid() || !redirectUri.isValid() || url.scheme().isEmpty() ||
        redirectUri.scheme().isEmpty())
        return std::nullopt;
    if (url.scheme().compare(redirectUri.scheme(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (url.host().compare(redirectUri.host(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (url.path() != redirectUri.path()) return std::nullopt;

    const QUrlQuery query(url);
    const QString state = QStringLiteral("state");
    // The separate presence test matters because a missing item reads as an empty string, which
    // would equal an empty expected state.
    if (!query.hasQueryItem(state) || query.queryItemValue(state, QUrl::FullyDecoded) != expectedState)
        return std::nullopt;
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A redirect that carries the right state but an error in place of a code counts as no match.
    if (code.isEmpty()) return std::nullopt;
    return code;
}

bool WebAuthDialog::isTrustedChain(const QList<QSslCertificate>& chain, const QString& host,
                                   const QList<QSslCertificate>& trusted) {
    // Without a host name, verify() would skip the host check, so an empty one is refused here.
    if (trusted.isEmpty() || chain.isEmpty() || host.isEmpty()) return false;
    // A root the server sends along takes no part: only ours may end the path.
    QList<QSslCertificate> path;
    for (const QSslCertificate& certificate : chain) {
        if (!certificate.isNull() && !certificate.isSelfSigned()) path << certificate;
    }
    if (path.isEmpty()) return false;
    // Our roots go last, after the leaf and any intermediates, so that verify() can end the path
    // at one of them.
    path += trusted;
    // Signatures, dates and the host are checked; the one complaint allowed
    // is that the path ends at one of our roots, which the system lacks.
    const QList<QSslError> errors = QSslCertificate::verify(path, host);
    // Exactly one error is required: an expired leaf, for instance, adds a second one and the
    // answer is false.
    return errors.size() == 1 && errors.first().error() == QSslError::SelfSignedCertificateInChain &&
           trusted.contains(errors.first().certificate());
}

// Goes through closeWith() so that a dismissal reports its empty result like the other endings.
void WebAuthDialog::reject() { closeWith(std::nullopt); }

void WebAuthDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Being hidden and shown again must not start a second browser.
    if (m_started) return;
    m_started = true;
    // After the first paint, so the indicator shows while the browser starts.
    QTimer::singleShot(0, this, &WebAuthDialog::startBrowser);
}

void WebAuthDialog::paintEvent(QPaintEvent*) {
    if (!parentWidget()) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));  // the barrier over the window
}

void WebAuthDialog::mousePressEvent(QMouseEvent* event) {
    // Without a parent the window is the card alone, so there is no "beside" to click.
    if (parentWidget() && !m_card->geometry().contains(event->position().toPoint())) {
        event->accept();
        closeWith(std::nullopt);
        return;
    }
    QDialog::mousePressEvent(event);
}

bool WebAuthDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts to the event; the window still handles its own move or resize afterwards.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) coverParentWindow();
    return QDialog::eventFilter(watched, event);
}

void WebAuthDialog::coverParentWindow() {
    const QSize cardSize(cardWidth, cardHeight);
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window) {
        setFixedSize(cardSize);
        m_card->move(0, 0);
        return;
    }
    // The whole window, so that a click beside the card lands on the dialog.
    QRect area(QPoint(0, 0), window->size().expandedTo(cardSize));
    area.moveCenter(window->geometry().center());
    setGeometry(area);
    // In an area of 1000 x 800 the card lands at (260, 80).
    m_card->move((area.width() - cardWidth) / 2, (area.height() - cardHeight) / 2);
}

void WebAuthDialog::startBrowser() {
    // The dialog may have been closed between the queued call and now.
    if (m_closed) return;
    m_profile = new QWebEngineProfile(this);  // no storage name: off the record
    m_page = new AuthPage(m_profile, this, [this](const QUrl& url) { return onNavigation(url); });
    connect(m_page, &QWebEnginePage::certificateError, this, &WebAuthDialog::onCertificateError);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebAuthDialog::onUrlChanged);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        // Only the first load swaps the indicator for the browser; later pages leave the stack
        // alone.
        if (m_ready || m_closed) return;
        m_ready = true;
        m_stack->setCurrentWidget(m_view);
    });
    // A finished load is a history change: the last URL seen may be the redirect.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        if (auto code = extractCodeIfValid(m_lastSeen, m_redirectUri, m_expectedState))
            closeWith(code);
    });

    // Must exist before load() below, since the loadStarted handler shows it.
    m_view = new QWebEngineView(m_card);
    m_view->setPage(m_page);
    // Cuts the rectangular view to the card's rounded outline.
    m_view->setMask(QRegion(roundedPath(QRectF(0, 0, cardWidth, cardHeight)).toFillPolygon().toPolygon()));
    m_stack->addWidget(m_view);

    m_lastSeen = m_authorizeUrl;
    m_page->load(m_authorizeUrl);
}

bool WebAuthDialog::onNavigation(const QUrl& url) {
    // The page can go on running until the dialog is deleted, so once a result is out every
    // further main-frame navigation is refused.
    if (m_closed) return false;
    m_lastSeen = url;
    if (auto code = extractCodeIfValid(url, m_redirectUri, m_expectedState)) {
        closeWith(code);  // stopped here: the code never reaches the redirect host
        return false;
    }
    if (isAllowedHost(url.host())) return true;
    closeWith(std::nullopt);
    return false;
}

// Repeats the checks of onNavigation() on the URL the page already has. There is nothing left to
// refuse here, so leaving the allowed hosts can only close the dialog.
void WebAuthDialog::onUrlChanged(const QUrl& url) {
    if (m_closed) return;
    m_lastSeen = url;
    if (auto code = extractCodeIfValid(url, m_redirectUri, m_expectedState)) {
        closeWith(code);
        return;
    }
    if (!isAllowedHost(url.host())) closeWith(std::nullopt);
}

bool WebAuthDialog::isAllowedHost(const QString& rawHost) const {
    const QString host = rawHost.toLower();
    if (host.isEmpty()) return true;  // about:blank, data: and the like
    // Whole names are compared: an entry "login.example" does not cover "sub.login.example".
    return m_options.signInHosts.contains(host) || host == m_redirectUri.host().toLower();
}

void WebAuthDialog::onCertificateError(const QWebEngineCertificateError& error) {
    // Accepting and rejecting are not const, so they are called on a copy, which shares its
    // decision with the original.
    QWebEngineCertificateError e(error);
    // With no extra CAs isTrustedChain() is false, so every certificate error ends in a rejection.
    if (e.isOverridable() &&
        isTrustedChain(e.certificateChain(), e.url().host(), m_options.extraCaCertificates))
        e.acceptCertificate();
    else
        e.rejectCertificate();
}

void WebAuthDialog::closeWith(std::optional<QString> code) {
    if (m_closed) return;
    // Set before the signal, so that whatever the receiver sets off, even the destructor, finds
    // the dialog closed and emits no second result.
    m_closed = true;
    Q_EMIT closedWith(code);
    // Not from inside the browser's navigation callback.
    const int result = code ? Accepted : Rejected;
    // With `this` as context the queued call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, result] { done(result); });
}

#include "web_auth_dialog.moc"
