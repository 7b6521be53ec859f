#include "platform/app_error.h"
#include "core/json.h"
#include "core/json_chosen.h"

#include <QtTest>

class TestJsonAndErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lenientReaders() {
        const Json obj = Json::parse(R"({"s":"texto","n":12.0,"i":7,"f":7.9,"neg":-2.5,"b":true,
            "bs":"true","z":null,"l":["a",1,"b"],"o":{"k":1}})");
        QCOMPARE(lenient::text(obj, "s"), QStringLiteral("texto"));
        QCOMPARE(lenient::text(obj, "n"), QString());
        QCOMPARE(lenient::text(obj, "missing", QStringLiteral("fb")), QStringLiteral("fb"));
        QCOMPARE(lenient::textForm(obj, "n"), QStringLiteral("12.0"));
        QCOMPARE(lenient::textForm(obj, "i"), QStringLiteral("7"));
        QCOMPARE(lenient::textForm(obj, "b"), QStringLiteral("true"));
        QCOMPARE(lenient::textForm(obj, "z", QStringLiteral("fb")), QStringLiteral("fb"));
        QVERIFY(lenient::isTrue(obj, "b"));
        QVERIFY(!lenient::isTrue(obj, "bs"));
        QVERIFY(!lenient::isTrue(obj, "missing"));
        QCOMPARE(lenient::integer(obj, "f"), qint64(7));
        QCOMPARE(lenient::integer(obj, "neg"), qint64(-2));
        QCOMPARE(lenient::integer(obj, "s", 5), qint64(5));
        QCOMPARE(lenient::textList(obj, "l"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(lenient::array(obj, "o").empty());
        QVERIFY(lenient::array(obj, "o").is_array());
        QCOMPARE(lenient::object(obj, "o")["k"], 1);
        QVERIFY(!lenient::has(obj, "z"));
        // A non-object never throws.
        QCOMPARE(lenient::text(Json::array(), "s"), QString());
        QVERIFY(lenient::object(Json("x"), "o").is_object());
    }

    void parseAndDumpKeepOrderAndReals() {
        const auto parsed = json::parse(R"({"b":1,"a":12.0})");
        QVERIFY(parsed);
        QCOMPARE(json::dump(*parsed), QByteArray(R"({"b":1,"a":12.0})"));
        QVERIFY(!json::parse("{broken"));
    }

    // Objects keep their members in arrival order whatever their size, and
    // every member stays reachable by key through erasures, overwrites and
    // copies (small objects are searched in order, larger ones hashed).
    void objectsKeepOrderAndFindEveryKey_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("small") << 5;
        QTest::newRow("at the switch to hashing") << 9;
        QTest::newRow("large") << 3000;
    }
    void objectsKeepOrderAndFindEveryKey() {
        QFETCH(int, count);
        // Keys in a scrambled order, so arrival order is not sorted order.
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i) keys.push_back("k" + std::to_string((i * 7919) % count));
        QByteArray text = "{";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + QByteArray("\"") + keys[i].c_str() + "\":" + QByteArray::number(i);
        text += ",\"" + QByteArray(keys[0].c_str()) + "\":-1}";  // a repeated key: the last value, first place
        const auto parsed = json::parse(text);
        QVERIFY(parsed);
        Json obj = *parsed;
        QCOMPARE(int(obj.size()), count);
        QCOMPARE(obj.begin().key(), keys[0]);
        QCOMPARE(obj[keys[0]], -1);
        for (int i = 1; i < count; ++i) QCOMPARE(lenient::integer(obj, keys[i], -2), qint64(i));
        QVERIFY(!lenient::has(obj, "absent"));

        // Erase every other member: the rest keep their order and their keys.
        for (int i = 0; i < count; i += 2) QCOMPARE(obj.erase(keys[i]), std::size_t(1));
        int expected = 1;
        for (auto it = obj.begin(); it != obj.end(); ++it, expected += 2) {
            QCOMPARE(it.key(), keys[expected]);
            QCOMPARE(it.value(), expected);
        }
        for (int i = 0; i < count; ++i) QCOMPARE(obj.contains(keys[i]), i % 2 == 1);

        // New members go last; a copy finds the same members.
        obj[std::string_view("added")] = "x";
        const Json copy = obj;
        QCOMPARE(copy, obj);
        QCOMPARE((--copy.end()).key(), std::string("added"));
        for (int i = 1; i < count; i += 2) QCOMPARE(lenient::integer(copy, keys[i], -2), qint64(i));
        QCOMPARE(lenient::text(copy, "added"), QStringLiteral("x"));
    }

    // Nesting up to the limit reads and prints; one level more is refused as
    // too deep (told apart from malformed text), however deep the text goes.
    void nestingIsBounded() {
        const int limit = int(json::kMaxDepth);
        auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };

        bool tooDeep = true;
        const auto atLimit = json::parse(nested(limit), &tooDeep);
        QVERIFY(atLimit);
        QVERIFY(!tooDeep);
        QCOMPARE(json::dump(*atLimit), nested(limit));

        for (int levels : {limit + 1, 100000}) {
            tooDeep = false;
            QVERIFY(!json::parse(nested(levels), &tooDeep));
            QVERIFY(tooDeep);
        }
        tooDeep = false;
        QVERIFY(!json::parse("{\"latest\":" + QByteArray(50000, '[') + "{\"a\":", &tooDeep));
        QVERIFY(tooDeep);

        tooDeep = true;
        QVERIFY(!json::parse("[[1,2]", &tooDeep));
        QVERIFY(!tooDeep);
    }

    // Only the members `keep` accepts are built, found by their path of keys
    // ("" for an array's element); inside a kept member everything it asks
    // for stays, and a refused one still counts for the nesting bound.
    void chosenMembersOnly_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("top members") << QByteArray(R"({"a":1,"b":[1,2,{"x":3}],"c":"t"})") << QByteArray(R"({"a":1,"c":"t"})");
        QTest::newRow("inside elements")
            << QByteArray(R"({"a":[{"k":1,"z":{"q":[1]}},7,{"z":2,"k":{"k":[3]}}]})")
            << QByteArray(R"({"a":[{"k":1},7,{"k":{"k":[3]}}]})");
        QTest::newRow("a top-level array") << QByteArray(R"([{"b":1,"k":2}])") << QByteArray(R"([{"k":2}])");
        QTest::newRow("nothing kept") << QByteArray(R"({"b":{"c":[[[]]]}})") << QByteArray("{}");
    }
    void chosenMembersOnly() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, kept);
        // "b" and "z" are dropped wherever they are.
        const json::KeepMember keep = [](const std::vector<std::string>& path) {
            return path.back() != "b" && path.back() != "z";
        };
        const auto parsed = json::parseChosen(text, keep);
        QVERIFY(parsed);
        QCOMPARE(json::dump(*parsed), kept);

        bool tooDeep = false;
        QVERIFY(!json::parseChosen("{\"b\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}", keep, &tooDeep));
        QVERIFY(tooDeep);
    }

    void classification_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("expected");
        QTest::newRow("404 by status") << 404 << "Não encontrado" << int(ErrorClass::ServerNotUpdated);
        QTest::newRow("403 by status") << 403 << "Proibido" << int(ErrorClass::MissingRight);
        QTest::newRow("other status falls back to the text") << 500 << "erro 404" << int(ErrorClass::ServerNotUpdated);
        QTest::newRow("status wins over the text") << 403 << "erro 404" << int(ErrorClass::MissingRight);
        QTest::newRow("text 404 without status") << 0 << "status 404" << int(ErrorClass::ServerNotUpdated);
        QTest::newRow("text 403 without status") << 0 << "HTTP 403" << int(ErrorClass::MissingRight);
        QTest::newRow("anything else") << 0 << "falhou" << int(ErrorClass::Other);
    }
    void classification() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, expected);
        QCOMPARE(int(classifyError(AppError(message, status))), expected);
    }
};

QTEST_MAIN(TestJsonAndErrors)
#include "tst_json_and_errors.moc"
