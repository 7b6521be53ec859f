/*
 * Checks AccessRules, a table from permission keys to lists of departments: how it is read from
 * JSON, how it is asked in both directions, and how a changed table is derived from it. Tables are
 * compared as dumped bytes, so the order of keys and departments counts as well as the content.
 * The two directions differ in strictness: grantsForDepartment ignores case and outer blanks,
 * while departmentsFor takes the key exactly and returns the departments as stored.
 */
#include "core/rights/access_rules.h"

#include <QtTest>

namespace {
Json parse(const char* text) { return Json::parse(text); }
// Compares by bytes, which makes key order part of the check: "machines" precedes "avisos" in the
// rows, so a table that sorted its keys would fail.
QByteArray dumped(const AccessRules& rules) { return json::dump(rules.toJson()); }
}  // namespace

class TestAccessRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheWireForm_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("expected");  // toJson of the table read

        QTest::newRow("wrapped") << QByteArray(R"({"rules":{"machines":["TI"],"avisos":["RH","TI"]}})")
                                 << QByteArray(R"({"rules":{"machines":["TI"],"avisos":["RH","TI"]}})");
        QTest::newRow("without wrapper") << QByteArray(R"({"machines":["TI"],"avisos":["RH","TI"]})")
                                         << QByteArray(R"({"rules":{"machines":["TI"],"avisos":["RH","TI"]}})");
        // An entry of the wrong type costs only itself: the text, the object and the null go, and
        // the list under "avisos" stays.
        QTest::newRow("non-list entries dropped")
            << QByteArray(R"({"rules":{"machines":"TI","avisos":["RH"],"equipe":{"a":1},"x":null}})")
            << QByteArray(R"({"rules":{"avisos":["RH"]}})");
        // Numbers and booleans become text, but null is left out: four items in, three out.
        QTest::newRow("items converted to text") << QByteArray(R"({"rules":{"k":[12,true,"RH",null]}})")
                                                 << QByteArray(R"({"rules":{"k":["12","true","RH"]}})");
        // Reading keeps a key with no departments, whereas withDepartments with an empty list
        // removes the key.
        QTest::newRow("empty list kept as read") << QByteArray(R"({"rules":{"k":[]}})")
                                                 << QByteArray(R"({"rules":{"k":[]}})");
        // A "rules" of the wrong type gives an empty table. The document is not read as the table
        // instead, which would yield a key named "rules" holding "TI".
        QTest::newRow("rules not an object") << QByteArray(R"({"rules":["TI"]})") << QByteArray(R"({"rules":{}})");
        QTest::newRow("document not an object") << QByteArray(R"(["TI"])") << QByteArray(R"({"rules":{}})");
        // Null counts as no wrapper. The null entry then drops out of the table like any other
        // value that is not a list.
        QTest::newRow("null rules: the document is the table")
            << QByteArray(R"({"rules":null,"avisos":["RH"]})") << QByteArray(R"({"rules":{"avisos":["RH"]}})");
    }
    void readsTheWireForm() {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, expected);
        QCOMPARE(dumped(AccessRules::fromJson(Json::parse(document.toStdString()))), expected);
    }

    void grantsForDepartment_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("exact") << u"Recursos Humanos"_qs << QStringList{u"avisos"_qs, u"gente-gestao"_qs};
        // Case and outer blanks are ignored on the table's side too. The granted keys come in
        // table order, "machines" before "avisos".
        QTest::newRow("rule in capitals with blanks") << u"tecnologia da informação"_qs
                                                      << QStringList{u"machines"_qs, u"avisos"_qs};
        QTest::newRow("query with blanks and capitals") << u"  RECURSOS HUMANOS\t"_qs
                                                        << QStringList{u"avisos"_qs, u"gente-gestao"_qs};
        QTest::newRow("accents count") << u"Tecnologia da Informacao"_qs << QStringList{};
        // Only outer blanks are ignored; two spaces between the words make it another department.
        QTest::newRow("inner blanks count") << u"Recursos  Humanos"_qs << QStringList{};
        // The table below lists a blank department under "equipe". Trimmed, it would equal this
        // query, yet a blank department must be granted nothing.
        QTest::newRow("blanks only") << u"   "_qs << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("unknown") << u"Financeiro"_qs << QStringList{};
    }
    void grantsForDepartment() {
        QFETCH(QString, department);
        QFETCH(QStringList, keys);
        const AccessRules rules = AccessRules::fromJson(parse(R"({"rules":{
            "machines": ["  TECNOLOGIA DA INFORMAÇÃO  "],
            "avisos": ["Recursos Humanos", "Tecnologia da Informação", "recursos humanos"],
            "gente-gestao": ["Recursos Humanos"],
            "equipe": ["   "]}})"));
        // "avisos" lists Recursos Humanos twice, in two spellings, and must still be granted only
        // once.
        QCOMPARE(rules.grantsForDepartment(department), keys);
    }

    void departmentsForIsExact() {
        const AccessRules rules = AccessRules::fromJson(parse(R"({"rules":{"machines":[" TI ","TI"]}})"));
        // Both spellings come back as stored, though they count as the same department in
        // grantsForDepartment. The extra parentheses keep the macro from splitting its arguments
        // at the comma inside the braces.
        QCOMPARE(rules.departmentsFor(u"machines"_qs), (QStringList{u" TI "_qs, u"TI"_qs}));
        QCOMPARE(rules.departmentsFor(u"Machines"_qs), QStringList{});
        QCOMPARE(rules.departmentsFor(u"avisos"_qs), QStringList{});
    }

    void withDepartmentsMakesANewTable() {
        const AccessRules original = AccessRules::fromJson(parse(R"({"rules":{"machines":["TI"],"avisos":["RH"]}})"));
        const QByteArray before = dumped(original);

        // Replaced in place, stored as given (blanks and repeats kept).
        const AccessRules replaced = original.withDepartments(u"machines"_qs, {u" ti "_qs, u"TI"_qs, u"TI"_qs});
        QCOMPARE(dumped(replaced), QByteArray(R"({"rules":{"machines":[" ti ","TI","TI"],"avisos":["RH"]}})"));
        // A new key goes last.
        QCOMPARE(dumped(original.withDepartments(u"equipe"_qs, {u"Infra"_qs})),
                 QByteArray(R"({"rules":{"machines":["TI"],"avisos":["RH"],"equipe":["Infra"]}})"));
        // An empty list removes the key, and toJson omits it.
        const AccessRules removed = original.withDepartments(u"machines"_qs, {});
        QCOMPARE(dumped(removed), QByteArray(R"({"rules":{"avisos":["RH"]}})"));
        QCOMPARE(removed.departmentsFor(u"machines"_qs), QStringList{});
        // Removing a key that is not there changes nothing and is no error.
        QCOMPARE(dumped(original.withDepartments(u"absent"_qs, {})), before);

        // Checked after all the withDepartments calls above, so a change made by any of them would
        // show.
        QCOMPARE(dumped(original), before);
        QVERIFY(AccessRules::empty().isEmpty());
        QCOMPARE(dumped(AccessRules::empty()), QByteArray(R"({"rules":{}})"));
    }
};

QTEST_GUILESS_MAIN(TestAccessRules)
#include "tst_access_rules.moc"
