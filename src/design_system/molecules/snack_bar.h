#pragma once

#include "design_system/atoms/chat_icons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChatButton;
class PlainLabel;
class QAbstractButton;
class QTimer;

// The ground a notice stands on (StatusColors).
enum class SnackLook { Neutral, Success, Error, ErrorAccent };

struct SnackOptions;

// A passing notice near the bottom of the widget it covers, in plain text,
// on a ground that says what it reports. A new one replaces the one showing;
// it goes away by itself. It may carry a sign before its text (white, like
// the text) and one action (a focusable button; the notice hides once it is
// pressed). Floating, it is a rounded card at most
// 560 wide; docked, it spans the host's width at its very bottom. Given a
// widget to keep clear of (a screen's composer), it stands above that widget
// wherever the widget moves or grows.
class SnackBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;
    static constexpr int kBottomGap = 24;
    static constexpr int kSignSize = 20;

    explicit SnackBar(QWidget* host);

    using QWidget::show;

    void show(const QString& text, SnackLook look, const SnackOptions& options);
    void show(const QString& text, SnackLook look);
    // A failure on the bright red accent, anything else on the neutral grey.
    void showMessage(const QString& text, bool error, int durationMs = kDefaultMs);
    // The notice's bottom stays kBottomGap above `widget`'s top while that
    // widget shows (a child of the host, at any depth); null: the host's bottom.
    void keepAbove(QWidget* widget);
    QString text() const;
    SnackLook look() const { return m_look; }
    // The sign of the notice showing, and where it is drawn.
    std::optional<ChatIcons::Glyph> sign() const { return m_sign; }
    QRect signRect() const;
    bool isError() const { return m_look == SnackLook::Error || m_look == SnackLook::ErrorAccent; }
    bool isDocked() const { return m_docked; }
    PlainLabel* label() const { return m_label; }
    // The action of the notice showing; hidden when it has none.
    QAbstractButton* actionButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void runAction();

    PlainLabel* m_label;
    ChatButton* m_action;
    QTimer* m_timer;
    QPointer<QWidget> m_clearOf;
    std::function<void()> m_onAction;
    SnackLook m_look = SnackLook::Neutral;
    std::optional<ChatIcons::Glyph> m_sign;
    bool m_docked = false;
};

struct SnackOptions {
    int durationMs = SnackBar::kDefaultMs;
    // Empty: no action button.
    QString actionLabel;
    // Run once when the action is pressed.
    std::function<void()> onAction;
    bool docked = false;
    // Drawn before the text; none: the text alone.
    std::optional<ChatIcons::Glyph> sign;
};
