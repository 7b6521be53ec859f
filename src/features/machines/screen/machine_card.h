#pragma once

#include "features/machines/data/machine_record.h"
#include "features/machines/screen/machine_pieces.h"
#include "features/machines/screen/terminal_panel.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class ChatButton;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QVBoxLayout;

namespace machines_screen {

class AppChipFlow;
class AppsFooter;

// The figures of a card, as its bars show them.
struct CardFigures {
    // The first four pieces of the processor's name, split at single blanks.
    static QString cpuCaption(const QString& cpuName);
    // The used share of memory, 0 when the total is below 1.
    static double ramFraction(const MachineRecord& record);
    static double diskFraction(const DiskInfo& disk);
};

// One machine of the list. What it holds beyond its record (the console's
// session, the application search) belongs to its machine: a card far out of
// view is given back, the list keeps that by machine, and the card made
// again takes it up. The card draws its face (status, names, figures)
// itself: a list of thousands makes a card per scroll step, and each widget
// is one more style-sheet polish and paint.
class MachineCard final : public QFrame {
    Q_OBJECT
public:
    MachineCard(const MachineRecord& record, bool expanded, const QDateTime& now, ConsoleServices console,
                QWidget* parent = nullptr);

    // New inputs: collapsing empties the application search.
    void setInputs(const MachineRecord& record, bool expanded, const QDateTime& now);

    // What must outlive the card: the open console's session and the search
    // among the applications of the expanded card.
    struct Kept {
        std::shared_ptr<ConsoleSession> console;
        QString appSearch;
        bool isEmpty() const { return !console && appSearch.isEmpty(); }
    };
    Kept kept() const;
    // Takes up what a card of the same machine held, without taking the focus.
    void restore(const Kept& kept);

    static QString statusLabel(const MachineRecord& record, const QDateTime& now);
    static StatusTone statusTone(const MachineRecord& record, const QDateTime& now);

    const MachineRecord& record() const { return m_record; }
    bool isExpanded() const { return m_expanded; }
    bool consoleOpen() const { return m_console != nullptr; }
    QString appSearch() const { return m_appSearch; }

    void toggleConsole();
    void setAppSearch(const QString& text);

    ChatButton* consoleButton() const { return m_consoleButton; }
    TerminalPanel* console() const { return m_console; }
    AppsFooter* footer() const { return m_footer; }
    // The application search's parts exist once the card was expanded.
    QLineEdit* appSearchField() const { return m_appSearchField; }
    ChatButton* clearAppSearchButton() const { return m_clearAppSearch; }
    QLabel* appCountLabel() const { return m_appCount; }
    QLabel* noAppLabel() const { return m_noApp; }
    AppChipFlow* appChips() const { return m_chips; }
    const StatusPill* pill() const { return &m_pill; }
    const QString& lastSeenText() const { return m_lastSeen.text(); }
    QList<const StatBar*> bars() const;
    const InfoBox* uptimeBox() const { return &m_uptime; }
    // The card's keyboard stops, in order.
    QList<QWidget*> focusStops() const;

Q_SIGNALS:
    // The footer was pressed: the list decides which card is expanded.
    void toggleRequested(const QString& hostname);
    // The card's height may have changed.
    void resized();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showRecord(const QDateTime& now);
    void showApps();
    void restyle();
    // Opens the console over `session` (a new one when null).
    void openConsole(std::shared_ptr<ConsoleSession> session, bool focus);
    void buildAppsSection();
    void setFonts();
    // Places the face's pieces at the card's width; its height follows.
    void layOutFace();

    MachineRecord m_record;
    bool m_expanded = false;
    ConsoleServices m_consoleServices;
    QString m_appSearch;

    // The face, drawn by the card.
    StatusTone m_status;
    bool m_glow = false;
    ShapedLine m_host;
    ShapedLine m_user;
    StatusPill m_pill;
    ShapedLine m_lastSeen;
    ShapedLine m_os;
    StatBar m_cpu;
    StatBar m_ram;
    QList<StatBar> m_disks;
    InfoBox m_uptime{QStringLiteral("Sem reiniciar")};
    QRect m_dotBox, m_iconBox, m_hostBox, m_userBox, m_pillBox, m_lastSeenBox, m_osIconBox, m_osBox, m_uptimeBox;
    QList<QRect> m_barBoxes;  // CPU, RAM, then each disk
    int m_faceHeight = 0;
    QSpacerItem* m_faceItem = nullptr;

    ChatButton* m_consoleButton = nullptr;
    QWidget* m_consoleHolder = nullptr;
    QPointer<TerminalPanel> m_console;
    AppsFooter* m_footer = nullptr;
    QVBoxLayout* m_outer = nullptr;
    QWidget* m_appsSection = nullptr;
    QLineEdit* m_appSearchField = nullptr;
    ChatButton* m_clearAppSearch = nullptr;
    QLabel* m_appCount = nullptr;
    QLabel* m_noApp = nullptr;
    AppChipFlow* m_chips = nullptr;
};

}  // namespace machines_screen
