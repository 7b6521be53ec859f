/*
 * Builds the input area of the chat: an optional attachment row, an optional notice, the text
 * field between the attach and send buttons, and a footer. The field grows with its wrapped text
 * and turns Enter into a signal; the composer passes that on as sendRequested() unless it is busy.
 * It sends nothing itself and does not clear itself: the owner listens to the signals and drives
 * it through setText(), setBusy(), setCanSend() and the other setters.
 */
#include "features/quendra/quendra_composer.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

using Glyph = ChatIcons::Glyph;

namespace {

constexpr QRgb kAmber = 0xFFB68235;
constexpr QRgb kGreen = 0xFF2E7D32;
// Used as the document margin and again in sizeHint(); the two must agree or the height no longer
// fits the text.
constexpr int kFieldPadY = 6;

// The notice box: a tinted, bordered box with the notice's icon at its left.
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
        // The icon is painted and takes no room in the layout. It ends at x = 28, and the notice
        // row's left margin of 36 keeps the text clear of it.
        ChatIcons::paint(p, m_warning ? Glyph::Info : Glyph::CheckCircle, QRectF(10, 8, 18, 18), 18, color);
    }

private:
    bool m_warning = false;
};

void colour(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

}  // namespace

// ---- the field ----

QuendraCampoDeTexto::QuendraCampoDeTexto(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("composerField"));
    setFrameShape(QFrame::NoFrame);
    // Tab leaves the field, so it cannot be used to type a tab character.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(kFieldPadY);
    connect(this, &QPlainTextEdit::textChanged, this, &QuendraCampoDeTexto::fitHeight);
    // No textChanged has arrived yet, so the empty field needs its first height here.
    fitHeight();
}

// Counts lines as wrapped on screen, not paragraphs: one paragraph wrapped into three lines plus
// an empty one gives 4. A block without a layout yet counts as one.
int QuendraCampoDeTexto::contentLines() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return qMax(1, lines);
}

// Beyond kMaxLines the field stops growing and scrolls.
int QuendraCampoDeTexto::visibleLines() const { return qBound(1, contentLines(), kMaxLines); }

QSize QuendraCampoDeTexto::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    // With a line spacing of 20, three lines and no frame this gives 60 + 12 + 0 + 4 = 76.
    return {200, visibleLines() * line + 2 * kFieldPadY + 2 * frameWidth() + 4};
}

QSize QuendraCampoDeTexto::minimumSizeHint() const { return {60, sizeHint().height()}; }

void QuendraCampoDeTexto::fitHeight() {
    const int wanted = sizeHint().height();
    // setFixedHeight() can cause a resize, which calls this method again; the comparison ends that
    // circle.
    if (height() != wanted) setFixedHeight(wanted);
}

void QuendraCampoDeTexto::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text differently, so the height is worked out again, after the base
    // class has handled the new size.
    fitHeight();
}

void QuendraCampoDeTexto::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The Enter key of the number pad carries KeypadModifier; without the mask it would match
        // neither case below.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ShiftModifier) {
            // The break starts a new text block, which contentLines() counts; textChanged then
            // adjusts the height.
            insertPlainText(QStringLiteral("\n"));
            event->accept();
            return;
        }
        if (mods == Qt::NoModifier) {
            event->accept();
            // Enter alone leaves the text untouched; the composer decides whether a send follows.
            Q_EMIT enterPressed();
            return;
        }
        // Enter with Ctrl, Alt or a mix of modifiers is swallowed: it neither sends nor breaks the
        // line.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Decides for both paste and drop: content without text, such as a bare image, is refused.
bool QuendraCampoDeTexto::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void QuendraCampoDeTexto::insertFromMimeData(const QMimeData* source) {
    // Rich text goes in as its plain text, without formatting.
    if (source->hasText()) insertPlainText(source->text());
}

// ---- the composer ----

QuendraComposer::QuendraComposer(const CoresDoQuendra& cores, const QColor& tint, QWidget* parent)
    : QWidget(parent), m_cores(cores), m_tint(tint) {
    setObjectName(QStringLiteral("quendraComposer"));
    // Fixed makes the composer exactly as high as its content asks, so it grows and shrinks with
    // the field and the optional rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 12, 24, 10);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    outer->addLayout(column, 100);
    outer->addStretch(1);

    m_attachmentRow = new QWidget(this);
    m_attachmentRow->setObjectName(QStringLiteral("attachmentRow"));
    auto* attachment = new QHBoxLayout(m_attachmentRow);
    attachment->setContentsMargins(4, 0, 0, 0);
    attachment->setSpacing(8);
    auto* iconLabel = new PlainLabel(m_attachmentRow);
    iconLabel->setPixmap(ChatIcons::pixmap(Glyph::Image, 18, cores.acento, devicePixelRatioF()));
    attachment->addWidget(iconLabel);
    m_attachmentName = new QuendraElidedText(m_attachmentRow);
    m_attachmentName->setObjectName(QStringLiteral("attachmentName"));
    m_attachmentName->setColor(cores.texto);
    m_attachmentName->setFont(Fonts::font(Fonts::inter, 13, 500));
    attachment->addWidget(m_attachmentName, 1);
    m_remove = ChatButton::removeAttachment(m_attachmentRow, cores.texto, QStringLiteral("Remover"),
                                            "removeAttachmentButton");
    connect(m_remove, &QAbstractButton::clicked, this, &QuendraComposer::removeAttachmentRequested);
    attachment->addWidget(m_remove);
    // Stays hidden until setAttachmentName() brings a name.
    m_attachmentRow->hide();
    column->addWidget(m_attachmentRow);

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
    m_attach = new ChatButton(this);
    m_attach->setObjectName(QStringLiteral("attachButton"));
    ChatButton::Look attachLook;
    attachLook.icon = Glyph::AttachFile;
    attachLook.ink = cores.titulo;
    attachLook.iconSize = 22;
    m_attach->setLook(attachLook);
    m_attach->setTip(QStringLiteral("Anexar imagem"));
    connect(m_attach, &QAbstractButton::clicked, this, &QuendraComposer::attachRequested);
    // The buttons and the field are aligned at the bottom, so the buttons stay beside the last
    // line as the field grows.
    input->addWidget(m_attach, 0, Qt::AlignBottom);

    m_field = new QuendraCampoDeTexto(this);
    m_field->setFont(Fonts::font(Fonts::inter, 15, 400));
    m_field->setPlaceholderText(QStringLiteral("Pergunte à base de documentos…"));
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Base, cores.superficie);
    fp.setColor(QPalette::Text, cores.texto);
    fp.setColor(QPalette::PlaceholderText, withAlpha(cores.texto, 0.45));
    m_field->setPalette(fp);
    // The rule selects the field by the object name set in its constructor; with another name the
    // border and the background would be lost.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#composerField { border: 1px solid %1; border-radius: 12px;"
                                          " background: %2; padding: 0 6px; }")
                               .arg(withAlpha(cores.acento, 0.35).name(QColor::HexArgb),
                                    cores.superficie.name(QColor::HexArgb)));
    connect(m_field, &QuendraCampoDeTexto::enterPressed, this, [this] {
        // Checks only m_busy and not the state of the send button, so the receiver of
        // sendRequested() must expect an empty text.
        if (!m_busy) Q_EMIT sendRequested();
    });
    connect(m_field, &QPlainTextEdit::textChanged, this, &QuendraComposer::textEdited);
    input->addWidget(m_field, 1, Qt::AlignBottom);

    m_send = new ChatButton(this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    ChatButton::Look sendLook;
    sendLook.icon = Glyph::Send;
    sendLook.ink = Qt::white;
    sendLook.fill = cores.acento;
    sendLook.iconSize = 20;
    sendLook.height = 42;
    m_send->setLook(sendLook);
    m_send->setTip(QStringLiteral("Enviar"));
    // Stays disabled until the owner calls setCanSend(true).
    m_send->setEnabled(false);
    connect(m_send, &QAbstractButton::clicked, this, &QuendraComposer::sendRequested);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(input);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    const QFont small = Fonts::font(Fonts::inter, 11, 500);
    m_footerLeft = new PlainLabel(QStringLiteral("Enter envia · Shift+Enter quebra linha"), this);
    m_footerLeft->setObjectName(QStringLiteral("footerHint"));
    m_footerLeft->setFont(small);
    colour(m_footerLeft, withAlpha(cores.texto, 0.5));
    footer->addWidget(m_footerLeft);
    footer->addStretch(1);
    m_footerRight = new PlainLabel(QStringLiteral("O Quendra pode errar. Confira as fontes."), this);
    m_footerRight->setObjectName(QStringLiteral("footerCaution"));
    m_footerRight->setFont(small);
    colour(m_footerRight, withAlpha(cores.texto, 0.5));
    footer->addWidget(m_footerRight);
    column->addLayout(footer);
}

QString QuendraComposer::text() const { return m_field->toPlainText(); }

void QuendraComposer::setText(const QString& text) {
    // Setting the same text again would move the cursor and drop the undo history. This also stops
    // an owner that echoes each textEdited() back from disturbing the typing.
    if (text == m_field->toPlainText()) return;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
}

void QuendraComposer::clear() { m_field->clear(); }

void QuendraComposer::setAttachmentName(const std::optional<QString>& name) {
    // Without a name the label keeps its old text; only the row is hidden.
    if (name) m_attachmentName->setText(*name);
    m_attachmentRow->setVisible(name.has_value());
}

void QuendraComposer::setNotice(const std::optional<QString>& text, bool warning) {
    m_warning = warning;
    // The cast is valid because the constructor creates m_noticeBox as a NoticeBox, a type local
    // to this .cpp.
    static_cast<NoticeBox*>(m_noticeBox)->setWarning(warning);
    if (text && m_notice->text() != *text) m_notice->setText(*text);
    colour(m_notice, m_cores.texto);
    m_noticeBox->setVisible(text.has_value());
}

void QuendraComposer::setBusy(bool busy) {
    // Returns early only when both the flag and the real state of the field already match.
    if (busy == m_busy && m_field->isEnabled() == !busy) return;
    m_busy = busy;
    // A disabled field would hand its focus to the next control of the window
    // (a bubble's button, the sources panel); the composer keeps it instead
    // and gives it back when the answer is in, unless the user moved it.
    if (busy && m_field->hasFocus()) setFocus(Qt::OtherFocusReason);
    m_field->setEnabled(!busy);
    m_attach->setEnabled(!busy);
    // The field must be enabled again before this line, as a disabled widget cannot take the
    // focus. hasFocus() is true only while the composer itself still holds it.
    if (!busy && hasFocus()) m_field->setFocus(Qt::OtherFocusReason);
    m_field->setPlaceholderText(busy ? QStringLiteral("Aguardando a resposta desta conversa…")
                                     : QStringLiteral("Pergunte à base de documentos…"));
}

// setBusy() leaves the send button alone, so the owner must also call this when a question starts
// or ends.
void QuendraComposer::setCanSend(bool canSend) {
    if (m_send->isEnabled() != canSend) m_send->setEnabled(canSend);
}

void QuendraComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), withAlpha(m_tint, 0.92));
    // A line one pixel high along the top edge, drawn over the tint.
    p.fillRect(QRect(0, 0, width(), 1), withAlpha(m_cores.acento, 0.45));
}
