/*
 * Supplies the widgets and styling that dashboard tabs are put together from. The free functions
 * make cards, titles, tiles, spinners and scroll areas, taking colours from the theme of the
 * widget they are given. CompanySelector is a combo box that shows a formatted name but reports
 * the original label, and draws a building in place of its arrow. TabPage holds one content widget
 * at a time: refreshSoon decides when a tab rebuilds, and show swaps the result in while keeping
 * the keyboard focus.
 */
#include "features/dashboard/views/dashboard_parts.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/spinner.h"
#include "design_system/theme/theme.h"
#include "features/dashboard/state/dashboard_format.h"
#include "widgets/chart_engine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace dashboard_parts {

// The enum's value is the index into the table, so the paths must stand in the order of Symbol; a
// new symbol needs its path at the same position.
QPixmap symbol(Symbol which, int size, const QColor& color, qreal dpr) {
    // Outlines on a 24 by 24 grid.
    static const char* const paths[] = {
        // dashboard: four tiles
        "M3 13h8V3H3v10zm0 8h8v-6H3v6zm10 0h8V11h-8v10zm0-18v6h8V3h-8z",
        // line chart
        "M3.5 18.49l6-6.01 4 4L22 6.92l-1.41-1.41-7.09 7.97-4-4L2 16.99z",
        // people
        "M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 "
        "2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 "
        "0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z",
        // ticket
        "M22 10V6c0-1.11-.9-2-2-2H4c-1.1 0-1.99.89-1.99 2v4c1.1 0 1.99.9 1.99 2s-.89 2-2 2v4c0 1.1.9 2 2 2h16c1.1 0 "
        "2-.9 2-2v-4c-1.1 0-2-.9-2-2s.9-2 2-2zm-9 7.5h-2v-2h2v2zm0-4.5h-2v-2h2v2zm0-4.5h-2v-2h2v2z",
        // chat bubble
        "M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zM6 9h12v2H6V9zm8 5H6v-2h8v2zm4-6H6V6h12v2z",
        // sign-in arrow
        "M11 7L9.6 8.4l2.6 2.6H2v2h10.2l-2.6 2.6L11 17l5-5-5-5zm9 12h-8v2h8c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2h-8v2h8v14z",
        // two chat bubbles
        "M21 6h-2v9H6v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1zm-4 6V3c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 1v14l4-4h10c.55 "
        "0 1-.45 1-1z",
        // robot
        "M20 9V7c0-1.1-.9-2-2-2h-3c0-1.66-1.34-3-3-3S9 3.34 9 5H6c-1.1 0-2 .9-2 2v2c-1.66 0-3 1.34-3 3s1.34 3 3 3v4c0 "
        "1.1.9 2 2 2h12c1.1 0 2-.9 2-2v-4c1.66 0 3-1.34 3-3s-1.34-3-3-3zM7.5 11.5c0-.83.67-1.5 1.5-1.5s1.5.67 1.5 "
        "1.5S9.83 13 9 13s-1.5-.67-1.5-1.5zM16 17H8v-2h8v2zm-1-4c-.83 0-1.5-.67-1.5-1.5S14.17 10 15 10s1.5.67 1.5 "
        "1.5S15.83 13 15 13z",
        // building
        "M12 7V3H2v18h20V7H12zM6 19H4v-2h2v2zm0-4H4v-2h2v2zm0-4H4V9h2v2zm0-4H4V5h2v2zm4 12H8v-2h2v2zm0-4H8v-2h2v2zm0-4H8V9h2v2zm0-4H8V5h2v2zm10 "
        "12h-8v-2h2v-2h-2v-2h2v-2h-2V9h8v10zm-2-8h-2v2h2v-2zm0 4h-2v2h2v-2z",
    };
    return DornellIcons::pathPixmap(QString::fromLatin1(paths[int(which)]), size, color, dpr);
}

// The layout is a QVBoxLayout, and DailyTab::chartCard casts to that type to add with a stretch;
// another kind of layout here would break the cast.
QFrame* card(QWidget* parent, int padding) {
    auto* frame = new QFrame(parent);
    frame->setProperty(ThemeVariant::property, ThemeVariant::card);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);
    return frame;
}

// Takes the family from the theme's large title but replaces its size, in pixels, and its weight.
PlainLabel* title(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new PlainLabel(text, parent);
    QFont font = DornellDesignSystemX::of(parent).text().titleLarge.font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QWidget* centredText(const QString& text, QWidget* parent, const char* objectName) {
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Lets the user select and copy the text, which is useful for error messages.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

namespace {
// A round, tinted background with a symbol in the middle. The size is fixed and square, so corner
// radii of half the sides turn the rounded rectangle into a circle.
class Tile final : public QWidget {
public:
    Tile(Symbol which, int size, QWidget* parent) : QWidget(parent), m_symbol(which) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor primary = DornellDesignSystemX::of(this).colors().primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = primary;
        tint.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), width() / 2.0, height() / 2.0);
        // Multiplies before dividing, as 11 / 20 alone would be 0 in whole numbers. A tile of 40
        // gets a symbol of 22, placed 9 from each edge.
        const int glyph = width() * 11 / 20;
        // The pixel ratio is passed on so that the symbol stays sharp on high-density screens.
        const QPixmap pm = symbol(m_symbol, glyph, primary, devicePixelRatioF());
        p.drawPixmap((width() - glyph) / 2, (height() - glyph) / 2, pm);
    }

private:
    Symbol m_symbol;
};

// Draws the spinner by hand in a box of 36 by 36 at its own centre, so the ring can fill a whole
// page while the circle keeps its size. The Spinner is a child and goes when the ring is deleted.
class ProgressRing final : public QWidget {
public:
    explicit ProgressRing(QWidget* parent) : QWidget(parent), m_spinner(new Spinner(this)) {
        setObjectName(QStringLiteral("dashboardProgress"));
        m_spinner->setRunning(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        m_spinner->paint(p, box, DornellDesignSystemX::of(this).colors().primary, 4);
    }

private:
    Spinner* m_spinner;
};
}  // namespace

QWidget* tintedTile(Symbol which, int size, QWidget* parent) { return new Tile(which, size, parent); }

QWidget* progress(QWidget* parent) { return new ProgressRing(parent); }

QScrollArea* scrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The selector names the viewport only; a bare background rule would pass down to the widgets
    // inside and make them transparent too.
    area->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport { background: transparent; }"));
    return area;
}

// Fills in only colours and the label font, leaving series, labels and ranges alone. Call it
// before the spec is handed to the chart.
void styleLineChart(LineChartSpec& spec, const QWidget* on) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(on);
    spec.axisText = ds.colors().onSurfaceVariant;
    spec.axisLine = ds.colors().outlineVariant;
    spec.gridColor = ds.colors().outlineVariant;
    spec.labelFont = on->font();
    spec.labelFont.setPixelSize(11);
    spec.background = ds.colors().surfaceContainerLow;
}

void setScrolled(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    // Must follow setWidget, which turns the automatic background on; the other way round, the
    // content would cover what lies behind it.
    content->setAutoFillBackground(false);
}

}  // namespace dashboard_parts

CompanySelector::CompanySelector(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("companySelector"));
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FocusRing::attach(this, 8);
    // The activated signal comes only from a user's choice, so setting the index in code never
    // reports a pick. What is sent is the item's data, the original label, not the text on show.
    connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT picked(itemData(index).toString()); });
    connect(this, &QComboBox::currentIndexChanged, this, &CompanySelector::showWholeName);
}

void CompanySelector::setOptions(const QStringList& options, const QString& chosen) {
    // Clearing and refilling would otherwise send index changes for passing states. As
    // showWholeName hangs on such a signal, it is called by hand at the end.
    const QSignalBlocker block(this);
    clear();
    for (const QString& option : options) {
        const QString shown = dashboard::formatCompanyDisplayName(option);
        addItem(shown, option);
        setItemData(count() - 1, PlainText::toolTip(shown), Qt::ToolTipRole);
    }
    const int at = options.indexOf(chosen);
    // A company no longer among the options falls back to the first one, which is "Todas" in the
    // list from companyOptions.
    setCurrentIndex(at < 0 ? 0 : at);
    showWholeName();
}

void CompanySelector::showWholeName() { setToolTip(PlainText::toolTip(currentText())); }

// Caps the width at what the given number of average letters needs, with the style adding room for
// frame and arrow. It only narrows: a shorter natural width and the height stay as they are.
QSize CompanySelector::bounded(QSize natural, int letters) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize most = style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(letters * fontMetrics().averageCharWidth(), natural.height()), this);
    natural.setWidth(std::min(natural.width(), most.width()));
    return natural;
}

QSize CompanySelector::sizeHint() const { return bounded(QComboBox::sizeHint(), kMostLetters); }

QSize CompanySelector::minimumSizeHint() const { return bounded(QComboBox::minimumSizeHint(), kFewestLetters); }

QString CompanySelector::chosen() const { return currentData().toString(); }

// Paints the combo box in parts so that the arrow can be left out and the name shortened; the base
// class's painting is not called.
void CompanySelector::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    // A long name is cut where its room ends; the tool tip and the list hold it whole.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The shortened text goes only into the style option, so currentText and the item's data stay
    // whole. The max keeps a very narrow field from giving a negative width.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, field.width() - 2));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    // The building symbol stands where the arrow would.
    const int size = 18;
    const QPixmap mark = dashboard_parts::symbol(dashboard_parts::Symbol::Building, size,
                                                 DornellDesignSystemX::of(this).colors().primary, devicePixelRatioF());
    // QRect::center rounds down for even sizes, hence the + 1. With an arrow area 20 wide from x =
    // 100, the centre is 109 and the symbol starts at 101, leaving one pixel on each side.
    painter.drawPixmap(arrow.center().x() - size / 2 + 1, arrow.center().y() - size / 2 + 1, mark);
}

// Return and Enter open the list; other keys keep their usual combo box behaviour.
void CompanySelector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

TabPage::TabPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Refreshes at once when visible. While hidden, it keeps only the latest callback and runs it on a
// later pass of the event loop, so three changes in a row cost one rebuild.
void TabPage::refreshSoon(std::function<void()> refresh) {
    if (isVisible()) {
        // Drops a callback still waiting, since this refresh replaces it; the timer then finds
        // nothing to run.
        m_laterRefresh = {};
        refresh();
        return;
    }
    const bool queued = bool(m_laterRefresh);
    m_laterRefresh = std::move(refresh);
    if (queued) return;
    // With this page as context, the timer does nothing once the page is gone.
    QTimer::singleShot(0, this, [this] {
        // The callback is taken out before it runs, so a request made during the refresh is queued
        // anew and not lost.
        if (std::function<void()> later = std::exchange(m_laterRefresh, {})) later();
    });
}

// Replaces the present content, or leaves the page empty when given null. The new widget should
// already be complete, as the focus is looked up among its children.
void TabPage::show(QWidget* content) {
    if (m_content == content) return;
    // A control that had the focus gets it back in the new content, found by
    // its name (a day chip pressed by keyboard stays focused).
    QString focused;
    // Read before the old content is hidden, because hiding a widget takes the focus away from it.
    if (m_content && m_content->isAncestorOf(QApplication::focusWidget()))
        focused = QApplication::focusWidget()->objectName();
    if (m_content) {
        m_content->hide();
        // Deletion is put off because the swap may run inside a click on a chip of this very
        // content. Hiding it first keeps old and new from showing together until then.
        m_content->deleteLater();
    }
    m_content = content;
    if (!content) return;
    layout()->addWidget(content);
    content->show();
    // Empty when the focus was elsewhere or its widget had no name; the focus is then left where
    // it is.
    if (focused.isEmpty()) return;
    if (auto* again = content->findChild<QWidget*>(focused)) again->setFocus(Qt::TabFocusReason);
}
