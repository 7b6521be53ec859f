#include "features/machines/screen/terminal_panel.h"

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
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "features/machines/screen/machine_pieces.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "widgets/focus_hold.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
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

#include <cmath>

namespace machines_screen {

namespace {

const QString kTerminalTool = QStringLiteral("terminal_local");
const QString kRemoteTool = QStringLiteral("terminal_remoto");

QFont mono(int pixelSize, int weight = QFont::Normal) {
    QFont font = Fonts::font(Fonts::jetBrainsMono, pixelSize, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// One entry is one block of the view: its line breaks become breaks inside
// the block, and the document's own frame marks cannot start another.
QString asOneBlock(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
        else if (c == QChar(0xFDD0) || c == QChar(0xFDD1)) c = QChar::ReplacementCharacter;
    }
    return text;
}

QString retiredNotice(qsizetype count) {
    if (count == 1) return QStringLiteral("… 1 entrada mais antiga foi retirada do console.");
    return QStringLiteral("… %1 entradas mais antigas foram retiradas do console.").arg(count);
}

// A remote machine's output past the local runs' bound, cut here and marked
// as cut by this console, not by the machine.
QString boundedRemoteOutput(QString output) {
    const qsizetype limit = CommandExecutor::defaultMaxOutputChars;
    if (output.size() <= limit) return output;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QString mark = QStringLiteral("\n…[resposta cortada pelo console: os primeiros %1 de %2 caracteres]")
                             .arg(brazil.toString(limit), brazil.toString(output.size()));
    output.truncate(wholeCharacterPrefixLength(output, limit));
    return output + mark;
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
        p.setClipPath(clip);
        p.fillRect(rect(), QColor::fromRgba(TerminalPanel::kBackground));
        if (header) p.fillRect(QRect(0, 0, width(), header->geometry().bottom() + 1), QColor::fromRgba(TerminalPanel::kHeader));
        p.setClipping(false);
        p.setPen(QPen(QColor(0x30, 0x36, 0x3D), 1));
        p.setBrush(Qt::NoBrush);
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

// --- ConsoleSession

ConsoleSession::ConsoleSession(ConsoleServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

bool ConsoleSession::run(const QString& hostname, bool local, const QString& command) {
    if (command.isEmpty() || m_running) return false;
    append({QStringLiteral("> ") + command, true, false});
    m_running = true;
    Q_EMIT runningChanged(true);
    // Who ran it is who was signed in now, not when the answer lands.
    const QString ranBy = m_services.userEmail ? m_services.userEmail() : QString();
    // The answer lands in the session, whether or not a view shows it now.
    QCoro::connect(execute(m_services, hostname, local, command, ranBy), this, [this](const Outcome& outcome) {
        append({outcome.text, false, outcome.isError});
        m_running = false;
        Q_EMIT runningChanged(false);
    });
    return true;
}

void ConsoleSession::clear() {
    m_lines.clear();
    m_keptChars = 0;
    m_retired = 0;
    Q_EMIT cleared();
}

void ConsoleSession::append(TermLine line) {
    m_keptChars += line.text.size();
    m_lines.append(std::move(line));
    qsizetype count = 0;
    while (m_lines.size() > 1 && (m_lines.size() > kMaxEntries || m_keptChars > kMaxKeptChars)) {
        m_keptChars -= m_lines.first().text.size();
        m_lines.removeFirst();
        ++count;
    }
    m_retired += count;
    Q_EMIT appended(count);
}

// --- TerminalPanel

TerminalPanel::TerminalPanel(const MachineRecord& record, ConsoleServices services, QWidget* parent)
    : TerminalPanel(record, std::make_shared<ConsoleSession>(std::move(services)), parent) {}

TerminalPanel::TerminalPanel(const MachineRecord& record, std::shared_ptr<ConsoleSession> session, QWidget* parent)
    : QWidget(parent), m_record(record), m_session(std::move(session)) {
    build();
    connect(m_session.get(), &ConsoleSession::appended, this, [this](qsizetype retired) {
        // The first block of the view when nothing stood before it.
        showLine(m_session->lines().last(), m_session->lines().size() == 1 && retired == 0);
        if (retired > 0) showRetired(retired);
        showState();
        scrollDown();
    });
    connect(m_session.get(), &ConsoleSession::cleared, this, [this] {
        m_view->document()->clear();
        m_view->setFixedHeight(0);
        showState();
    });
    connect(m_session.get(), &ConsoleSession::runningChanged, this, &TerminalPanel::showRunning);
    showAll();
    m_input->setText(m_session->draft());
    m_session->setDraft(QString());
    if (m_session->isRunning()) showRunning(true);
}

// What was typed stays with the session for the next view.
TerminalPanel::~TerminalPanel() {
    if (m_session && m_input) m_session->setDraft(m_input->text());
}

void TerminalPanel::build() {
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
    dark.setColor(QPalette::PlaceholderText, QColor::fromRgba(kMutedInk));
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
    QPalette muted = dark;
    muted.setColor(QPalette::WindowText, QColor::fromRgba(kMutedInk));
    m_title->setPalette(muted);
    headerRow->addWidget(m_title);
    m_badge = new QLabel(QStringLiteral("REMOTO"), header);
    m_badge->setObjectName(QStringLiteral("remoteBadge"));
    QFont badgeFont = mono(10, QFont::Bold);
    m_badge->setFont(badgeFont);
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
                               .arg(css(QColor::fromRgba(kRemoteBadge)), css(withAlpha(QColor::fromRgba(kRemoteBadge), 0.18))));
    headerRow->addWidget(m_badge);
    headerRow->addStretch(1);
    m_clear = new LinkButton(QStringLiteral("limpar"), QColor::fromRgba(kMutedInk), header);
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
    m_view->setCursorWidth(0);
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(mono(12));
    m_view->setPalette(dark);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->document()->setDocumentMargin(10);
    // Nothing is typed into the lines: an undo history would keep every
    // entry ever shown, and stop the document from giving back what it drops.
    m_view->document()->setUndoRedoEnabled(false);
    connect(m_view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                if (!m_session->lines().isEmpty()) fitHeight(size.height());
            });
    m_view->setVisible(false);
    m_view->setFixedHeight(0);
    // The lines are a keyboard stop (their text is selectable), so they show the ring too.
    FocusRing::attach(m_view, 4, [] { return FocusRing::brandColor(); });
    column->addWidget(m_view);

    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 8, 8, 8);
    inputRow->setSpacing(4);
    auto* prompt = new QLabel(QStringLiteral("❯ "), frame);
    prompt->setFont(mono(13, QFont::Bold));
    QPalette promptInk = dark;
    promptInk.setColor(QPalette::WindowText, QColor::fromRgba(kCommandInk));
    prompt->setPalette(promptInk);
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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    refreshHeader();
}

// Every kept entry at once, as a view made again over its session shows them.
void TerminalPanel::showAll() {
    const QList<TermLine>& lines = m_session->lines();
    if (m_session->retiredCount() > 0) {
        QTextCharFormat noticeFormat;
        noticeFormat.setForeground(QColor::fromRgba(TerminalPanel::kMutedInk));
        QTextCursor notice(m_view->document());
        notice.insertText(retiredNotice(m_session->retiredCount()), noticeFormat);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) showLine(lines[i], i == 0 && m_session->retiredCount() == 0);
    showState();
    if (!lines.isEmpty()) scrollDown();
}

void TerminalPanel::setRecord(const MachineRecord& record) {
    m_record = record;
    refreshHeader();
}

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
    m_clear->setVisible(!m_session->lines().isEmpty());
}

void TerminalPanel::run() {
    // Decided again now, from the card's record.
    if (!m_session->run(m_record.hostname, isLocalMachine(), m_input->text().trimmed())) return;
    m_input->clear();
}

QCoro::Task<ConsoleSession::Outcome> ConsoleSession::execute(ConsoleServices services, QString hostname, bool local,
                                                           QString command, QString ranBy) {
    Outcome outcome;
    // A local run always gives a text, whatever its exit: only a remote call
    // that fails is an error.
    ToolExitStatus status = ToolExitStatus::ok;
    if (local) {
        const CommandOutput output = co_await services.executor->run(command, services.timeLimit);
        const QString text = output.combined();
        outcome.text = text.isEmpty() ? QStringLiteral("(sem output)") : text;
    } else {
        try {
            const QString output = boundedRemoteOutput(co_await services.repository->sendRemoteCommand(hostname, command));
            outcome.text = output.isEmpty() ? QStringLiteral("(sem output)") : output;
        } catch (const std::exception& e) {
            outcome.text = QStringLiteral("[ERRO] ") + failureText(e);
            outcome.isError = true;
            status = ToolExitStatus::error;
        }
    }
    // Written whether or not the console is still open to show the result,
    // but only while the person who ran it is still the one signed in: the
    // post goes with the session of its moment, never another person's.
    const QString signedInNow = services.userEmail ? services.userEmail() : QString();
    if (signedInNow.compare(ranBy, Qt::CaseInsensitive) != 0) {
        qCDebug(lcApp).noquote() << "console audit of" << command << "on" << hostname << "dropped:"
                                 << (signedInNow.isEmpty() ? QStringLiteral("signed out before the answer")
                                                           : QStringLiteral("another person signed in before the answer"));
        co_return outcome;
    }
    const QDateTime now = services.clock->now();
    AgentAuditEntry entry;
    entry.actionId = QStringLiteral("term_") + QString::number(now.toMSecsSinceEpoch());
    entry.tool = local ? kTerminalTool : kRemoteTool;
    entry.command = command;
    entry.reason = QStringLiteral("Terminal admin (") + hostname + u')';
    entry.verdict = PolicyVerdict::needsApproval;
    entry.status = status;
    entry.approvedByUser = true;
    entry.user = ranBy.isEmpty() ? QStringLiteral("desconhecido") : ranBy;
    entry.chatId = QStringLiteral("terminal");
    entry.hostname = hostname;
    entry.at = now;
    services.audit->record(entry);
    co_return outcome;
}

void TerminalPanel::clear() { m_session->clear(); }

// One entry as the last block of the view; only it is laid out, the rest of
// the document stays as it is.
void TerminalPanel::showLine(const TermLine& line, bool first) {
    QTextDocument* document = m_view->document();
    QTextCharFormat format;
    format.setForeground(QColor::fromRgba(line.isCommand ? kCommandInk : line.isError ? kErrorInk : kOutputInk));
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!first) cursor.insertBlock(QTextBlockFormat(), format);
    // Inserted as plain text: output is never read as markup.
    cursor.insertText(asOneBlock(line.text), format);
}

// The session retired `count` of its oldest entries: their blocks go, and the
// top line counts them all.
void TerminalPanel::showRetired(qsizetype count) {
    QTextDocument* document = m_view->document();
    const qsizetype before = m_session->retiredCount() - count;
    const int first = before > 0 ? 1 : 0;  // the notice stands before the entries
    QTextCursor cut(document->findBlockByNumber(first));
    cut.setPosition(document->findBlockByNumber(first + int(count)).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    QTextCharFormat noticeFormat;
    noticeFormat.setForeground(QColor::fromRgba(TerminalPanel::kMutedInk));
    QTextCursor notice(document->firstBlock());
    if (first == 1) {
        notice.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        notice.insertText(retiredNotice(m_session->retiredCount()), noticeFormat);
    } else {
        notice.insertText(retiredNotice(m_session->retiredCount()), noticeFormat);
        notice.insertBlock(QTextBlockFormat(), noticeFormat);
    }
}

void TerminalPanel::showState() {
    const bool any = !m_session->lines().isEmpty();
    m_view->setVisible(any);
    m_clear->setVisible(any);
    if (!any) return;
    QTextDocument* document = m_view->document();
    // Setting a width lays the whole document out again: only when it changed.
    const int width = m_view->viewport()->width() > 50 ? m_view->viewport()->width() : this->width() - 20;
    if (!qFuzzyCompare(document->textWidth(), qreal(width))) document->setTextWidth(width);
    // Once the lines stand at their most, a longer document changes nothing
    // here; a shorter one (a wider view) reports its size itself.
    if (m_view->maximumHeight() < kMaxLinesHeight) fitHeight(document->size().height());
}

void TerminalPanel::fitHeight(qreal documentHeight) {
    m_view->setFixedHeight(std::min(int(documentHeight) + 2, kMaxLinesHeight));
}

void TerminalPanel::showRunning(bool running) {
    // The keyboard on the field or the send button stays with the console
    // while the field is disabled, and is back in the field after, with what
    // was typed meanwhile.
    if (running && (m_input->hasFocus() || m_send->hasFocus())) FocusHold::hold(m_input);
    m_input->setEnabled(!running);
    m_input->setPlaceholderText(running ? QStringLiteral("executando…") : QStringLiteral("Digite um comando PowerShell…"));
    m_spinner->setVisible(running);
    m_send->setVisible(!running);
    if (!running) m_input->insert(FocusHold::takeTypedAhead(m_input));
}

void TerminalPanel::scrollDown() {
    QTimer::singleShot(0, this, [this] {
        if (!m_view->isVisible()) return;
        QScrollBar* bar = m_view->verticalScrollBar();
        if (m_scroll) m_scroll->stop();
        const int duration = Motion::scaled(150);
        if (duration == 0) {
            bar->setValue(bar->maximum());
            return;
        }
        auto* animation = new QVariantAnimation(this);
        m_scroll = animation;
        // Towards the end as it stands at each step: the document may report
        // its new size after the animation began; and at the end itself.
        const int start = bar->value();
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(duration);
        animation->setEasingCurve(Motion::easeOut());
        connect(animation, &QVariantAnimation::valueChanged, bar, [bar, start](const QVariant& v) {
            bar->setValue(start + int(std::lround((bar->maximum() - start) * v.toDouble())));
        });
        connect(animation, &QAbstractAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

}  // namespace machines_screen
