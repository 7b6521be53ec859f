#include "design_system/tokens/background_fonts.h"
#include "design_system/tokens/typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QThread>
#include <QtTest>

#include <atomic>

// A process of its own: nothing may have registered a face before the test.
class TestFontsInBackground : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The faces given to the set-up thread are registered there, with the
    // default family's weights and nothing else, and the first font asked
    // for on this thread waits for them.
    void facesGivenAreRegisteredOnTheSetUpThread() {
        std::atomic<int> elsewhere{0};
        QThread* const here = QThread::currentThread();
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this,
                [&] { if (QThread::currentThread() != here) ++elsewhere; }, Qt::DirectConnection);

        Fonts::prepareInBackground();
        Fonts::loadInBackground({{Fonts::fraunces, 300}});
        Fonts::loadInBackground({{Fonts::jetBrainsMono, 400}});  // once only

        QCOMPARE(Fonts::familiesFor(Fonts::fraunces, 300).first(), Fonts::fraunces);
        QVERIFY(elsewhere >= 5);
        const int registeredThere = elsewhere;
        QCOMPARE(QFontDatabase::styles(Fonts::inter).size(), 4);
        QCOMPARE(QFontDatabase::styles(Fonts::fraunces).size(), 1);
        QVERIFY(!QFontDatabase::families().contains(Fonts::jetBrainsMono));
        QCOMPARE(QFontInfo(Fonts::font(Fonts::fraunces, 30, 300)).weight(), 300);
        QCOMPARE(QFontInfo(Fonts::font(Fonts::inter, 14, 600)).family(), Fonts::inter);

        // Faces not given come on first use, here.
        QCOMPARE(Fonts::familiesFor(Fonts::fraunces, 500).first(), Fonts::fraunces);
        QCOMPARE(QFontDatabase::styles(Fonts::fraunces).size(), 2);
        QCOMPARE(int(elsewhere), registeredThere);
    }
};

QTEST_MAIN(TestFontsInBackground)
#include "tst_fonts_in_background.moc"
