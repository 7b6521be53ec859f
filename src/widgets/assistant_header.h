#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QWidget>

#include <optional>

class ChatButton;
class ElidedText;
class PlainLabel;
class QMenu;

// The top row of an assistant's chat screen on the assistant's tint: back,
// the avatar, the name over the green "online" line, the widgets the screen
// puts beside the name, an optional busy pill, and the actions at the right.
// Built once: showing, hiding and relabelling keep a focused button focused.
class AssistantHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    static constexpr int kAvatarSize = 48;

    // The chat's header is opaque and keeps the name at its width; the
    // document assistant's is translucent with a bottom line, a larger name
    // that takes the free width, cut with an ellipsis, and a glowing dot.
    enum class Variant { Chat, Documents };

    // The actions at the right, in this order when present.
    enum class Action { NewChat, History, GenerateDocument, VoiceSettings, AdminMenu };
    Q_ENUM(Action)

    struct Colors {
        QColor tint;
        QColor ink;       // the buttons' icons
        QColor title;
        QColor subtitle;  // and the busy pill
        QColor line;      // the bottom line of the document assistant's header
    };

    struct Options {
        Variant variant = Variant::Chat;
        QWidget* avatar = nullptr;  // the header takes it
        QString title;
        QString subtitle;
        Colors colors;
        QList<QWidget*> besideTitle;  // the header takes them
        QList<Action> actions;
    };

    explicit AssistantHeader(const Options& options, QWidget* parent = nullptr);

    // The busy pill: a spinner and `text`; none hides it.
    void setBusyText(const std::optional<QString>& text);
    QString busyText() const;
    void setActionShown(Action action, bool shown);
    // Opens `menu` under the button of `action`; the menu deletes itself when it closes.
    void popUpUnder(Action action, QMenu* menu);

    ChatButton* backButton() const { return m_back; }
    // The button of `action`, or null when the header was built without it.
    ChatButton* button(Action action) const { return m_buttons.value(action); }
    QWidget* busyPill() const { return m_busy; }
    PlainLabel* nameLabel() const { return m_name; }
    PlainLabel* subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override { return QSize(800, kHeight); }

Q_SIGNALS:
    void backRequested();
    void actionRequested(AssistantHeader::Action action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Variant m_variant;
    Colors m_colors;
    ChatButton* m_back;
    PlainLabel* m_name;
    PlainLabel* m_subtitle;
    QWidget* m_busy;
    ElidedText* m_busyText;
    QMap<Action, ChatButton*> m_buttons;
};
