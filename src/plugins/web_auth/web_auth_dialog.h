#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "core/auth/web_auth_prompt.h"

#include <optional>

class QStackedLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineCertificateError;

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
    explicit WebAuthDialog(WebAuthRequest request, QWidget* parent = nullptr);
    ~WebAuthDialog() override;

    // Opens a dialog over `context`'s window (no window when null) and waits,
    // without a nested event loop, until it closes or `context` goes away.
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, WebAuthRequest request);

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

    WebAuthRequest m_request;
    QUrl m_redirectUri;  // m_request's, parsed once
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
