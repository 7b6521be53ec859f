#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineCertificateError;

struct WebAuthDialogOptions {
    // Hosts the browser may show besides the redirect URI's host; lower case.
    QStringList signInHosts;
    // CAs that a certificate error may be overridden for (the dev CA); empty
    // in production, where every certificate error stays an error.
    QList<QSslCertificate> extraCaCertificates;
};

// The Microsoft sign-in page in an embedded browser: a white 480 x 640 card
// with rounded corners over its parent's window, whose content it dims. It
// closes with the authorization code once the browser is sent to the redirect
// URI with the expected state (that navigation is stopped, so the code never
// reaches the redirect host), or with nothing when the user dismisses it
// (Escape, a click beside the card) or the browser leaves the allowed hosts.
//
// Over a window it is a child widget covering the whole window, not a window
// of its own: the dim and the card's corners are painted into the window, so
// they look the same with or without a compositor (a translucent top-level
// shows black without one). While it is open nothing behind it takes a click
// or the focus: Tab goes round inside the card, and the focus comes back to
// where it was when it closes. Without a parent it is a frameless window of
// the card alone.
//
// The browser sits between two white bands as high as the corner radius, so
// its square page never reaches the rounded corners.
//
// The browser profile is off the record: nothing is kept on disk.
class WebAuthDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int cardHeight = 640;
    static constexpr int cornerRadius = 20;
    // Laid over the window behind the card.
    static QColor barrierColor() { return QColor(0, 0, 0, 0x8A); }

    // Over `parent`'s window, or a window of its own when null. Hidden until open().
    WebAuthDialog(QUrl authorizeUrl, QString redirectUri, QString expectedState,
                  WebAuthDialogOptions options = {}, QWidget* parent = nullptr);
    ~WebAuthDialog() override;

    // Opens a dialog over `context`'s window (no window when null) and waits,
    // without a nested event loop, until it closes.
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, QUrl authorizeUrl,
                                                   QString redirectUri, QString expectedState,
                                                   WebAuthDialogOptions options = {});

    // The code carried by `url` when it is the redirect URI (scheme and host
    // ignoring case, path exactly; port and fragment not compared) with
    // "state" exactly `expectedState`; nothing otherwise.
    static std::optional<QString> extractCodeIfValid(const QUrl& url, const QUrl& redirectUri,
                                                     const QString& expectedState);

    // True when `chain` (leaf first) verifies up to one of `trusted` for
    // `host`, and the only complaint is that this root is not a system CA.
    static bool isTrustedChain(const QList<QSslCertificate>& chain, const QString& host,
                               const QList<QSslCertificate>& trusted);

    // Shows it over the window (raised above everything there) and takes the focus.
    void open();
    // Closes it with nothing, as Escape does.
    void reject();

    bool isReady() const { return m_ready; }
    QWidget* card() const { return m_card; }
    QWebEnginePage* page() const;  // null until the browser has started
    QWebEngineView* view() const { return m_view; }

Q_SIGNALS:
    // Emitted once: the code, or nothing when the sign-in was not completed.
    void closedWith(std::optional<QString> code);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void startBrowser();
    // Whether the browser may go to `url`; closes the dialog when it may not.
    bool onNavigation(const QUrl& url);
    void onUrlChanged(const QUrl& url);
    void onCertificateError(const QWebEngineCertificateError& error);
    bool isAllowedHost(const QString& host) const;
    void closeWith(std::optional<QString> code);
    void finishClosing();
    void coverParentWindow();
    // The browser once it shows, the dialog itself before.
    void focusInside(Qt::FocusReason reason = Qt::OtherFocusReason);
    void keepFocusInside(QWidget* now);

    QUrl m_authorizeUrl;
    QUrl m_redirectUri;
    QString m_expectedState;
    WebAuthDialogOptions m_options;
    QUrl m_lastSeen;
    bool m_started = false;
    bool m_ready = false;
    bool m_closed = false;
    QPointer<QWidget> m_returnFocus;  // focused in the window before it opened

    QWidget* m_card = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_busy = nullptr;
    // Torn down in this order: view, page, profile.
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineProfile* m_profile = nullptr;
};
