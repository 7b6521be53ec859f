/*
 * Declares the widget that holds an account action's form and the lists below it. Its
 * collaborators arrive together in one struct, and the form's state lives in a few members: the
 * action, the chosen addresses and two dates, which the plain getters read without touching the
 * page. The getters for the page's parts go through built() first, because those pointers start
 * null and the page is put together in stages. Work that has to wait, such as searching, asking
 * and queueing, is declared as coroutines that return QCoro tasks.
 */
#pragma once

#include "core/async/late_answer_guard.h"
#include "features/people/data/directory_user.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/screen/sections.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

// Forward declarations are enough here because the getters only hand pointers on. Code that calls
// a method on one of these needs the type's own header.
class AuthController;
class ChatButton;
class Clock;
class IdleSteps;
class OffboardingJobsNotifier;
class OnLeaveNotifier;
class PeopleRepository;
class PlainLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SmallSpinner;
class WorkerStatusProvider;

// What the people screen stands on.
struct PeopleScreenDeps {
    // Plain pointers that this struct doesn't delete: whoever fills it in keeps the objects alive
    // for as long as the screen uses them.
    PeopleRepository* repository = nullptr;
    OffboardingJobsNotifier* jobs = nullptr;
    OnLeaveNotifier* onLeave = nullptr;
    WorkerStatusProvider* worker = nullptr;
    AuthController* auth = nullptr;
    Clock* clock = nullptr;  // none: the system's
    // May be left empty, and calling an empty std::function throws, so test it before the call.
    std::function<void()> back;
    // The follow-up's period while a job is queued or running.
    std::chrono::milliseconds followUpPeriod{8000};
};

namespace people_screen {
class ActionCard;
class ResultLine;
}  // namespace people_screen

// "Gente & Gestão": choose an account action, gather the people, confirm and
// queue one job per person; below, the worker's health, the people on
// temporary block and the history, reloaded while jobs are in progress.
class PeopleScreen final : public QWidget {
    Q_OBJECT
public:
    explicit PeopleScreen(PeopleScreenDeps deps, QWidget* parent = nullptr);
    ~PeopleScreen() override;

    // What the form holds.
    std::optional<JobType> action() const { return m_action; }
    // This is the live list, not a copy. Copy it before looping if the loop's body can change the
    // selection, for instance through removeSelected().
    const QStringList& selected() const { return m_selected; }
    std::optional<QDate> returnDate() const { return m_returnDate; }
    std::optional<QDate> startDate() const { return m_startDate; }
    const QList<DirectoryUser>& results() const { return m_results; }
    bool isFollowingUp() const;

    // Finishes building the page now (its frame shows first, its parts
    // follow in idle turns): whoever asks for a part needs it there.
    void built() const;

    // Unlike the getters for the page's parts, this one doesn't finish the page first, so it gives
    // the pointer as it stands now.
    SnackBar* snackBar() const { return m_snack; }
    people_screen::ActionCard* card(JobType type) const;
    // built() has to run before the member is read: read the other way round, a caller early in
    // the page's life would get null.
    QWidget* targetPanel() const { built();
        return m_panel; }
    QLineEdit* searchField() const { built();
        return m_searchField; }
    ChatButton* searchButton() const { built();
        return m_searchButton; }
    QPlainTextEdit* pasteBox() const { built();
        return m_pasteBox; }
    ChatButton* addPastedButton() const { built();
        return m_addPasted; }
    QPlainTextEdit* reasonBox() const { built();
        return m_reason; }
    QLineEdit* forwardField() const { built();
        return m_forward; }
    ChatButton* startButton() const { built();
        return m_startButton; }
    ChatButton* returnButton() const { built();
        return m_returnButton; }
    ChatButton* executeButton() const { built();
        return m_execute; }
    QList<people_screen::ResultLine*> resultLines() const;
    people_screen::WorkerStatusBanner* banner() const { built();
        return m_banner; }
    people_screen::OnLeaveSection* onLeaveSection() const { built();
        return m_onLeave; }
    people_screen::HistorySection* historySection() const { built();
        return m_history; }

    void pickAction(JobType type);
    void choose(const DirectoryUser& person);
    void removeSelected(const QString& email);
    QCoro::Task<void> search();
    void addPasted();
    QCoro::Task<void> pickStartDate();
    QCoro::Task<void> pickReturnDate();
    QCoro::Task<void> execute();
    // The person is taken by value, as the jobs are below, because a coroutine keeps its
    // parameters in its own frame. A reference could dangle once the caller goes on while this
    // waits.
    QCoro::Task<void> reactivate(DirectoryUser person);
    QCoro::Task<void> postpone(OffboardingJob job);
    QCoro::Task<void> toggleAuto(OffboardingJob job);

    void snack(const QString& text, SnackLook look = SnackLook::Neutral);
    void reloadLists();

private:
    QCoro::Task<bool> confirmDialog();
    void ajustarAcompanhamento(bool inProgress);
    void followUpTick();
    QWidget* buildTargetPanel(QWidget* parent);
    void refreshPanel();
    void refreshResults();
    void refreshSelected();
    QDateTime now() const;

    PeopleScreenDeps m_deps;
    people_screen::PeopleContext m_context;
    IdleSteps* m_build = nullptr;
    SnackBar* m_snack = nullptr;
    QScrollArea* m_scroll = nullptr;
    people_screen::WorkerStatusBanner* m_banner = nullptr;
    QList<people_screen::ActionCard*> m_cards;
    // These pointers start null and don't clear themselves when a widget is deleted, so code that
    // may run before the page is complete has to call built() or test them.
    QWidget* m_panel = nullptr;
    PlainLabel* m_panelCaption = nullptr;
    QLineEdit* m_searchField = nullptr;
    ChatButton* m_searchButton = nullptr;
    SmallSpinner* m_searchSpinner = nullptr;
    QScrollArea* m_resultsArea = nullptr;
    QWidget* m_resultsBox = nullptr;
    QPlainTextEdit* m_pasteBox = nullptr;
    ChatButton* m_addPasted = nullptr;
    QWidget* m_selectedBox = nullptr;
    PlainLabel* m_selectedCount = nullptr;
    QWidget* m_chips = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    QWidget* m_datesRow = nullptr;
    ChatButton* m_startButton = nullptr;
    ChatButton* m_returnButton = nullptr;
    ChatButton* m_blockNow = nullptr;
    QWidget* m_forwardBox = nullptr;
    QLineEdit* m_forward = nullptr;
    ChatButton* m_execute = nullptr;
    people_screen::OnLeaveSection* m_onLeave = nullptr;
    people_screen::HistorySection* m_history = nullptr;

    // Empty means no action is chosen, which is different from any value of JobType. The two dates
    // below work the same way.
    std::optional<JobType> m_action;
    QStringList m_selected;
    std::optional<QDate> m_returnDate;
    std::optional<QDate> m_startDate;
    bool m_searching = false;
    bool m_executing = false;
    QList<DirectoryUser> m_results;
    QList<people_screen::ResultLine*> m_lines;
    QStringList m_chipsShown;
    quint64 m_searchesStarted = 0;
    quint64 m_searchShown = 0;
    QTimer* m_acompanhamento = nullptr;
    // Declared last, so it is destroyed first, while the other members still exist. Keep it at the
    // end when adding fields.
    LateAnswerGuard m_answers;
};
