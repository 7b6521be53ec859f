#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "features/avisos/data/tessuro_announcement.h"
#include "features/avisos/state/management_rules.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ChatButton;
class PlainLabel;
class QVBoxLayout;
class RoundIconButton;
class SmallSpinner;
class ToggleSwitch;

// The small views of the announcement management page: each shows what it
// is given and reports presses; the page holds the state.
namespace avisos_admin {

// The widget's text (a label's, a field's) in `color`.
void paintTextIn(QWidget* widget, const QColor& color);
// A mode's accent and background.
QColor corDoModo(const QWidget* widget, AnnouncementMode mode);
QColor fundoDoModo(const QWidget* widget, AnnouncementMode mode);
// An attachment's sign by its name.
const QString& iconPathFor(AttachIcon icon);

// The band across the page's top: a gradient, the campaign tile, the title
// in the display face and the subtitle.
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_tile;
};

// A lightly tinted, outlined box with a heading row (a tinted tile with the
// sign, the title) and its controls under it.
class Section final : public QWidget {
    Q_OBJECT
public:
    Section(const QString& sign, const QColor& accent, const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }
    void setAccent(const QColor& accent);
    QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_sign;
    QColor m_accent;
    QWidget* m_tile;
    QVBoxLayout* m_content;
};

// A filled field with a label, a sign and a value (or a dimmed placeholder):
// a drop-down when it has items, otherwise a field whose press the page answers.
class FieldBox : public PressableWidget {
    Q_OBJECT
public:
    FieldBox(const QString& label, const QString& sign, QWidget* parent = nullptr);
    void setValue(const std::optional<QString>& value, const QString& placeholder = {});
    QString shownText() const;
    bool showsPlaceholder() const { return !m_value.has_value(); }
    const QString& label() const { return m_label; }
    void setArrow(bool arrow);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QString m_label;
    QString m_sign;
    std::optional<QString> m_value;
    QString m_placeholder;
    bool m_arrow = false;
};

// A labelled drop-down: a press opens a menu of the items, in order; a
// choice is reported by its position.
class StyledDropdown final : public FieldBox {
    Q_OBJECT
public:
    StyledDropdown(const QString& label, const QString& sign, QStringList items, QWidget* parent = nullptr);
    // The value shown: an item's text, or a value that is none of them.
    void setCurrentText(const QString& text) { setValue(text); }
    const QStringList& items() const { return m_items; }
    // Opens the menu (a press does the same).
    void openMenu();

Q_SIGNALS:
    void chosen(int index);

private:
    QStringList m_items;
};

// A read-only date or time field.
using DateTimeField = FieldBox;

// A filter chip: a pill with its sign, the current value's label and a
// drop-down sign; a press opens the menu of options.
class MenuFiltro final : public PressableWidget {
    Q_OBJECT
public:
    MenuFiltro(const QString& sign, QStringList labels, int current, QWidget* parent = nullptr);
    void setOptions(QStringList labels, int current, const QString& currentText);
    QString currentText() const { return m_text; }
    const QStringList& labels() const { return m_labels; }
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QString m_sign;
    QStringList m_labels;
    QString m_text;
};

// One delivery mode, the whole card pressable.
class ModeCard final : public PressableWidget {
    Q_OBJECT
public:
    explicit ModeCard(AnnouncementMode mode, QWidget* parent = nullptr);
    AnnouncementMode mode() const { return m_mode; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QRectF textRect(int width) const;
    AnnouncementMode m_mode;
    bool m_selected = false;
};

// The reach banner of the pop-up modes.
class AlcanceAviso final : public QWidget {
    Q_OBJECT
public:
    explicit AlcanceAviso(QWidget* parent = nullptr);
    void present(AnnouncementMode mode, bool counting, const std::optional<int>& total, bool failed,
              const QString& target);
    PlainLabel* text() const { return m_text; }
    RoundIconButton* recount() const { return m_recount; }
    bool counting() const { return m_counting; }

Q_SIGNALS:
    void recountRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_sign;
    SmallSpinner* m_spinner;
    PlainLabel* m_text;
    RoundIconButton* m_recount;
    QString m_signPath;
    QColor m_border;
    QColor m_ground;
    QColor m_signColor;
    bool m_counting = false;
};

// The schedule switch and its label.
class ScheduleToggle final : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleToggle(QWidget* parent = nullptr);
    void setValue(bool on);
    ToggleSwitch* toggle() const { return m_switch; }
    PlainLabel* label() const { return m_label; }

Q_SIGNALS:
    void changed(bool on);

private:
    ToggleSwitch* m_switch;
    PlainLabel* m_label;
};

// A box tinted with the primary container colour, an information sign and a text.
class InfoBanner final : public QWidget {
    Q_OBJECT
public:
    explicit InfoBanner(const QString& text, QWidget* parent = nullptr);
    PlainLabel* text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlainLabel* m_text;
};

// An attachment of the form: its sign, its name and a remove button.
class AttachChip final : public QWidget {
    Q_OBJECT
public:
    AttachChip(const QString& name, QWidget* parent = nullptr);
    RoundIconButton* removeButton() const { return m_remove; }
    AttachIcon icon() const { return m_icon; }
    QString name() const;

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AttachIcon m_icon;
    PlainLabel* m_name;
    RoundIconButton* m_remove;
};

// "Adicionar anexo": a pill of the chip's size.
ChatButton* newAddAttachButton(QWidget* parent);

// One row of the confirmation: the label in a narrow dimmed column, the
// value beside it, wrapping under itself.
class LinhaResumo final : public QWidget {
    Q_OBJECT
public:
    LinhaResumo(const QString& label, const QString& value, std::optional<QColor> valueColor,
                QWidget* parent = nullptr);
    PlainLabel* value() const { return m_value; }

private:
    PlainLabel* m_value;
};

// The publish button: filled with the primary colour, its sign (or, while
// publishing, a small white progress circle) and its label.
class PublishButton final : public PressableWidget {
    Q_OBJECT
public:
    explicit PublishButton(QWidget* parent = nullptr);
    void setLook(const PublishLook& look, bool busy);
    const PublishLook& look() const { return m_look; }
    bool isBusy() const { return m_busy; }
    SmallSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override { return {240, 52}; }
    QSize minimumSizeHint() const override { return {160, 52}; }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF signRect() const;
    PublishLook m_look;
    bool m_busy = false;
    SmallSpinner* m_spinner;
};

}  // namespace avisos_admin
