/*
 * Shows one user's rights and administrator flag and sends changes to the back end. To keep a card
 * light, most of its content is not widgets but layout items that are only measured and placed by
 * layouts and then painted by their owner. RightsPad draws all rights in one widget and reports
 * taps to the card, which changes m_perms and calls showState() to bring every part in line.
 * Rights are edited locally and sent together by save(), while the administrator flag changes at
 * once after a question. Both coroutines check a ticket after each wait before touching the card.
 */
#include "features/admin/screen/user_perm_card.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/administrators_provider.h"
#include "features/admin/screen/pieces.h"
#include "widgets/question_dialog.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <vector>
#include <QVBoxLayout>

namespace permissions_screen {

// A place in a layout that a painted part fills: `size`, wider when `grows`.
// Aligned in its cell as a widget item of that size would be.
class PaintedSlot final : public QLayoutItem {
public:
    // The maximum width is unbounded only when the slot grows, as the divider does with its base
    // size of 0 by 3; the avatar and shields stay at their fixed size.
    explicit PaintedSlot(QSize size, bool grows = false, Qt::Alignment alignment = {})
        : QLayoutItem(alignment), m_size(size), m_grows(grows) {}
    void setShown(bool shown) { m_shown = shown; }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSize() const override { return m_size; }
    QSize maximumSize() const override { return {m_grows ? QWIDGETSIZE_MAX : m_size.width(), m_size.height()}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return !m_shown; }
    // Fits the slot into its cell and aligns it there; a direction without an explicit edge is
    // centred. A slot of 18 by 18 with AlignVCenter in a cell of 18 by 60 moves down (60 - 18) / 2
    // = 21 pixels, while AlignTop leaves it at the top.
    void setGeometry(const QRect& rect) override {
        const QSize s = rect.size().boundedTo(maximumSize());
        int x = rect.x(), y = rect.y();
        if (alignment() & Qt::AlignRight) x += rect.width() - s.width();
        else if (!(alignment() & Qt::AlignLeft)) x += (rect.width() - s.width()) / 2;
        if (alignment() & Qt::AlignBottom) y += rect.height() - s.height();
        else if (!(alignment() & Qt::AlignTop)) y += (rect.height() - s.height()) / 2;
        m_rect = QRect(QPoint(x, y), s);
    }
    QRect geometry() const override { return m_rect; }

private:
    QSize m_size;
    bool m_grows;
    bool m_shown = true;
    QRect m_rect;
};

// Lines of text one under another, `spacing` apart, each wrapped to the width
// given (or kept on one line), standing as labels of the same texts would,
// painted by the widget whose layout holds them. `above` leaves room over
// them and `indent` at their left.
class PaintedTexts final : public QLayoutItem {
public:
    struct Line {
        QString text;
        QFont font;
        QColor color;
    };
    explicit PaintedTexts(QList<Line> lines, bool wrap = true, int spacing = 1, int above = 0, int indent = 0)
        : m_lines(std::move(lines)), m_wrap(wrap), m_spacing(spacing), m_above(above), m_indent(indent) {}
    void setShown(bool shown) { m_shown = shown; }
    // Colour takes no part in the layout, so nothing is measured again; the owner has to repaint.
    void setColor(qsizetype line, const QColor& color) { m_lines[line].color = color; }
    // Texts every card shows alike (the rights' catalogue): laid out once for all.
    void setShared(bool shared) { m_shared = shared; }

    // One-line texts report their true extent: lines of 18 and 15 pixels with spacing 1 give a
    // height of 34. Wrapped texts suggest a width of 80 average characters of the first line's
    // font and the height that follows from it, so the list must not be empty.
    QSize sizeHint() const override {
        if (!m_wrap) {
            int width = 0, height = m_above;
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                const Shaped& line = shaped(i, -1);
                width = std::max(width, line.natural);
                height += line.height;
            }
            return {width + m_indent, height + m_spacing * int(m_lines.size() - 1)};
        }
        const int width = QFontMetrics(m_lines.first().font).averageCharWidth() * 80;
        return {width, heightForWidth(width)};
    }
    // Wrapped texts may be squeezed to any width, their height then coming from heightForWidth();
    // a single line must not be cut.
    QSize minimumSize() const override { return m_wrap ? QSize(0, 0) : sizeHint(); }
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return m_wrap; }
    // Sums the lines at the width left after the indent and remembers the last answer, as layouts
    // ask repeatedly. Two lines of 17 and 14 pixels with spacing 1 and nothing above make 32.
    int heightForWidth(int width) const override {
        if (width != m_width) {
            m_width = width;
            m_height = m_above + m_spacing * int(m_lines.size() - 1);
            for (qsizetype i = 0; i < m_lines.size(); ++i) m_height += shaped(i, width - m_indent).height;
        }
        return m_height;
    }
    void setGeometry(const QRect& rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }
    bool isEmpty() const override { return !m_shown; }
    // Only the summed height is forgotten. The shaped lines can stay, because they are kept by
    // width and neither text nor font changes after construction.
    void invalidate() override { m_width = -1; }

    // Each line centred in its share of the room, as stacked labels stand.
    void paint(QPainter& p) const {
        if (!m_shown) return;
        const QRect room = m_rect.adjusted(m_indent, m_above, 0, 0);
        const int width = m_wrap ? m_rect.width() - m_indent : -1;
        int used = m_spacing * int(m_lines.size() - 1);
        for (qsizetype i = 0; i < m_lines.size(); ++i) used += shaped(i, width).height;
        // Room beyond the need is shared equally, with the remainder going to the last line. Two
        // lines needing 32 in a room of 41 have 9 to spare: the first gets 4 and the second 5, so
        // together they fill the room.
        const int extra = std::max(0, room.height() - used);
        int y = room.top();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const Shaped& line = shaped(i, width);
            const int share = extra / int(m_lines.size()) + (i == m_lines.size() - 1 ? extra % int(m_lines.size()) : 0);
            const int h = line.height + share;
            p.setPen(m_lines[i].color);
            // Centred in its room as drawText centres it.
            line.laid->layout->draw(&p, QPointF(room.left(), y + (h - line.laid->height) / 2));
            y += h + m_spacing;
        }
    }

private:
    // A line laid out once per width (-1: one line), for its measure and its
    // paint: a scroll repaints the rows at every step, and each repaint used
    // to shape every text twice.
    struct Laid {
        // The layout object cannot be copied, so it is held by pointer and the whole record is
        // shared through shared_ptr.
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
        int natural = 0;
    };
    struct Shaped {
        // -2 marks a line never shaped, since -1 already means one unwrapped line.
        int width = -2;
        int height = 0;
        int natural = 0;
        std::shared_ptr<const Laid> laid;
    };
    // Laid out with the lines where drawText puts them (whole pixels apart,
    // the font's leading between), measured as boundingRect measures them.
    const Shaped& shaped(qsizetype i, int width) const {
        if (m_shaped.size() != size_t(m_lines.size())) m_shaped.resize(m_lines.size());
        Shaped& s = m_shaped[i];
        if (s.width == width && s.laid) return s;
        const Line& line = m_lines[i];
        s.laid = m_shared ? sharedLayout(line.text, line.font, width) : layOut(line.text, line.font, width);
        s.width = width;
        s.height = int(std::ceil(s.laid->height));
        s.natural = s.laid->natural;
        return s;
    }
    static std::shared_ptr<const Laid> layOut(const QString& source, const QFont& font, int width) {
        auto laid = std::make_shared<Laid>();
        QString text = source;
        // A text layout treats its string as one paragraph, so line feeds must become line
        // separators to break the line.
        text.replace(u'\n', QChar::LineSeparator);
        laid->layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(width >= 0 ? QTextOption::WordWrap : QTextOption::ManualWrap);
        laid->layout->setTextOption(option);
        // Or the layout drops its shaped glyphs at its end and each paint shapes them again.
        laid->layout->setCacheEnabled(true);
        const qreal leading = QFontMetricsF(font).leading();
        // Starting at minus the leading puts the first line at 0. With leading 0.5, ascent 11.2
        // and descent 3.1, the first line ends at 14.3, the second starts at ceil(14.8) = 15 and
        // ends at 29.3, which shaped() rounds up to 30.
        qreal height = -leading, natural = 0;
        laid->layout->beginLayout();
        for (QTextLine l = laid->layout->createLine(); l.isValid(); l = laid->layout->createLine()) {
            // A wrapped line is at least one pixel wide even when the room is zero or negative; an
            // unwrapped one gets a width that ordinary text does not reach.
            l.setLineWidth(width >= 0 ? std::max(1, width) : 0x01000000);
            height = std::ceil(height + leading);
            l.setPosition(QPointF(0, height));
            height += l.ascent() + l.descent();  // unrounded, as drawText counts it
            natural = std::max(natural, l.naturalTextWidth());
        }
        laid->layout->endLayout();
        laid->height = std::max<qreal>(0, height);
        laid->natural = int(std::ceil(natural));
        return laid;
    }
    // Every user's card shows the same rights at the same width: their texts
    // are laid out once for all the cards, not again for each card made.
    static std::shared_ptr<const Laid> sharedLayout(const QString& text, const QFont& font, int width) {
        static QHash<QString, std::shared_ptr<const Laid>> cache;
        // Font, width and text together decide a layout, and the separator keeps neighbouring
        // parts from running into each other. Colour is left out because paint() sets it on the
        // painter, so texts differing only in colour share an entry.
        const QString key = font.key() + QChar(0x1F) + QString::number(width) + QChar(0x1F) + text;
        if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
        // Bounded: a catalogue is a few dozen texts a width.
        if (cache.size() >= 1024) cache.clear();
        auto laid = layOut(text, font, width);
        cache.insert(key, laid);
        return laid;
    }

    QList<Line> m_lines;
    bool m_wrap;
    int m_spacing;
    int m_above;
    int m_indent;
    bool m_shown = true;
    bool m_shared = false;
    QRect m_rect;
    // Mutable because the layout's measuring calls are const yet fill these caches.
    mutable int m_width = -1;
    mutable int m_height = 0;
    mutable std::vector<Shaped> m_shaped;
};

namespace {

constexpr int kAvatar = 44;
constexpr int kTile = 30;

// The two rights that refine the team right: RightsPad indents them and shows them only while the
// team right is on.
bool isRefinement(const QString& key) { return key == permissions::kInfraTeam || key == permissions::kSystemsTeam; }

// The nearest scrolling area above `widget`, which a focus moved inside it is kept in view by.
QScrollArea* scrollAreaAbove(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

}  // namespace

// The rights' rows under their categories' headings, all painted: a row's
// tile, title, description and switch. A tap anywhere on a row switches it;
// the pad is one stop of the focus chain through which Tab and Shift+Tab walk
// the rows' switches one by one, with the focus ring, and Space, Enter or
// Return switch the one with the focus.
class RightsPad final : public QWidget {
public:
    RightsPad(std::function<void(const QString&)> onToggle, QWidget* parent)
        : QWidget(parent), m_onToggle(std::move(onToggle)) {
        setObjectName(QStringLiteral("rightsPad"));
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, move events come only while a button is held, and the hover effect and
        // cursor would not follow the mouse.
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The painted texts belong to no layout here, so the pad has to delete them itself.
    ~RightsPad() override { dropParts(); }

    // Rebuilds all rows, grouped in the order of kCategories and in catalogue order within each
    // group. A category without entries gets no heading, and a right whose category is not listed
    // gets no row. New rows start shown and switched off, so setState() must follow, as
    // UserPermCard does through showState().
    void setCatalogue(const QList<PermDef>& catalogue) {
        dropParts();
        const auto ds = DornellDesignSystemX::of(this);
        for (const QString& category : permissions::kCategories) {
            QList<PermDef> entries;
            for (const PermDef& def : catalogue)
                if (permCategory(def.key) == category) entries << def;
            if (entries.isEmpty()) continue;
            QFont headingFont = textFont(font(), 11, 600);
            headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            // Six pixels over it and half an "x" in, as the styled label stood.
            m_headings << new PaintedTexts({{category.toUpper(), headingFont, ds.colors().onSurfaceVariant}}, true, 0, 6,
                                           QFontMetrics(headingFont).horizontalAdvance(u'x') / 2);
            m_headings.last()->setShared(true);
            for (const PermDef& def : entries) {
                Row row;
                row.key = def.key;
                row.color = def.color;
                row.glyph = permGlyph(def.icon);
                row.indent = isRefinement(def.key) ? 34 : 0;
                row.heading = m_headings.size() - 1;
                row.texts = new PaintedTexts({{def.title, textFont(font(), 13, 600), ds.colors().onSurface},
                                              {def.description, textFont(font(), 11, 400), ds.colors().onSurfaceVariant}});
                row.texts->setShared(true);
                m_rows << row;
            }
        }
        // Keeps the focus index within the new rows; with no rows it becomes -1, which means no
        // focus.
        m_focus = std::min<qsizetype>(m_focus, m_rows.size() - 1);
        changed();
    }

    // The rights on, and whether the "equipe" refinements show.
    void setState(const QStringList& perms) {
        const bool equipe = perms.contains(permissions::kTeam);
        bool shownChanged = false;
        for (Row& row : m_rows) {
            const bool shown = !isRefinement(row.key) || equipe;
            shownChanged = shownChanged || shown != row.shown;
            row.shown = shown;
            row.on = perms.contains(row.key);
        }
        // A row that has just been hidden cannot keep the focus, so it moves to the closest shown
        // row before it, or after it if there is none.
        if (m_focus >= 0 && !m_rows[m_focus].shown) m_focus = nearestShown(m_focus);
        if (shownChanged) changed();
        update();
    }

    QStringList shownKeys() const {
        QStringList out;
        for (const Row& row : m_rows)
            if (row.shown) out << row.key;
        return out;
    }
    // Empty for an unknown or hidden right; the check is needed because a hidden row keeps the
    // rectangle of its last placing.
    QRect switchRect(const QString& key) const {
        const qsizetype i = rowOf(key);
        return i < 0 || !m_rows[i].shown ? QRect() : m_rows[i].toggle;
    }
    QRect tileRect(const QString& key) const {
        const qsizetype i = rowOf(key);
        return i < 0 || !m_rows[i].shown ? QRect() : tileOf(m_rows[i]).toRect();
    }
    // The right whose switch has the pad's focus.
    QString focusedKey() const { return m_focus >= 0 ? m_rows[m_focus].key : QString(); }
    // The index is set before setFocus(), because focusInEvent() keeps an existing row for this
    // focus reason and picks the first shown one only when the index is -1. The update covers a
    // pad that already has the focus and gets no event.
    void focusKey(const QString& key) {
        m_focus = rowOf(key);
        setFocus(Qt::OtherFocusReason);
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width != m_hfwWidth) {
            m_hfwWidth = width;
            // Measures without moving anything: a layout may ask about widths it will never use,
            // and the painted places must stay those of the real width.
            m_hfwHeight = place(width, false);
        }
        return m_hfwHeight;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    // The minimum leaves the texts no width at all, just the tile, the gap and the switch.
    QSize minimumSizeHint() const override { return {kTile + kGap + ToggleSwitch::naturalSize().width(), 0}; }
    // Where the focus stands inside the pad: the results' list, which keeps a
    // focused widget in view after Tab, shows this switch, not the middle of
    // a pad taller than its view.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImCursorRectangle && m_focus >= 0 && m_rows[m_focus].shown) return m_rows[m_focus].toggle;
        return QWidget::inputMethodQuery(query);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(width(), true);
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (const PaintedTexts* heading : std::as_const(m_headings))
            if (heading->geometry().intersects(event->rect())) heading->paint(p);
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const Row& row = m_rows[i];
            if (!row.shown || !row.rect.intersects(event->rect())) continue;
            const QRectF tile = tileOf(row);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(row.color, row.on ? 0.18 : 0.10));
            p.drawRoundedRect(tile, 8, 8);
            ChatIcons::paint(p, row.glyph, tile, 18, row.color);
            row.texts->paint(p);
            const QRectF track = trackOf(row);
            // Passes the row's state to the same face painter that a real switch has, so the pad
            // needs no child widget per right.
            ToggleSwitch::paintFace(p, track, {row.on, i == m_pressed, i == m_hovered, isEnabled()}, this);
            if (i == m_focus && FocusRing::shows(this))
                FocusRing::paint(p, track, ToggleSwitch::trackHeight / 2.0, FocusRing::color(this));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        m_pressed = rowAt(event->position().toPoint());
        // A click also moves the keyboard focus to that row, so Tab goes on from there.
        if (m_pressed >= 0) m_focus = m_pressed;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        // The pressed row is cleared before the callback runs, and the right switches only if the
        // button comes up over the row where it went down, so dragging away cancels.
        const qsizetype pressed = std::exchange(m_pressed, -1);
        update();
        // The key is a reference into m_rows. The callback ends in setState(), which leaves the
        // rows in place; one that rebuilt the catalogue would destroy the key while it is in use.
        if (pressed >= 0 && pressed == rowAt(event->position().toPoint())) m_onToggle(m_rows[pressed].key);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const qsizetype row = rowAt(at);
        // The hand appears over the whole row because a tap anywhere on it counts.
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The halo shows over the switch itself, as a switch's own hover did.
        const qsizetype hovered = row >= 0 && m_rows[row].toggle.contains(at) ? row : -1;
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }
    void leaveEvent(QEvent* event) override {
        m_hovered = -1;
        update();
        QWidget::leaveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (m_focus >= 0 && event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            m_onToggle(m_rows[m_focus].key);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Tab enters at the first shown row and Shift+Tab at the last, as if each switch were its own
    // stop. Other reasons, such as a click or the window coming back, keep the row that had the
    // focus.
    void focusInEvent(QFocusEvent* event) override {
        if (event->reason() == Qt::TabFocusReason) m_focus = nextShown(-1, true);
        else if (event->reason() == Qt::BacktabFocusReason) m_focus = nextShown(m_rows.size(), false);
        else if (m_focus < 0) m_focus = nextShown(-1, true);
        keepInView();
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        update();
        QWidget::focusOutEvent(event);
    }
    // Returning true keeps the focus in the pad while another shown row lies in that direction.
    // With rows 0, 1 and 3 shown and 2 hidden, Tab goes from 1 to 3, and the next Tab leaves
    // through the base class.
    bool focusNextPrevChild(bool next) override {
        if (hasFocus()) {
            const qsizetype to = nextShown(m_focus, next);
            if (to >= 0) {
                m_focus = to;
                keepInView();
                update();
                return true;
            }
        }
        return QWidget::focusNextPrevChild(next);
    }

private:
    // As the rows' box layouts stood: a heading, then each row (its tile, the
    // texts beside it, 12 pixels, the switch at its end; 4 pixels above and
    // below), 6 pixels between parts, hidden rows left out.
    static constexpr int kSpacing = 6;
    static constexpr int kRowMargin = 4;
    static constexpr int kGap = 12;

    struct Row {
        QString key;
        QColor color;
        ChatIcons::Glyph glyph;
        int indent = 0;
        // Index into m_headings; rows of one category share it and stand next to each other, which
        // place() relies on.
        qsizetype heading = -1;
        // Owned by the pad and freed in dropParts(); copies of a Row share the pointer.
        PaintedTexts* texts = nullptr;
        QRect rect;
        QRect toggle;
        bool shown = true;
        bool on = false;
    };

    // The parts' places at `width`, kept when `keep`; the height they take.
    int place(int width, bool keep) const {
        const QSize toggle = ToggleSwitch::naturalSize();
        int y = 0;
        bool first = true;
        qsizetype heading = -1;
        const auto next = [&] {
            if (!first) y += kSpacing;
            first = false;
        };
        for (const Row& row : m_rows) {
            // Comes before the check for hidden rows, so a heading keeps its place even when its
            // first row is hidden.
            if (row.heading != heading) {
                heading = row.heading;
                next();
                PaintedTexts* texts = m_headings[heading];
                const int h = texts->heightForWidth(width);
                if (keep) texts->setGeometry(QRect(0, y, width, h));
                y += h;
            }
            if (!row.shown) continue;
            next();
            const int textsWidth = std::max(0, width - row.indent - kTile - kGap - toggle.width());
            const int inner = std::max(row.texts->heightForWidth(textsWidth), toggle.height());
            if (keep) {
                // The cast is sound because only resizeEvent() and changed() ask to keep the
                // places, and both run on a non-const pad. Iterating as const does not detach the
                // list, so m_rows must not be shared with a copy.
                auto& placed = const_cast<Row&>(row);
                placed.rect = QRect(0, y, width, inner + 2 * kRowMargin);
                row.texts->setGeometry(QRect(row.indent + kTile, y + kRowMargin, textsWidth, inner));
                placed.toggle = QRect(QPoint(width - toggle.width(), y + kRowMargin + (inner - toggle.height()) / 2),
                                      toggle);
            }
            y += inner + 2 * kRowMargin;
        }
        return y;
    }
    // Places the parts right away, since the pad may keep its size and then gets no resize event.
    // updateGeometry() makes the layout above ask for the new height, which is why the remembered
    // one is dropped first.
    void changed() {
        m_hfwWidth = -1;
        place(width(), true);
        updateGeometry();
        update();
    }
    void dropParts() {
        for (const Row& row : std::as_const(m_rows)) delete row.texts;
        qDeleteAll(m_headings);
        m_rows.clear();
        m_headings.clear();
    }
    qsizetype rowOf(const QString& key) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == key) return i;
        return -1;
    }
    qsizetype rowAt(const QPoint& at) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].shown && m_rows[i].rect.contains(at)) return i;
        return -1;
    }
    // The next shown row after (or before) `from`; -1 past the ends.
    qsizetype nextShown(qsizetype from, bool forward) const {
        for (qsizetype i = from + (forward ? 1 : -1); i >= 0 && i < m_rows.size(); i += forward ? 1 : -1)
            if (m_rows[i].shown) return i;
        return -1;
    }
    qsizetype nearestShown(qsizetype from) const {
        const qsizetype before = nextShown(from, false);
        return before >= 0 ? before : nextShown(from, true);
    }
    QRectF tileOf(const Row& row) const {
        return {qreal(row.rect.left() + row.indent), row.rect.top() + (row.rect.height() - kTile) / 2.0, qreal(kTile),
                qreal(kTile)};
    }
    // Centres the visible track in the switch's larger box, which is the area that counts for
    // hovering.
    QRectF trackOf(const Row& row) const {
        const QRectF box = row.toggle;
        return {box.left() + (box.width() - ToggleSwitch::trackWidth) / 2.0,
                box.top() + (box.height() - ToggleSwitch::trackHeight) / 2.0, qreal(ToggleSwitch::trackWidth),
                qreal(ToggleSwitch::trackHeight)};
    }
    // The switch with the focus stays in view, as a focused widget does in a scroll area.
    void keepInView() {
        if (m_focus < 0) return;
        QScrollArea* area = scrollAreaAbove(this);
        // mapTo() needs an ancestor of the pad, so a scroll area whose content does not contain
        // the pad is ignored.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) return;
        const QRect box = m_rows[m_focus].toggle;
        const QPoint centre = mapTo(area->widget(), box.center());
        // The margins run from the centre of the switch: half its size plus 50 pixels, so a switch
        // 60 wide asks for 80 on each side.
        area->ensureVisible(centre.x(), centre.y(), box.width() / 2 + 50, box.height() / 2 + 50);
    }

    std::function<void(const QString&)> m_onToggle;
    QList<Row> m_rows;
    QList<PaintedTexts*> m_headings;
    // Indices into m_rows, where -1 means none.
    qsizetype m_focus = -1;
    qsizetype m_pressed = -1;
    qsizetype m_hovered = -1;
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};

// m_perms, m_reference and m_isAdmin are initialised from m_user, not from the moved-from
// parameter, so m_user must be declared before them in the class. m_perms is what the user sees,
// and m_reference is what was last known to be stored. The unparented layout items made here pass
// to the layouts that receive them; the card keeps pointers only to paint and recolour them.
UserPermCard::UserPermCard(UserRecord user, QList<PermDef> catalogue, CardServices services, QWidget* parent)
    : QWidget(parent),
      m_user(std::move(user)),
      m_catalogue(std::move(catalogue)),
      m_services(std::move(services)),
      m_perms(m_user.permissions),
      m_reference(m_user.permissions),
      m_isAdmin(m_user.isAdmin) {
    setObjectName(QStringLiteral("userPermCard"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    m_avatar = new PaintedSlot(QSize(kAvatar, kAvatar), false, Qt::AlignTop);
    head->addItem(m_avatar);
    QList<PaintedTexts::Line> who{{m_user.name, textFont(font(), 15, 600), ds.colors().onSurface},
                                  {m_user.email, textFont(font(), 12, 400), ds.colors().onSurfaceVariant}};
    if (!m_user.dept.isEmpty()) who.append({m_user.dept, textFont(font(), 12, 400), ds.colors().onSurfaceVariant});
    m_who = new PaintedTexts(who);
    head->addItem(m_who);
    // Index 1 is the block of name and e-mail; an item put in front of it would have to change
    // this number.
    head->setStretch(1, 1);
    m_shield = new PaintedSlot(QSize(18, 18), false, Qt::AlignVCenter);
    head->addItem(m_shield);
    m_adminLabel = new PaintedTexts({{QStringLiteral("Admin"), textFont(font(), 13, 600), ds.colors().onSurfaceVariant}},
                                    false);
    m_adminLabel->setAlignment(Qt::AlignVCenter);
    m_adminLabel->setShared(true);
    head->addItem(m_adminLabel);
    m_adminSpinner = new SmallSpinner(18, ds.colors().primary, this);
    head->addWidget(m_adminSpinner, 0, Qt::AlignVCenter);
    m_adminSwitch = new ToggleSwitch(this);
    m_adminSwitch->setObjectName(QStringLiteral("adminSwitch"));
    m_adminSwitch->setText(QStringLiteral("Admin"));
    m_adminSwitch->setChecked(m_isAdmin);
    // The switch shows the flag as known; a change goes through the question first.
    connect(m_adminSwitch, &QAbstractButton::clicked, this, [this](bool checked) {
        // The click has already flipped the switch, so it is set back, and the wanted value goes
        // on as `checked`. setChecked() emits no clicked signal, so this does not start itself
        // again.
        m_adminSwitch->setChecked(m_isAdmin);
        QCoro::connect(toggleAdmin(checked), this, [] {});
    });
    head->addWidget(m_adminSwitch, 0, Qt::AlignVCenter);
    column->addLayout(head);

    m_divider = new PaintedSlot(QSize(0, 3), true);
    column->addItem(m_divider);

    auto* box = new QHBoxLayout;
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    m_adminBoxShield = new PaintedSlot(QSize(18, 18), false, Qt::AlignTop);
    box->addItem(m_adminBoxShield);
    m_adminBoxText = new PaintedTexts({{kAdminBox, textFont(font(), 12, 400), ds.colors().onSurface}});
    m_adminBoxText->setShared(true);
    box->addItem(m_adminBoxText);
    box->setStretch(1, 1);
    // Until it is in the column it has no parent, and the card must free it; see the destructor.
    m_adminBox = box;  // put in the column while the user is an administrator

    m_pad = new RightsPad([this](const QString& key) { toggle(key); }, this);
    m_pad->setCatalogue(m_catalogue);
    column->addWidget(m_pad);

    // Last, because it needs the switch, the spinner, the box and the pad to exist.
    showState();
}

// Made at the first change: few cards are ever edited.
void UserPermCard::makeFooter() {
    m_footer = new QWidget(this);
    auto* foot = new QHBoxLayout(m_footer);
    foot->setContentsMargins(0, 4, 0, 0);
    m_savedMark = plainText(QStringLiteral("✓  Salvo!"), 13, 600, DornellDesignSystemX::of(this).status().success.ink, m_footer);
    m_savedMark->setObjectName(QStringLiteral("savedMark"));
    foot->addWidget(m_savedMark);
    foot->addStretch(1);
    m_saveButton = filledButton(QStringLiteral("Salvar permissões"), ChatIcons::Glyph::Save, m_footer);
    m_saveButton->setObjectName(QStringLiteral("savePermissions"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    foot->addWidget(m_saveButton);
    layout()->addWidget(m_footer);
    // Tab comes to it from the rights, as though it had been made with them.
    QWidget::setTabOrder(m_pad, m_saveButton);
}

// showState() has to follow, as the pad's new rows know nothing of the user's rights. m_perms is
// not filtered, so rights without a row stay in it.
void UserPermCard::setCatalogue(QList<PermDef> catalogue) {
    m_catalogue = std::move(catalogue);
    m_pad->setCatalogue(m_catalogue);
    showState();
}

void UserPermCard::toggle(const QString& key) {
    // Any new change takes away the mark of the last save.
    m_saved = false;
    m_perms = toggledPermissions(m_perms, key);
    showState();
}

QCoro::Task<void> UserPermCard::save() {
    if (m_saving) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    m_saving = true;
    showState();
    // A copy of what is sent, because the rights can still be switched while the request runs. If
    // A is sent and B is switched on meanwhile, m_reference becomes A while m_perms holds A and B,
    // so B is not mistaken for stored.
    const QStringList sent = m_perms;
    std::optional<QString> failure;
    try {
        co_await m_services.admin->setPermissions(m_user.email, sent);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Past this point the card's members are used; a ticket that no longer holds means the answer
    // must not touch them.
    if (!ticket) co_return;
    if (failure) {
        if (m_services.snack) m_services.snack->show(QStringLiteral("Erro ao salvar: ") + *failure, SnackLook::ErrorAccent);
    } else {
        m_reference = sent;
        m_saved = true;
    }
    m_saving = false;
    showState();
}

// Checks for the user's own account, asks, sends the change and shows the value the server answers
// with. The switch gives way to the spinner only after the question is answered with yes.
QCoro::Task<void> UserPermCard::toggleAdmin(bool value) {
    if (m_togglingAdmin) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    const QString me = m_services.signedInEmail ? m_services.signedInEmail() : QString();
    // E-mails are compared without regard to case. Only removal is blocked, and only when the
    // signed-in address is known.
    if (!value && !me.isEmpty() && me.toLower() == m_user.email.toLower()) {
        if (m_services.snack)
            m_services.snack->show(QStringLiteral("Você não pode remover o seu próprio acesso de administrador."),
                                   SnackLook::Neutral);
        co_return;
    }
    QuestionDialog::Question question;
    question.title = value ? QStringLiteral("Tornar administrador?") : QStringLiteral("Remover administrador?");
    question.text = m_user.email + (value ? QStringLiteral(" passará a ter acesso TOTAL: todos os painéis, dados de "
                                                           "pessoas, terminal remoto e a própria tela de permissões.")
                                          : QStringLiteral(" deixará de ter acesso de administrador."));
    question.yesLabel = value ? QStringLiteral("Tornar admin") : QStringLiteral("Remover");
    question.yes = value ? QuestionDialog::Yes::Plain : QuestionDialog::Yes::Harmful;
    m_asking = true;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    if (!ticket) co_return;
    m_asking = false;
    if (!answer.yes) co_return;
    m_togglingAdmin = true;
    showState();
    std::optional<bool> result;
    std::optional<QString> failure;
    try {
        result = co_await m_services.admin->setAdmin(m_user.email, value);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    if (result) {
        // The server's answer counts, not the requested value: asked to remove the flag, it can
        // answer that the user is still an administrator, and the message below explains why. The
        // provider is invalidated after any answer.
        m_isAdmin = *result;
        if (m_services.administrators) m_services.administrators->invalidate();
        if (*result && !value && m_services.snack)
            m_services.snack->show(QStringLiteral("Usuário continua admin por estar no ADMIN_EMAILS do servidor "
                                                  "(definido no .env, não removível pelo app)."),
                                   SnackLook::Neutral);
    } else if (failure && m_services.snack) {
        m_services.snack->show(QStringLiteral("Erro ao alterar administrador: ") + *failure, SnackLook::ErrorAccent);
    }
    // Reached after success and failure alike, so the switch comes back; after a failure it shows
    // the unchanged flag.
    m_togglingAdmin = false;
    showState();
}

// Brings every visible part in line with the fields. It can be called at any time and as often as
// needed, so methods change fields first and end here rather than updating widgets one by one.
void UserPermCard::showState() {
    const auto ds = DornellDesignSystemX::of(this);
    m_adminSwitch->setChecked(m_isAdmin);
    m_adminSwitch->setVisible(!m_togglingAdmin);
    m_adminSpinner->setVisible(m_togglingAdmin);
    m_adminLabel->setColor(0, m_isAdmin ? ds.colors().primary : ds.colors().onSurfaceVariant);
    // Acts only when the flag and the layout disagree, so repeated calls do not insert the box
    // twice.
    if (m_isAdmin != showsAdminBox()) {
        // Out of the column while hidden: a layout of painted parts still counts their height.
        auto* column = static_cast<QVBoxLayout*>(layout());
        if (m_isAdmin) column->insertLayout(column->indexOf(m_divider) + 1, m_adminBox);
        else column->takeAt(column->indexOf(m_adminBox));
        column->invalidate();
    }
    m_pad->setState(m_perms);
    const bool changes = hasChanges();
    // Also made for m_saved, because a restored card can show the mark of its save without any
    // open change.
    if (!m_footer && (changes || m_saved)) makeFooter();
    if (m_footer) {
        m_footer->setVisible(changes || m_saved);
        m_savedMark->setVisible(m_saved);
        m_saveButton->setVisible(changes);
        m_saveButton->setBusy(m_saving);
    }
    update();
}

UserPermCard::~UserPermCard() {
    // In the column the box is freed with the card's layout; outside it nobody else owns it, and
    // deleting it in both cases would free it twice.
    if (!showsAdminBox()) delete m_adminBox;
}

// Compares with the record from the search, not just with the last save. If the record has A and
// the user saved A and B, nothing is left to save, yet a card made again from the record would
// show only A. Such a card counts as edited, so its state is kept.
bool UserPermCard::isEdited() const {
    return m_perms != m_user.permissions || m_reference != m_user.permissions || m_isAdmin != m_user.isAdmin || m_saved;
}

// Replaces what the constructor took from the search record, so a card made again continues where
// the released one stopped.
void UserPermCard::restore(const Edits& edits) {
    m_perms = edits.perms;
    m_reference = edits.reference;
    m_isAdmin = edits.isAdmin;
    m_saved = edits.saved;
    showState();
}

// The box's parent doubles as the flag for whether it is in the column, so no separate field can
// fall out of step.
bool UserPermCard::showsAdminBox() const { return m_adminBox->parent() != nullptr; }

QRect UserPermCard::switchRect(const QString& key) const { return m_pad->switchRect(key); }

QRect UserPermCard::tileRect(const QString& key) const { return m_pad->tileRect(key); }

QStringList UserPermCard::shownKeys() const { return m_pad->shownKeys(); }

QWidget* UserPermCard::rightsPad() const { return m_pad; }

// Empty while the pad lacks the keyboard focus, even though the pad still remembers its row.
QString UserPermCard::focusedRight() const { return m_pad->hasFocus() ? m_pad->focusedKey() : QString(); }

void UserPermCard::focusRight(const QString& key) { m_pad->focusKey(key); }

void UserPermCard::paintEvent(QPaintEvent*) {
    // Must come first: the background lies under everything else, and its painter has to end
    // before the one below begins.
    paintCardGround(this);
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The avatar: a round gradient with the initials.
    const QRect avatar = m_avatar->geometry();
    QLinearGradient g(avatar.topLeft(), avatar.topLeft() + QPoint(avatar.width(), avatar.height()));
    g.setColorAt(0, QColor(0xFF0EA5C7));
    g.setColorAt(1, QColor(0xFF6B5BD2));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(avatar);
    QFont initials = font();
    initials.setPixelSize(15);
    initials.setWeight(QFont::DemiBold);
    p.setFont(initials);
    p.setPen(Qt::white);
    p.drawText(avatar, Qt::AlignCenter, m_user.initials());
    m_who->paint(p);
    ChatIcons::paint(p, ChatIcons::Glyph::Shield, m_shield->geometry(), 18,
                     m_isAdmin ? ds.colors().primary : ds.colors().onSurfaceVariant);
    m_adminLabel->paint(p);
    const QRect divider = m_divider->geometry();
    // The slot is 3 pixels high and 3 / 2 gives 1, so the one-pixel line runs through its middle
    // row.
    p.fillRect(QRect(divider.left(), divider.top() + divider.height() / 2, divider.width(), 1),
               ds.colors().outlineVariant);
    // Outside the column the box gets no new geometry, so its old place must not be painted.
    if (showsAdminBox()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(ds.colors().primary, 0.10));
        p.drawRoundedRect(QRectF(m_adminBox->geometry()), 10, 10);
        ChatIcons::paint(p, ChatIcons::Glyph::Shield, m_adminBoxShield->geometry(), 18, ds.colors().primary);
        m_adminBoxText->paint(p);
    }
}

}  // namespace permissions_screen
