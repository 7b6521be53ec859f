/*
 * Builds the fixed-height top row of a chat from left to right: back button, avatar, titles,
 * optional pill, then a stretch that pushes the remaining buttons to the right edge. The row is
 * put together once in the constructor from the agent's data and the two flags, and has no setters
 * for later changes. Button clicks are passed straight on as signals, and whoever owns the header
 * acts on them. The dot and the pill are small widgets that paint themselves.
 */
#include "features/agent_chat/views/chat_header.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agents/dornell_agent.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

using Glyph = ChatIcons::Glyph;

namespace {

// Shared by the pill's constructor, which measures the text, and its paintEvent, which draws it;
// with two different fonts the text could outgrow the pill.
QFont pillFont() { return Fonts::font(Fonts::inter, 12, 600); }

// The "online" dot before the subtitle.
class OnlineDot final : public QWidget {
public:
    explicit OnlineDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With a pen, the outline would reach past the 8-pixel square and be clipped.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ChatPalette::onlineDot));
        p.drawEllipse(QRectF(rect()));
    }
};

// "Agêntico" with a bolt; it only explains itself in its tool tip.
class AgenticPill final : public QWidget {
public:
    AgenticPill(QColor deep, QWidget* parent) : QWidget(parent), m_deep(deep) {
        setObjectName(QStringLiteral("agenticPill"));
        setToolTip(QStringLiteral("Este agente pode executar comandos na sua máquina, sempre com sua aprovação."));
        setAccessibleName(QStringLiteral("Agêntico"));
        // Measured in fractions and rounded up at the end, so the last letter is not cut. The
        // parts are 10 left margin, 14 icon, 4 gap, the text and 12 right margin: a text of 50.3
        // pixels gives 90.3, so the pill is 91 wide.
        const qreal text = QFontMetricsF(pillFont()).horizontalAdvance(QStringLiteral("Agêntico"));
        setFixedSize(qCeil(10 + 14 + 4 + text + 12), 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-pixel edge inside the widget and sharp.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_deep;
        // Fill and edge are the same colour at different strengths, so the pill follows the
        // assistant's accent and lets the header's tint show through.
        fill.setAlphaF(0.10);
        QColor edge = m_deep;
        edge.setAlphaF(0.35);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        ChatIcons::paint(p, Glyph::Bolt, QRectF(10, 0, 14, height()), 14, m_deep);
        p.setPen(m_deep);
        p.setFont(pillFont());
        // 28 is the margin, icon and gap from the constructor (10 + 14 + 4). Changing one of them
        // means changing both places.
        p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Agêntico"));
    }

private:
    QColor m_deep;
};

}  // namespace

ChatHeader::ChatHeader(const DornellAgent& agent, const ChatColors& colors, bool showVoiceSettings,
                       bool showAdminMenu, QWidget* parent, AgentPhotoCache* photos)
    : QWidget(parent), m_tint(colors.headerTint) {
    setObjectName(QStringLiteral("chatHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    m_back = ChatButton::headerIcon(this, Glyph::ArrowBack, colors.text, QStringLiteral("Voltar"), "backButton");
    connect(m_back, &QAbstractButton::clicked, this, &ChatHeader::backRequested);
    row->addWidget(m_back);
    row->addWidget(AssistantDrawings::avatar(agent, kAvatarSize, true, this, photos));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Together with the stretch at the end, this keeps the two lines centred in the header's
    // height.
    titles->addStretch(1);
    m_name = new PlainLabel(agent.name, this);
    m_name->setObjectName(QStringLiteral("agentName"));
    m_name->setFont(Fonts::font(Fonts::fraunces, 22, 500));
    QPalette np = m_name->palette();
    np.setColor(QPalette::WindowText, colors.accentDeep);
    m_name->setPalette(np);
    titles->addWidget(m_name);
    auto* online = new QHBoxLayout;
    online->setSpacing(6);
    online->addWidget(new OnlineDot(this), 0, Qt::AlignVCenter);
    // The area is upper-cased here and the suffix added afterwards, so "online" stays in lower
    // case.
    m_subtitle = new PlainLabel(agent.area.toUpper() + QStringLiteral(" · online"), this);
    m_subtitle->setObjectName(QStringLiteral("agentSubtitle"));
    QFont sub = Fonts::font(Fonts::inter, 11, 600);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_subtitle->setFont(sub);
    QPalette sp = m_subtitle->palette();
    sp.setColor(QPalette::WindowText, colors.accent);
    m_subtitle->setPalette(sp);
    online->addWidget(m_subtitle);
    online->addStretch(1);
    titles->addLayout(online);
    titles->addStretch(1);
    row->addLayout(titles);

    // For other agents m_pill stays null, and agenticPill() returns null. The same goes for
    // voiceSettingsButton() and adminMenuButton() when their flags are false, so callers have to
    // check.
    if (agent.agentic) {
        m_pill = new AgenticPill(colors.accentDeep, this);
        row->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the buttons added after it sit at the right edge; anything
    // added before it stays with the titles.
    row->addStretch(1);

    m_history = ChatButton::headerIcon(this, Glyph::History, colors.text, QStringLiteral("Histórico de conversas"), "historyButton");
    connect(m_history, &QAbstractButton::clicked, this, &ChatHeader::historyRequested);
    row->addWidget(m_history);
    if (showVoiceSettings) {
        m_voice = ChatButton::headerIcon(this, Glyph::Tune, colors.text, QStringLiteral("Configurações de voz"), "voiceSettingsButton");
        connect(m_voice, &QAbstractButton::clicked, this, &ChatHeader::voiceSettingsRequested);
        row->addWidget(m_voice);
    }
    if (showAdminMenu) {
        m_admin = ChatButton::headerIcon(this, Glyph::MoreVert, colors.text, QStringLiteral("Opções do assistente"), "adminMenuButton");
        connect(m_admin, &QAbstractButton::clicked, this, &ChatHeader::adminMenuRequested);
        row->addWidget(m_admin);
    }
}

// A plain QWidget subclass draws no background of its own, so the tint is filled in here, under
// the child widgets.
void ChatHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_tint);
}
