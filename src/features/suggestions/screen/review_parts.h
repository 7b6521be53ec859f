#pragma once

#include "design_system/tokens/action_colors.h"
#include "features/suggestions/views/ef_parts.h"
#include "features/suggestions/data/suggestion.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class PlainLabel;
class QVBoxLayout;

// What the approvals page, the IT inbox and the evaluation dialog share.
namespace review {

inline const QColor purple = QColor::fromRgb(0x6B, 0x5B, 0xD2);
inline const QColor green = ActionColors::standard().approveGreen;
inline const QColor red = ActionColors::standard().accentRed;
inline const QColor cyan = QColor::fromRgb(0x0E, 0xA5, 0xC7);

inline const QString kBack = QStringLiteral("Voltar ao Hub");
inline const QString kRefresh = QStringLiteral("Atualizar");
inline const QString kErrorPrefix = QStringLiteral("Erro: ");

struct StatusLook {
    QString label;
    QColor color;
};
StatusLook statusLook(SuggestionStatus status);

struct KindLook {
    QString label;
    ef_look::Icon icon;
    QColor color;
};
KindLook kindLook(SuggestionCategory category);

// The text form of `estimate`'s value for `key`; empty when missing or null.
QString estimateText(const Json& estimate, const char* key);

using ef_look::text;

// A small pill: an optional icon and a text in `color` on the same colour at 12 %.
class Chip final : public QWidget {
public:
    Chip(const QString& text, std::optional<ef_look::Icon> icon, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<ef_look::Icon> m_icon;
    QColor m_color;
};

// Chips side by side, 8 px apart, painted by one widget: the texts in
// order are its accessible name, a comma between them.
class ChipRow final : public QWidget {
public:
    struct Item {
        QString text;
        std::optional<ef_look::Icon> icon;
        QColor color;
    };
    explicit ChipRow(QWidget* parent = nullptr);
    void setChips(QList<Item> chips);
    QStringList texts() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Item> m_chips;
};

// An icon and a wrapping text beside it, and optionally a text at the far
// end on one line, each vertically centred: painted as an icon and labels
// in a row of those sizes would stand.
class IconLine final : public QWidget {
public:
    struct Part {
        QString text;
        QFont font;
        QColor color;
    };
    // The icon drawn `iconSize` square in a box 4 px larger, `gap` from the text.
    IconLine(ef_look::Icon icon, const QColor& iconColor, int iconSize, int gap, Part text, Part end = {},
             QWidget* parent = nullptr);
    QString text() const { return m_text.text; }
    QString endText() const { return m_end.text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textBounds(int width) const;
    int endWidth() const;

    ef_look::Icon m_icon;
    QColor m_iconColor;
    int m_iconSize;
    int m_gap;
    Part m_text;
    Part m_end;
};

// One icon, drawn `size` pixels square.
class IconPicture final : public QWidget {
public:
    IconPicture(ef_look::Icon icon, const QColor& color, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ef_look::Icon m_icon;
    QColor m_color;
    int m_size;
};

// A round icon button with its tooltip.
EfButton* iconButton(ef_look::Icon icon, const QString& tip, const QColor& ink, QWidget* parent);

// The top bar of an EF page: back, icon and title, refresh; and below it the
// banner. The body goes into the returned layout.
struct PageFrame {
    EfButton* back = nullptr;
    EfButton* refresh = nullptr;
    QVBoxLayout* body = nullptr;
};
struct Banner {
    ef_look::Icon icon;
    QColor tile;
    QString title;
    QString subtitle;
    bool serifTitle = false;
};
PageFrame buildPage(QWidget* page, ef_look::Icon icon, const QString& title, const Banner& banner);

// A centred, dimmed message with an optional icon over it.
QWidget* centredMessage(std::optional<ef_look::Icon> icon, const QColor& iconColor, const QString& line,
                        const QString& second, QWidget* parent);

}  // namespace review

namespace review {
// How long ago `createdAt` was at `now`: "há 5min", "há 3h", "há 2d", else
// the date as dd/MM/yyyy. Each unit truncated towards zero, so a time a few
// minutes ahead gives a negative minute count.
QString fmtDate(const QDateTime& createdAt, const QDateTime& now);
}  // namespace review
