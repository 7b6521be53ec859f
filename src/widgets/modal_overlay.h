#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

// A dialog laid over its parent's window as a child widget covering the
// window, whose content it dims (a translucent window shows black without a
// compositor), with its card in the middle. It follows the window's size and
// stays above whatever the window adds later. While open it takes every
// click and keeps the focus: Tab goes round the card's focus stops, a focus
// taken from the window behind comes back to the first stop, Escape or a
// click beside the card closes it, and once closed the focus goes back to
// where it was before it opened. Opened above another (a picture enlarged
// over a pop-up), the top one alone keeps the focus and the lower one waits
// under it.
//
// A subclass builds its card, hands it over with setCard(), places it in
// placeCard(), names its stops in focusStops() and emits its own closing
// signal, with what it carries, in announceClosed(); awaitDialog()
// (widgets/await_dialog.h) waits for that signal without a nested loop.
// A screen's own sheet covers only that screen (Covers::Parent) and may close
// at once, deleting itself after, and keep every key from the screen below.
// A double click is never a second press: its first click may have just
// opened the overlay over what was clicked. Tab skips stops that are hidden
// or disabled. A dialog may keep its barrier inert (a press beside the card
// does nothing), paint a scrim of its own, and refuse Escape by answering it
// itself (escapePressed()).
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // Laid over the window behind the card.
    static QColor scrimColor() { return QColor(0, 0, 0, 0x8A); }

    ~ModalOverlay() override;

    // Shows it above everything in the window and moves the focus inside.
    void open();
    // Closes it once, as Escape does: announces it at once, hides it and
    // gives the focus back on the next turn of the event loop, not from
    // inside the press that closed it.
    void dismiss();
    bool isClosed() const { return m_closed; }

    QWidget* card() const { return m_card; }

protected:
    enum class Covers { Window, Parent };
    // What a press beside the card does.
    enum class BarrierPress { Closes, DoesNothing };

    // Over `parent`'s window, or `parent` alone; hidden until open().
    explicit ModalOverlay(QWidget* parent, Covers covers = Covers::Window);

    void setCard(QWidget* card) { m_card = card; }
    void setScrim(const QColor& color) { m_scrim = color; }
    void setBarrierPress(BarrierPress press) { m_barrierPress = press; }
    // dismiss() hides it and gives the focus back before it returns, and the
    // overlay deletes itself afterwards.
    void setClosesAtOnce() { m_closesAtOnce = true; }
    // Keys it does not use stop here rather than reaching its parent.
    void setTakesEveryKey() { m_takesEveryKey = true; }
    // Covers the window again and places the card in it; nothing once closed.
    void coverWindow();
    // For the subclass's destructor: announces the close unless it was.
    void closeOnDestruction();

    // Places the card within `area`, the overlay's own rectangle.
    virtual void placeCard(const QRect& area) = 0;
    // The controls Tab goes round, in order.
    virtual QList<QWidget*> focusStops() const = 0;
    // Emits the subclass's closing signal; called once.
    virtual void announceClosed() = 0;
    // Shown and raised; the focus goes to the first stop afterwards unless
    // this put it inside.
    virtual void opened() {}
    // Hidden, before the focus goes back.
    virtual void hidden() {}
    // Escape reached the overlay (no stop took it): closes, unless the
    // subclass answers it otherwise.
    virtual void escapePressed() { dismiss(); }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The focus stops that can take the focus now.
    QList<QWidget*> reachableStops() const;
    // An overlay opened after this one, still open, lies over it.
    bool coveredByLater() const;
    // Raises the open overlays over `parent` in the order they opened.
    static void restack(QWidget* parent);
    void focusFirstStop();
    void finishClosing();

    QWidget* m_card = nullptr;
    QColor m_scrim = scrimColor();
    Covers m_covers;
    BarrierPress m_barrierPress = BarrierPress::Closes;
    bool m_closesAtOnce = false;
    bool m_takesEveryKey = false;
    QPointer<QWidget> m_returnFocus;
    QMetaObject::Connection m_focusWatch;
    bool m_closed = false;
    bool m_covering = false;
};
