// json::parse reads through simdjson's tree and falls back on nlohmann's
// event parser for whatever the tree refuses or cannot tell; these tests hold
// the two roads to one result: the same values of the same kinds in the same
// order, the same refusals, the same nesting bound, the same chosen members.

#include "core/json.h"
#include "core/json_chosen.h"

#include <QRandomGenerator>
#include <QtTest>

#include <bit>
#include <cstring>
#include <string>

namespace {

// Equal values of equal kinds with members in the same order; operator==
// alone takes 1 for 1.0, an unsigned for a signed integer and 0.0 for -0.0.
bool sameTree(const Json& a, const Json& b) {
    // The kinds are compared first, because nlohmann holds 1 as unsigned, -1 as signed and 1.0 as
    // a float, and its operator== compares across those. Past this line the switch on a's kind
    // holds for b as well.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size()) return false;
        // Only i is tested against its end; j keeps pace safely because the sizes were found equal
        // just above. Walking both in step is what makes a different member order a difference.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !sameTree(i.value(), j.value())) return false;
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTree(a[i], b[i])) return false;
        return true;
    }
    case Json::value_t::number_float:
        // The bits are compared, not the values: 0.0 == -0.0 is true, yet their sign bits differ.
        // It also means a result off by one in the last place of the mantissa counts as a
        // difference.
        return std::bit_cast<quint64>(a.get<double>()) == std::bit_cast<quint64>(b.get<double>());
    default:
        return a == b;
    }
}

// Percent-encoding keeps control bytes, NULs and broken UTF-8 readable in a failure message. The
// cut comes before the encoding, so 300 bytes can still print as up to 900 characters.
QByteArray shown(const QByteArray& text) {
    return text.size() > 300 ? text.left(300).toPercentEncoding() + "..." : text.toPercentEncoding();
}

// "b" and "z" dropped wherever they are, and every member of an array's
// elements past the second level.
const json::KeepMember& someMembers() {
    // The path ends with the member's own key and holds "" for each array element on the way. For
    // {"a":[{"k":1}]} the path of k is "a", "", "k": three long with an empty parent, so k is
    // dropped. For [{"k":1}] it is "", "k", only two long, so k stays. The path must not be empty,
    // since back() is read at once.
    static const json::KeepMember keep = [](const std::vector<std::string>& path) {
        if (path.back() == "b" || path.back() == "z") return false;
        return !(path.size() > 2 && path[path.size() - 2].empty());
    };
    return keep;
}

// How many texts the tree read itself, and how many the event parser alone
// read or refused.
struct Tally {
    // The three counts exclude each other: tree when the tree gave a value, events when only the
    // event parser did, refused when neither did. A text is counted once, and only after its
    // comparisons without chosen members held that far.
    int tree = 0;
    int events = 0;
    int refused = 0;
};

// Both roads on `text`, with and without chosen members; a failure names the text.
bool agree(const QByteArray& text, QByteArray* why, Tally* tally = nullptr) {
    // The null pointer stands for the round without a filter, which passes a default-made
    // KeepMember. The second round uses the one static filter, whose address stays valid for the
    // whole run.
    for (const json::KeepMember* keep : {static_cast<const json::KeepMember*>(nullptr), &someMembers()}) {
        const json::KeepMember none;
        const json::KeepMember& chosen = keep ? *keep : none;
        const char* road = keep ? " (chosen members)" : "";
        // Both flags start as true, so a reader has to clear its flag for text that is not too
        // deep. If just one of them left it untouched, the comparison below would show it.
        bool fastDeep = true, slowDeep = true;
        const std::optional<Json> fast = json::parseChosen(text, chosen, &fastDeep);
        const std::optional<Json> slow = json::saxParseChosen(text, chosen, &slowDeep);
        // A refusal has to match in its reason too: text that one road calls too deep and the
        // other malformed is a failure, even though neither returned a value.
        if (fast.has_value() != slow.has_value() || fastDeep != slowDeep) {
            *why = "refusals differ" + QByteArray(road) + ": fast " + (fast ? "read" : "refused") + (fastDeep ? " too deep" : "") +
                   ", events " + (slow ? "read" : "refused") + (slowDeep ? " too deep" : "") + " on " + shown(text);
            return false;
        }
        // Testing fast alone is enough to dereference both, since the check above returned unless
        // both or neither hold a value.
        if (fast && !sameTree(*fast, *slow)) {
            *why = "values differ" + QByteArray(road) + ": " + QByteArray::fromStdString(fast->dump()) + " vs " +
                   QByteArray::fromStdString(slow->dump()) + " on " + shown(text);
            return false;
        }
        // The tree alone never reads what the event parser refuses, nor reads it otherwise.
        const std::optional<Json> tree = json::treeParseChosen(text, chosen);
        // No value from the tree is no failure, as that is when json::parse turns to the event
        // parser. A value is one only if the event parser refused the text or built something else
        // from it.
        if (tree && (!slow || !sameTree(*tree, *slow))) {
            *why = "the tree alone read" + QByteArray(road) + " " + shown(text);
            return false;
        }
        // Counting only in the round without a filter keeps each text from being counted twice.
        // The order of the choice matters: the event parser reads what the tree reads, so asking
        // it first would leave the tree count at zero.
        if (tally && !keep) (tree ? tally->tree : slow ? tally->events : tally->refused) += 1;
        // nlohmann's own tree parser agrees too wherever nesting stays in bounds.
        if (!keep && !slowDeep) {
            // The last argument turns exceptions off, so malformed text comes back as a discarded
            // value. This parser has no nesting bound of its own, so text refused as too deep is
            // left out of the comparison.
            const Json own = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
            if (own.is_discarded() != !fast.has_value() || (fast && !sameTree(own, *fast))) {
                *why = "nlohmann's parser differs on " + shown(text);
                return false;
            }
        }
    }
    return true;
}

// With "[", "", "]" and 3 this gives "[[[]]]". An empty close leaves the openers unclosed, which
// is how the cut texts are made.
QByteArray nested(const QByteArray& open, const QByteArray& inner, const QByteArray& close, int levels) {
    return open.repeated(levels) + inner + close.repeated(levels);
}

// Random documents of every kind of value, in the forms a text can take.
class Writer {
public:
    // The seed fixes the whole sequence of draws, so a failing document comes up again on the next
    // run. An added, removed or reordered draw changes every later one.
    explicit Writer(quint32 seed) : m_random(seed) {}

    QByteArray document() {
        QByteArray out;
        space(out);
        value(out, 0);
        space(out);
        return out;
    }

    // A cut, a changed, an added or a dropped byte.
    QByteArray mutated(QByteArray text) {
        if (text.isEmpty()) return text;
        // The position is always that of an existing byte, from 0 to size - 1, which is why empty
        // text returned earlier. Truncating at 0 leaves an empty text.
        const qsizetype at = qsizetype(m_random.bounded(quint32(text.size())));
        switch (m_random.bounded(4)) {
        case 0: text.truncate(at); break;
        // The drawn byte may equal the one it replaces, and many changes inside a string leave
        // valid JSON, so a mutated text is not always a malformed one.
        case 1: text[at] = char(pick(kTrickyBytes)); break;
        case 2: text.insert(at, char(pick(kTrickyBytes))); break;
        default: text.remove(at, 1); break;
        }
        return text;
    }

    quint32 bounded(quint32 n) { return m_random.bounded(n); }

private:
    // These are the bytes JSON gives a meaning to, a control byte, DEL, and bytes that start,
    // continue or can never belong to a UTF-8 sequence. pick() measures the set with strlen, so a
    // NUL added here would hide whatever follows it.
    static constexpr const char* kTrickyBytes = "{}[]\",:\\-+.0123456789eEtfnu \t\n\r\x01\x7f\x80\xbf\xc3\xed\xf0\xff";

    char pick(const char* set) { return set[m_random.bounded(quint32(std::strlen(set)))]; }

    void space(QByteArray& out) {
        static const char* const kSpaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
        out += kSpaces[m_random.bounded(7)];
    }

    void value(QByteArray& out, int depth) {
        // Kinds 6 to 8 are the containers. Past depth 6 only 0 to 5 can be drawn, so a container
        // at depth 6 holds plain values and the recursion ends after seven nested levels.
        const quint32 kind = m_random.bounded(depth > 6 ? 6u : 9u);
        switch (kind) {
        case 0: out += "null"; break;
        case 1: out += m_random.bounded(2) ? "true" : "false"; break;
        case 2: case 3: number(out); break;
        case 4: case 5: string(out); break;
        case 6: case 7: {
            out += '[';
            const quint32 n = m_random.bounded(6);
            for (quint32 i = 0; i < n; ++i) {
                if (i) out += ',';
                space(out);
                value(out, depth + 1);
                space(out);
            }
            out += ']';
            break;
        }
        default: {
            out += '{';
            // The count runs from 0 to 11, so objects fall on both sides of that switch. Repeated
            // keys make the finished object smaller than the count drawn here.
            const quint32 n = m_random.bounded(12);  // past eight members objects are hashed
            for (quint32 i = 0; i < n; ++i) {
                if (i) out += ',';
                space(out);
                // A small set of keys, so repeats are common.
                if (m_random.bounded(4) == 0) string(out);
                else out += "\"" + QByteArray(1, "abzqxy"[m_random.bounded(6)]) + QByteArray::number(m_random.bounded(10)) + "\"";
                space(out);
                out += ':';
                space(out);
                value(out, depth + 1);
            }
            out += '}';
            break;
        }
        }
    }

    void number(QByteArray& out) {
        // The integers sit on the ends of the signed and unsigned 64-bit ranges and one past each,
        // where the kind of the result changes. The reals include forms of minus zero, 1e309 past
        // the largest double and 1e-400 below the smallest.
        static const char* const kFixed[] = {
            "0", "-0", "-0.0", "0.0", "-0e0", "0e-5", "1", "-1", "9223372036854775807", "9223372036854775808",
            "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
            "123456789012345678901234567890", "1e308", "1e309", "-1e309", "1e-400", "4.9e-324", "2.2250738585072011e-308",
            "3.141592653589793238462643383279", "1E+2", "1e-2", "12.0", "0.1"};
        switch (m_random.bounded(4)) {
        case 0: out += kFixed[m_random.bounded(quint32(std::size(kFixed)))]; return;
        case 1: out += QByteArray::number(qint64(m_random.generate64())); return;
        // The shift by 0 to 63 bits spreads the values over every length. Without it nearly all
        // would have 19 or 20 digits; a shift by 63 leaves just 0 or 1.
        case 2: out += QByteArray::number(quint64(m_random.generate64() >> m_random.bounded(64))); return;
        default: {
            if (m_random.bounded(2)) out += '-';
            // QByteArray::number writes no leading zero, so this part is valid JSON. With a minus
            // before a drawn 0 it can also give "-0". The exponent below reaches 329, enough to
            // pass the range of a double at either end.
            out += QByteArray::number(m_random.bounded(100000u));
            if (m_random.bounded(2)) out += '.' + QByteArray::number(m_random.bounded(1000000u));
            if (m_random.bounded(2)) {
                out += m_random.bounded(2) ? 'e' : 'E';
                if (m_random.bounded(2)) out += m_random.bounded(2) ? '-' : '+';
                out += QByteArray::number(m_random.bounded(330u));
            }
            return;
        }
        }
    }

    void string(QByteArray& out) {
        static const char* const kPieces[] = {
            "a", "texto", "Ação", "€", "😀", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u0000",
            "\\u00e9", "\\u20AC", "\\uD83D\\uDE00", "\\ud83d\\ude00", "\\uD83D", "\\uDE00", "\\uD83D\\u0041",
            "\\uD83Dx", "\\uDBFF\\uDFFF", "\\uFFFF", "-0", "2026-11-10", " ", "\x7f"};
        out += '"';
        const quint32 n = m_random.bounded(8);
        for (quint32 i = 0; i < n; ++i) {
            // Long runs cross the parser's blocks of 64 bytes.
            if (m_random.bounded(10) == 0) out += QByteArray(int(m_random.bounded(150)), 'x');
            else out += kPieces[m_random.bounded(quint32(std::size(kPieces)))];
        }
        out += '"';
    }

    QRandomGenerator m_random;
};

}  // namespace

// The tests differ only in where their texts come from: a table of edge cases, a seeded generator,
// and one large document. Each hands its text to agree(), which holds the comparisons, so a new
// edge case needs just a row.
class TestJsonParsersAgree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trickyTexts_data() {
        QTest::addColumn<QByteArray>("text");
        const auto row = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
        // Literals and whitespace.
        row("empty", "");
        row("blank", " \n\t\r ");
        row("null", "null");
        row("true in array", "[true,false,null]");
        row("short literal", "nul");
        row("literal run on", "truex");
        row("missing comma", "[true false]");
        row("form feed is no space", "[1,\f2]");
        row("vertical tab is no space", "[1,\v2]");
        // Numbers and their kinds.
        row("zero", "0");
        // nlohmann reads "-0" as a signed integer and "0" as an unsigned one. Both equal zero, so
        // only the comparison of kinds in sameTree tells them apart.
        row("minus zero", "-0");
        row("minus zero in array", "[0,-0,1]");
        row("minus zero in object", "{\"a\":-0}");
        row("minus zero real", "[-0.0,-0e0,0e0]");
        // Here "-0" stands only inside a string and the number is a plain 0. It must stay
        // unsigned, whatever the characters in the string look like.
        row("minus zero in text beside zero", "{\"a\":\"x-0\",\"b\":0}");
        row("minus zero in text alone", "{\"a\":\"x-0 \",\"b\":1}");
        row("minus zero spelled as a number in text", "{\"a\":\"x: -0 y\",\"b\":0}");
        row("minus zero first and last", "-0 ");
        row("minus zero among blanks", "[ 0,\n-0\t]");
        row("leading zero", "01");
        row("negative leading zero", "-01");
        row("leading zero in array", "[00]");
        row("trailing dot", "1.");
        row("leading dot", ".5");
        row("plus sign", "+1");
        row("dot before exponent", "1.e5");
        row("lone minus", "-");
        row("double minus", "--1");
        row("bare exponent", "1e");
        row("signed bare exponent", "1e+");
        row("exponent forms", "[1E+2,1e-2,1E2,12.0,0.1]");
        row("signed 64-bit ends", "[9223372036854775807,-9223372036854775808]");
        row("unsigned 64-bit ends", "[9223372036854775808,18446744073709551615]");
        // One more than 18446744073709551615 fits neither integer kind, so nlohmann reads it as a
        // double. The same happens below the signed end in the next row.
        row("past unsigned 64 bits", "18446744073709551616");
        row("past signed 64 bits", "-9223372036854775809");
        row("thirty digits", "[123456789012345678901234567890]");
        row("largest and past", "[1.7976931348623157e308]");
        row("overflow", "1e309");
        row("negative overflow", "[-1e309]");
        // Both values are too small for a double and round to zero, but the second becomes -0.0.
        // Only the comparison of bits sees whether its sign was kept.
        row("underflow", "[1e-400,-1e-400]");
        row("subnormals", "[4.9e-324,2.2250738585072011e-308]");
        row("long mantissa", "3.141592653589793238462643383279502884197169399375105820974944");
        row("huge exponent digits", "[1e0000000000000000000001,0e999999999999999999999]");
        // Strings, escapes and surrogates.
        row("empty text", "\"\"");
        row("every short escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"");
        row("escaped nul", R"(["a\u0000b"])");
        // The two keys differ only in the NUL after the "a". A reader that took keys as C strings
        // would merge them into one member.
        row("escaped nul in key", R"({"a\u0000":1,"a":2})");
        row("bmp escapes", R"("\u00e9\u20AC\uFFFF")");
        row("surrogate pair", R"("\uD83D\uDE00\ud83d\ude00\uDBFF\uDFFF")");
        row("lone high surrogate", R"("\uD83D")");
        row("lone low surrogate", R"("\uDE00")");
        row("high then letter", R"("\uD83Dx")");
        // The second escape is well formed, but a high surrogate needs one from DC00 to DFFF after
        // it, and 0041 is the letter A.
        row("high then escape of a letter", R"("\uD83D\u0041")");
        row("two highs", R"("\uD83D\uD83D")");
        row("bad hex", R"("\u12G4")");
        row("short hex", R"("\u12")");
        row("bad hex after high", R"("\uD83D\uZZZZ")");
        row("unknown escape", R"("\x41")");
        row("escaped apostrophe", "\"\\\'\"");
        row("raw control byte", "\"a\x01\"");
        row("raw tab", "\"a\tb\"");
        row("raw newline", "\"a\nb\"");
        row("raw delete", "\"a\x7f\"");
        row("unterminated", "\"abc");
        row("escape at the end", "\"abc\\");
        // UTF-8 in and out of strings.
        row("valid utf-8", "[\"é€😀\xef\xbf\xbf\"]");
        row("valid utf-8 key", "{\"ação\":1}");
        // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids. In the rows
        // below, ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be U+110000, just
        // past the last code point.
        row("overlong slash", "\"\xc0\xaf\"");
        row("overlong three bytes", "\"\xe0\x80\xaf\"");
        row("encoded surrogate", "\"\xed\xa0\x80\"");
        row("past U+10FFFF", "\"\xf4\x90\x80\x80\"");
        row("byte F5", "\"\xf5\x80\x80\x80\"");
        row("cut sequence", "\"\xe2\x82\"");
        row("lone continuation", "\"\x80\"");
        row("byte FF", "[\"\xff\"]");
        row("utf-8 outside strings", "[\xc3\xa9]");
        row("byte-order mark", "\xef\xbb\xbf[1]");
        row("byte-order mark alone", "\xef\xbb\xbf");
        row("half a byte-order mark", "\xef\xbb[1]");
        // NUL bytes.
        row("nul after the document", QByteArray("[1]\0", 4));
        // The length is passed because a QByteArray made from a bare char pointer stops at the
        // first NUL. It must match the literal: 7 bytes of JSON, the NUL and "xyz" make 11.
        row("nul and more after the document", QByteArray("{\"a\":1}\0xyz", 11));
        row("nul alone", QByteArray("\0", 1));
        row("nul inside an array", QByteArray("[1,\0]", 5));
        row("nul inside a string", QByteArray("\"a\0\"", 4));
        // Trailing text and structure.
        row("trailing word", "[1] x");
        row("extra close", "[1]]");
        row("two documents", "{}{}");
        row("two numbers", "1 2");
        row("trailing space", "[1] \n\t\r");
        row("trailing comma", "[1,]");
        row("leading comma", "[,1]");
        row("trailing comma in object", "{\"a\":1,}");
        row("key without value", "{\"a\"}");
        row("missing colon", "{\"a\" 1}");
        row("number key", "{1:1}");
        row("members without comma", "{\"a\":1 \"b\":2}");
        row("open array", "[");
        row("open object", "{");
        row("close alone", "]");
        row("unclosed inner", "[[]");
        row("crossed closers", "{\"a\":[}]");
        // Objects: order, repeats, hashing past eight members.
        row("order kept", R"({"z":1,"a":2,"m":3})");
        row("repeated key", R"({"a":1,"b":2,"a":3})");
        row("repeated key of other kinds", R"({"a":{"x":1},"a":[2],"b":{"a":1,"a":{}}})");
        // Ten distinct keys take the object past eight members before k1, k9 and k0 come again.
        // Each must keep its first place and take its last value: 10, 11 and 12.
        row("repeats in a large object",
            R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k1":10,"k9":11,"k0":12})");
        row("repeated chosen-away key", R"({"b":1,"a":2,"b":{"c":3}})");
        row("chosen members in elements", R"({"a":[{"k":1,"z":{"q":[1]}},7,{"z":2,"k":{"k":[3]}}],"c":[[{"d":1}]]})");
        // Nesting about the bound, built or chosen away.
        const int limit = int(json::kMaxDepth);
        for (int levels : {limit - 1, limit, limit + 1}) {
            const QByteArray n = QByteArray::number(levels);
            QTest::newRow(("arrays " + n).constData()) << nested("[", "", "]", levels);
            // The innermost "{}" is a level itself, so only levels - 1 are opened around it.
            QTest::newRow(("objects " + n).constData()) << nested("{\"a\":", "{}", "}", levels - 1);
            // Each repeat opens two levels, an array and an object, and the 0 inside adds none. An
            // odd count gets one more array around it: 7 levels are 3 pairs and 1 array.
            const QByteArray mixed = nested("[{\"a\":", "0", "}]", levels / 2);
            QTest::newRow(("mixed " + n).constData()) << (levels % 2 ? "[" + mixed + "]" : mixed);
            // The outer object is the first level, so levels - 1 arrays fill the rest. The filter
            // drops "b", yet its nesting still counts. The object form below also has an inner
            // "{}", hence levels - 2.
            QTest::newRow(("in a chosen-away member " + n).constData()) << "{\"b\":" + nested("[", "", "]", levels - 1) + "}";
            QTest::newRow(("objects in a chosen-away member " + n).constData())
                << "{\"b\":" + nested("{\"b\":", "{}", "}", levels - 2) + "}";
            // This text is unclosed as well as deep, so it can be refused for two reasons. Both
            // roads have to report the same one on each side of the bound.
            QTest::newRow(("cut at " + n).constData()) << nested("[", "", "", levels) + "1,";
        }
        // Long texts cross the parser's blocks at every offset.
        QByteArray blocks = "[";
        // Entry i takes 7 + i + i % 7 bytes, 7 for the first and 9 for the second, so the escape
        // and the two-byte "é" keep moving against the 64-byte blocks.
        for (int i = 0; i < 70; ++i) blocks += "\"" + QByteArray(i, 'x') + "\\n" + QByteArray(i % 7, 'y') + "é\",";
        row("escapes at every block offset", blocks + "0]");
    }
    void trickyTexts() {
        QFETCH(QByteArray, text);
        QByteArray why;
        QVERIFY2(agree(text, &why), why.constData());
    }

    // Thousands of random documents, and as many cut or damaged ones.
    void randomDocuments() {
        Writer writer(20261110);
        Tally whole, damaged;
        for (int i = 0; i < 3000; ++i) {
            const QByteArray text = writer.document();
            QByteArray why;
            QVERIFY2(agree(text, &why, &whole), why.constData());
            for (int m = 0; m < 3; ++m) {
                QByteArray broken = writer.mutated(text);
                // One damaged text in four is damaged a second time, which can join two faults or
                // undo the first.
                if (writer.bounded(4) == 0) broken = writer.mutated(broken);
                QVERIFY2(agree(broken, &why, &damaged), why.constData());
            }
        }
        qInfo("whole: %d by the tree, %d by events alone, %d refused; damaged: %d, %d, %d", whole.tree,
              whole.events, whole.refused, damaged.tree, damaged.events, damaged.refused);
        // Most sound texts take the tree; the damaged ones leave texts of
        // every kind, so each road is compared.
        QVERIFY(whole.tree > 1500);
        // There are 9000 damaged texts, three for each of the 3000 documents. These floors catch a
        // change to the generator that would leave one road hardly tested; they are not exact
        // counts.
        QVERIFY(damaged.tree > 500);
        QVERIFY(damaged.refused > 2000);
    }

    // A document past the size whose parser a thread keeps, read twice.
    void largeDocument() {
        Writer writer(7);
        QByteArray text = "[";
        while (text.size() < (3 << 20)) text += writer.document() + ",";
        // Every document was followed by a comma, so the closing 0 keeps the array from ending in
        // a trailing one.
        text += "0]";
        QByteArray why;
        for (int i = 0; i < 2; ++i) QVERIFY2(agree(text, &why), why.constData());
        // A small text straight after the large one checks that nothing left over from the large
        // one changes a later result.
        QVERIFY2(agree(R"({"small":[1,2.5,"x"]})", &why), why.constData());
    }
};

QTEST_MAIN(TestJsonParsersAgree)
#include "tst_json_parsers_agree.moc"
