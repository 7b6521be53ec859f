/*
 * Runs a virtual X server as a child process and acts on it as an ordinary X client. XvfbServer
 * picks a display number, starts Xvfb and counts it as up once an X11Client can connect. X11Client
 * holds two connections to that display: one through Xlib for synthetic input and the root's
 * colour, one through xcb for reading pixels. Its libraries are loaded at run time, and a
 * constructor that fails leaves its reason in m_error instead of throwing.
 */
#include "support/x11_display.h"

#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLibrary>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
// The headers only supply types and signatures; the functions themselves are resolved from the
// loaded library, so the tests need not link against libxcb.
#define TESSURO_TEST_HAS_XCB 1
#endif

// ---------------------------------------------------------------------------
// The server

XvfbServer::~XvfbServer() { stop(); }

QString XvfbServer::missingPrograms() {
    QStringList missing;
    for (const char* program : {"Xvfb", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) missing << QString::fromLatin1(program);
    return missing.join(QStringLiteral(", "));
}

// Returns an empty string on success, otherwise the reason. It blocks meanwhile: up to 5 seconds
// for the process, then about 10 for the display.
QString XvfbServer::start(QSize size) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return QStringLiteral("Xvfb is not installed");
    // A display number nobody uses.
    int number = 120 + int(QCoreApplication::applicationPid() % 200);
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) ++number;
    // The search starts between 120 and 319, by process id, so that tests running side by side
    // tend to begin apart. Process 4321 gives 4321 % 200 = 121 and tries :241, then :242 if
    // /tmp/.X241-lock exists.
    m_display = QStringLiteral(":%1").arg(number);
    dieWithParent(m_server);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(xvfb, {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"),
                          // Kept as it is when its last client leaves (the root's colour too).
                          QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(5000)) return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    // Up once its socket takes connections.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    const QDeadlineTimer deadline(10000);
    // A server that has exited ends the wait at once instead of using up the deadline.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        if (QFile::exists(socket)) {
            X11Client probe(m_display);
            if (probe.ok()) return {};
        }
        QTest::qWait(50);
    }
    return QStringLiteral("the X server on %1 did not come up").arg(m_display);
}

void XvfbServer::stop() { stopChild(m_server); }

// ---------------------------------------------------------------------------
// The client

namespace {
// libX11 and the XTEST extension, declared here: the tests need the
// libraries, not their development files.
using Display = struct _XDisplay;
using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XSyncFn = int (*)(Display*, int);
using XStringToKeysymFn = unsigned long (*)(const char*);
using XKeysymToKeycodeFn = unsigned char (*)(Display*, unsigned long);
using XDefaultRootWindowFn = unsigned long (*)(Display*);
using XSetWindowBackgroundFn = int (*)(Display*, unsigned long, unsigned long);
using XClearWindowFn = int (*)(Display*, unsigned long);
using XTestFakeMotionEventFn = int (*)(Display*, int, int, int, unsigned long);
using XTestFakeButtonEventFn = int (*)(Display*, unsigned int, int, unsigned long);
using XTestFakeKeyEventFn = int (*)(Display*, unsigned int, int, unsigned long);
}  // namespace

// Holds the libraries, the functions resolved from them and both connections. A connection is set
// only after its functions are bound, so a non-null connection is enough for sync() and the
// destructor to call through these pointers.
struct X11Client::Impl {
    QLibrary x11{QStringLiteral("X11"), 6};
    QLibrary xtst{QStringLiteral("Xtst"), 6};
    Display* display = nullptr;
    XCloseDisplayFn closeDisplay = nullptr;
    XSyncFn sync = nullptr;
    XStringToKeysymFn stringToKeysym = nullptr;
    XKeysymToKeycodeFn keysymToKeycode = nullptr;
    XDefaultRootWindowFn defaultRoot = nullptr;
    XSetWindowBackgroundFn setBackground = nullptr;
    XClearWindowFn clearWindow = nullptr;
    XTestFakeMotionEventFn fakeMotion = nullptr;
    XTestFakeButtonEventFn fakeButton = nullptr;
    XTestFakeKeyEventFn fakeKey = nullptr;
#ifdef TESSURO_TEST_HAS_XCB
    QLibrary xcbLib{QStringLiteral("xcb"), 1};
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    QSize screen;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_image) getImage = nullptr;
    decltype(&xcb_get_image_reply) getImageReply = nullptr;
    decltype(&xcb_get_image_data) imageData = nullptr;
    decltype(&xcb_get_image_data_length) imageDataLength = nullptr;
#endif

    // Resolves `name` and stores it in `out` as an F. Nothing checks that F matches the C
    // function, so a wrong signature shows only when it is called. The result lets callers chain
    // the lookups with &&, which stops at the first missing one.
    template <typename F>
    static bool bind(QLibrary& lib, const char* name, F& out) {
        out = reinterpret_cast<F>(lib.resolve(name));
        return out != nullptr;
    }
};

X11Client::X11Client(const QString& display) : d(std::make_unique<Impl>()) {
    if (!d->x11.load() || !d->xtst.load()) {
        m_error = QStringLiteral("libX11 or libXtst cannot be loaded: ") + d->x11.errorString() + QLatin1Char(' ') +
                  d->xtst.errorString();
        return;
    }
    XOpenDisplayFn open = nullptr;
    const bool bound = Impl::bind(d->x11, "XOpenDisplay", open) && Impl::bind(d->x11, "XCloseDisplay", d->closeDisplay) &&
                       Impl::bind(d->x11, "XSync", d->sync) &&
                       Impl::bind(d->x11, "XStringToKeysym", d->stringToKeysym) &&
                       Impl::bind(d->x11, "XKeysymToKeycode", d->keysymToKeycode) &&
                       Impl::bind(d->x11, "XDefaultRootWindow", d->defaultRoot) &&
                       Impl::bind(d->x11, "XSetWindowBackground", d->setBackground) &&
                       Impl::bind(d->x11, "XClearWindow", d->clearWindow) &&
                       Impl::bind(d->xtst, "XTestFakeMotionEvent", d->fakeMotion) &&
                       Impl::bind(d->xtst, "XTestFakeButtonEvent", d->fakeButton) &&
                       Impl::bind(d->xtst, "XTestFakeKeyEvent", d->fakeKey);
    if (!bound) {
        m_error = QStringLiteral("libX11 or libXtst lacks a function the tests need");
        return;
    }
    d->display = open(display.toLocal8Bit().constData());
    if (!d->display) {
        m_error = QStringLiteral("cannot open the display ") + display;
        return;
    }
#ifdef TESSURO_TEST_HAS_XCB
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_get_setup) setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    if (!d->xcbLib.load() || !Impl::bind(d->xcbLib, "xcb_connect", connect) ||
        !Impl::bind(d->xcbLib, "xcb_connection_has_error", hasError) || !Impl::bind(d->xcbLib, "xcb_get_setup", setup) ||
        !Impl::bind(d->xcbLib, "xcb_setup_roots_iterator", roots) ||
        !Impl::bind(d->xcbLib, "xcb_disconnect", d->disconnect) || !Impl::bind(d->xcbLib, "xcb_get_image", d->getImage) ||
        !Impl::bind(d->xcbLib, "xcb_get_image_reply", d->getImageReply) ||
        !Impl::bind(d->xcbLib, "xcb_get_image_data", d->imageData) ||
        !Impl::bind(d->xcbLib, "xcb_get_image_data_length", d->imageDataLength)) {
        m_error = QStringLiteral("libxcb cannot be loaded");
        return;
    }
    d->xcb = connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect() returns an object even when the connection failed, so the error has to be
    // asked for separately. The failed connection stays in `xcb`, and the destructor frees it.
    if (!d->xcb || hasError(d->xcb)) {
        m_error = QStringLiteral("cannot connect to ") + display + QStringLiteral(" through xcb");
        return;
    }
    const xcb_screen_t* screen = roots(setup(d->xcb)).data;
    d->root = screen->root;
    d->screen = QSize(screen->width_in_pixels, screen->height_in_pixels);
#else
    // Without the headers the constructor ends with an error even though the Xlib connection is
    // open.
    m_error = QStringLiteral("built without the xcb headers");
#endif
}

X11Client::~X11Client() {
    if (d->display) d->closeDisplay(d->display);
#ifdef TESSURO_TEST_HAS_XCB
    if (d->xcb) d->disconnect(d->xcb);
#endif
}

// Flushes Xlib's buffer and waits until the server has processed the requests; the 0 keeps events
// that are already queued. Without it, input could sit in the buffer after the method returns.
void X11Client::sync() {
    if (d->display) d->sync(d->display, 0);
}

void X11Client::moveTo(QPoint screen) {
    if (!ok()) return;
    // Screen -1 means the one the pointer is on; the last argument is a delay, none here.
    d->fakeMotion(d->display, -1, screen.x(), screen.y(), 0);
    sync();
}

void X11Client::press() {
    if (!ok()) return;
    // Button 1 goes down and stays down until release(), so a drag is press(), moveTo() and
    // release().
    d->fakeButton(d->display, 1, 1, 0);
    sync();
}

void X11Client::release() {
    if (!ok()) return;
    d->fakeButton(d->display, 1, 0, 0);
    sync();
}

void X11Client::click(QPoint screen) {
    moveTo(screen);
    // The pauses run this process's event loop, so a window of the test can handle the move before
    // the press and the press before the release.
    QTest::qWait(30);
    press();
    QTest::qWait(30);
    release();
}

void X11Client::key(const char* keysym) {
    if (!ok()) return;
    // The name becomes a keysym and then the keycode that carries it; an unknown name ends as code
    // 0. No modifier is pressed, so "A" hits the same key as "a", without Shift.
    const unsigned char code = d->keysymToKeycode(d->display, d->stringToKeysym(keysym));
    if (code == 0) {
        qWarning("X11Client: no key for %s", keysym);
        return;
    }
    d->fakeKey(d->display, code, 1, 0);
    d->fakeKey(d->display, code, 0, 0);
    sync();
}

void X11Client::setRootColor(const QColor& color) {
    if (!ok()) return;
    const unsigned long root = d->defaultRoot(d->display);
    // The mask drops the alpha byte: 0xFF336699 becomes the pixel 0x336699.
    d->setBackground(d->display, root, color.rgb() & 0xFFFFFF);  // a TrueColor visual of depth 24
    // Setting the background paints nothing by itself; clearing the window does.
    d->clearWindow(d->display, root);
    sync();
}

// Copies a part of the root window as it looks on screen, or the whole screen when `rect` is
// empty. The result is a null image when the picture cannot be had.
QImage X11Client::grab(QRect rect) {
#ifdef TESSURO_TEST_HAS_XCB
    if (!ok()) return {};
    if (rect.isEmpty()) rect = QRect(QPoint(0, 0), d->screen);
    // The picture is read over the other connection, so what was sent through Xlib must be
    // finished first, or the grab could miss it.
    sync();
    xcb_get_image_reply_t* reply =
        d->getImageReply(d->xcb,
                         d->getImage(d->xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, d->root, int16_t(rect.x()), int16_t(rect.y()),
                                     uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
                         nullptr);
    // The server refuses, for instance, a rectangle that reaches outside the screen.
    if (!reply) return {};
    // Stays null for another depth or too little data. A grab of 100 by 50 needs 100 * 50 * 4 =
    // 20000 bytes, in rows of 400.
    QImage image;
    // Depth 24 comes as 32 bits a pixel, rows padded to 32 bits: BGRX.
    if (reply->depth == 24 && d->imageDataLength(reply) >= rect.width() * rect.height() * 4)
        image = QImage(d->imageData(reply), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32).copy();
    // The pixels lie inside the reply, which is the caller's to free; the image had to be a deep
    // copy to outlive it.
    free(reply);
    return image;
#else
    Q_UNUSED(rect);
    return {};
#endif
}
