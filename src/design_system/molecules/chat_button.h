#pragma once

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/pressable_widget.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class SmallSpinner;

// Every button of the chat screen: a round icon button, a text button, a
// filled button or an outlined chip, all custom-painted over PressableWidget
// (Tab reaches it, Space and Enter press it, the focus ring shows). It is
// never a dialog's default button: nothing presses it but its own keys.
class ChatButton : public PressableWidget {
    Q_OBJECT
public:
    struct Look {
        std::optional<ChatIcons::Glyph> icon;
        QColor ink;                    // icon and text
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;
        int height = 40;
        int iconSize = 20;
        int padX = 0;                  // 0: a square (round) icon button
        qreal radius = 999;            // 999: a pill or a circle
        int textSize = 14;
        int textWeight = 500;
        QColor ring;                   // the focus ring; invalid: the theme's primary
    };

    explicit ChatButton(QWidget* parent = nullptr);
    ChatButton(const QString& text, const Look& look, QWidget* parent = nullptr);
    // A round icon button of a header: the glyph at 22 in `ink`, its tip, its object name.
    static ChatButton* headerIcon(QWidget* parent, ChatIcons::Glyph glyph, const QColor& ink, const QString& tip,
                                  const char* objectName);
    // The small close button that takes a composer's attachment away: the
    // glyph at 16 in 28 pixels, in `ink`, with its tip and object name.
    static ChatButton* removeAttachment(QWidget* parent, const QColor& ink, const QString& tip,
                                        const char* objectName);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);
    // The tool tip, always plain text.
    void setTip(const QString& tip);
    QString tip() const { return m_tip; }
    // While busy the button is disabled and a small spinner in its ink takes
    // the icon's place (the text's, when it has no icon); its size stays.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont textFont() const;
    QRectF shape() const;
    // Where the icon is drawn, or the content when there is no icon.
    QRectF iconBox() const;
    void placeSpinner();

    Look m_look;
    QString m_tip;
    bool m_busy = false;
    SmallSpinner* m_spinner = nullptr;
};
