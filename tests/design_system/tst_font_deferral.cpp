#include "design_system/theme/theme.h"
#include "design_system/tokens/typography.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

// A process of its own: nothing may have registered a face before the test.
class TestFontDeferral : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void facesWaitUntilLoadedThenEverythingResolves() {
        Fonts::deferLoading();
        ThemeHost::instance().setBrightness(Brightness::Light, false);
        QCOMPARE(QApplication::font().families().first(), Fonts::inter);
        QCOMPARE(Fonts::familiesFor(Fonts::fraunces, 300).first(), Fonts::fraunces);
        QVERIFY(!QFontDatabase::families().contains(Fonts::inter));
        QVERIFY(!QFontDatabase::families().contains(Fonts::fraunces));

        QVERIFY(Fonts::loadDeferred());
        ThemeHost::instance().reapply();
        QCOMPARE(QFontDatabase::styles(Fonts::inter).size(), 4);
        QCOMPARE(QFontInfo(QApplication::font()).family(), Fonts::inter);
        QVERIFY(!Fonts::loadDeferred());

        // Once anything is registered, a deferral comes too late and is ignored.
        Fonts::deferLoading();
        QCOMPARE(Fonts::familiesFor(Fonts::fraunces, 300).first(), Fonts::fraunces);
        QVERIFY(QFontDatabase::families().contains(Fonts::fraunces));
        QVERIFY(!Fonts::loadDeferred());
    }
};

QTEST_MAIN(TestFontDeferral)
#include "tst_font_deferral.moc"
