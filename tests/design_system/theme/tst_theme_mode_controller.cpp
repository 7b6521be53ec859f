/*
 * Checks how ThemeModeController loads, flips and stores the theme mode, using a fake preference
 * store whose values the tests fill and read directly under the key "theme_mode". Each test fills
 * the store, builds the controller over it and then runs the event loop, because the controller
 * starts in Light and takes up the stored choice only once events are processed. Toggles are then
 * checked in three places: the controller's mode, the stored text and the modeChanged signal.
 */
#include "design_system/theme/theme_mode_controller.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(ThemeMode)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestThemeModeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsTheStoredChoice_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ThemeMode>("loaded");
        // The expected number of modeChanged signals while loading: 0 whenever the result equals
        // the Light start, so a stored "light" is as silent as an empty store.
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing stored") << std::optional<QString>() << ThemeMode::Light << 0;
        QTest::newRow("dark") << std::optional<QString>("dark") << ThemeMode::Dark << 1;
        QTest::newRow("light") << std::optional<QString>("light") << ThemeMode::Light << 0;
        QTest::newRow("system") << std::optional<QString>("system") << ThemeMode::System << 1;
        // Names match exactly, without folding case or trimming, and anything unknown falls back
        // to Light.
        QTest::newRow("other case") << std::optional<QString>("Dark") << ThemeMode::Light << 0;
        QTest::newRow("padded") << std::optional<QString>(" dark") << ThemeMode::Light << 0;
        QTest::newRow("garbage") << std::optional<QString>("midnight") << ThemeMode::Light << 0;
        QTest::newRow("empty") << std::optional<QString>("") << ThemeMode::Light << 0;
    }

    void loadsTheStoredChoice() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ThemeMode, loaded);
        QFETCH(int, changes);
        MemoryPreferences prefs;
        // With no stored value the key stays absent, which is a different case from the row that
        // stores an empty string.
        if (stored) prefs.values.insert("theme_mode", *stored);

        ThemeModeController controller(prefs);
        // The spy must be attached before events run, or it would miss the signal sent by the
        // deferred load.
        QSignalSpy spy(&controller, &ThemeModeController::modeChanged);
        QCOMPARE(controller.mode(), ThemeMode::Light);  // the first frame is light
        QCoreApplication::processEvents();
        QCOMPARE(controller.mode(), loaded);
        QCOMPARE(spy.count(), changes);
        // Loading never writes.
        QCOMPARE(prefs.values.value("theme_mode", "<none>"), stored.value_or("<none>"));
    }

    void toggleFlipsAndStores_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("afterEachToggle");
        QTest::newRow("from light") << "light" << QStringList{"dark", "light", "dark"};
        QTest::newRow("from dark") << "dark" << QStringList{"light", "dark"};
        // System is only ever loaded: one toggle gives dark, the next light.
        QTest::newRow("from system") << "system" << QStringList{"dark", "light"};
    }

    void toggleFlipsAndStores() {
        QFETCH(QString, stored);
        QFETCH(QStringList, afterEachToggle);
        MemoryPreferences prefs;
        prefs.values.insert("theme_mode", stored);
        ThemeModeController controller(prefs);
        QCoreApplication::processEvents();
        // Created after the load, so the first entry belongs to the first toggle.
        QSignalSpy spy(&controller, &ThemeModeController::modeChanged);
        for (const QString& expected : afterEachToggle) {
            controller.toggle();
            QCOMPARE(themeModeName(controller.mode()), expected);
            QCOMPARE(prefs.values.value("theme_mode"), expected);
            // Taking the entry out leaves the next round to read its own signal.
            QCOMPARE(spy.takeFirst().at(0).value<ThemeMode>(), controller.mode());
        }
        // A fresh controller over the same store comes back to the last choice.
        ThemeModeController again(prefs);
        QCoreApplication::processEvents();
        QCOMPARE(themeModeName(again.mode()), afterEachToggle.constLast());
    }
};

QTEST_GUILESS_MAIN(TestThemeModeController)
#include "tst_theme_mode_controller.moc"
