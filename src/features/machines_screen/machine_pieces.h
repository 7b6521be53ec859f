#pragma once

#include "design_system/atoms/pressable_widget.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>

class ChatButton;
class QLabel;

// The small drawn pieces of the machines screen, which no other screen uses.
namespace machines_screen {

inline constexpr QRgb kGreen = 0xFF22C55E;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kHighlight = 0xFF0EA5C7;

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

// A count on a light tint of its colour: a dot, the number, a blank and the label.
class StatChip final : public QWidget {
    Q_OBJECT
public:
    StatChip(const QString& label, QColor color, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    QString text() const;
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    int m_count = 0;
};

// One figure of a machine: the label, the figure in percent in the colour of
// its share, a thin bar filled to the share and a caption under it.
class StatBar final : public QWidget {
    Q_OBJECT
public:
    StatBar(QWidget* parent = nullptr);
    void set(const QString& label, const QString& caption, double fraction, double figure);

    // Green below 0.7, amber below 0.9, red from there on; the fraction clamped to 0..1.
    static QColor colorFor(double fraction);
    static double clamped(double fraction);

    const QString& label() const { return m_label; }
    const QString& caption() const { return m_caption; }
    double fraction() const { return clamped(m_fraction); }
    QColor color() const { return colorFor(m_fraction); }
    QString figureText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();

    QString m_label;
    QString m_caption;
    double m_fraction = 0;
    double m_figure = 0;
    int m_laidWidth = -1;
    int m_figureWidth = 0;
    qreal m_labelTop = 0;
    qreal m_captionTop = 0;
    QStaticText m_labelText;
    QStaticText m_figureText;
    QStaticText m_captionText;
};

// A caption over a clock and a value ("Sem reiniciar" and the uptime).
class InfoBox final : public QWidget {
    Q_OBJECT
public:
    InfoBox(const QString& caption, QWidget* parent = nullptr);
    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QString m_value;
};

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

// A round status dot; the online one glows.
class StatusDot final : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(QWidget* parent = nullptr);
    void setLook(QColor color, bool glow);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    bool m_glow = false;
};

// A status word in its colour on a light tint of it.
class StatusPill final : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(QWidget* parent = nullptr);
    void setLook(const QString& text, QColor color);
    const QString& text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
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
};

}  // namespace machines_screen
