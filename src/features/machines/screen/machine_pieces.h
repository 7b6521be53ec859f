#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/status_palette.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>

class ChatButton;
class QLabel;
class QPainter;

// The small drawn pieces of the machines screen, which no other screen uses.
namespace machines_screen {

// Material outlines on a 24 by 24 grid that the shared icon sets lack.
namespace Outline {
QString monitor();
QString computer();
QString search();
QString refresh();
QString window();
QString clock();
QString apps();
QString expandLess();
QString expandMore();
QString errorOutline();
}  // namespace Outline

// `widget`'s font at a pixel size and weight.
QFont pixelFont(const QWidget* widget, int pixelSize, int weight = QFont::Normal);

// `path` drawn `size` pixels square in `color`, for `widget`'s pixel ratio.
QPixmap outlinePixmap(const QString& path, int size, const QColor& color, const QWidget* widget);
// That pixmap centred in `box`.
void drawOutline(QPainter& painter, const QWidget* widget, const QString& path, const QRectF& box, int size,
                 const QColor& color);

// A count on its status's ground: a dot, the number, a blank and the label.
class StatChip final : public QWidget {
    Q_OBJECT
public:
    StatChip(const QString& label, StatusRole role, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    QString text() const;
    StatusRole role() const { return m_role; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    StatusRole m_role;
    int m_count = 0;
};

// A line of plain text shaped once per content, font and room: the cards
// draw their texts themselves and repaint at every scroll step.
class ShapedLine final {
public:
    void setFont(const QFont& font);
    // Whether the text changed.
    bool setText(const QString& text);
    const QString& text() const { return m_text; }
    const QFont& font() const { return m_font; }
    int naturalWidth() const;
    int lineHeight() const;
    // At `topLeft`, cut with an ellipsis to `room` pixels.
    void draw(QPainter& painter, QPointF topLeft, int room);

private:
    // Shaped whole (INT_MAX) or cut to `room`.
    void prepare(int room) const;

    QFont m_font;
    QString m_text;
    mutable int m_natural = -1;
    mutable int m_lineHeight = -1;
    mutable int m_preparedRoom = -1;
    mutable QStaticText m_shaped;
};

// One figure of a machine: the label, the figure in percent in the colour of
// its share, a thin bar filled to the share and a caption under it. Drawn by
// its card, which holds no widget per figure.
class StatBar final {
public:
    static constexpr int kHeight = 52;
    static constexpr int kMinimumWidth = 90;

    // Whether anything shown changed.
    bool set(const QString& label, const QString& caption, double fraction, double figure);
    void setFonts(const QFont& labelFont, const QFont& captionFont);

    // Success below 0.7, warning below 0.9, danger from there on; the fraction
    // clamped to 0..1. The bar is drawn in the strong colour, the figure in the ink.
    static StatusRole roleFor(double fraction);
    static QColor colorFor(double fraction);
    static double clamped(double fraction);

    const QString& label() const { return m_label; }
    const QString& caption() const { return m_caption; }
    double fraction() const { return clamped(m_fraction); }
    QColor color() const { return colorFor(m_fraction); }
    QString figureText() const;

    void paint(QPainter& painter, const QRect& box, const QColor& ink, const QColor& muted);

private:
    QString m_label;
    QString m_caption;
    double m_fraction = 0;
    double m_figure = 0;
    ShapedLine m_labelText;
    ShapedLine m_figureText;
    ShapedLine m_captionText;
};

// A caption over a clock and a value ("Sem reiniciar" and the uptime), drawn by its card.
class InfoBox final {
public:
    static constexpr int kHeight = 52;

    explicit InfoBox(const QString& caption = {});
    void setFonts(const QFont& captionFont, const QFont& valueFont);
    // Whether it changed.
    bool setValue(const QString& value);
    const QString& value() const { return m_value.text(); }
    int width() const;

    void paint(QPainter& painter, const QRect& box, const QWidget* on);

private:
    ShapedLine m_caption;
    ShapedLine m_value;
};

// A status word in its ink on its ground, drawn by its card.
class StatusPill final {
public:
    static constexpr int kHeight = 22;

    void setFont(const QFont& font) { m_text.setFont(font); }
    // Whether it changed.
    bool setLook(const QString& text, const StatusTone& tone);
    const QString& text() const { return m_text.text(); }
    const StatusTone& tone() const { return m_tone; }
    int width() const { return m_text.naturalWidth() + 20; }

    void paint(QPainter& painter, const QRect& box);

private:
    ShapedLine m_text;
    StatusTone m_tone;
};

// A round status dot in `box`; the online one glows.
void paintStatusDot(QPainter& painter, const QRectF& box, const QColor& color, bool glow);

// How an application's name shows under a search: the first place the
// search occurs (compared in lower case) is the match, drawn bold in the
// highlight colour; without a search or a match the whole name is `before`.
struct HighlightedName {
    QString before;
    QString match;
    QString after;
    bool operator==(const HighlightedName&) const = default;
};

namespace AppChip {
HighlightedName buildHighlighted(const QString& name, const QString& search);
}

// The applications that match, as wrapping chips, all drawn by this one
// widget: a machine may list hundreds.
class AppChipFlow final : public QWidget {
    Q_OBJECT
public:
    explicit AppChipFlow(QWidget* parent = nullptr);
    void setApps(QStringList apps, const QString& search);
    const QStringList& apps() const { return m_apps; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placed {
        QRectF box;
        HighlightedName parts;
    };
    QList<Placed> place(int width) const;

    QStringList m_apps;
    QString m_search;
};

// The top of the screen: back, a monitor tile, "Máquinas" and its subtitle.
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(QWidget* parent = nullptr);
    ChatButton* backButton() const { return m_back; }

Q_SIGNALS:
    void backRequested();

private:
    ChatButton* m_back;
};

// A large icon, a title and a line under it, centred.
class NoticeView : public QWidget {
    Q_OBJECT
public:
    NoticeView(const QString& iconPath, QColor iconColor, const QString& title, const QString& text,
               QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QLabel* textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    QColor m_iconColor;
    QLabel* m_title;
    QLabel* m_text;
};

class EmptyView final : public NoticeView {
    Q_OBJECT
public:
    explicit EmptyView(QWidget* parent = nullptr);
};

class ErrorView final : public NoticeView {
    Q_OBJECT
public:
    ErrorView(const QString& failure, QWidget* parent = nullptr);
    ChatButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    ChatButton* m_retry;
};

// A text button drawn as an underlined link ("limpar").
class LinkButton final : public PressableWidget {
    Q_OBJECT
public:
    LinkButton(const QString& text, QColor ink, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QColor m_ink;
};

// The applications footer of a card: icon, "N apps instalados", the arrow.
class AppsFooter final : public PressableWidget {
    Q_OBJECT
public:
    explicit AppsFooter(QWidget* parent = nullptr);
    void setState(int count, bool expanded);
    QString label() const;
    bool expanded() const { return m_expanded; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }

private:
    int m_count = 0;
    bool m_expanded = false;
    ShapedLine m_labelText;
};

}  // namespace machines_screen
