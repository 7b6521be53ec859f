#pragma once

#include "features/machines/machine_record.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class AgentAudit;
class BackendMachineRepository;
class ChatButton;
class Clock;
class CommandExecutor;
class QLabel;
class QLineEdit;
class QTextEdit;
class QVariantAnimation;
class SmallSpinner;

namespace machines_screen {

class LinkButton;

// What a console runs its commands through. The console runs what its own
// operator typed; nothing a server sends is ever run here.
struct ConsoleServices {
    const CommandExecutor* executor = nullptr;        // this computer's commands
    BackendMachineRepository* repository = nullptr;   // every other machine's
    AgentAudit* audit = nullptr;
    const Clock* clock = nullptr;
    // The signed-in user's e-mail, empty when nobody is signed in.
    std::function<QString()> userEmail;
    std::chrono::milliseconds timeLimit{std::chrono::seconds(20)};
};

// One entry of a console: a typed command, an output, or a failure.
struct TermLine {
    QString text;
    bool isCommand = false;
    bool isError = false;
    bool operator==(const TermLine&) const = default;
};

// The command console of one machine's card, on a dark palette of its own in
// either theme: this computer's commands run here, any other machine's go
// through the back end. Every command is audited once, even when the console
// closed before it ended (its result is then dropped).
class TerminalPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0xFF0D1117;
    static constexpr QRgb kHeader = 0xFF161B22;
    static constexpr QRgb kCommandInk = 0xFF22C55E;
    static constexpr QRgb kErrorInk = 0xFFEF4444;
    static constexpr QRgb kOutputInk = 0xFFE6EDF3;
    static constexpr QRgb kRemoteBadge = 0xFFF59E0B;
    static constexpr int kMaxLinesHeight = 240;
    // The kept history: past either bound the oldest entries go, and a line
    // at the top says how many went.
    static constexpr qsizetype kMaxEntries = 400;
    static constexpr qsizetype kMaxKeptChars = 1'000'000;

    TerminalPanel(const MachineRecord& record, ConsoleServices services, QWidget* parent = nullptr);

    // The card's record after a refresh; the console goes on as it was.
    void setRecord(const MachineRecord& record);
    // This computer's own card: the host names equal ignoring case.
    bool isLocalMachine() const;

    // The entries kept, oldest first, and how many older ones were retired.
    const QList<TermLine>& lines() const { return m_lines; }
    qsizetype retiredCount() const { return m_retired; }
    bool isRunning() const { return m_running; }
    QLineEdit* input() const { return m_input; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* remoteBadge() const { return m_badge; }
    LinkButton* clearButton() const { return m_clear; }
    ChatButton* sendButton() const { return m_send; }
    QTextEdit* lineView() const { return m_view; }
    // The first and last stops of the console for the keyboard.
    QList<QWidget*> focusStops() const;

    // Runs the typed command; nothing when it is blank or one runs.
    void run();
    void clear();

private:
    struct Outcome {
        QString text;
        bool isError = false;
    };
    // `ranBy`: who was signed in when the run started.
    static QCoro::Task<Outcome> execute(ConsoleServices services, QString hostname, bool local, QString command,
                                        QString ranBy);

    void append(TermLine line);
    void retireOldest();
    void showState();
    void fitHeight(qreal documentHeight);
    void setRunning(bool running);
    void refreshHeader();
    void scrollDown();

    MachineRecord m_record;
    ConsoleServices m_services;
    QList<TermLine> m_lines;
    qsizetype m_keptChars = 0;
    qsizetype m_retired = 0;
    bool m_running = false;
    bool m_refocus = false;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    LinkButton* m_clear = nullptr;
    QTextEdit* m_view = nullptr;
    QLineEdit* m_input = nullptr;
    ChatButton* m_send = nullptr;
    SmallSpinner* m_spinner = nullptr;
    QPointer<QVariantAnimation> m_scroll;
};

}  // namespace machines_screen
