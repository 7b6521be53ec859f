#include "widgets/await_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

class AnswerDialog : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    void answered(const QString& answer);
};

// A task watched from outside, so the test can check its state between turns
// of the event loop.
struct Watched {
    bool finished = false;
    std::optional<QString> answer;
};

}  // namespace

class TestAwaitDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    QObject receiver;

    void start(AnswerDialog* dialog, QWidget* context, Watched& watched) {
        QCoro::connect(awaitDialog(dialog, &AnswerDialog::answered, context), &receiver,
                       [&watched](std::optional<QString> answer) {
                           watched.answer = std::move(answer);
                           watched.finished = true;
                       });
    }

private Q_SLOTS:
    void init() { window = std::make_unique<QWidget>(); }
    void cleanup() { window.reset(); }

    // The answer arrives from the event loop, not from inside the emit, and
    // the dialog is deleted afterwards; a second answer changes nothing.
    void finishedYieldsTheAnswer() {
        QPointer<AnswerDialog> dialog = new AnswerDialog(window.get());
        Watched watched;
        start(dialog, window.get(), watched);
        QVERIFY(!watched.finished);
        Q_EMIT dialog->answered(QStringLiteral("sim"));
        QVERIFY(!watched.finished);
        Q_EMIT dialog->answered(QStringLiteral("não"));
        QTRY_VERIFY(watched.finished);
        QCOMPARE(watched.answer, std::optional<QString>(QStringLiteral("sim")));
        QTRY_VERIFY(dialog.isNull());
    }

    // Closed with its window before answering: nothing.
    void destroyedYieldsNothing() {
        auto* dialog = new AnswerDialog(window.get());
        Watched watched;
        start(dialog, window.get(), watched);
        delete dialog;
        QTRY_VERIFY(watched.finished);
        QVERIFY(!watched.answer);
    }

    void contextDestroyed_data() {
        QTest::addColumn<bool>("dialogInContext");
        QTest::newRow("dialog in the context's window") << true;
        QTest::newRow("dialog a window of its own") << false;
    }
    // The screen that asked goes away: nothing, and the dialog goes too
    // (one of its own window is not left open over nothing).
    void contextDestroyed() {
        QFETCH(bool, dialogInContext);
        auto* context = new QWidget(window.get());
        QPointer<AnswerDialog> dialog = new AnswerDialog(dialogInContext ? window.get() : nullptr);
        Watched watched;
        start(dialog, context, watched);
        delete context;
        QTRY_VERIFY(watched.finished);
        QVERIFY(!watched.answer);
        QTRY_VERIFY(dialog.isNull());
    }

    // No dialog at all: nothing, at once.
    void noDialog() {
        Watched watched;
        start(nullptr, window.get(), watched);
        QTRY_VERIFY(watched.finished);
        QVERIFY(!watched.answer);
    }
};

QTEST_MAIN(TestAwaitDialog)
#include "tst_await_dialog.moc"
