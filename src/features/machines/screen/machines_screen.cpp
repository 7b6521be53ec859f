/*
 * Shows a page of machine cards with search, refresh and state counts, and the lazy list that
 * holds the cards. Keystrokes, refreshes, card toggles and notifier changes all end in
 * MachinesScreen::render, which picks one page of the stacked widget and hands the list the whole
 * record list plus the positions that match the search. MachineList makes cards when its base
 * class asks for them, and keeps by host name what a released card held until it is made again.
 * Screen and list both recognise an unchanged record list by its storage still being shared with a
 * copy they hold, so it must be passed and read without detaching it.
 */
#include "features/machines/screen/machines_screen.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "features/machines/screen/machine_card.h"
#include "features/machines/screen/machine_pieces.h"
#include "platform/clock.h"
#include "widgets/focus_hold.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPauseAnimation>
#include <QScrollBar>
#include <QSet>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <limits>
#include <utility>

namespace machines_screen {

namespace {

constexpr int kCardGap = 12;

}  // namespace

// --- MachineList

MachineList::MachineList(ConsoleServices console, QWidget* parent)
    : LazyCardColumn([this](qsizetype index) -> QWidget* { return build(index); }, parent),
      m_console(std::move(console)) {
    setObjectName(QStringLiteral("machineList"));
    setSpacing(kCardGap);
    // Cards below the view are made in idle turns, so a scroll step finds them ready.
    setPrepareAhead(1);
    // A search keystroke may bring a dozen unmade cards near: only those in
    // view are made within its frame, the rest in the turns after it.
    setMakeOutsideViewPerTurn(0);
    setReleaseBeyond(kReleaseBeyond, [this](qsizetype, QWidget* card) { return giveBack(card); });
    column()->setObjectName(QStringLiteral("machineColumn"));
    viewport()->setAutoFillBackground(false);
    column()->setAutoFillBackground(false);
    // placed leaves the chain dirty while the keyboard is elsewhere, so the pending work is done
    // here, at the moment focus reaches the list or the widget before it.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (m_chainDirty && keyboardIsHere()) {
            chainFocus(placedCards());
            m_chainDirty = false;
        }
    });
}

// Every position in `shown` must be valid in `all`; nothing here checks it. Cards that stay are
// not updated in this method: they are only marked stale, and build gives them their new inputs
// when it is next asked for them.
void MachineList::setMachines(const QList<MachineRecord>& all, QList<qsizetype> shown,
                              const QString& expandedHost, const QDateTime& now) {
    // Cards of machines no longer listed go, with their consoles. A search
    // over the same list keeps every card.
    const bool newList = !all.isSharedWith(m_all) || all.size() != m_all.size();
    // A new list read while the view is down the list keeps the machine first in view where it stands.
    const std::pair<QString, int> anchor = newList ? firstInView() : std::pair<QString, int>();
    // Cards are matched by host name, so a machine whose position or figures changed keeps its
    // card, and only machines absent from the new list lose theirs.
    if (newList) {
        QSet<QString> listed;
        listed.reserve(all.size());
        for (const MachineRecord& r : all) listed.insert(r.hostname);
        for (auto it = m_cards.begin(); it != m_cards.end();) {
            if (listed.contains(it.key())) {
                ++it;
                continue;
            }
            // Both tables are keyed by the card's address, so their entries go before the card is
            // freed. A later card made at the same address would otherwise inherit an old version
            // or entrance progress.
            MachineCard* card = it.value();
            m_cardVersion.remove(card);
            m_entrance.remove(card);
            delete card;
            it = m_cards.erase(it);
        }
        for (auto it = m_kept.begin(); it != m_kept.end();)
            it = listed.contains(it.key()) ? std::next(it) : m_kept.erase(it);
    }
    // Collapsed, a card's application search empties, given back or not.
    if (expandedHost != m_expanded) {
        // m_expanded still names the host expanded before, so this has to run ahead of its
        // assignment below. An entry left with nothing in it is erased, which keeps keepsStateOf
        // truthful.
        if (auto it = m_kept.find(m_expanded); it != m_kept.end()) {
            it->appSearch.clear();
            if (it->isEmpty()) m_kept.erase(it);
        }
    }
    // This copy is what the next call compares against: a search over the same records arrives
    // with the storage still shared, while a reloaded list does not.
    m_all = all;
    m_shown = std::move(shown);
    m_expanded = expandedHost;
    m_now = now;
    // Every built card now carries an older version than the list, which is how build knows to
    // refresh it.
    ++m_version;
    m_chainDirty = true;
    // The members above are set first because build reads them, so a card asked for from here on
    // comes from the new list.
    setCount(m_shown.size());
    if (!anchor.first.isEmpty()) keepInView(anchor.first, anchor.second);
}

// Picks the placed card with the smallest top among those that reach the view's upper edge. The
// offset is negative when that card starts above the edge: with the scroll bar at 500 and a card
// standing from 450 to 649, it is -50.
std::pair<QString, int> MachineList::firstInView() const {
    const int top = verticalScrollBar()->value();
    std::pair<QString, int> first;
    // At the very top nothing is anchored, so machines that a refresh puts ahead of the first one
    // come into view instead of being scrolled past.
    if (top <= 0) return first;
    int firstTop = std::numeric_limits<int>::max();
    for (QWidget* card : placedCards()) {
        const QRect place = card->geometry();
        if (place.bottom() >= top && place.top() < firstTop) {
            firstTop = place.top();
            first = {static_cast<MachineCard*>(card)->record().hostname, place.top() - top};
        }
    }
    return first;
}

// Scrolls until the machine starts `offset` pixels from the view's top again. A machine that the
// search hides or that is no longer listed has no position, and the scroll bar is left alone.
void MachineList::keepInView(const QString& hostname, int offset) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_shown.size() && at < 0; ++i)
        if (std::as_const(m_all)[m_shown[i]].hostname == hostname) at = i;
    if (at < 0) return;
    // Each scroll makes and measures the cards near the view, which may move
    // the machine again: a few passes settle it.
    QScrollBar* bar = verticalScrollBar();
    // With the card's top now at 900 and an offset of -50, the target is 950. The scroll bar
    // clamps a target outside its range, so the two values may never agree; the pass limit ends
    // the loop then.
    for (int pass = 0; pass < 4; ++pass) {
        const int value = topOf(at) - offset;
        if (bar->value() == value) break;
        bar->setValue(value);
    }
}

// Only arms the entrance; placed starts it once the list is visible with a real height. m_entered
// is not reset, so later calls do nothing.
void MachineList::playEntrance() {
    if (m_entered) return;
    m_entered = true;
    m_entrancePending = true;
    relayout();
}

void MachineList::startEntrance() {
    // Cleared first, so that a placement caused by the animation's own relayout calls does not
    // start the entrance a second time.
    m_entrancePending = false;
    const QList<MachineCard*> cards = shownCards();
    for (qsizetype i = 0; i < std::min<qsizetype>(cards.size(), kEntranceCards); ++i) {
        MachineCard* card = cards[i];
        auto* effect = new QGraphicsOpacityEffect(card);
        effect->setOpacity(0);
        card->setGraphicsEffect(effect);
        // An entry here means the card is still entering, and offsetOf turns its progress into a
        // shift. A card without an entry stands at its final place.
        m_entrance.insert(card, 0.0);
        auto* group = new QSequentialAnimationGroup(card);
        // Each card waits 40 ms longer than the one before it. Before scaling, the third card (i =
        // 2) pauses for 80 ms, fades for 300 ms and is done at 380 ms.
        group->addPause(Motion::scaled(int(i) * 40));
        auto* fade = new QVariantAnimation(group);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(Motion::scaled(300));
        fade->setEasingCurve(Motion::easeOutCubic());
        group->addAnimation(fade);
        QPointer<MachineCard> guard(card);
        connect(fade, &QVariantAnimation::valueChanged, this, [this, guard, effect](const QVariant& v) {
            // giveBack drops the entrance entry at once but deletes the card later, so a step can
            // still arrive for a card the list has let go. Without the contains check, the
            // assignment below would put that card back in the table.
            if (!guard || !m_entrance.contains(guard)) return;
            m_entrance[guard] = v.toDouble();
            effect->setOpacity(v.toDouble());
            relayout();
        });
        connect(group, &QAbstractAnimation::finished, this, [this, guard] {
            if (!guard) return;
            m_entrance.remove(guard);
            // Setting a null effect deletes the old one, so the card paints directly again once it
            // has arrived.
            guard->setGraphicsEffect(nullptr);
            relayout();
        });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QList<MachineRecord> MachineList::shownMachines() const {
    QList<MachineRecord> records;
    records.reserve(m_shown.size());
    // The method is const, so this index reads the shared storage without detaching it.
    for (qsizetype i : m_shown) records << m_all[i];
    return records;
}

QList<MachineCard*> MachineList::shownCards() const {
    QList<MachineCard*> cards;
    for (qsizetype i : m_shown) {
        // A shown machine whose card is not built yields null and is skipped, so positions in the
        // result do not line up with positions in m_shown.
        MachineCard* card = m_cards.value(m_all[i].hostname);
        if (card && !card->isHidden()) cards << card;
    }
    return cards;
}

// Answers the base class's request for the card at a shown position. A machine's existing card is
// reused, which is how a card survives a search or a new order; otherwise one is made and given
// back what its predecessor left in m_kept.
MachineCard* MachineList::build(qsizetype index) {
    // Read through a const view: a writable index would detach the list from
    // the notifier's, copying 5,000 records, and the next search would take
    // it for a new list.
    const MachineRecord& record = std::as_const(m_all)[m_shown[index]];
    MachineCard* card = m_cards.value(record.hostname);
    if (!card) {
        card = new MachineCard(record, record.hostname == m_expanded, m_now, m_console, column());
        // The entry is taken out once restored, so a machine's lasting state is held by its card
        // or by m_kept, not by both.
        if (const auto kept = m_kept.constFind(record.hostname); kept != m_kept.cend()) {
            card->restore(*kept);
            m_kept.erase(kept);
        }
        connect(card, &MachineCard::toggleRequested, this, &MachineList::toggleRequested);
        // A card that changes size may have gained or lost keyboard stops, so the chain is marked
        // dirty along with the new measurement.
        connect(card, &MachineCard::resized, this, [this, card] {
            m_chainDirty = true;
            remeasure(card);
        });
        m_cards.insert(record.hostname, card);
    } else if (m_cardVersion.value(card) != m_version) {
        // The version stamp below makes this happen once per setMachines call for each card,
        // however often scrolling asks for it again.
        card->setInputs(record, record.hostname == m_expanded, m_now);
    }
    m_cardVersion.insert(card, m_version);
    return card;
}

// Lets go of a card after saving what must outlast it. A card that is not the one on record for
// its host is refused with false and left untouched. Empty state is not stored.
bool MachineList::giveBack(QWidget* given) {
    auto* card = static_cast<MachineCard*>(given);
    const QString host = card->record().hostname;
    if (m_cards.value(host) != card) return false;
    if (MachineCard::Kept kept = card->kept(); !kept.isEmpty()) m_kept.insert(host, std::move(kept));
    m_cards.remove(host);
    m_cardVersion.remove(card);
    m_entrance.remove(card);
    // Deletion waits for the event loop, since the caller or one of the card's own signals may
    // still be running on it.
    card->deleteLater();
    return true;
}

// An entering card is shifted by up to 6% of its height. At a height of 200 the shift is 12 pixels
// at progress 0, 6 at 0.5 and none at 1, which is also the default for cards that are not
// entering.
int MachineList::offsetOf(QWidget* card, int height) const {
    const double entering = m_entrance.value(static_cast<MachineCard*>(card), 1.0);
    return int((1.0 - entering) * 0.06 * height);
}

// An open application part or console gives a card a height that says little about the other
// cards.
bool MachineList::isTypical(QWidget* card) const {
    auto* machine = static_cast<MachineCard*>(card);
    return !machine->isExpanded() && !machine->consoleOpen();
}

void MachineList::placed(const QList<QWidget*>& cards, bool changed) {
    // Each tab-order link walks the window's whole focus chain, every built
    // card in it: the chain is set when the keyboard comes to the list, not
    // on every scroll step.
    if (changed) m_chainDirty = true;
    if (m_chainDirty && keyboardIsHere()) {
        chainFocus(cards);
        m_chainDirty = false;
    }
    // The entrance waits until the list stands at its size on screen.
    if (m_entrancePending && isVisible() && viewport()->height() > 1) startEntrance();
}

// The focus start counts as part of the list because the next Tab from it enters the first card,
// so the chain has to be right before that key is pressed. A null focus start matches nothing.
bool MachineList::keyboardIsHere() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_focusStart || column()->isAncestorOf(focus));
}

// Links the focus start to the first card's first stop, then each stop to the next across card
// borders. The cards must come in view order. With no focus start, the first stop simply begins
// the chain.
void MachineList::chainFocus(const QList<QWidget*>& cards) {
    QWidget* previous = m_focusStart;
    for (QWidget* card : cards) {
        for (QWidget* stop : static_cast<MachineCard*>(card)->focusStops()) {
            if (previous) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// --- MachinesScreen

QString MachinesScreen::lastRefreshLabel(const QDateTime& loadedAt, const QDateTime& now) {
    // A load time ahead of `now` counts as zero seconds. 4 seconds read "agora mesmo", 59 read "há
    // 59s" and 125 read "há 2min", as the division drops the rest. There is no hour step: two
    // hours read "há 120min".
    const qint64 seconds = std::max<qint64>(0, loadedAt.secsTo(now));
    if (seconds < 5) return QStringLiteral("agora mesmo");
    if (seconds >= 60) return QStringLiteral("há ") + QString::number(seconds / 60) + QStringLiteral("min");
    return QStringLiteral("há ") + QString::number(seconds) + u's';
}

// Builds the fixed widgets once. The first render comes last because it touches nearly all of
// them.
MachinesScreen::MachinesScreen(MachinesScreenDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("machinesScreen"));
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    const QColor muted = ds.colors().onSurfaceVariant;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(ds.space().xxl, ds.space().lg, ds.space().xxl, 0);
    page->setSpacing(ds.space().lg);

    auto* header = new PageHeader(this);
    m_header = header;
    connect(header, &PageHeader::backRequested, this, [this] {
        if (m_deps.back) m_deps.back();
    });
    page->addWidget(header);

    // Tool row.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(ds.space().md);
    auto* searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("machineSearchBox"));
    searchBox->setStyleSheet(QStringLiteral("#machineSearchBox { border: 1px solid %1; border-radius: 12px; background: %2; }")
                                 .arg(css(ds.colors().outlineVariant), css(ds.colors().surfaceContainerLow)));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 6, 12, 6);
    searchRow->setSpacing(8);
    auto* searchIcon = new QLabel(searchBox);
    searchIcon->setPixmap(outlinePixmap(Outline::search(), 18, muted, this));
    searchRow->addWidget(searchIcon);
    m_searchField = new QLineEdit(searchBox);
    m_searchField->setObjectName(QStringLiteral("machineSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Buscar máquina ou usuário (Enter atualiza)…"));
    m_searchField->setAccessibleName(QStringLiteral("Buscar máquina ou usuário"));
    m_searchField->setMinimumHeight(28);
    FocusRing::attach(m_searchField, 8);
    // The text is lowered here because it is compared with keys that keyList has already lowered.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text.toLower();
        render();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, &MachinesScreen::refresh);
    searchRow->addWidget(m_searchField, 1);
    tools->addWidget(searchBox, 1, Qt::AlignTop);

    auto* refreshColumn = new QVBoxLayout;
    refreshColumn->setSpacing(2);
    ChatButton::Look look;
    look.icon = ChatIcons::Glyph::Sync;
    look.ink = ds.colors().onSecondaryContainer;
    look.fill = ds.colors().secondaryContainer;
    look.padX = 16;
    look.height = 40;
    look.iconSize = 18;
    look.textWeight = 600;
    m_refreshButton = new ChatButton(QStringLiteral("Atualizar"), look, this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QAbstractButton::clicked, this, &MachinesScreen::refresh);
    refreshColumn->addWidget(m_refreshButton, 0, Qt::AlignRight);
    m_lastRefresh = new QLabel(this);
    m_lastRefresh->setObjectName(QStringLiteral("lastRefreshLabel"));
    m_lastRefresh->setFont(pixelFont(this, 11));
    m_lastRefresh->setForegroundRole(QPalette::PlaceholderText);
    m_lastRefresh->setAlignment(Qt::AlignRight);
    refreshColumn->addWidget(m_lastRefresh, 0, Qt::AlignRight);
    tools->addLayout(refreshColumn);
    page->addLayout(tools);

    m_listFailure = new PlainLabel(this);
    m_listFailure->setObjectName(QStringLiteral("listFailureLabel"));
    m_listFailure->setWordWrap(true);
    m_listFailure->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 6px 10px;")
                                     .arg(css(ds.colors().onErrorContainer), css(ds.colors().errorContainer)));
    m_listFailure->hide();
    page->addWidget(m_listFailure);

    // Content by state.
    m_content = new QStackedWidget(this);
    m_loading = new QWidget(m_content);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new SmallSpinner(32, ds.colors().primary, m_loading);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(m_loading);
    m_empty = new EmptyView(m_content);
    m_content->addWidget(m_empty);
    m_errorHolder = new QWidget(m_content);
    // A layout constructed with a widget installs itself on that widget, so it is reached through
    // layout() here and in render.
    new QVBoxLayout(m_errorHolder);
    m_errorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_errorHolder);

    m_data = new QWidget(m_content);
    auto* dataColumn = new QVBoxLayout(m_data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(ds.space().md);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(ds.space().sm);
    // The order matters: render fills these chips by index, 0 for online, 1 for idle and 2 for the
    // rest.
    m_chips << new StatChip(QStringLiteral("Online"), StatusRole::success, m_data)
            << new StatChip(QStringLiteral("Inativo"), StatusRole::warning, m_data)
            << new StatChip(QStringLiteral("Offline"), StatusRole::danger, m_data);
    for (StatChip* chip : std::as_const(m_chips)) counts->addWidget(chip);
    counts->addStretch(1);
    m_count = new QLabel(m_data);
    m_count->setObjectName(QStringLiteral("machineCountLabel"));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    counts->addWidget(m_count);
    dataColumn->addLayout(counts);
    m_list = new MachineList(m_deps.console, m_data);
    // The refresh button is the last stop of the tool row, so the cards' tab order continues from
    // it.
    m_list->setFocusStart(m_refreshButton);
    connect(m_list, &MachineList::toggleRequested, this, &MachinesScreen::toggle);
    dataColumn->addWidget(m_list, 1);
    m_content->addWidget(m_data);
    page->addWidget(m_content, 1);

    QWidget::setTabOrder(header->backButton(), m_searchField);
    QWidget::setTabOrder(m_searchField, m_refreshButton);

    // Connected before ensureLoaded, so a change emitted during that call is not missed. The
    // render after it shows the state as it already stands, in case no signal comes.
    connect(m_deps.machines, &MachinesNotifier::changed, this, [this] { render(); });
    m_deps.machines->ensureLoaded();
    render();
}

ChatButton* MachinesScreen::backButton() const { return static_cast<PageHeader*>(m_header)->backButton(); }

// In the error state this answers with the error view itself, not its holder. Hidden views are
// passed over because render leaves replaced ones there until the event loop deletes them.
QWidget* MachinesScreen::currentContent() const {
    QWidget* shown = m_content->currentWidget();
    if (shown == m_errorHolder) {
        for (ErrorView* view : m_errorHolder->findChildren<ErrorView*>(Qt::FindDirectChildrenOnly))
            if (!view->isHidden()) return view;
    }
    return shown;
}

// A request made while another refresh runs is dropped. The flag is set before render so the
// button turns busy at once, and the callback is bound to this screen, so it does not run if the
// screen goes first.
void MachinesScreen::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    render();
    QCoro::connect(m_deps.machines->load(true), this, [this] {
        m_refreshing = false;
        render();
    });
}

void MachinesScreen::toggle(const QString& hostname) {
    // At most one machine is expanded: another host replaces the current one, and the same host
    // again leaves the name empty, which means none.
    m_expanded = m_expanded == hostname ? QString() : hostname;
    render();
}

void MachinesScreen::keyList(const QList<MachineRecord>& machines) {
    if (machines.isSharedWith(m_keyed) && machines.size() == m_keyed.size()) return;
    // Holding the copy keeps the old storage alive, so a new list cannot land at the same address
    // and pass for the one already keyed. Both key lists follow the order of `machines`, index for
    // index.
    m_keyed = machines;
    m_hostKeys.clear();
    m_userKeys.clear();
    m_hostKeys.reserve(machines.size());
    m_userKeys.reserve(machines.size());
    for (const MachineRecord& r : machines) {
        m_hostKeys << r.hostname.toLower();
        m_userKeys << r.username.toLower();
    }
}

// Returns matching positions in list order, not records, so the record list stays shared. A match
// may be anywhere in either name: "ana" finds the user "Mariana". An empty search takes every
// machine and needs no keys.
QList<qsizetype> MachinesScreen::filtered(const QList<MachineRecord>& machines) {
    QList<qsizetype> shown;
    shown.reserve(machines.size());
    if (m_search.isEmpty()) {
        for (qsizetype i = 0; i < machines.size(); ++i) shown << i;
        return shown;
    }
    keyList(machines);
    for (qsizetype i = 0; i < machines.size(); ++i)
        if (m_hostKeys[i].contains(m_search) || m_userKeys[i].contains(m_search)) shown << i;
    return shown;
}

std::pair<int, int> MachinesScreen::countStates(const QList<MachineRecord>& machines, const QList<qsizetype>& shown,
                                               const QDateTime& now) {
    // An unknown time reads as no time elapsed, as a record's own states read it.
    constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();
    // The dates are converted once per list, so a keystroke over the same records only subtracts
    // integers. m_seenMs runs parallel to `machines`, which lets the positions in `shown` index it
    // directly.
    if (!machines.isSharedWith(m_timed) || machines.size() != m_timed.size()) {
        m_timed = machines;
        m_seenMs.clear();
        m_seenMs.reserve(machines.size());
        for (const MachineRecord& r : machines)
            m_seenMs << (r.lastSeen.isValid() ? r.lastSeen.toMSecsSinceEpoch() : kUnknown);
    }
    const qint64 nowMs = now.isValid() ? now.toMSecsSinceEpoch() : kUnknown;
    int online = 0, idle = 0;
    // Idle is tested only after online has failed, so no machine is counted twice. Machines that
    // are neither are not counted here; render gets them by subtraction.
    for (qsizetype i : shown) {
        const qint64 seen = m_seenMs[i];
        const qint64 elapsed = seen == kUnknown || nowMs == kUnknown ? 0 : nowMs - seen;
        if (MachineRecord::isOnlineAfter(elapsed))
            ++online;
        else if (MachineRecord::isIdleAfter(elapsed))
            ++idle;
    }
    return {online, idle};
}

// Brings the widgets in line with the notifier's state and may be called at any time. The loading,
// error and empty cases return early, so the list keeps the machines it last had until there is
// something to show again.
void MachinesScreen::render() {
    const MachinesState& state = m_deps.machines->state();
    // In UTC: a local time costs a time-zone lookup at every comparison, and
    // each render compares every machine's times with it.
    const QDateTime now = m_deps.clock->now().toUTC();

    // The keyboard on the button waits beside it, not in the first card.
    if (m_refreshing) FocusHold::holdIfFocused(m_refreshButton);
    m_refreshButton->setBusy(m_refreshing);
    m_lastRefresh->setVisible(state.loadedAt.isValid());
    if (state.loadedAt.isValid())
        m_lastRefresh->setText(QStringLiteral("Atualizado ") + lastRefreshLabel(state.loadedAt, now));

    // A failed update with data at hand shows as a bar above the cards, which stay in place.
    const bool failed = state.hasData() && !state.listFailure.isEmpty();
    m_listFailure->setVisible(failed);
    if (failed)
        m_listFailure->setText(QStringLiteral("Não foi possível atualizar a lista do servidor: ") + state.listFailure);

    if (state.isLoading()) {
        m_content->setCurrentWidget(m_loading);
        return;
    }
    if (state.hasError()) {
        // This render may have been set off by the old view's own retry button, so that view is
        // not deleted on the spot. Hiding it takes it out of the layout and out of currentContent
        // straight away.
        for (QWidget* old : m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        auto* view = new ErrorView(state.error ? state.error->message() : QString(), m_errorHolder);
        connect(view, &ErrorView::retryRequested, this,
                [this] { detached(m_deps.machines->load(false), QStringLiteral("machine list load")); });
        m_errorHolder->layout()->addWidget(view);
        QWidget::setTabOrder(m_refreshButton, view->retryButton());
        m_content->setCurrentWidget(m_errorHolder);
        return;
    }

    QList<qsizetype> shown = filtered(state.machines);
    // Covers both an empty machine list and a search that matches nothing.
    if (shown.isEmpty()) {
        m_content->setCurrentWidget(m_empty);
        return;
    }
    const auto [online, idle] = countStates(state.machines, shown, now);
    m_chips[0]->setCount(online);
    m_chips[1]->setCount(idle);
    // Whatever is neither online nor idle counts as offline: 10 shown with 6 online and 3 idle
    // leave 1. The counts are read before `shown` is moved into the list below.
    m_chips[2]->setCount(int(shown.size()) - online - idle);
    m_count->setText(QString::number(shown.size()) + QStringLiteral(" máquinas"));
    m_content->setCurrentWidget(m_data);
    m_list->setMachines(state.machines, std::move(shown), m_expanded, now);
    // The search keys of a new list are made in the next idle turn, not
    // within the first keystroke.
    if (!state.machines.isSharedWith(m_keyed) && !m_keying) {
        // Keeps a single pending turn, however many renders come before it runs. The turn reads
        // the state afresh, because the list may have been replaced meanwhile, and keyList returns
        // at once if a keystroke has already keyed it.
        m_keying = true;
        QTimer::singleShot(0, this, [this] {
            m_keying = false;
            keyList(m_deps.machines->state().machines);
        });
    }
    // Tied to the first time the data page appears, not to construction, so a slow load or an
    // empty first result does not use up the entrance.
    if (!m_listShown) {
        m_listShown = true;
        m_list->playEntrance();
    }
}

}  // namespace machines_screen
