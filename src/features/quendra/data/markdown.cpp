/*
 * Cuts reply text into lines, sorts each line into gap, heading, list item or paragraph, and
 * splits its content into styled spans. parseBlocks tries the kinds in that order and hands the
 * content to parseSpans, which walks once from left to right and asks one NextWhere per delimiter
 * where the closing one stands. A construct that is not completed falls through to the next test
 * and ends as plain text, so no input is refused. The tables live for a single parseSpans call;
 * nothing is shared between lines.
 */
#include "features/quendra/data/markdown.h"

namespace QuendraMarkdown {

// Wider than QChar::isSpace by U+FEFF, so a byte order mark before a heading is skipped like a
// space. The line terminators are whitespace here too: a line holding only "\r" counts as blank.
bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

namespace {

// The first index >= `from` where `found` holds, or n. It remembers what it
// scanned: no match in [m_from, m_match). The parser asks from positions that
// only move forward, give or take a character or two, so each one is scanned
// about once and nothing is kept per character.
template <typename Found>
class NextWhere {
public:
    NextWhere(qsizetype n, Found found) : m_n(n), m_found(found) {}

    qsizetype operator()(qsizetype from) {
        if (from >= m_n) return m_n;
        // No match lies in [m_from, m_match), so the known match is also the first one for a start
        // inside that range.
        if (from >= m_from && from <= m_match) return m_match;
        if (from < m_from && m_from <= m_match) {
            // Just before what is known: only the gap needs looking at.
            const qsizetype end = m_from;
            // Moving m_from back before the scan keeps the range true on both exits: a match in
            // the gap replaces m_match, and without one the old m_match still stands.
            m_from = from;
            for (qsizetype i = from; i < end; ++i)
                if (m_found(i)) return m_match = i;
            return m_match;
        }
        // The start lies beyond the known match, so the old range is dropped. A result of n is
        // remembered like a match, so a delimiter that does not occur again is searched for once.
        m_from = from;
        m_match = from;
        while (m_match < m_n && !m_found(m_match)) ++m_match;
        return m_match;
    }

private:
    qsizetype m_n;
    Found m_found;
    qsizetype m_from = 0;
    // -1 makes the known range empty, so the first query, even one from 0, goes to the scan.
    qsizetype m_match = -1;
};

}  // namespace

QList<Span> parseSpans(QStringView s) {
    const qsizetype n = s.size();
    // The 0 past the end lets the two-character tests look at i + 1 on the last character.
    auto at = [&](qsizetype i) { return i < n ? s[i].unicode() : char16_t(0); };
    auto table = [&](auto found) { return NextWhere<decltype(found)>(n, found); };
    auto terminator = table([&](qsizetype i) { return isLineTerminator(s[i]); });
    auto doubleStar = table([&](qsizetype i) { return at(i) == '*' && at(i + 1) == '*'; });
    auto doubleUnderscore = table([&](qsizetype i) { return at(i) == '_' && at(i + 1) == '_'; });
    auto star = table([&](qsizetype i) { return at(i) == '*'; });
    auto backtick = table([&](qsizetype i) { return at(i) == '`'; });
    auto closeBracket = table([&](qsizetype i) { return at(i) == ']'; });
    auto closeParen = table([&](qsizetype i) { return at(i) == ')'; });
    auto next = [](auto& where, qsizetype from) { return where(from); };

    QList<Span> spans;
    qsizetype plainFrom = 0;
    // Writes the plain text waiting since plainFrom, then the span. The comparison keeps out empty
    // plain spans where two spans touch, as in "`a``b`".
    auto emit = [&](qsizetype start, qsizetype end, Span span) {
        if (start > plainFrom) spans.append({SpanKind::plain, s.mid(plainFrom, start - plainFrom).toString(), {}});
        spans.append(std::move(span));
        plainFrom = end;
    };
    // A shortest inner run of one or more characters other than a line
    // terminator, closed by the delimiter the table finds.
    auto lazy = [&](auto& closer, qsizetype innerFrom) -> qsizetype {
        // Searching from innerFrom + 1 makes the inner text at least one character, which may
        // itself be a delimiter: "***a**" gives bold "*a".
        const qsizetype close = next(closer, innerFrom + 1);
        if (close >= n || next(terminator, innerFrom) < close) return -1;
        return close;
    };

    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        // Double markers are tried before the single star. A failed bold falls through to it, so
        // "**a*" becomes italic "*a".
        if (c == '*' && at(i + 1) == '*') {
            if (const qsizetype close = lazy(doubleStar, i + 2); close >= 0) {
                emit(i, close + 2, {SpanKind::bold, s.mid(i + 2, close - i - 2).toString(), {}});
                i = close + 2;
                continue;
            }
        }
        if (c == '_' && at(i + 1) == '_') {
            if (const qsizetype close = lazy(doubleUnderscore, i + 2); close >= 0) {
                emit(i, close + 2, {SpanKind::bold, s.mid(i + 2, close - i - 2).toString(), {}});
                i = close + 2;
                continue;
            }
        }
        if (c == '*') {
            if (const qsizetype close = lazy(star, i + 1); close >= 0) {
                emit(i, close + 1, {SpanKind::italic, s.mid(i + 1, close - i - 1).toString(), {}});
                i = close + 1;
                continue;
            }
        }
        if (c == '`') {
            // Code and links, unlike bold and italic, may span a line terminator. An empty pair is
            // no code: in "``a`" the first backtick stays text and the second opens "a".
            const qsizetype close = next(backtick, i + 1);
            if (close < n && close > i + 1) {
                emit(i, close + 1, {SpanKind::code, s.mid(i + 1, close - i - 1).toString(), {}});
                i = close + 1;
                continue;
            }
        }
        if (c == '[') {
            // Only the first "]" counts, and "(" must follow it at once. In "[a](b)" bracket is 2
            // and paren is 5, giving text "a" and address "b"; with either part empty the "["
            // stays text.
            const qsizetype bracket = next(closeBracket, i + 1);
            if (bracket < n && bracket > i + 1 && at(bracket + 1) == '(') {
                const qsizetype paren = next(closeParen, bracket + 2);
                if (paren < n && paren > bracket + 2) {
                    emit(i, paren + 1,
                         {SpanKind::link, s.mid(i + 1, bracket - i - 1).toString(),
                          s.mid(bracket + 2, paren - bracket - 2).toString()});
                    i = paren + 1;
                    continue;
                }
            }
        }
        ++i;
    }
    if (plainFrom < n) spans.append({SpanKind::plain, s.mid(plainFrom).toString(), {}});
    return spans;
}

namespace {

qsizetype skipWhitespace(QStringView s, qsizetype from) {
    while (from < s.size() && isWhitespace(s[from])) ++from;
    return from;
}

bool hasLineTerminator(QStringView s) {
    for (QChar c : s)
        if (isLineTerminator(c)) return true;
    return false;
}

// After a marker ending at `from`: one or more whitespace characters (as
// many as there are), then the rest of the line, which "." must match whole.
// Returns where the content starts, or -1.
qsizetype contentAfterMarker(QStringView s, qsizetype from) {
    // A marker followed by whitespace alone passes: "#  " returns the end of the line, which makes
    // a heading without spans.
    const qsizetype content = skipWhitespace(s, from);
    if (content == from || hasLineTerminator(s.mid(content))) return -1;
    return content;
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

}  // namespace

QList<Block> parseBlocks(const QString& text) {
    QList<Block> blocks;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        const qsizetype indent = skipWhitespace(line, 0);
        const QStringView t = line.mid(indent);
        if (t.isEmpty()) {
            // Blank lines before the first block vanish; each later one adds its own gap, trailing
            // ones included.
            if (!blocks.isEmpty()) blocks.append({BlockKind::gap, {}, 0, {}, 0});
            continue;
        }

        qsizetype hashes = 0;
        while (hashes < t.size() && t[hashes] == u'#') ++hashes;
        // Five or more "#", or "#x" without whitespace, match no list marker either and end as a
        // paragraph.
        if (hashes >= 1 && hashes <= 4) {
            if (const qsizetype content = contentAfterMarker(t, hashes); content >= 0) {
                blocks.append({BlockKind::heading, parseSpans(t.mid(content)), int(hashes), {}, 0});
                continue;
            }
        }

        qsizetype markerEnd = -1;
        bool numbered = false;
        if (t[0] == u'-' || t[0] == u'*' || t[0] == u'\u2022') {
            markerEnd = 1;
        } else {
            qsizetype digits = 0;
            while (digits < t.size() && isAsciiDigit(t[digits])) ++digits;
            if (digits > 0 && digits < t.size() && (t[digits] == u'.' || t[digits] == u')')) {
                markerEnd = digits + 1;
                numbered = true;
            }
        }
        if (markerEnd > 0) {
            // The whitespace required after the marker tells a list from running text: "**a** b"
            // and "1.5 m" fail here and become paragraphs, while "12) x" has markerEnd 3 and keeps
            // "12)" as its marker.
            if (const qsizetype content = contentAfterMarker(t, markerEnd); content >= 0) {
                blocks.append({BlockKind::listItem, parseSpans(t.mid(content)), 0,
                               numbered ? t.first(markerEnd).toString() : QStringLiteral("\u2022"),
                               int(indent)});
                continue;
            }
        }

        // The whole line is passed, not t, so a paragraph keeps its leading whitespace.
        blocks.append({BlockKind::paragraph, parseSpans(line), 0, {}, 0});
    }
    return blocks;
}

}  // namespace QuendraMarkdown
