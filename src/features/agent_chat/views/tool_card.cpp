/*
 * Shows one tool call of the assistant as a card that follows it from approval through running to
 * its result. The constructor creates all the rows once, and refresh then shows, hides and fills
 * them according to the phase in m_entry. The title, reason and command are set only at
 * construction, so a later setEntry must carry the same action. The buttons merely emit decided;
 * the card keeps its look until setEntry brings an entry in another phase. The status chip derives
 * its icon, text and colours from the same entry.
 */
#include "features/agent_chat/views/tool_card.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/typography.h"
#include "features/agent_chat/views/code_block.h"
#include "features/agent_chat/views/visible_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

using Glyph = ChatIcons::Glyph;

namespace {

constexpr int kChipHeight = 24;
constexpr int kChipIcon = 14;
constexpr int kChipPadX = 10;

QFont chipFont() { return Fonts::font(Fonts::inter, 12, 600); }

// An icon of the card's own drawing, not a control.
class GlyphView final : public QWidget {
public:
    GlyphView(Glyph glyph, int size, QColor color, QWidget* parent)
        : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ChatIcons::paint(p, m_glyph, QRectF(rect()), m_size, m_color);
    }

private:
    Glyph m_glyph;
    int m_size;
    QColor m_color;
};

// The text colour goes into the palette's WindowText role. palette() is worked on as a copy, so it
// has to be set back to take effect.
PlainLabel* wrappedLabel(QWidget* parent, const QFont& font, const QColor& color, const char* name) {
    auto* label = new PlainLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

}  // namespace

// The phase decides first, and the result is read only for a finished call. The switches have no
// default label, so compilers that warn about unhandled enumerators point here when a phase or
// status is added.
StatusChip::Look StatusChip::lookFor(const ToolEntry& entry) {
    switch (entry.phase) {
    case ToolPhase::awaitingApproval:
        return {Glyph::Pending, QStringLiteral("Aguardando"), StatusRole::warning};
    case ToolPhase::running:
        return {Glyph::Sync, QStringLiteral("Executando"), StatusRole::info};
    case ToolPhase::done:
        break;
    }
    // Finished without a result counts as an error. This test must stay ahead of the switch below,
    // which dereferences the result.
    if (!entry.result) return {Glyph::Error, QStringLiteral("Erro"), StatusRole::danger};
    switch (entry.result->status) {
    case ToolExitStatus::ok:
        return {Glyph::CheckCircle, QStringLiteral("Concluído"), StatusRole::success};
    // A denied call and a cancelled one are kept apart: the first reads as blocked in the danger
    // colours, the second as refused in neutral ones.
    case ToolExitStatus::denied:
        return {Glyph::Block, QStringLiteral("Bloqueado"), StatusRole::danger};
    case ToolExitStatus::cancelled:
        return {Glyph::DoNotDisturb, QStringLiteral("Recusado"), StatusRole::neutral};
    case ToolExitStatus::timeout:
        return {Glyph::TimerOff, QStringLiteral("Timeout"), StatusRole::warning};
    case ToolExitStatus::error:
        break;
    }
    return {Glyph::Error, QStringLiteral("Erro"), StatusRole::danger};
}

StatusChip::StatusChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusChip"));
    // Fixed in both directions, so the chip keeps the size of its hint and the title beside it
    // takes the remaining width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setEntry(const ToolEntry& entry) {
    m_look = lookFor(entry);
    setAccessibleName(m_look.text);
    // The new text may need another width, so the layout is told; update() covers the case where
    // the size stays the same and only icon or colours change.
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const {
    const qreal text = QFontMetricsF(chipFont()).horizontalAdvance(m_look.text);
    return QSize(qCeil(2 * kChipPadX + kChipIcon + 6 + text), kChipHeight);
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Looked up at paint time from the role, so no colour is stored that could go stale.
    const StatusTone& tone = toneOf(DornellDesignSystemX::of(this).status(), m_look.role);
    p.setPen(Qt::NoPen);
    // Half the height as radius makes the ends full half circles: 24 high, less the inset, is 23,
    // so the radius is 11.5.
    p.setBrush(tone.ground);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    ChatIcons::paint(p, m_look.icon, QRectF(kChipPadX, 0, kChipIcon, height()), kChipIcon, tone.ink);
    p.setPen(tone.ink);
    p.setFont(chipFont());
    p.drawText(QRectF(kChipPadX + kChipIcon + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_look.text);
}

// Kinds without a label of their own show the action's tool name, so a tool called abc reads
// "FERRAMENTA (abc)".
QString ToolCard::toolLabel(const AgentAction& action) {
    switch (action.kind) {
    case AgentToolKind::powershell:
        return QStringLiteral("COMANDO NA MÁQUINA");
    case AgentToolKind::machineInfo:
        return QStringLiteral("COLETA DE INFORMAÇÕES");
    case AgentToolKind::unknown:
        break;
    }
    return QStringLiteral("FERRAMENTA (") + action.toolName() + QLatin1Char(')');
}

ToolCard::ToolCard(const ToolEntry& entry, const DornellAgent& agent, const ChatColors& colors, QWidget* parent)
    : QWidget(parent), m_entry(entry), m_colors(colors), m_layout(new QVBoxLayout(this)) {
    Q_UNUSED(agent);
    setObjectName(QStringLiteral("toolCard"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The frame is painted from kIndent on, so the left margin adds the indent to the padding;
    // change it together with paintEvent.
    m_layout->setContentsMargins(kIndent + kPadding, kPadding, kPadding, kPadding);
    m_layout->setSpacing(10);

    // Title row: terminal icon, label, chip.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new GlyphView(Glyph::Terminal, 18, colors.accent, this));
    m_title = new PlainLabel(toolLabel(entry.action), this);
    m_title->setObjectName(QStringLiteral("toolLabel"));
    QFont titleFont = Fonts::font(Fonts::inter, 11, 700);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_title->setFont(titleFont);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, colors.accentDeep);
    m_title->setPalette(tp);
    // Ignored keeps a long title from widening the card or pushing the chip out; the stretch of 1
    // still gives it all the spare width.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_title, 1);
    m_chip = new StatusChip(this);
    titleRow->addWidget(m_chip);
    m_layout->addLayout(titleRow);

    // What the assistant says about it, apart from the policy's verdict below.
    m_reason = wrappedLabel(this, Fonts::font(Fonts::inter, 13), colors.text, "assistantReason");
    m_reason->setAccessibleDescription(QStringLiteral("Motivo dado pelo assistente"));
    m_reason->setText(entry.action.reason);
    // A hidden widget takes no room in the layout, so an empty reason leaves no gap.
    m_reason->setVisible(!entry.action.reason.isEmpty());
    // The left margin makes room for the accent bar that paintEvent draws inside the label's own
    // area.
    m_reason->setContentsMargins(10, 0, 0, 0);
    m_layout->addWidget(m_reason);

    // The block shows what VisibleText::command returns, not the raw string. It sits above the
    // approval row, so the command is in view when the user answers.
    m_command = new CodeBlock(VisibleText::command(entry.action.command), colors.dark, std::nullopt, this);
    m_command->setObjectName(QStringLiteral("commandBlock"));
    m_command->setVisible(!entry.action.command.isEmpty());
    m_layout->addWidget(m_command);

    // The policy's verdict and the two answers.
    m_approvalRow = new QWidget(this);
    // Verdict and buttons share one parent widget, so refresh can show or hide them together with
    // a single call.
    auto* approval = new QVBoxLayout(m_approvalRow);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->setSpacing(10);
    auto* verdictRow = new QHBoxLayout;
    verdictRow->setSpacing(8);
    verdictRow->addWidget(new GlyphView(Glyph::Shield, 16, DornellDesignSystemX::of(this).status().warning.strong, m_approvalRow),
                          0, Qt::AlignTop);
    m_verdict = wrappedLabel(m_approvalRow, Fonts::font(Fonts::inter, 13, 500), colors.text, "policyVerdict");
    m_verdict->setAccessibleDescription(QStringLiteral("Avaliação da política de comandos"));
    verdictRow->addWidget(m_verdict, 1);
    approval->addLayout(verdictRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    ChatButton::Look refuseLook;
    refuseLook.ink = colors.text;
    refuseLook.height = 36;
    refuseLook.padX = 16;
    m_refuse = new ChatButton(QStringLiteral("Recusar"), refuseLook, m_approvalRow);
    m_refuse->setObjectName(QStringLiteral("refuseButton"));
    ChatButton::Look runLook;
    runLook.icon = Glyph::PlayArrow;
    runLook.ink = Qt::white;
    runLook.fill = colors.accent;
    runLook.height = 36;
    runLook.padX = 16;
    runLook.iconSize = 18;
    runLook.textWeight = 600;
    m_run = new ChatButton(QStringLiteral("Executar"), runLook, m_approvalRow);
    m_run->setObjectName(QStringLiteral("runButton"));
    buttons->addWidget(m_refuse);
    buttons->addWidget(m_run);
    approval->addLayout(buttons);
    m_layout->addWidget(m_approvalRow);
    // Only reports the answer, false for refusing and true for running; whoever receives it has to
    // start or drop the call.
    connect(m_refuse, &QAbstractButton::clicked, this, [this] { Q_EMIT decided(false); });
    connect(m_run, &QAbstractButton::clicked, this, [this] { Q_EMIT decided(true); });

    m_runningRow = new QWidget(this);
    auto* running = new QHBoxLayout(m_runningRow);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(8);
    running->addWidget(new SmallSpinner(16, colors.accent, m_runningRow));
    m_runningText = new PlainLabel(QStringLiteral("Executando…"), m_runningRow);
    m_runningText->setObjectName(QStringLiteral("runningText"));
    m_runningText->setFont(Fonts::font(Fonts::inter, 13));
    QPalette rp = m_runningText->palette();
    rp.setColor(QPalette::WindowText, colors.muted);
    m_runningText->setPalette(rp);
    running->addWidget(m_runningText, 1);
    m_layout->addWidget(m_runningRow);

    // Starts empty, as the output is not known before the call is done; refresh fills it in.
    m_output = new CodeBlock(QString(), colors.dark, kOutputMaxHeight, this);
    m_output->setObjectName(QStringLiteral("outputBlock"));
    m_layout->addWidget(m_output);
    m_truncated = wrappedLabel(this, Fonts::font(Fonts::inter, 12), colors.muted, "truncatedNote");
    m_truncated->setText(QStringLiteral("Saída truncada."));
    m_layout->addWidget(m_truncated);

    // Comes last because refresh touches the chip and the rows created above.
    refresh();
}

void ToolCard::setEntry(const ToolEntry& entry) {
    m_entry = entry;
    refresh();
}

// Can be run any number of times: what is visible depends only on the current entry, apart from
// the focus, which moves when answered buttons are about to vanish.
void ToolCard::refresh() {
    const ToolEntry& e = m_entry;
    m_chip->setEntry(e);
    const bool waiting = e.phase == ToolPhase::awaitingApproval;
    if (waiting) {
        // The decision may be absent or carry no reason; a general request for approval then takes
        // its place.
        const QString reason = e.decision ? e.decision->reason : QString();
        m_verdict->setText(reason.isEmpty() ? QStringLiteral("Requer sua aprovação para executar.") : reason);
    } else if (m_approvalRow->isVisibleTo(this) && m_approvalRow->isAncestorOf(focusWidget())) {
        // The answered buttons go; the focus stays on the card, not lost.
        setFocus(Qt::OtherFocusReason);
    }
    // Hidden only after the focus has moved to the card: hiding a focused button first would let
    // Qt pass the focus on to some other widget.
    m_approvalRow->setVisible(waiting);
    m_runningRow->setVisible(e.phase == ToolPhase::running);
    // A finished call without a result shows no output block, and its error appears on the chip
    // alone. The truncation note below relies on this flag before it reads the result.
    const bool output = e.phase == ToolPhase::done && e.result;
    if (output) {
        // Empty output gets a note of its own, so the user sees that the command printed nothing.
        m_output->setText(e.result->output.isEmpty() ? QStringLiteral("(sem saída)")
                                                     : VisibleText::output(e.result->output));
    }
    m_output->setVisible(output);
    m_truncated->setVisible(output && e.result->truncated);
    // Rows have come or gone, so the height for the same width may differ and the parent has to
    // measure again.
    updateGeometry();
}

// The layout's total includes its margins, so nothing is added here.
int ToolCard::heightForWidth(int width) const { return m_layout->totalHeightForWidth(width); }

QSize ToolCard::sizeHint() const { return QSize(640, heightForWidth(640)); }

void ToolCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 pixel outline on whole pixels instead of smearing it over
    // two. The strip left of kIndent stays unpainted.
    const QRectF card = QRectF(rect()).adjusted(kIndent + 0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(path, m_colors.assistantBubble);
    QColor edge = m_colors.accent;
    edge.setAlphaF(m_colors.dark ? 0.35 : 0.25);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
    // The assistant's reason reads as a quote: a bar in the accent beside it.
    if (m_reason->isVisible()) {
        // The label is a direct child, so its geometry is already in the card's coordinates. The
        // bar stops 1 pixel short at both ends: a label 40 high gets a bar of 38.
        const QRect r = m_reason->geometry();
        p.fillRect(QRectF(r.left(), r.top() + 1, 3, r.height() - 2), m_colors.accent);
    }
}
