/*
 * Builds the small parts the people screen is made of: icons, buttons, section headers and framed
 * boxes, plus two modal dialogs, one for a yes or no and one for a day. The builders return
 * widgets parented to the widget they are given, with colours read once at the time of the call.
 * Both dialogs follow the same path: the constructor lays out a card and wires its buttons, a
 * button stores the answer and then dismisses, and a coroutine opens the dialog and waits for its
 * signal. Closing without an answer comes out as false or as no date.
 */
#include "features/people/screen/pieces.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "widgets/await_dialog.h"
#include "widgets/dialog_pieces.h"
#include "widgets/rounded_card.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace people_screen {

namespace paths {
// These strings hold only a path's drawing commands, with no colour or size: setPathIcon()
// supplies both. It reads them as Latin-1, so keep them to plain ASCII.
const char* const kPersonOff =
    "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm0 2c-2.7 0-8 1.3-8 4v2h16v-2c0-2.7-5.3-4-8-4zM2.1 3.5l1.4-1.4 18.4 18.4-1.4 1.4z";
const char* const kPregnant =
    "M9 4a2 2 0 1 1 4 0 2 2 0 0 1-4 0zm7 9c0-1.3-.8-2.5-2-3 0-1.7-1.3-3-3-3s-3 1.3-3 3v7h2v5h3v-5h3v-4z";
const char* const kUmbrella = "M12 2C6.5 2 2 6.5 2 12h9v7a1 1 0 0 1-2 0H7a3 3 0 0 0 6 0v-7h9c0-5.5-4.5-10-10-10z";
const char* const kPlaster =
    "M3.5 14.8l11.3-11.3a3 3 0 0 1 4.2 0l1.5 1.5a3 3 0 0 1 0 4.2L9.2 20.5a3 3 0 0 1-4.2 0l-1.5-1.5a3 3 0 0 1 0-4.2z";
const char* const kSearch = "M10 3a7 7 0 1 0 4.2 12.6l5.3 5.3 1.4-1.4-5.3-5.3A7 7 0 0 0 10 3zm0 2a5 5 0 1 1 0 10 5 5 0 0 1 0-10z";
const char* const kCopy =
    "M16 1H4a2 2 0 0 0-2 2v14h2V3h12V1zm3 4H8a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V7a2 2 0 0 0-2-2zm0 16H8V7h11v14z";
const char* const kPauseCircle = "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1 14H9V8h2v8zm4 0h-2V8h2v8z";
// The compiler joins the two literals with nothing between them. The space that ends the first
// keeps its last number apart from the one that opens the second: without it, "-2" and "2" would
// read as "-22".
const char* const kBell =
    "M12 22a2 2 0 0 0 2-2h-4a2 2 0 0 0 2 2zm6-6v-5c0-3.1-1.6-5.6-4.5-6.3V4a1.5 1.5 0 0 0-3 0v.7C7.6 5.4 6 7.9 6 11v5l-2 "
    "2v1h16v-1l-2-2z";
const char* const kCalendar =
    "M19 4h-1V2h-2v2H8V2H6v2H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2V6a2 2 0 0 0-2-2zm0 16H5V9h14v11z";
const char* const kReplay = "M12 5V1L7 6l5 5V7a6 6 0 1 1-6 6H4a8 8 0 1 0 8-8z";
const char* const kForward = "M20 4H4a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h9v-2H4V8l8 5 8-5v5h2V6a2 2 0 0 0-2-2zm-8 7L4 6h16l-8 5zm7 4v3h-4v2h4v3l4-4-4-4z";
const char* const kCloud =
    "M19.35 10.04A7.49 7.49 0 0 0 12 4C9.11 4 6.6 5.64 5.35 8.04A6 6 0 0 0 6 20h13a5 5 0 0 0 .35-9.96z";
}  // namespace paths

// Picks white when it reaches a contrast of 4.5 with the fill, the WCAG minimum for normal text,
// and a dark ink otherwise. By the WCAG formula white on #767676 gives about 4.54 and stays white,
// while on #777777 it gives about 4.48 and turns dark. The dark ink is not measured itself.
QColor labelInkOn(const QColor& fill) {
    const QColor white(Qt::white);
    return contrastRatio(white, fill) >= 4.5 ? white : QColor::fromRgba(0xFF1B2226);
}

PlainLabel* text(const QString& value, int size, int weight, const QColor& color, QWidget* parent) {
    return page_pieces::styledText(value, size, weight, color, parent);
}

// The pixmap is drawn for the label's pixel ratio and the colour given at this moment. After a
// change of theme or a move to a screen with another ratio, call it again to redraw. The fixed
// size is in logical pixels, so the layout stays the same at any ratio.
void setPathIcon(QLabel* label, const char* path, int size, const QColor& color) {
    label->setPixmap(DornellIcons::pathPixmap(QString::fromLatin1(path), size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
}

QLabel* pathIcon(const char* path, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    setPathIcon(label, path, size, color);
    return label;
}

// The button has no text, so the tip is what tells the user its purpose. The name is read as
// Latin-1 and becomes the object name.
ChatButton* compactIcon(ChatIcons::Glyph glyph, const QColor& ink, const QString& tip, const char* name, QWidget* parent) {
    ChatButton::Look look;
    look.icon = glyph;
    look.ink = ink;
    look.height = 30;
    look.iconSize = 18;
    auto* button = new ChatButton(QString(), look, parent);
    button->setObjectName(QLatin1String(name));
    button->setTip(tip);
    return button;
}

// The ink isn't a parameter: it is derived from the fill, so a new fill colour can't leave the
// label unreadable by oversight. Passing std::nullopt as the icon gives a button with text alone.
ChatButton* filledButton(const QString& label, const QColor& fill, std::optional<ChatIcons::Glyph> icon,
                         const char* name, QWidget* parent) {
    ChatButton::Look look;
    look.icon = icon;
    look.ink = labelInkOn(fill);
    look.fill = fill;
    look.height = 38;
    look.iconSize = 18;
    look.padX = 16;
    look.radius = 10;
    look.textWeight = 600;
    auto* button = new ChatButton(label, look, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// One ink serves both the text and the outline, and no fill is set, so the ink has to read well on
// whatever ground lies behind the button.
ChatButton* outlinedButton(const QString& label, const QColor& ink, const char* name, QWidget* parent) {
    ChatButton::Look look;
    look.ink = ink;
    look.outline = ink;
    look.height = 36;
    look.padX = 14;
    look.radius = 10;
    auto* button = new ChatButton(label, look, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

ChatButton* textButton(const QString& label, const QColor& ink, const char* name, QWidget* parent) {
    ChatButton::Look look;
    look.ink = ink;
    look.height = 30;
    look.padX = 8;
    look.radius = 8;
    look.textSize = 13;
    auto* button = new ChatButton(label, look, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Returns the row together with its refresh button, so that the caller can reach the button later
// without searching for it. The parent also supplies the theme, and the icon arrives already
// drawn.
SectionHeader sectionHeader(const QPixmap& icon, const QString& title,
                            std::function<void()> refresh, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* iconLabel = new QLabel(header);
    iconLabel->setPixmap(icon);
    row->addWidget(iconLabel);
    auto* titleLabel = text(title, 15, 600, ds.colors().onSurface, header);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    // The stretch of 1 gives the title the spare width, which pushes the refresh button to the
    // right edge.
    row->addWidget(titleLabel, 1);
    ChatButton* button = compactIcon(ChatIcons::Glyph::Sync, ds.colors().onSurfaceVariant, QStringLiteral("Atualizar"),
                                     "sectionRefresh", header);
    // The callback is moved into the connection and lives as long as it does. With the header as
    // context, the connection ends when the header is destroyed. Whatever the callback captures
    // must live as long as the header.
    QObject::connect(button, &QAbstractButton::clicked, header, [refresh = std::move(refresh)] {
        // An empty callback makes the click do nothing, where calling it would throw.
        if (refresh) refresh();
    });
    row->addWidget(button);
    return {header, button};
}

// The style is tied to the object name, so the border and ground don't spread to the widgets
// placed inside. A child given the same name would match too, so keep the names distinct.
QWidget* framed(QWidget* parent, const QColor& ground, const QColor& border, const char* name) {
    auto* box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    // A plain QWidget needs this attribute to paint the ground and border that its style sheet
    // describes.
    box->setAttribute(Qt::WA_StyledBackground);
    // HexArgb writes the alpha first and so keeps translucent colours: black at alpha 128 becomes
    // #80000000. The default form of name() would drop the alpha and paint it solid.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(QLatin1String(name), ground.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return box;
}

void showSnack(SnackBar* bar, const QString& message, SnackLook look) {
    // Callers may pass a null bar, in which case the message is dropped.
    if (!bar) return;
    bar->show(message, look);
}

// ---------------------------------------------------------------------------

QuestionDialog::QuestionDialog(const QString& title, const QString& confirmLabel, const QColor& confirmColor,
                               QWidget* parent)
    : ModalOverlay(parent) {
    setObjectName(QStringLiteral("peopleQuestion"));
    const auto ds = DornellDesignSystemX::of(parent);
    auto* card = new RoundedCard(20, &ColorScheme::surfaceContainerHigh, this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    auto* titleLabel = dialog_pieces::titleLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("questionTitle"));
    column->addWidget(titleLabel);
    // Sits between the title and the buttons, so whatever is added to it later still appears above
    // them. Once added to the column, it belongs to the card's layout.
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = dialog_pieces::textButton(QStringLiteral("Cancelar"), card);
    m_cancel->setObjectName(QStringLiteral("questionCancel"));
    m_confirm = dialog_pieces::filledButton(confirmLabel, confirmColor, labelInkOn(confirmColor), std::nullopt, card);
    m_confirm->setObjectName(QStringLiteral("questionConfirm"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    column->addLayout(actions);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        // A click that arrives after the dialog has closed must not turn a cancelled question into
        // a yes, and neither may one while confirming is disabled.
        if (isClosed() || !m_confirm->isEnabled()) return;
        // Set before dismiss(), so that whatever closing sets off already finds the yes in place.
        m_yes = true;
        dismiss();
    });
}

// Called here and not left to the base class, because by the time a base destructor runs this
// class's members are already gone.
QuestionDialog::~QuestionDialog() { closeOnDestruction(); }

void QuestionDialog::setConfirmEnabled(bool enabled) { m_confirm->setEnabled(enabled); }

// Opens the dialog, then suspends until it answers. If the wait ends with no value, that counts as
// a no. After the wait only the local result is read, not a member, so keep it that way: the
// dialog may no longer exist by then.
QCoro::Task<bool> QuestionDialog::ask(QWidget* context) {
    open();
    const std::optional<bool> yes = co_await awaitDialog(this, &QuestionDialog::answered, context);
    co_return yes.value_or(false);
}

void QuestionDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(card(), area, 480); }

// The order of the list is the order of the stops: first those in m_stops, then Cancel, then the
// confirm button.
QList<QWidget*> QuestionDialog::focusStops() const {
    QList<QWidget*> stops = m_stops;
    stops << m_cancel << m_confirm;
    return stops;
}

// ---------------------------------------------------------------------------

namespace {
// A month of days in Portuguese (names and the week's first day), the days
// outside the range greyed as Qt greys the other months' (it draws them
// like the choosable ones), weekends in the text's ink (Qt's red reads
// below the design's contrast) and the month bar's names in the ink of its
// ground.
class DayCalendar final : public QCalendarWidget {
public:
    // The locale is fixed here, so the month and day names don't follow the system's language. The
    // colours are taken by hand because a palette change that comes before this constructor runs
    // can't reach the override below.
    explicit DayCalendar(QWidget* parent) : QCalendarWidget(parent) {
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        setLocale(portuguese);
        setFirstDayOfWeek(portuguese.firstDayOfWeek());
        takeColours();
    }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
        // Both ends count as inside: with a range from the 10th to the 20th, the 10th and 20th are
        // drawn by Qt and the 9th and 21st in grey. This only affects the look; setDateRange() is
        // what keeps the other days from being chosen.
        if (date >= minimumDate() && date <= maximumDate()) {
            QCalendarWidget::paintCell(painter, rect, date);
            return;
        }
        // The painter is shared with the cells drawn next, so the grey pen has to be undone
        // afterwards.
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Window));
        painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter->drawText(rect, Qt::AlignCenter, locale().toString(date.day()));
        painter->restore();
    }
    void changeEvent(QEvent* event) override {
        QCalendarWidget::changeEvent(event);
        // Only a palette change matters here, since it is what makes the inks stored in the
        // formats and the sheet go stale.
        if (event->type() == QEvent::PaletteChange) takeColours();
    }

private:
    // Copies the current palette and theme into the weekend formats and the style sheet. Neither
    // follows a change by itself, so this has to run again after each one.
    void takeColours() {
        QTextCharFormat plain;
        plain.setForeground(palette().color(QPalette::Text));
        setWeekdayTextFormat(Qt::Saturday, plain);
        setWeekdayTextFormat(Qt::Sunday, plain);
        const auto ds = DornellDesignSystemX::of(this);
        const ColorScheme& colors = ds.colors();
        // The selectors rely on the object names Qt gives the month and year buttons inside its
        // calendar. If those names changed, the rules would simply match nothing.
        const QString sheet =
            QStringLiteral("QToolButton#qt_calendar_monthbutton, QToolButton#qt_calendar_yearbutton { color: %1; "
                           "background: transparent; border: none; font-weight: 600; padding: 2px 6px; }"
                           "QToolButton#qt_calendar_monthbutton:hover, QToolButton#qt_calendar_yearbutton:hover { "
                           "background: %2; border-radius: 6px; }"
                           "QToolButton#qt_calendar_monthbutton::menu-indicator { image: none; width: 0px; }")
                .arg(css(colors.onPrimary), css(withAlpha(colors.onPrimary, 0.14)));
        // Setting a style sheet can itself raise a palette change, which leads back here through
        // changeEvent(). Skipping an identical sheet ends that loop on the second pass.
        if (styleSheet() != sheet) setStyleSheet(sheet);
    }
};
}  // namespace

// The range includes both ends, and first must not be later than last, because std::clamp has no
// defined result otherwise.
DatePickerDialog::DatePickerDialog(const QString& help, QDate first, QDate initial, QDate last, QWidget* parent)
    : ModalOverlay(parent) {
    setObjectName(QStringLiteral("datePicker"));
    auto* card = new RoundedCard(20, &ColorScheme::surfaceContainerHigh, this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(10);
    const auto ds = DornellDesignSystemX::of(parent);
    auto* helpLabel = text(help, 13, 500, ds.colors().onSurfaceVariant, card);
    helpLabel->setObjectName(QStringLiteral("datePickerHelp"));
    column->addWidget(helpLabel);
    m_calendar = new DayCalendar(card);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    // Brings the starting day into the range: with 10 to 20 March, an initial 5 March selects the
    // 10th and a 25 March the 20th. A null date compares below every valid one and so selects the
    // first day.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    // Tab leaves the day grid for the buttons instead of walking its cells.
    // The grid holds the focus inside the calendar: it is the stop.
    if (auto* grid = m_calendar->findChild<QAbstractItemView*>()) {
        grid->setTabKeyNavigation(false);
        m_grid = grid;
    }
    column->addWidget(m_calendar);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = dialog_pieces::textButton(QStringLiteral("Cancelar"), card);
    m_cancel->setObjectName(QStringLiteral("datePickerCancel"));
    m_ok = dialog_pieces::filledButton(QStringLiteral("OK"), ds.colors().primary, ds.colors().onPrimary, std::nullopt, card);
    m_ok->setObjectName(QStringLiteral("datePickerOk"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_ok);
    column->addLayout(actions);
    // Shared by the OK button and the calendar. The check on isClosed() keeps a second trigger
    // from replacing the day after the dialog has closed, and the day is stored before dismiss()
    // so that it is there when closing is reported.
    const auto choose = [this] {
        if (isClosed()) return;
        m_day = m_calendar->selectedDate();
        dismiss();
    };
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(m_ok, &QAbstractButton::clicked, this, choose);
    // Qt emits this on a double click or on Enter over a day, so both choose and close at once. A
    // single click only moves the selection and waits for OK.
    connect(m_calendar, &QCalendarWidget::activated, this, choose);
}

// As in the question dialog, this runs while the class's own members still exist.
DatePickerDialog::~DatePickerDialog() { closeOnDestruction(); }

// Creates the dialog, opens it and waits for its signal; the parent is both its owner and the
// context of the wait. The help text is taken by value so that the coroutine's frame holds its own
// copy.
QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget* parent, QString help, QDate first, QDate initial,
                                                         QDate last) {
    auto* dialog = new DatePickerDialog(help, first, initial, last, parent);
    dialog->open();
    const std::optional<QDate> day = co_await awaitDialog(dialog, &DatePickerDialog::picked, parent);
    // No answer and an invalid date are treated alike, so a caller that gets a value can use it
    // without checking isValid().
    if (!day || !day->isValid()) co_return std::nullopt;
    co_return *day;
}

void DatePickerDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(card(), area, 380); }

QList<QWidget*> DatePickerDialog::focusStops() const {
    // Falls back to the calendar itself when the constructor found no grid inside it. The cast
    // gives both branches of the conditional a common pointer type.
    return {m_grid ? static_cast<QWidget*>(m_grid) : m_calendar, m_cancel, m_ok};
}

}  // namespace people_screen
