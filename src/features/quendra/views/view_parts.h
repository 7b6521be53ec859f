#pragma once

#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/pressable_widget.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Small pieces the document assistant's conversation views share.

// The line icons those views draw, painted in one colour.
enum class QuendraIcon { document, useInDocument, download, check, close, clock, plus, chat, hourglass, trash, arrow, info };
void paintQuendraIcon(QPainter& painter, QuendraIcon icon, const QRectF& box, const QColor& color);

// Sets the colour a label draws its text in: through its palette, which a
// change of colour replaces without a style sheet's re-polish.
void setTextColor(QWidget* widget, const QColor& color);

// Lays its items out left to right and starts a new line when the next one
// would not fit; each line as tall as its tallest item.
class QuendraWrapRow final : public QLayout {
public:
    explicit QuendraWrapRow(QWidget* parent = nullptr, int hSpacing = 6, int vSpacing = 6);
    ~QuendraWrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    // Puts `to` where `from` stands. QLayout::replaceWidget() cannot reach
    // the items of a layout of our own and would leave `to` out of the row.
    void replaceInPlace(QWidget* from, QWidget* to);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
};

// The common part of the views' buttons: a label, a colour and an action;
// without an action the button is disabled.
class QuendraLabelledButton : public PressableWidget {
    Q_OBJECT
public:
    QuendraLabelledButton(QString rotulo, QColor color, std::function<void()> aoTocar, QWidget* parent);

    void setLabel(const QString& rotulo);
    void setColor(const QColor& color);
    void setOnPress(std::function<void()> aoTocar);
    const QString& rotulo() const { return m_rotulo; }
    const QColor& color() const { return m_color; }

private:
    QString m_rotulo;
    QColor m_color;
    std::function<void()> m_aoTocar;
};

// A compact text button: a small icon and a 12-size label in one colour,
// with a plain tooltip when one is given.
class QuendraSubtleButton final : public QuendraLabelledButton {
    Q_OBJECT
public:
    QuendraSubtleButton(QuendraIcon icone, QString rotulo, std::optional<QString> dica, QColor color,
                         std::function<void()> aoTocar, QWidget* parent = nullptr);

    void setHint(const std::optional<QString>& dica);

    QSize sizeHint() const override;
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;

private:
    QuendraIcon m_icone;
};

// A plain text button of the cards, chips and dialog footers: filled in its
// colour with white text, outlined in its colour, or text only in its colour.
class QuendraTextButton final : public QuendraLabelledButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };
    QuendraTextButton(Kind kind, QString rotulo, QColor color, std::function<void()> aoTocar,
                      QWidget* parent = nullptr, int fontSize = 13);

    Kind kind() const { return m_kind; }

    QSize sizeHint() const override;
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;

private:
    Kind m_kind;
    int m_fontSize;
};

// A small round icon button with a cross.
class QuendraCloseButton final : public PressableWidget {
public:
    explicit QuendraCloseButton(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;

private:
    QColor m_color;
};

// A one-pixel line in a colour of its own.
class QuendraDivider final : public QWidget {
public:
    explicit QuendraDivider(QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
