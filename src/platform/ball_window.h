#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// The floating ball's one window as the window system sees it. Every change
// is a task: a window manager may take its time, and the ball's controller
// keeps one move in flight at a time. Bounds are in screen coordinates.
class BallWindow {
public:
    virtual ~BallWindow() = default;

    virtual QCoro::Task<QRect> bounds() = 0;
    virtual QCoro::Task<void> setBounds(QRect bounds) = 0;
    // Top-left corner only; the size stays.
    virtual QCoro::Task<void> move(QPoint topLeft) = 0;
    virtual QCoro::Task<void> resize(QSize size) = 0;
    // The window was made always-on-top once, before its first show (a flag
    // set later would re-create it): this raises it above the others.
    virtual QCoro::Task<void> setAlwaysOnTop() = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> focus() = 0;
    virtual QCoro::Task<void> hide() = 0;

    // Kept out of the taskbar and the window switcher. Nothing when the
    // window is gone, or already is one.
    virtual void definirToolWindow() = 0;
    // Whether any monitor shows part of the window (true when it is gone).
    virtual bool estaEmAlgumMonitor() = 0;
    // Whether it is minimised (false when it is gone).
    virtual bool estaMinimizada() = 0;
    // Back from the minimised state; nothing when it is gone.
    virtual void restaurar() = 0;

    // Whether a compositor blends the window over what lies below it.
    // Without one (a bare X server) a transparent pixel shows black, so the
    // window's shape comes from its mask alone and nothing may fade.
    virtual bool composited() = 0;
};

// The displays as the ball places itself on them. Each read throws
// `DisplaysUnreadable` when the window system cannot tell.
class Displays {
public:
    virtual ~Displays() = default;
    // The work area (the part not taken by panels and docks) of every
    // display, in the window system's order.
    virtual QCoro::Task<QList<QRect>> workAreas() = 0;
    virtual QCoro::Task<QRect> primaryWorkArea() = 0;
    virtual QCoro::Task<QPoint> cursorPosition() = 0;
};

struct DisplaysUnreadable : std::exception {
    const char* what() const noexcept override { return "the displays cannot be read"; }
};

// Over a Qt top-level widget. The window is looked up through its pointer:
// before it is attached and once it is gone, every call does nothing (or
// gives its default).
class QtBallWindow final : public BallWindow {
public:
    QtBallWindow() = default;
    explicit QtBallWindow(QWidget* window) : m_window(window) {}
    void attach(QWidget* window) { m_window = window; }

    QCoro::Task<QRect> bounds() override;
    QCoro::Task<void> setBounds(QRect bounds) override;
    QCoro::Task<void> move(QPoint topLeft) override;
    QCoro::Task<void> resize(QSize size) override;
    QCoro::Task<void> setAlwaysOnTop() override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> focus() override;
    QCoro::Task<void> hide() override;

    void definirToolWindow() override;
    bool estaEmAlgumMonitor() override;
    bool estaMinimizada() override;
    void restaurar() override;
    bool composited() override;

    // The flags of the ball's window; set once, before the first show.
    static Qt::WindowFlags flags();

private:
    QPointer<QWidget> m_window;
};

// QScreen's available geometry and QCursor; no screen at all is unreadable.
class QtDisplays final : public Displays {
public:
    QCoro::Task<QList<QRect>> workAreas() override;
    QCoro::Task<QRect> primaryWorkArea() override;
    QCoro::Task<QPoint> cursorPosition() override;
};
