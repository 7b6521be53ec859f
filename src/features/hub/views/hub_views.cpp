/*
 * Paints and lays out the hub's main page: a top bar with search, a greeting, wrapping category
 * chips and a grid of agent cards that fade in. Setters hand in the data and the widgets report
 * back by signals, leaving the reaction to whoever listens. The greeting and chips share one
 * layout routine between measuring and placing or painting, so the height promised is the height
 * used. In the grid, setAgents builds the cards, reveal starts the fades of cells that come into
 * view, and paintEvent draws pictures of the cards until each fade ends. That state is keyed by
 * cell index, not by card, so it survives a rebuild of the cards.
 */
#include "features/hub/views/hub_views.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/typography.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/state/hub_catalog.h"

#include <QApplication>
#include <QPaintEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

const QString kSearchIcon = ChatIcons::svgPath(ChatIcons::Glyph::Search);
const QString kSunIcon = QStringLiteral(
    "M12 7c-2.76 0-5 2.24-5 5s2.24 5 5 5 5-2.24 5-5-2.24-5-5-5zM2 13h2c.55 0 1-.45 1-1s-.45-1-1-1H2c-.55 0-1 "
    ".45-1 1s.45 1 1 1zm18 0h2c.55 0 1-.45 1-1s-.45-1-1-1h-2c-.55 0-1 .45-1 1s.45 1 1 1zM11 2v2c0 .55.45 1 1 "
    "1s1-.45 1-1V2c0-.55-.45-1-1-1s-1 .45-1 1zm0 18v2c0 .55.45 1 1 1s1-.45 1-1v-2c0-.55-.45-1-1-1s-1 .45-1 "
    "1zM5.99 4.58c-.39-.39-1.03-.39-1.41 0-.39.39-.39 1.03 0 1.41l1.06 1.06c.39.39 1.03.39 1.41 0s.39-1.03 "
    "0-1.41L5.99 4.58zm12.37 12.37c-.39-.39-1.03-.39-1.41 0-.39.39-.39 1.03 0 1.41l1.06 1.06c.39.39 1.03.39 "
    "1.41 0 .39-.39.39-1.03 0-1.41l-1.06-1.06zm1.06-10.96c.39-.39.39-1.03 0-1.41-.39-.39-1.03-.39-1.41 "
    "0l-1.06 1.06c-.39.39-.39 1.03 0 1.41s1.03.39 1.41 0l1.06-1.06zM7.05 18.36c.39-.39.39-1.03 "
    "0-1.41-.39-.39-1.03-.39-1.41 0l-1.06 1.06c-.39.39-.39 1.03 0 1.41s1.03.39 1.41 0l1.06-1.06z");
const QString kMoonIcon = QStringLiteral(
    "M12 3c-4.97 0-9 4.03-9 9s4.03 9 9 9 9-4.03 9-9c0-.46-.04-.92-.1-1.36-.98 1.37-2.58 2.26-4.4 2.26-2.98 "
    "0-5.4-2.42-5.4-5.4 0-1.81.89-3.42 2.26-4.4-.44-.06-.9-.1-1.36-.1z");
const QString kBellIcon = QStringLiteral(
    "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-1.5 "
    "1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z");

// The pill around the search field; its outline turns primary while the field has the focus.
class SearchPill final : public QWidget {
public:
    explicit SearchPill(QWidget* parent = nullptr) : QWidget(parent) {}
    // Set after construction, because the field is created as a child of the pill; until then the
    // pill paints itself as unfocused.
    QLineEdit* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of one pixel leaves room for the focused outline: a pen two pixels wide
        // reaches one pixel to each side of the box, so it is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const bool focused = field && field->hasFocus();
        p.setBrush(ds.colors().surfaceContainerLow);
        p.setPen(QPen(focused ? ds.colors().primary : ds.colors().outlineVariant, focused ? 2 : 1));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const qreal dpr = devicePixelRatioF();
        const QPixmap icon = DornellIcons::pathPixmap(kSearchIcon, 20, ds.colors().onSurfaceVariant, dpr);
        p.drawPixmap(QRectF(16, (height() - 20) / 2.0, 20, 20), icon, QRectF(icon.rect()));
    }
};

}  // namespace

// ---------------------------------------------------------------- top bar

HubTopBar::HubTopBar(QWidget* parent)
    : QWidget(parent), m_theme(new RoundIconButton(kMoonIcon, 40, 20, this)),
      m_bell(new RoundIconButton(kBellIcon, 40, 22, this)) {
    auto* pill = new SearchPill(this);
    m_pill = pill;
    m_pill->setObjectName(QStringLiteral("searchPill"));
    m_search = new QLineEdit(m_pill);
    pill->field = m_search;
    m_search->setObjectName(QStringLiteral("hubSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(kSearchHint);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The focus goes to the field, not to the pill around it, so the pill gets no focus event of
    // its own to repaint on. Having the pill as context ends the connection with it.
    connect(qApp, &QApplication::focusChanged, m_pill, [this] { m_pill->update(); });
    m_theme->setObjectName(QStringLiteral("themeSwitch"));
    m_theme->setTip(QStringLiteral("Alternar tema"));
    m_bell->setObjectName(QStringLiteral("muralBell"));
    m_bell->setTip(kBellTip);
    // The buttons exist before the field: put the field first for Tab.
    QWidget::setTabOrder(m_search, m_theme);
    QWidget::setTabOrder(m_theme, m_bell);
    setFixedHeight(kHeight);
}

// The sun shows while the theme is dark and the moon while it is light. This only sets the
// picture; it does not switch the theme.
void HubTopBar::setDarkMode(bool dark) {
    m_sun = dark;
    m_theme->setSvgPath(dark ? kSunIcon : kMoonIcon);
}

void HubTopBar::setUnread(bool unread) { m_bell->setDot(unread ? std::optional<QColor>(kDotColor) : std::nullopt); }

// Places the children by hand: the buttons from the right edge, the pill from the left with what
// remains. At width 400 the pill gets 400 - 64 - 88 - 24 = 224 pixels, if kSearchMaxWidth allows
// it, and ends at 256; the theme button starts at 280, which is the 24 pixels kept free.
void HubTopBar::resizeEvent(QResizeEvent*) {
    const int side = 32;
    const int gap = 8;
    const int buttons = 2 * 40 + gap;
    const int pillWidth = qMax(120, qMin(kSearchMaxWidth, width() - 2 * side - buttons - 24));
    m_pill->setGeometry(side, (kHeight - 44) / 2, pillWidth, 44);
    // These are the pill's own coordinates. The text starts at 44 to clear the icon, which the
    // pill paints from 16 to 36.
    m_search->setGeometry(44, 0, pillWidth - 44 - 16, 44);
    m_bell->move(width() - side - 40, (kHeight - 40) / 2);
    m_theme->move(m_bell->x() - gap - 40, (kHeight - 40) / 2);
}

void HubTopBar::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), withAlpha(ds.colors().surface, 0.86));
    // The bottom border as a one-pixel fill: the same pixels as a line, at a
    // fraction of its cost in every frame of the scroll under the bar.
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(ds.colors().outlineVariant, 0.7));
}

// Passes the wheel on to the target so that scrolling goes on with the pointer over the bar.
// sendEvent delivers at once and does not take ownership, so forwarding the caller's event is
// fine.
void HubTopBar::wheelEvent(QWheelEvent* event) {
    if (m_wheelTarget) QCoreApplication::sendEvent(m_wheelTarget, event);
    else QWidget::wheelEvent(event);
}

// ---------------------------------------------------------------- greeting

HubGreeting::HubGreeting(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The name does not affect the height, since the greeting stays on one line and is elided when too
// long.
void HubGreeting::setFirstName(const QString& firstName) {
    m_hello = QStringLiteral("Olá, ") + firstName;
    updateGeometry();
    update();
}

QFont HubGreeting::helloFont() const { return DornellDesignSystemX::of(this).text().titleMedium.font(); }

QFont HubGreeting::headingFont() const { return Fonts::font(Fonts::fraunces, 40, 400); }

namespace {
// The heading laid out in `width`, the last word gold and italic; its height.
qreal layoutHeading(QTextLayout& layout, const QFont& font, qreal width) {
    layout.setText(HubGreeting::kHeading + HubGreeting::kHeadingEnd);
    layout.setFont(font);
    QTextCharFormat end;
    QFont italic = font;
    italic.setItalic(true);
    end.setFont(italic);
    end.setForeground(HubGreeting::kGold);
    // The range starts right after kHeading and covers just kHeadingEnd, so both strings can
    // change without touching any offsets here.
    layout.setFormats({QTextLayout::FormatRange{int(HubGreeting::kHeading.size()),
                                                int(HubGreeting::kHeadingEnd.size()), end}});
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop. The width
    // has to be set before height is read, because it decides which words the line holds.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}
}  // namespace

// Must use the same fonts, layout and gap of 6 as paintEvent, or the heading is cut off or leaves
// a blank strip. Rounding up keeps the last fraction of a pixel, and a width of zero or less is
// measured as 1.
int HubGreeting::heightForWidth(int width) const {
    QTextLayout layout;
    const qreal heading = layoutHeading(layout, headingFont(), qMax(1, width));
    return int(std::ceil(QFontMetricsF(helloFont()).height() + 6 + heading));
}

QSize HubGreeting::sizeHint() const { return {480, heightForWidth(480)}; }

void HubGreeting::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont hello = helloFont();
    p.setFont(hello);
    p.setPen(ds.colors().onSurfaceVariant);
    const QFontMetricsF hm(hello);
    p.drawText(QRectF(0, 0, width(), hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               hm.elidedText(m_hello, Qt::ElideRight, width()));
    QTextLayout layout;
    layoutHeading(layout, headingFont(), width());
    // Colours only the text without a foreground of its own; the ending keeps the gold set in its
    // format range.
    p.setPen(ds.colors().onSurface);
    layout.draw(&p, QPointF(0, hm.height() + 6));
}

// ---------------------------------------------------------------- chips

CategoryChip::CategoryChip(QString category, bool selected, QWidget* parent)
    : PressableWidget(parent), m_category(std::move(category)), m_selected(selected) {
    setText(m_category);
    setAccessibleName(m_category);
    // A click must not toggle the chip by itself: the selection lives in m_selected and changes
    // only through setSelected.
    setCheckable(false);
}

void CategoryChip::setSelected(bool selected) {
    m_selected = selected;
    update();
}

// Leaves 16 pixels on each side of the text: an advance of 61.3 rounds up to 62 and gives a chip
// 94 wide and 36 high.
QSize CategoryChip::sizeHint() const {
    const QFont font = DornellDesignSystemX::of(this).text().labelLarge.font();
    return {int(std::ceil(QFontMetricsF(font).horizontalAdvance(m_category))) + 32, 36};
}

PressableWidget::RingShape CategoryChip::focusRingShape() const {
    return {QRectF(rect()), height() / 2.0, FocusRing::color(this), true};
}

void CategoryChip::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, so its straight edges stay
    // sharp instead of spreading over two rows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor ink = m_selected ? ds.colors().onPrimary : ds.colors().onSurface;
    if (m_selected) p.fillPath(path, ds.colors().primary);
    // The tint uses the text colour, so it shows on both the filled and the empty chip. Pressed
    // wins over hovered.
    if (isHovered() || isDown()) p.fillPath(path, withAlpha(ink, isDown() ? 0.14 : 0.07));
    if (!m_selected) {
        p.setPen(QPen(ds.colors().outlineVariant, 1));
        p.drawPath(path);
    }
    QFont font = ds.text().labelLarge.font();
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, m_category);
}

CategoryChips::CategoryChips(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CategoryChips::setCategories(const QStringList& categories, const QString& selected) {
    // With the same texts in the same order only the selection moves. The chips stay alive, so
    // keyboard focus and hover are not lost when the user picks a category.
    if (texts() == categories) {
        for (CategoryChip* chip : std::as_const(m_chips)) chip->setSelected(chip->category() == selected);
        return;
    }
    for (CategoryChip* chip : std::as_const(m_chips)) {
        chip->hide();
        // Deferred deletion matters because this may run inside a chip's own clicked signal, where
        // deleting the sender at once would crash. Hiding it first takes the old chip off the
        // screen meanwhile.
        chip->deleteLater();
    }
    m_chips.clear();
    for (const QString& category : categories) {
        auto* chip = new CategoryChip(category, category == selected, this);
        connect(chip, &QAbstractButton::clicked, this, [this, category] { Q_EMIT chosen(category); });
        m_chips << chip;
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        chip->show();
    }
    // Needed here because new chips alone bring no resizeEvent when the widget keeps its size.
    place(width(), true);
    updateGeometry();
}

QStringList CategoryChips::texts() const {
    QStringList out;
    for (CategoryChip* chip : m_chips) out << chip->category();
    return out;
}

// Fills rows from left to right and returns the total height; with apply false it only measures.
// At width 200, chips 94, 80 and 60 wide and 36 high go to x 0, 102 and then a new row, since 190
// + 60 exceeds 200. That row starts at y 44 and the result is 80.
int CategoryChips::place(int width, bool apply) const {
    const int gap = 8;
    int x = 0, y = 0, rowHeight = 0;
    for (CategoryChip* chip : m_chips) {
        const QSize s = chip->sizeHint();
        // The test for x > 0 keeps a chip wider than the whole row from wrapping again and leaving
        // an empty row above it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (apply) chip->setGeometry(x, y, s.width(), s.height());
        x += s.width() + gap;
        rowHeight = qMax(rowHeight, s.height());
    }
    return m_chips.isEmpty() ? 0 : y + rowHeight;
}

int CategoryChips::heightForWidth(int width) const { return place(width, false); }

void CategoryChips::resizeEvent(QResizeEvent*) { place(width(), true); }

// ---------------------------------------------------------------- grid

AgentGrid::AgentGrid(AgentPhotoCache* photos, QWidget* parent)
    : QWidget(parent), m_photos(photos), m_prepare(new QTimer(this)) {
    // A card's first picture (its texts laid out, its shadow, its emblem)
    // costs a frame's budget: take it while the event loop has nothing else
    // to do, one cell a turn, before the cell's fade needs it.
    m_prepare->setSingleShot(true);
    m_prepare->setInterval(0);
    connect(m_prepare, &QTimer::timeout, this, &AgentGrid::prepareNextPicture);
    // The stored pictures hold the old theme's colours, so they are dropped and taken anew.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        m_pictures.clear();
        preparePictures();
        update();
    });
}

// Equal agents in equal order keep their cards and only get their access refreshed. Any other list
// rebuilds the cards, while m_started and m_fading stay: a place already revealed does not fade
// again, and a fade under way goes on with the new card in that place.
void AgentGrid::setAgents(const QList<DornellAgent>& agents, const std::function<bool(const DornellAgent&)>& access) {
    bool same = agents.size() == m_cards.size();
    for (int i = 0; same && i < agents.size(); ++i) same = m_cards[i]->agent() == agents[i];
    if (same) {
        bool changed = false;
        for (AgentCard* card : std::as_const(m_cards)) {
            const bool open = access(card->agent());
            changed = changed || open != card->hasAccess();
            card->setHasAccess(open);
        }
        if (changed) {
            m_pictures.clear();  // they show the old access
            preparePictures();
            update();
        }
        return;
    }
    for (AgentCard* card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_pictures.clear();
    // When motion is scaled down to nothing, no new cell enters m_fading and the cards show
    // straight away.
    const bool fades = Motion::scaled(kFadeMs) > 0;
    for (int i = 0; i < agents.size(); ++i) {
        auto* card = new AgentCard(agents[i], access(agents[i]), m_photos, this);
        connect(card, &AgentCard::tapped, this,
                [this, card](const QRect& box) { Q_EMIT opened(card->agent(), box); });
        card->setLitShadowPaintedOutside(true);
        connect(card, &AgentCard::litShadowChanged, this, &AgentGrid::litShadowsChanged);
        m_cards << card;
        // A cell not shown yet waits transparent for its turn.
        if (!m_started.contains(i) && fades) m_fading.insert(i, 0.0);
        if (m_fading.contains(i)) applyOpacity(i, m_fading.value(i));
    }
    place();
    // Only settled cells show their real card; the others are represented by the picture that
    // paintEvent draws.
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setVisible(!m_fading.contains(i));
    preparePictures();
    updateGeometry();
}

AgentCard* AgentGrid::card(const QString& agentId) const {
    for (AgentCard* c : m_cards)
        if (c->agent().id == agentId) return c;
    return nullptr;
}

int AgentGrid::columns() const { return hub::gridColumns(width()); }

// Rounds both edges from the exact position instead of adding up rounded widths, so the last
// column ends at the grid's edge. With three columns, a spacing of 16 and width 1000, a cell is
// 322.67 wide: the columns run 0 to 323, 339 to 661 and 677 to 1000.
QRect AgentGrid::cellRect(int index) const {
    const int c = columns();
    const qreal cellWidth = (width() - hub::kGridSpacing * (c - 1)) / qreal(c);
    const int row = index / c, column = index % c;
    const int left = int(std::round(column * (cellWidth + hub::kGridSpacing)));
    const int right = int(std::round(column * (cellWidth + hub::kGridSpacing) + cellWidth));
    return QRect(left, row * (hub::kCellHeight + hub::kGridSpacing), right - left, hub::kCellHeight);
}

int AgentGrid::heightForWidth(int width) const {
    if (m_cards.isEmpty()) return 0;
    const int c = hub::gridColumns(width);
    // Division rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, with two gaps between
    // them.
    const int rows = (int(m_cards.size()) + c - 1) / c;
    return rows * hub::kCellHeight + (rows - 1) * hub::kGridSpacing;
}

void AgentGrid::place() {
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setGeometry(cellRect(i));
}

void AgentGrid::resizeEvent(QResizeEvent*) {
    // The cells may have changed size, which makes the pictures stale.
    m_pictures.clear();
    place();
    preparePictures();
}

// `visible` is in the grid's own coordinates. Safe to call on every scroll step, since startFade
// marks the cell as started and it is skipped from then on.
void AgentGrid::reveal(const QRect& visible) {
    for (int i = 0; i < m_cards.size(); ++i)
        if (!m_started.contains(i) && cellRect(i).intersects(visible)) startFade(i);
}

void AgentGrid::applyOpacity(int index, double opacity) {
    // A fade can outlive its card when setAgents brings a shorter list.
    if (index >= m_cards.size()) return;
    AgentCard* card = m_cards[index];
    if (opacity >= 1.0) {
        m_pictures.remove(index);
        card->show();
    } else {
        // While fading, the real card is hidden, so it neither paints over its translucent picture
        // nor takes clicks.
        card->hide();
    }
    update(cellRect(index));
}

void AgentGrid::paintEvent(QPaintEvent* event) {
    if (!m_painted) {
        m_painted = true;
        preparePictures();
    }
    if (m_fading.isEmpty()) return;
    QPainter p(this);
    for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
        const int index = it.key();
        if (it.value() <= 0 || index >= m_cards.size()) continue;
        const QRect cell = cellRect(index);
        if (!event->rect().intersects(cell)) continue;
        QPixmap& picture = m_pictures[index];
        // Fallback for a picture the timer has not taken yet or one of the wrong size. The
        // comparison is in logical pixels because the pixmap holds device pixels: a cell 320 wide
        // has 640 of them at a ratio of 2.
        if (picture.isNull() || picture.deviceIndependentSize() != QSizeF(cell.size())) picture = m_cards[index]->grab();
        p.setOpacity(it.value());
        p.drawPixmap(cell.topLeft(), picture);
    }
}

// `at` is the grid's position in the painter's coordinates, and `area` is in those coordinates
// too. The shadow spills over the card's own rectangle, where the card cannot paint, so another
// surface draws it through this call.
void AgentGrid::paintLitShadows(QPainter& painter, QPoint at, const QRect& area) const {
    for (const AgentCard* card : m_cards) {
        if (!card->isVisible() || !card->litShadowPaintedOutside() || card->liftProgress() <= 0) continue;
        const QRect spill = card->geometry().marginsAdded(AgentCard::litShadowOverflow()).translated(at);
        if (spill.intersects(area)) card->paintLitShadow(painter, card->pos() + at);
    }
}

void GridShadowSurface::setGrid(AgentGrid* grid) {
    m_grid = grid;
    // The grid reports the area in its own coordinates, and adding its position turns it into
    // those of its parent. The surface therefore has to share its origin with the grid's parent.
    connect(grid, &AgentGrid::litShadowsChanged, this,
            [this](const QRect& area) { if (m_grid) update(area.translated(m_grid->pos())); });
}

void GridShadowSurface::paintEvent(QPaintEvent* event) {
    if (!m_grid || !m_grid->isVisible()) return;
    QPainter p(this);
    p.setClipRect(event->rect());
    m_grid->paintLitShadows(p, m_grid->pos(), event->rect());
}

// May be called repeatedly at no cost: restarting the single-shot timer leaves just one turn
// pending.
void AgentGrid::preparePictures() {
    // Not before the grid's first frame, which must not wait for them.
    if (m_painted && !m_fading.isEmpty()) m_prepare->start();
}

// Takes one picture per turn and restarts the timer until none is missing. It picks the lowest
// index that has started fading and lacks a picture of the right size: with 4, 5 and 6 started and
// 4 ready, it takes 5. Cells not yet revealed are left alone.
void AgentGrid::prepareNextPicture() {
    // The cells fade in the order of their places.
    int next = -1;
    for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
        const int index = it.key();
        if (!m_started.contains(index) || index >= m_cards.size() || (next >= 0 && index > next)) continue;
        const QPixmap picture = m_pictures.value(index);
        if (picture.isNull() || picture.deviceIndependentSize() != QSizeF(cellRect(index).size())) next = index;
    }
    if (next < 0) return;
    m_pictures[next] = m_cards[next]->grab();
    m_prepare->start();
}

void AgentGrid::startFade(int index) {
    // Recorded even when there is no fade to run, so that a later rebuild does not hide a cell
    // already seen.
    m_started.insert(index);
    if (!m_fading.contains(index)) return;
    preparePictures();
    auto* group = new QSequentialAnimationGroup(this);
    // The delay grows with the index in the whole grid, so cells revealed together appear one
    // after another. The pause also gives the timer a chance to take the picture first.
    group->addPause(Motion::scaled(kStaggerMs * index));
    auto* fade = new QVariantAnimation;
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(Motion::scaled(kFadeMs));
    fade->setEasingCurve(Motion::standard());
    // Captures the index rather than the card, because setAgents may replace the card while the
    // animation runs.
    connect(fade, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& v) {
        m_fading[index] = v.toDouble();
        applyOpacity(index, v.toDouble());
    });
    // The group takes ownership of the fade, and DeleteWhenStopped later frees both.
    group->addAnimation(fade);
    connect(group, &QAbstractAnimation::finished, this, [this, index] {
        // Absence from m_fading is what marks a cell as settled, for cellOpacity and for the
        // visibility set in setAgents.
        m_fading.remove(index);
        applyOpacity(index, 1.0);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

double AgentGrid::cellOpacity(int index) const {
    if (index < 0 || index >= m_cards.size()) return 0;
    return m_fading.contains(index) ? m_fading.value(index) : 1.0;
}
