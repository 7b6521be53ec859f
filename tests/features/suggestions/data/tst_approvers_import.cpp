/*
 * Checks how the areas and approvers of a directory are merged into those already on a page. Each
 * row holds both inputs, the merged list and the two counters, and the test calls
 * mergeDirectoryAreas once for it. Names and addresses match in any case, the page's spelling
 * stays, and whatever is new goes at the end.
 */
#include "features/suggestions/data/approvers_import.h"

#include <QtTest>

using Areas = QList<AreaApprovers>;

class TestApproversImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merges_data() {
        QTest::addColumn<Areas>("page");
        QTest::addColumn<Areas>("directory");
        QTest::addColumn<Areas>("merged");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("updated");

        const Areas directory = {{u"Jurídico · Grupodornell"_qs, {u"sofia@x.com"_qs}},
                                 {u"Financeiro · Grupodornell"_qs, {}}};
        QTest::newRow("page without areas") << Areas{} << directory << directory << 2 << 0;
        // An area that matches counts as updated even when nothing in it changes, hence 2 here.
        QTest::newRow("second import adds nothing") << directory << directory << directory << 0 << 2;
        QTest::newRow("name by case, e-mail by case, hand-typed capitals kept")
            << Areas{{u"JURÍDICO · GRUPODORNELL"_qs, {u"Sofia@X.com"_qs, u"outro@x.com"_qs}}}
            << Areas{{u"jurídico · grupodornell"_qs, {u"sofia@x.com"_qs, u"novo@x.com"_qs}}}
            << Areas{{u"JURÍDICO · GRUPODORNELL"_qs, {u"Sofia@X.com"_qs, u"outro@x.com"_qs, u"novo@x.com"_qs}}} << 0
            << 1;
        QTest::newRow("department alone does not match department and company")
            << Areas{{u"Jurídico"_qs, {u"a@x.com"_qs}}} << Areas{{u"Jurídico · Grupodornell"_qs, {u"b@x.com"_qs}}}
            << Areas{{u"Jurídico"_qs, {u"a@x.com"_qs}}, {u"Jurídico · Grupodornell"_qs, {u"b@x.com"_qs}}} << 1 << 0;
        QTest::newRow("area without managers on a known area counts as updated")
            << Areas{{u"RH"_qs, {u"a@x.com"_qs}}} << Areas{{u"rh"_qs, {}}} << Areas{{u"RH"_qs, {u"a@x.com"_qs}}} << 0
            << 1;
        QTest::newRow("areas appended earlier take part, repeats within one area kept once")
            << Areas{} << Areas{{u"TI"_qs, {u"a@x.com"_qs}}, {u"ti"_qs, {u"A@x.com"_qs, u"b@x.com"_qs}}}
            << Areas{{u"TI"_qs, {u"a@x.com"_qs, u"b@x.com"_qs}}} << 1 << 1;
        QTest::newRow("areas the directory does not name stay")
            << Areas{{u"Obras"_qs, {u"o@x.com"_qs}}} << Areas{{u"TI"_qs, {}}}
            << Areas{{u"Obras"_qs, {u"o@x.com"_qs}}, {u"TI"_qs, {}}} << 1 << 0;
        // Beyond Latin letters.
        QTest::newRow("unicode lower case") << Areas{{u"ΟΔΟΣ"_qs, {}}} << Areas{{u"οδοσ"_qs, {}}}
                                            << Areas{{u"ΟΔΟΣ"_qs, {}}} << 0 << 1;
    }
    void merges() {
        QFETCH(Areas, page);
        QFETCH(Areas, directory);
        const ApproversImport result = mergeDirectoryAreas(page, directory);
        // QTEST compares with the current row's column of that name.
        QTEST(result.areas, "merged");
        QTEST(result.added, "added");
        QTEST(result.updated, "updated");
    }
};

QTEST_GUILESS_MAIN(TestApproversImport)
#include "tst_approvers_import.moc"
