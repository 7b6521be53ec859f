/*
 * Rewrites text one code point at a time so that characters a reader could not see are drawn as
 * pictures or hex marks. Both public functions share one loop, and the mode changes only how line
 * feeds, carriage returns and tabs come out. The order of the tests matters, since the first match
 * decides.
 */
#include "features/agent_chat/views/visible_text.h"

#include <QChar>

namespace {

QString codeMark(char32_t c) {
    return QStringLiteral("\\u{%1}").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool invisible(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Format:         // zero-width, bidi controls, BOM, soft hyphen, tags
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:      // a lone half of a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != U' ';
    default:
        break;
    }
    // Fillers that draw nothing although their category says "letter".
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800;
}

enum class Mode { command, output };

QString render(const QString& text, Mode mode) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar unit = text.at(i);
        char32_t c = unit.unicode();
        // A valid pair is joined and its second half skipped, so the character is classified
        // whole; a half on its own becomes the fixed mark below.
        if (unit.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text.at(i + 1));
            ++i;
        } else if (unit.isSurrogate()) {
            out += QStringLiteral("\\u{FFFD}");
            continue;
        }
        // Read after a pair has advanced the index, so it looks at the unit following the whole
        // character.
        const bool nextIsLineFeed = i + 1 < n && text.at(i + 1) == QLatin1Char('\n');
        if (c == U'\n') {
            out += mode == Mode::command ? QStringLiteral("␊\n") : QStringLiteral("\n");
        } else if (c == U'\r' && mode == Mode::output && nextIsLineFeed) {
            // "\r\n" is one break in an output.
        } else if (c == U'\t' && mode == Mode::output) {
            out += QLatin1Char('\t');
        } else if (c < 0x20) {
            // Control pictures start at U+2400 in the same order as the codes: escape, 0x1B,
            // becomes U+241B. A carriage return lands here in a command, or in an output when no
            // line feed follows.
            out += QChar(char16_t(0x2400 + c));
        } else if (c == 0x7F) {
            out += QChar(char16_t(0x2421));
        } else if (c >= 0x80 && c < 0xA0) {
            out += codeMark(c);
        } else if (invisible(c)) {
            out += codeMark(c);
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

}  // namespace

namespace VisibleText {

QString command(const QString& text) { return render(text, Mode::command); }
QString output(const QString& text) { return render(text, Mode::output); }

}  // namespace VisibleText
