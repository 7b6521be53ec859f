#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The small line-based Markdown the document assistant answers in: headings,
// list items and paragraphs, with bold, italic, inline code and links inside
// them. Nothing nests and nothing else is understood; every other character
// is text. Matching is linear in the length of the text, whatever it holds.
namespace QuendraMarkdown {

enum class SpanKind { plain, bold, italic, code, link };

struct Span {
    SpanKind kind = SpanKind::plain;
    QString text;
    QString address;  // a link's target: parsed, never shown nor followed

    bool operator==(const Span&) const = default;
};

enum class BlockKind { gap, heading, listItem, paragraph };

struct Block {
    BlockKind kind = BlockKind::paragraph;
    QList<Span> spans;
    int headingLevel = 0;  // the number of "#"
    QString marker;        // a list item's: "•" or the number as written
    int leadingWhitespace = 0;  // a list item's indentation, in characters

    bool operator==(const Block&) const = default;
};

// Whitespace as the trimming and "\s" of the format understand it.
bool isWhitespace(QChar c);
// The characters "." does not match.
bool isLineTerminator(QChar c);

QList<Span> parseSpans(QStringView text);
QList<Block> parseBlocks(const QString& text);

}  // namespace QuendraMarkdown
