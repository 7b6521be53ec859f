/*
 * Checks the plain functions behind the rights screens, with no server or client involved. A list
 * of assistants goes in and the ordered permission entries and rule targets come out; the other
 * functions take a permission list, a text or a rule table and return a new value or a verdict.
 * Key order matters in most checks, so small helpers turn entries into key lists and
 * blank-separated text into the lists to compare with.
 */
#include "features/admin/data/permission_catalogue.h"

#include <QtTest>

namespace {
// Decodes the text as UTF-8 so that accented roles survive. The accent is in ARGB order, and the
// default is fully opaque.
CustomBot bot(const char* id, const char* name, const char* role, bool restricted, quint32 accent = 0xFF112233) {
    CustomBot b;
    b.id = QString::fromUtf8(id);
    b.name = QString::fromUtf8(name);
    b.role = QString::fromUtf8(role);
    b.restricted = restricted;
    b.accentColor = accent;
    return b;
}
QStringList keysOf(const QList<PermDef>& defs) {
    QStringList out;
    for (const PermDef& d : defs) out << d.key;
    return out;
}
// Skipping empty parts makes "" an empty list. It suits keys, which hold no blanks, but not
// department names of several words.
QStringList split(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }
}  // namespace

class TestPermissionCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueOrderAndCategories_data() {
        QTest::addColumn<QList<CustomBot>>("bots");
        QTest::addColumn<QStringList>("keys");
        // Ten keys that do not depend on the assistants, so the first generated entry sits at
        // index 10.
        const QStringList fixed = split(
            "avisos machines suggestions approvals gente-gestao desligamento equipe equipe-infra equipe-sistemas analista");
        const QStringList builtIn = split("tuli-v2 quendra selka");
        // Without assistants the catalogue still has its 10 fixed and 3 built-in entries.
        QTest::newRow("bot list failed") << QList<CustomBot>{} << fixed + builtIn;
        // The open assistant b2 needs no permission and gets no entry. The restricted ones go
        // between the fixed and the built-in keys, in list order: 10 + 2 + 3 = 15.
        QTest::newRow("restricted and open bots")
            << QList<CustomBot>{bot("b1", "Fiscal", "", true), bot("b2", "Aberto", "x", false),
                                bot("b3", "Contratos", "Jurídico", true)}
            << fixed + QStringList{u"bot:b1"_qs, u"bot:b3"_qs} + builtIn;
    }
    void catalogueOrderAndCategories() {
        QFETCH(QList<CustomBot>, bots);
        const QList<PermDef> defs = buildPermDefs(bots);
        QTEST(keysOf(defs), "keys");
        // Rows by category, in display order.
        QStringList rows;
        // Walking the categories outside and the entries inside keeps the catalogue order within
        // each category. That is how "analista", tenth in the catalogue, becomes third in the
        // rows.
        for (const QString& category : permissions::kCategories)
            for (const PermDef& d : defs)
                if (permCategory(d.key) == category) rows << d.key;
        QCOMPARE(rows.mid(0, 10), split("avisos machines analista suggestions approvals gente-gestao desligamento "
                                        "equipe equipe-infra equipe-sistemas"));
        // Counted from the end, because the number of assistant rows before these differs from row
        // to row.
        QCOMPARE(rows.mid(rows.size() - 3), split("tuli-v2 quendra selka"));
        // An unknown key falls into the restricted category, so it still has a place on the
        // screen.
        QCOMPARE(permCategory(u"qualquer-outra"_qs), permissions::kRestricted);
    }

    void generatedEntries_data() {
        QTest::addColumn<CustomBot>("bot");
        QTest::addColumn<QString>("description");
        QTest::newRow("with role") << bot("b3", "Contratos", "Jurídico", true)
                                   << u"Acesso ao assistente Contratos — Jurídico"_qs;
        // With an empty role the dash goes too, so the text does not end in a loose separator.
        QTest::newRow("without role") << bot("b1", "Fiscal", "", true) << u"Acesso ao assistente Fiscal"_qs;
    }
    void generatedEntries() {
        QFETCH(CustomBot, bot);
        // Index 10 is the first place after the ten fixed entries. The local variable hides the
        // helper function of the same name.
        const PermDef def = buildPermDefs({bot}).at(10);
        QCOMPARE(def.key, u"bot:"_qs + bot.id);
        QCOMPARE(def.title, u"Assistente: "_qs + bot.name);
        QTEST(def.description, "description");
        QCOMPARE(def.color, QColor::fromRgba(bot.accentColor));

        const QList<PermDef> builtIn = staticRestrictedBotPerms();
        QCOMPARE(builtIn.size(), 3);
        QCOMPARE(builtIn[0].title, u"Assistente: Tuli"_qs);
        QCOMPARE(builtIn[0].description, u"Acesso ao assistente Tuli (Gente & Gestão)"_qs);
        QCOMPARE(builtIn[1].description, u"Acesso ao assistente Quendra (Pesquisa & Desenvolvimento)"_qs);
    }

    void toggleRules_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("on appends") << split("avisos") << u"machines"_qs << split("avisos machines");
        // Switching off removes one occurrence, the first: of "avisos machines avisos" the last
        // two remain.
        QTest::newRow("off takes the first") << split("avisos machines avisos") << u"avisos"_qs
                                             << split("machines avisos");
        QTest::newRow("equipe on adds nothing else") << split("avisos") << u"equipe"_qs << split("avisos equipe");
        // Switching "equipe" off clears both refinements and their repeats, so from five entries
        // "avisos" alone remains.
        QTest::newRow("equipe off takes both refinements")
            << split("equipe-infra equipe avisos equipe-sistemas equipe-infra") << u"equipe"_qs << split("avisos");
        // The two refinements exclude each other: switching one on removes the other and appends
        // the new key at the end.
        QTest::newRow("sistemas on drops infra") << split("equipe equipe-infra") << u"equipe-sistemas"_qs
                                                 << split("equipe equipe-sistemas");
        QTest::newRow("infra on drops sistemas") << split("equipe-sistemas equipe") << u"equipe-infra"_qs
                                                 << split("equipe equipe-infra");
        // The dependency runs one way: dropping a refinement leaves the wider "equipe" right in
        // place.
        QTest::newRow("refinement off keeps equipe") << split("equipe equipe-infra") << u"equipe-infra"_qs
                                                     << split("equipe");
    }
    void toggleRules() {
        QFETCH(QStringList, before);
        QFETCH(QString, key);
        QTEST(toggledPermissions(before, key), "after");
    }

    void changesCountAsSets_data() {
        QTest::addColumn<QStringList>("perms");
        QTest::addColumn<QStringList>("reference");
        QTest::addColumn<bool>("differ");
        QTest::newRow("same") << split("a b") << split("a b") << false;
        QTest::newRow("order ignored") << split("b a") << split("a b") << false;
        // Both sides reduce to the set of a and b, although a appears twice in one and b twice in
        // the other.
        QTest::newRow("repeats ignored") << split("a b a") << split("b a b") << false;
        QTest::newRow("one more") << split("a b c") << split("a b") << true;
        QTest::newRow("one less") << split("a") << split("a b") << true;
        // Both lists hold two keys, so comparing sizes alone would miss this change.
        QTest::newRow("swapped") << split("a c") << split("a b") << true;
        QTest::newRow("both empty") << QStringList{} << QStringList{} << false;
    }
    void changesCountAsSets() {
        QFETCH(QStringList, perms);
        QFETCH(QStringList, reference);
        QTEST(permissionsDiffer(perms, reference), "differ");
    }

    void emailPattern_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"ana.souza@grupodornell.com.br"_qs << true;
        QTest::newRow("plus and percent") << u"a+b%c_d-e@x-y.io"_qs << true;
        QTest::newRow("no final dot") << u"ana@localhost"_qs << false;
        // The part after the last dot needs at least two letters; the next row shows that digits
        // do not count.
        QTest::newRow("one letter after the dot") << u"ana@x.c"_qs << false;
        QTest::newRow("digits after the dot") << u"ana@x.12"_qs << false;
        QTest::newRow("no at sign") << u"ana.grupodornell.com"_qs << false;
        QTest::newRow("blank inside") << u"ana souza@x.com"_qs << false;
        // In Qt's regular expressions a plain "$" also matches before a final newline, so the
        // pattern has to be anchored at the very end of the text.
        QTest::newRow("trailing newline") << u"ana@x.com\n"_qs << false;
        // The whole text must be one address; finding a valid one inside a longer text is not
        // enough.
        QTest::newRow("two addresses") << u"a@x.com,b@y.com"_qs << false;
        QTest::newRow("accent") << u"joão@x.com"_qs << false;
    }
    void emailPattern() {
        QFETCH(QString, text);
        QTEST(adminEmailPattern().match(text).hasMatch(), "valid");
    }

    void departmentTargetsAndEdits() {
        const QList<BotTarget> targets = departmentRuleTargets({bot("b1", "Fiscal", "", true, 0xFF00AA00)});
        QStringList keys;
        for (const BotTarget& t : targets) keys << t.key;
        // Here the built-in assistants come first and the listed ones after them, the reverse of
        // the permission catalogue.
        QCOMPARE(keys, split("tuli-v2 quendra selka bot:b1"));
        QCOMPARE(targets[3].color, QColor(0xFF00AA00));

        const QStringList loaded = {u"Jurídico"_qs, u"RECURSOS HUMANOS"_qs, u"Financeiro"_qs};
        // Departments already chosen are left out whatever their case, including accented letters,
        // and the rest keep the order and spelling they were loaded with.
        QCOMPARE(offeredDepartments(loaded, {u"recursos humanos"_qs}), (QStringList{u"Jurídico"_qs, u"Financeiro"_qs}));
        QCOMPARE(offeredDepartments(loaded, {u"JURÍDICO"_qs, u"financeiro"_qs}), QStringList{u"RECURSOS HUMANOS"_qs});

        const AccessRules rules({{u"quendra"_qs, {u"P&D"_qs, u"Jurídico"_qs, u"p&d"_qs}}, {u"x"_qs, {u"TI"_qs}}});
        // The name is compared without regard to case, so "P&d" removes both "P&D" and "p&d" and
        // leaves one department.
        const AccessRules one = withoutDepartment(rules, u"quendra"_qs, u"P&d"_qs);
        QCOMPARE(one.departmentsFor(u"quendra"_qs), QStringList{u"Jurídico"_qs});
        const AccessRules none = withoutDepartment(one, u"quendra"_qs, u"jurídico"_qs);
        QCOMPARE(none.rules().size(), 1);  // the key went with its last name
        // The rule for the other key is untouched by either removal.
        QCOMPARE(none.rules()[0].first, u"x"_qs);
    }
};

QTEST_GUILESS_MAIN(TestPermissionCatalogue)
#include "tst_permission_catalogue.moc"
