/*
 * Drives the floating ball's Qt window and reads the screens it can be placed on. The window calls
 * go through a guarded pointer, and the coroutines here never suspend: their work is done by the
 * time the task is returned. On X11 two things go past Qt to libxcb, the taskbar and pager hints
 * and the question whether a compositor runs. Both use one function table resolved at run time,
 * and each has a fallback when the library or the connection is missing.
 */
#include "platform/ball_window.h"

#include "platform/logging.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLibrary>
#include <qguiapplication_platform.h>
#include <QScreen>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
// The header supplies only types and constants; without it the stubs further down are built
// instead.
#define TESSURO_HAS_XCB 1
#endif

namespace {
#ifdef TESSURO_HAS_XCB
// The few calls of libxcb the ball needs, bound on first use from the
// library Qt's X11 platform has already loaded (nothing is linked for them).
struct Xcb {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyValueLength = nullptr;
    decltype(&xcb_change_property) changeProperty = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_get_selection_owner) getSelectionOwner = nullptr;
    decltype(&xcb_get_selection_owner_reply) getSelectionOwnerReply = nullptr;
    bool ok = false;

    static const Xcb& get() {
        // Resolved once, on the first call, and a failure is kept as well: later calls get the
        // same table with ok false. The pointers outlive the local QLibrary, whose destructor does
        // not unload the library.
        static const Xcb xcb = [] {
            Xcb x;
            QLibrary lib(QStringLiteral("xcb"), 1);
            if (!lib.load()) return x;
            x.internAtom = reinterpret_cast<decltype(x.internAtom)>(lib.resolve("xcb_intern_atom"));
            x.internAtomReply = reinterpret_cast<decltype(x.internAtomReply)>(lib.resolve("xcb_intern_atom_reply"));
            x.getProperty = reinterpret_cast<decltype(x.getProperty)>(lib.resolve("xcb_get_property"));
            x.getPropertyReply = reinterpret_cast<decltype(x.getPropertyReply)>(lib.resolve("xcb_get_property_reply"));
            x.propertyValue = reinterpret_cast<decltype(x.propertyValue)>(lib.resolve("xcb_get_property_value"));
            x.propertyValueLength =
                reinterpret_cast<decltype(x.propertyValueLength)>(lib.resolve("xcb_get_property_value_length"));
            x.changeProperty = reinterpret_cast<decltype(x.changeProperty)>(lib.resolve("xcb_change_property"));
            x.flush = reinterpret_cast<decltype(x.flush)>(lib.resolve("xcb_flush"));
            x.getSelectionOwner =
                reinterpret_cast<decltype(x.getSelectionOwner)>(lib.resolve("xcb_get_selection_owner"));
            x.getSelectionOwnerReply =
                reinterpret_cast<decltype(x.getSelectionOwnerReply)>(lib.resolve("xcb_get_selection_owner_reply"));
            // All or nothing, so callers test ok once and then call any pointer without a check of
            // its own.
            x.ok = x.internAtom && x.internAtomReply && x.getProperty && x.getPropertyReply && x.propertyValue &&
                   x.propertyValueLength && x.changeProperty && x.flush && x.getSelectionOwner &&
                   x.getSelectionOwnerReply;
            return x;
        }();
        return xcb;
    }

    // Asks the server and waits for the answer. The 0 means the atom is created if it does not
    // exist yet, so XCB_ATOM_NONE comes back only when the request failed. The reply belongs to
    // the caller, and free() accepts null.
    xcb_atom_t atom(xcb_connection_t* c, const char* name) const {
        xcb_intern_atom_reply_t* reply = internAtomReply(c, internAtom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }
};

// Out of the taskbar and the pager: the EWMH states, written on the window
// before it is first mapped (Qt keeps states it finds there when it maps).
void skipTaskbarOnX11(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const Xcb& xcb = Xcb::get();
    if (!xcb.ok) {
        qCWarning(lcApp) << "floating ball: libxcb not found; the ball may show in the taskbar";
        return;
    }
    xcb_connection_t* c = x11->connection();
    // winId() creates the native window if there is none yet, so the property has something to be
    // written on before the first show.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = xcb.atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = xcb.atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = xcb.atom(c, "_NET_WM_STATE_SKIP_PAGER");
    // The pager hint is optional, the other two atoms are not.
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    QList<xcb_atom_t> atoms;
    // The states already on the window are read first because the write below replaces the whole
    // list; without this they would be lost.
    if (xcb_get_property_reply_t* reply =
            xcb.getPropertyReply(c, xcb.getProperty(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        // A window without the property answers with another type and format, and the list then
        // starts empty.
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb.propertyValue(reply));
            // The length is in bytes: 12 bytes are 3 atoms of 4 bytes each.
            const int count = xcb.propertyValueLength(reply) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i) atoms << data[i];
        }
        free(reply);
    }
    // Makes a repeated call harmless: nothing is added twice or written again.
    if (atoms.contains(skipTaskbar)) return;
    atoms << skipTaskbar;
    if (skipPager != XCB_ATOM_NONE && !atoms.contains(skipPager)) atoms << skipPager;
    xcb.changeProperty(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                       atoms.constData());
    // The request waits in the connection's buffer until it is flushed.
    xcb.flush(c);
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool compositedOnX11() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const Xcb& xcb = Xcb::get();
    if (!x11 || !x11->connection() || !xcb.ok) return true;  // cannot tell: as the toolkit assumes
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t selection = xcb.atom(c, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb.getSelectionOwnerReply(c, xcb.getSelectionOwner(c, selection), nullptr);
    // The selection's atom can exist without a compositor, so its owner decides, not the atom.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}
#else
void skipTaskbarOnX11(QWidget*) {}
bool compositedOnX11() { return true; }
#endif
}  // namespace

Qt::WindowFlags QtBallWindow::flags() {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
}

// A null rectangle stands for a window that is gone or not yet attached.
QCoro::Task<QRect> QtBallWindow::bounds() {
    if (!m_window) co_return QRect();
    co_return m_window->geometry();
}

QCoro::Task<void> QtBallWindow::setBounds(QRect bounds) {
    if (m_window) m_window->setGeometry(bounds);
    co_return;
}

// QWidget::move() places the frame's corner while bounds() reports the area inside the frame; the
// two agree because flags() asks for a window without a frame.
QCoro::Task<void> QtBallWindow::move(QPoint topLeft) {
    if (m_window) m_window->move(topLeft);
    co_return;
}

QCoro::Task<void> QtBallWindow::resize(QSize size) {
    if (m_window) m_window->resize(size);
    co_return;
}

// A hidden window is left alone, since show() raises it anyway.
QCoro::Task<void> QtBallWindow::setAlwaysOnTop() {
    if (m_window && m_window->isVisible()) m_window->raise();
    co_return;
}

QCoro::Task<void> QtBallWindow::show() {
    if (m_window) {
        m_window->show();
        m_window->raise();
    }
    co_return;
}

QCoro::Task<void> QtBallWindow::focus() {
    if (m_window) m_window->activateWindow();
    co_return;
}

QCoro::Task<void> QtBallWindow::hide() {
    if (m_window) m_window->hide();
    co_return;
}

void QtBallWindow::definirToolWindow() {
    if (!m_window) return;
    // The flag only before the first show: on a shown window it would re-create it.
    if (!m_window->windowFlags().testFlag(Qt::Tool) && !m_window->testAttribute(Qt::WA_WState_Created))
        m_window->setWindowFlags(m_window->windowFlags() | Qt::Tool);
    // Must come after the flag: fetching the window id creates the native window, and from then on
    // the test above leaves the flags as they are.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) skipTaskbarOnX11(m_window);
}

// One shared pixel is enough. On a single 1920 pixel wide screen starting at 0, a window at x =
// 1900 still counts and one at x = 1920 does not. With no screens the answer is false.
bool QtBallWindow::estaEmAlgumMonitor() {
    if (!m_window) return true;
    const QRect frame = m_window->frameGeometry();
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(frame)) return true;
    return false;
}

bool QtBallWindow::estaMinimizada() { return m_window && m_window->isMinimized(); }

void QtBallWindow::restaurar() {
    if (!m_window) return;
    // Clears only the minimised bit, so a maximised or full-screen state survives.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

bool QtBallWindow::composited() {
    // Windows and Wayland always compose; an X server only with a compositing manager.
    return QGuiApplication::platformName() != QLatin1String("xcb") || compositedOnX11();
}

// The throw happens inside a coroutine, so the caller meets it when awaiting the task, not at the
// call.
QCoro::Task<QList<QRect>> QtDisplays::workAreas() {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) throw DisplaysUnreadable();
    QList<QRect> areas;
    for (const QScreen* screen : screens) areas << screen->availableGeometry();
    co_return areas;
}

QCoro::Task<QRect> QtDisplays::primaryWorkArea() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) throw DisplaysUnreadable();
    co_return primary->availableGeometry();
}

QCoro::Task<QPoint> QtDisplays::cursorPosition() {
    // QCursor::pos() has no way to report failure, so a missing primary screen stands in for it.
    if (!QGuiApplication::primaryScreen()) throw DisplaysUnreadable();
    co_return QCursor::pos();
}
