/*
 * Puts a question through ConfirmDialog::ask in a coroutine, plays the user with clicks and keys,
 * and checks the Answer that comes back. Tests start from a shown, active window. The coroutine
 * stores its result in the shared answer member, and answered() spins the event loop until it is
 * there, so a test must act on the dialog before it waits.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "support/async_test.h"
#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <optional>

class TestConfirmDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    std::optional<ConfirmDialog::Answer> answer;

    // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
    // frame after the lambda itself is gone. The dialog must exist by the time the task first
    // suspends, or findChild() returns null.
    ConfirmDialog* ask(const QString& hint = u"Comentário (opcional)"_qs) {
        answer.reset();
        auto task = [](QWidget* parent, QString hint, std::optional<ConfirmDialog::Answer>* out) -> QCoro::Task<void> {
            ConfirmDialog::Question q{u"Aprovar EF?"_qs, u"Texto."_qs, u"Aprovar"_qs, Qt::darkGreen, hint};
            const ConfirmDialog::Answer got = co_await ConfirmDialog::ask(parent, q);
            *out = got;
        };
        // The coroutine writes the answer itself, so an empty callback loses nothing, and the
        // answer still lands once the window, the callback's context, is gone.
        QCoro::connect(task(window.get(), hint, &answer), window.get(), [] {});
        return window->findChild<ConfirmDialog*>();
    }
    bool answered() { return QTest::qWaitFor([&] { return answer.has_value(); }); }

private Q_SLOTS:
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        window.reset();
        // Runs pending deleteLater() calls now, so that none carries over into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void confirmingGivesTheTrimmedComment() {
        ConfirmDialog* d = ask();
        QVERIFY(d);
        QCOMPARE(QApplication::focusWidget(), d->commentField());
        QTest::keyClicks(d->commentField(), u"  motivo  "_qs);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QVERIFY(answered());
        QVERIFY(answer->confirmed);
        QCOMPARE(answer->comment, u"motivo"_qs);
    }

    void everyOtherWayIsNo_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("a press beside the card") << 2;
        QTest::newRow("the window goes") << 3;
    }
    void everyOtherWayIsNo() {
        QFETCH(int, how);
        ConfirmDialog* d = ask();
        QVERIFY(d);
        // A press "beside the card" goes to the dialog itself at (4, 4), a point the card must
        // leave free.
        if (how == 0) QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        else if (how == 1) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == 2) QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        else {
            // The dialog goes with the window, and the question reads as no.
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(answered());
        QVERIFY(!answer->confirmed);
    }

    // Tab goes round the comment and the two buttons; Space presses.
    void theKeyboardStaysInside() {
        ConfirmDialog* d = ask(QString());
        QVERIFY(d);
        QVERIFY(!d->commentField());
        QCOMPARE(QApplication::focusWidget(), d->cancelButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->confirmButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->cancelButton());
        // Backtab from the cancel button wraps round to the confirm button, so Space must give a
        // yes; focus left on cancel would give a no.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(answered());
        QVERIFY(answer->confirmed);
    }

    void showsTextsLiterally() {
        answer.reset();
        auto task = [](QWidget* parent, std::optional<ConfirmDialog::Answer>* out) -> QCoro::Task<void> {
            ConfirmDialog::Question q{u"<b>x</b>"_qs, u"<i>y</i>"_qs, u"Ok"_qs, Qt::red, {}};
            *out = co_await ConfirmDialog::ask(parent, q);
        };
        // This dialog is still unanswered when cleanup() destroys the window. The task's out
        // pointer leads to a member of the test object, so a late write stays valid.
        QCoro::connect(task(window.get(), &answer), window.get(), [] {});
        ConfirmDialog* d = window->findChild<ConfirmDialog*>();
        QCOMPARE(d->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(d->textLabel()->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestConfirmDialog)
#include "tst_confirm_dialog.moc"
