#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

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

// The Microsoft sign-in page in an embedded browser: a modal, frameless
// 480 x 640 card with rounded corners over its parent window. It closes with
// the authorization code once the browser is sent to the redirect URI with
// the expected state (that navigation is stopped, so the code never reaches
// the redirect host), or with nothing when the user dismisses it (Escape, a
// click beside the card) or the browser leaves the allowed hosts.
//
// The browser profile is off the record: nothing is kept on disk.
class WebAuthDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int cardHeight = 640;
    static constexpr int cornerRadius = 20;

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

    bool isReady() const { return m_ready; }
    QWidget* card() const { return m_card; }
    QWebEnginePage* page() const;  // null until the browser has started

    void reject() override;

Q_SIGNALS:
    // Emitted once: the code, or nothing when the sign-in was not completed.
    void closedWith(std::optional<QString> code);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startBrowser();
    // Whether the browser may go to `url`; closes the dialog when it may not.
    bool onNavigation(const QUrl& url);
    void onUrlChanged(const QUrl& url);
    void onCertificateError(const QWebEngineCertificateError& error);
    bool isAllowedHost(const QString& host) const;
    void closeWith(std::optional<QString> code);
    void coverParentWindow();

    QUrl m_authorizeUrl;
    QUrl m_redirectUri;
    QString m_expectedState;
    WebAuthDialogOptions m_options;
    QUrl m_lastSeen;
    bool m_started = false;
    bool m_ready = false;
    bool m_closed = false;

    QWidget* m_card = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_busy = nullptr;
    // Torn down in this order: view, page, profile.
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineProfile* m_profile = nullptr;
};
