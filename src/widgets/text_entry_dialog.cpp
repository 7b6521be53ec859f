/*
 * Builds a modal card with one text field and turns each way out of it into a single `answered`
 * signal. Enter, the confirm button, a chip and the cancel button go through answer(), which emits
 * and then dismisses; a close that comes from elsewhere is reported by announceClosed(). Both
 * share m_answered, so whichever runs first wins and the other does nothing. A blank field
 * confirmed gives the same empty text as a cancel, so a receiver can't tell them apart.
 */
#include "widgets/text_entry_dialog.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "widgets/dialog_pieces.h"
#include "widgets/flow_layout.h"
#include "widgets/tag_chip.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

TextEntryDialog::TextEntryDialog(const Options& options, QWidget* parent)
    : ModalOverlay(parent), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("textEntryDialog"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(12);
    column->addWidget(dialog_pieces::titleLabel(options.title, m_panel));
    const QString muted = QStringLiteral("color: %1; font-size: 12px;").arg(ds.colors().onSurfaceVariant.name());
    if (!options.note.isEmpty()) {
        auto* note = new PlainLabel(options.note, m_panel);
        note->setObjectName(QStringLiteral("entryNote"));
        note->setWordWrap(true);
        note->setStyleSheet(muted);
        column->addWidget(note);
    }
    m_field = new QLineEdit(m_panel);
    m_field->setObjectName(QStringLiteral("entryField"));
    m_field->setPlaceholderText(options.hint);
    if (options.emailField) m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { answer(m_field->text().trimmed()); });
    column->addWidget(m_field);
    if (!options.chips.isEmpty()) {
        if (!options.chipsLabel.isEmpty()) {
            auto* label = new PlainLabel(options.chipsLabel, m_panel);
            label->setStyleSheet(muted);
            column->addWidget(label);
        }
        // Made without a parent because its owner depends on the branch below: the scroll area
        // takes it through setWidget(), or the panel becomes its parent.
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("entryChips"));
        auto* flow = new FlowLayout(holder, 6);
        flow->setContentsMargins(2, 2, 2, 2);
        for (const QString& name : options.chips) {
            ChatButton* chip = actionChip(name, ds.colors().primary, false, holder);
            // `name` is captured by value: it refers into `options`, which the caller may drop
            // once the constructor returns.
            connect(chip, &QAbstractButton::clicked, this, [this, name] { answer(name); });
            flow->addWidget(chip);
            m_chips << chip;
        }
        if (options.chipsMaxHeight > 0) {
            auto* scroll = new QScrollArea(m_panel);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            // With a resizable widget and no sideways bar, the chips get the viewport's width to
            // flow in and only their height scrolls.
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidget(holder);
            scroll->setMaximumHeight(options.chipsMaxHeight);
            scroll->viewport()->setAutoFillBackground(false);
            holder->setAutoFillBackground(false);
            column->addWidget(scroll);
        } else {
            holder->setParent(m_panel);
            column->addWidget(holder);
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = dialog_pieces::textButton(QStringLiteral("Cancelar"), m_panel);
    m_cancel->setObjectName(QStringLiteral("entryCancel"));
    m_confirm = dialog_pieces::filledButton(options.confirmLabel, ds.colors().primary, ds.colors().onPrimary,
                                            std::nullopt, m_panel);
    m_confirm->setObjectName(QStringLiteral("entryConfirm"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { answer(QString()); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { answer(m_field->text().trimmed()); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    setCard(m_panel);
}

// Called here and not left to the base destructor, where virtual calls would no longer reach this
// class's overrides.
TextEntryDialog::~TextEntryDialog() { closeOnDestruction(); }

void TextEntryDialog::opened() { m_field->setFocus(Qt::OtherFocusReason); }

void TextEntryDialog::answer(const QString& text) {
    if (m_answered) return;
    // Set before the signal, so a slot that closes the dialog, or the dismiss() below, can't cause
    // a second answer.
    m_answered = true;
    Q_EMIT answered(text);
    dismiss();
}

// Reports an empty answer for a close that did not come through answer(), so whoever awaits the
// signal isn't left waiting.
void TextEntryDialog::announceClosed() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT answered(QString());
}

// The order follows the layout from top to bottom, with cancel before confirm.
QList<QWidget*> TextEntryDialog::focusStops() const {
    QList<QWidget*> stops{m_field};
    for (ChatButton* chip : m_chips) stops << chip;
    stops << m_cancel << m_confirm;
    return stops;
}

void TextEntryDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(m_panel, area, 440); }

void TextEntryDialog::paintEvent(QPaintEvent* event) {
    // The base paints first, so the card lies over whatever it draws; the panel's children are
    // painted after this widget, on top of the card.
    ModalOverlay::paintEvent(event);
    QPainter p(this);
    dialog_pieces::paintCard(p, m_panel->geometry(), DornellDesignSystemX::of(this));
}
