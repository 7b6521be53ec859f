// The shared pieces behind the keyboard and text rules: the focus ring frame
// of style-drawn buttons, Enter pressing buttons, and plain tool tips.
#include "design_system/atoms/drop_down.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "widgets/paint_test_helpers.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

using namespace painttest;
using namespace uichecks;

namespace {
// A field and a button held tight by a panel of the button's own size, so a
// ring drawn by the button or the panel would be cut off.
struct Stage {
    QWidget window;
    QLineEdit* field;
    QWidget* panel;
    QPushButton* button;
    Stage() {
        field = new QLineEdit(&window);
        field->setGeometry(20, 20, 200, 32);
        panel = new QWidget(&window);
        panel->setGeometry(40, 80, 200, 48);
        button = new QPushButton(QStringLiteral("Tentar novamente"), panel);
        button->setGeometry(0, 0, 200, 48);
        FocusRing::attach(button, 999);
        KeyboardPress::onEnter(button);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
    }
    QRect buttonInWindow() const { return QRect(button->mapTo(&window, QPoint()), button->size()); }
};

QKeyEvent key(Qt::Key k, bool autoRepeat = false) {
    return QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, QString(), autoRepeat);
}
}  // namespace

class TestKeyboardRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { useTheme(Brightness::Light); }

    void ringFollowsKeyboardFocus_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void ringFollowsKeyboardFocus() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        const QColor ring = theme().colors.primary;
        // Focused by a click before any key was used: no ring.
        QTest::mouseClick(stage.button, Qt::LeftButton);
        QVERIFY(stage.button->hasFocus());
        QVERIFY(ringAbsent(stage.window.grab().toImage(), stage.buttonInWindow(), ring));

        // Tab: the ring shows around the button, beyond its tight panel.
        QVERIFY(tabTo(&stage.window, stage.field));
        QVERIFY(tabTo(&stage.window, stage.button));
        QImage shot = shoot(&stage.window, QStringLiteral("focus-ring-%1").arg(themeName(brightness)));
        QVERIFY(ringShows(shot, stage.buttonInWindow(), ring));

        // It moves with the button when a parent moves.
        stage.panel->move(60, 110);
        QVERIFY(ringShows(stage.window.grab().toImage(), stage.buttonInWindow(), ring));

        // Focus leaves: the ring goes.
        QVERIFY(tabTo(&stage.window, stage.field));
        QVERIFY(ringAbsent(stage.window.grab().toImage(), stage.buttonInWindow(), ring));

        // Nor does a hidden button leave one behind.
        QVERIFY(tabTo(&stage.window, stage.field));
        QVERIFY(tabTo(&stage.window, stage.button));
        stage.panel->hide();
        QVERIFY(ringAbsent(stage.window.grab().toImage(), stage.buttonInWindow(), ring));
    }

    // A button scrolled out of its area's viewport takes its ring along; the
    // part still inside shows, and scrolled back the whole ring is there.
    void ringStaysInsideItsScrollArea() {
        QWidget window;
        window.resize(300, 320);
        auto* area = new QScrollArea(&window);
        area->setGeometry(0, 100, 300, 150);
        area->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        content->resize(280, 600);
        auto* field = new QLineEdit(content);
        field->setGeometry(20, 200, 200, 30);
        auto* button = new QPushButton(QStringLiteral("Conferi os dados"), content);
        button->setGeometry(20, 10, 200, 30);
        FocusRing::attach(button, 6);
        area->setWidget(content);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor ring = theme().colors.primary;
        const auto place = [&] { return QRect(button->mapTo(&window, QPoint()), button->size()); };
        QVERIFY(tabTo(&window, field));
        QVERIFY(tabTo(&window, button));
        QVERIFY(ringShows(window.grab().toImage(), place(), ring));

        // Scrolled past it: the button lies above the viewport, over what the
        // window shows there, and no ring is drawn on that.
        field->setFocus();
        area->verticalScrollBar()->setValue(70);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QVERIFY(place().bottom() < area->y() - FocusRing::reach);
        QVERIFY(ringAbsent(window.grab().toImage(), place(), ring));

        area->verticalScrollBar()->setValue(0);
        QVERIFY(ringShows(window.grab().toImage(), place(), ring));
    }

    // A dialog laid over the page raises itself above whatever the window
    // adds later; the ring of a button inside it must stay above the dialog.
    void ringStaysAboveTheDialogItIsIn() {
        QWidget window;
        window.resize(300, 200);
        auto* dialog = new QWidget(&window);
        dialog->setGeometry(window.rect());
        dialog->setAutoFillBackground(true);  // a scrim and card hide what lies below
        auto* field = new QLineEdit(dialog);
        field->setGeometry(20, 20, 200, 32);
        auto* button = new QPushButton(QStringLiteral("Entendido"), dialog);
        button->setGeometry(40, 80, 200, 40);
        FocusRing::attach(button, 8);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(tabTo(&window, field));
        QVERIFY(tabTo(&window, button));
        dialog->raise();
        const QRect place(button->mapTo(&window, QPoint()), button->size());
        QVERIFY(ringShows(window.grab().toImage(), place, theme().colors.primary));
    }

    // The drop-down opens from the keyboard and draws its own ring inside.
    void dropDown_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void dropDown() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        QWidget window;
        window.resize(320, 120);
        auto* field = new QLineEdit(&window);
        field->setGeometry(20, 10, 200, 32);
        auto* list = new DropDown(&window);
        list->setPlaceholderText(QStringLiteral("Selecione a área"));
        list->addItems({QStringLiteral("Financeiro"), QStringLiteral("<b>Jurídico</b>")});
        list->setCurrentIndex(-1);
        list->setGeometry(20, 60, 280, DropDown::fieldHeight);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(tabTo(&window, field));
        QVERIFY(tabTo(&window, list));
        QVERIFY(ringDrawn(list));
        shoot(&window, QStringLiteral("drop-down-%1").arg(themeName(brightness)));
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) {
            QTest::keyClick(list, k);
            QTRY_VERIFY(list->view()->isVisible());
            QTest::keyClick(list->view(), Qt::Key_Escape);
            QTRY_VERIFY(!list->view()->isVisible());
        }
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("Financeiro"));
    }

    void ringGoesWithItsButton() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QVERIFY(tabTo(&stage.window, stage.button));
        QVERIFY(stage.window.findChild<QWidget*>(QStringLiteral("focusRingFrame"))->isVisible());
        delete stage.panel;
        QVERIFY(!stage.window.findChild<QWidget*>(QStringLiteral("focusRingFrame")));
    }

    // The window's only stop has the focus from the start, without a ring;
    // Tab keeps the focus there but brings the ring.
    void tabOnTheOnlyStopShowsTheRing() {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Voltar ao início"), &window);
        button->setGeometry(40, 30, 200, 48);
        FocusRing::attach(button, 999);
        window.resize(280, 110);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(button->hasFocus());
        const QRect place(button->pos(), button->size());
        const QColor ring = theme().colors.primary;
        QVERIFY(ringAbsent(window.grab().toImage(), place, ring));
        QTest::keyClick(button, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QVERIFY(ringShows(window.grab().toImage(), place, ring));
    }

    // Enter and Return press a button as Space does, once per press.
    void enterPresses() {
        QPushButton button(QStringLiteral("Depois"));
        KeyboardPress::onEnter(&button);
        button.show();
        QSignalSpy clicks(&button, &QPushButton::clicked);
        for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press = key(k);
            QApplication::sendEvent(&button, &press);
            QKeyEvent held = key(k, true);
            QApplication::sendEvent(&button, &held);
            QTRY_VERIFY(!button.isDown());
        }
        QCOMPARE(clicks.count(), 2);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 3);
        button.setEnabled(false);
        QKeyEvent press = key(Qt::Key_Return);
        QApplication::sendEvent(&button, &press);
        QTest::qWait(150);
        QCOMPARE(clicks.count(), 3);
    }

    void toolTipsStayPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << "<b>1.2</b><img src=x>";
        QTest::newRow("entity and lines") << "Fulano &amp; Cia\n<i>ltda</i>";
        QTest::newRow("plain") << "Ir para o início";
    }
    void toolTipsStayPlain() {
        QFETCH(QString, text);
        const QString tip = PlainText::toolTip(text);
        // Shown as a tool tip is: rich when it looks rich.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText().replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n'),
                 text);
    }
};

QTEST_MAIN(TestKeyboardRules)
#include "tst_keyboard_rules.moc"
