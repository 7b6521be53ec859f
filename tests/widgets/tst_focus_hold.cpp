// The keyboard held for a control disabled while it works: where it waits,
// what keys do there, and when it comes back.
#include "support/key_counter.h"
#include "widgets/focus_hold.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestFocusHold : public QObject {
    Q_OBJECT

    // A window with a field, a panel holding a busy button between two
    // others, and a last field; the busy button has the keyboard.
    struct Window {
        QWidget window;
        QLineEdit* first;
        QWidget* panel;
        QPushButton* before;
        QPushButton* busy;
        QPushButton* after;
        QLineEdit* last;
        KeyCounter keys;
        Window() {
            auto* column = new QVBoxLayout(&window);
            first = new QLineEdit(&window);
            column->addWidget(first);
            panel = new QWidget(&window);
            auto* row = new QVBoxLayout(panel);
            before = new QPushButton(QStringLiteral("antes"), panel);
            busy = new QPushButton(QStringLiteral("ocupado"), panel);
            after = new QPushButton(QStringLiteral("depois"), panel);
            for (QPushButton* b : {before, busy, after}) {
                b->setFocusPolicy(Qt::StrongFocus);
                row->addWidget(b);
            }
            column->addWidget(panel);
            last = new QLineEdit(&window);
            column->addWidget(last);
            window.installEventFilter(&keys);
            window.show();
            QApplication::setActiveWindow(&window);
        }
    };

private Q_SLOTS:
    // What happens while the button works, and where the keyboard is once it
    // is enabled again: back on the button unless it moved on meanwhile.
    void theKeyboardComesBackUnlessItMoved_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("keys typed") << "keys" << "busy";
        QTest::newRow("Tab") << "tab" << "after";
        QTest::newRow("Shift+Tab") << "backtab" << "before";
        QTest::newRow("a click elsewhere") << "click" << "last";
    }
    void theKeyboardComesBackUnlessItMoved() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, afterwards);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.busy->setFocus(Qt::TabFocusReason);
        FocusHold::setEnabled(w.busy, false);
        QCOMPARE(QApplication::focusWidget(), w.panel);
        if (meanwhile == u"keys") {
            QTest::keyClicks(w.panel, QStringLiteral("ab c"));
            QTest::keyClick(w.panel, Qt::Key_Return);
            QTest::keyClick(w.panel, Qt::Key_Backspace);
            QCOMPARE(QApplication::focusWidget(), w.panel);
            QCOMPARE(w.keys.presses, 0);  // none reached the window
        } else if (meanwhile == u"tab") {
            QTest::keyClick(w.panel, Qt::Key_Tab);
        } else if (meanwhile == u"backtab") {
            QTest::keyClick(w.panel, Qt::Key_Backtab);
        } else {
            QTest::mouseClick(w.last, Qt::LeftButton);
        }
        FocusHold::setEnabled(w.busy, true);
        const QHash<QString, QWidget*> named{{u"busy"_qs, w.busy}, {u"after"_qs, w.after},
                                             {u"before"_qs, w.before}, {u"last"_qs, w.last}};
        QCOMPARE(QApplication::focusWidget(), named.value(afterwards));
        QCOMPARE(FocusHold::takeTypedAhead(w.busy), meanwhile == u"keys" ? u"ab "_qs : QString());
        QCOMPARE(FocusHold::takeTypedAhead(w.busy), QString());
    }

    // Disabled with the keyboard elsewhere, the button takes nothing; given
    // the focus while disabled, it gets it once enabled.
    void onlyTheKeyboardOnTheControlIsHeld() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.first->setFocus(Qt::TabFocusReason);
        FocusHold::setEnabled(w.busy, false);
        FocusHold::setEnabled(w.busy, true);
        QCOMPARE(QApplication::focusWidget(), w.first);
        w.busy->setEnabled(false);
        FocusHold::giveFocus(w.busy, Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), w.panel);
        w.busy->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), w.busy);
    }
};

QTEST_MAIN(TestFocusHold)
#include "tst_focus_hold.moc"
