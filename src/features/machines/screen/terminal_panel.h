#pragma once

#include "features/machines/data/machine_record.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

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

// What a console holds that outlives its view: the entries, the command
// under way and what was typed. A card far out of view is given back and its
// console's view with it; the list keeps the session by machine, a command's
// answer lands here, and the view made again shows it all.
class ConsoleSession final : public QObject {
    Q_OBJECT
public:
    // The kept history: past either bound the oldest entries go, and a line
    // at the top says how many went.
    static constexpr qsizetype kMaxEntries = 400;
    static constexpr qsizetype kMaxKeptChars = 1'000'000;

    explicit ConsoleSession(ConsoleServices services, QObject* parent = nullptr);

    const QList<TermLine>& lines() const { return m_lines; }
    qsizetype retiredCount() const { return m_retired; }
    bool isRunning() const { return m_running; }
    // Typed and not yet run, while no view shows it.
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& text) { m_draft = text; }

    // Runs `command` on `hostname` (this computer's when `local`); nothing
    // when it is blank or one runs.
    bool run(const QString& hostname, bool local, const QString& command);
    void clear();

Q_SIGNALS:
    // An entry was added at the end, and `retired` of the oldest went with it.
    void appended(qsizetype retired);
    void cleared();
    void runningChanged(bool running);

private:
    struct Outcome {
        QString text;
        bool isError = false;
    };
    // `ranBy`: who was signed in when the run started.
    static QCoro::Task<Outcome> execute(ConsoleServices services, QString hostname, bool local, QString command,
                                        QString ranBy);
    void append(TermLine line);

    ConsoleServices m_services;
    QList<TermLine> m_lines;
    qsizetype m_keptChars = 0;
    qsizetype m_retired = 0;
    bool m_running = false;
    QString m_draft;
};

// The command console of one machine's card, on a dark palette of its own in
// either theme: this computer's commands run here, any other machine's go
// through the back end. Every command is audited once, even when the console
// closed before it ended (its result is then dropped). What it shows is its
// session's, which may outlive it.
class TerminalPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0xFF0D1117;
    static constexpr QRgb kHeader = 0xFF161B22;
    static constexpr QRgb kCommandInk = 0xFF22C55E;
    static constexpr QRgb kErrorInk = 0xFFEF4444;
    static constexpr QRgb kOutputInk = 0xFFE6EDF3;
    static constexpr QRgb kMutedInk = 0xFF8B949E;
    static constexpr QRgb kRemoteBadge = 0xFFF59E0B;
    static constexpr int kMaxLinesHeight = 240;
    static constexpr qsizetype kMaxEntries = ConsoleSession::kMaxEntries;
    static constexpr qsizetype kMaxKeptChars = ConsoleSession::kMaxKeptChars;

    // A console with a session of its own.
    TerminalPanel(const MachineRecord& record, ConsoleServices services, QWidget* parent = nullptr);
    // The view of a kept session, showing what it holds.
    TerminalPanel(const MachineRecord& record, std::shared_ptr<ConsoleSession> session, QWidget* parent = nullptr);
    ~TerminalPanel() override;

    // The card's record after a refresh; the console goes on as it was.
    void setRecord(const MachineRecord& record);
    // This computer's own card: the host names equal ignoring case.
    bool isLocalMachine() const;

    const std::shared_ptr<ConsoleSession>& session() const { return m_session; }
    // The entries kept, oldest first, and how many older ones were retired.
    const QList<TermLine>& lines() const { return m_session->lines(); }
    qsizetype retiredCount() const { return m_session->retiredCount(); }
    bool isRunning() const { return m_session->isRunning(); }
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
    void build();
    void showLine(const TermLine& line, bool first);
    void showRetired(qsizetype count);
    void showAll();
    void showState();
    void fitHeight(qreal documentHeight);
    void showRunning(bool running);
    void refreshHeader();
    void scrollDown();

    MachineRecord m_record;
    std::shared_ptr<ConsoleSession> m_session;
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
