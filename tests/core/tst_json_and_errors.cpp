#include "core/app_error.h"
#include "core/json.h"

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
