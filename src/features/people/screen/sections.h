#pragma once

#include "core/async/late_answer_guard.h"
#include "design_system/molecules/snack_bar.h"
#include "features/people/data/directory_user.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/state/people_lists.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AuthController;
class ChatButton;
class LazyCardColumn;
class PeopleRepository;
class PlainLabel;
class QAbstractScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class SmallSpinner;
struct DornellUser;

namespace people_screen {

// What the screen's sections share with it.
struct PeopleContext {
    PeopleRepository* repository = nullptr;
    OffboardingJobsNotifier* jobs = nullptr;
    OnLeaveNotifier* onLeave = nullptr;
    WorkerStatusProvider* worker = nullptr;
    AuthController* auth = nullptr;
    std::function<void(const QString&, SnackLook)> snack;
    std::function<void()> reloadLists;
    std::function<QDateTime()> now;

    const DornellUser* user() const;
};

// The worker's health: absent until a first status, then the last one,
// aged by the time since it was fetched, saying so when a later fetch failed.
class WorkerStatusBanner final : public QWidget {
    Q_OBJECT
public:
    explicit WorkerStatusBanner(WorkerStatusProvider& worker, QWidget* parent = nullptr);

    QString labelText() const;
    QString pendingText() const;
    bool staleShown() const;
    ChatButton* refreshButton() const { return m_refresh; }
    // Draws the status again (its age grows).
    void refresh();

private:
    WorkerStatusProvider& m_worker;
    QLabel* m_icon;
    PlainLabel* m_label;
    PlainLabel* m_pending;
    PlainLabel* m_stale;
    ChatButton* m_refresh;
    QTimer* m_ageing;
};

// Keeps the keyboard on a job's row while its list reloads: the section
// holds the focus while the row is away (or made anew) and hands it to the
// same job's row after, leaving the page where it stands; and the section
// keeps its height while a list on show loads again, so the page below
// does not move up.
class RowFocusKeeper {
public:
    // The focus on a row inside `list`: notes its job and stop and parks it on `section`.
    void park(QWidget* section, QWidget* list);
    // Hands a parked focus to the stop `stopOf` gives for the job and the
    // stop's name, when the focus is still parked on `section`.
    void handBack(QWidget* section, const std::function<QWidget*(const QString& jobId, const QString& stop)>& stopOf);
    void keepHeight(QWidget* section, const JobListState& state, bool rowsShown);

private:
    QString m_jobId;
    QString m_stop;
};

// One person on temporary block.
class LeaveRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> reactivate;
        std::function<void()> postpone;
        std::function<void()> toggle;
    };
    LeaveRow(const OffboardingJob& job, const QDate& today, bool allowed, Actions actions, QWidget* parent);

    // Whether the row shows this job as it would be made now.
    bool shows(const OffboardingJob& job, const QDate& today, bool allowed) const {
        return m_today == today && m_allowed == allowed && m_job == job;
    }
    const OffboardingJob& job() const { return m_job; }
    bool isHighlighted() const { return m_highlighted; }
    QString statusText() const;
    ChatButton* menuButton() const { return m_menu; }
    // The entries the menu offers now: value, label, enabled.
    struct Entry {
        QString value;
        QString label;
        bool enabled;
    };
    QList<Entry> entries() const;
    void choose(const QString& value);

protected:
    // The focus coming to the menu by keyboard scrolls the row into view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openMenu();

    OffboardingJob m_job;
    QDate m_today;
    bool m_allowed;
    Actions m_actions;
    bool m_highlighted = false;
    PlainLabel* m_status;
    ChatButton* m_menu;
};

// "Bloqueados temporariamente — reativação automática". Its rows stand in
// the page at their whole height, made only near the page's view and kept by
// job id across reloads.
class OnLeaveSection final : public QWidget {
    Q_OBJECT
public:
    using PersonAction = std::function<void(const DirectoryUser&)>;
    using JobAction = std::function<void(const OffboardingJob&)>;
    OnLeaveSection(PeopleContext& context, PersonAction reactivate, JobAction postpone, JobAction toggle, QWidget* parent);

    // The page that scrolls the section.
    void scrollWith(QAbstractScrollArea* page);
    // The rows placed near the view, in order.
    QList<LeaveRow*> rows() const;
    QString message() const;  // the muted line, when one shows

private:
    void rebuild();
    LeaveRow* rowAt(qsizetype index);

    PeopleContext& m_context;
    PersonAction m_reactivate;
    JobAction m_postpone;
    JobAction m_toggle;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    LazyCardColumn* m_list;
    // The list on show (shared with the notifier's), one per id; the rows
    // made so far by id.
    QList<OffboardingJob> m_jobs;
    QHash<QString, LeaveRow*> m_rows;
    QDate m_today;
    bool m_allowed = false;
    RowFocusKeeper m_focusKeeper;
};

// One job of the history. It paints its texts (the name, the detail line,
// the status chip and, unfolded, the steps): under the application's style
// sheet every widget shown costs about 9 KB, and a row of a label per text
// weighed 86 KB. Its widgets are the keyboard's stops (retry, copy, unfold)
// and the retry's spinner. What must outlive it (unfolded, a retry under
// way) is the history's, by job id: rows far out of view are given back.
class JobRow final : public QWidget {
    Q_OBJECT
public:
    JobRow(PeopleContext& context, const OffboardingJob& job, QWidget* parent);
    ~JobRow() override;

    const OffboardingJob& job() const { return m_job; }
    void setJob(const OffboardingJob& job);
    bool isExpanded() const { return m_expanded; }
    bool isRetrying() const { return m_retrying; }
    void setExpanded(bool expanded);
    void setRetrying(bool retrying);
    QString chipText() const;
    ChatButton* retryButton() const { return m_retry; }
    ChatButton* copyButton() const { return m_copy; }
    ChatButton* expandButton() const { return m_expand; }
    // Its keyboard stops, in reading order.
    QList<QWidget*> focusStops() const;
    // The step lines drawn while unfolded, and the note of a status the
    // steps contradict ("" when none is drawn).
    QStringList stepTexts() const;
    QString divergenceText() const;

    QString comprovante() const;
    QCoro::Task<void> copyComprovante();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void retryAsked();
    void expandedChanged(bool expanded);

protected:
    // The focus coming to a stop by keyboard scrolls the row into view.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Face;
    struct Steps;
    // The buttons this job and state call for, kept when they stay.
    void updateButtons();
    void placeButtons();
    void changed();
    int mainHeight() const;
    int buttonsWidth() const;
    const Face& faceAt(int width) const;
    const Steps& stepsAt(int width) const;
    bool canRetry() const;

    PeopleContext& m_context;
    OffboardingJob m_job;
    bool m_expanded = false;
    bool m_retrying = false;
    ChatButton* m_retry = nullptr;
    SmallSpinner* m_spinner = nullptr;
    ChatButton* m_copy = nullptr;
    ChatButton* m_expand = nullptr;
    // The line's texts and the unfolded steps, laid out at one width.
    mutable std::unique_ptr<Face> m_face;
    mutable std::unique_ptr<Steps> m_steps;
};

// "Histórico de ações": search, type filter and one row per job.
class HistorySection final : public QWidget {
    Q_OBJECT
public:
    HistorySection(PeopleContext& context, QWidget* parent);

    QLineEdit* searchField() const { return m_search; }
    QComboBox* typeFilter() const { return m_type; }
    ChatButton* clearButton() const { return m_clear; }
    bool followHintShown() const;
    QString message() const;
    QString countText() const;
    // The rows placed near the view, in order.
    QList<JobRow*> visibleRows() const;
    // The row of a job, once it was made (rows are made as they near the view).
    JobRow* rowFor(const QString& id) const { return m_rows.value(id); }
    LazyCardColumn* list() const { return m_list; }
    QString query() const { return m_query; }

    // Applies the query and the type filter to the rows on show.
    void applyFilter();

    // Retries the failed steps of a job, after a question.
    QCoro::Task<void> retry(QString id);

private:
    void rebuild();
    JobRow* rowAt(qsizetype index);
    bool giveBack(QWidget* card);
    bool isListed(const QString& id) const;

    PeopleContext& m_context;
    QLineEdit* m_search;
    ChatButton* m_clear;
    QComboBox* m_type;
    QWidget* m_hint;
    PlainLabel* m_message;
    PlainLabel* m_count;
    SmallSpinner* m_spinner;
    LazyCardColumn* m_list;
    // Every job once per id (the notifier's own list while its ids are
    // unique) and, at the same positions, the lower-cased texts the search
    // looks in; the positions of those passing the filter; the rows made so
    // far, kept by id until they are given back far out of view.
    QList<OffboardingJob> m_jobs;
    QList<QString> m_haystacks;
    QList<qsizetype> m_shown;
    QHash<QString, JobRow*> m_rows;
    // What a row shows beyond its job, by job id, made again with it: the
    // jobs unfolded, those whose retry question is open, those retrying.
    QSet<QString> m_expanded;
    QSet<QString> m_asking;
    QSet<QString> m_retrying;
    QString m_query;
    std::optional<JobType> m_filter;
    RowFocusKeeper m_focusKeeper;
    LateAnswerGuard m_answers;
};

}  // namespace people_screen
