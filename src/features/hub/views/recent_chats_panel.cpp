/*
 * Shows the user's latest conversations and deletes one after a confirmation. The panel watches
 * the list provider for one e-mail; construction and each change reported for that e-mail run a
 * rebuild, which drops the old contents and lays out a spinner, a message or the rows. A row only
 * paints itself and emits signals, which the panel turns into a location to open or into the
 * question and the removal that follows it. Removal does not touch the rows: it invalidates the
 * provider's list, and the rows change when the provider next reports a change.
 */
#include "features/hub/views/recent_chats_panel.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/agents/all_agents_provider.h"
#include "features/conversations/chat_repository.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"
#include "features/hub/state/chat_list_provider.h"
#include "features/hub/data/chat_location.h"
#include "widgets/question_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kRowHeight = 44;
constexpr int kDot = 8;
constexpr int kDeleteSize = 24;

// A small "×" drawn in the button's text colour.
class DeleteChatButton final : public QToolButton {
public:
    explicit DeleteChatButton(QWidget* parent) : QToolButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // With auto raise, QToolButton repaints itself when the mouse enters or leaves, and the
        // underMouse() tests in paintEvent count on that.
        setAutoRaise(true);
        setFixedSize(kDeleteSize, kDeleteSize);
        setToolTip(PlainText::toolTip(QStringLiteral("Excluir conversa")));
        setAccessibleName(QStringLiteral("Excluir conversa"));
        KeyboardPress::onEnter(this);
        FocusRing::attach(this, kDeleteSize / 2.0);
    }

protected:
    // Replaces the tool button's own painting entirely, so no style frame or text appears: just
    // the hover disc and the cross.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto ds = DornellDesignSystemX::of(this);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(ds.colors().onSurface, 0.08));
            p.drawEllipse(rect());
        }
        p.setPen(QPen(underMouse() ? ds.colors().error : ds.colors().onSurfaceVariant, 1.6, Qt::SolidLine,
                      Qt::RoundCap));
        // Taken from a QRectF because QRect::center() rounds down: here it gives (12, 12), not
        // (11, 11), and the cross runs from (8, 8) to (16, 16).
        const QPointF c = QRectF(rect()).center();
        const qreal h = 4.0;
        p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
        p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    }
};

// Null when no assistant has the id. The result points into the caller's list, so use it before
// that list changes or goes away.
const DornellAgent* agentFor(const QList<DornellAgent>& agents, const QString& id) {
    for (const DornellAgent& a : agents)
        if (a.id == id) return &a;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- row

RecentChatRow::RecentChatRow(ChatSummary summary, const QList<DornellAgent>& agents, QWidget* parent)
    : PressableWidget(parent), m_summary(std::move(summary)), m_delete(new DeleteChatButton(this)) {
    setAgents(agents);
    setBackgroundTransition(120, QEasingCurve::OutCubic);
    setToolTip(PlainText::toolTip(m_summary.title));
    setFixedHeight(kRowHeight);
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT openRequested(QRect(mapTo(window(), QPoint(0, 0)), size()));
    });
    // The button is a child that takes its own mouse presses, so deleting does not also emit the
    // row's clicked and open the conversation.
    connect(m_delete, &QAbstractButton::clicked, this, &RecentChatRow::deleteRequested);
}

// Copies what it needs, so nothing points into `agents` afterwards. An assistant missing from the
// list leaves its raw id as the label.
void RecentChatRow::setAgents(const QList<DornellAgent>& agents) {
    const DornellAgent* agent = agentFor(agents, m_summary.agentId);
    m_label = agent ? agent->name : m_summary.agentId;
    // Left empty rather than filled with the primary colour, so that accent() reads the current
    // theme at each call.
    m_accent = agent ? std::optional<QColor>(agent->accent) : std::nullopt;
    setAccessibleName(m_summary.title + QStringLiteral(", ") + m_label);
    update();
}

QColor RecentChatRow::accent() const {
    return m_accent.value_or(DornellDesignSystemX::of(this).colors().primary);
}

QSize RecentChatRow::sizeHint() const { return {228, kRowHeight}; }

QColor RecentChatRow::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    // Pressed is tested first because a row under a mouse press is usually hovered too, and the
    // stronger tint has to win.
    if (isPressed()) return withAlpha(ds.colors().onSurface, 0.10);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.06);
    return Qt::transparent;
}

void RecentChatRow::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    // Keeps the button 6 from the right edge and centred: in a row of 228 by 44 it lands at (198,
    // 10).
    m_delete->move(width() - kDeleteSize - 6, (height() - kDeleteSize) / 2);
}

void RecentChatRow::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same inset and radius of 10 as in focusRingShape(), so the ring follows the background's
    // edge; change both together.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBackground());
    p.drawRoundedRect(box, 10, 10);

    const QColor color = accent();
    p.setBrush(color);
    const qreal left = 12;
    p.drawEllipse(QRectF(left, (height() - kDot) / 2.0, kDot, kDot));

    const int textLeft = int(left) + kDot + 10;
    // Stops the text short of the delete button. At 228 wide it starts at 30 and gets 228 - 30 -
    // 24 - 12 = 162, ending at 192, 6 before the button.
    const int textWidth = width() - textLeft - kDeleteSize - 12;
    QFont titleFont = ds.text().bodyMedium.font();
    titleFont.setWeight(QFont::Medium);
    const QFontMetrics tm(titleFont);
    QFont labelFont = ds.text().labelSmall.font();
    const QFontMetrics lm(labelFont);
    // Centres the two lines as one block: heights of 20 and 16 would give a top of 4.
    const int top = (height() - tm.height() - lm.height()) / 2;
    p.setFont(titleFont);
    p.setPen(ds.colors().onSurface);
    p.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(m_summary.title, Qt::ElideRight, textWidth));
    p.setFont(labelFont);
    p.setPen(color);
    p.drawText(QRect(textLeft, top + tm.height(), textWidth, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(m_label, Qt::ElideRight, textWidth));
}

PressableWidget::RingShape RecentChatRow::focusRingShape() const {
    return {QRectF(rect()).adjusted(2, 2, -2, -2), 10, FocusRing::color(this), true};
}

// ---------------------------------------------------------------- panel

RecentChatsPanel::RecentChatsPanel(QString userEmail, RecentChatsSources sources, QWidget* parent)
    : QWidget(parent), m_email(std::move(userEmail)), m_sources(sources), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(8, 2, 0, 6);
    m_column->setSpacing(0);
    // The signal carries the e-mail whose list changed, so changes to other users' lists are
    // passed over.
    connect(&m_sources.list, &ChatListProvider::changed, this, [this](const QString& email) {
        if (email == m_email) rebuild();
    });
    // A new catalogue renames and recolours the rows in place, keeping the focus.
    connect(&m_sources.agents, &AllAgentsProvider::changed, this, [this](const QList<DornellAgent>& agents) {
        for (RecentChatRow* row : rows()) row->setAgents(agents);
    });
    // Connected before watching, so a change reported from here on is not missed; the direct
    // rebuild then shows whatever state the provider already has.
    m_sources.list.watch(m_email);
    rebuild();
}

// Balances the watch() of the constructor, so the provider has to outlive the panel.
RecentChatsPanel::~RecentChatsPanel() { m_sources.list.unwatch(m_email); }

namespace {
class SpinnerBox final : public QWidget {
public:
    explicit SpinnerBox(QWidget* parent) : QWidget(parent), m_spinner(new Spinner(this)) {
        setFixedHeight(40);
        m_spinner->setRunning(true);
    }
    bool running() const { return m_spinner->isRunning(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        m_spinner->paint(p, box, DornellDesignSystemX::of(this).colors().primary, 2.0);
    }

private:
    Spinner* m_spinner;
};
}  // namespace

void RecentChatsPanel::rebuild() {
    // Read before the old widgets are hidden, since hiding the focused one takes the focus away.
    // With no focus widget at all this is false.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old contents would stay
            // visible beside the new. Deleting at once could destroy a row that is still emitting
            // a signal.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it leaves the widget alone. Once
        // taken, the old rows no longer count in rows().
        delete item;
    }
    // Both pointed at widgets now awaiting deletion, and isLoading() and message() judge by them.
    m_spinner = nullptr;
    m_message = nullptr;
    const ChatListProvider::State state = m_sources.list.state(m_email);
    // Loading comes first, so chats already held are not shown during it; a failure likewise hides
    // them behind its message.
    if (state.status == ChatListProvider::Status::Loading) {
        m_spinner = new SpinnerBox(this);
        m_column->addWidget(m_spinner);
        m_spinner->show();
    } else if (state.status == ChatListProvider::Status::Failed || state.chats.isEmpty()) {
        m_message = new QLabel(state.status == ChatListProvider::Status::Failed ? kFailed : kEmpty, this);
        m_message->setContentsMargins(12, 8, 8, 8);
        const auto ds = DornellDesignSystemX::of(this);
        m_message->setFont(ds.text().bodySmall.font());
        QPalette pal = m_message->palette();
        pal.setColor(QPalette::WindowText, ds.colors().onSurfaceVariant);
        m_message->setPalette(pal);
        m_column->addWidget(m_message);
        m_message->show();
    } else {
        const QList<DornellAgent>& agents = m_sources.agents.value();
        // Keeps the provider's order and takes the first kMaxRows: of 12 chats the first 8, of 3
        // all of them.
        for (const ChatSummary& summary : state.chats.mid(0, kMaxRows)) {
            auto* row = new RecentChatRow(summary, agents, this);
            // The ids are captured by value because `state` ends with this method while the row
            // lives on.
            connect(row, &RecentChatRow::openRequested, this, [this, id = summary.id, agent = summary.agentId](
                                                                  const QRect& box) {
                Q_EMIT openRequested(hub::chatLocation(agent, id), box);
            });
            connect(row, &RecentChatRow::deleteRequested, this,
                    [this, summary] { detached(confirmAndRemove(summary), QStringLiteral("delete conversation")); });
            m_column->addWidget(row);
            row->show();  // now, not from the layout's queued show, so the focus can land on it
        }
        // The focused row is gone, so the focus goes to the first new one; only if it was inside
        // the panel, or a refresh would steal it from elsewhere.
        if (hadFocus && !rows().isEmpty()) rows().first()->setFocus(Qt::OtherFocusReason);
    }
    updateGeometry();
}

// Reads the layout from top to bottom; the cast skips the spinner and the message, so the list is
// empty while either shows.
QList<RecentChatRow*> RecentChatsPanel::rows() const {
    QList<RecentChatRow*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto* row = qobject_cast<RecentChatRow*>(m_column->itemAt(i)->widget())) out.append(row);
    return out;
}

QString RecentChatsPanel::message() const { return m_message ? m_message->text() : QString(); }

bool RecentChatsPanel::isLoading() const { return m_spinner != nullptr; }

// Takes the summary by value: the coroutine keeps its own copy across the wait, during which the
// row it came from may be deleted.
QCoro::Task<void> RecentChatsPanel::confirmAndRemove(ChatSummary summary) {
    const AnswerTicket ticket = m_alive.ticket();
    QuestionDialog::Question question;
    question.title = QStringLiteral("Excluir conversa?");
    question.text = QStringLiteral("\"") + summary.title + QStringLiteral("\" será removida permanentemente.");
    question.yesLabel = QStringLiteral("Excluir");
    question.yes = QuestionDialog::Yes::Harmful;
    question.width = 360;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    // The ticket is tested before anything of the panel is used, as the panel may have gone while
    // the question was open.
    if (!ticket || !answer.yes) co_return;
    co_await remove(summary);
}

QCoro::Task<void> RecentChatsPanel::remove(ChatSummary summary) {
    // The sources outlive the panel; the e-mail is copied before any wait.
    const QString email = m_email;
    // Copies the references, so after the first wait nothing here goes through `this`, and the
    // removal can finish without the panel.
    RecentChatsSources sources = m_sources;
    try {
        // Two assistants have a remote copy to delete; for the others only the local deletion
        // below applies.
        if (summary.agentId == agents::kSelka) {
            // Without a session the remote deletion is skipped, yet the local one still happens.
            const bool session = co_await sources.selka.tryRestoreSession();
            if (session) co_await sources.selka.deleteChat(email, summary.id);
        } else if (summary.agentId == agents::kZarvo) {
            co_await sources.chats.deleteChat(email, summary.id);
        }
    } catch (const std::exception&) {
        // A back end that keeps it shows it again at the next load.
    }
    // Runs whether or not the remote call succeeded. The list is invalidated last, so that a
    // reload finds the local copy already gone.
    sources.local.deleteChat(email, summary.agentId, summary.id);
    sources.list.invalidate(email);
}
