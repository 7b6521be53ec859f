/*
 * Shows the conversations in a sheet at the bottom of its host, from which one can be opened,
 * started or deleted. present() turns the chat state into entries and matches them by id to the
 * row widgets already there. Rows report presses by signal; the sheet then closes and passes the
 * choice on, or starts a coroutine that awaits the confirmation and then the delete task.
 * m_deleting stops a second delete of the same conversation, and m_confirming lets present()
 * withdraw a confirmation. After each wait the coroutine checks its ticket before it touches the
 * sheet again.
 */
#include "features/quendra/views/history.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/data/stages.h"
#include "features/quendra/views/view_parts.h"
#include "platform/app_error.h"
#include "widgets/await_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor red() { return DornellDesignSystemX::of(nullptr).status().danger.strong; }
constexpr int kSheetRadius = 24;
constexpr int kHandleArea = 22;
constexpr int kDeleteSize = 36;


}  // namespace

QList<HistoryEntry> historyEntries(const QuendraChatState& state) {
    QList<HistoryEntry> out;
    for (const ChatSummary& chat : state.conversas) {
        HistoryEntry linha{chat.id, chat.title, chat.id == state.chatId, std::nullopt};
        // The elapsed time is turned into text here, so it advances only when present() is called
        // again. A conversation without an entry in consultas keeps proposing empty, which the
        // sheet takes as idle and deletable.
        if (auto it = state.consultas.constFind(chat.id); it != state.consultas.constEnd())
            linha.proposing = QStringLiteral("consultando · ") + relogio(it->segundos());
        out << linha;
    }
    return out;
}

// ---- a row ----

// The row's main control: its icon, the title on one line and the subtitle.
class QuendraHistoryRow::Open final : public PressableWidget {
public:
    explicit Open(QWidget* parent) : PressableWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void set(Icon icone, const HistoryEntry& linha, const CoresDoQuendra& cores) {
        m_icone = icone;
        m_linha = linha;
        m_cores = cores;
        setAccessibleName(linha.titulo);
        update();
    }
    QColor targetBackground() const override {
        const bool active = isHovered() || isPressed();
        // The selected row keeps a tint at rest and does not tell a hover from a press (0.18 for
        // both); the other rows go from 0.05 on hover to 0.10 when pressed.
        if (m_linha.selected) return withAlpha(m_cores.acento, active ? 0.18 : 0.12);
        return active ? withAlpha(m_cores.texto, isPressed() ? 0.10 : 0.05) : QColor(Qt::transparent);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentBackground());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The icon is faded for one kind of row: a conversation that is neither selected nor
        // running a question.
        const bool accentIcon = m_icone != Icon::conversa || m_linha.selected;
        const QuendraIcon icon = m_icone == Icon::nova          ? QuendraIcon::plus
                                 : m_icone == Icon::proposing ? QuendraIcon::hourglass
                                                                 : QuendraIcon::chat;
        paintQuendraIcon(p, icon, QRectF(14, (height() - 18) / 2.0, 18, 18),
                         accentIcon ? m_cores.acento : withAlpha(m_cores.texto, 0.55));
        // The icon ends at 14 + 18 = 32, so the text starts 14 pixels after it. A control 300 wide
        // leaves 300 - 46 - 8 = 246 for the text, and longer titles are elided.
        const qreal left = 46;
        const qreal textWidth = width() - left - 8;
        const QFont title = Fonts::font({}, 14, m_linha.selected ? 600 : 400);
        const QFontMetricsF tm(title);
        const QFont sub = Fonts::font({}, 12, 400);
        const QFontMetricsF sm(sub);
        const bool hasSub = m_linha.proposing.has_value();
        // Title and subtitle are centred as one block. In a control 48 high, a title of 19 and a
        // subtitle of 16 make 35, so the title starts at 6.5 and the subtitle at 25.5.
        const qreal block = tm.height() + (hasSub ? sm.height() : 0);
        const qreal top = (height() - block) / 2;
        p.setFont(title);
        p.setPen(m_linha.selected ? m_cores.titulo : m_cores.texto);
        // Comes after the general choice of pen because it overrides it for the new conversation
        // row.
        if (m_icone == Icon::nova) p.setPen(m_cores.acento);
        p.drawText(QRectF(left, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(m_linha.titulo, Qt::ElideRight, textWidth));
        if (hasSub) {
            p.setFont(sub);
            p.setPen(withAlpha(m_cores.texto, 0.6));
            p.drawText(QRectF(left, top + tm.height(), textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(*m_linha.proposing, Qt::ElideRight, textWidth));
        }
    }
    RingShape focusRingShape() const override { return {QRectF(rect()), 10, FocusRing::color(this), true}; }

private:
    Icon m_icone = Icon::conversa;
    HistoryEntry m_linha;
    CoresDoQuendra m_cores;
};

// The round delete button. It remembers whether its last press came from a key or the pointer,
// which decides whether the confirmation opens with a visible focus ring.
class QuendraHistoryRow::Delete final : public PressableWidget {
public:
    explicit Delete(QWidget* parent) : PressableWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kDeleteSize, kDeleteSize);
        setToolTip(PlainText::toolTip(QuendraHistory::kDeleteHint));
        setAccessibleName(QuendraHistory::kDeleteHint);
        // Ahead of the Enter handler, which takes Return for itself.
        installEventFilter(this);
    }
    // The last press came from a key rather than the pointer.
    bool pressedByKeyboard() const { return m_byKeyboard; }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }
    QColor targetBackground() const override {
        return isHovered() || isPressed() ? withAlpha(m_color, 0.10) : QColor(Qt::transparent);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentBackground());
        p.drawEllipse(QRectF(rect()));
        paintQuendraIcon(p, QuendraIcon::trash, QRectF(rect()).adjusted(9, 9, -9, -9), m_color);
    }
    RingShape focusRingShape() const override {
        return {QRectF(rect()), kDeleteSize / 2.0, FocusRing::color(this), true};
    }
    // Records where the press came from and passes the event on, so the button still reacts to it.
    // The flag is set on press, before clicked is emitted, because askToDelete() reads it while
    // handling that signal. Other keys, such as Tab, leave the flag as it was.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == this && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) m_byKeyboard = true;
        } else if (watched == this && event->type() == QEvent::MouseButtonPress) {
            m_byKeyboard = false;
        }
        return PressableWidget::eventFilter(watched, event);
    }

private:
    QColor m_color;
    bool m_byKeyboard = false;
};

QuendraHistoryRow::QuendraHistoryRow(QWidget* parent)
    : QWidget(parent), m_open(new Open(this)), m_delete(new Delete(this)) {
    setFixedHeight(kHeight);
    connect(m_open, &QAbstractButton::clicked, this, &QuendraHistoryRow::abrir);
    connect(m_delete, &QAbstractButton::clicked, this, &QuendraHistoryRow::deleteChat);
}

void QuendraHistoryRow::setEntry(Icon icone, const HistoryEntry& linha, bool deletable,
                                   const CoresDoQuendra& cores) {
    m_icone = icone;
    m_linha = linha;
    m_open->set(icone, linha, cores);
    m_delete->setColor(withAlpha(cores.texto, 0.6));
    // Hiding the focused delete button would drop the focus; it moves to the row instead.
    if (!deletable && m_delete->hasFocus()) m_open->setFocus(Qt::OtherFocusReason);
    m_delete->setVisible(deletable);
    setFixedHeight(linha.proposing ? kHeightWithSubtitle : kHeight);
    // Called by hand because showing or hiding the delete button changes the room for the open
    // control without changing the row's size, so Qt would send no resize event. The handler must
    // go on ignoring its argument, which is null here.
    resizeEvent(nullptr);
}

QAbstractButton* QuendraHistoryRow::openButton() const { return m_open; }
QAbstractButton* QuendraHistoryRow::deleteButton() const { return m_delete; }
bool QuendraHistoryRow::deletePressedByKeyboard() const { return m_delete->pressedByKeyboard(); }

void QuendraHistoryRow::resizeEvent(QResizeEvent*) {
    // isVisibleTo() gives the right answer even before the row itself is on screen. In a row 616
    // wide with a delete button, 36 + 8 is set aside: the open control runs from 4 to 568 and the
    // button from 576 to 612, leaving a gap of 8.
    const int deleteRoom = m_delete->isVisibleTo(this) ? kDeleteSize + 8 : 0;
    m_open->setGeometry(4, 2, width() - 8 - deleteRoom, height() - 4);
    m_delete->move(width() - kDeleteSize - 4, (height() - kDeleteSize) / 2);
}

// ---- the confirmation ----

QuendraConfirmation::QuendraConfirmation(CoresDoQuendra cores, QWidget* host, bool byKeyboard)
    : QuendraOverlay(host), m_cores(std::move(cores)), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("quendraConfirmacao"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(18);
    m_pergunta = new PlainLabel(kQuestion, m_panel);
    m_pergunta->setFont(Fonts::font({}, 16, 500));
    setTextColor(m_pergunta, m_cores.texto);
    m_pergunta->setWordWrap(true);
    column->addWidget(m_pergunta);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancelar = new QuendraTextButton(QuendraTextButton::Kind::text, kCancel, m_cores.acento,
                                       [this] { answer(false); }, m_panel, 14);
    m_confirmDelete = new QuendraTextButton(QuendraTextButton::Kind::text, kDelete, red(), [this] { answer(true); },
                                     m_panel, 14);
    buttons->addWidget(m_cancelar);
    buttons->addWidget(m_confirmDelete);
    column->addLayout(buttons);
    setCard(m_panel);
    // Opening comes last, once the panel and both buttons exist that placeCard() and focusStops()
    // work with.
    open();
    // Asked from the keyboard: the keyboard moved the focus here, so the ring shows.
    if (byKeyboard) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        m_cancelar->update();
    }
}

// Turns the dialog's signal into a value that can be awaited. If the wait ends with no answer, the
// empty result counts as a no, so a deletion needs an explicit true.
QCoro::Task<bool> QuendraConfirmation::confirmar(QWidget* host, CoresDoQuendra cores, bool byKeyboard) {
    auto* dialog = new QuendraConfirmation(std::move(cores), host, byKeyboard);
    const std::optional<bool> yes = co_await awaitDialog(dialog, &QuendraConfirmation::answered, host);
    co_return yes.value_or(false);
}

void QuendraConfirmation::answer(bool deleteChat) {
    if (m_answered) return;
    // Set before the signal and before dismiss(), so that aboutToClose() finds the question
    // answered and does not send a false after a true.
    m_answered = true;
    Q_EMIT answered(deleteChat);
    dismiss();
}

// A confirmation that closes without a button having answered counts as "Cancelar"; without this
// the waiting coroutine would get no answer from the closing dialog.
void QuendraConfirmation::aboutToClose() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT answered(false);
}

QList<QWidget*> QuendraConfirmation::focusStops() const { return {m_cancelar, m_confirmDelete}; }

void QuendraConfirmation::placeCard(const QRect& area) {
    // Leaves at least 16 pixels on each side: an area 320 wide gives a card of 288 at x = 16, and
    // one 800 wide gives the full 360 at x = 220.
    const int w = std::min(360, area.width() - 32);
    // The question may wrap, so the height depends on the width just chosen. The layout answers
    // with a negative number when its height does not depend on width, and then the size hint
    // serves.
    const int h = m_panel->layout()->heightForWidth(w) > 0 ? m_panel->layout()->heightForWidth(w)
                                                           : m_panel->sizeHint().height();
    m_panel->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

void QuendraConfirmation::paintEvent(QPaintEvent* event) {
    QuendraOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_cores.acento, 0.18), 1));
    p.setBrush(m_cores.superficie);
    // The surface is painted by the overlay beneath the panel, whose children draw on top of it.
    // The half-pixel inset puts the one-pixel border on pixel centres, which keeps its straight
    // edges sharp.
    p.drawRoundedRect(QRectF(m_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// ---- the sheet ----

QuendraHistory::QuendraHistory(const QuendraChatState& state, CoresDoQuendra cores, DeleteChat deleteChat,
                                   QWidget* host)
    : QuendraOverlay(host), m_cores(std::move(cores)), m_confirmDelete(std::move(deleteChat)), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("quendraHistorico"));
    auto* column = new QVBoxLayout(m_panel);
    // The top margin keeps the rows clear of the handle that paintEvent() draws. place() repeats
    // these margins and spacings as numbers, so change them together.
    column->setContentsMargins(12, kHandleArea, 12, 12);
    column->setSpacing(4);

    m_nova = new QuendraHistoryRow(m_panel);
    m_nova->setEntry(QuendraHistoryRow::Icon::nova, {QString(), kNewConversation, false, std::nullopt}, false,
                     m_cores);
    connect(m_nova, &QuendraHistoryRow::abrir, this, [this] {
        // Ignores a press that arrives while the sheet is already closing, which would otherwise
        // report a second choice.
        if (isDismissed()) return;
        dismiss();
        Q_EMIT newConversationRequested();
    });
    column->addWidget(m_nova);
    m_divider = new QuendraDivider(m_panel);
    column->addWidget(m_divider);
    m_deleteFailure = new PlainLabel(m_panel);
    m_deleteFailure->setObjectName(QStringLiteral("falhaAoApagar"));
    m_deleteFailure->setWordWrap(true);
    m_deleteFailure->setFont(Fonts::font({}, 12, 500));
    m_deleteFailure->setContentsMargins(12, 2, 12, 4);
    setTextColor(m_deleteFailure, red());
    m_deleteFailure->hide();
    column->addWidget(m_deleteFailure);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral(
        // The viewport and the page by name: a rule that reached the scroll
        // bar would draw it in the style sheet's way, not the program's.
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    // The stretch stays behind the rows, which present() inserts at indexes in front of it, so a
    // short list is packed at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(m_listHost);
    column->addWidget(m_scroll, 1);

    setCard(m_panel);
    // No conversation rows exist yet, so this colours the divider and the new conversation row;
    // present() then creates the others with the same colours.
    setCores(m_cores);
    present(state);
    open();
}

QuendraHistoryRow* QuendraHistory::linha(const QString& chatId) const {
    for (QuendraHistoryRow* row : m_rows)
        if (row->linha().id == chatId) return row;
    return nullptr;
}

QuendraConfirmation* QuendraHistory::confirmacao() const {
    // A dismissed confirmation can still be a child of the sheet for a while, so being found is
    // not enough.
    for (auto* c : findChildren<QuendraConfirmation*>(Qt::FindDirectChildrenOnly))
        if (!c->isDismissed()) return c;
    return nullptr;
}

// Matches rows to entries, drops rows left without an entry, then puts the rest in order. m_rows
// must hold the old list until the end because linha() and the second loop read it. Ids must be
// unique: two entries with the id of one existing row would both be given that row.
void QuendraHistory::present(const QuendraChatState& state) {
    const QList<HistoryEntry> linhas = historyEntries(state);
    QList<QuendraHistoryRow*> kept;
    for (const HistoryEntry& l : linhas) {
        QuendraHistoryRow* row = linha(l.id);
        if (!row) {
            row = new QuendraHistoryRow(m_listHost);
            // The handlers keep the id and not the entry. A row serves the same id for its whole
            // life, while its title and state may change.
            const QString id = l.id;
            connect(row, &QuendraHistoryRow::abrir, this, [this, id] { choose(id); });
            connect(row, &QuendraHistoryRow::deleteChat, this, [this, id] { askToDelete(id); });
        }
        const auto icone = l.proposing ? QuendraHistoryRow::Icon::proposing
                                         : QuendraHistoryRow::Icon::conversa;
        // A question started while its delete was being confirmed: it may no longer go.
        if (l.proposing && l.id == m_confirming)
            if (QuendraConfirmation* pending = confirmacao()) pending->dismiss();
        row->setEntry(icone, l, !l.proposing.has_value(), m_cores);
        kept << row;
    }
    for (QuendraHistoryRow* row : m_rows) {
        if (kept.contains(row)) continue;
        // The focus moves before the row is hidden, so that it lands on a known control instead of
        // wherever Qt would send it.
        if (row->isAncestorOf(QApplication::focusWidget())) m_nova->openButton()->setFocus(Qt::OtherFocusReason);
        m_deleting.remove(row->linha().id);
        m_list->removeWidget(row);
        row->hide();
        // Deferred because present() may be running in response to a signal from this very row.
        row->deleteLater();
    }
    // Keep the server's order; moving a widget in the layout does not take its focus.
    for (int i = 0; i < kept.size(); ++i) {
        // From A, B, C to C, A, B, only C moves: it goes from index 2 to 0, which leaves A and B
        // at 1 and 2 already. A new row has index -1, so it always gets inserted.
        if (m_list->indexOf(kept[i]) != i) {
            m_list->removeWidget(kept[i]);
            m_list->insertWidget(i, kept[i]);
        }
        kept[i]->show();
    }
    m_rows = kept;
    // Rows may have come, gone or changed height with their subtitle, so the sheet is measured
    // again.
    place();
}

void QuendraHistory::setCores(const CoresDoQuendra& cores) {
    m_cores = cores;
    m_divider->setColor(withAlpha(cores.texto, 0.12));
    m_nova->setEntry(QuendraHistoryRow::Icon::nova, m_nova->linha(), false, cores);
    for (QuendraHistoryRow* row : m_rows)
        row->setEntry(row->icone(), row->linha(), row->icone() != QuendraHistoryRow::Icon::proposing, cores);
    update();
}

void QuendraHistory::choose(const QString& chatId) {
    if (isDismissed()) return;
    dismiss();
    Q_EMIT conversationChosen(chatId);
}

void QuendraHistory::askToDelete(const QString& chatId) {
    if (isDismissed() || m_deleting.contains(chatId)) return;
    // Entered before the question is asked, so the id blocks further presses through both the
    // confirmation and the delete itself.
    m_deleting.insert(chatId);
    const QuendraHistoryRow* row = linha(chatId);
    // The source of the press is read now and passed as a plain value, so the coroutine does not
    // depend on the row, which present() may remove while it waits.
    QCoro::connect(confirmThenDelete(chatId, row && row->deletePressedByKeyboard()), this, [] {});
}

// The id is taken by value because the caller's string belongs to the row's connection and may be
// gone once the coroutine resumes. A refusal, a failure and a success all reach the end, where the
// id leaves m_deleting, unless the sheet has gone. Success does not remove the row here: it goes
// when present() receives a state without that conversation.
QCoro::Task<void> QuendraHistory::confirmThenDelete(QString chatId, bool byKeyboard) {
    const AnswerTicket alive = m_guard.ticket();
    m_confirming = chatId;
    const bool yes = co_await QuendraConfirmation::confirmar(this, m_cores, byKeyboard);
    // Must come before any use of a member, since the sheet may have been destroyed during the
    // wait.
    if (!alive) co_return;
    m_confirming.clear();
    std::optional<QString> failure;
    if (yes && m_confirmDelete) {
        const DeleteChat deleteChat = m_confirmDelete;  // the sheet may close while it runs
        // A new attempt clears the last failure, and place() gives back the height its line took.
        m_deleteFailure->hide();
        place();
        try {
            co_await deleteChat(chatId);
        } catch (const AppError& e) {
            qWarning("conversation delete: %s", e.what());
            // Kept in a local until the ticket has been checked again, because the sheet may have
            // closed while the task ran. An AppError supplies its own text; any other standard
            // exception is logged and shown as the fixed sentence.
            failure = e.message();
        } catch (const std::exception& e) {
            qWarning("conversation delete: %s", e.what());
            failure = kDeleteFailed;
        }
    }
    if (!alive) co_return;
    m_deleting.remove(chatId);
    if (failure) {
        m_deleteFailure->setText(*failure);
        m_deleteFailure->show();
        place();
    }
}

QList<QWidget*> QuendraHistory::focusStops() const {
    QList<QWidget*> out{m_nova->openButton()};
    // Follows the order on screen. Delete buttons are listed even for rows that hide theirs.
    for (QuendraHistoryRow* row : m_rows) out << row->openButton() << row->deleteButton();
    return out;
}

void QuendraHistory::placeCard(const QRect&) { place(); }

void QuendraHistory::place() {
    const int w = std::min(kMaxWidth, width());
    // The parts around the list, matching the constructor's layout: 22 + 12 + 44 + 4 + 1 + 4 = 87.
    int content = kHandleArea + 12 + QuendraHistoryRow::kHeight + 4 + 1 + 4;
    if (m_deleteFailure->isVisibleTo(m_panel))
        content += m_deleteFailure->heightForWidth(std::min(kMaxWidth, width()) - 24) + 4;
    for (QuendraHistoryRow* row : m_rows) content += row->height() + 2;
    // Three idle rows give 87 + 3 * 46 + 4 = 229. In a host 800 high the limit is 450, so the
    // sheet is 229 high and starts at 571; ten such rows would need 551, so it stops at 450 and
    // the list scrolls.
    const int h = std::min(content + 4, height() * 9 / 16);
    m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
    update();
}

void QuendraHistory::paintEvent(QPaintEvent* event) {
    QuendraOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(m_panel->geometry());
    QPainterPath sheet;
    // The rounded shape reaches 24 pixels below the panel and is then clipped to it, so the top
    // corners are round while the bottom edge stays straight against the host.
    sheet.addRoundedRect(r.adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
    QPainterPath clip;
    clip.addRect(r);
    p.fillPath(sheet.intersected(clip), m_cores.superficie);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_cores.texto, 0.25));
    // The handle, 32 by 4, has 9 pixels above and below it within the 22 of kHandleArea.
    p.drawRoundedRect(QRectF(r.center().x() - 16, r.top() + 9, 32, 4), 2, 2);
}
