#include "features/agent_tools/command_policy.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString kReasonMachineInfo = QStringLiteral("Coleta de informações (somente leitura).");
const QString kReasonEmpty = QStringLiteral("Comando vazio.");
const QString kReasonBlocked = QStringLiteral("Comando bloqueado por conter operação destrutiva ou de risco.");
const QString kReasonReadOnly = QStringLiteral("Comando somente-leitura pré-aprovado.");
const QString kReasonApproval = QStringLiteral("Requer aprovação do colaborador.");
const QString kReasonHidden = QStringLiteral("Comando bloqueado por conter caracteres de controle ou invisíveis.");
const QString kReasonTooLong = QStringLiteral("Comando longo demais para ser avaliado.");

// ---------------------------------------------------------------------------
// Characters, as PowerShell reads them.

// What Dart-style trimming and ECMAScript's \s take as blank.
bool isUnicodeBlank(char32_t c) {
    switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Blanks other than ASCII that PowerShell separates tokens with; they become
// a plain space before anything is matched.
bool isExoticSpace(char32_t c) {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters a person cannot see or that steer how text is shown: the
// approval card would not show what runs.
bool isHiddenOrControl(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r' || c == 0x85) return false;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
    if (c < 0xA0) return false;
    if (c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x2800 ||
        c == 0x3164 || c == 0xFFA0 || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    if (QChar::isNonCharacter(c)) return true;
    const auto category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Other_NotAssigned ||
           category == QChar::Other_Surrogate;
}

// ECMAScript's \s over text whose exotic blanks are already spaces.
bool isSpace(QChar c) { return isUnicodeBlank(c.unicode()); }

// ECMAScript's \w: ASCII only, whatever the engine would say.
bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QString trimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isUnicodeBlank(s[begin].unicode())) ++begin;
    while (end > begin && isUnicodeBlank(s[end - 1].unicode())) --end;
    return s.mid(begin, end - begin);
}

struct PreparedCommand {
    QString cased;   // typographic dashes, quotes and blanks replaced; letters as written
    QString lower;   // the same with ASCII letters lower-cased
    QString folded;  // `lower` with the letters whose upper case is ASCII folded; empty when none
    // A replacement whose plain form PowerShell might not read the same way
    // (a dash inside a word, a rarer blank, a folded letter).
    bool rewritten = false;
    bool hidden = false;
};

// Blanks PowerShell takes as a plain space wherever they stand.
bool isPlainSpaceToPowerShell(char16_t u) {
    return u == 0xA0 || u == 0x2007 || u == 0x202F || u == 0x2028 || u == 0x2029;
}

PreparedCommand prepare(const QString& command) {
    PreparedCommand p;
    p.cased.reserve(command.size());
    p.lower.reserve(command.size());
    p.cased.resize(0);
    p.lower.resize(0);
    bool foldable = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c.isHighSurrogate() && i + 1 < command.size() && command[i + 1].isLowSurrogate()) {
            if (isHiddenOrControl(QChar::surrogateToUcs4(c, command[i + 1]))) p.hidden = true;
            for (QChar unit : {c, command[i + 1]}) {
                p.cased.append(unit);
                p.lower.append(unit);
            }
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        QChar out = c;
        bool readAsPlain = false;
        if (u >= 0x2013 && u <= 0x2015) {
            out = u'-';
            // Before a parameter or an operator PowerShell reads it as "-".
            const bool afterBlank = !p.cased.isEmpty() && (p.cased.back() == u' ' || p.cased.back() == u'\t');
            const char16_t next = i + 1 < command.size() ? command[i + 1].unicode() : 0;
            readAsPlain = afterBlank && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'));
        } else if (u >= 0x2018 && u <= 0x201B) {
            out = u'\'';
            readAsPlain = true;
        } else if (u >= 0x201C && u <= 0x201E) {
            out = u'"';
            readAsPlain = true;
        } else if (isExoticSpace(u)) {
            out = u' ';
            readAsPlain = isPlainSpaceToPowerShell(u);
        } else if (isHiddenOrControl(u)) {
            p.hidden = true;
        }
        if (out != c && !readAsPlain) p.rewritten = true;
        if (u == 0x017F || u == 0x0131) foldable = true;
        p.cased.append(out);
        const char16_t o = out.unicode();
        p.lower.append((o >= 'A' && o <= 'Z') ? QChar(char16_t(o + 32)) : out);
    }
    if (foldable) {
        // PowerShell resolves names ignoring case through the upper case, so
        // "ſ" and "ı" name the same commands as "s" and "i".
        p.folded = p.lower;
        p.folded.replace(QChar(0x017F), u's').replace(QChar(0x0131), u'i');
        p.rewritten = true;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Matching without backtracking.
//
// A term is an alternation of variants; a variant is a fixed sequence of
// steps (literal, \b, \s, \s+, \s*, one character of a class). Blank runs are
// taken whole, which is exact because no step after one can start with a
// blank. All terms are found in one pass over the text, and the "anything on
// the same line" gaps between terms are joined by one sweep per term, so
// judging stays linear in the command's length.

enum class StepKind { literal, boundary, space, spaces1, spaces0, oneOf };

struct Step {
    StepKind kind;
    std::u16string text;  // the literal, or the members of the class
};

// The subject of matching: the command's UTF-16 units.
using Text = std::u16string_view;

Text textOf(QStringView s) { return Text(s.utf16(), std::size_t(s.size())); }

bool isSpaceUnit(char16_t c) { return isUnicodeBlank(c); }

bool isWordUnit(char16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

struct Variant {
    std::vector<Step> steps;
    std::size_t anchor = 0;       // index of the first literal step
    qsizetype anchorOffset = 0;   // characters before it (each a single \s)
};

struct Match {
    std::uint32_t start;  // commands are far shorter than 4 GiB units
    std::uint32_t end;
};

struct Term {
    std::vector<Variant> variants;
};

// Parses the small syntax the rules are written in: `|` separates variants,
// \b \s \s+ \s* as in regular expressions, [..] a class with ranges, a
// backslash before any other character takes it literally.
Term compileTerm(QStringView source) {
    Term term;
    Variant current;
    auto addLiteral = [&current](QChar c) {
        if (current.steps.empty() || current.steps.back().kind != StepKind::literal)
            current.steps.push_back({StepKind::literal, {}});
        current.steps.back().text.push_back(c.unicode());
    };
    auto finish = [&]() {
        std::size_t i = 0;
        qsizetype offset = 0;
        for (; i < current.steps.size() && current.steps[i].kind != StepKind::literal; ++i) {
            if (current.steps[i].kind == StepKind::space) ++offset;
            else if (current.steps[i].kind != StepKind::boundary)
                throw std::logic_error("a variant must start with a literal");
        }
        if (i == current.steps.size()) throw std::logic_error("a variant needs a literal");
        current.anchor = i;
        current.anchorOffset = offset;
        term.variants.push_back(std::move(current));
        current = {};
    };
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'|') {
            finish();
        } else if (c == u'\\' && i + 1 < source.size()) {
            const QChar next = source[++i];
            if (next == u'b') {
                current.steps.push_back({StepKind::boundary, {}});
            } else if (next == u's') {
                StepKind kind = StepKind::space;
                if (i + 1 < source.size() && source[i + 1] == u'+') kind = StepKind::spaces1, ++i;
                else if (i + 1 < source.size() && source[i + 1] == u'*') kind = StepKind::spaces0, ++i;
                current.steps.push_back({kind, {}});
            } else {
                addLiteral(next);
            }
        } else if (c == u'[') {
            std::u16string members;
            for (++i; i < source.size() && source[i] != u']'; ++i) {
                if (i + 2 < source.size() && source[i + 1] == u'-' && source[i + 2] != u']') {
                    for (char16_t m = source[i].unicode(); m <= source[i + 2].unicode(); ++m) members.push_back(m);
                    i += 2;
                } else {
                    members.push_back(source[i].unicode());
                }
            }
            current.steps.push_back({StepKind::oneOf, members});
        } else {
            addLiteral(c);
        }
    }
    finish();
    return term;
}

bool boundaryAt(Text s, std::size_t pos) {
    const bool before = pos > 0 && isWordUnit(s[pos - 1]);
    const bool after = pos < s.size() && isWordUnit(s[pos]);
    return before != after;
}

// The end of the variant's match starting at `start`, or npos.
std::size_t matchAt(const Variant& v, Text s, std::size_t start) {
    constexpr std::size_t kNone = Text::npos;
    std::size_t pos = start;
    const std::size_t n = s.size();
    for (const Step& step : v.steps) {
        switch (step.kind) {
        case StepKind::literal:
            if (s.compare(pos, step.text.size(), step.text) != 0) return kNone;
            pos += step.text.size();
            break;
        case StepKind::boundary:
            if (!boundaryAt(s, pos)) return kNone;
            break;
        case StepKind::space:
            if (pos >= n || !isSpaceUnit(s[pos])) return kNone;
            ++pos;
            break;
        case StepKind::spaces1:
            if (pos >= n || !isSpaceUnit(s[pos])) return kNone;
            [[fallthrough]];
        case StepKind::spaces0:
            while (pos < n && isSpaceUnit(s[pos])) ++pos;
            break;
        case StepKind::oneOf:
            if (pos >= n || step.text.find(s[pos]) == std::u16string::npos) return kNone;
            ++pos;
            break;
        }
    }
    return pos;
}

// Every term of a set found in one pass over the text: at each position only
// the variants whose first literal starts with that character are tried.
class TermScanner {
public:
    explicit TermScanner(std::vector<Term> terms) : terms_(std::move(terms)) {
        for (std::size_t t = 0; t < terms_.size(); ++t) {
            for (const Variant& v : terms_[t].variants) {
                const std::u16string& anchor = v.steps[v.anchor].text;
                if (anchor.front() >= byFirst_.size()) throw std::logic_error("a literal must start with ASCII");
                byFirst_[anchor.front()].push_back({t, &v, anchor.size() > 1 ? anchor[1] : char16_t(0)});
            }
        }
    }
    TermScanner(const TermScanner&) = delete;
    TermScanner& operator=(const TermScanner&) = delete;

    // The matches of each term, in the order of their start.
    std::vector<std::vector<Match>> scan(Text s, bool stopAtFirst) const {
        std::vector<std::vector<Match>> found(terms_.size());
        const std::size_t n = s.size();
        for (std::size_t p = 0; p < n; ++p) {
            const char16_t c = s[p];
            if (c >= byFirst_.size()) continue;
            const char16_t next = p + 1 < n ? s[p + 1] : char16_t(0);
            for (const Entry& e : byFirst_[c]) {
                if (e.second && e.second != next) continue;
                const auto offset = std::size_t(e.variant->anchorOffset);
                if (p < offset) continue;
                const std::size_t end = matchAt(*e.variant, s, p - offset);
                if (end == Text::npos) continue;
                found[e.term].push_back({std::uint32_t(p - offset), std::uint32_t(end)});
                if (stopAtFirst) return found;
            }
        }
        for (auto& matches : found) {
            if (!std::is_sorted(matches.begin(), matches.end(),
                                [](const Match& x, const Match& y) { return x.start < y.start; }))
                std::stable_sort(matches.begin(), matches.end(),
                                 [](const Match& x, const Match& y) { return x.start < y.start; });
        }
        return found;
    }

private:
    struct Entry {
        std::size_t term;
        const Variant* variant;
        char16_t second;  // the literal's second unit, 0 when it has one only
    };
    std::vector<Term> terms_;
    std::array<std::vector<Entry>, 128> byFirst_;
};

using Found = std::vector<std::vector<Match>>;

// Whether the terms match in order, each starting at or after the previous
// one's end with no line feed in between (`a[^\n]*b[^\n]*c`). One sweep per
// term: `open` says some match of the previous term ended on this line.
bool chainHolds(const std::vector<std::size_t>& chain, const Found& found, Text s,
                std::vector<char>& endsAt, std::vector<char>& next) {
    for (std::size_t t : chain) {
        if (found[t].empty()) return false;
    }
    if (chain.size() == 1) return true;
    const std::size_t n = s.size();
    endsAt.assign(n + 1, 0);
    for (const Match& m : found[chain.front()]) endsAt[m.end] = 1;
    for (std::size_t t = 1; t < chain.size(); ++t) {
        const std::vector<Match>& matches = found[chain[t]];
        next.assign(n + 1, 0);
        bool any = false;
        bool open = false;
        std::size_t k = 0;
        for (std::size_t p = 0; p <= n && k < matches.size(); ++p) {
            if (endsAt[p]) open = true;
            for (; k < matches.size() && matches[k].start == p; ++k) {
                if (open) next[matches[k].end] = 1, any = true;
            }
            if (p < n && s[p] == u'\n') open = false;
        }
        if (!any) return false;
        endsAt.swap(next);
    }
    return true;
}

// The destructive and risky operations, over lower-cased text: each rule is
// a list of chains, each chain a list of terms. `a[^\n]*b` and `a.*b` are
// both written as chains; the latter then also spans a carriage return,
// which only refuses more.
class DenyList {
public:
    DenyList() : scanner_(build()) {}

    bool matches(QStringView lower) const {
        const Text text = textOf(lower);
        const Found found = scanner_.scan(text, false);
        std::vector<char> endsAt;
        std::vector<char> next;
        return std::any_of(chains_.begin(), chains_.end(), [&](const std::vector<std::size_t>& chain) {
            return chainHolds(chain, found, text, endsAt, next);
        });
    }

private:
    std::vector<Term> build() {
        const std::initializer_list<std::initializer_list<const char16_t*>> chains = {
            {uR"(\bformat-volume\b|\bformat\s+/|\bformat\s+[a-z]:)"},
            {uR"(\bdiskpart\b)"},
            {uR"(\bclean\b)", uR"(\ball\b)"},
            {uR"(\bclear-disk\b)"},
            {uR"(\bshutdown\b|\brestart-computer\b|\bstop-computer\b)"},
            {u"win32shutdown"},
            {u"invoke-cimmethod", u"shutdown"},
            {uR"(\brd\s+/s\b|\brmdir\s+/s\b)"},
            {uR"(\bdel\b)", u"/s|/q|/f"},
            {uR"(\bremove-item\b|\brm\b|\bri\b|\bdel\b|\berase\b)", uR"(-recurse|-r\b|/s)", uR"(-force|-f\b|/q|/f)"},
            {uR"(\bremove-item\b|\brm\b|\bri\b|\bdel\b|\berase\b)", uR"(-force|-f\b|/q|/f)", uR"(-recurse|-r\b|/s)"},
            {uR"(\breg\s+delete\b)"},
            {u"remove-item", u"hklm:|hkcu:|hkcr:"},
            {uR"(reg\s+add|new-itemproperty|set-itemproperty)", uR"(\\run\b)"},
            {uR"(\bnew-service\b|\bsc\s+create\b|\bsc.exe\s+create\b)"},
            {u"vssadmin", u"delete"},
            {u"wbadmin", u"delete"},
            {uR"(\bbcdedit\b)"},
            {u"wevtutil", uR"(\bcl\b)"},
            {u"downloadstring|invoke-webrequest|iwr|invoke-restmethod|irm|curl|wget",
             uR"(\|\s*iex|\|\s*invoke-expression)"},
            {uR"(\biex\b|\binvoke-expression\b)", u"downloadstring|invoke-webrequest|iwr|invoke-restmethod|irm"},
            {uR"(-enc\b|-encodedcommand\b)"},
            {u"powershell|pwsh", uR"(\s-e\s)"},
            {u"set-mppreference", u"-disable"},
            {uR"(\badd-mppreference\b)"},
            {uR"(\bcipher\s+/w\b)"},
            {uR"(:()\s*{)"},
        };
        std::vector<Term> terms;
        for (const auto& chain : chains) {
            std::vector<std::size_t> indices;
            for (const char16_t* source : chain) {
                indices.push_back(terms.size());
                terms.push_back(compileTerm(QStringView(source)));
            }
            chains_.push_back(std::move(indices));
        }
        return terms;
    }

    std::vector<std::vector<std::size_t>> chains_;
    TermScanner scanner_;
};

bool denied(QStringView lower) {
    static const DenyList list;
    return list.matches(lower);
}

// The general read-only rule: a read-only start, no mutating token, no
// unsafe construct, one line, one statement. The narrower form below only
// ever applies on top of it.
bool generalReadOnlyRuleHolds(QStringView lower) {
    static const Term start = compileTerm(
        uR"(get-\b|test-\b|resolve-\b|measure-\b|select-\b|where\b|find\b|ipconfig\b|systeminfo\b|whoami\b|)"
        uR"(hostname\b|ping\b|tracert\b|pathping\b|nslookup\b|netstat\b|arp\b|route\b|getmac\b|nbtstat\b|)"
        uR"(tasklist\b|ver\b|date\b|time\b|echo\b|write-output\b|write-host\b|gci\b|dir\b|ls\b|cat\b|type\b)");
    static const TermScanner forbidden(std::vector<Term>{compileTerm(
        uR"(\bremove\b|\bset-\b|\bnew-\b|\bstop-\b|\bstart-\b|\brestart\b|\bformat-volume\b|\bclear-\b|)"
        uR"(\bclear\b|\bdisable-\b|\benable-\b|\binstall\b|\buninstall\b|\binvoke-expression\b|\biex\b|)"
        uR"(\bout-file\b|\badd-\b|\bmove-\b|\brename-\b|\bcopy-\b|\bexport-\b|\bimport-module\b|)"
        uR"(\btee-object\b|\btee\b|\bset-content\b|\badd-content\b|\breg\s+add\b|\breg\s+delete\b|)"
        uR"(\bdel\b|\berase\b|\brd\b|\brmdir\b|\bmkdir\b|\brm\b|\bmv\b|\bcp\b|\bren\b|\bcls\b|>)"),
                                                        compileTerm(
        uR"(`|$(|@(|&\s*(|&\s*{|&\s*'|&\s*"|\|\s*&|\|\s*.|::|)"
        uR"(.invoke\s*(|.delete\s*(|.remove\s*(|.kill\s*(|.create\s*(|.moveto\s*(|)"
        uR"(\biex\b|\binvoke-expression\b|\binvoke-command\b|\binvoke-restmethod\b|\birm\b|)"
        uR"(\binvoke-webrequest\b|\biwr\b|\bdownloadstring\b|\bstart-process\b|\bsaps\b|\bstart-job\b|)"
        uR"(\badd-type\b|\bnew-object\b|\binvoke-item\b|\bii\b|)"
        uR"(\bpowershell\b|\bpwsh\b|\bcmd\b|\bwscript\b|\bcscript\b|\bmshta\b|\brundll32\b|\bregsvr32\b|)"
        uR"(\bmsbuild\b|\binstallutil\b|\bbitsadmin\b|\bcertutil\b|)"
        uR"(-e\b|-enc\b|-encodedcommand\b)")});

    if (lower.contains(u';') || lower.contains(u'\n') || lower.contains(u'\r')) return false;
    qsizetype pos = 0;
    while (pos < lower.size() && isSpace(lower[pos])) ++pos;
    const bool startsReadOnly = std::any_of(start.variants.begin(), start.variants.end(), [&](const Variant& v) {
        return matchAt(v, textOf(lower), std::size_t(pos)) != Text::npos;
    });
    if (!startsReadOnly) return false;
    const Found found = forbidden.scan(textOf(lower), true);
    return std::all_of(found.begin(), found.end(), [](const std::vector<Match>& m) { return m.empty(); });
}

// ---------------------------------------------------------------------------
// The narrow form that runs at once, read as PowerShell's argument mode.

enum class PieceKind { bare, quoted, variable };

struct Piece {
    PieceKind kind;
    QString text;
};

// One argument: adjacent bare words and quoted strings make one (`C:\"a b"`).
struct Arg {
    std::vector<Piece> pieces;

    QString text() const {
        QString t;
        for (const Piece& p : pieces) t += p.text;
        return t;
    }
    QString lower() const { return text().toLower(); }
    bool isVariable() const { return pieces.size() == 1 && pieces.front().kind == PieceKind::variable; }
    bool hasVariable() const {
        return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.kind == PieceKind::variable; });
    }
    // A parameter name such as -Recurse (quoted, it is a plain value).
    bool isParam() const {
        if (pieces.size() != 1 || pieces.front().kind != PieceKind::bare) return false;
        const QString& t = pieces.front().text;
        return t.size() >= 2 && t[0] == u'-' && t[1].isLetter();
    }
    // Lower-case name without the dash and without an inline ":value".
    QString paramName() const {
        const QString t = pieces.front().text.mid(1).toLower();
        const qsizetype colon = t.indexOf(u':');
        return colon < 0 ? t : t.left(colon);
    }
    bool hasInlineValue() const { return pieces.front().text.contains(u':'); }
};

enum class TokenKind { arg, pipe, comma, open, close };

struct Token {
    TokenKind kind;
    Arg arg;
};

bool isBareChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               QStringView(u"-_.:\\/*?=+~").contains(c);
    }
    // Accented names in paths; typographic punctuation never reaches here.
    return c.isLetterOrNumber() || c.isMark();
}

std::optional<std::vector<Token>> lex(QStringView s) {
    std::vector<Token> tokens;
    Arg current;
    auto flush = [&]() {
        if (!current.pieces.empty()) tokens.push_back({TokenKind::arg, std::move(current)});
        current = {};
    };
    auto delimiterAt = [&s](qsizetype i) {
        return i >= s.size() || s[i] == u' ' || s[i] == u'\t' || s[i] == u'|' || s[i] == u',' || s[i] == u'}';
    };
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t') {
            flush();
            ++i;
        } else if (c == u'|' || c == u',' || c == u'{' || c == u'}') {
            flush();
            tokens.push_back({c == u'|' ? TokenKind::pipe : c == u',' ? TokenKind::comma
                              : c == u'{' ? TokenKind::open : TokenKind::close, {}});
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // Doubling the quote escapes it; inside double quotes "$" and the
            // backtick would expand, so they end the narrow form.
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        text.append(c);
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                if (c == u'"' && (s[i] == u'$' || s[i] == u'`')) return std::nullopt;
                text.append(s[i++]);
            }
            if (!closed) return std::nullopt;
            current.pieces.push_back({PieceKind::quoted, text});
        } else if (c == u'$') {
            // Only $_ with properties, and the three constants.
            if (!current.pieces.empty()) return std::nullopt;
            qsizetype end = i + 1;
            while (end < n && (isWordChar(s[end]) || s[end] == u'.')) ++end;
            const QString name = s.sliced(i, end - i).toString().toLower();
            const bool constant = name == u"$true" || name == u"$false" || name == u"$null";
            bool item = name == u"$_" || name.startsWith(u"$_.");
            if (item) {
                for (const QStringView part : QStringView(name).sliced(2).split(u'.', Qt::KeepEmptyParts).mid(1)) {
                    if (part.isEmpty()) item = false;
                }
            }
            if ((!constant && !item) || !delimiterAt(end)) return std::nullopt;
            current.pieces.push_back({PieceKind::variable, s.sliced(i, end - i).toString()});
            i = end;
        } else if (isBareChar(c)) {
            qsizetype end = i;
            while (end < n && isBareChar(s[end])) ++end;
            current.pieces.push_back({PieceKind::bare, s.sliced(i, end - i).toString()});
            i = end;
        } else {
            return std::nullopt;
        }
    }
    flush();
    return tokens;
}

struct Element {
    QString name;               // the command, lower-cased
    std::vector<Token> rest;    // its arguments, commas and braces
};

// Arguments with the commas folded: `a, b` is one value of two items.
struct Group {
    std::vector<Arg> items;
    bool isParam() const { return items.size() == 1 && items.front().isParam(); }
};

std::optional<std::vector<Group>> groupsOf(const Element& e) {
    std::vector<Group> groups;
    bool joinNext = false;
    for (const Token& t : e.rest) {
        if (t.kind == TokenKind::comma) {
            if (groups.empty() || joinNext) return std::nullopt;
            joinNext = true;
        } else if (t.kind == TokenKind::arg) {
            if (t.arg.hasVariable()) return std::nullopt;
            if (joinNext) groups.back().items.push_back(t.arg);
            else groups.push_back({{t.arg}});
            joinNext = false;
        } else {
            return std::nullopt;  // braces outside the one filter form
        }
    }
    if (joinNext) return std::nullopt;
    return groups;
}

bool isPrefixOfAny(const QString& name, std::initializer_list<const char16_t*> names) {
    return !name.isEmpty() &&
           std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return QStringView(n).startsWith(name); });
}

bool isNumber(const QString& t) {
    if (t.isEmpty()) return false;
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}

// Values that reveal secrets or the environment when read out. The
// certificate store only shows what it holds to a listing (no private key).
bool revealsSecrets(const QString& lowerText, bool certificateListing) {
    static const char16_t* const kSensitive[] = {
        u"env:", u"\\microsoft\\credentials", u"\\microsoft\\protect", u"\\microsoft\\vault",
        u"\\microsoft\\crypto", u"\\microsoft\\systemcertificates", u"credential", u"vault", u"winlogon",
        u"\\config\\sam", u"\\config\\security", u"\\config\\system", u"hklm:\\sam", u"hklm:\\security",
        u"\\lsa", u"\\.ssh", u"id_rsa", u"id_dsa", u"id_ecdsa", u"id_ed25519", u".kdbx", u".pfx", u".p12",
        u".pem", u".ppk", u"login data", u"cookies", u"logins.json", u"key3.db", u"key4.db", u"unattend",
        u"sysprep", u"web.config", u"\\.aws", u"\\.azure", u"\\.docker", u"\\.kube", u"password", u"passwd",
        u"shadow", u"senha", u"secret", u"token", u"consolehost_history", u"psreadline", u"ntds",
    };
    QString t = lowerText;
    t.replace(u'/', u'\\');
    if (!certificateListing && t.contains(u"cert:")) return true;
    return std::any_of(std::begin(kSensitive), std::end(kSensitive), [&](const char16_t* s) { return t.contains(QStringView(s)); });
}

// A path naming another host (\\host\share, //host/share, \\?\UNC\..., a
// file: URL): Windows sends the user's credentials there to open it, even
// for a listing or a test.
bool namesAnotherHost(const Arg& a) {
    auto remote = [](QString t) {
        t.replace(u'/', u'\\');
        return t.startsWith(u"\\\\") || t.startsWith(u"\\??\\") || t.startsWith(u"file:");
    };
    const QString t = a.lower();
    if (remote(t)) return true;
    // -Path:\\host\share
    const qsizetype colon = t.indexOf(u':');
    return t.startsWith(u'-') && colon > 0 && remote(t.mid(colon + 1));
}

// Parameters that reach other machines, act with other credentials, open
// something or change state, for the read-only cmdlets. A name counts when it
// could be an abbreviation of one of them.
bool isRiskyCmdletParam(const QString& name, bool computerNameIsTarget) {
    if (!computerNameIsTarget && isPrefixOfAny(name, {u"computername", u"cimsession"})) return true;
    return isPrefixOfAny(name, {u"session", u"pssession", u"credential", u"asjob", u"online", u"throttlelimit",
                                u"repair", u"enableallprivileges", u"impersonation", u"authentication",
                                u"authority", u"source"});
}

bool readCmdletArgs(const Element& e, bool computerNameIsTarget = false) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    for (const Group& g : *groups) {
        if (g.isParam() && isRiskyCmdletParam(g.items.front().paramName(), computerNameIsTarget)) return false;
    }
    return true;
}

bool anyArgs(const Element& e) { return groupsOf(e).has_value(); }

bool noArgs(const Element& e) { return e.rest.empty(); }

// Native programs: every argument, quotes removed (the program gets them so),
// is one of the listed options or values.
bool onlyArgs(const Element& e, std::initializer_list<const char16_t*> allowed) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            const QString t = a.lower();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char16_t* x) { return t == QStringView(x); }))
                return false;
        }
    }
    return true;
}

bool looksLikeAddress(const QString& t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || u == '.' || u == ':' || u == '*' || u == '-';
    });
}

bool arpArgs(const Element& e) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            const QString t = a.lower();
            const bool option = t == u"-a" || t == u"-g" || t == u"-v" || t == u"-n" || t == u"/a" || t == u"/g";
            if (!option && (t.startsWith(u'-') || t.startsWith(u'/') || !looksLikeAddress(t))) return false;
        }
    }
    return true;
}

// Only `route print` (and the bare listing on Linux): add, delete, change
// and -f change the table.
bool routeArgs(const Element& e) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    bool printing = false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            const QString t = a.lower();
            if (t == u"-4" || t == u"-6" || t == u"-n") continue;
            if (t == u"print" && !printing) printing = true;
            else if (!printing || t.startsWith(u'-') || t.startsWith(u'/') || !looksLikeAddress(t)) return false;
        }
    }
    return true;
}

// nbtstat's options differ by case: -R and -RR reload and release names.
bool nbtstatArgs(const Element& e) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            const QString t = a.text();
            if (t.startsWith(u'-') || t.startsWith(u'/')) {
                static const QStringList kOptions = {"-a", "-A", "-c", "-n", "-r", "-S", "-s"};
                if (!kOptions.contains(t)) return false;
            }
        }
    }
    return true;
}

// whoami, systeminfo, getmac and tasklist: the listed options (with / or -),
// and a value only right after an option that takes one. /s /u /p, which
// reach other machines with a password, are not among them.
bool windowsListerArgs(const Element& e, std::initializer_list<const char16_t*> options,
                       std::initializer_list<const char16_t*> valued = {u"/fo"}) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    auto listed = [](const QString& t, std::initializer_list<const char16_t*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return t == QStringView(n); });
    };
    bool valueMayFollow = false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            QString t = a.lower();
            if (t.startsWith(u'/') || t.startsWith(u'-')) {
                t[0] = u'/';
                if (!listed(t, options)) return false;
                valueMayFollow = listed(t, valued);
            } else if (valueMayFollow) {
                valueMayFollow = false;
            } else {
                return false;
            }
        }
    }
    return true;
}

// Walks the groups of a cmdlet's arguments: `allowed` are its parameter names
// (a unique prefix names one, as PowerShell reads it), `valued` those that
// take the next group as their value. Calls `value(param, group)` for every
// value, with an empty param for positional ones.
template <class OnValue>
bool walkCmdletArgs(const Element& e, std::initializer_list<const char16_t*> allowed,
                    std::initializer_list<const char16_t*> valued, OnValue&& value) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    for (std::size_t i = 0; i < groups->size(); ++i) {
        const Group& g = (*groups)[i];
        if (!g.isParam()) {
            if (!value(QString(), g)) return false;
            continue;
        }
        const QString name = g.items.front().paramName();
        if (!isPrefixOfAny(name, allowed)) return false;
        QString full;
        bool takesValue = false;
        for (const char16_t* a : allowed) {
            if (QStringView(a).startsWith(name)) {
                const bool v = std::any_of(valued.begin(), valued.end(), [&](const char16_t* x) { return QStringView(x) == QStringView(a); });
                if (full.isEmpty()) takesValue = v, full = QString::fromUtf16(a);
                else takesValue = takesValue && v;  // ambiguous: PowerShell refuses; read as a switch
            }
        }
        if (g.items.front().hasInlineValue()) {
            // -Name:value binds the value whatever the parameter's kind.
            const QString text = g.items.front().pieces.front().text;
            Group inlineValue{{Arg{{Piece{PieceKind::bare, text.mid(text.indexOf(u':') + 1)}}}}};
            if (!value(full, inlineValue)) return false;
            continue;
        }
        if (!takesValue) continue;
        if (i + 1 >= groups->size()) return false;
        if (!value(full, (*groups)[++i])) return false;
    }
    return true;
}

bool filterArgs(const Element& e, std::initializer_list<const char16_t*> allowed,
                std::initializer_list<const char16_t*> valued = {}) {
    return walkCmdletArgs(e, allowed, valued, [](const QString&, const Group&) { return true; });
}

// Files whose content may leave the machine: system configuration and logs.
bool isReadableFile(const QString& path) {
    static const QStringList kWindows = {
        "c:\\windows\\system32\\drivers\\etc\\hosts",    "c:\\windows\\system32\\drivers\\etc\\networks",
        "c:\\windows\\system32\\drivers\\etc\\services", "c:\\windows\\system32\\drivers\\etc\\protocol",
        "c:\\windows\\windowsupdate.log",                 "c:\\windows\\logs\\cbs\\cbs.log",
        "c:\\windows\\logs\\dism\\dism.log",              "c:\\windows\\inf\\setupapi.dev.log",
    };
    static const QStringList kPosix = {"/etc/hosts", "/etc/os-release", "/etc/resolv.conf"};
    QString windows = path.toLower();
    windows.replace(u'/', u'\\');
    return kWindows.contains(windows) || kPosix.contains(path);
}

bool contentArgs(const Element& e) {
    int paths = 0;
    const bool ok = walkCmdletArgs(
        e, {u"path", u"literalpath", u"tail", u"totalcount", u"head", u"first", u"readcount", u"encoding", u"raw"},
        {u"path", u"literalpath", u"tail", u"totalcount", u"head", u"first", u"readcount", u"encoding"},
        [&paths](const QString& param, const Group& g) {
            for (const Arg& a : g.items) {
                if (param.isEmpty() || param == u"path" || param == u"literalpath") {
                    if (!isReadableFile(a.text())) return false;
                    ++paths;
                } else if (param == u"encoding") {
                    if (a.isParam()) return false;
                } else if (!isNumber(a.text())) {
                    return false;
                }
            }
            return true;
        });
    return ok && paths > 0;
}

// Select-String reads files named after the pattern, and the files that a
// listing hands it.
bool selectStringArgs(const Element& e) {
    int patterns = 0;
    const bool ok = walkCmdletArgs(
        e,
        {u"pattern", u"simplematch", u"casesensitive", u"notmatch", u"allmatches", u"context", u"quiet", u"list",
         u"encoding", u"culture", u"raw", u"noemphasis"},
        {u"pattern", u"context", u"encoding", u"culture"},
        [&patterns](const QString& param, const Group&) {
            if (param.isEmpty() || param == u"pattern") ++patterns;
            return true;
        });
    return ok && patterns <= 1;
}

// findstr and find in a pipe: options and one search text, no file names
// (nor /g: and /f:, which read lists from files).
bool findstrArgs(const Element& e, bool isFind) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    int texts = 0;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            QString t = a.lower();
            if (t.startsWith(u'/') || (t.startsWith(u'-') && t.size() > 1)) {
                t[0] = u'/';
                if (!isFind && t.startsWith(u"/c:")) {
                    ++texts;
                    continue;
                }
                static const QStringList kFindstr = {"/b", "/e", "/l", "/r", "/i", "/x", "/v", "/n", "/m", "/o", "/offline"};
                static const QStringList kFind = {"/v", "/c", "/n", "/i", "/off", "/offline"};
                if (!(isFind ? kFind : kFindstr).contains(t)) return false;
            } else {
                ++texts;
            }
        }
    }
    return texts == 1;
}

const char16_t* const kComparisons[] = {
    u"eq", u"ne", u"gt", u"ge", u"lt", u"le", u"like", u"notlike", u"match", u"notmatch", u"contains",
    u"notcontains", u"in", u"notin",
};

bool isComparison(const Arg& a) {
    if (!a.isParam() || a.hasInlineValue()) return false;
    QString op = a.paramName();
    if (op.size() > 2 && (op.startsWith(u'c') || op.startsWith(u'i')) &&
        std::any_of(std::begin(kComparisons), std::end(kComparisons), [&](const char16_t* c) { return op.mid(1) == QStringView(c); }))
        op = op.mid(1);
    return std::any_of(std::begin(kComparisons), std::end(kComparisons), [&](const char16_t* c) { return op == QStringView(c); });
}

bool isLiteral(const Arg& a) {
    if (a.isVariable()) {
        const QString v = a.text().toLower();
        return v == u"$true" || v == u"$false" || v == u"$null";
    }
    if (a.pieces.size() == 1 && a.pieces.front().kind == PieceKind::quoted) return true;
    if (a.pieces.size() != 1 || a.pieces.front().kind != PieceKind::bare) return false;
    // A number, possibly negative, decimal or with a size suffix.
    QString t = a.text().toLower();
    if (t.startsWith(u'-')) t = t.mid(1);
    for (const char16_t* suffix : {u"kb", u"mb", u"gb", u"tb", u"pb"}) {
        if (t.endsWith(QStringView(suffix))) {
            t.chop(2);
            break;
        }
    }
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) t.remove(dot, 1);
    return isNumber(t);
}

// Where-Object { $_.Property -op literal }, or its simplified form
// Where-Object Property -op literal.
bool whereArgs(const Element& e) {
    const auto& r = e.rest;
    const bool hasBlock = std::any_of(r.begin(), r.end(), [](const Token& t) { return t.kind == TokenKind::open; });
    if (!hasBlock) {
        return filterArgs(e, {u"property", u"value", u"eq", u"ceq", u"ieq", u"ne", u"cne", u"ine", u"gt", u"cgt",
                              u"igt", u"ge", u"cge", u"ige", u"lt", u"clt", u"ilt", u"le", u"cle", u"ile", u"like",
                              u"clike", u"ilike", u"notlike", u"cnotlike", u"inotlike", u"match", u"cmatch",
                              u"imatch", u"notmatch", u"cnotmatch", u"inotmatch", u"contains", u"ccontains",
                              u"icontains", u"notcontains", u"cnotcontains", u"inotcontains", u"in", u"cin", u"iin",
                              u"notin", u"cnotin", u"inotin"},
                          {u"property", u"value"});
    }
    std::size_t i = 0;
    if (!r.empty() && r[0].kind == TokenKind::arg && r[0].arg.isParam()) {
        if (r[0].arg.hasInlineValue() || !QStringView(u"filterscript").startsWith(r[0].arg.paramName())) return false;
        i = 1;
    }
    if (r.size() != i + 5) return false;
    const Token& open = r[i];
    const Token& item = r[i + 1];
    const Token& op = r[i + 2];
    const Token& literal = r[i + 3];
    const Token& close = r[i + 4];
    return open.kind == TokenKind::open && close.kind == TokenKind::close && item.kind == TokenKind::arg &&
           op.kind == TokenKind::arg && literal.kind == TokenKind::arg && item.arg.isVariable() &&
           item.arg.text().startsWith(u"$_") && isComparison(op.arg) && isLiteral(literal.arg);
}

// The installer's product classes (Win32_Product and its kin, CIM_Product),
// or a class name with a wildcard that may stand for one.
bool mayNameProductClass(const QString& lower) {
    if (lower.contains(u"win32_product") || lower.contains(u"cim_product")) return true;
    for (const QStringView prefix : {QStringView(u"win32_"), QStringView(u"cim_")}) {
        for (qsizetype at = lower.indexOf(prefix); at >= 0; at = lower.indexOf(prefix, at + 1)) {
            qsizetype end = at + prefix.size();
            while (end < lower.size() && isWordChar(lower[end])) ++end;
            if (end < lower.size() && QStringView(u"*?[").contains(lower[end])) return true;
        }
    }
    return false;
}

// WMI and CIM reads, but not of the installer's product classes: listing
// those has every installed package checked, and repaired where it differs.
bool instanceQueryArgs(const Element& e) {
    for (const Token& t : e.rest) {
        if (t.kind == TokenKind::arg && mayNameProductClass(t.arg.lower())) return false;
    }
    return readCmdletArgs(e);
}

// where.exe: search patterns, /r with its folder, and the output switches.
// A "$NAME:pattern" searches the folders an environment variable lists.
bool whereExeArgs(const Element& e) {
    const auto groups = groupsOf(e);
    if (!groups) return false;
    int patterns = 0;
    bool folderNext = false;
    for (const Group& g : *groups) {
        for (const Arg& a : g.items) {
            QString t = a.lower();
            if (folderNext) {
                folderNext = false;
                continue;
            }
            if (t.startsWith(u'/') || t.startsWith(u'-')) {
                t[0] = u'/';
                if (t == u"/r") folderNext = true;
                else if (t != u"/q" && t != u"/f" && t != u"/t" && t != u"/?") return false;
                continue;
            }
            if (t.contains(u'$')) return false;
            ++patterns;
        }
    }
    return !folderNext && patterns > 0;
}

bool listsCertificates(const QString& name) {
    return name == u"get-childitem" || name == u"gci" || name == u"dir" || name == u"ls" || name == u"get-item";
}

enum class Place { first, later };

struct CommandForm {
    std::vector<QStringView> names;
    Place place;
    bool (*argsAllowed)(const Element&);
    bool listsFiles = false;  // hands file objects down the pipe
};

const std::vector<CommandForm>& commandForms() {
    static const std::vector<CommandForm> forms = {
        // Reads that start a pipeline.
        {{u"get-process", u"get-service", u"get-date", u"get-computerinfo", u"get-hotfix", u"get-netadapter", u"get-netipaddress", u"get-netipconfiguration", u"get-netroute",
          u"get-nettcpconnection", u"get-netudpendpoint", u"get-dnsclientserveraddress", u"get-dnsclientcache",
          u"get-volume", u"get-disk", u"get-physicaldisk", u"get-partition", u"get-psdrive", u"get-timezone",
          u"get-culture", u"get-uptime", u"get-location", u"get-printer", u"get-localuser", u"get-localgroup",
          u"get-eventlog", u"get-winevent", u"get-itemproperty", u"test-path", u"test-computersecurechannel",
          u"resolve-dnsname"},
         Place::first, [](const Element& e) { return readCmdletArgs(e); }},
        {{u"get-ciminstance", u"get-wmiobject"}, Place::first, instanceQueryArgs},
        {{u"get-localgroupmember"}, Place::first,
         [](const Element& e) {
             return filterArgs(e, {u"group", u"name", u"member", u"sid"}, {u"group", u"name", u"member", u"sid"});
         }},
        {{u"get-scheduledtask"}, Place::first,
         [](const Element& e) { return filterArgs(e, {u"taskname", u"taskpath"}, {u"taskname", u"taskpath"}); }},
        {{u"get-counter"}, Place::first,
         [](const Element& e) {
             return filterArgs(e, {u"counter", u"sampleinterval", u"maxsamples", u"listset"},
                               {u"counter", u"sampleinterval", u"maxsamples", u"listset"});
         }},
        {{u"get-netfirewallprofile"}, Place::first,
         [](const Element& e) { return filterArgs(e, {u"name", u"all"}, {u"name"}); }},
        {{u"get-mpcomputerstatus"}, Place::first, noArgs},
        {{u"get-filehash"}, Place::first,
         [](const Element& e) {
             return filterArgs(e, {u"path", u"literalpath", u"algorithm"}, {u"path", u"literalpath", u"algorithm"});
         }},
        {{u"get-acl"}, Place::first,
         [](const Element& e) {
             return filterArgs(e, {u"path", u"literalpath", u"audit", u"filter", u"include", u"exclude",
                                   u"allcentralaccesspolicies"},
                               {u"path", u"literalpath", u"filter", u"include", u"exclude"});
         }},
        {{u"where.exe"}, Place::first, whereExeArgs},
        {{u"get-childitem", u"get-item", u"gci", u"dir", u"ls", u"resolve-path"},
         Place::first, [](const Element& e) { return readCmdletArgs(e); }, true},
        {{u"test-connection", u"test-netconnection"}, Place::first,
         [](const Element& e) { return readCmdletArgs(e, true); }},
        {{u"get-content", u"gc", u"cat", u"type"}, Place::first, contentArgs},
        {{u"echo", u"write-output", u"write-host", u"ping", u"tracert", u"pathping", u"nslookup", u"netstat"},
         Place::first, anyArgs},
        {{u"hostname", u"ver"}, Place::first, noArgs},
        {{u"date", u"time"}, Place::first, [](const Element& e) { return noArgs(e) || onlyArgs(e, {u"/t"}); }},
        {{u"ipconfig"}, Place::first,
         [](const Element& e) {
             return onlyArgs(e, {u"/all", u"-all", u"/displaydns", u"-displaydns", u"/allcompartments",
                                 u"-allcompartments", u"/?", u"-?"});
         }},
        {{u"whoami"}, Place::first,
         [](const Element& e) {
             return windowsListerArgs(e, {u"/all", u"/user", u"/groups", u"/priv", u"/upn", u"/fqdn", u"/logonid",
                                          u"/claims", u"/fo", u"/nh", u"/?"});
         }},
        {{u"systeminfo"}, Place::first, [](const Element& e) { return windowsListerArgs(e, {u"/fo", u"/nh", u"/?"}); }},
        {{u"getmac"}, Place::first, [](const Element& e) { return windowsListerArgs(e, {u"/v", u"/fo", u"/nh", u"/?"}); }},
        {{u"tasklist"}, Place::first,
         [](const Element& e) {
             return windowsListerArgs(e, {u"/v", u"/svc", u"/m", u"/apps", u"/fo", u"/nh", u"/fi", u"/?"},
                                      {u"/fo", u"/fi", u"/m"});
         }},
        {{u"arp"}, Place::first, arpArgs},
        {{u"route"}, Place::first, routeArgs},
        {{u"nbtstat"}, Place::first, nbtstatArgs},
        // Filters and formatters that may follow.
        {{u"where-object", u"where", u"?"}, Place::later, whereArgs},
        {{u"select-object", u"select"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"excludeproperty", u"expandproperty", u"first", u"last", u"skip",
                                   u"skiplast", u"unique", u"index"},
                               {u"property", u"excludeproperty", u"expandproperty", u"first", u"last", u"skip",
                                u"skiplast", u"index"});
         }},
        {{u"sort-object", u"sort"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"descending", u"unique", u"casesensitive", u"culture", u"top",
                                   u"bottom", u"stable"});
         }},
        {{u"format-table", u"ft"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"autosize", u"wrap", u"hidetableheaders", u"groupby", u"view",
                                   u"force", u"expand", u"displayerror", u"showerror", u"repeatheader"});
         }},
        {{u"format-list", u"fl"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"groupby", u"view", u"force", u"expand", u"displayerror", u"showerror"});
         }},
        {{u"format-wide", u"fw"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"autosize", u"column", u"groupby", u"view", u"force", u"expand",
                                   u"displayerror", u"showerror"});
         }},
        {{u"out-string"}, Place::later, [](const Element& e) { return filterArgs(e, {u"width", u"stream", u"nonewline"}); }},
        {{u"measure-object", u"measure"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"sum", u"average", u"maximum", u"minimum", u"line", u"word",
                                   u"character", u"ignorewhitespace", u"allstats", u"standarddeviation"});
         }},
        {{u"group-object", u"group"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"property", u"noelement", u"asstring", u"ashashtable", u"casesensitive", u"culture"});
         }},
        {{u"convertto-json"}, Place::later,
         [](const Element& e) { return filterArgs(e, {u"depth", u"compress", u"enumsasstrings", u"asarray"}); }},
        {{u"convertto-csv"}, Place::later,
         [](const Element& e) {
             return filterArgs(e, {u"notypeinformation", u"includetypeinformation", u"delimiter", u"useculture",
                                   u"noheader", u"usequotes", u"quotefields"});
         }},
        {{u"select-string", u"sls"}, Place::later, selectStringArgs},
        {{u"findstr"}, Place::later, [](const Element& e) { return findstrArgs(e, false); }},
        {{u"find"}, Place::later, [](const Element& e) { return findstrArgs(e, true); }},
    };
    return forms;
}

const CommandForm* formOf(const QString& name, Place place) {
    for (const CommandForm& form : commandForms()) {
        if (form.place != place) continue;
        if (std::find(form.names.begin(), form.names.end(), QStringView(name)) != form.names.end())
            return &form;
    }
    return nullptr;
}

bool holdsNarrowForm(const QString& cased) {
    const auto tokens = lex(cased);
    if (!tokens || tokens->empty()) return false;
    std::vector<Element> elements(1);
    for (const Token& t : *tokens) {
        if (t.kind == TokenKind::pipe) {
            elements.emplace_back();
            continue;
        }
        Element& e = elements.back();
        if (e.name.isEmpty()) {
            if (t.kind != TokenKind::arg || t.arg.pieces.size() != 1 || t.arg.pieces.front().kind != PieceKind::bare)
                return false;
            e.name = t.arg.text().toLower();
        } else {
            if (t.kind == TokenKind::arg &&
                (revealsSecrets(t.arg.lower(), listsCertificates(e.name)) || namesAnotherHost(t.arg)))
                return false;
            e.rest.push_back(t);
        }
    }
    bool filesListed = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.name.isEmpty()) return false;
        const CommandForm* form = formOf(e.name, i == 0 ? Place::first : Place::later);
        if (!form || !form->argsAllowed(e)) return false;
        if (filesListed && (e.name == u"select-string" || e.name == u"sls")) return false;
        filesListed = filesListed || form->listsFiles;
    }
    return true;
}

}  // namespace

QString policyVerdictName(PolicyVerdict verdict) {
    switch (verdict) {
    case PolicyVerdict::allowAuto: return QStringLiteral("allowAuto");
    case PolicyVerdict::needsApproval: return QStringLiteral("needsApproval");
    case PolicyVerdict::deny: return QStringLiteral("deny");
    }
    return QStringLiteral("needsApproval");
}

PolicyDecision CommandPolicy::evaluate(const AgentAction& action) const {
    if (action.kind == AgentToolKind::machineInfo) return {PolicyVerdict::allowAuto, kReasonMachineInfo};
    if (action.kind == AgentToolKind::unknown) {
        return {PolicyVerdict::deny, QStringLiteral("Ferramenta não suportada: \"%1\".").arg(action.tool)};
    }
    const QString command = trimBlanks(action.command);
    if (command.isEmpty()) return {PolicyVerdict::deny, kReasonEmpty};
    if (command.size() > kMaxJudgedLength) return {PolicyVerdict::deny, kReasonTooLong};

    const PreparedCommand p = prepare(command);
    if (denied(p.lower) || (!p.folded.isEmpty() && denied(p.folded))) return {PolicyVerdict::deny, kReasonBlocked};
    if (p.hidden) return {PolicyVerdict::deny, kReasonHidden};
    // A replacement PowerShell might read otherwise never runs at once: what
    // the user would read and what PowerShell reads may differ.
    if (p.rewritten || command.size() > kMaxAutoLength) return {PolicyVerdict::needsApproval, kReasonApproval};
    if (generalReadOnlyRuleHolds(p.lower) && holdsNarrowForm(p.cased))
        return {PolicyVerdict::allowAuto, kReasonReadOnly};
    return {PolicyVerdict::needsApproval, kReasonApproval};
}
