#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The application's own main window as the window manager sees it.
class WindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowHost() override = default;

    // The main window is ready. A show requested before this happens now.
    virtual void attach(QWidget* window) = 0;
    virtual bool hasWindow() const = 0;
    // Shows (restoring when minimised) and raises; waits for attach() when
    // the window does not exist yet.
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    // While set, a close request is refused and reported by closeRequested().
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void destroy() = 0;

Q_SIGNALS:
    void shown();
    void closeRequested();
    void focusGained();
    void restored();
};

class QtWindowHost final : public WindowHost {
    Q_OBJECT
public:
    using WindowHost::WindowHost;

    void attach(QWidget* window) override;
    bool hasWindow() const override { return !m_window.isNull(); }
    void show() override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    void setPreventClose(bool prevent) override { m_preventClose = prevent; }
    bool isPreventClose() const override { return m_preventClose; }
    void destroy() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_pendingShow = false;
    bool m_pendingFocus = false;
    bool m_preventClose = false;
};
