#pragma once

#include "features/machines/data/machine_record.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/screen/machine_card.h"
#include "features/machines/screen/terminal_panel.h"
#include "widgets/lazy_card_column.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class ChatButton;
class Clock;
class QLabel;
class QLineEdit;
class QStackedWidget;
class SmallSpinner;

namespace machines_screen {

class MachineCard;
class StatChip;

// The scrolling list of machine cards. A card is built only as it nears the
// view and given back far out of view; what it held that must last (its
// console's session, its application search) the list keeps by machine
// while the machine is listed, and the card made again takes it up. The
// others stand as their measured or estimated heights.
class MachineList final : public LazyCardColumn {
    Q_OBJECT
public:
    static constexpr int kEntranceCards = 12;
    // How far beyond the reach where cards are made a card is given back.
    static constexpr int kReleaseBeyond = 4000;

    MachineList(ConsoleServices console, QWidget* parent = nullptr);

    // The machines to show: `shown` holds, in order, positions in `all`, the
    // whole list, whose machines keep their cards while a search hides them.
    void setMachines(const QList<MachineRecord>& all, QList<qsizetype> shown, const QString& expandedHost,
                     const QDateTime& now);
    // The first cards shown stagger in once; later ones appear at once.
    void playEntrance();
    // The widget before the first card for the keyboard.
    void setFocusStart(QWidget* widget) { m_focusStart = widget; }

    MachineCard* cardOf(const QString& hostname) const { return m_cards.value(hostname); }
    // Whether the list keeps something of a machine whose card was given back.
    bool keepsStateOf(const QString& hostname) const { return m_kept.contains(hostname); }
    // The cards in view order that are built and shown.
    QList<MachineCard*> shownCards() const;
    qsizetype builtCount() const { return m_cards.size(); }
    QList<MachineRecord> shownMachines() const;

Q_SIGNALS:
    void toggleRequested(const QString& hostname);

protected:
    int offsetOf(QWidget* card, int height) const override;
    bool isTypical(QWidget* card) const override;
    void placed(const QList<QWidget*>& cards, bool changed) override;

private:
    MachineCard* build(qsizetype index);
    // The machine whose card is first in view and how far below the view's
    // top it starts; none while the view is at the list's top.
    std::pair<QString, int> firstInView() const;
    void keepInView(const QString& hostname, int offset);
    bool giveBack(QWidget* card);
    void chainFocus(const QList<QWidget*>& cards);
    bool keyboardIsHere() const;
    void startEntrance();

    ConsoleServices m_console;
    QPointer<QWidget> m_focusStart;
    QList<MachineRecord> m_all;
    QList<qsizetype> m_shown;  // positions in m_all
    QString m_expanded;
    QDateTime m_now;
    quint64 m_version = 0;
    QHash<QString, MachineCard*> m_cards;
    // What the cards given back held, by machine.
    QHash<QString, MachineCard::Kept> m_kept;
    QHash<MachineCard*, quint64> m_cardVersion;
    QHash<MachineCard*, double> m_entrance;  // progress 0..1 of cards still entering
    bool m_chainDirty = true;
    bool m_entered = false;
    bool m_entrancePending = false;
};

struct MachinesScreenDeps {
    MachinesNotifier* machines = nullptr;
    ConsoleServices console;
    const Clock* clock = nullptr;
    std::function<void()> back;
};

// "Máquinas": every machine that runs the program, with search, refresh,
// each one's figures and applications, and a console on each.
class MachinesScreen final : public QWidget {
    Q_OBJECT
public:
    explicit MachinesScreen(MachinesScreenDeps deps, QWidget* parent = nullptr);

    // Whole seconds since `loadedAt`, as the tool row words it.
    static QString lastRefreshLabel(const QDateTime& loadedAt, const QDateTime& now);

    void refresh();
    bool isRefreshing() const { return m_refreshing; }
    const QString& searchText() const { return m_search; }
    const QString& expandedHost() const { return m_expanded; }

    QLineEdit* searchField() const { return m_searchField; }
    ChatButton* refreshButton() const { return m_refreshButton; }
    QLabel* lastRefreshText() const { return m_lastRefresh; }
    QLabel* listFailureText() const { return m_listFailure; }
    QList<StatChip*> chips() const { return m_chips; }
    QLabel* countText() const { return m_count; }
    MachineList* list() const { return m_list; }
    QWidget* currentContent() const;
    ChatButton* backButton() const;

private:
    void render();
    void toggle(const QString& hostname);
    QList<qsizetype> filtered(const QList<MachineRecord>& machines);
    // The lower-case keys of `machines`, unless they are the list keyed last.
    void keyList(const QList<MachineRecord>& machines);
    // Online and idle among `shown`, from report times read once per list.
    std::pair<int, int> countStates(const QList<MachineRecord>& machines, const QList<qsizetype>& shown,
                                    const QDateTime& now);

    MachinesScreenDeps m_deps;
    QString m_search;
    // The lower-case host and user names of the list last searched, so a
    // keystroke compares without lowering 5,000 names again.
    QList<MachineRecord> m_keyed;
    QStringList m_hostKeys;
    QStringList m_userKeys;
    bool m_keying = false;
    // Each machine's last report in milliseconds since the epoch, for the
    // list last counted.
    QList<MachineRecord> m_timed;
    QList<qint64> m_seenMs;
    QString m_expanded;
    bool m_refreshing = false;
    bool m_listShown = false;

    QWidget* m_header = nullptr;
    QLineEdit* m_searchField = nullptr;
    ChatButton* m_refreshButton = nullptr;
    QLabel* m_lastRefresh = nullptr;
    QLabel* m_listFailure = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_errorHolder = nullptr;
    QWidget* m_data = nullptr;
    QList<StatChip*> m_chips;
    QLabel* m_count = nullptr;
    MachineList* m_list = nullptr;
};

}  // namespace machines_screen

using machines_screen::MachinesScreen;
using machines_screen::MachinesScreenDeps;
