/*
 * Builds a chat message out of child widgets and paints the coloured shape behind them. The
 * constructor creates one of two text views, and the rest of the code picks whichever of m_label
 * and m_long is not null. All placement comes from layoutFor: heightForWidth reports its height,
 * resizeEvent applies its rectangles, and paintEvent fills the outline around the bubble rectangle
 * stored by the last resize. When the text view asks for a new layout, the bubble passes the
 * request on to its parent instead of resizing itself.
 */
#include "features/agent_chat/views/message_bubble.h"

#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agents/dornell_agent.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr int kSpeakSize = 32;
constexpr int kSpeakGap = 4;
constexpr int kTextSize = 14;

QFont bubbleFont() { return Fonts::font(Fonts::inter, kTextSize, 400); }

// Width of the widest line with no wrapping. Rounding up and adding 2 pixels leaves slack, so that
// a line does not wrap for a fraction of a pixel: a widest line of 100.3 gives 103.
int naturalWidth(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) widest = qMax(widest, fm.horizontalAdvance(line.toString()));
    return qCeil(widest) + 2;
}
}  // namespace

MessageBubble::MessageBubble(const ChatMessage& message, const DornellAgent& agent, const ChatColors& colors,
                             bool canSpeak, QWidget* parent, AgentPhotoCache* photos)
    : QWidget(parent), m_user(message.role == ChatRole::user), m_colors(colors) {
    setObjectName(m_user ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QColor ink = m_user ? QColor(Qt::white) : colors.text;
    if (message.text.size() >= kLongText) {
        // As wide as a bubble gets: measuring every line would cost what the
        // lazy layout saves.
        m_long = new LazyPlainText(message.text, this);
        m_long->setObjectName(QStringLiteral("bubbleText"));
        m_long->setFont(bubbleFont());
        m_long->setTextColor(ink);
        // Larger than any bubble, so the qMin in layoutFor picks the full width available.
        m_naturalTextWidth = QWIDGETSIZE_MAX;
    } else {
        m_label = new PlainLabel(message.text, this);
        m_label->setFont(bubbleFont());
        m_label->setWordWrap(true);
        // Selection is switched on when the pointer first comes over the bubble:
        // the text control it needs is the costliest part of a bubble, and most
        // bubbles of a long conversation are only scrolled past.
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette pal = m_label->palette();
        pal.setColor(QPalette::WindowText, ink);
        m_label->setPalette(pal);
        m_naturalTextWidth = naturalWidth(message.text, bubbleFont());
    }
    if (!m_user) m_avatar = AssistantDrawings::avatar(agent, kAvatarSize, false, this, photos);
    if (!m_user && canSpeak) {
        m_speak = new ChatButton(this);
        m_speak->setObjectName(QStringLiteral("speakButton"));
        connect(m_speak, &QAbstractButton::clicked, this, &MessageBubble::speakRequested);
        updateSpeakLook();
    }
}

QString MessageBubble::text() const { return m_label ? m_label->text() : m_long->text(); }

// Called on every hover but does its work once, as the flag test returns early afterwards. The
// null passed to resizeEvent is fine because this override ignores its argument.
void MessageBubble::makeSelectable() {
    // A long text is always selectable.
    if (!m_label || (m_label->textInteractionFlags() & Qt::TextSelectableByMouse)) return;
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text control lays the text out its own way: place it again.
    resizeEvent(nullptr);
}

void MessageBubble::enterEvent(QEnterEvent* event) {
    makeSelectable();
    QWidget::enterEvent(event);
}

bool MessageBubble::event(QEvent* event) {
    // A long text found the part it laid out taller or shorter than guessed:
    // the list measures the bubble again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

void MessageBubble::setSpeaking(bool speaking) {
    if (speaking == m_speaking) return;
    m_speaking = speaking;
    updateSpeakLook();
}

// Icon, ink and tip all follow m_speaking here, so they cannot disagree. A bubble without the
// button still records the state in setSpeaking and simply returns here.
void MessageBubble::updateSpeakLook() {
    if (!m_speak) return;
    ChatButton::Look look;
    look.height = kSpeakSize;
    look.iconSize = 18;
    look.icon = m_speaking ? ChatIcons::Glyph::Stop : ChatIcons::Glyph::VolumeUp;
    look.ink = m_speaking ? m_colors.accent : m_colors.muted;
    m_speak->setLook(look);
    m_speak->setTip(m_speaking ? QStringLiteral("Parar a leitura") : QStringLiteral("Ler em voz alta"));
}

// Computes every rectangle from the width alone and changes nothing, so it can be called for
// widths the widget does not have. An assistant's bubble with a button at width 600 has lead 42
// and trail 36; 55% of the width is 330, less than the 522 left over, so the text gets at most
// 302. At width 160 the space left over, 82, is the smaller limit.
MessageBubble::Geometry MessageBubble::layoutFor(int width) const {
    Geometry g;
    const int lead = m_user ? 0 : kAvatarSize + kAvatarGap;
    const int trail = m_speak ? kSpeakGap + kSpeakSize : 0;
    const int maxBubble = qMax(2 * kPadX + 40, qMin(int(width * kMaxWidthFraction), width - lead - trail));
    const int textWidth = qMin(m_naturalTextWidth, maxBubble - 2 * kPadX);
    const int textHeight = m_label ? m_label->heightForWidth(textWidth) : m_long->heightForWidth(textWidth);
    const int bubbleW = textWidth + 2 * kPadX;
    // Never lower than the avatar, since this height alone becomes the widget's height and the
    // avatar must fit in it.
    const int bubbleH = qMax(textHeight + 2 * kPadY, kAvatarSize);
    if (m_user) {
        g.bubble = QRect(width - bubbleW, 0, bubbleW, bubbleH);
    } else {
        g.avatar = QRect(0, 0, kAvatarSize, kAvatarSize);
        g.bubble = QRect(lead, 0, bubbleW, bubbleH);
        // QRect::right() is left + width - 1, hence the + 1: a bubble at 42 with width 100 puts
        // the button at 146. It lines up with the bubble's bottom edge.
        if (m_speak) g.speak = QRect(g.bubble.right() + 1 + kSpeakGap, bubbleH - kSpeakSize, kSpeakSize, kSpeakSize);
    }
    g.text = QRect(g.bubble.left() + kPadX, kPadY, textWidth, textHeight);
    g.height = bubbleH;
    return g;
}

int MessageBubble::heightForWidth(int width) const { return layoutFor(width).height; }

QSize MessageBubble::sizeHint() const {
    // The height depends on the width, so the hint needs some fixed width; callers that know
    // theirs use heightForWidth.
    const int w = 600;
    return QSize(w, heightForWidth(w));
}

void MessageBubble::resizeEvent(QResizeEvent*) {
    const Geometry g = layoutFor(width());
    m_bubble = g.bubble;
    if (m_label) m_label->setGeometry(g.text);
    if (m_long) m_long->setGeometry(g.text);
    if (m_avatar) m_avatar->setGeometry(g.avatar);
    if (m_speak) m_speak->setGeometry(g.speak);
}

void MessageBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(m_bubble);
    const QPainterPath path = bubbleShape(r, m_user);
    p.fillPath(path, m_user ? m_colors.accent : m_colors.assistantBubble);
}

QPainterPath bubbleShape(const QRectF& r, bool user) {
    // Rounded but for the top corner on the speaker's side.
    const qreal k = MessageBubble::kRadius, sharp = MessageBubble::kSharpRadius;
    const qreal tl = user ? k : sharp;
    const qreal tr = user ? sharp : k;
    QPainterPath path;
    // Clockwise from the top left. The control point of each curve is the box's own corner, so the
    // curve meets both straight sides without a kink.
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - k);
    path.quadTo(r.right(), r.bottom(), r.right() - k, r.bottom());
    path.lineTo(r.left() + k, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - k);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    return path;
}
