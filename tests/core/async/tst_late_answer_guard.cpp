#include "core/async/late_answer_guard.h"
#include "core/auth/auth_controller.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QCoroTimer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kOther = QStringLiteral("juliana.ribeiro@grupodornell.com.br");

// An owner whose answer comes after a real timer: what a screen's request does.
class Owner : public QObject {
public:
    explicit Owner(const AuthController* auth = nullptr) : m_guard(auth) {}

    // Waits, then shows `value` unless the answer came late.
    QCoro::Task<void> load(int value, std::chrono::milliseconds delay) {
        const AnswerTicket ticket = m_guard.ticket();
        co_await QCoro::sleepFor(delay);
        if (!ticket) co_return;
        shown = value;
    }

    std::optional<int> shown;
    LateAnswerGuard m_guard;
};

}  // namespace

class TestLateAnswerGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aTicketHoldsUntilItsRoundIsDropped() {
        AnswerTicket never;
        QVERIFY(!never);

        auto guard = std::make_unique<LateAnswerGuard>();
        const AnswerTicket first = guard->ticket();
        QVERIFY(first);
        guard->dropPending();
        QVERIFY(!first);
        const AnswerTicket second = guard->ticket();
        QVERIFY(second);
        guard.reset();  // the owner went
        QVERIFY(!second);
    }

    // The road of a late answer: the wait is real, what happens during it is
    // the row's; the answer shows only when nothing moved on.
    void aLateAnswerIsDropped_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("reload") << "reload" << false;
        QTest::newRow("sign-out") << "signOut" << false;
        QTest::newRow("another person's sign-in") << "otherSignIn" << false;
    }
    void aLateAnswerIsDropped() {
        QFETCH(QString, during);
        QFETCH(bool, shown);
        SignedInFixture fixture;
        QVERIFY(fixture.ready());
        QVERIFY(fixture.signIn());
        Owner owner(&fixture.auth());
        auto load = owner.load(7, 300ms);
        if (during == QLatin1String("reload")) {
            owner.m_guard.dropPending();
        } else if (during == QLatin1String("signOut")) {
            runTask(fixture.auth().signOut());
        } else if (during == QLatin1String("otherSignIn")) {
            runTask(fixture.auth().signOut());
            QVERIFY(fixture.signIn(kOther));
        }
        runTask(std::move(load));
        QCOMPARE(owner.shown.has_value(), shown);
        // What the next person (or the reload) asks afterwards is theirs.
        runTask(owner.load(8, 1ms));
        QCOMPARE(owner.shown, std::optional<int>(8));
    }

    // A guard without a controller ignores sign-ins; one that follows the
    // sign-in drops what was taken before a sign-out.
    void theSessionItFollows() {
        SignedInFixture fixture;
        QVERIFY(fixture.ready());
        LateAnswerGuard free;
        const AnswerTicket freeTicket = free.ticket();
        QVERIFY(fixture.signIn());
        QVERIFY(freeTicket);

        LateAnswerGuard following(&fixture.auth());
        const AnswerTicket ticket = following.ticket();
        QVERIFY(ticket);
        runTask(fixture.auth().signOut());
        QVERIFY(!ticket);
        QVERIFY(freeTicket);
    }

    // The owner goes while its answer is awaited: the coroutine resumes,
    // finds the ticket dead and touches nothing of it.
    void theOwnerGoesMidWait() {
        auto owner = std::make_unique<Owner>();
        bool resumed = false;
        auto wait = [](Owner* o, bool& resumed) -> QCoro::Task<void> {
            const AnswerTicket ticket = o->m_guard.ticket();
            co_await QCoro::sleepFor(50ms);
            resumed = true;
            if (!ticket) co_return;
            o->shown = 1;  // would touch freed memory
        };
        auto task = wait(owner.get(), resumed);
        owner.reset();
        runTask(std::move(task));
        QVERIFY(resumed);
    }
};

QTEST_MAIN(TestLateAnswerGuard)
#include "tst_late_answer_guard.moc"
