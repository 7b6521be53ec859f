/*
 * Builds the input area of a chat screen in one of two layouts and turns clicks and key presses
 * into signals. The constructor creates the controls both layouts share, then a build method
 * creates the attachment row and places everything. The setters store what the screen reports, and
 * updateLooks() derives the button icons, colours and tips from those flags. Documents is arranged
 * by Qt layouts, while Chat is positioned by hand in resizeEvent(), whose sums have to match
 * sizeHint().
 */
#include "widgets/assistant_composer.h"

#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "widgets/composer_field.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using Glyph = ChatIcons::Glyph;

namespace {

// The heights and the gap are read by both sizeHint() and resizeEvent(), so a change here keeps
// the two in step.
constexpr int kChipHeight = 36;
constexpr int kGap = 8;
constexpr int kCautionHeight = 22;
// Written as alpha, red, green, blue: the leading FF makes the colour opaque, and fromRgba() would
// give an invisible one without it.
constexpr QRgb kAmber = 0xFFB68235;
constexpr QRgb kGreen = 0xFF2E7D32;

// The chat's attachment chip and input bar draw their own rounded ground.
class RoundedGround final : public QWidget {
public:
    RoundedGround(QColor fill, QColor edge, QWidget* parent) : QWidget(parent), m_fill(fill), m_edge(edge) {}
    // While `field` has the focus the edge is a 2-pixel ring in `ring`.
    void showFocusOf(QWidget* field, QColor ring) {
        // The field is not owned and its focus is not watched from here: paintEvent() asks for it
        // at paint time, so the owner has to repaint this widget when the focus changes, as
        // AssistantComposer::eventFilter() does.
        m_field = field;
        m_ring = ring;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the centre of the 1-pixel pen on the middle of the
        // outermost pixels, so the line is neither clipped nor smeared over two rows.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // A radius of half the height gives fully round ends: for a bar 56 high the rectangle is
        // 55 high and the radius 27.5.
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, m_fill);
        p.setPen(QPen(m_edge, 1));
        p.drawPath(path);
        if (m_field && m_field->hasFocus()) {
            QPainterPath inner;
            // The pen is 2 wide here, so the inset is 1: the ring covers the outer two pixels and
            // hides the thin edge drawn before it.
            const QRectF ri = QRectF(rect()).adjusted(1, 1, -1, -1);
            inner.addRoundedRect(ri, ri.height() / 2, ri.height() / 2);
            p.setPen(QPen(m_ring, 2));
            p.drawPath(inner);
        }
    }

private:
    QColor m_fill;
    QColor m_edge;
    QWidget* m_field = nullptr;
    QColor m_ring;
};

// The document assistant's notice: a tinted, bordered box with the notice's icon at its left.
class NoticeBox final : public QWidget {
public:
    explicit NoticeBox(QWidget* parent) : QWidget(parent) {}
    void setWarning(bool warning) {
        m_warning = warning;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(m_warning ? kAmber : kGreen);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(color, 0.45), 1));
        p.setBrush(withAlpha(color, 0.12));
        p.drawRoundedRect(r, 10, 10);
        // The icon spans x 10 to 28. The text is kept clear of it by the left margin of 36 that
        // buildDocuments() gives the box's layout.
        ChatIcons::paint(p, m_warning ? Glyph::Info : Glyph::CheckCircle, QRectF(10, 8, 18, 18), 18, color);
    }

private:
    bool m_warning = false;
};

// Changes one role in the widget's own palette and keeps its other colours.
void paintText(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

}  // namespace

AssistantComposer::AssistantComposer(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("assistantComposer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Colors& c = m_options.colors;
    const bool chat = m_options.variant == Variant::Chat;

    m_attachmentName = new ElidedText(this);
    m_attachmentName->setObjectName(QStringLiteral("attachmentName"));
    m_attachmentName->setColor(c.text);
    m_attachmentName->setFont(Fonts::font(Fonts::inter, 13, chat ? 400 : 500));

    m_field = new ComposerField(m_options.maxLines, this);
    m_field->setFont(Fonts::font(Fonts::inter, 15));
    m_field->setPlaceholderText(m_options.placeholder);
    // Enter is dropped while busy only when a busy placeholder is set; otherwise it is still
    // reported. It does not consult setCanSend() either, so whoever handles sendRequested decides
    // whether there is something to send.
    connect(m_field, &ComposerField::enterPressed, this, [this] {
        if (!(m_busy && m_options.busyPlaceholder)) Q_EMIT sendRequested();
    });
    // textChanged also fires when setText() or clear() changes the text, so textEdited does not
    // mean that the user typed.
    connect(m_field, &QPlainTextEdit::textChanged, this, &AssistantComposer::textEdited);

    if (m_options.attach) {
        m_attach = new ChatButton(this);
        m_attach->setObjectName(QStringLiteral("attachButton"));
        m_attach->setTip(QStringLiteral("Anexar imagem"));
        connect(m_attach, &QAbstractButton::clicked, this, &AssistantComposer::attachRequested);
    }
    if (m_options.microphone) {
        m_mic = new ChatButton(this);
        m_mic->setObjectName(QStringLiteral("micButton"));
        connect(m_mic, &QAbstractButton::clicked, this, &AssistantComposer::micRequested);
    }
    m_send = new ChatButton(this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setTip(QStringLiteral("Enviar"));
    connect(m_send, &QAbstractButton::clicked, this, &AssistantComposer::sendRequested);

    m_caution = new PlainLabel(m_options.caution, this);
    m_caution->setObjectName(QStringLiteral("composerCaution"));

    // The optional buttons have to exist by now, because the build methods place those that are
    // not null. The lines after this need m_attachment and m_remove, which the build methods
    // create.
    if (chat) buildChat();
    else buildDocuments();
    m_remove->setObjectName(QStringLiteral("removeAttachmentButton"));
    connect(m_remove, &QAbstractButton::clicked, this, &AssistantComposer::removeAttachmentRequested);
    m_attachment->setObjectName(QStringLiteral("attachment"));
    // Hidden explicitly, so that isVisibleTo() in setAttachmentName() reports false until a name
    // arrives.
    m_attachment->hide();
    updateLooks();
}

// Gives the composer itself no layout: the chip, the bar and the caution are direct children that
// resizeEvent() positions, and only the insides of the chip and the bar use layouts.
void AssistantComposer::buildChat() {
    const Colors& c = m_options.colors;
    // On dark, white at alpha 0x14, which is 20 of 255 or about 8 percent, so the ground is a
    // slight lightening of what lies behind.
    const QColor ground = c.dark ? QColor::fromRgba(0x14FFFFFF) : QColor(Qt::white);
    const QColor edge = c.dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 28);

    m_attachment = new RoundedGround(ground, edge, this);
    auto* chipRow = new QHBoxLayout(m_attachment);
    chipRow->setContentsMargins(12, 0, 4, 0);
    chipRow->setSpacing(8);
    auto* chipIcon = new ChatButton(m_attachment);
    // A button serves as a plain picture here: it takes no focus, so Tab skips it, and it lets
    // mouse events through to the chip.
    chipIcon->setFocusPolicy(Qt::NoFocus);
    chipIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ChatButton::Look iconLook;
    iconLook.icon = Glyph::Image;
    iconLook.ink = c.accent;
    iconLook.height = 20;
    iconLook.iconSize = 18;
    chipIcon->setLook(iconLook);
    chipRow->addWidget(chipIcon);
    m_attachmentName->setParent(m_attachment);
    // Ignored makes the layout disregard the name's own width, so it gets whatever the icon and
    // the remove button leave, however long it is.
    m_attachmentName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chipRow->addWidget(m_attachmentName, 1);
    m_remove = ChatButton::removeAttachment(m_attachment, c.muted, m_options.removeAttachmentTip, "");
    chipRow->addWidget(m_remove);

    auto* bar = new RoundedGround(ground, edge, this);
    m_bar = bar;
    m_bar->setObjectName(QStringLiteral("inputBar"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    if (m_attach) row->addWidget(m_attach);
    m_field->setTextMargin(2);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0 6px; }"));
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Text, c.text);
    fp.setColor(QPalette::PlaceholderText, c.muted);
    m_field->setPalette(fp);
    bar->showFocusOf(m_field, c.accent);
    // The ring is painted by the bar but depends on the field's focus, so the filter has to see
    // the field's focus events to repaint the bar.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    if (m_mic) row->addWidget(m_mic);
    row->addWidget(m_send);

    m_caution->setAlignment(Qt::AlignCenter);
    m_caution->setFont(Fonts::font(Fonts::inter, 12));
    paintText(m_caution, c.muted);
    // Focusing the composer as a whole puts the cursor in the field.
    setFocusProxy(m_field);
}

void AssistantComposer::buildDocuments() {
    const Colors& c = m_options.colors;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 12, 24, 10);
    // The stretches 1, 100 and 1 leave a thin margin that grows with the window: of 1020 free
    // pixels the column gets about 1000 and each side 10.
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    outer->addLayout(column, 100);
    outer->addStretch(1);

    m_attachment = new QWidget(this);
    auto* attachment = new QHBoxLayout(m_attachment);
    attachment->setContentsMargins(4, 0, 0, 0);
    attachment->setSpacing(8);
    auto* iconLabel = new PlainLabel(m_attachment);
    iconLabel->setPixmap(ChatIcons::pixmap(Glyph::Image, 18, c.accent, devicePixelRatioF()));
    attachment->addWidget(iconLabel);
    m_attachmentName->setParent(m_attachment);
    attachment->addWidget(m_attachmentName, 1);
    m_remove = ChatButton::removeAttachment(m_attachment, c.text, m_options.removeAttachmentTip, "");
    attachment->addWidget(m_remove);
    column->addWidget(m_attachment);

    auto* notice = new NoticeBox(this);
    m_noticeBox = notice;
    m_noticeBox->setObjectName(QStringLiteral("noticeBox"));
    auto* noticeRow = new QHBoxLayout(m_noticeBox);
    noticeRow->setContentsMargins(36, 8, 12, 8);
    m_notice = new PlainLabel(m_noticeBox);
    m_notice->setObjectName(QStringLiteral("noticeText"));
    m_notice->setWordWrap(true);
    m_notice->setFont(Fonts::font(Fonts::inter, 13, 500));
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeRow->addWidget(m_notice);
    m_noticeBox->hide();
    column->addWidget(m_noticeBox);

    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    // Bottom alignment keeps the buttons level with the field's lower edge when the field is
    // taller than they are.
    if (m_attach) input->addWidget(m_attach, 0, Qt::AlignBottom);
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Base, c.surface);
    fp.setColor(QPalette::Text, c.text);
    fp.setColor(QPalette::PlaceholderText, withAlpha(c.text, 0.45));
    m_field->setPalette(fp);
    // The frame applies through the object name composerField, so renaming the field would lose
    // it. HexArgb keeps the alpha of the border colour, which the plain name() would drop.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#composerField { border: 1px solid %1; border-radius: 12px;"
                                          " background: %2; padding: 0 6px; }")
                               .arg(withAlpha(c.accent, 0.35).name(QColor::HexArgb), c.surface.name(QColor::HexArgb)));
    input->addWidget(m_field, 1, Qt::AlignBottom);
    if (m_mic) input->addWidget(m_mic, 0, Qt::AlignBottom);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    // Nothing to send yet; setCanSend() enables it. In this layout the button's enabled state is
    // itself the record, and m_canSend is not used.
    m_send->setEnabled(false);
    column->addLayout(input);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    const QFont small = Fonts::font(Fonts::inter, 11, 500);
    m_hint = new PlainLabel(m_options.hint, this);
    m_hint->setObjectName(QStringLiteral("composerHint"));
    m_hint->setFont(small);
    paintText(m_hint, withAlpha(c.text, 0.5));
    footer->addWidget(m_hint);
    footer->addStretch(1);
    m_caution->setFont(small);
    paintText(m_caution, withAlpha(c.text, 0.5));
    footer->addWidget(m_caution);
    column->addLayout(footer);
}

AssistantComposer::Draft AssistantComposer::draftOf(const AssistantComposer* composer) {
    if (!composer) return {};
    return {composer->text(), composer->m_field->hasFocus()};
}

// The cursor goes to the end of restored text, since a draft does not carry its position. An
// unfocused draft leaves the focus where it is.
void AssistantComposer::restore(const Draft& draft) {
    setText(draft.text);
    if (draft.focused) m_field->setFocus();
}

QString AssistantComposer::text() const { return m_field->toPlainText(); }

void AssistantComposer::setText(const QString& text) {
    // Setting the same text again would move the cursor and emit textEdited, so a screen may pass
    // back the text it has just received.
    if (text == m_field->toPlainText()) return;
    m_field->setPlainText(text);
    // setPlainText() leaves the cursor at the start.
    m_field->moveCursor(QTextCursor::End);
}

void AssistantComposer::clear() { m_field->clear(); }

void AssistantComposer::setAttachmentName(const std::optional<QString>& name) {
    // Set before the geometry calls below, because sizeHint() and resizeEvent() read it.
    m_hasAttachment = name.has_value();
    if (name) m_attachmentName->setText(*name);
    // isVisibleTo() tells whether the row would show once the composer does, so the comparison
    // also holds while the whole screen is hidden.
    if (m_attachment->isVisibleTo(this) != m_hasAttachment) {
        // The remove button goes with the name; the focus moves back to the field.
        if (!m_hasAttachment && m_attachment->isAncestorOf(focusWidget())) m_field->setFocus();
        m_attachment->setVisible(m_hasAttachment);
        if (m_options.variant == Variant::Chat) {
            updateGeometry();
            // The composer may keep its size, in which case Qt sends no resize event, so the bar
            // and the caution are moved directly. The handler does not use its argument, which
            // makes null fine.
            resizeEvent(nullptr);
        }
    }
    updateLooks();
}

void AssistantComposer::setNotice(const std::optional<QString>& text, bool warning) {
    // Only the Documents layout has a notice box; in Chat the call does nothing.
    if (!m_noticeBox) return;
    m_warning = warning;
    static_cast<NoticeBox*>(m_noticeBox)->setWarning(warning);
    if (text && m_notice->text() != *text) m_notice->setText(*text);
    paintText(m_notice, m_options.colors.text);
    // No text hides the box and leaves the old text in the label.
    m_noticeBox->setVisible(text.has_value());
}

void AssistantComposer::setBusy(bool busy) {
    // Without a busy placeholder the field stays enabled, so the user can go on typing while an
    // answer is pending.
    if (!m_options.busyPlaceholder) {
        m_busy = busy;
        if (m_attach) m_attach->setEnabled(!busy);
        return;
    }
    if (busy == m_busy && m_field->isEnabled() == !busy) return;
    m_busy = busy;
    // A disabled field would hand its focus to the next control of the window
    // (a bubble's button, the sources panel); the composer keeps it instead
    // and gives it back when the answer is in, unless the user moved it.
    if (busy && m_field->hasFocus()) setFocus(Qt::OtherFocusReason);
    m_field->setEnabled(!busy);
    if (m_attach) m_attach->setEnabled(!busy);
    // Comes after setEnabled(), since a disabled field cannot take the focus.
    if (!busy && hasFocus()) m_field->setFocus(Qt::OtherFocusReason);
    m_field->setPlaceholderText(busy ? *m_options.busyPlaceholder : m_options.placeholder);
}

void AssistantComposer::setCanSend(bool canSend) {
    // Documents disables the button, while Chat leaves it clickable and only changes its fill, so
    // a click in Chat can emit sendRequested with nothing to send.
    if (m_options.variant == Variant::Documents) {
        if (m_send->isEnabled() != canSend) m_send->setEnabled(canSend);
        return;
    }
    if (canSend == m_canSend) return;
    m_canSend = canSend;
    updateLooks();
}

void AssistantComposer::setRecording(bool recording) {
    if (recording == m_recording) return;
    m_recording = recording;
    updateLooks();
}

// Has no early return for an unchanged value: m_dictation starts false while a new button starts
// enabled, so a first call with false still has to disable it.
void AssistantComposer::setDictationAvailable(bool available) {
    m_dictation = available;
    if (m_mic) m_mic->setEnabled(available);
    updateLooks();
}

// Rebuilds the look of every button from the current flags rather than changing single parts, so
// it may be called at any time after the buttons exist and in any order of setters.
void AssistantComposer::updateLooks() {
    const Colors& c = m_options.colors;
    const bool chat = m_options.variant == Variant::Chat;
    if (m_attach) {
        ChatButton::Look look;
        look.icon = Glyph::AttachFile;
        if (chat) {
            look.ink = m_hasAttachment ? c.accent : c.muted;
        } else {
            look.ink = c.title;
            look.iconSize = 22;
        }
        m_attach->setLook(look);
    }
    if (m_mic) {
        ChatButton::Look mic;
        mic.icon = m_recording ? Glyph::Mic : Glyph::MicNone;
        mic.ink = m_recording ? c.accent : c.muted;
        m_mic->setLook(mic);
        // Missing dictation is tested first, so its tip wins even while m_recording is set.
        m_mic->setTip(!m_dictation   ? QStringLiteral("Ditado indisponível: middleware de voz não configurado")
                      : m_recording ? QStringLiteral("Clique para parar de gravar")
                                    : QStringLiteral("Clique para começar a gravar"));
    }
    ChatButton::Look send;
    send.icon = Glyph::Send;
    if (chat) {
        send.iconSize = 18;
        send.fill = m_canSend ? c.accent : QColor(Qt::transparent);
        send.ink = m_canSend ? QColor(Qt::white) : c.muted;
    } else {
        send.iconSize = 20;
        send.height = 42;
        send.fill = c.accent;
        send.ink = Qt::white;
    }
    m_send->setLook(send);
}

QRect AssistantComposer::chatColumn() const {
    // Leaves at least 16 pixels on each side: a width of 1000 gives a column of 760 starting at
    // 120, and a width of 500 gives 468 starting at 16.
    const int w = qMin(kChatMaxWidth, width() - 32);
    return QRect((width() - w) / 2, 0, w, height());
}

QSize AssistantComposer::sizeHint() const {
    if (m_options.variant == Variant::Documents) return QWidget::sizeHint();
    const int chip = m_hasAttachment ? kChipHeight + kGap : 0;
    // Adds up the same steps as resizeEvent(): 8 + 56 + 4 + 22 + 8 = 98, or 142 with the chip and
    // its gap. The vertical policy is Fixed, so a layout takes this as the height, and a differing
    // sum would cut off the caution or leave a hole.
    return QSize(kChatMaxWidth, 8 + chip + kBarHeight + 4 + kCautionHeight + 8);
}

// With an attachment the chip starts at 8, the bar at 52 and the caution at 112; without one the
// bar moves up to 8 and the caution to 68.
void AssistantComposer::resizeEvent(QResizeEvent*) {
    if (m_options.variant == Variant::Documents) return;
    const QRect col = chatColumn();
    int y = 8;
    if (m_hasAttachment) {
        m_attachment->setGeometry(col.left(), y, qMin(320, col.width()), kChipHeight);
        y += kChipHeight + kGap;
    }
    m_bar->setGeometry(col.left(), y, col.width(), kBarHeight);
    y += kBarHeight + 4;
    m_caution->setGeometry(col.left(), y, col.width(), kCautionHeight);
}

void AssistantComposer::paintEvent(QPaintEvent*) {
    // Chat paints no ground, so the screen behind shows around the bar.
    if (m_options.variant == Variant::Chat) return;
    QPainter p(this);
    p.fillRect(rect(), withAlpha(m_options.colors.tint, 0.92));
    p.fillRect(QRect(0, 0, width(), 1), withAlpha(m_options.colors.accent, 0.45));
}

bool AssistantComposer::eventFilter(QObject* watched, QEvent* event) {
    // Only asks for a repaint; the event is passed on, so the field still handles its focus
    // change.
    if (watched == m_field && m_bar && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_bar->update();
    return QWidget::eventFilter(watched, event);
}
