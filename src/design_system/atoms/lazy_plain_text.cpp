/*
 * Holds a text as a list of pieces, each with its own cached layout, and lays a piece out when it
 * is painted, hit by the pointer or needed for the caret, or when a short text is measured.
 * Painting, hit testing and the caret all walk the pieces from the top, adding up heights that may
 * still be estimates. When a layout proves an estimate wrong, the cached totals are dropped and
 * the parent layout is told to ask again. The selection is the range between anchor and cursor, in
 * positions of the whole text, so it does not depend on the pieces.
 */
#include "design_system/atoms/lazy_plain_text.h"

#include "design_system/atoms/focus_ring.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {
// How far back from the longest piece's end a blank is looked for.
constexpr int kBlankSearch = 256;
}  // namespace

LazyPlainText::LazyPlainText(const QString& text, QWidget* parent)
    : QWidget(parent), m_color(palette().color(QPalette::WindowText)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    measureFont();
    setText(text);
}

void LazyPlainText::measureFont() {
    const QFontMetricsF fm(font());
    // At least 1, because the estimates divide by it.
    m_charWidth = qMax(1.0, fm.averageCharWidth());
    m_lineSpacing = m_lineHeight > 0 ? m_lineHeight : fm.lineSpacing();
}

LazyPlainText::~LazyPlainText() = default;

void LazyPlainText::setText(const QString& text) {
    // Even an empty text has one piece after cut(), so an empty list means nothing has been cut
    // yet and the first call must go through.
    if (text == m_text && !m_pieces.empty()) return;
    m_text = text;
    m_anchor = m_cursor = 0;
    cut();
    heightsChanged();
}

void LazyPlainText::setTextColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void LazyPlainText::setFormats(QList<QTextLayout::FormatRange> formats) {
    m_formats = std::move(formats);
    // A layout receives its formats only when it is created, so the old layouts have to go rather
    // than be wrapped again.
    forgetLayouts();
}

void LazyPlainText::setLineHeight(double height) {
    if (height == m_lineHeight) return;
    m_lineHeight = height;
    measureFont();
    forgetLayouts();
}

void LazyPlainText::setKeyboardSelectable(qreal ringRadius) {
    // Later calls do nothing, so the ring is attached once and keeps the radius of the first call.
    if (m_keyboard) return;
    m_keyboard = true;
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, ringRadius);
}

// Splits the text at its line breaks and cuts long paragraphs again. The pieces stay sorted by
// start, with a gap of one position where a line break stood and none where a paragraph was cut. A
// text of "ab" and a line break gives a piece of length 2 at 0 and an empty one at 3; an empty
// text gives one empty piece.
void LazyPlainText::cut() {
    m_pieces.clear();
    const qsizetype n = m_text.size();
    qsizetype start = 0;
    const QChar* data = m_text.constData();
    const QStringView all(m_text);
    qsizetype nextBreak = all.indexOf(QLatin1Char('\n'));
    while (true) {
        // Searched again only once it has been passed, so a huge paragraph is not scanned to its
        // end at every cut.
        if (nextBreak >= 0 && nextBreak < start) nextBreak = all.indexOf(QLatin1Char('\n'), start);
        const qsizetype lineEnd = nextBreak < 0 ? n : nextBreak;
        qsizetype end = qMin(lineEnd, start + kPieceChars);
        if (end < lineEnd) {
            // Too long: cut after a blank near the limit, never inside a pair.
            qsizetype at = end;
            while (at > end - kBlankSearch && at > start + 1 && !data[at - 1].isSpace()) --at;
            // The blank stays with the earlier piece; with none in reach the cut stays at the
            // limit.
            if (data[at - 1].isSpace()) end = at;
            if (end < n && data[end].isLowSurrogate()) --end;
            Piece piece;
            piece.start = start;
            piece.length = end - start;
            m_pieces.push_back(std::move(piece));
            start = end;
            continue;
        }
        Piece piece;
        piece.start = start;
        piece.length = end - start;
        m_pieces.push_back(std::move(piece));
        if (end >= n) break;
        start = end + 1;  // the line break itself belongs to no piece
    }
}

void LazyPlainText::forgetLayouts() {
    for (Piece& piece : m_pieces) {
        piece.layout.reset();
        piece.laidWidth = -1;
    }
    heightsChanged();
}

// The layouts themselves are kept; only the totals and widths derived from the pieces are marked
// unknown. Call it after any change that can alter a height.
void LazyPlainText::heightsChanged() {
    m_totalWidth = -1;
    m_exactHeights.clear();
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

// The length over the average characters per line, rounded up, times the line spacing: 100
// characters of 7 px in a width of 200 make 3.5, so 4 lines, or 64 px at a spacing of 16. An empty
// piece counts as one line.
int LazyPlainText::estimate(const Piece& piece, int width) const {
    const double perLine = qMax(1.0, width / m_charWidth);
    const int lines = qMax(1, qCeil(piece.length / perLine));
    return qCeil(lines * m_lineSpacing);
}

// Gives the real height if the piece is laid out at this width. Otherwise a long text answers with
// an estimate, so the same piece may give another height after layOut().
int LazyPlainText::heightAt(const Piece& piece, int width) const {
    if (piece.laidWidth == width) return piece.height;
    if (!exact()) return estimate(piece, width);
    layOut(piece, width);
    return piece.height;
}

// The QTextLayout is created once and kept across widths; a new width only makes its lines again.
// A caller that gets true must call heightsChanged(). heightAt() can ignore the result, since it
// comes here only for an exact text, which gives false.
bool LazyPlainText::layOut(const Piece& piece, int width) const {
    if (piece.laidWidth == width) return false;
    const int before = estimate(piece, width);
    if (!piece.layout) {
        piece.layout = std::make_unique<QTextLayout>(m_text.mid(piece.start, piece.length), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        piece.layout->setTextOption(option);
        // Painted again on every scroll step: keep the shaped glyphs.
        piece.layout->setCacheEnabled(true);
        if (!m_formats.isEmpty()) {
            const qsizetype end = piece.start + piece.length;
            // Relies on the formats being sorted and disjoint: the search skips those ending at or
            // before the piece, and the loop clips the rest and shifts them to piece positions. A
            // format over 2040 to 2060 becomes 0 to 12 in a piece starting at 2048.
            auto it = std::lower_bound(m_formats.cbegin(), m_formats.cend(), piece.start,
                                       [](const QTextLayout::FormatRange& r, qsizetype at) {
                                           return r.start + r.length <= at;
                                       });
            QList<QTextLayout::FormatRange> mine;
            for (; it != m_formats.cend() && it->start < end; ++it) {
                const qsizetype from = qMax<qsizetype>(it->start, piece.start);
                const qsizetype to = qMin<qsizetype>(it->start + it->length, end);
                if (to > from) mine.append({int(from - piece.start), int(to - from), it->format});
            }
            piece.layout->setFormats(mine);
        }
    }
    QTextLayout& layout = *piece.layout;
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (m_lineHeight > 0) {
            // The line's own ascent and descent centred in the fixed height.
            line.setPosition(QPointF(0, y + (m_lineHeight - line.height()) / 2));
            y += m_lineHeight;
            continue;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    piece.laidWidth = width;
    piece.height = qCeil(y);
    // An exact text was counted at its laid-out height whatever the width.
    return !exact() && piece.height != before;
}

int LazyPlainText::textWidth() const { return qMax(0, contentsRect().width()); }

// Sums the pieces at the width left inside the margins, never below 0. For a long text this lays
// nothing out: it mixes known heights with estimates, so the answer can change as pieces come into
// view.
int LazyPlainText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = qMax(0, width - m.left() - m.right());
    if (inner != m_totalWidth) {
        // Box layouts ask the same few widths over and over; an exact text
        // would be laid out again at each.
        const std::optional<int> known = exact() ? m_exactHeights.find(inner) : std::nullopt;
        int total = 0;
        if (known) {
            total = *known;
        } else {
            for (const Piece& piece : m_pieces) total += heightAt(piece, inner);
            if (exact()) m_exactHeights.remember(inner, total);
        }
        m_totalWidth = inner;
        m_totalHeight = total;
    }
    return m_totalHeight + m.top() + m.bottom();
}

QSize LazyPlainText::sizeHint() const {
    const QMargins m = contentsMargins();
    if (exact()) {
        // As wide as the longest line (its formats aside), so a short text
        // asks for no more room than it fills.
        if (m_naturalWidth < 0) {
            const QFontMetricsF fm(font());
            qreal widest = 0;
            for (const Piece& piece : m_pieces)
                widest = qMax(widest, fm.horizontalAdvance(m_text.mid(piece.start, piece.length)));
            m_naturalWidth = qCeil(widest) + 1;
        }
        const int w = m_naturalWidth + m.left() + m.right();
        return {w, heightForWidth(w)};
    }
    // Finding the widest line would mean measuring the whole of a long text, so it asks for the
    // width it already has, or 400 before it has one.
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

QSize LazyPlainText::minimumSizeHint() const { return {0, 0}; }

int LazyPlainText::laidOutPieces() const {
    int n = 0;
    for (const Piece& piece : m_pieces) n += piece.laidWidth == textWidth() ? 1 : 0;
    return n;
}

qsizetype LazyPlainText::laidOutCharacters() const {
    qsizetype n = 0;
    for (const Piece& piece : m_pieces) n += piece.laidWidth == textWidth() ? piece.length : 0;
    return n;
}

void LazyPlainText::paintEvent(QPaintEvent* event) {
    const int w = textWidth();
    const QPoint origin = contentsRect().topLeft();
    // The exposed area in text coordinates, the same ones y counts in.
    const QRect area = event->rect().translated(-origin);
    QPainter p(this);
    p.translate(origin);
    p.setPen(m_color);
    const qsizetype selFrom = qMin(m_anchor, m_cursor);
    const qsizetype selTo = qMax(m_anchor, m_cursor);
    bool changed = false;
    int y = 0;
    for (Piece& piece : m_pieces) {
        if (y > area.bottom()) break;
        const int estimated = heightAt(piece, w);
        // Skipped on its counted height alone, which spares a long text the layout of everything
        // above the view.
        if (y + estimated < area.top()) {
            y += estimated;
            continue;
        }
        // layOut() stands first in the condition so that it still runs once an earlier piece has
        // set the flag.
        changed = layOut(piece, w) || changed;
        QList<QTextLayout::FormatRange> selection;
        const qsizetype from = qMax(selFrom, piece.start);
        const qsizetype to = qMin(selTo, piece.start + piece.length);
        if (to > from) {
            QTextLayout::FormatRange range;
            range.start = int(from - piece.start);
            range.length = int(to - from);
            range.format.setBackground(palette().color(QPalette::Highlight));
            range.format.setForeground(m_color);
            selection << range;
        }
        piece.layout->draw(&p, QPointF(0, y), selection, QRectF(area));
        y += piece.height;
    }
    // What came into view was taller or shorter than its estimate.
    if (changed) heightsChanged();
}

void LazyPlainText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Layouts keep the font they were created with, so new metrics alone would not be enough.
        measureFont();
        forgetLayouts();
    }
    QWidget::changeEvent(event);
}

// Walks the pieces as painting does. A point above the text falls in its first line, and one below
// the last piece gives the end of the text.
qsizetype LazyPlainText::positionAt(const QPoint& widgetPoint) {
    const QPoint point = widgetPoint - contentsRect().topLeft();
    const int w = textWidth();
    int y = 0;
    for (Piece& piece : m_pieces) {
        if (point.y() >= y + heightAt(piece, w)) {
            y += heightAt(piece, w);
            continue;
        }
        if (layOut(piece, w)) heightsChanged();
        QTextLayout& layout = *piece.layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The piece may turn out shorter than the estimate that put the point in it; its last
            // line then takes the point.
            if (point.y() - y < line.y() + line.height() || i == layout.lineCount() - 1)
                return piece.start + line.xToCursor(point.x());
        }
        return piece.start;
    }
    return m_text.size();
}

// The last piece starting at or before `at`. The position of a line break belongs to the piece it
// ends, and a position where a paragraph was cut to the later piece.
const LazyPlainText::Piece& LazyPlainText::pieceAt(qsizetype at) const {
    auto it = std::upper_bound(m_pieces.cbegin(), m_pieces.cend(), at,
                               [](qsizetype pos, const Piece& piece) { return pos < piece.start; });
    return it == m_pieces.cbegin() ? *it : *std::prev(it);
}

// Adds up the pieces above the caret, then takes the middle of its line, so that a step of one
// line spacing from there lands in the neighbouring line.
QPointF LazyPlainText::caretPoint() {
    const int w = textWidth();
    const QPointF origin = contentsRect().topLeft();
    int y = 0;
    for (const Piece& piece : m_pieces) {
        if (m_cursor > piece.start + piece.length) {
            y += heightAt(piece, w);
            continue;
        }
        if (layOut(piece, w)) heightsChanged();
        const int at = int(qMax<qsizetype>(0, m_cursor - piece.start));
        const QTextLine line = piece.layout->lineForTextPosition(at);
        if (!line.isValid()) break;
        return origin + QPointF(line.cursorToX(at), y + line.y() + line.height() / 2);
    }
    return origin + QPointF(0, y);
}

bool LazyPlainText::moveCaret(const QKeyEvent* event) {
    const bool stretch = event->modifiers() & Qt::ShiftModifier;
    const bool byWord = event->modifiers() & Qt::ControlModifier;
    const qsizetype from = qMin(m_anchor, m_cursor);
    const qsizetype to = qMax(m_anchor, m_cursor);
    const Piece& piece = pieceAt(m_cursor);
    // heightsChanged() leaves m_pieces alone, so the reference to the piece stays valid.
    if (layOut(piece, textWidth())) heightsChanged();
    const int inPiece = int(m_cursor - piece.start);
    qsizetype next = m_cursor;
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift a selection first collapses to its left end. At the start of a piece the
        // layout has nothing further back, so the caret steps one position in the whole text, from
        // 3 to 2 in "ab", break, "cd".
        if (!stretch && from != to) next = from;
        else if (inPiece > 0)
            next = piece.start + piece.layout->previousCursorPosition(
                                     inPiece, byWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        else next = qMax<qsizetype>(0, m_cursor - 1);  // over the line break
        break;
    case Qt::Key_Right:
        if (!stretch && from != to) next = to;
        else if (inPiece < piece.length)
            next = piece.start + piece.layout->nextCursorPosition(
                                     inPiece, byWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        else next = qMin(m_text.size(), m_cursor + 1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QPointF at = caretPoint();
        // Up and Down are a hit test at the same x, one line spacing away; above the top means the
        // start of the text.
        const qreal y = at.y() + (event->key() == Qt::Key_Up ? -m_lineSpacing : m_lineSpacing);
        next = y < contentsRect().top() ? 0 : positionAt(QPointF(at.x(), y).toPoint());
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (byWord) {
            next = home ? 0 : m_text.size();
            break;
        }
        const QTextLine line = piece.layout->lineForTextPosition(inPiece);
        if (!line.isValid()) break;
        qsizetype end = line.textStart() + line.textLength();
        // A wrapped line ends before the blank it broke at.
        if (end > line.textStart() && end < piece.length && m_text.at(piece.start + end - 1).isSpace()) --end;
        next = piece.start + (home ? line.textStart() : end);
        break;
    }
    default: return false;
    }
    m_cursor = next;
    // Without Shift the anchor follows the caret, which leaves the selection empty.
    if (!stretch) m_anchor = next;
    update();
    return true;
}

void LazyPlainText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    m_cursor = at;
    // With Shift the old anchor stays and the click stretches the selection to the pointer.
    if (!(event->modifiers() & Qt::ShiftModifier)) m_anchor = at;
    m_selecting = true;
    update();
}

void LazyPlainText::mouseMoveEvent(QMouseEvent* event) {
    // The flag outlives the release of the button, so the test of the held buttons is what ends a
    // drag.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) return;
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void LazyPlainText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer: letters and digits either side of it.
    const qsizetype at = positionAt(event->position().toPoint());
    // Positions outside the text count as no word, which stops both loops at its ends. With no
    // letter or digit on either side the selection comes out empty.
    auto inWord = [this](qsizetype i) { return i >= 0 && i < m_text.size() && m_text.at(i).isLetterOrNumber(); };
    qsizetype begin = at;
    qsizetype end = at;
    while (inWord(begin - 1)) --begin;
    while (inWord(end)) ++end;
    m_anchor = begin;
    m_cursor = end;
    // Keeps a small move with the button still down from pulling the selection off the word.
    m_selecting = false;
    update();
}

void LazyPlainText::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        // With nothing selected the clipboard keeps its content, though the key is still consumed.
        if (const QString s = selectedText(); !s.isEmpty()) QGuiApplication::clipboard()->setText(s);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    // Navigation keys count only after setKeyboardSelectable(); other keys go on to the base
    // class, which lets the parent have them.
    if (m_keyboard && moveCaret(event)) return;
    QWidget::keyPressEvent(event);
}

QString LazyPlainText::selectedText() const {
    const qsizetype from = qMin(m_anchor, m_cursor);
    // Taken from the whole text, so line breaks between pieces are included.
    return m_text.mid(from, qMax(m_anchor, m_cursor) - from);
}

void LazyPlainText::selectAll() {
    m_anchor = 0;
    m_cursor = m_text.size();
    update();
}

void LazyPlainText::clearSelection() {
    m_anchor = m_cursor = 0;
    update();
}
