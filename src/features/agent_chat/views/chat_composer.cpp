/*
 * Builds the input area at the foot of a chat: a chip for an attached image, the input bar and a
 * notice line. Setters such as setCanSend store a flag and call updateLooks, which works out
 * icons, colours and tips from all the flags together. What the user does leaves as signals;
 * nothing is sent or recorded here. Children are placed by hand in resizeEvent, so sizeHint has to
 * add up to the same heights. The bar paints the focus ring for the field inside it, and
 * eventFilter ties the two together.
 */
#include "features/agent_chat/views/chat_composer.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/typography.h"
#include "features/agents/dornell_agent.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using Glyph = ChatIcons::Glyph;

namespace {

constexpr int kChipHeight = 36;
constexpr int kGap = 8;
constexpr int kNoticeHeight = 22;

// The attached image's chip and the input bar draw their own rounded ground.
class RoundedGround final : public QWidget {
public:
    RoundedGround(QColor fill, QColor edge, QWidget* parent) : QWidget(parent), m_fill(fill), m_edge(edge) {}
    // While `field` has the focus the edge is a 2-pixel ring in `ring`.
    void showFocusOf(QWidget* field, QColor ring) {
        // The field's focus is read while painting, not watched: the owner has to call update()
        // when it changes, as ChatComposer::eventFilter does. The chip is given no field and so
        // has no ring.
        m_field = field;
        m_ring = ring;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen is centred on its path, so the half-pixel inset puts the edge on the
        // outermost pixels instead of half outside the widget. For the 56-pixel bar the path is 55
        // high with a radius of 27.5, a half circle at both ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, m_fill);
        p.setPen(QPen(m_edge, 1));
        p.drawPath(path);
        if (m_field && m_field->hasFocus()) {
            QPainterPath inner;
            // The 2-pixel pen needs an inset of 1 to stay within the widget; the ring then covers
            // the thin edge drawn before it.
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

}  // namespace

ChatComposer::ChatComposer(const DornellAgent& agent, const ChatColors& colors, bool canAttach, QWidget* parent)
    : QWidget(parent), m_colors(colors) {
    setObjectName(QStringLiteral("chatComposer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor ground = colors.dark ? QColor::fromRgba(0x14FFFFFF) : QColor(Qt::white);
    const QColor edge = colors.dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 28);

    m_chip = new RoundedGround(ground, edge, this);
    m_chip->setObjectName(QStringLiteral("attachmentChip"));
    auto* chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(12, 0, 4, 0);
    chipRow->setSpacing(8);
    auto* chipIcon = new ChatButton(m_chip);
    // The button serves as a picture here: it takes neither focus nor clicks.
    chipIcon->setFocusPolicy(Qt::NoFocus);
    chipIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ChatButton::Look iconLook;
    iconLook.icon = Glyph::Image;
    iconLook.ink = colors.accent;
    iconLook.height = 20;
    iconLook.iconSize = 18;
    chipIcon->setLook(iconLook);
    chipRow->addWidget(chipIcon);
    m_chipName = new PlainLabel(m_chip);
    m_chipName->setObjectName(QStringLiteral("attachmentName"));
    m_chipName->setFont(Fonts::font(Fonts::inter, 13));
    QPalette np = m_chipName->palette();
    np.setColor(QPalette::WindowText, colors.text);
    m_chipName->setPalette(np);
    // Ignored keeps a long file name from asking for more width than the chip has, which would
    // squeeze the clear button.
    m_chipName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chipRow->addWidget(m_chipName, 1);
    m_clearAttachment =
        ChatButton::removeAttachment(m_chip, colors.muted, QStringLiteral("Remover anexo"), "clearAttachmentButton");
    chipRow->addWidget(m_clearAttachment);
    connect(m_clearAttachment, &QAbstractButton::clicked, this, &ChatComposer::clearAttachmentRequested);
    // Hidden explicitly, so that it does not appear with its parent and setAttachmentName finds it
    // hidden on the first call.
    m_chip->hide();

    m_bar = new RoundedGround(ground, edge, this);
    m_bar->setObjectName(QStringLiteral("inputBar"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    // Without this button m_attach stays null. updateLooks and setBusy test for that, and callers
    // of attachButton() have to as well.
    if (canAttach) {
        m_attach = new ChatButton(m_bar);
        m_attach->setObjectName(QStringLiteral("attachButton"));
        m_attach->setTip(QStringLiteral("Anexar imagem"));
        connect(m_attach, &QAbstractButton::clicked, this, &ChatComposer::attachRequested);
        row->addWidget(m_attach);
    }
    m_field = new QLineEdit(m_bar);
    m_field->setObjectName(QStringLiteral("composerField"));
    m_field->setFrame(false);
    m_field->setFont(Fonts::font(Fonts::inter, 15));
    m_field->setPlaceholderText(QStringLiteral("Pergunte algo para ") + agent.name + QStringLiteral("…"));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0 6px; }"));
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Text, colors.text);
    fp.setColor(QPalette::PlaceholderText, colors.muted);
    m_field->setPalette(fp);
    // m_bar is held as a QWidget; the cast is valid because it was created as a RoundedGround
    // above.
    static_cast<RoundedGround*>(m_bar)->showFocusOf(m_field, colors.accent);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    connect(m_field, &QLineEdit::returnPressed, this, &ChatComposer::sendRequested);
    // textEdited fires for the user's typing but not for setText, so text put in by the screen is
    // not reported back to it.
    connect(m_field, &QLineEdit::textEdited, this, &ChatComposer::textEdited);
    m_mic = new ChatButton(m_bar);
    m_mic->setObjectName(QStringLiteral("micButton"));
    connect(m_mic, &QAbstractButton::clicked, this, &ChatComposer::micRequested);
    row->addWidget(m_mic);
    m_send = new ChatButton(m_bar);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setTip(QStringLiteral("Enviar"));
    connect(m_send, &QAbstractButton::clicked, this, &ChatComposer::sendRequested);
    row->addWidget(m_send);

    m_notice = new PlainLabel(agent.name + QStringLiteral(" pode cometer erros. Confirme informações importantes."), this);
    m_notice->setObjectName(QStringLiteral("composerNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(Fonts::font(Fonts::inter, 12));
    QPalette nop = m_notice->palette();
    nop.setColor(QPalette::WindowText, colors.muted);
    m_notice->setPalette(nop);

    setFocusProxy(m_field);
    // Comes last because it dereferences m_mic and m_send.
    updateLooks();
}

QString ChatComposer::text() const { return m_field->text(); }
void ChatComposer::setText(const QString& text) {
    // Setting the same text again would still move the cursor to the end and drop the selection,
    // so equal text is left alone.
    if (text != m_field->text()) m_field->setText(text);
}
void ChatComposer::clear() { m_field->clear(); }

void ChatComposer::setAttachmentName(const std::optional<QString>& name) {
    m_hasAttachment = name.has_value();
    if (name) m_chipName->setText(*name);
    // isVisibleTo tells whether the chip would show if the composer did, so the comparison also
    // works before the composer is on screen. A new name for a chip already shown needs no new
    // layout.
    if (m_chip->isVisibleTo(this) != m_hasAttachment) {
        // The close button goes with the chip; the focus moves back to the field.
        if (!m_hasAttachment && m_chip->isAncestorOf(focusWidget())) m_field->setFocus();
        // Comes after the focus check: hiding a widget that holds the focus makes Qt pass it on by
        // itself.
        m_chip->setVisible(m_hasAttachment);
        // The size hint has just changed by 44 pixels. The parent's layout learns of it here, and
        // the direct resizeEvent call places the children at once, even if the composer's own size
        // stays the same. The handler does not use its event, so null is fine.
        updateGeometry();
        resizeEvent(nullptr);
    }
    updateLooks();
}

void ChatComposer::setBusy(bool busy) {
    // Busy blocks attaching alone; typing, the microphone and send stay enabled.
    if (m_attach) m_attach->setEnabled(!busy);
}

// Changes the look of the send button, not whether it works: a click or Enter emits sendRequested
// even when this is false, so the receiver has to decide.
void ChatComposer::setCanSend(bool canSend) {
    if (canSend == m_canSend) return;
    m_canSend = canSend;
    updateLooks();
}

void ChatComposer::setRecording(bool recording) {
    if (recording == m_recording) return;
    m_recording = recording;
    updateLooks();
}

void ChatComposer::setDictationAvailable(bool available) {
    m_dictation = available;
    m_mic->setEnabled(available);
    updateLooks();
}

// Rebuilds the looks from the current flags, so it can be called after any change and in any
// order.
void ChatComposer::updateLooks() {
    if (m_attach) {
        ChatButton::Look look;
        look.icon = Glyph::AttachFile;
        look.ink = m_hasAttachment ? m_colors.accent : m_colors.muted;
        m_attach->setLook(look);
    }
    ChatButton::Look mic;
    mic.icon = m_recording ? Glyph::Mic : Glyph::MicNone;
    mic.ink = m_recording ? m_colors.accent : m_colors.muted;
    m_mic->setLook(mic);
    // Missing dictation wins over the recording state, so its tip shows whichever way m_recording
    // is set.
    m_mic->setTip(!m_dictation   ? QStringLiteral("Ditado indisponível: middleware de voz não configurado")
                  : m_recording ? QStringLiteral("Clique para parar de gravar")
                                : QStringLiteral("Clique para começar a gravar"));
    ChatButton::Look send;
    send.icon = Glyph::Send;
    send.iconSize = 18;
    send.fill = m_canSend ? m_colors.accent : QColor(Qt::transparent);
    send.ink = m_canSend ? QColor(Qt::white) : m_colors.muted;
    m_send->setLook(send);
}

// The centred strip that holds the children, with at least 16 pixels free at each side until it
// reaches kMaxWidth. A width of 500 gives a strip of 468 starting at 16; a width of 1000 gives 760
// starting at 120.
QRect ChatComposer::column() const {
    const int w = qMin(kMaxWidth, width() - 32);
    return QRect((width() - w) / 2, 0, w, height());
}

QSize ChatComposer::sizeHint() const {
    // Same sums as resizeEvent: 8 + 56 + 4 + 22 + 8 = 98 pixels without an attachment, 142 with
    // one. The vertical policy is Fixed, so a mismatch would cut off the notice or leave a gap.
    const int chip = m_hasAttachment ? kChipHeight + kGap : 0;
    return QSize(kMaxWidth, 8 + chip + kBarHeight + 4 + kNoticeHeight + 8);
}

void ChatComposer::resizeEvent(QResizeEvent*) {
    const QRect col = column();
    // Without a chip the bar starts at 8 and the notice at 68; with one, both move down by 44, to
    // 52 and 112.
    int y = 8;
    if (m_hasAttachment) {
        m_chip->setGeometry(col.left(), y, qMin(320, col.width()), kChipHeight);
        y += kChipHeight + kGap;
    }
    m_bar->setGeometry(col.left(), y, col.width(), kBarHeight);
    y += kBarHeight + 4;
    m_notice->setGeometry(col.left(), y, col.width(), kNoticeHeight);
}

void ChatComposer::paintEvent(QPaintEvent*) {}

bool ChatComposer::eventFilter(QObject* watched, QEvent* event) {
    // The field's focus change does not repaint its parent, so the bar is told to redraw its ring.
    // The event is passed on, and the field still handles it.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) m_bar->update();
    return QWidget::eventFilter(watched, event);
}
