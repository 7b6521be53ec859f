/*
 * Builds three parts of the people screen: the worker's status banner, the list of people on
 * temporary block and the searchable history of jobs. A notifier's change signal runs a section's
 * rebuild, which parks the keyboard focus, matches the made rows to the new jobs by id, tells a
 * lazy column to lay out or count again, and hands the focus back. The column asks rowAt for rows
 * as it needs them, so what must outlive a row (unfolded ids, questions and retries under way) is
 * held by the section. New jobs and indexes must be stored before the column is told, because
 * rowAt reads them. Actions travel the other way, from a row's button through callbacks or signals
 * to the section.
 */
#include "features/people/screen/sections.h"

#include "core/auth/auth_controller.h"
#include "core/async/detached.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/tokens/typography.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/drop_down.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/people/data/people_repository.h"
#include "features/people/state/people_texts.h"
#include "features/people/screen/pieces.h"
#include "platform/app_error.h"
#include "platform/clipboard.h"
#include "widgets/question_dialog.h"
#include "widgets/lazy_card_column.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStaticText>
#include <QTimer>
#include <QVBoxLayout>

namespace people_screen {

namespace {

QColor muted(const QWidget* w) { return DornellDesignSystemX::of(w).colors().onSurfaceVariant; }

PlainLabel* chip(const QString& value, const StatusTone& tone, QWidget* parent) {
    auto* label = new PlainLabel(value, parent);
    const Spacing space = DornellDesignSystemX::of(parent).space();
    // The two-string arg fills %1 and %2 in one pass; the later calls take the lowest markers
    // left, %3 and then %4. HexArgb keeps the alpha of a translucent ground, which the plain
    // colour name would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: %3px %4px; "
                                        "font-size: 11px; font-weight: 700;")
                             .arg(tone.ink.name(QColor::HexArgb), tone.ground.name(QColor::HexArgb))
                             .arg(space.xxs)
                             .arg(space.sm));
    return label;
}

// The jobs once per id, in their order: the list itself (shared, not
// copied) when its ids are already unique.
QList<OffboardingJob> uniqueById(const QList<OffboardingJob>& jobs) {
    QSet<QString> seen;
    seen.reserve(jobs.size());
    // Position of the first repeated id, or -1 while none repeats. For the ids a, b, a, c, b the
    // loop stops with 2, and `seen` holds a and b.
    qsizetype firstTwice = -1;
    for (qsizetype i = 0; i < jobs.size() && firstTwice < 0; ++i) {
        if (seen.contains(jobs[i].id)) firstTwice = i;
        else seen.insert(jobs[i].id);
    }
    if (firstTwice < 0) return jobs;
    // What stands before the first repeat is known to be unique and its ids are in `seen`, so the
    // copy starts with it and the loop goes on from the repeat: a, b, a, c, b becomes a, b, c. The
    // first job of an id wins.
    QList<OffboardingJob> once = jobs.first(firstTwice);
    for (qsizetype i = firstTwice; i < jobs.size(); ++i) {
        if (seen.contains(jobs[i].id)) continue;
        seen.insert(jobs[i].id);
        once << jobs[i];
    }
    return once;
}

// Keeps the rows of the jobs still listed, each given its job by `keep`; the
// others go.
template <typename Row, typename Keep>
void keepRows(QHash<QString, Row*>& rows, const QList<OffboardingJob>& jobs, Keep keep) {
    if (rows.isEmpty()) return;
    QHash<QString, Row*> kept;
    for (const OffboardingJob& job : jobs) {
        // take removes the entry, so what is left in `rows` after the loop belongs to jobs that
        // are gone. A job without a made row gives null and is skipped; rowAt makes its row when
        // the column asks.
        if (Row* row = rows.take(job.id)) {
            keep(row, job);
            kept.insert(job.id, row);
        }
    }
    for (Row* gone : std::as_const(rows)) {
        // Hidden at once so that it is not drawn again, but deleted in a later turn, in case one
        // of the row's own handlers is still on the stack.
        gone->hide();
        gone->deleteLater();
    }
    rows = std::move(kept);
}

// Drops `value` in a later turn of the event loop: the last copies of a long
// list are freed outside the frame that replaced it.
template <typename T>
void freeLater(QObject* context, T value) {
    if (value.isEmpty()) return;
    // The list moves into the lambda and is emptied when the timer fires. Data still shared with
    // another holder only loses one reference there. If `context` is destroyed first, the lambda
    // does not run and the list goes with it.
    QTimer::singleShot(0, context, [kept = std::move(value)]() mutable { kept = T(); });
}

// Scrolls `area` so that `want` (in its content's coordinates) shows, with a
// little room around it when it fits; a part taller than the view shows from
// `focus` (the focused stop) down.
void scrollToShow(QScrollArea* area, QRect want, const QRect& focus) {
    constexpr int kRoom = 6;
    const int view = area->viewport()->height();
    if (want.height() > view) want = focus;
    // The room is added only when the part and both margins fit: a part of 190 in a view of 200
    // would need 202, so it is shown without room.
    if (want.height() + 2 * kRoom <= view) want.adjust(0, -kRoom, 0, kRoom);
    // The content widget is moved up as the area scrolls, so its negated y is the content
    // coordinate at the view's top edge.
    const int top = -area->widget()->y();
    QScrollBar* bar = area->verticalScrollBar();
    // Moves by the least that brings the missing edge in. With a view of 200 at 100 to 299 and a
    // row at 290 to 349, the room makes the row 284 to 355, and the bar advances by 355 - 300 + 1
    // = 56. A part already in view leaves the bar alone.
    if (want.top() < top) bar->setValue(bar->value() - (top - want.top()));
    else if (want.bottom() >= top + view) bar->setValue(bar->value() + (want.bottom() - (top + view) + 1));
}

// Brings `row` into view in every scroll area it stands in, the innermost
// first; an outer one is given only the part an inner one shows.
void revealRow(QWidget* row, QWidget* focus) {
    // A section above that grew may not have pushed the rest down yet.
    settleLayoutsAbove(row);
    // The areas already dealt with, used to cut the row down to what they show once the walk
    // reaches an outer area.
    QList<QScrollArea*> inner;
    for (QWidget* w = row->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        // An area whose content does not hold the row cannot move it by scrolling, so it is passed
        // over.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(row)) continue;
        QWidget* content = area->widget();
        // Placing the cards near the new view may move the row: settle it.
        for (int pass = 0; pass < 3; ++pass) {
            // Mapped anew on each pass, because the scroll of the pass before may have made the
            // content place its cards again.
            QRect rect(row->mapTo(content, QPoint(0, 0)), row->size());
            QRect stop(focus->mapTo(content, QPoint(0, 0)), focus->size());
            // Clipped to each inner viewport as it stands now. Without this the outer page would
            // scroll towards a part of the row that an inner area cuts off.
            for (QScrollArea* in : std::as_const(inner)) {
                const QRect shown(in->viewport()->mapTo(content, QPoint(0, 0)), in->viewport()->size());
                rect &= shown;
                stop &= shown;
            }
            const int before = area->verticalScrollBar()->value();
            // A focused stop that is clipped away altogether gives an empty rectangle; the visible
            // part of the row then stands in for it.
            scrollToShow(area, rect, stop.isEmpty() ? rect : stop);
            // The bar did not move, so the row is where it should be and another pass would find
            // the same. The cap of three passes ends the loop even if the content keeps shifting.
            if (area->verticalScrollBar()->value() == before) break;
        }
        inner << area;
    }
}

// While set, focus given to a stop leaves the page where it is.
bool handingBack = false;

// A stop of `row` that the keyboard focused brings the row into view. A click
// lands on what is in view already, and scrolling under the pointer would
// move the button between press and release; a window or popup handing the
// focus back keeps the page where it was, and so does a section handing it
// back to a row after a reload.
void revealOnKeyboardFocus(QWidget* row, QObject* watched, QEvent* event) {
    // The filters are installed on the rows' own buttons, so `watched` is a widget and the cast
    // below holds. A setFocus with OtherFocusReason would pass the test of reasons, which is why
    // the hand-backs set handingBack around that call.
    if (event->type() != QEvent::FocusIn || handingBack) return;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        revealRow(row, static_cast<QWidget*>(watched));
}
}  // namespace

// Takes the keyboard off a row before a reload hides or deletes it, noting the job's id and the
// stop's object name. The section holds the focus meanwhile, so Qt does not pass it to some other
// widget. A second call during the same wait finds the focus on the section, outside `list`, and
// returns early, so the first note survives from the loading state to the answer.
void RowFocusKeeper::park(QWidget* section, QWidget* list) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !list->isAncestorOf(focus)) return;
    // Climbs from the focused button to the row that holds it; only LeaveRow and JobRow are
    // recognised, and other widgets on the way are passed over.
    for (QWidget* w = focus; w && w != list; w = w->parentWidget()) {
        QString id;
        if (auto* leave = qobject_cast<LeaveRow*>(w)) id = leave->job().id;
        else if (auto* job = qobject_cast<JobRow*>(w)) id = job->job().id;
        else continue;
        // An id and a name rather than pointers: the row may be deleted and made anew before
        // handBack looks for it.
        m_jobId = id;
        m_stop = focus->objectName();
        section->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// Call it after the rows are placed. `stopOf` turns the noted id and stop name into a widget, or
// null when that job has no usable row now. With nothing noted the call does nothing.
void RowFocusKeeper::handBack(QWidget* section, const std::function<QWidget*(const QString&, const QString&)>& stopOf) {
    if (m_jobId.isEmpty()) return;
    // The keyboard went elsewhere meanwhile: it stays there.
    if (QApplication::focusWidget() != section) {
        m_jobId.clear();
        return;
    }
    QWidget* stop = stopOf(m_jobId, m_stop);
    if (!stop || !stop->isVisible() || !stop->isEnabled()) return;  // kept for a later answer
    m_jobId.clear();
    // Set only around the setFocus, whose FocusIn would otherwise make the row's event filter
    // scroll the page. The old value comes back at the end of the scope.
    const QScopedValueRollback<bool> quiet(handingBack, true);
    stop->setFocus(Qt::OtherFocusReason);
}

// Holds the section at its present height while the rows are hidden for loading, so that what
// stands below does not jump up and back. Call it before the list is hidden, since both the height
// and `rowsShown` are read from the old view. If loading is reported twice, the rows are hidden by
// then, neither branch runs and the first minimum stands.
void RowFocusKeeper::keepHeight(QWidget* section, const JobListState& state, bool rowsShown) {
    if (!state.isLoading()) section->setMinimumHeight(0);
    else if (rowsShown) section->setMinimumHeight(section->height());
}

// Null both without a controller and with nobody signed in, so callers test one pointer. It points
// into the auth state and is no copy: use it at once rather than keep it.
const DornellUser* PeopleContext::user() const {
    if (!auth || !auth->state().user) return nullptr;
    return &*auth->state().user;
}

// ---------------------------------------------------------------------------
// The worker's banner

WorkerStatusBanner::WorkerStatusBanner(WorkerStatusProvider& worker, QWidget* parent)
    : QWidget(parent), m_worker(worker) {
    // The name is the selector of the style sheet that refresh sets, and WA_StyledBackground lets
    // a plain QWidget subclass paint the ground given there.
    setObjectName(QStringLiteral("workerBanner"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    // The black is only a starting ink: refresh sets the tone's own ink whenever there is a
    // status, and hides the banner when there is none.
    m_label = text(QString(), 13, 600, Qt::black, this);
    m_label->setObjectName(QStringLiteral("workerLabel"));
    m_label->setWordWrap(false);
    row->addWidget(m_label);
    m_pending = text(QString(), 12, 400, muted(this), this);
    m_pending->setObjectName(QStringLiteral("workerPending"));
    row->addWidget(m_pending);
    m_stale = text(QStringLiteral("· não atualizado — falha ao verificar"), 12, 400, muted(this), this);
    m_stale->setObjectName(QStringLiteral("workerStale"));
    row->addWidget(m_stale);
    row->addStretch(1);
    m_refresh = compactIcon(ChatIcons::Glyph::Sync, muted(this), QStringLiteral("Verificar novamente"), "workerRefresh", this);
    row->addWidget(m_refresh);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_worker.invalidate(); });
    connect(&m_worker, &WorkerStatusProvider::changed, this, &WorkerStatusBanner::refresh);
    // The age is the status's own plus the time since it was fetched.
    m_ageing = new QTimer(this);
    // Every five seconds the banner is drawn again from the provider, so an ageing status can
    // change its words and tone without a changed signal.
    m_ageing->setInterval(5000);
    connect(m_ageing, &QTimer::timeout, this, &WorkerStatusBanner::refresh);
    m_ageing->start();
    refresh();
}

void WorkerStatusBanner::refresh() {
    const std::optional<WorkerStatus> status = m_worker.current();
    // Without a status the whole banner goes and the rest is skipped, so the child labels keep
    // their old texts. labelText therefore tests the visibility before it answers.
    setVisible(status.has_value());
    if (!status) return;
    const StatusPalette palette = DornellDesignSystemX::of(this).status();
    // The online look is the base; the other two states replace the tone and the glyph together.
    StatusTone tone = palette.success;
    ChatIcons::Glyph glyph = ChatIcons::Glyph::CheckCircle;
    switch (status->state()) {
    case WorkerStatus::State::online: break;
    case WorkerStatus::State::late:
        tone = palette.warning;
        glyph = ChatIcons::Glyph::Sync;
        break;
    case WorkerStatus::State::noContact:
        tone = palette.danger;
        glyph = ChatIcons::Glyph::Block;
        break;
    }
    const QColor colour = tone.strong;
    m_icon->setPixmap(ChatIcons::pixmap(glyph, 20, colour, devicePixelRatioF()));
    m_label->setText(status->label());
    m_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(tone.ink.name()));
    m_pending->setVisible(status->pending >= 1);
    m_pending->setText(QString::number(status->pending) + QStringLiteral(" na fila"));
    m_stale->setVisible(m_worker.isStale());
    // The ground and the border are the strong colour at 8 and 35 percent, so the colour names
    // must carry the alpha.
    setStyleSheet(QStringLiteral("#workerBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(withAlpha(colour, 0.08).name(QColor::HexArgb), withAlpha(colour, 0.35).name(QColor::HexArgb)));
}

// isVisibleTo tells whether the banner would show if its parent did, so the answer also holds
// before the window is opened, when isVisible would be false.
QString WorkerStatusBanner::labelText() const { return isVisibleTo(parentWidget()) ? m_label->text() : QString(); }
QString WorkerStatusBanner::pendingText() const { return m_pending->isVisibleTo(this) ? m_pending->text() : QString(); }
bool WorkerStatusBanner::staleShown() const { return m_stale->isVisibleTo(this); }

// ---------------------------------------------------------------------------
// The people on temporary block

LeaveRow::LeaveRow(const OffboardingJob& job, const QDate& today, bool allowed, Actions actions, QWidget* parent)
    : QWidget(parent), m_job(job), m_today(today), m_allowed(allowed), m_actions(std::move(actions)) {
    // A leave row is drawn for one job, one day and one permission, and is not updated in place.
    // When shows() says that any of them differs, the section makes a new row.
    setObjectName(QStringLiteral("leaveRow"));
    setAttribute(Qt::WA_StyledBackground);
    const auto ds = DornellDesignSystemX::of(parent);
    const people_texts::LeaveLine line = people_texts::leaveLine(job, today);
    m_highlighted = line.highlighted;
    const StatusTone warning = ds.status().warning;
    const QColor amber = warning.strong;
    setStyleSheet(QStringLiteral("#leaveRow { border: 1px solid %1; border-radius: 10px; }")
                      .arg((m_highlighted ? amber : ds.colors().outlineVariant).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* name = text(job.displayName(), 14, 600, ds.colors().onSurface, this);
    name->setObjectName(QStringLiteral("leaveName"));
    column->addWidget(name);
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    auto* badge = chip(JobTypeX::shortLabel(job.type, job.typeWire), warning, this);
    badge->setObjectName(QStringLiteral("leaveBadge"));
    second->addWidget(badge);
    auto* back = text(QStringLiteral("retorno ") +
                          (job.returnDate ? people_texts::fmtDate(*job.returnDate) : QStringLiteral("sem data")),
                      12, 400, muted(this), this);
    back->setObjectName(QStringLiteral("leaveReturn"));
    second->addWidget(back);
    second->addStretch(1);
    column->addLayout(second);
    auto* third = new QHBoxLayout;
    third->setSpacing(6);
    // Later tests win: muted by default, fainter when the automatic return is cancelled, and amber
    // for a highlighted line even if it is also cancelled.
    QColor statusColour = muted(this);
    if (job.autoReactivateCancelled) statusColour = withAlpha(statusColour, 0.7);
    if (m_highlighted) statusColour = amber;
    auto* icon = new QLabel(this);
    using I = people_texts::LeaveLine::Icon;
    if (line.icon == I::bell)
        setPathIcon(icon, paths::kBell, 16, statusColour);
    else if (line.icon == I::lockedClock)
        icon->setPixmap(DornellIcons::pixmap(DornellIcons::Glyph::Lock, 16, statusColour, devicePixelRatioF()));
    else
        icon->setPixmap(ChatIcons::pixmap(ChatIcons::Glyph::Sync, 16, statusColour, devicePixelRatioF()));
    third->addWidget(icon);
    m_status = text(line.text, 12, m_highlighted ? 700 : 500, statusColour, this);
    m_status->setObjectName(QStringLiteral("leaveStatus"));
    third->addWidget(m_status, 1);
    column->addLayout(third);
    row->addLayout(column, 1);
    m_menu = compactIcon(ChatIcons::Glyph::MoreVert, ds.colors().onSurfaceVariant,
                         allowed ? QStringLiteral("Ações")
                                 : QStringLiteral("Requer a permissão \"Gente & Gestão (bloqueios temporários)\""),
                         "leaveMenu", this);
    // Without the permission the button stays in view but disabled, with the tip naming what is
    // needed. choose() reads this same state, so a call from code is refused too.
    m_menu->setEnabled(allowed);
    m_menu->installEventFilter(this);
    row->addWidget(m_menu, 0, Qt::AlignTop);
    connect(m_menu, &QAbstractButton::clicked, this, &LeaveRow::openMenu);
}

// Only watches the menu button: a keyboard focus scrolls the row into view, and the event still
// reaches the button.
bool LeaveRow::eventFilter(QObject* watched, QEvent* event) {
    revealOnKeyboardFocus(this, watched, event);
    return QWidget::eventFilter(watched, event);
}

QString LeaveRow::statusText() const { return m_status->text(); }

// The one source for both the menu and choose(), so what is offered and what is accepted cannot
// differ. Reactivating needs a target e-mail, and one made only of spaces counts as none. The
// toggle keeps its value while its label follows the job's present setting.
QList<LeaveRow::Entry> LeaveRow::entries() const {
    return {
        {QStringLiteral("reactivate"), QStringLiteral("Reativar agora"), !m_job.targetEmail.trimmed().isEmpty()},
        {QStringLiteral("postpone"), QStringLiteral("Adiar retorno"), true},
        {QStringLiteral("toggle"),
         m_job.autoReactivateCancelled ? QStringLiteral("Religar automática") : QStringLiteral("Cancelar automática"), true},
    };
}

// Runs the action of the entry with this value. A disabled menu, an unknown value, a disabled
// entry or an unset callback makes it do nothing.
void LeaveRow::choose(const QString& value) {
    if (!m_menu->isEnabled()) return;
    for (const Entry& e : entries()) {
        if (e.value != value || !e.enabled) continue;
        const Actions actions = m_actions;  // the row may go with the reload that follows
        if (value == QLatin1String("reactivate") && actions.reactivate) actions.reactivate();
        if (value == QLatin1String("postpone") && actions.postpone) actions.postpone();
        if (value == QLatin1String("toggle") && actions.toggle) actions.toggle();
    }
}

void LeaveRow::openMenu() {
    // Made at each opening from the entries of that moment, and deleted when it closes, so it does
    // not have to follow the job.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const qreal dpr = devicePixelRatioF();
    for (const Entry& e : entries()) {
        QIcon icon;
        if (e.value == QLatin1String("reactivate"))
            icon = QIcon(DornellIcons::pixmap(DornellIcons::Glyph::Lock, 18, DornellDesignSystemX::of(this).status().success.strong, dpr));
        else if (e.value == QLatin1String("postpone"))
            icon = QIcon(DornellIcons::pathPixmap(QString::fromLatin1(paths::kCalendar), 18, muted(this), dpr));
        else
            icon = QIcon(ChatIcons::pixmap(m_job.autoReactivateCancelled ? ChatIcons::Glyph::Sync : ChatIcons::Glyph::TimerOff,
                                           18, muted(this), dpr));
        QAction* action = menu->addAction(icon, e.label);
        action->setEnabled(e.enabled);
        // The value travels with the action because the toggle's label changes with the job and
        // could not identify it.
        action->setData(e.value);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const QString value = action->data().toString();
        // Waits for the next turn, when the menu's signal has returned: the action may lead to a
        // reload that deletes this row, the menu's parent. With the row as context the call is
        // dropped if the row goes first.
        QTimer::singleShot(0, this, [this, value] { choose(value); });
    });
    // popup returns at once, unlike exec, so no nested event loop runs while the menu is open.
    menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
}

OnLeaveSection::OnLeaveSection(PeopleContext& context, PersonAction reactivate, JobAction postpone, JobAction toggle,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_reactivate(std::move(reactivate)), m_postpone(std::move(postpone)),
      m_toggle(std::move(toggle)) {
    setObjectName(QStringLiteral("onLeaveSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const SectionHeader header = sectionHeader(DornellIcons::pathPixmap(QString::fromLatin1(paths::kPauseCircle), 20, DornellDesignSystemX::of(this).status().warning.strong, devicePixelRatioF()),
                                               QStringLiteral("Bloqueados temporariamente — reativação automática"),
                                               [this] { detached(m_context.onLeave->load(), QStringLiteral("on-leave list load")); }, this);
    header.refresh->setObjectName(QStringLiteral("onLeaveRefresh"));
    column->addWidget(header.widget);
    m_body = new QVBoxLayout;
    m_body->setSpacing(6);
    column->addLayout(m_body);
    m_list = new LazyCardColumn([this](qsizetype index) -> QWidget* { return rowAt(index); }, this);
    m_list->setObjectName(QStringLiteral("onLeaveList"));
    m_list->setSpacing(6);
    m_list->setMakeOutsideViewPerTurn(0);
    m_list->setVisible(false);
    m_list->chainFocusFrom(header.refresh);
    column->addWidget(m_list);
    connect(m_context.onLeave, &JobListNotifier::changed, this, &OnLeaveSection::rebuild);
    // The rows' menus depend on the signed-in user's permission, so a change of sign-in rebuilds
    // as well. There may be no controller at all.
    if (m_context.auth) connect(m_context.auth, &AuthController::stateChanged, this, &OnLeaveSection::rebuild);
    // The notifier may hold its answer already, and then no signal would come to draw it.
    rebuild();
}

void OnLeaveSection::scrollWith(QAbstractScrollArea* page) { m_list->scrollWith(page); }

// Brings the section in line with the notifier's state. The order is fixed: focus and height are
// taken while the old rows still show, then the spinner or message is replaced, the rows are
// sorted out, the new jobs stored, the column told and the focus handed back.
void OnLeaveSection::rebuild() {
    const JobListState& state = m_context.onLeave->state();
    m_focusKeeper.park(this, m_list);
    m_focusKeeper.keepHeight(this, state, m_list->isVisible());
    // m_content holds the spinner or the message of the state before; it is null when the rows
    // stood alone.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // Runs at most once per rebuild, as loading returns early and the two messages exclude each
    // other. A second call would overwrite m_content and leave the first widget in the layout.
    const auto line = [&](QWidget* widget, Qt::Alignment alignment) {
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("onLeaveContent"));
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        widget->setParent(m_content);
        column->addWidget(widget, 0, alignment);
        m_body->addWidget(m_content);
    };
    const auto message = [&](const QString& value) {
        auto* label = text(value, 13, 400, muted(this), this);
        label->setObjectName(QStringLiteral("onLeaveMessage"));
        line(label, {});
    };
    const bool listed = state.hasData() && !state.jobs.isEmpty();
    if (state.isLoading()) {
        line(new SmallSpinner(20, muted(this), this), Qt::AlignHCenter);
        // The rows wait, hidden, for the answer: those of jobs still listed come back.
        m_list->setVisible(false);
        return;
    }
    // An error does not empty the list by itself: if the state still carries jobs, `listed` holds
    // and the rows stay below the message.
    if (state.hasError()) message(QStringLiteral("Não foi possível carregar."));
    else if (!listed) message(QStringLiteral("Ninguém bloqueado temporariamente no momento."));

    const DornellUser* user = m_context.user();
    // The permission and the day are stored before the rows are compared, and rowAt makes new rows
    // with the same two values. A rebuild after midnight thus replaces the rows drawn for the day
    // before.
    m_allowed = user && user->canBloqueioTemporario();
    m_today = m_context.now().date();
    // One row per id; the list is the notifier's own while its ids are unique.
    QList<OffboardingJob> jobs = listed ? uniqueById(state.jobs) : QList<OffboardingJob>{};
    // Rows of jobs no longer listed go, and so do those whose job changed
    // (made anew when placed); the others stay where they are.
    QList<LeaveRow*> stale;
    // The lambda only collects the rows that differ. Deleting one here would let keepRows put a
    // dangling pointer into its new table.
    keepRows(m_rows, jobs, [&](LeaveRow* row, const OffboardingJob& job) {
        if (!row->shows(job, m_today, m_allowed)) stale << row;
    });
    for (LeaveRow* row : std::as_const(stale)) {
        // Taken out of the table before the delete, so that rowAt, asked for that place again,
        // finds nothing and makes a new row.
        m_rows.remove(m_rows.key(row));
        delete row;  // the column forgets it now, and asks for its place again
    }
    // Compared with the previous jobs, so it must come before the exchange below. The same ids in
    // the same order mean that an index still names the same job, even if the job's values
    // changed.
    const bool sameIds = jobs.size() == m_jobs.size() &&
                         std::equal(jobs.cbegin(), jobs.cend(), m_jobs.cbegin(),
                                    [](const OffboardingJob& a, const OffboardingJob& b) { return a.id == b.id; });
    // The exchange puts the new list in place before the column is told, since rowAt reads m_jobs,
    // and passes the old one on to be freed after this frame.
    freeLater(this, std::exchange(m_jobs, std::move(jobs)));
    m_list->setVisible(!m_jobs.isEmpty());
    // A relayout will do when the column already has this many places for the same ids; otherwise
    // the count is set anew.
    if (sameIds && m_list->count() == m_jobs.size()) m_list->relayout();
    else m_list->setCount(m_jobs.size());
    // The noted stop name is not needed: the menu button is the one stop of a leave row.
    m_focusKeeper.handBack(this, [this](const QString& id, const QString&) -> QWidget* {
        LeaveRow* row = m_rows.value(id);
        return row ? row->menuButton() : nullptr;
    });
}

// Called by the column for the card at a place. It reuses the row made for that job's id or makes
// one, and answers null for an index out of range.
LeaveRow* OnLeaveSection::rowAt(qsizetype index) {
    if (index < 0 || index >= m_jobs.size()) return nullptr;
    const OffboardingJob& job = m_jobs[index];
    // A reference into the table: a missing id gets a null entry here, and assigning `row` below
    // fills it. Nothing may insert into m_rows while it is held, as that could move the entry.
    LeaveRow*& row = m_rows[job.id];
    if (row && !row->shows(job, m_today, m_allowed)) {
        row->hide();
        row->deleteLater();
        row = nullptr;
    }
    if (!row) {
        LeaveRow::Actions actions;
        // The job is captured by value, because m_jobs may have been replaced by the time the
        // entry is chosen.
        actions.reactivate = [this, job] {
            m_reactivate(DirectoryUser{job.targetName, job.targetEmail, QString(), false});
        };
        actions.postpone = [this, job] { m_postpone(job); };
        actions.toggle = [this, job] { m_toggle(job); };
        row = new LeaveRow(job, m_today, m_allowed, std::move(actions), m_list->column());
        // An explicit hide, so that showing the column does not also show a row it has not placed
        // yet.
        row->hide();
    }
    return row;
}

// The placed cards only, which can be fewer than the jobs, and none while the list is hidden, as
// during loading. The cast holds because rowAt makes nothing but LeaveRow.
QList<LeaveRow*> OnLeaveSection::rows() const {
    QList<LeaveRow*> out;
    if (!m_list->isVisibleTo(this)) return out;
    for (QWidget* card : m_list->placedCards()) out << static_cast<LeaveRow*>(card);
    return out;
}

QString OnLeaveSection::message() const {
    // Looked up by name because m_content may hold the spinner instead; then, and with no content
    // at all, the answer is empty.
    auto* label = m_content ? m_content->findChild<PlainLabel*>(QStringLiteral("onLeaveMessage")) : nullptr;
    return label ? label->text() : QString();
}

// ---------------------------------------------------------------------------
// The history

namespace {
// A row's measures: its margins, the gaps in its line, the unfolded steps' indent.
constexpr int kLeft = 12, kTop = 8, kRight = 8, kBottom = 8;
constexpr int kGap = 6;        // between the parts of the line, and above the steps
constexpr int kTextGap = 2;    // between the name and the detail
constexpr int kStepsIndent = 4;
constexpr int kStepGap = 3;
constexpr int kIcon = 16;
// Both apply on two sides: a text 40 pixels wide makes a chip of 40 + 2 * 11 = 62.
constexpr int kChipPadX = 11, kChipPadY = 2;

// Built on first use, when the application object exists, and then shared. Measuring and painting
// both use these fonts; if they used different ones, the cut texts and the heights would not match
// what is drawn.
const QFont& nameFont() {
    static const QFont font = Fonts::font({}, 14, 600);
    return font;
}
const QFont& detailFont() {
    static const QFont font = Fonts::font({}, 12, 400);
    return font;
}
const QFont& chipFont() {
    static const QFont font = Fonts::font({}, 11, 700);
    return font;
}
const QFont& noteFont() {
    static const QFont font = Fonts::font({}, 12, 500);
    return font;
}

// A status other than done, failed or partial gets the neutral tone, including one added to the
// enum later.
StatusTone statusTone(JobStatus status, const QWidget* where) {
    const StatusPalette palette = DornellDesignSystemX::of(where).status();
    switch (status) {
    case JobStatus::done: return palette.success;
    case JobStatus::failed: return palette.danger;
    case JobStatus::partial: return palette.warning;
    default: return palette.neutral;
    }
}

// A line of outside text, laid out once and drawn as it is: never read as rich text.
QStaticText plainStatic(const QString& value, const QFont& font) {
    QStaticText text(value);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out for the font it will be drawn with. paintEvent sets the same font before drawing;
    // with another one Qt would have to lay the text out again.
    text.prepare(QTransform(), font);
    return text;
}

// What the history's search looks in.
QString haystackOf(const OffboardingJob& job) {
    // Lower-cased once here, as the query is when typed, so the search is a plain contains. The
    // joining space lets a query with a space match the end of one field and the start of the
    // next.
    return QStringList{job.targetName, job.targetEmail, job.createdBy, job.reason}.join(QLatin1Char(' ')).toLower();
}

// Must compare the same fields that haystackOf joins. A field added there but not here would leave
// the old text in the search after a reload.
bool sameHaystack(const OffboardingJob& a, const OffboardingJob& b) {
    return a.targetName == b.targetName && a.targetEmail == b.targetEmail && a.createdBy == b.createdBy &&
           a.reason == b.reason;
}
}  // namespace

// The line's texts at one width: the chip's, and the name and detail cut to fit.
struct JobRow::Face {
    // The width the texts were cut for; -1 matches no real width, so a fresh one is not taken for
    // a laid-out one.
    int width = -1;
    QString chip;
    int chipWidth = 0;
    QStaticText name;
    QStaticText detail;
};

// The unfolded steps at one width: each line's text, where it is drawn, and its mark.
struct JobRow::Steps {
    enum class Mark { ok, failed, note };
    struct Line {
        QString text;
        Mark mark;
        QRect rect;  // the text's, from the steps' top-left
    };
    int width = -1;
    int height = 0;
    QList<Line> lines;
};

// The row has no layout: it places its buttons itself and paints its name, detail, chip and steps.
// The copy button must exist before updateButtons, which may hand it the focus and which measures
// it when placing.
JobRow::JobRow(PeopleContext& context, const OffboardingJob& job, QWidget* parent)
    : QWidget(parent), m_context(context), m_job(job) {
    setObjectName(QStringLiteral("jobRow"));
    m_copy = compactIcon(ChatIcons::Glyph::Description, muted(this), QStringLiteral("Copiar comprovante"), "jobCopy", this);
    connect(m_copy, &QAbstractButton::clicked, this, [this] { QCoro::connect(copyComprovante(), this, [] {}); });
    m_copy->installEventFilter(this);
    updateButtons();
}

// Defined here because Face and Steps are complete types only in this file, and deleting them
// through their owning pointers needs that.
JobRow::~JobRow() = default;

// Gives a kept row its job's new value; an equal job costs nothing. A job that lost its steps also
// folds the row. The signal goes out last, when the buttons and measures fit the new job, and
// makes the history forget the id as unfolded.
void JobRow::setJob(const OffboardingJob& job) {
    if (job == m_job) return;
    m_job = job;
    const bool folded = m_expanded && m_job.steps.isEmpty();
    if (folded) m_expanded = false;
    updateButtons();
    changed();
    if (folded) Q_EMIT expandedChanged(false);
}

// A row without steps cannot be unfolded: the request becomes a fold. The signal is sent only when
// the state really changes.
void JobRow::setExpanded(bool expanded) {
    if (m_job.steps.isEmpty()) expanded = false;
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    updateButtons();
    changed();
    Q_EMIT expandedChanged(m_expanded);
}

// Swaps the retry button for the spinner or back. The flag is only what this row shows; the
// history keeps the ids under way and sets it again on a row made anew.
void JobRow::setRetrying(bool retrying) {
    if (retrying == m_retrying) return;
    m_retrying = retrying;
    updateButtons();
    placeButtons();
}

// Worded for the moment of the call. faceAt keeps its own copy of the text until the face is
// dropped.
QString JobRow::chipText() const { return people_texts::statusChipText(m_job, m_context.now()); }

QString JobRow::comprovante() const { return people_texts::comprovante(m_job); }

// Needs a failed step, the user's right to redo this type of job, and a status of failed or
// partial. A job in another status offers no retry even if one of its steps has failed.
bool JobRow::canRetry() const {
    return !people_texts::falhos(m_job).isEmpty() && people_texts::podeRefazer(m_context.user(), m_job.type) &&
           (m_job.status == JobStatus::failed || m_job.status == JobStatus::partial);
}

// The copy button stays for the row's life; the retry button, its spinner
// and the unfold arrow come and go with the job and the row's state, and a
// button that goes with the keyboard on it hands it to the copy button.
void JobRow::updateButtons() {
    const bool retryable = canRetry();
    // Takes the member by reference so that it is null afterwards, which the measuring and placing
    // loops rely on to skip it. `auto` lets it serve both the buttons and the spinner.
    const auto drop = [this](auto*& widget) {
        if (!widget) return;
        if (widget->hasFocus()) {
            const QScopedValueRollback<bool> quiet(handingBack, true);
            m_copy->setFocus(Qt::OtherFocusReason);
        }
        // Hidden now, deleted later: it may be the button being pressed.
        widget->hide();
        // Without its name the dying widget is no longer found by a search, even if a new one of
        // the same name is made in the same turn.
        widget->setObjectName(QString());
        widget->deleteLater();
        widget = nullptr;
    };
    bool added = false;
    // The retry button and the spinner exclude each other, and a job that cannot be retried has
    // neither, even while m_retrying is set.
    if (retryable && !m_retrying) {
        const QString tip = QStringLiteral("Refazer os %1 passo(s) que falharam").arg(people_texts::falhos(m_job).size());
        if (!m_retry) {
            m_retry = compactIcon(ChatIcons::Glyph::Sync, DornellDesignSystemX::of(this).status().warning.strong, tip, "jobRetry", this);
            connect(m_retry, &QAbstractButton::clicked, this, &JobRow::retryAsked);
            m_retry->installEventFilter(this);
            // A child added to a widget already on screen stays hidden until it is shown.
            m_retry->show();
            added = true;
        } else if (m_retry->tip() != tip) {
            m_retry->setTip(tip);
        }
    } else {
        drop(m_retry);
    }
    if (retryable && m_retrying) {
        if (!m_spinner) {
            m_spinner = new SmallSpinner(18, DornellDesignSystemX::of(this).status().warning.strong, this);
            m_spinner->setObjectName(QStringLiteral("jobRetrying"));
            m_spinner->show();
        }
    } else {
        drop(m_spinner);
    }
    if (!m_job.steps.isEmpty()) {
        const QString arrow = m_expanded ? QStringLiteral("▴") : QStringLiteral("▾");
        if (!m_expand) {
            m_expand = textButton(arrow, muted(this), "jobExpand", this);
            connect(m_expand, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
            m_expand->installEventFilter(this);
            m_expand->show();
            added = true;
        }
        m_expand->setText(arrow);
        m_expand->setTip(m_expanded ? QStringLiteral("Recolher passos") : QStringLiteral("Ver passos"));
    } else {
        drop(m_expand);
    }
    // A stop made now joins the list's chain at its next placing.
    if (added) QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    // Runs after the adding and dropping, since a button's place depends on which others stand to
    // its right.
    placeButtons();
}

// Its parts changed: drawn and measured again.
void JobRow::changed() {
    // Both caches are keyed by the width alone, so a new job or a fold at the same width would go
    // on showing the old texts if they were not dropped here.
    m_steps.reset();
    m_face.reset();
    updateGeometry();
    // The column measures a card again on its layout request.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    update();
}

// The tallest of the two text lines, the chip and the buttons present. With font heights of 17 and
// 15 the texts take 17 + 2 + 15 = 34; a chip font of 14 gives 18 and buttons of 32 give 32, so the
// line is 34. Placing, painting and heightForWidth all read it, which keeps them in step.
int JobRow::mainHeight() const {
    const int texts = QFontMetrics(nameFont()).height() + kTextGap + QFontMetrics(detailFont()).height();
    const int chip = QFontMetrics(chipFont()).height() + 2 * kChipPadY;
    int buttons = 0;
    for (QWidget* w : {static_cast<QWidget*>(m_retry), static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_copy),
                       static_cast<QWidget*>(m_expand)})
        if (w) buttons = std::max(buttons, w->sizeHint().height());
    return std::max({texts, chip, buttons});
}

// Counts a gap after each widget present, so the sum already holds the space between the chip and
// the first button: two buttons 32 wide take 2 * (32 + 6) = 76.
int JobRow::buttonsWidth() const {
    int width = 0;
    for (QWidget* w : {static_cast<QWidget*>(m_retry), static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_copy),
                       static_cast<QWidget*>(m_expand)})
        if (w) width += w->sizeHint().width() + kGap;
    return width;
}

// The buttons at the line's end, right to left: unfold, copy, retry (or its spinner).
void JobRow::placeButtons() {
    // The room for the texts depends on the buttons, so the cut texts are dropped even when the
    // width is the same.
    m_face.reset();
    const int line = mainHeight();
    // The free edge moves left as widgets are placed. In a row 600 wide it starts at 592: an
    // unfold button 32 wide goes to 560, the edge moves to 554, and a copy button of the same
    // width goes to 522.
    int right = width() - kRight;
    for (QWidget* w : {static_cast<QWidget*>(m_expand), static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_spinner),
                       static_cast<QWidget*>(m_retry)}) {
        if (!w) continue;
        const QSize size = w->sizeHint();
        right -= size.width();
        w->setGeometry(right, kTop + (line - size.height()) / 2, size.width(), size.height());
        right -= kGap;
    }
    update();
}

// Lays out the unfolded lines for one width and keeps them for the height, the painting and the
// text getters. Only the last width is kept, so the reference holds until a call with another
// width or until changed() drops it.
const JobRow::Steps& JobRow::stepsAt(int width) const {
    if (m_steps && m_steps->width == width) return *m_steps;
    auto steps = std::make_unique<Steps>();
    steps->width = width;
    const int textX = kStepsIndent + kIcon + kStepGap;
    // In a row 600 wide the text starts at 4 + 16 + 3 = 23 and has 600 - 12 - 8 - 23 = 557 pixels.
    // A very narrow row still gets 1, so that the wrapping has a valid width.
    const int textWidth = std::max(1, width - kLeft - kRight - textX);
    int y = 0;
    const auto add = [&](const QString& text, Steps::Mark mark, const QFont& font) {
        if (!steps->lines.isEmpty()) y += kStepGap;
        // The huge height leaves only the width to bind the text, so the result is the height of
        // the wrapped text.
        const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text);
        // A line takes at least its icon's height, while the stored rectangle keeps the text's
        // own. A text 15 tall moves y on by 16, and with the gap of 3 the next line starts at 19.
        const int height = std::max(kIcon, bounds.height());
        steps->lines.append({text, mark, QRect(textX, y, textWidth, bounds.height())});
        y += height;
    };
    for (const JobStep& step : m_job.steps) {
        QString value = step.name;
        if (!step.detail.isEmpty()) value += QStringLiteral(" — ") + step.detail;
        add(value, step.ok ? Steps::Mark::ok : Steps::Mark::failed, detailFont());
    }
    // Added as a last line of its own kind, so the height and the painting cover it without
    // special care. stepTexts leaves it out and divergenceText answers with it.
    if (m_job.statusContradizPassos())
        add(QStringLiteral("Todos os passos reportados deram certo. O status \"") + m_job.statusLabel() +
                QStringLiteral("\" veio do servidor — a divergência está no resultado enviado pelo worker, não nos "
                               "passos acima."),
            Steps::Mark::note, noteFont());
    steps->height = y;
    m_steps = std::move(steps);
    return *m_steps;
}

// Cuts the name and the detail to the room left of the chip and keeps them for the width. In a row
// 600 wide, with 76 for the buttons and a chip of 62, the room is 600 - 8 - 76 - 62 - 6 - 12 =
// 436. changed() and placeButtons drop the result.
const JobRow::Face& JobRow::faceAt(int width) const {
    if (m_face && m_face->width == width) return *m_face;
    auto face = std::make_unique<Face>();
    face->width = width;
    face->chip = chipText();
    face->chipWidth = QFontMetrics(chipFont()).horizontalAdvance(face->chip) + 2 * kChipPadX;
    // What is left of the line before the chip.
    const int room = std::max(0, width - kRight - buttonsWidth() - face->chipWidth - kGap - kLeft);
    QString detail = m_job.typeLabel() + QStringLiteral(" · por ") + m_job.createdBy;
    if (!m_job.reason.isEmpty()) detail += QStringLiteral(" · ") + m_job.reason;
    face->name = plainStatic(QFontMetrics(nameFont()).elidedText(m_job.displayName(), Qt::ElideRight, room), nameFont());
    face->detail = plainStatic(QFontMetrics(detailFont()).elidedText(detail, Qt::ElideRight, room), detailFont());
    m_face = std::move(face);
    return *m_face;
}

// Folded, a line of 34 gives 8 + 34 + 8 = 50. Unfolded with two steps of one line each, it adds
// the gap of 6 and 16 + 3 + 16 = 35, which makes 91. paintEvent starts the steps after the same
// gap.
int JobRow::heightForWidth(int width) const {
    int height = kTop + mainHeight() + kBottom;
    if (m_expanded && !m_job.steps.isEmpty()) height += kGap + stepsAt(width).height;
    return height;
}

QSize JobRow::sizeHint() const {
    // A nominal width, since the height of an unfolded row cannot be told without one; the real
    // width comes when the row is placed.
    const int width = 600;
    return {width, heightForWidth(width)};
}

// Lays the steps out at the present width if that has not been done, so it answers without a paint
// before it. Folded rows answer with an empty list.
QStringList JobRow::stepTexts() const {
    QStringList out;
    if (!m_expanded) return out;
    for (const Steps::Line& line : stepsAt(width()).lines)
        if (line.mark != Steps::Mark::note) out << line.text;
    return out;
}

QString JobRow::divergenceText() const {
    if (!m_expanded) return {};
    for (const Steps::Line& line : stepsAt(width()).lines)
        if (line.mark == Steps::Mark::note) return line.text;
    return {};
}

bool JobRow::eventFilter(QObject* watched, QEvent* event) {
    revealOnKeyboardFocus(this, watched, event);
    return QWidget::eventFilter(watched, event);
}

// From left to right as placeButtons sets them, which is the order JobColumn chains them in for
// Tab. The spinner is no stop.
QList<QWidget*> JobRow::focusStops() const {
    QList<QWidget*> out;
    for (QWidget* stop : {static_cast<QWidget*>(m_retry), static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_expand)})
        if (stop) out << stop;
    return out;
}

void JobRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // There is no layout to move the buttons, so a new width must place them here.
    placeButtons();
}

void JobRow::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    const ColorScheme& colors = ds.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so that the pen of one pixel covers whole pixels and is not cut off at
    // the row's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const int line = mainHeight();
    const Face& face = faceAt(width());
    // The chip, as tall as the line, just before the buttons.
    const QRect chipRect(width() - kRight - buttonsWidth() - face.chipWidth, kTop, face.chipWidth, line);
    const StatusTone status = statusTone(m_job.status, this);
    p.setPen(Qt::NoPen);
    p.setBrush(status.ground);
    p.drawRoundedRect(QRectF(chipRect), 8, 8);
    p.setFont(chipFont());
    p.setPen(status.ink);
    p.drawText(chipRect, Qt::AlignCenter, face.chip);

    // The name and the detail.
    const int nameHeight = QFontMetrics(nameFont()).height();
    const int texts = nameHeight + kTextGap + QFontMetrics(detailFont()).height();
    // The texts are centred in the line, which the buttons may make taller: with a line of 40 and
    // texts of 34 they start at 8 + 3 = 11.
    const int y = kTop + (line - texts) / 2;
    p.setFont(nameFont());
    p.setPen(colors.onSurface);
    p.drawStaticText(kLeft, y, face.name);
    p.setFont(detailFont());
    p.setPen(colors.onSurfaceVariant);
    p.drawStaticText(kLeft, y + nameHeight + kTextGap, face.detail);

    if (!m_expanded || m_job.steps.isEmpty()) return;
    // The step rectangles are kept from the steps' own top-left; this moves them below the line,
    // by the gap that heightForWidth has counted.
    const QPoint origin(kLeft, kTop + line + kGap);
    const qreal dpr = devicePixelRatioF();
    const StatusPalette palette = DornellDesignSystemX::of(this).status();
    for (const Steps::Line& step : stepsAt(width()).lines) {
        const QRect text = step.rect.translated(origin);
        const QPoint icon(origin.x() + kStepsIndent, text.top());
        if (step.mark == Steps::Mark::note) {
            p.drawPixmap(icon, ChatIcons::pixmap(ChatIcons::Glyph::Info, kIcon, palette.warning.strong, dpr));
            p.setFont(noteFont());
            p.setPen(palette.warning.ink);
        } else {
            const bool ok = step.mark == Steps::Mark::ok;
            p.drawPixmap(icon, ChatIcons::pixmap(ok ? ChatIcons::Glyph::CheckCircle : ChatIcons::Glyph::Error, kIcon,
                                                 ok ? palette.success.strong : palette.danger.strong, dpr));
            p.setFont(detailFont());
            p.setPen(colors.onSurface);
        }
        // Must wrap with the font and width that stepsAt measured with; otherwise the lines would
        // break elsewhere and run over the next step.
        p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, step.text);
    }
}

// A press anywhere on the main line folds or unfolds, as the arrow does. A press on a button is
// taken by that button, and one on the unfolded steps lies outside `line` and changes nothing.
void JobRow::mousePressEvent(QMouseEvent* event) {
    const QRect line(kLeft, kTop, width() - kLeft - kRight, mainHeight());
    if (!m_job.steps.isEmpty() && line.contains(event->position().toPoint())) setExpanded(!m_expanded);
    QWidget::mousePressEvent(event);
}

QCoro::Task<void> JobRow::copyComprovante() {
    const bool took = clipboard::putPlainText(comprovante());
    if (took)
        m_context.snack(QStringLiteral("Comprovante copiado — cole no chamado ou e-mail."), SnackLook::Success);
    else
        m_context.snack(QStringLiteral("Não foi possível copiar o comprovante."), SnackLook::Error);
    // Nothing is awaited, so the work is done when the call returns; the co_return is what makes
    // this a coroutine, as its return type needs.
    co_return;
}

// Looks in the full list and not in the filtered one: a job hidden by the search is still listed.
bool HistorySection::isListed(const QString& id) const {
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const OffboardingJob& job) { return job.id == id; });
}

// The question and the request belong to the history, not to the row: the
// row may be made anew meanwhile, and shows the job's state by its id.
QCoro::Task<void> HistorySection::retry(QString id) {
    JobRow* row = m_rows.value(id);
    // One question and one request at a time for a job; a second press while either is open ends
    // here. So does a call for a job whose row is not made.
    if (!row || m_asking.contains(id) || m_retrying.contains(id)) co_return;
    // Tested after each co_await, before a member is touched: when it no longer holds, the
    // coroutine ends there.
    const AnswerTicket ticket = m_answers.ticket();
    // A copy, because a reload may remove the row while the question is open.
    const OffboardingJob job = row->job();
    const QStringList failed = people_texts::falhos(job);
    PeopleContext& context = m_context;
    const auto ds = DornellDesignSystemX::of(this);
    QuestionDialog::Question question;
    question.title = QStringLiteral("Refazer os passos que falharam?");
    question.yesLabel = QStringLiteral("Refazer");
    question.width = 480;
    auto* dialog = new QuestionDialog(question, this);
    dialog->content()->addWidget(text(QStringLiteral("Serão refeitos %1 passo(s) para ").arg(failed.size()) +
                                          job.displayName() + QLatin1Char(':'),
                                      14, 400, ds.colors().onSurface, dialog->card()));
    for (const QString& name : failed) {
        auto* label = text(name, 14, 600, ds.colors().onSurface, dialog->card());
        label->setObjectName(QStringLiteral("retryStep"));
        dialog->content()->addWidget(label);
    }
    dialog->content()->addWidget(text(QStringLiteral("Os passos que já deram certo não serão repetidos."), 12, 400,
                                      ds.colors().onSurfaceVariant, dialog->card()));
    // Turns null if the dialog is deleted once it has answered, so the focus test below does not
    // follow a dangling pointer.
    const QPointer<QuestionDialog> asked(dialog);
    // From here until the answer giveBack keeps the row, so that a scroll does not take it away
    // under the question.
    m_asking.insert(id);
    // Into a local: GCC 12 frees a member of an awaited temporary twice.
    const QuestionDialog::Answer answer = co_await dialog->askFrom(this);
    const bool yes = answer.yes;
    if (!ticket) co_return;
    // Cleared before the answer is looked at, so that a "no" and a vanished job also leave the id
    // free to be asked again.
    m_asking.remove(id);
    // The job left the list meanwhile: nothing to retry.
    if (!yes || !isListed(id)) co_return;
    // The keyboard comes back from the closing dialog to the row acted on,
    // before the retry button it would return to goes.
    QWidget* focus = QApplication::focusWidget();
    // Looked up again: the row may have been replaced or removed while the question was open.
    row = m_rows.value(id);
    // Only when the keyboard is nowhere or still in the dialog; a user who has moved on keeps the
    // focus where it is. setRetrying below then drops the retry button, and the focus passes on to
    // the copy button.
    if (row && row->retryButton() && (!focus || (asked && asked->isAncestorOf(focus)))) {
        const QScopedValueRollback<bool> quiet(handingBack, true);
        row->retryButton()->setFocus(Qt::OtherFocusReason);
    }
    // Entered before the row is told, because rowAt reads this set for a row made while the
    // request runs.
    m_retrying.insert(id);
    if (row) row->setRetrying(true);
    QStringList names;
    // A failure is kept as text rather than shown in the handler, so that the ticket and the
    // listing are tested before any snack.
    std::optional<QString> failure;
    try {
        names = co_await context.repository->retryJob(id);
    } catch (const AppError& e) {
        failure = classifyError(e) == ErrorClass::ServerNotUpdated
                      ? QStringLiteral("Servidor ainda não atualizado — publique o backend.")
                      : QStringLiteral("Não foi possível reexecutar.");
    } catch (const std::exception&) {
        failure = QStringLiteral("Não foi possível reexecutar.");
    }
    if (!ticket) co_return;
    // Cleared before the test of the listing, so a job that left and comes back is not shown as
    // still retrying.
    m_retrying.remove(id);
    // A job no longer listed shows nothing of its answer.
    if (!isListed(id)) co_return;
    if (failure) {
        context.snack(*failure, SnackLook::Error);
    } else {
        context.snack(QStringLiteral("Reexecução enfileirada: ") + names.join(QStringLiteral(", ")), SnackLook::Success);
        // The reload brings the job's new status through the changed signal and rebuild; the retry
        // itself does not alter the job shown here.
        detached(context.jobs->load(true), QStringLiteral("HR job list reload"));
        context.worker->invalidate();
    }
    // Reached after success and failure alike, on whatever row the id has by now. The retry button
    // comes back only if the job can still be retried.
    if (JobRow* now = m_rows.value(id)) now->setRetrying(false);
}

namespace {
// The history's rows: only those near the view are made. The column is as
// tall as its rows up to a cap, and scrolls past it; the made rows are
// chained after the type filter for Tab.
class JobColumn final : public LazyCardColumn {
public:
    JobColumn(CardOf cardOf, QWidget* focusStart, QWidget* parent)
        : LazyCardColumn(std::move(cardOf), parent), m_focusStart(focusStart) {
        // Makes up for the chaining that placed() put off. The focus landing on the type filter is
        // early enough, because the next Tab then finds the rows.
        connect(qApp, &QApplication::focusChanged, this, [this] {
            if (m_chainDirty && keyboardIsHere()) chainFocus(placedCards());
        });
    }

    // Placed at the full height, so that enough rows are made when the list
    // grows; the placing then shrinks it to its rows.
    void showRows(qsizetype count) {
        if (height() < kMaxHeight) {
            // The size is also given outright, so that the full height is there when setCount
            // runs, not left to a later layout turn.
            setFixedHeight(kMaxHeight);
            resize(width(), kMaxHeight);
        }
        setCount(count);
    }

protected:
    // An unfolded row's height depends on its steps, so only folded rows count as typical.
    bool isTypical(QWidget* card) const override { return !static_cast<JobRow*>(card)->isExpanded(); }
    void placed(const QList<QWidget*>& cards, bool) override {
        // Each tab-order link walks the window's whole focus chain: the rows
        // are chained while the keyboard is at the list, and once when it
        // comes, not at every placement of a scroll.
        if (keyboardIsHere()) chainFocus(cards);
        else m_chainDirty = true;
        // The height of the rows up to the cap: 300 pixels of rows give 300, and 5000 give 640
        // with scrolling. maximumHeight is the height fixed last, so an unchanged height does not
        // set off another layout.
        const int height = std::min(column()->height(), kMaxHeight);
        if (height != maximumHeight()) setStandingHeight(height);
    }

private:
    bool keyboardIsHere() const {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == m_focusStart || column()->isAncestorOf(focus));
    }
    // Links the filter to the first row's stops and then row by row, left to right: filter, retry,
    // copy, unfold, then the next row's. It must run again when the placed cards change, which
    // m_chainDirty records while the keyboard is elsewhere.
    void chainFocus(const QList<QWidget*>& cards) {
        QWidget* previous = m_focusStart;
        for (QWidget* card : cards) {
            for (QWidget* stop : static_cast<JobRow*>(card)->focusStops()) {
                // A link in place already costs nothing; Qt's own check comes
                // after it has walked the chain. The stops have no children.
                if (previous->nextInFocusChain() != stop) QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
        m_chainDirty = false;
    }

    static constexpr int kMaxHeight = 640;
    QWidget* m_focusStart;
    bool m_chainDirty = true;
};
}  // namespace

namespace {
// How far beyond the reach where rows are made they are still kept: a few
// screens of the capped list, so that a scroll back finds them.
constexpr int kReleaseBeyond = 2000;
}  // namespace

// Sets up the header, the hint, the search line with its type filter, the messages and the list,
// then draws what the notifier already holds. The type filter must be made before the list, whose
// Tab chain starts from it.
HistorySection::HistorySection(PeopleContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("historySection"));
    const auto ds = DornellDesignSystemX::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const SectionHeader header =
        sectionHeader(ChatIcons::pixmap(ChatIcons::Glyph::History, 20, muted(this), devicePixelRatioF()), QStringLiteral("Histórico de ações"),
                      [this] { detached(m_context.jobs->load(), QStringLiteral("HR job list load")); }, this);
    header.refresh->setObjectName(QStringLiteral("historyRefresh"));
    column->addWidget(header.widget);

    m_hint = new QWidget(this);
    m_hint->setObjectName(QStringLiteral("followHint"));
    auto* hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    hintRow->addWidget(new SmallSpinner(14, muted(this), m_hint));
    hintRow->addWidget(text(QStringLiteral("Acompanhando a execução — a lista se atualiza sozinha"), 12, 400, muted(this), m_hint), 1);
    column->addWidget(m_hint);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(QStringLiteral("Buscar por pessoa, motivo ou quem solicitou…"));
    m_search->addAction(QIcon(DornellIcons::pathPixmap(QString::fromLatin1(paths::kSearch), 18, muted(this), devicePixelRatioF())),
                        QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; padding: 8px; }")
                                .arg(ds.colors().surfaceContainerHighest.name(), ds.colors().onSurface.name()));
    FocusRing::attach(m_search, 10);
    searchRow->addWidget(m_search, 1);
    m_clear = compactIcon(ChatIcons::Glyph::Close, muted(this), QStringLiteral("Limpar busca"), "historyClear", this);
    searchRow->addWidget(m_clear);
    m_type = new DropDown(this);
    m_type->setObjectName(QStringLiteral("historyType"));
    m_type->setFixedHeight(m_search->sizeHint().height());
    // The first entry carries no data and stands for no filter; the others carry their type as an
    // int, which the handler of the index change turns back.
    m_type->addItem(QStringLiteral("Todos os tipos"));
    for (JobType type : JobTypeX::known()) {
        m_type->addItem(JobTypeX::shortLabel(type), int(type));
        m_type->setItemData(m_type->count() - 1, actionColor(type), Qt::ForegroundRole);
    }
    searchRow->addWidget(m_type);
    column->addLayout(searchRow);

    m_spinner = new SmallSpinner(22, muted(this), this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_message = text(QString(), 13, 400, muted(this), this);
    m_message->setObjectName(QStringLiteral("historyMessage"));
    column->addWidget(m_message);
    m_count = text(QString(), 11, 400, muted(this), this);
    m_count->setObjectName(QStringLiteral("historyCount"));
    column->addWidget(m_count);
    m_list = new JobColumn([this](qsizetype index) -> QWidget* { return rowAt(index); }, m_type, this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setSpacing(6);
    // A keystroke makes only the rows it brings into view; those near it follow in idle turns.
    m_list->setMakeOutsideViewPerTurn(0);
    // Takes no space until showRows opens it to the cap and placed() fits it to its rows.
    m_list->setFixedHeight(0);
    // Rows far out of view are given back: the list's weight is its view's, at any length.
    m_list->setReleaseBeyond(kReleaseBeyond, [this](qsizetype, QWidget* card) { return giveBack(card); });
    column->addWidget(m_list);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& value) {
        // Brought to the form of the haystacks, which are in lower case. Spaces typed around the
        // words do not count, so a query of spaces alone is no query.
        m_query = value.trimmed().toLower();
        applyFilter();
        // The old offset means nothing among other rows, so a new filter starts at the top. A
        // reload does not pass here and keeps the scroll.
        m_list->verticalScrollBar()->setValue(0);
    });
    // Clearing the field sends textChanged, which does the filtering; nothing more is needed here.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_search->clear(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Zero is the entry for every type, and -1 is Qt's index for no choice; both mean no
        // filter.
        m_filter = index <= 0 ? std::nullopt : std::optional(JobType(m_type->itemData(index).toInt()));
        applyFilter();
        m_list->verticalScrollBar()->setValue(0);
    });
    connect(m_context.jobs, &JobListNotifier::changed, this, &HistorySection::rebuild);
    rebuild();
}

// Takes a new state into the list. Focus and height are saved first, while the old rows still
// show; then the search texts, the rows and the unfolded ids are carried over by job id, and
// applyFilter tells the column.
void HistorySection::rebuild() {
    const JobListState& state = m_context.jobs->state();
    m_focusKeeper.park(this, m_list);
    m_focusKeeper.keepHeight(this, state, m_list->isVisible());
    m_hint->setVisible(state.anyInProgress());
    m_spinner->setVisible(state.isLoading());
    if (!state.hasData()) {
        // Only hidden: the jobs, their search texts and the made rows stay, so the next answer can
        // reuse them.
        m_list->setVisible(false);
        m_count->setVisible(false);
        m_message->setVisible(state.hasError());
        m_message->setText(QStringLiteral("Não foi possível carregar."));
        return;
    }
    QList<OffboardingJob> jobs = uniqueById(state.jobs);
    // A job's haystack is made again only when the fields it is made of
    // changed: a tick's reload changes a few statuses among thousands of jobs.
    // The old jobs are looked up by position first (a reload mostly keeps
    // the order), by id only when that misses.
    QHash<QString, qsizetype> oldAt;
    const auto previous = [&](const OffboardingJob& job, qsizetype at) -> qsizetype {
        if (at < m_jobs.size() && m_jobs[at].id == job.id) return at;
        // The table is built at the first miss and used for the rest; a reload that keeps the
        // order never needs it.
        if (oldAt.isEmpty() && !m_jobs.isEmpty()) {
            oldAt.reserve(m_jobs.size());
            for (qsizetype i = 0; i < m_jobs.size(); ++i) oldAt.insert(m_jobs[i].id, i);
        }
        return oldAt.value(job.id, -1);
    };
    QList<QString> haystacks;
    haystacks.reserve(jobs.size());
    bool sameIds = jobs.size() == m_jobs.size();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const OffboardingJob& job = jobs[i];
        const qsizetype old = previous(job, i);
        // Stays true only if each job stands at its old index and the number of jobs is the same.
        sameIds = sameIds && old == i;
        // m_jobs and m_haystacks run in parallel, so one old index serves both. They are therefore
        // replaced together below, and only after this loop has read them.
        haystacks << (old >= 0 && sameHaystack(m_jobs[old], job) ? m_haystacks[old] : haystackOf(job));
    }
    // The made rows take their jobs' new values; those of jobs gone go, and
    // so does what was kept of them.
    keepRows(m_rows, jobs, [](JobRow* row, const OffboardingJob& job) { row->setJob(job); });
    for (auto it = m_expanded.begin(); it != m_expanded.end();) {
        const QString& id = *it;
        if (std::none_of(jobs.cbegin(), jobs.cend(), [&](const OffboardingJob& job) { return job.id == id; }))
            it = m_expanded.erase(it);
        else
            ++it;
    }
    // The previous list's last copies are freed after this frame.
    freeLater(this, std::exchange(m_jobs, std::move(jobs)));
    freeLater(this, std::exchange(m_haystacks, std::move(haystacks)));
    // m_shown holds places in m_jobs, which mean other jobs now. Jobs a, b replaced by c, d would
    // both give 0, 1 and pass for the same rows; the emptied list makes applyFilter see the
    // change.
    if (!sameIds) m_shown.clear();
    m_list->setVisible(true);
    applyFilter();
    m_focusKeeper.handBack(this, [this](const QString& id, const QString& stop) -> QWidget* {
        JobRow* row = m_rows.value(id);
        // A row may be made yet not placed, when it is filtered out or far from the view. Null
        // keeps the note, so that a later rebuild can still hand the focus back.
        if (!row || !m_list->placedCards().contains(row)) return nullptr;
        for (QWidget* s : row->focusStops())
            if (s->objectName() == stop) return s;
        // The noted stop may be gone, as the retry button is once a job is done; the copy button
        // is there for the row's whole life.
        return row->copyButton();
    });
}

JobRow* HistorySection::rowAt(qsizetype index) {
    if (index < 0 || index >= m_shown.size()) return nullptr;
    // `index` counts the shown rows, and m_shown leads from there to the job: with 1 and 4 in
    // m_shown, index 1 gives job 4.
    const OffboardingJob& job = m_jobs[m_shown[index]];
    // A reference into the table, filled by the assignment below. An existing row needs no
    // comparison with the job, since rebuild has already given it the new value.
    JobRow*& row = m_rows[job.id];
    if (!row) {
        row = new JobRow(m_context, job, m_list->column());
        row->hide();
        // Copied for the lambdas: `job` refers into m_jobs, which the next rebuild replaces.
        const QString id = job.id;
        // Restores what the section remembers of this job. It comes before the connect, so the
        // restored state is not reported back.
        row->setExpanded(m_expanded.contains(id));
        row->setRetrying(m_retrying.contains(id));
        connect(row, &JobRow::expandedChanged, this, [this, id](bool expanded) {
            if (expanded) m_expanded.insert(id);
            else m_expanded.remove(id);
        });
        connect(row, &JobRow::retryAsked, this, [this, id] { QCoro::connect(retry(id), this, [] {}); });
    }
    return row;
}

// A row far out of view goes, unless its retry is asked or under way; what
// it showed beyond its job is kept here by id and made again with it.
bool HistorySection::giveBack(QWidget* card) {
    auto* row = static_cast<JobRow*>(card);
    const QString id = row->job().id;
    if (m_asking.contains(id) || m_retrying.contains(id)) return false;
    // Removed only if the table still points at this very row; the id may belong to a newer one.
    if (m_rows.value(id) == row) m_rows.remove(id);
    row->deleteLater();
    return true;
}

// Picks the jobs that pass the type and the query, and updates the list, the message and the
// count. It runs after a keystroke, a change of type and a reload.
void HistorySection::applyFilter() {
    m_clear->setVisible(!m_query.isEmpty());
    const JobListState& state = m_context.jobs->state();
    // Without data rebuild has already set the message and hidden the list. What was typed is kept
    // in m_query and takes effect with the next answer.
    if (!state.hasData()) return;
    // An empty history gets its own message, apart from a filter that matches nothing.
    if (m_jobs.isEmpty()) {
        static_cast<JobColumn*>(m_list)->showRows(0);
        m_message->setText(QStringLiteral("Nenhuma ação registrada."));
        m_message->setVisible(true);
        m_count->setVisible(false);
        return;
    }
    QList<qsizetype> shown;
    shown.reserve(m_jobs.size());
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        // Both tests must pass; a missing type or an empty query lets a job through. The type is
        // tested first, as it is cheaper than the search in the text.
        if ((!m_filter || m_jobs[i].type == *m_filter) && (m_query.isEmpty() || m_haystacks[i].contains(m_query)))
            shown << i;
    }
    // The same rows in the same order keep their places (and the scroll).
    const bool sameRows = shown == m_shown && m_list->count() == shown.size();
    // Stored before the column is told below, because rowAt reads it while the rows are placed.
    m_shown = std::move(shown);
    if (!sameRows) static_cast<JobColumn*>(m_list)->showRows(m_shown.size());
    else m_list->relayout();
    const qsizetype passed = m_shown.size();
    m_message->setVisible(passed == 0);
    m_message->setText(QStringLiteral("Nenhuma ação encontrada para esse filtro."));
    // Shown only when the filter hides a part: 3 of 40 reads "3 de 40 ações", while 40 of 40 needs
    // no count and 0 of 40 has the message instead.
    m_count->setVisible(passed > 0 && passed < m_jobs.size());
    m_count->setText(QStringLiteral("%1 de %2 ações").arg(passed).arg(m_jobs.size()));
}

bool HistorySection::followHintShown() const { return m_hint->isVisibleTo(this); }
QString HistorySection::message() const { return m_message->isVisibleTo(this) ? m_message->text() : QString(); }
QString HistorySection::countText() const { return m_count->isVisibleTo(this) ? m_count->text() : QString(); }

// The cards the column has placed, which may include rows just outside the view; empty while the
// list is hidden.
QList<JobRow*> HistorySection::visibleRows() const {
    QList<JobRow*> out;
    if (!m_list->isVisibleTo(this)) return out;
    for (QWidget* card : m_list->placedCards()) out << static_cast<JobRow*>(card);
    return out;
}

}  // namespace people_screen
