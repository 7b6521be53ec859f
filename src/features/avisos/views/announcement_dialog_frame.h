#pragma once

#include "widgets/modal_overlay.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class PlainLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;

// The frame every announcement dialog shares: a rounded card at most
// `maxWidth` wide and `heightShare` of the window's height, 24 pixels from
// its edges, with a header, a body that scrolls in the height left, and a
// footer under a thin line. A press on the barrier does nothing; the
// dialogs close only their own ways.
class AnnouncementDialogFrame : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kEdge = 24;
    static constexpr int kRadius = 16;

    QScrollArea* bodyArea() const { return m_scroll; }

Q_SIGNALS:
    // Closed; `byUser` when through one of its own ways (not from outside).
    void closed(bool byUser);

protected:
    AnnouncementDialogFrame(QWidget* parent, int maxWidth, double heightShare);
    ~AnnouncementDialogFrame() override;

    void setHeader(QWidget* header);
    // The scrolled content; its height for the card's width decides the card's.
    void setBody(QWidget* content);
    void setFooter(QWidget* footer);

    void placeCard(const QRect& area) override;
    void announceClosed() override { Q_EMIT closed(closedByUser()); }
    virtual bool closedByUser() const { return false; }

private:
    int m_maxWidth;
    double m_heightShare;
    QVBoxLayout* m_column;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
};

// A pop-up's header (`Cabecalho`): a band in `background` under a top
// border in `accent`, a tile in the accent with the icon, the title over
// the subtitle, and the close button on the right.
class AnnouncementDialogHeader final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor accent;
        QColor onAccent;
        QColor background;
        QColor onBackground;
        // The band and its top border; without, the header stands on the card.
        bool band = true;
    };
    AnnouncementDialogHeader(const QString& title, const QString& subtitle, const QString& iconPath, Look look,
                             QWidget* parent = nullptr);

    RoundIconButton* closeButton() const { return m_close; }
    PlainLabel* subtitleLabel() const { return m_subtitle; }
    void setCloseTip(const QString& tip);
    // The square tile's icon colour and fill: the accent and what is on it.
    Look look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_iconPath;
    QWidget* m_tile;
    PlainLabel* m_subtitle;
    RoundIconButton* m_close;
};

// A dialog's footer button, filled or as text, pressed by Enter too, with its ring.
QPushButton* dialogButton(const QString& text, bool filled, QWidget* parent);

// A label of server text that the mouse selects and the keyboard copies.
PlainLabel* selectableText(const QString& text, QWidget* parent = nullptr);
