#pragma once

// An X server of the test's own, and a client of it that moves the real
// pointer, presses buttons and keys (the XTEST extension, as a person's
// hands would) and takes pictures of the screen. Xvfb runs without a window
// manager and without a compositor: what a translucent window leaves
// transparent shows black there, as on a bare X desktop.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class XvfbServer {
public:
    ~XvfbServer();
    // The programs these tests need that are not installed, joined by ", ";
    // empty when all are there.
    static QString missingPrograms();
    // Empty when the server answers; otherwise why not.
    QString start(QSize size = {1280, 800});
    void stop();
    // ":N", for DISPLAY.
    QString display() const { return m_display; }
    qint64 pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QString m_display;
};

// One connection to the server. Its libraries (libX11, libXtst, libxcb) are
// loaded at run time; `error()` says what was missing.
class X11Client {
public:
    explicit X11Client(const QString& display);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    void moveTo(QPoint screen);
    void press();    // the left button
    void release();
    void click(QPoint screen);
    // A key by its X name ("Escape", "Tab", "Return", "a"), pressed and released.
    void key(const char* keysym);
    // The root window's background, painted over the whole screen.
    void setRootColor(const QColor& color);
    // What the screen shows in `rect` (the whole screen when empty).
    QImage grab(QRect rect = {});
    // Everything asked so far has reached the server.
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_error;
};
