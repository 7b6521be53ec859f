/*
 * Runs commands typed into a dark console and shows them with their results. run() echoes the
 * command, locks the input and starts execute(), which runs it on this machine through the
 * executor or sends it to another through the repository; the result then comes back as one more
 * line and the input opens again. m_lines holds what is shown, and showLines() rebuilds the view
 * from it after each change. execute() works on copies and writes the audit entry itself, so it
 * does not depend on the panel still existing.
 */
#include "features/machines_screen/terminal_panel.h"

#include "core/text_cut.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/typography.h"
#include "features/agent_tools/agent_audit.h"
#include "features/agent_tools/command_executor.h"
#include "features/machines/machine_collector.h"
#include "features/machines/machine_repository.h"
#include "features/machines_screen/machine_pieces.h"
#include "platform/app_error.h"
#include "platform/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace machines_screen {

namespace {

const QString kTerminalTool = QStringLiteral("terminal_local");
const QString kRemoteTool = QStringLiteral("terminal_remoto");

QFont mono(int pixelSize, int weight = QFont::Normal) {
    QFont font = Fonts::font(Fonts::jetBrainsMono, pixelSize, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The audit's verdict of a local run: how it ended, not what it printed.
ToolExitStatus localStatus(const CommandOutput& output) {
    // A timeout is reported as such even if the run also counts as failed, so it is tested first.
    // An unset exit code counts as an error and must be ruled out before the code is read; 0 is ok
    // and 1 is an error.
    if (output.timedOut) return ToolExitStatus::timeout;
    if (output.failedToRun || !output.exitCode || *output.exitCode != 0) return ToolExitStatus::error;
    return ToolExitStatus::ok;
}

// A frame on the console's own dark colours, whatever the theme.
class DarkFrame final : public QWidget {
public:
    explicit DarkFrame(QWidget* parent) : QWidget(parent) {}
    QWidget* header = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        // The clip rounds the corners of both fills. It is lifted before the outline, which would
        // otherwise be trimmed at the edge.
        p.setClipPath(clip);
        p.fillRect(rect(), QColor::fromRgba(TerminalPanel::kBackground));
        // QRect::bottom() is the last row inside, so a header 34 high at the top ends at row 33,
        // and adding 1 makes the band 34 high.
        if (header) p.fillRect(QRect(0, 0, width(), header->geometry().bottom() + 1), QColor::fromRgba(TerminalPanel::kHeader));
        p.setClipping(false);
        p.setPen(QPen(QColor(0x30, 0x36, 0x3D), 1));
        p.setBrush(Qt::NoBrush);
        // A 1 pixel pen is centred on its path, so the half-pixel inset puts the line on whole
        // pixels inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

class TerminalIcon final : public QWidget {
public:
    explicit TerminalIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ChatIcons::paint(p, ChatIcons::Glyph::Terminal, QRectF(rect()), 16, QColor::fromRgba(TerminalPanel::kCommandInk));
    }
};

}  // namespace

TerminalPanel::TerminalPanel(const MachineRecord& record, ConsoleServices services, QWidget* parent)
    : QWidget(parent), m_record(record), m_services(std::move(services)) {
    setObjectName(QStringLiteral("terminalPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new DarkFrame(this);
    outer->addWidget(frame);
    // The console keeps its own palette in either theme.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    dark.setColor(QPalette::Base, QColor::fromRgba(kBackground));
    dark.setColor(QPalette::Text, QColor::fromRgba(kOutputInk));
    dark.setColor(QPalette::WindowText, QColor::fromRgba(kOutputInk));
    dark.setColor(QPalette::PlaceholderText, QColor(0x8B, 0x94, 0x9E));
    dark.setColor(QPalette::Highlight, QColor(0x26, 0x4F, 0x78));
    dark.setColor(QPalette::HighlightedText, QColor::fromRgba(kOutputInk));
    frame->setPalette(dark);

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(frame);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 10, 6);
    headerRow->setSpacing(8);
    headerRow->addWidget(new TerminalIcon(header));
    m_title = new PlainLabel(header);
    m_title->setObjectName(QStringLiteral("terminalTitle"));
    m_title->setFont(mono(12));
    m_title->setStyleSheet(QStringLiteral("color: #8B949E;"));
    headerRow->addWidget(m_title);
    m_badge = new QLabel(QStringLiteral("REMOTO"), header);
    m_badge->setObjectName(QStringLiteral("remoteBadge"));
    QFont badgeFont = mono(10, QFont::Bold);
    m_badge->setFont(badgeFont);
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
                               .arg(css(QColor::fromRgba(kRemoteBadge)), css(withAlpha(QColor::fromRgba(kRemoteBadge), 0.18))));
    headerRow->addWidget(m_badge);
    headerRow->addStretch(1);
    m_clear = new LinkButton(QStringLiteral("limpar"), QColor(0x8B, 0x94, 0x9E), header);
    m_clear->setObjectName(QStringLiteral("clearConsoleButton"));
    connect(m_clear, &QAbstractButton::clicked, this, &TerminalPanel::clear);
    headerRow->addWidget(m_clear);
    column->addWidget(header);
    header->setFixedHeight(34);
    frame->header = header;

    m_view = new QTextEdit(frame);
    m_view->setObjectName(QStringLiteral("terminalLines"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selecting by keyboard would show a text cursor; width 0 hides it.
    m_view->setCursorWidth(0);
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(mono(12));
    m_view->setPalette(dark);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->document()->setDocumentMargin(10);
    m_view->setVisible(false);
    // The lines are a keyboard stop (their text is selectable), so they show the ring too.
    FocusRing::attach(m_view, 4, [] { return FocusRing::brandColor(); });
    column->addWidget(m_view);

    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 8, 8, 8);
    inputRow->setSpacing(4);
    auto* prompt = new QLabel(QStringLiteral("❯ "), frame);
    prompt->setFont(mono(13, QFont::Bold));
    prompt->setStyleSheet(QStringLiteral("color: %1;").arg(css(QColor::fromRgba(kCommandInk))));
    inputRow->addWidget(prompt);
    m_input = new QLineEdit(frame);
    m_input->setObjectName(QStringLiteral("terminalInput"));
    m_input->setFont(mono(13));
    m_input->setFrame(false);
    m_input->setPalette(dark);
    m_input->setPlaceholderText(QStringLiteral("Digite um comando PowerShell…"));
    m_input->setAccessibleName(QStringLiteral("Comando"));
    FocusRing::attach(m_input, 4, [] { return FocusRing::brandColor(); });
    connect(m_input, &QLineEdit::returnPressed, this, &TerminalPanel::run);
    inputRow->addWidget(m_input, 1);
    m_spinner = new SmallSpinner(16, QColor::fromRgba(kCommandInk), frame);
    m_spinner->setObjectName(QStringLiteral("terminalSpinner"));
    m_spinner->setVisible(false);
    inputRow->addWidget(m_spinner);
    m_send = ChatButton::headerIcon(frame, ChatIcons::Glyph::Send, QColor::fromRgba(kCommandInk),
                                    QStringLiteral("Executar"), "terminalSendButton");
    ChatButton::Look look = m_send->look();
    look.height = 32;
    look.iconSize = 18;
    m_send->setLook(look);
    connect(m_send, &QAbstractButton::clicked, this, &TerminalPanel::run);
    inputRow->addWidget(m_send);
    column->addLayout(inputRow);
    column->addStretch(1);
    // Maximum keeps the panel from growing past its size hint, so spare height in the card goes
    // elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    refreshHeader();
}

// Lines already shown stay. A command under way keeps the host it was started with, since
// execute() got its own copy; the next one uses the new record.
void TerminalPanel::setRecord(const MachineRecord& record) {
    m_record = record;
    refreshHeader();
}

// Compares without regard to case, so "PC-01" and "pc-01" are the same machine. The answer picks
// both the header's wording and the route a command takes.
bool TerminalPanel::isLocalMachine() const {
    return m_record.hostname.toLower() == MachineCollector::localHostname().toLower();
}

QList<QWidget*> TerminalPanel::focusStops() const {
    QList<QWidget*> stops;
    stops << m_clear << m_view << m_input << m_send;
    return stops;
}

void TerminalPanel::refreshHeader() {
    const bool local = isLocalMachine();
    m_title->setText((local ? QStringLiteral("PowerShell — ") : QStringLiteral("Remoto — ")) + m_record.hostname);
    m_badge->setVisible(!local);
    m_clear->setVisible(!m_lines.isEmpty());
}

void TerminalPanel::run() {
    const QString command = m_input->text().trimmed();
    // Enter and the send button both come here. Blank input is dropped, and m_running allows one
    // command at a time.
    if (command.isEmpty() || m_running) return;
    append({QStringLiteral("> ") + command, true, false});
    m_input->clear();
    setRunning(true);
    scrollDown();
    // Decided again now, from the card's record.
    QCoro::connect(execute(m_services, m_record.hostname, isLocalMachine(), command), this,
                   [this](const Outcome& outcome) {
                       // Passing `this` as the context ties this callback to the panel: once the
                       // panel is deleted it is not called, while execute() runs on to its end.
                       append({outcome.text, false, outcome.isError});
                       setRunning(false);
                       scrollDown();
                   });
}

// The arguments are taken by value because the coroutine is suspended while the command runs, and
// references could by then point into a deleted panel. The body touches no member of the panel
// either; keep it so.
QCoro::Task<TerminalPanel::Outcome> TerminalPanel::execute(ConsoleServices services, QString hostname, bool local,
                                                           QString command) {
    Outcome outcome;
    ToolExitStatus status = ToolExitStatus::ok;
    if (local) {
        const CommandOutput output = co_await services.executor->run(command, services.timeLimit);
        const QString text = output.combined();
        outcome.text = text.isEmpty() ? QStringLiteral("(sem output)") : text;
        // The exit code goes into the audit only: outcome.isError stays false for a local run, so
        // its output keeps the normal colour.
        status = localStatus(output);
    } else {
        try {
            QString output = co_await services.repository->sendRemoteCommand(hostname, command);
            // The same bound as a local run's output: the console stays responsive.
            if (output.size() > CommandExecutor::defaultMaxOutputChars)
                output = output.left(wholeCharacterPrefixLength(output, CommandExecutor::defaultMaxOutputChars)) +
                         QStringLiteral("\n…[saída truncada]");
            outcome.text = output.isEmpty() ? QStringLiteral("(sem output)") : output;
        } catch (const std::exception& e) {
            // A failed remote call becomes a line of text here, so control goes on to the audit
            // below and the failure is recorded too.
            outcome.text = QStringLiteral("[ERRO] ") + failureText(e);
            outcome.isError = true;
            status = ToolExitStatus::error;
        }
    }
    // Written whether or not the console is still open to show the result.
    const QDateTime now = services.clock->now();
    AgentAuditEntry entry;
    // The id and entry.at use the same moment, which is the end of the run and not its start. At
    // 5000 ms since the epoch the id is "term_5000".
    entry.actionId = QStringLiteral("term_") + QString::number(now.toMSecsSinceEpoch());
    entry.tool = local ? kTerminalTool : kRemoteTool;
    entry.command = command;
    entry.reason = QStringLiteral("Terminal admin (") + hostname + u')';
    entry.verdict = PolicyVerdict::needsApproval;
    entry.status = status;
    entry.approvedByUser = true;
    // A missing callback and an empty address both end as "desconhecido", so the entry's user is
    // not left blank.
    const QString email = services.userEmail ? services.userEmail() : QString();
    entry.user = email.isEmpty() ? QStringLiteral("desconhecido") : email;
    entry.chatId = QStringLiteral("terminal");
    entry.hostname = hostname;
    entry.at = now;
    services.audit->record(entry);
    co_return outcome;
}

// Empties the display only: a command under way is not stopped, and its result still appears as a
// new line.
void TerminalPanel::clear() {
    m_lines.clear();
    showLines();
}

void TerminalPanel::append(TermLine line) {
    m_lines.append(std::move(line));
    showLines();
}

// Rebuilds the document from m_lines, then fits the view's height to it. With no lines, the view
// and the clear link are hidden, and the header and input remain.
void TerminalPanel::showLines() {
    m_view->clear();
    QTextCursor cursor(m_view->document());
    bool first = true;
    for (const TermLine& line : m_lines) {
        // A new block goes between lines and not after the last, so three lines make two breaks
        // and no blank one trails.
        if (!first) cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setForeground(QColor::fromRgba(line.isCommand ? kCommandInk : line.isError ? kErrorInk : kOutputInk));
        // Inserted as plain text: output is never read as markup.
        cursor.insertText(line.text, format);
    }
    const bool any = !m_lines.isEmpty();
    m_view->setVisible(any);
    m_clear->setVisible(any);
    if (any) {
        // A view that was hidden until now may not have its width yet. A viewport of 50 pixels or
        // less is taken as such a case, and the width is estimated from the panel: 400 wide gives
        // 380.
        m_view->document()->setTextWidth(m_view->viewport()->width() > 50 ? m_view->viewport()->width() : width() - 20);
        const int height = int(m_view->document()->size().height()) + 2;
        // Grows with the text up to kMaxLinesHeight; beyond that the view scrolls.
        m_view->setFixedHeight(std::min(height, kMaxLinesHeight));
    }
}

void TerminalPanel::setRunning(bool running) {
    // The field gives its focus away while disabled, and takes it back after.
    if (running) m_refocus = m_input->hasFocus();
    m_running = running;
    // m_refocus had to be read before this line, because disabling the field takes its focus. When
    // the run ends, the field is enabled here before it is focused again below, as a disabled
    // widget cannot take the focus.
    m_input->setEnabled(!running);
    m_input->setPlaceholderText(running ? QStringLiteral("executando…") : QStringLiteral("Digite um comando PowerShell…"));
    m_spinner->setVisible(running);
    m_send->setVisible(!running);
    if (!running && m_refocus) m_input->setFocus(Qt::OtherFocusReason);
}

void TerminalPanel::scrollDown() {
    QPointer<TerminalPanel> self(this);
    // Waits for the event loop, so that the layout and the scroll range can catch up with the new
    // text. By then the console may have been closed or its lines cleared, hence the checks.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_view->isVisible()) return;
        QScrollBar* bar = self->m_view->verticalScrollBar();
        // Two animations on one bar would pull it both ways, so the earlier one stops first.
        if (self->m_scroll) self->m_scroll->stop();
        auto* animation = new QVariantAnimation(self);
        self->m_scroll = animation;
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->setDuration(Motion::scaled(150));
        animation->setEasingCurve(Motion::easeOut());
        connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

}  // namespace machines_screen
