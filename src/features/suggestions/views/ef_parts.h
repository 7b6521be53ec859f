#pragma once

#include "design_system/atoms/pressable_widget.h"

#include <QColor>
#include <QFrame>
#include <QString>

class PlainLabel;
class QLineEdit;
class QPlainTextEdit;
class SmallSpinner;

// The pieces the EF views (the authoring dialog, its preview, the review
// screens) are drawn with.
namespace ef_look {

inline const QColor amber = QColor::fromRgb(0xF5, 0x9E, 0x0B);
inline const QColor coral = QColor::fromRgb(0xE0, 0x78, 0x56);

// Material outlines on a 24 by 24 grid.
enum class Icon {
    Lightbulb, Checklist, Sparkle, Robot, Ruler, Clock, Money, Ticket, Sliders, Info,
    Document, ArrowBack, Send, CheckCircle, Building, Person,
    Close, Check, Delete, Flag, Wrench, Inbox, CloudOff, Refresh, Seal, Review, Block,
};
QString pathOf(Icon icon);
// A label's or editor's text in `color`.
void setTextColor(QWidget* widget, const QColor& color);
// Wrapping plain text in the size, weight and colour given.
PlainLabel* text(const QString& value, int size, int weight, const QColor& color, QWidget* parent);
// The ground of an EF card: rounded, on the low surface, a faint outline.
void paintCardGround(QWidget* card);
// Draws `icon` `size` pixels square, centred in `box`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, int size, const QColor& color);

}  // namespace ef_look

// A pill or rounded button with an optional icon: the footer's filled amber
// and plain buttons, the kind chips and the baseline chips. While busy it
// shows a small spinner where its icon goes.
class EfButton final : public PressableWidget {
    Q_OBJECT
public:
    struct Look {
        QColor ink;
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;
        qreal outlineWidth = 1;
        qreal radius = 10;
        int height = 40;
        int padX = 16;
        int iconSize = 18;
        int textSize = 14;
        int textWeight = 600;
        bool centred = true;
    };

    EfButton(const QString& text, std::optional<ef_look::Icon> icon, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    void setGlyph(std::optional<ef_look::Icon> icon);
    std::optional<ef_look::Icon> glyph() const { return m_icon; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    std::optional<ef_look::Icon> m_icon;
    Look m_look;
    bool m_busy = false;
    SmallSpinner* m_spinner = nullptr;
};

// A filled text field: the editor on a rounded ground, with the focus ring
// around the ground while the keyboard is in the editor.
class EfFieldFrame final : public QFrame {
    Q_OBJECT
public:
    explicit EfFieldFrame(QWidget* editor, QWidget* parent = nullptr);
    QWidget* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_editor;
};

// A multi-line answer between `minLines` and `maxLines` tall, growing with its text.
QPlainTextEdit* newAnswerBox(int minLines, int maxLines, const QString& hint, QWidget* parent);
QLineEdit* newAnswerLine(const QString& hint, QWidget* parent);
