/*
 * Builds one machine's card as a column: a body with heading, system line and figures, then a
 * footer, then the application list. The constructor makes the fixed widgets; later data comes in
 * through setInputs(), which stores it and has showRecord() and showApps() write it into them.
 * Opening the list is not decided here: a footer click emits toggleRequested, and the new state
 * comes back as the `expanded` input. The console is the card's own state, made and deleted by
 * toggleConsole(). showApps(), toggleConsole() and layout requests emit resized(), so that whoever
 * places the card can measure it again.
 */
#include "features/machines_screen/machine_card.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/machines_screen/machine_pieces.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace machines_screen {

namespace {

QLabel* iconLabel(const QString& path, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(outlinePixmap(path, size, color, parent));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

// Keeps the first four space-separated words: "A B C D E F" becomes "A B C D". A shorter name
// passes whole and an empty one stays empty.
QString CardFigures::cpuCaption(const QString& cpuName) {
    return cpuName.split(u' ').mid(0, 4).join(u' ');
}

// The used share of memory: 16000 KB in total with 4000 free gives 0.75. A total below 1 returns
// 0, which keeps zero out of the divisor. Without the casts this would be an integer division.
double CardFigures::ramFraction(const MachineRecord& record) {
    if (record.ramTotalKb < 1) return 0;
    return double(record.ramTotalKb - record.ramFreeKb) / double(record.ramTotalKb);
}

double CardFigures::diskFraction(const DiskInfo& disk) {
    if (disk.sizeBytes < 1) return 0;
    return double(disk.sizeBytes - disk.freeBytes) / double(disk.sizeBytes);
}

// Online is tested before idle, so it wins if both hold. statusColor() must keep the same order,
// or the word in the pill and its colour would disagree.
QString MachineCard::statusLabel(const MachineRecord& record, const QDateTime& now) {
    if (record.isOnline(now)) return QStringLiteral("Online");
    if (record.isIdle(now)) return QStringLiteral("Inativo");
    return QStringLiteral("Offline");
}

QColor MachineCard::statusColor(const MachineRecord& record, const QDateTime& now) {
    if (record.isOnline(now)) return QColor::fromRgba(kGreen);
    if (record.isIdle(now)) return QColor::fromRgba(kAmber);
    return QColor::fromRgba(kRed);
}

MachineCard::MachineCard(const MachineRecord& record, bool expanded, const QDateTime& now, ConsoleServices console,
                         QWidget* parent)
    : QFrame(parent), m_record(record), m_expanded(expanded), m_consoleServices(std::move(console)) {
    setObjectName(QStringLiteral("machineCard"));
    setProperty("variant", "card");
    setAttribute(Qt::WA_StyledBackground);
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    const QColor muted = ds.colors().onSurfaceVariant;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(bodyWidget);
    m_body->setContentsMargins(16, 14, 16, 12);
    m_body->setSpacing(10);
    outer->addWidget(bodyWidget);

    // Heading row.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_dot = new StatusDot(this);
    heading->addWidget(m_dot);
    heading->addWidget(iconLabel(Outline::computer(), 20, muted, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    m_host = new PlainLabel(this);
    m_host->setObjectName(QStringLiteral("hostLabel"));
    m_host->setFont(pixelFont(this, 14, QFont::Bold));
    m_user = new PlainLabel(this);
    m_user->setObjectName(QStringLiteral("userLabel"));
    m_user->setFont(pixelFont(this, 12));
    m_user->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(m_host);
    names->addWidget(m_user);
    heading->addLayout(names, 1);
    m_consoleButton = ChatButton::headerIcon(this, ChatIcons::Glyph::Terminal, muted, QStringLiteral("Executar comando"),
                                             "consoleButton");
    connect(m_consoleButton, &QAbstractButton::clicked, this, &MachineCard::toggleConsole);
    heading->addWidget(m_consoleButton);
    m_pill = new StatusPill(this);
    heading->addWidget(m_pill);
    m_lastSeen = new PlainLabel(this);
    m_lastSeen->setObjectName(QStringLiteral("lastSeenLabel"));
    m_lastSeen->setFont(pixelFont(this, 11));
    m_lastSeen->setForegroundRole(QPalette::PlaceholderText);
    heading->addWidget(m_lastSeen);
    m_body->addLayout(heading);

    // Operating system.
    m_osRow = new QWidget(this);
    auto* osLine = new QHBoxLayout(m_osRow);
    osLine->setContentsMargins(0, 0, 0, 0);
    osLine->setSpacing(6);
    osLine->addWidget(iconLabel(Outline::window(), 14, muted, m_osRow));
    m_os = new PlainLabel(m_osRow);
    m_os->setObjectName(QStringLiteral("osLabel"));
    m_os->setFont(pixelFont(this, 12));
    m_os->setForegroundRole(QPalette::PlaceholderText);
    osLine->addWidget(m_os, 1);
    m_body->addWidget(m_osRow);

    // Figures.
    m_figures = new QHBoxLayout;
    m_figures->setSpacing(16);
    m_cpu = new StatBar(this);
    m_cpu->setObjectName(QStringLiteral("cpuBar"));
    m_ram = new StatBar(this);
    m_ram->setObjectName(QStringLiteral("ramBar"));
    // The two bars share the spare width equally. showRecord() later slips the disk bars in before
    // the uptime box, counting on CPU and RAM being items 0 and 1.
    m_figures->addWidget(m_cpu, 1);
    m_figures->addWidget(m_ram, 1);
    m_uptime = new InfoBox(QStringLiteral("Sem reiniciar"), this);
    m_uptime->setObjectName(QStringLiteral("uptimeBox"));
    m_figures->addWidget(m_uptime);
    m_body->addLayout(m_figures);

    // The console goes in here when open (index 3 of the body).

    m_footer = new AppsFooter(this);
    m_footer->setObjectName(QStringLiteral("appsFooter"));
    // The host name is read at the click, so it is the one from the latest setInputs(). The card
    // does not flip m_expanded itself.
    connect(m_footer, &QAbstractButton::clicked, this, [this] { Q_EMIT toggleRequested(m_record.hostname); });
    outer->addWidget(m_footer);
    // A card that starts expanded builds its application section in showApps() below, and that
    // section is added to m_outer, so this must be set first.
    m_outer = outer;


    showRecord(now);
    restyle();
    showApps();
}

// The application search and chips, made when the card is first expanded:
// most cards never are, and a list of thousands makes a card per scroll step.
void MachineCard::buildAppsSection() {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    const QColor muted = ds.colors().onSurfaceVariant;
    m_appsSection = new QWidget(this);
    auto* apps = new QVBoxLayout(m_appsSection);
    apps->setContentsMargins(16, 4, 16, 14);
    apps->setSpacing(8);
    auto* searchBox = new QFrame(m_appsSection);
    searchBox->setObjectName(QStringLiteral("appSearchBox"));
    searchBox->setStyleSheet(QStringLiteral("#appSearchBox { border: 1px solid %1; border-radius: 10px; }")
                                 .arg(ds.colors().outlineVariant.name()));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 4, 4, 4);
    searchRow->setSpacing(6);
    searchRow->addWidget(iconLabel(Outline::search(), 16, muted, searchBox));
    m_appSearchField = new QLineEdit(searchBox);
    m_appSearchField->setObjectName(QStringLiteral("appSearchField"));
    m_appSearchField->setPlaceholderText(QStringLiteral("Buscar app…"));
    m_appSearchField->setAccessibleName(QStringLiteral("Buscar app"));
    m_appSearchField->setMinimumHeight(26);
    FocusRing::attach(m_appSearchField, 6);
    connect(m_appSearchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_appSearch = text.toLower();
        showApps();
    });
    searchRow->addWidget(m_appSearchField, 1);
    m_clearAppSearch = ChatButton::removeAttachment(searchBox, muted, QStringLiteral("Limpar busca"), "clearAppSearch");
    connect(m_clearAppSearch, &QAbstractButton::clicked, this, [this] {
        // Emptying the search hides this very button through showApps(), so the focus is handed to
        // the field.
        setAppSearch(QString());
        m_appSearchField->setFocus(Qt::OtherFocusReason);
    });
    searchRow->addWidget(m_clearAppSearch);
    apps->addWidget(searchBox);
    m_appCount = new QLabel(m_appsSection);
    m_appCount->setObjectName(QStringLiteral("appCountLabel"));
    m_appCount->setFont(pixelFont(this, 11));
    m_appCount->setForegroundRole(QPalette::PlaceholderText);
    apps->addWidget(m_appCount);
    m_noApp = new PlainLabel(m_appsSection);
    m_noApp->setObjectName(QStringLiteral("noAppLabel"));
    m_noApp->setWordWrap(true);
    m_noApp->setForegroundRole(QPalette::PlaceholderText);
    apps->addWidget(m_noApp);
    m_chips = new AppChipFlow(m_appsSection);
    m_chips->setObjectName(QStringLiteral("appChips"));
    apps->addWidget(m_chips);
    m_outer->addWidget(m_appsSection);
}

// A search keystroke gives every card near the view its inputs again, most
// of them unchanged: only what changed is set, so an unchanged card asks for
// no new measure.
void MachineCard::setInputs(const MachineRecord& record, bool expanded, const QDateTime& now) {
    // Both flags compare the new inputs with the old ones, so they must be worked out before the
    // members are overwritten.
    const bool collapsing = m_expanded && !expanded;
    const bool appsChanged = expanded != m_expanded || record.apps != m_record.apps;
    m_record = record;
    m_expanded = expanded;
    if (collapsing) {
        if (m_appSearchField) {
            // Blocked so that clear() does not run the textChanged handler and with it an extra
            // showApps(); m_appSearch is therefore emptied by hand below. The next expansion then
            // starts with the whole list.
            const QSignalBlocker quiet(m_appSearchField);
            m_appSearchField->clear();
        }
        m_appSearch.clear();
    }
    if (m_console) m_console->setRecord(record);
    showRecord(now);
    if (appsChanged) showApps();
}

// Covers a card whose field is not built yet, and a text equal to the field's, for which Qt emits
// no textChanged: the assignment and showApps() below then do the handler's work.
void MachineCard::setAppSearch(const QString& text) {
    if (m_appSearchField) m_appSearchField->setText(text);  // textChanged sets the search
    m_appSearch = text.toLower();
    showApps();
}

// CPU, RAM, then the disks in the record's order. Ask again after setInputs(), because
// showRecord() deletes bars when the number of disks drops.
QList<StatBar*> MachineCard::bars() const {
    QList<StatBar*> all{m_cpu, m_ram};
    all += m_disks;
    return all;
}

// The stops run from top to bottom as the card is laid out. isVisibleTo(this) asks whether the
// section would show if the card did, so the answer holds while the card itself is hidden.
QList<QWidget*> MachineCard::focusStops() const {
    QList<QWidget*> stops{m_consoleButton};
    if (m_console) stops += m_console->focusStops();
    stops << m_footer;
    if (m_appsSection && m_appsSection->isVisibleTo(this)) stops << m_appSearchField << m_clearAppSearch;
    return stops;
}

// Writes the record into widgets that already exist, and leaves the applications to showApps().
// One `now` serves the dot, the pill, the last-seen text and the uptime, so they describe the same
// moment.
void MachineCard::showRecord(const QDateTime& now) {
    const MachineRecord& r = m_record;
    const QColor status = statusColor(r, now);
    m_dot->setLook(status, r.isOnline(now));
    m_host->setText(r.hostname);
    m_user->setText(r.username);
    m_pill->setLook(statusLabel(r, now), status);
    m_lastSeen->setText(r.lastSeenLabel(now));
    m_osRow->setVisible(!r.osName.isEmpty());
    m_os->setText(r.osName);

    // cpuUsage is already in percent, so the share is derived from it: 45 gives 0.45. RAM and
    // disks go the other way, from share to percent.
    m_cpu->set(QStringLiteral("CPU"), CardFigures::cpuCaption(r.cpuName), r.cpuUsage / 100.0, r.cpuUsage);
    const double ram = CardFigures::ramFraction(r);
    m_ram->set(QStringLiteral("RAM"), r.ramUsedLabel() + QStringLiteral(" usado / ") + r.ramTotalLabel() +
                                          QStringLiteral(" total"),
               ram, ram * 100.0);
    while (m_disks.size() > r.disks.size()) delete m_disks.takeLast();
    // Existing bars are reused and only the difference in number is made or deleted. Deleting a
    // widget also takes it out of its layout, so m_disks.size() stays the count of disk bars
    // placed.
    while (m_disks.size() < r.disks.size()) {
        auto* bar = new StatBar(this);
        bar->setObjectName(QStringLiteral("diskBar"));
        // CPU and RAM hold places 0 and 1, so the first disk goes to 2 and the second to 3, each
        // time just before the uptime box.
        m_figures->insertWidget(2 + m_disks.size(), bar, 1);
        m_disks.append(bar);
    }
    for (qsizetype i = 0; i < r.disks.size(); ++i) {
        const DiskInfo& disk = r.disks[i];
        const double used = CardFigures::diskFraction(disk);
        m_disks[i]->set(QStringLiteral("SSD/HD ") + disk.letter,
                        disk.freeLabel() + QStringLiteral(" livre / ") + disk.sizeLabel(), used, used * 100.0);
    }
    m_uptime->setValue(r.uptimeLabel(now));
}

// Brings the footer and the application section in line with m_record, m_expanded and m_appSearch.
// A card without applications shows no section even when expanded.
void MachineCard::showApps() {
    m_footer->setState(int(m_record.apps.size()), m_expanded);
    const bool shown = m_expanded && !m_record.apps.isEmpty();
    if (shown && !m_appsSection) buildAppsSection();
    if (m_appsSection) m_appsSection->setVisible(shown);
    if (shown) {
        QStringList matching;
        if (m_appSearch.isEmpty()) {
            matching = m_record.apps;
        } else {
            // Keeps the record's order. Only the application's name needs lowering here, as
            // m_appSearch is lowered when set.
            for (const QString& app : m_record.apps)
                if (app.toLower().contains(m_appSearch)) matching << app;
        }
        m_clearAppSearch->setVisible(!m_appSearch.isEmpty());
        m_appCount->setVisible(!m_appSearch.isEmpty());
        m_appCount->setText(QString::number(matching.size()) + QStringLiteral(" de ") +
                            QString::number(m_record.apps.size()) + QStringLiteral(" apps"));
        m_noApp->setVisible(matching.isEmpty());
        m_noApp->setText(QStringLiteral("Nenhum app encontrado para \"") + m_appSearch + u'"');
        m_chips->setVisible(!matching.isEmpty());
        // Moves the list away, so the lines that read `matching` have to come before this.
        m_chips->setApps(std::move(matching), m_appSearch);
    } else if (m_chips) {
        m_chips->setApps({}, {});
    }
    Q_EMIT resized();
}

void MachineCard::toggleConsole() {
    if (m_console) {
        m_console->hide();
        m_body->removeWidget(m_console);
        // Deleting the panel leaves m_console null, and restyle() below tells open from closed by
        // that.
        delete m_console.data();
        // The column measures the card at once: the nested body must not answer
        // with the height it had while the console was there.
        m_body->invalidate();
        if (QWidget* body = m_body->parentWidget()) body->updateGeometry();
        layout()->invalidate();
    } else {
        m_console = new TerminalPanel(m_record, m_consoleServices, this);
        m_body->addWidget(m_console);
        // A child made while its parent is visible starts hidden, so it is shown here, before its
        // input asks for the focus.
        m_console->show();
        m_console->input()->setFocus(Qt::OtherFocusReason);
    }
    restyle();
    Q_EMIT resized();
}

void MachineCard::restyle() {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    ChatButton::Look look = m_consoleButton->look();
    look.ink = m_console ? QColor::fromRgba(kGreen) : ds.colors().onSurfaceVariant;
    look.fill = m_console ? withAlpha(QColor::fromRgba(kGreen), 0.14) : QColor(Qt::transparent);
    look.height = 34;
    look.iconSize = 18;
    m_consoleButton->setLook(look);
}

bool MachineCard::event(QEvent* event) {
    // Qt sends LayoutRequest when a child's size or visibility changes, for example when the
    // console's lines grow, so such changes are announced as well. The event still goes on to the
    // base class.
    if (event->type() == QEvent::LayoutRequest) Q_EMIT resized();
    return QFrame::event(event);
}

}  // namespace machines_screen
