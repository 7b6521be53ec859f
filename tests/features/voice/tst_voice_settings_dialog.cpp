/*
 * Exercises the voice settings dialog as a user would, with real key presses and clicks in a
 * shown, active window. Each test gets a fresh controller and a window with a focused text field;
 * openDialog() starts the coroutine that waits for the dialog to close and returns the dialog it
 * put in the window. A test then closes the dialog, or destroys its window, and runs the task to
 * its end. Along the way the tests compare three things that must agree: the switch, the
 * controller's state and the stored preference.
 */
#include "design_system/atoms/toggle_switch.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/voice/voice_settings_controller.h"
#include "features/voice/voice_settings_dialog.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kKey = VoiceSettingsController::preferencesKey;

}  // namespace

class TestVoiceSettingsDialog : public QObject {
    Q_OBJECT

    MemoryPreferences preferences;
    std::unique_ptr<VoiceSettingsController> settings;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child, so this pointer dangles once the window is reset and is
    // valid again after the next showWindow().
    QLineEdit* composer = nullptr;

    // The window a chat screen lives in, with a focused field to come back to.
    void showWindow() {
        window = std::make_unique<QWidget>();
        window->resize(720, 520);
        composer = new QLineEdit(window.get());
        composer->setGeometry(20, 460, 400, 32);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keyboard focus needs an active window; without this wait the hasFocus() check below
        // could fail, and so could the later checks that focus comes back.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        composer->setFocus(Qt::OtherFocusReason);
        QVERIFY(composer->hasFocus());
    }
    // The coroutine runs up to its first wait as soon as ask() is called, so the dialog already
    // exists as a child of the window when findChild() looks for it. The caller keeps the task and
    // must run it to its end; the returned pointer owns nothing.
    VoiceSettingsDialog* openDialog(QCoro::Task<void>& task) {
        task = VoiceSettingsDialog::ask(window.get(), *settings);
        return window->findChild<VoiceSettingsDialog*>();
    }

private Q_SLOTS:
    void init() {
        // Cleared before the controller is built, since that is when the stored value is read; the
        // store itself is a member that outlives each test.
        preferences.values.clear();
        settings = std::make_unique<VoiceSettingsController>(preferences);
        showWindow();
    }
    void cleanup() {
        // The window, with any dialog still in it, goes before the controller the dialog was
        // opened on.
        window.reset();
        settings.reset();
        // Objects marked with deleteLater() normally wait for an event loop; this deletes them
        // now, so none is left over for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Texts as written, the switch showing the stored setting, the focus on it.
    void opensOverTheWindowOnTheSwitch_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void opensOverTheWindowOnTheSwitch() {
        QFETCH(bool, stored);
        preferences.values.insert(kKey, stored ? "true" : "false");
        // init() has already built a controller from an empty store, so a new one is needed to
        // pick up the value just inserted.
        settings = std::make_unique<VoiceSettingsController>(preferences);
        QCoro::Task<void> task;
        VoiceSettingsDialog* dialog = openDialog(task);
        QVERIFY(dialog && dialog->isVisible());
        // The dialog covers the whole window, not just its card, which lets it catch clicks beside
        // the card.
        QCOMPARE(dialog->geometry(), window->rect());
        QVERIFY(dialog->readAloudSwitch()->hasFocus());
        QCOMPARE(dialog->readAloudSwitch()->isChecked(), stored);
        QStringList texts;
        for (auto* label : dialog->findChildren<QLabel*>()) {
            QVERIFY(uichecks::showsLiterally(label));
            texts << label->text();
        }
        // Comparing the whole list fixes the number and order of the labels, so an extra one fails
        // too.
        QCOMPARE(texts, (QStringList{"Configurações de voz", "Ler respostas em voz alta"}));
        QCOMPARE(dialog->closeButton()->text(), QStringLiteral("Fechar"));
        // Ending the wait first lets the task finish; running it with the dialog still open would
        // leave it waiting.
        dialog->dismiss();
        runTask(std::move(task));
    }

    // Space or Enter on the switch flips the setting and stores it at once;
    // a change made elsewhere shows on the switch.
    void theSwitchFlipsAndStores_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }
    void theSwitchFlipsAndStores() {
        QFETCH(int, key);
        QCoro::Task<void> task;
        VoiceSettingsDialog* dialog = openDialog(task);
        ToggleSwitch* toggle = dialog->readAloudSwitch();
        QTest::keyClick(toggle, Qt::Key(key));
        QTRY_VERIFY(settings->state());  // Enter animates the click
        QVERIFY(toggle->isChecked());
        QCOMPARE(preferences.values.value(kKey), QStringLiteral("true"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!settings->state());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(preferences.values.value(kKey), QStringLiteral("false"));
        // The state is off after the mouse click, so this call turns it on from outside the
        // dialog, and the switch must follow.
        settings->toggle();
        QVERIFY(toggle->isChecked());
        dialog->dismiss();
        runTask(std::move(task));
    }

    // Tab goes round the switch and "Fechar" and never out to the window.
    void tabStaysInside() {
        QCoro::Task<void> task;
        VoiceSettingsDialog* dialog = openDialog(task);
        QList<QWidget*> visited;
        for (int i = 0; i < 4; ++i) {
            // The key goes to whichever widget has the focus now, so each press continues from
            // where the last one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        // Focus starts on the switch, so four presses make two full rounds and end on the switch
        // again; one step back from there must wrap to the button.
        QCOMPARE(visited, (QList<QWidget*>{dialog->closeButton(), dialog->readAloudSwitch(), dialog->closeButton(),
                                           dialog->readAloudSwitch()}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());
        // A click on the window behind cannot take the focus either.
        composer->setFocus(Qt::MouseFocusReason);
        QVERIFY(!composer->hasFocus());
        dialog->dismiss();
        runTask(std::move(task));
    }

    // Each way out ends the wait, hides the dialog, deletes it and gives the
    // focus back; a click on the card itself closes nothing.
    void waysToClose_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Fechar by Enter") << "enter";
        QTest::newRow("Fechar by click") << "click";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("click beside the card") << "outside";
    }
    void waysToClose() {
        QFETCH(QString, how);
        QCoro::Task<void> task;
        // A QPointer turns null when the dialog is deleted, which the check for its deletion below
        // relies on.
        QPointer<VoiceSettingsDialog> dialog = openDialog(task);
        QTest::mouseClick(dialog->card(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(dialog->isVisible());
        if (how == "enter") {
            QTest::keyClick(dialog->readAloudSwitch(), Qt::Key_Tab);
            QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
        } else if (how == "click") {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else if (how == "escape") {
            QTest::keyClick(dialog->readAloudSwitch(), Qt::Key_Escape);
        } else {
            // The dialog fills the window, so the point (5, 5) lies on the dialog but outside its
            // card.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        }
        runTask(std::move(task));
        // Deletion may come only after the wait has ended, so it is polled for instead of checked
        // once.
        QTRY_VERIFY(!dialog);
        QVERIFY(composer->hasFocus());
        // No way of closing may flip the setting, which began as off because the store was empty.
        QVERIFY(!settings->state());
    }

    // The screen going away while the dialog is open ends the wait and takes the dialog.
    void theWindowGoingAwayEndsTheWait() {
        QCoro::Task<void> task;
        QPointer<VoiceSettingsDialog> dialog = openDialog(task);
        // Destroying the window deletes the dialog as its child, with no dismiss() call; the
        // waiting task must still finish.
        window.reset();
        runTask(std::move(task));
        QVERIFY(!dialog);
    }

    void looksInBothThemes_data() {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<bool>("on");
        QTest::newRow("light, off") << int(Brightness::Light) << false;
        QTest::newRow("dark, on") << int(Brightness::Dark) << true;
    }
    void looksInBothThemes() {
        QFETCH(int, brightness);
        QFETCH(bool, on);
        const auto b = Brightness(brightness);
        painttest::useTheme(b);
        // Turned on before the dialog opens, so the switch is painted as on from the start.
        if (on) settings->toggle();
        QCoro::Task<void> task;
        VoiceSettingsDialog* dialog = openDialog(task);
        // Reached by the keyboard, so the ring shows.
        QTest::keyClick(dialog->readAloudSwitch(), Qt::Key_Tab);
        // The first Tab moved from the switch to the button; this one wraps back to the switch.
        QTest::keyClick(dialog->closeButton(), Qt::Key_Tab);
        ToggleSwitch* toggle = dialog->readAloudSwitch();
        QVERIFY(toggle->hasFocus());
        QVERIFY(FocusRing::shows(toggle));
        const QImage shot =
            painttest::shoot(window.get(), QStringLiteral("voice_settings_dialog_%1").arg(painttest::themeName(b)));
        const Theme& theme = painttest::theme();

        // The dim over the window, the card on its raised surface.
        COMPARE_COLOR(shot.pixelColor(5, 5), painttest::over(theme.colors.surface, QColor(0, 0, 0, 0x8A)));
        // The card's geometry is relative to the dialog, which fills the window, so it can be used
        // directly as pixel positions in the picture.
        const QRect card = dialog->card()->geometry();
        COMPARE_COLOR(shot.pixelColor(card.left() + 40, card.bottom() - 8), theme.colors.surfaceContainerHigh);
        // The track in the primary colour while on, the ring around it.
        const QRect track = dialog->readAloudSwitch()->trackRect().toRect().translated(toggle->mapTo(window.get(), QPoint()));
        // The track is shrunk by 4 pixels on each side to look at its inside only, and the
        // comparison with "on" works both ways: the primary colour must be there when on and
        // absent when off.
        QCOMPARE(painttest::contains(shot, track.adjusted(4, 4, -4, -4), theme.colors.primary, 4), on);
        QVERIFY(uichecks::ringShows(shot, track, FocusRing::color(toggle)));
        dialog->dismiss();
        runTask(std::move(task));
        // The theme is shared by the whole process, so it is set back to light for whatever runs
        // next.
        painttest::useTheme(Brightness::Light);
    }
};

// Widgets need a full QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestVoiceSettingsDialog)
#include "tst_voice_settings_dialog.moc"
