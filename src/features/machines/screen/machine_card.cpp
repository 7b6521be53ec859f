/*
 * Shows one machine as a card whose face is painted by hand while the console, the footer and the
 * applications are real widgets stacked under it. New inputs arrive through setInputs; showRecord
 * compares them with what the face holds and lays out or repaints it when something differs.
 * layOutFace computes the boxes that paintEvent draws in and event searches for tool tips, and
 * hands the face's height to a spacer so the widgets start below it. showApps filters the
 * applications, and the console is made and deleted on demand. Steps that may alter the card's
 * height end in resized().
 */
#include "features/machines/screen/machine_card.h"

#include "design_system/atoms/card_ground.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/machines/screen/machine_pieces.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace machines_screen {

namespace {

QLabel* iconLabel(const QString& path, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(outlinePixmap(path, size, color, parent));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

// Two blanks in a row leave an empty piece that counts among the four: "A B C D E" gives "A B C
// D", but "A  B C D" gives "A  B C".
QString CardFigures::cpuCaption(const QString& cpuName) {
    return cpuName.split(u' ').mid(0, 4).join(u' ');
}

// The cast to double comes before the division, since whole numbers would drop the fraction: 16000
// in total with 4000 free gives 0.75.
double CardFigures::ramFraction(const MachineRecord& record) {
    if (record.ramTotalKb < 1) return 0;
    return double(record.ramTotalKb - record.ramFreeKb) / double(record.ramTotalKb);
}

// Works like ramFraction, with the same guard against dividing by zero: 500 bytes with 125 free
// gives 0.75.
double CardFigures::diskFraction(const DiskInfo& disk) {
    if (disk.sizeBytes < 1) return 0;
    return double(disk.sizeBytes - disk.freeBytes) / double(disk.sizeBytes);
}

// Online is tested before idle, so a record that met both would read as online. statusTone tests
// in the same order, which keeps the word and its colour in step.
QString MachineCard::statusLabel(const MachineRecord& record, const QDateTime& now) {
    if (record.isOnline(now)) return QStringLiteral("Online");
    if (record.isIdle(now)) return QStringLiteral("Inativo");
    return QStringLiteral("Offline");
}

StatusTone MachineCard::statusTone(const MachineRecord& record, const QDateTime& now) {
    // A static method has no card to ask for its theme, hence the null widget.
    const StatusPalette status = DornellDesignSystemX::of(nullptr).status();
    if (record.isOnline(now)) return status.success;
    if (record.isIdle(now)) return status.warning;
    return status.danger;
}

namespace {
constexpr int kPadX = 16;
constexpr int kPadTop = 14;
// Closes the face when no console is open, and otherwise the room under the console; the open
// console's face ends with kRowGap instead.
constexpr int kPadBottom = 12;
constexpr int kRowGap = 10;
constexpr int kRadius = 16;
constexpr int kEdge = 1;  // the hairline round the card, inside its box
}  // namespace

MachineCard::MachineCard(const MachineRecord& record, bool expanded, const QDateTime& now, ConsoleServices console,
                         QWidget* parent)
    : QFrame(parent), m_record(record), m_expanded(expanded), m_consoleServices(std::move(console)) {
    setObjectName(QStringLiteral("machineCard"));
    setAccessibleName(record.hostname);
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    const QColor muted = ds.colors().onSurfaceVariant;
    // The fonts must be set before showRecord below, whose layout measures the texts. No disk bar
    // exists yet; showRecord sets the fonts again once it has made them.
    setFonts();

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    m_outer->setSpacing(0);
    // The face is drawn over this room; the console, the footer and the
    // applications follow it.
    m_faceItem = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout owns the spacer. The card keeps the pointer to change its height in layOutFace.
    m_outer->addItem(m_faceItem);

    // The button is a child of the card but not in its layout: layOutFace places it among the
    // painted pieces.
    m_consoleButton = ChatButton::headerIcon(this, ChatIcons::Glyph::Terminal, muted, QStringLiteral("Executar comando"),
                                             "consoleButton");
    connect(m_consoleButton, &QAbstractButton::clicked, this, &MachineCard::toggleConsole);

    m_footer = new AppsFooter(this);
    m_footer->setObjectName(QStringLiteral("appsFooter"));
    // A press leaves the card as it is; the new state comes back through setInputs.
    connect(m_footer, &QAbstractButton::clicked, this, [this] { Q_EMIT toggleRequested(m_record.hostname); });
    m_outer->addWidget(m_footer);

    // The button's look first: the face is laid out round its size.
    restyle();
    showRecord(now);
    showApps();
}

// Runs again on a font change and whenever the number of disks changes, because newly made bars
// have no fonts of their own yet. It places nothing: callers lay out the face afterwards.
void MachineCard::setFonts() {
    m_host.setFont(pixelFont(this, 14, QFont::Bold));
    m_user.setFont(pixelFont(this, 12));
    m_pill.setFont(pixelFont(this, 11, QFont::DemiBold));
    m_lastSeen.setFont(pixelFont(this, 11));
    m_os.setFont(pixelFont(this, 12));
    const QFont label = pixelFont(this, 12, QFont::DemiBold);
    const QFont caption = pixelFont(this, 11);
    m_cpu.setFonts(label, caption);
    m_ram.setFonts(label, caption);
    for (StatBar& disk : m_disks) disk.setFonts(label, caption);
    m_uptime.setFonts(caption, pixelFont(this, 13, QFont::DemiBold));
}

// Works from the top down, with y as the top of the current row. The first row is filled from both
// sides: dot and icon from the left, then last-seen text, pill and button from the right, and the
// names get what remains between them. Needs the fonts, the texts and the button's look to be set.
void MachineCard::layOutFace() {
    // In the card's coordinates, inside its edge.
    const int w = width() - kEdge;
    const QSize button = m_consoleButton->sizeHint();
    const int namesHeight = m_host.lineHeight() + m_user.lineHeight();
    // The first row is as tall as its tallest piece; 18 and 20 are the sides of the status dot and
    // the computer icon.
    const int row = std::max({button.height(), namesHeight, StatusPill::kHeight, 18, 20});
    int y = kEdge + kPadTop;
    // Reads y by reference, so it fits the first row only until y moves on. In a row 34 high, a
    // box 18 high starts 8 below y.
    const auto centred = [&](int x, int width, int height) { return QRect(x, y + (row - height) / 2, width, height); };
    const int left = kEdge + kPadX;
    m_dotBox = centred(left, 18, 18);
    m_iconBox = centred(left + 18 + 10, 20, 20);
    const int lastSeenWidth = m_lastSeen.naturalWidth();
    m_lastSeenBox = centred(w - kPadX - lastSeenWidth, lastSeenWidth, m_lastSeen.lineHeight());
    m_pillBox = centred(m_lastSeenBox.left() - 10 - m_pill.width(), m_pill.width(), StatusPill::kHeight);
    const QRect buttonBox = centred(m_pillBox.left() - 10 - button.width(), button.width(), button.height());
    m_consoleButton->setGeometry(buttonBox);
    // QRect::right() is the last pixel inside the box, hence the + 1: an icon at 45 that is 20
    // wide has right() 64, and the names start at 75.
    const int namesLeft = m_iconBox.right() + 1 + 10;
    // On a narrow card the pieces from the right may reach the names; the width then stops at 0
    // instead of turning negative.
    const int namesWidth = std::max(0, buttonBox.left() - 10 - namesLeft);
    const int namesTop = y + (row - namesHeight) / 2;
    m_hostBox = QRect(namesLeft, namesTop, namesWidth, m_host.lineHeight());
    m_userBox = QRect(namesLeft, namesTop + m_host.lineHeight(), namesWidth, m_user.lineHeight());
    y += row + kRowGap;

    // Without a system name this row takes no height, and paintEvent skips it by the same test.
    if (!m_record.osName.isEmpty()) {
        const int line = std::max(14, m_os.lineHeight());
        m_osIconBox = QRect(left, y + (line - 14) / 2, 14, 14);
        // The 20 taken off is the icon's 14 plus the gap of 6.
        m_osBox = QRect(left + 14 + 6, y + (line - m_os.lineHeight()) / 2, std::max(0, w - kPadX - left - 20),
                        m_os.lineHeight());
        y += line + kRowGap;
    }

    // The bars share what the uptime leaves, 16 pixels apart.
    const int bars = 2 + int(m_disks.size());
    const int uptimeWidth = m_uptime.width();
    // One gap is counted for each bar, the last one standing before the uptime box. With w 799,
    // left 17, an uptime box of 120 and three bars, 799 - 16 - 17 - 120 - 48 leaves 598. If the
    // bars' minimum widths need more, they win and the uptime box moves right.
    const int room = std::max(bars * StatBar::kMinimumWidth, w - kPadX - left - uptimeWidth - 16 * bars);
    m_barBoxes.clear();
    int x = left;
    for (int i = 0; i < bars; ++i) {
        // The pixels left by the division go to the first bars, so the shares add up to the room:
        // 598 over three bars gives 200, 199 and 199.
        const int share = room / bars + (i < room % bars ? 1 : 0);
        m_barBoxes << QRect(x, y, share, StatBar::kHeight);
        x += share + 16;
    }
    m_uptimeBox = QRect(x, y, uptimeWidth, InfoBox::kHeight);
    y += StatBar::kHeight + (m_console ? kRowGap : kPadBottom);

    // The spacer is touched only when the height differs. y counts from the card's top, while the
    // layout's margin already supplies kEdge, so that is taken off. A spacer already in a layout
    // takes its new size only once the layout is invalidated.
    if (y != m_faceHeight) {
        m_faceHeight = y;
        m_faceItem->changeSize(0, y - kEdge, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_outer->invalidate();
    }
}

void MachineCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layOutFace();
}

void MachineCard::changeEvent(QEvent* event) {
    // A new font alters line heights and text widths, so the boxes are computed again before the
    // repaint.
    if (event->type() == QEvent::FontChange) {
        setFonts();
        layOutFace();
        update();
    }
    QFrame::changeEvent(event);
}

void MachineCard::paintEvent(QPaintEvent* event) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    paintCardGround(p, rect(), ds.colors().surfaceContainerLow, ds.colors().outlineVariant, kRadius,
                    devicePixelRatioF());
    // The ground is painted in either case; when only the area under the face needs painting, such
    // as the applications, the face's pieces are skipped.
    if (!event->rect().intersects(QRect(0, 0, width(), m_faceHeight))) return;
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor quiet = palette().color(QPalette::PlaceholderText);
    const QColor muted = ds.colors().onSurfaceVariant;
    paintStatusDot(p, m_dotBox, m_status.strong, m_glow);
    drawOutline(p, this, Outline::computer(), m_iconBox, 20, muted);
    p.setPen(ink);
    m_host.draw(p, m_hostBox.topLeft(), m_hostBox.width());
    p.setPen(quiet);
    m_user.draw(p, m_userBox.topLeft(), m_userBox.width());
    m_pill.paint(p, m_pillBox);
    p.setPen(quiet);
    m_lastSeen.draw(p, m_lastSeenBox.topLeft(), m_lastSeenBox.width() + 1);
    if (!m_record.osName.isEmpty()) {
        drawOutline(p, this, Outline::window(), m_osIconBox, 14, muted);
        p.setPen(quiet);
        m_os.draw(p, m_osBox.topLeft(), m_osBox.width());
    }
    const QColor barInk = ds.colors().onSurface;
    for (qsizetype i = 0; i < m_barBoxes.size(); ++i) {
        // The boxes are in the order CPU, RAM, disks, so box 2 belongs to m_disks[0]. This needs a
        // layout after each change in the number of disks, which showRecord sees to.
        StatBar& bar = i == 0 ? m_cpu : i == 1 ? m_ram : m_disks[i - 2];
        bar.paint(p, m_barBoxes[i], barInk, muted);
    }
    m_uptime.paint(p, m_uptimeBox, this);
}

// The application search and chips, made when the card is first expanded:
// most cards never are, and a list of thousands makes a card per scroll step.
void MachineCard::buildAppsSection() {
    // Called by showApps the first time there is something to show. The parts then stay as long as
    // the card: collapsing hides them.
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    const QColor muted = ds.colors().onSurfaceVariant;
    m_appsSection = new QWidget(this);
    auto* apps = new QVBoxLayout(m_appsSection);
    apps->setContentsMargins(16, 4, 16, 14);
    apps->setSpacing(8);
    auto* searchBox = new QFrame(m_appsSection);
    searchBox->setObjectName(QStringLiteral("appSearchBox"));
    // The selector names this one box, so the border does not spread to the widgets inside it.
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
    // Typing takes this path. The search is kept in lower case because showApps compares it with
    // lower-cased names.
    connect(m_appSearchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_appSearch = text.toLower();
        showApps();
    });
    searchRow->addWidget(m_appSearchField, 1);
    m_clearAppSearch = ChatButton::removeAttachment(searchBox, muted, QStringLiteral("Limpar busca"), "clearAppSearch");
    // An empty search hides this very button, so the focus is moved to the field.
    connect(m_clearAppSearch, &QAbstractButton::clicked, this, [this] {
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
    // Both comparisons need the old inputs and must come before m_record and m_expanded are
    // overwritten.
    const bool collapsing = m_expanded && !expanded;
    const bool appsChanged = expanded != m_expanded || record.apps != m_record.apps;
    m_record = record;
    m_expanded = expanded;
    if (collapsing) {
        if (m_appSearchField) {
            // Clearing the field would run its textChanged handler and with it showApps. The
            // signal is held back, so m_appSearch is cleared by hand and showApps runs once,
            // below: a collapse always counts as a change there.
            const QSignalBlocker quiet(m_appSearchField);
            m_appSearchField->clear();
        }
        m_appSearch.clear();
    }
    if (m_console) m_console->setRecord(record);
    showRecord(now);
    if (appsChanged) showApps();
}

void MachineCard::setAppSearch(const QString& text) {
    if (m_appSearchField) m_appSearchField->setText(text);  // textChanged sets the search
    // Needed besides the field's signal: before the first expansion there is no field, and a field
    // that already holds this text emits nothing.
    m_appSearch = text.toLower();
    showApps();
}

// Keeps the order of m_barBoxes, because event() pairs the two lists by index. The pointers lead
// into the card's own members, and those to disk bars may dangle once the number of disks changes.
QList<const StatBar*> MachineCard::bars() const {
    QList<const StatBar*> all{&m_cpu, &m_ram};
    for (const StatBar& disk : m_disks) all << &disk;
    return all;
}

// Follows the order on screen: the face's button, the console, the footer, then the search.
// isVisibleTo asks whether the section would show if the card did, so the answer also holds for a
// card not yet on screen.
QList<QWidget*> MachineCard::focusStops() const {
    QList<QWidget*> stops{m_consoleButton};
    if (m_console) stops += m_console->focusStops();
    stops << m_footer;
    if (m_appsSection && m_appsSection->isVisibleTo(this)) stops << m_appSearchField << m_clearAppSearch;
    return stops;
}

// Only what changed is set; a change of a width moves the face's pieces.
void MachineCard::showRecord(const QDateTime& now) {
    const MachineRecord& r = m_record;
    // `changed` asks for a repaint in place, `moved` for a new layout as well. The |= operator
    // does not short-circuit, so each setter runs whatever the earlier ones returned.
    bool changed = false, moved = false;
    const StatusTone status = statusTone(r, now);
    const bool glow = r.isOnline(now);
    if (status != m_status || glow != m_glow) {
        m_status = status;
        m_glow = glow;
        changed = true;
    }
    // The names fill whatever width is left to them, so a new text here moves no other piece.
    changed |= m_host.setText(r.hostname);
    changed |= m_user.setText(r.username);
    moved |= m_pill.setLook(statusLabel(r, now), status);
    moved |= m_lastSeen.setText(r.lastSeenLabel(now));
    // Counts as a move because a system name that appears or vanishes adds or removes a whole row.
    moved |= m_os.setText(r.osName);

    // The usage is a percentage while the bar's share runs from 0 to 1: 37.5 is passed as 0.375
    // and as 37.5.
    changed |= m_cpu.set(QStringLiteral("CPU"), CardFigures::cpuCaption(r.cpuName), r.cpuUsage / 100.0, r.cpuUsage);
    const double ram = CardFigures::ramFraction(r);
    changed |= m_ram.set(QStringLiteral("RAM"),
                         r.ramUsedLabel() + QStringLiteral(" usado / ") + r.ramTotalLabel() + QStringLiteral(" total"),
                         ram, ram * 100.0);
    // New bars need their fonts, and the face needs one box per bar, so a different count also
    // forces a layout.
    if (m_disks.size() != r.disks.size()) {
        m_disks.resize(r.disks.size());
        setFonts();
        moved = true;
    }
    for (qsizetype i = 0; i < r.disks.size(); ++i) {
        const DiskInfo& disk = r.disks[i];
        const double used = CardFigures::diskFraction(disk);
        changed |= m_disks[i].set(QStringLiteral("SSD/HD ") + disk.letter,
                                  disk.freeLabel() + QStringLiteral(" livre / ") + disk.sizeLabel(), used, used * 100.0);
    }
    moved |= m_uptime.setValue(r.uptimeLabel(now));
    // A height of 0 means the face was never laid out, as in the constructor. The layout comes
    // before update so that the repainted area uses the new height.
    if (moved || m_faceHeight == 0) layOutFace();
    if (changed || moved) update(QRect(0, 0, width(), m_faceHeight));
}

// Brings the footer, the section and its chips in line with m_record, m_expanded and m_appSearch;
// call it after any of these changes. An expanded card without applications shows no section.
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
            // Matches anywhere in the name and ignores case: the search "edi" finds "Editor" and
            // "Media".
            for (const QString& app : m_record.apps)
                if (app.toLower().contains(m_appSearch)) matching << app;
        }
        m_clearAppSearch->setVisible(!m_appSearch.isEmpty());
        m_appCount->setVisible(!m_appSearch.isEmpty());
        // The count reads, for example, "3 de 120 apps".
        m_appCount->setText(QString::number(matching.size()) + QStringLiteral(" de ") +
                            QString::number(m_record.apps.size()) + QStringLiteral(" apps"));
        m_noApp->setVisible(matching.isEmpty());
        m_noApp->setText(QStringLiteral("Nenhum app encontrado para \"") + m_appSearch + u'"');
        m_chips->setVisible(!matching.isEmpty());
        // Comes last because the list is moved away here; its size and emptiness are read above.
        m_chips->setApps(std::move(matching), m_appSearch);
    } else if (m_chips) {
        // A section that is hidden gives up its chips; the next expansion fills them again.
        m_chips->setApps({}, {});
    }
    Q_EMIT resized();
}

void MachineCard::toggleConsole() {
    if (m_console) {
        m_consoleHolder->hide();
        m_outer->removeWidget(m_consoleHolder);
        // Deleting the holder deletes the panel inside it, and the QPointer m_console turns null
        // by itself. layOutFace and restyle below read m_console to tell open from closed, so the
        // deletion cannot be put off until after them.
        delete m_consoleHolder;
        m_consoleHolder = nullptr;
        // Closed, the console's session ends: an answer still on its way is dropped.
        layOutFace();
        m_outer->invalidate();
        restyle();
        Q_EMIT resized();
        return;
    }
    openConsole(nullptr, true);
}

// Expects no console to be open: both callers test m_console first, as a second call would
// overwrite the pointers to the first holder and panel.
void MachineCard::openConsole(std::shared_ptr<ConsoleSession> session, bool focus) {
    m_consoleHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_consoleHolder);
    holder->setContentsMargins(kPadX, 0, kPadX, kPadBottom);
    m_console = session ? new TerminalPanel(m_record, std::move(session), m_consoleHolder)
                        : new TerminalPanel(m_record, m_consoleServices, m_consoleHolder);
    holder->addWidget(m_console);
    // Item 0 is the face's spacer, so index 1 puts the console between the face and the footer.
    m_outer->insertWidget(1, m_consoleHolder);
    m_consoleHolder->show();
    if (focus) m_console->input()->setFocus(Qt::OtherFocusReason);
    // The face ends closer to an open console.
    layOutFace();
    // The column measures the card at once: the layout must not answer with
    // the height it had before.
    m_outer->invalidate();
    restyle();
    Q_EMIT resized();
}

MachineCard::Kept MachineCard::kept() const {
    // The field is preferred because it holds the text as typed, while m_appSearch is in lower
    // case.
    const QString search = m_appSearchField ? m_appSearchField->text() : m_appSearch;
    // The session is shared, so holding it here keeps it alive after the card and its panel are
    // gone. A collapsed card hands over no search.
    return {m_console ? m_console->session() : nullptr, m_expanded ? search : QString()};
}

// The card must already have its expanded state, since the search is taken up only when expanded.
// A console that is already open stays, and the kept session is then not used.
void MachineCard::restore(const Kept& kept) {
    if (kept.console && !m_console) openConsole(kept.console, false);
    if (m_expanded && !kept.appSearch.isEmpty()) setAppSearch(kept.appSearch);
}

void MachineCard::restyle() {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    // Starts from the button's current look, so what is not set here stays. The ink and ground
    // show whether a console is open, so this runs after each opening and closing.
    ChatButton::Look look = m_consoleButton->look();
    look.ink = m_console ? ds.status().success.ink : ds.colors().onSurfaceVariant;
    look.fill = m_console ? ds.status().success.ground : QColor(Qt::transparent);
    look.height = 34;
    look.iconSize = 18;
    m_consoleButton->setLook(look);
}

bool MachineCard::event(QEvent* event) {
    // Qt sends this when something in the card's layout asks for a new measure, so the list hears
    // of changes that no method here announces.
    if (event->type() == QEvent::LayoutRequest) Q_EMIT resized();
    // A figure's caption may be cut: its whole text is the tip.
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        const QList<const StatBar*> all = bars();
        // Bounded by both lists, because the boxes come from the last layout and the bars from the
        // current record.
        for (qsizetype i = 0; i < m_barBoxes.size() && i < all.size(); ++i) {
            if (!m_barBoxes[i].contains(at)) continue;
            // With the bar's box given, Qt hides the tip as soon as the pointer leaves that bar.
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), PlainText::toolTip(all[i]->caption()), this,
                               m_barBoxes[i]);
            return true;
        }
        // Away from the bars an old tip is removed and the event is ignored, which lets it go on
        // to the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QFrame::event(event);
}

}  // namespace machines_screen
