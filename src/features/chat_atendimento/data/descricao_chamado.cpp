/*
 * Reduces HTML to plain text by a fixed sequence of text replacements, with no HTML parser. Tags
 * that end a line become newlines, the other tags are removed, then entities are decoded and
 * blanks squeezed. Tags have to go before the entities are decoded, so that "&lt;b&gt;" in the
 * text survives as a visible "<b>" and is not removed as markup. Entity names come from a table
 * built on first use, and one that is unknown stays as written.
 */
#include "features/chat_atendimento/data/descricao_chamado.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// HTML's Latin-1 names (code points 160 to 255, in order) and the few
// others a help-desk editor writes.
const char* const kLatin1[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The codes are counted up from 160 by position in kLatin1, so the order of that array is data:
// "cent", at index 2, gets 162, and a name removed or moved would shift the character of those
// after it. Later inserts replace an entry of the same name, which is how "nbsp" changes.
const QHash<QString, char32_t>& named() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        char32_t code = 160;
        for (const char* name : kLatin1) t.insert(QString::fromLatin1(name), code++);
        t.insert(QStringLiteral("nbsp"), U' ');  // a plain blank, so runs of them collapse
        t.insert(QStringLiteral("lt"), U'<');
        t.insert(QStringLiteral("gt"), U'>');
        t.insert(QStringLiteral("quot"), U'"');
        t.insert(QStringLiteral("apos"), U'\'');
        t.insert(QStringLiteral("amp"), U'&');
        t.insert(QStringLiteral("ndash"), U'\u2013');
        t.insert(QStringLiteral("mdash"), U'\u2014');
        t.insert(QStringLiteral("lsquo"), U'\u2018');
        t.insert(QStringLiteral("rsquo"), U'\u2019');
        t.insert(QStringLiteral("ldquo"), U'\u201C');
        t.insert(QStringLiteral("rdquo"), U'\u201D');
        t.insert(QStringLiteral("bull"), U'\u2022');
        t.insert(QStringLiteral("hellip"), U'\u2026');
        t.insert(QStringLiteral("euro"), U'\u20AC');
        t.insert(QStringLiteral("trade"), U'\u2122');
        return t;
    }();
    return table;
}

// One entity's character, or none to leave the text as written.
std::optional<char32_t> entity(const QString& entityName) {
    if (entityName.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // The size is tested before index 1 is read, since a lone "#" has no second character.
        const bool hex = entityName.size() > 1 && (entityName[1] == QLatin1Char('x') || entityName[1] == QLatin1Char('X'));
        const uint code = hex ? entityName.mid(2).toUInt(&ok, 16) : entityName.mid(1).toUInt(&ok, 10);
        // Zero, numbers past the last Unicode code point and the surrogate halves D800 to DFFF are
        // not characters, so "&#0;" and "&#xD800;" stay in the text as typed.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        return char32_t(code);
    }
    // The lookup respects case, as it must: "Eacute" and "eacute" are two different letters.
    const auto it = named().constFind(entityName);
    if (it == named().constEnd()) return std::nullopt;
    return *it;
}

QString decodeEntities(const QString& texto) {
    // "&amp;" first, as the back end's own cleaning does, so "&amp;lt;" ends as "<".
    QString t = texto;
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The semicolon is required, so a bare "&" in running text is left alone. Seven decimal or six
    // hexadecimal digits are enough for the last code point, 1114111 or 10FFFF, and always fit the
    // unsigned parse in entity.
    static const QRegularExpression re(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,7});"));
    QString out;
    out.reserve(t.size());
    qsizetype from = 0;
    // One pass from left to right: the text between matches is copied as it is, and what was
    // decoded is not scanned again. So "&amp;amp;lt;" becomes "&amp;lt;" by the replacement above
    // and ends here as "&lt;", not "<".
    for (auto it = re.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(t).mid(from, m.capturedStart() - from);
        // fromUcs4 and not a single QChar, because a code point above FFFF takes two UTF-16 units.
        if (const auto c = entity(m.captured(1))) out += QString::fromUcs4(&*c, 1);
        else out += m.captured(0);
        from = m.capturedEnd();
    }
    out += QStringView(t).mid(from);
    return out;
}

}  // namespace

QString textoDaDescricao(const QString& html) {
    if (html.isEmpty()) return {};
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    // Closing tags alone break the line, so "<p>a</p><p>b</p>" gives "a" and "b" on two lines; the
    // opening tags fall to the general pattern below.
    static const QRegularExpression blockEnd(QStringLiteral("</(p|div|li|tr|h[1-6])\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression lines(QStringLiteral("\\n{2,}"));
    QString t = html;
    t.replace(lineBreak, QStringLiteral("\n"));
    t.replace(blockEnd, QStringLiteral("\n"));
    t.replace(tag, QString());
    t = decodeEntities(t);
    // Carriage returns go before the newlines are squeezed, since in "\r\n\r\n" the newlines do
    // not stand next to each other and would not match as a run.
    t.remove(QLatin1Char('\r'));
    t.replace(blanks, QStringLiteral(" "));
    t.replace(lines, QStringLiteral("\n"));
    QStringList kept;
    // A line holding only a blank survives the squeeze, as "\n \n" is no run of newlines; trimming
    // each line and skipping the empty ones removes it.
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}
