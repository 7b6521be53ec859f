#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// A child widget over the whole of its host: it dims the host, takes every
// click, keeps Tab among its own controls, closes on Esc or a click on the
// dimmed part, and gives the focus back to where it was when it closes.
// (A translucent top-level window would show black without a compositor.)
class QuendraOverlay : public QWidget {
    Q_OBJECT
public:
    explicit QuendraOverlay(QWidget* host);

    // Closes once: hides, gives the focus back, emits closed() and deletes
    // itself later. Further calls do nothing.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

Q_SIGNALS:
    void closed();

protected:
    // Where the overlay's own content stands; the rest is dimmed.
    virtual QRect panelRect() const = 0;
    // The controls Tab goes round, in order.
    virtual QList<QWidget*> focusables() const = 0;
    // Lays the panel out after the host changed size.
    virtual void place() {}
    // Runs once, right before closed().
    virtual void aboutToClose() {}

    // Shows it above the host's other children; call at the end of construction.
    void open(QWidget* firstFocus);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_previousFocus;
    bool m_dismissed = false;
};
